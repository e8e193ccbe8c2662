// oxaToken and oxaInlineToken (the session token carried in every link) and
// oxaInlineDoNotProcess.
#include "EssentialsModule.h"

#include "OXAModuleAPIGlue.h"
#include "OXASessionToken.h"
#include "OXAStringStream.h"
#include "OXAStringUtility.h"
#include "OXATagTokenizer.h"

namespace {

const OXAStringID kURLParameter("url", kOXAIgnoreCase);
const OXAStringID kModeParameter("mode", kOXAIgnoreCase);
const OXAStringID kDataParameter("data", kOXAIgnoreCase);
const OXAStringID kAddPathArgumentsOnlyMode("addPathArgumentsOnly", kOXAIgnoreCase);
const OXAStringID kAddTokenWithPathArgumentsMode("addTokenWithPathArguments", kOXAIgnoreCase);

constexpr char kMailtoPrefix[] = "mailto:";
constexpr char kHREFPrefix[] = "HREF=\"";
constexpr char kActionPrefix[] = "ACTION=\"";

// The body split into its tags and text, each tag's double-quoted link
// targets rewritten, joined again.
class OXATokenizeTagBodyTokenizer : private OXATagTokenizer
{
public:
    OXATokenizeTagBodyTokenizer(const OXAString& body_i, const OXAString& insertion_i, const OXAString& pageName_i)
        : OXATagTokenizer(false)
    {
        Process(OXAStringStream(body_i));
        for (TokenListEntry* entry = GetFirstTokenInList(); entry; entry = entry->nextEntry) {
            if (entry->token.type & kHTMLTagToken) {
                TokenizeTagParameter(entry->token.text, kHREFPrefix, insertion_i, pageName_i);
                TokenizeTagParameter(entry->token.text, kActionPrefix, insertion_i, pageName_i);
            }
        }
        EmptyTokenList(myTokenizedHTML);
    }

    const OXAString& GetTokenizedHTML() const { return myTokenizedHTML; }

private:
    // Every URL after the prefix in the tag, up to its closing quote; a
    // value without one ends the search.
    static void TokenizeTagParameter(OXAString& tag_io, const char* prefix_i, const OXAString& insertion_i,
                                     const OXAString& pageName_i)
    {
        const OXAUInt32 prefixLength = static_cast<OXAUInt32>(OXAString(prefix_i).GetLength());
        OXAUInt32 position = 0;
        OXAUInt32 found = 0;
        while (position < tag_io.GetLength()
               && tag_io.Find(prefix_i, position, kOXAToEnd, kOXAIgnoreCase, found)) {
            const OXAUInt32 start = found + prefixLength;
            OXAUInt32 end = 0;
            if (!tag_io.Find('"', start, kOXAToEnd, 0, end))
                return;
            position = ParseURLAndInsertToken(tag_io, insertion_i, start, end, pageName_i);
        }
    }

    OXAString myTokenizedHTML;
};

// The page's own file name: the last segment of its script name, encoded
// as a link part (the name comes from the request).
OXAString PageName(OXAModuleInfo* info_i)
{
    OXAString name = OXAGlueGetCGIEnvironmentVariable(info_i, "SCRIPT_NAME");
    OXAUInt32 segment = name.GetLength();
    while (segment > 0 && name[segment - 1] != '/')
        --segment;
    name.TrimLeft(segment);
    OXAStringUtility::URLEncode(name, false);
    OXAStringUtility::NeutralizeEngineTags(name);
    return name;
}

// A token from the request goes into every link of the page: only one that
// this scheme could have written is carried on.
OXAString SessionToken(OXAModuleInfo* info_i)
{
    OXAString token;
    OXAGlueGetPathArgument(info_i, kTokenOXATokenName, 0, token, OXAString());
    return OXAIsSessionToken(token) ? token : GenerateToken(info_i);
}

// "oxaToken=" and the token, then the query arguments the mode asks for.
// The request's arguments come back URL-encoded; what encoding leaves (the
// engine's delimiter byte) is encoded here.
OXAString InsertionText(OXAModuleInfo* info_i)
{
    OXAString insertion(kTokenOXATokenName);
    insertion << "=" << SessionToken(info_i);
    OXAStringID mode;
    if (OXAGlueGetTagParameter(info_i, kModeParameter, 0, mode, OXAStringID())) {
        if (mode == kAddPathArgumentsOnlyMode) {
            insertion.Empty();
            AddPathArguments(info_i, true, false, insertion);
        } else if (mode == kAddTokenWithPathArgumentsMode) {
            AddPathArguments(info_i, false, false, insertion);
        } else {
            AddPathArguments(info_i, false, true, insertion);
        }
    }
    insertion.ReplaceAll('\x01', OXAString("%01"));
    OXAStringUtility::NeutralizeEngineTags(insertion);
    return insertion;
}

} // namespace

OXAString GenerateToken(OXAModuleInfo*)
{
    return OXAGenerateSessionToken();
}

OXAUInt32 ParseURLAndInsertToken(OXAString& text_io, const OXAString& insertion_i, OXAUInt32 start_i,
                                 OXAUInt32 end_i, const OXAString& pageName_i)
{
    const OXAString url(text_io.GetCStringAccess() + start_i, end_i - start_i);
    if (url.BeginsWith(kMailtoPrefix, kOXAIgnoreCase))
        return end_i;

    // Before the anchor, after the "?", or at the end.
    OXAUInt32 point = end_i;
    OXAUInt32 found = 0;
    if (url.Find('#', 0, kOXAToEnd, 0, found) && start_i + found < point)
        point = start_i + found;
    if (url.Find('?', 0, kOXAToEnd, 0, found) && start_i + found + 1 < point)
        point = start_i + found + 1;

    // At the very start of the URL there is no character before the point.
    const char before = point > start_i ? text_io[point - 1] : '\0';
    // A folder link (/ or dir/) gets nothing; the search goes on after it.
    if (before == '/')
        return end_i;

    OXAString inserted;
    if (url.BeginsWith('#'))
        inserted << pageName_i;
    if (before != '?')
        inserted << "?";
    inserted << insertion_i;
    if (before == '?')
        inserted << "&";
    text_io.Insert(inserted, point);
    return end_i + inserted.GetLength();
}

OXAAPI_Status ProcessToken(OXAModuleInfo* info_i, OXAString& output_io, bool inline_i)
{
    output_io.Empty();
    OXAString url;
    if (inline_i && !OXAGlueGetRequiredTagParameter(info_i, kURLParameter, 0, url))
        return kOXAStatusMissingRequiredParameter;

    const OXAString insertion = InsertionText(info_i);
    if (inline_i) {
        if (insertion.IsNotEmpty())
            ParseURLAndInsertToken(url, insertion, 0, url.GetLength(), PageName(info_i));
        output_io = url;
        return kOXAStatusSuccess;
    }

    const OXAString body = OXAGlueGetTagBody(info_i);
    if (insertion.IsEmpty()) {
        output_io = body;
        return kOXAStatusSuccess;
    }
    output_io = OXATokenizeTagBodyTokenizer(body, insertion, PageName(info_i)).GetTokenizedHTML();
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessNotDo(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString data;
    OXAGlueGetTagParameter(info_i, kDataParameter, 0, data, OXAString());
    output_io = "<oxaDoNotProcess>";
    output_io << data << "</oxaDoNotProcess>";
    return kOXAStatusSuccess;
}
