#include "OXACGIEnvironmentVariables.h"

#include <string>

namespace {

struct HTTPVariableNameAndCode
{
    const char* prefix;
    OXACGIEnvironmentVariables::Variable code;
};

const HTTPVariableNameAndCode kHTTPVariableNameAndCode[] = {
    {"ACCEPT:", OXACGIEnvironmentVariables::kHTTPAccept},
    {"USER_AGENT:", OXACGIEnvironmentVariables::kHTTPUserAgent},
    {"REFERER:", OXACGIEnvironmentVariables::kHTTPReferer},
};

const char kHTTPPrefix[] = "HTTP_";
constexpr OXAUInt32 kHTTPPrefixLength = sizeof kHTTPPrefix - 1;

// True when a header line starts at offset_i: "HTTP_" at the start of the
// block or right after a line end. A value that merely contains "http_"
// (a referer path, say) is not cut there.
bool HeaderLineStartsAt(const OXAString& block_i, OXAUInt32 offset_i)
{
    if (offset_i > 0) {
        const char before = block_i[offset_i - 1];
        if (before != '\r' && before != '\n')
            return false;
    }
    OXAUInt32 found;
    return block_i.Find(kHTTPPrefix, offset_i, kHTTPPrefixLength, kOXAIgnoreCase, found);
}

}  // namespace

OXACGIEnvironmentVariables::OXACGIEnvironmentVariables()
{
    Set(kGatewayInterface, "CGI/1.1");
}

OXACGIEnvironmentVariables::OXACGIEnvironmentVariables(const OXACGIEnvironmentVariables& other_i)
    : OXAObject(other_i), myVariables(other_i.myVariables)
{
}

OXACGIEnvironmentVariables::~OXACGIEnvironmentVariables() = default;

OXACGIEnvironmentVariables& OXACGIEnvironmentVariables::operator=(const OXACGIEnvironmentVariables& other_i)
{
    if (this != &other_i)
        myVariables = other_i.myVariables;
    return *this;
}

bool OXACGIEnvironmentVariables::Set(Variable variable_i, const OXAString& value_i)
{
    return myVariables.AddOrReplace(variable_i, value_i);
}

OXAString OXACGIEnvironmentVariables::Get(Variable variable_i) const
{
    OXAString value;
    myVariables.Find(variable_i, value);
    return value;
}

void OXACGIEnvironmentVariables::Clear()
{
    myVariables.Empty();
}

void OXACGIEnvironmentVariables::ParseAndSetAllHTTP(const OXAString& allHTTP_i)
{
    const OXAUInt32 length = allHTTP_i.GetLength();
    OXAUInt32 lineStart = kOXAToEnd;
    for (OXAUInt32 offset = 0; offset <= length; ++offset) {
        const bool atEnd = offset == length;
        if (!atEnd && !HeaderLineStartsAt(allHTTP_i, offset))
            continue;
        if (lineStart != kOXAToEnd) {
            OXAString piece = allHTTP_i.GetSubstring(lineStart, offset - lineStart);
            for (const HTTPVariableNameAndCode& row : kHTTPVariableNameAndCode) {
                if (piece.BeginsWith(row.prefix, kOXAIgnoreCase)) {
                    piece.TrimLeft(static_cast<OXAUInt32>(std::char_traits<char>::length(row.prefix)));
                    piece.TrimLeft(" \t\r\n", kOXAToEnd);
                    Set(row.code, piece);
                    break;
                }
            }
        }
        if (atEnd)
            break;
        lineStart = offset + kHTTPPrefixLength;
        offset = lineStart - 1;
    }
}
