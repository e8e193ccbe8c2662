#include "OXAPreferencesBaseObject.h"

#include <cstring>
#include <vector>

namespace {

const char kIndentionString[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
static_assert(sizeof kIndentionString - 1 == OXAPreferencesBaseObject::kMaximumIndentionLevel,
              "one TAB per level");

// The only codes the reader turns back into bytes. Keeping the set small means
// an ordinary "&#169;" in a value is neither touched on save nor on load.
struct FileCode {
    char byte;
    const char* text;
};
const FileCode kFileCodes[] = {{'\n', "&#10;"}, {'\r', "&#13;"}, {'"', "&#34;"}, {'&', "&#38;"},
                               {'<', "&#60;"},  {'=', "&#61;"},  {'>', "&#62;"}, {'y', "&#121;"}};

// The code starting at offset_i, or null.
const FileCode* FileCodeAt(const char* text_i, OXAUInt32 length_i, OXAUInt32 offset_i)
{
    if (text_i[offset_i] != '&')
        return nullptr;
    for (const FileCode& code : kFileCodes) {
        const OXAUInt32 codeLength = static_cast<OXAUInt32>(std::strlen(code.text));
        if (length_i - offset_i >= codeLength && std::memcmp(text_i + offset_i, code.text, codeLength) == 0)
            return &code;
    }
    return nullptr;
}

const char* FileCodeOf(char byte_i)
{
    for (const FileCode& code : kFileCodes)
        if (code.byte == byte_i)
            return code.text;
    return nullptr;
}

// The keep-alive program arms its timer while the file holds the text
// PowerKey="yes" anywhere; only the global switch may write it.
const char kKeepAliveSwitchName[] = "PowerKey";
const char kKeepAliveSwitchKey[] = "PowerKey=";
const char kKeepAliveSwitchValue[] = "yes";

bool EndsKeepAliveSwitchKey(const char* text_i, OXAUInt32 offset_i)
{
    const OXAUInt32 keyLength = sizeof kKeepAliveSwitchKey - 1;
    return offset_i >= keyLength && std::memcmp(text_i + offset_i - keyLength, kKeepAliveSwitchKey, keyLength) == 0;
}

bool BeginsKeepAliveSwitchValue(const char* text_i, OXAUInt32 length_i, OXAUInt32 offset_i)
{
    const OXAUInt32 valueLength = sizeof kKeepAliveSwitchValue - 1;
    return length_i - offset_i >= valueLength &&
           std::memcmp(text_i + offset_i, kKeepAliveSwitchValue, valueLength) == 0;
}

// Whether the byte at offset_i must go out as a code whatever surrounds it.
bool MustEscape(const char* text_i, OXAUInt32 length_i, OXAUInt32 offset_i,
                OXAPreferencesBaseObject::FileField field_i)
{
    typedef OXAPreferencesBaseObject::FileField FileField;
    switch (text_i[offset_i]) {
    case '\n':
    case '\r':
    case '<':
        return true;
    case '&':
        // Only an "&" that would read back as a code needs one itself.
        return FileCodeAt(text_i, length_i, offset_i) != nullptr;
    case '>':
        // Would end a tag early.
        return field_i != FileField::kValue;
    case '=':
        // The reader splits an item line at its first "=".
        return field_i == FileField::kName;
    case '"':
        return EndsKeepAliveSwitchKey(text_i, offset_i) && BeginsKeepAliveSwitchValue(text_i, length_i, offset_i + 1);
    default:
        return false;
    }
}

// An attribute text stands between a tag's name and its ">". The tokenizer
// does not end a tag on a ">" right after "=", nor inside a double-quoted
// value opened right after "=": a text whose last "=" opens a value that no
// later quote closes, or that ends in "=", would swallow the lines after its
// tag. This follows the tokenizer through the text as it will be written and
// codes just that quote or that last "="; every attribute text that reads
// back whole as it stands is left unchanged.
void KeepTagClosable(const char* text_i, std::vector<bool>& escapes_io)
{
    const std::size_t length = escapes_io.size();
    std::size_t lastQuote = length;
    for (std::size_t i = 0; i < length; ++i)
        if (text_i[i] == '"' && !escapes_io[i])
            lastQuote = i;

    enum class State { kInName, kAfterName, kAfterEquals, kInQuotedValue };
    State state = State::kInName;
    for (std::size_t i = 0; i < length; ++i) {
        // A coded byte reads as its "&" first, an ordinary byte.
        const char byte = escapes_io[i] ? '&' : text_i[i];
        const bool whitespace = byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
        switch (state) {
        case State::kInName:
            if (whitespace)
                state = State::kAfterName;
            break;
        case State::kAfterName:
            if (byte == '=')
                state = State::kAfterEquals;
            break;
        case State::kAfterEquals:
            if (byte == '"' && i >= lastQuote)
                escapes_io[i] = true;
            state = byte == '"' && i < lastQuote ? State::kInQuotedValue : State::kAfterName;
            break;
        case State::kInQuotedValue:
            if (byte == '"')
                state = State::kAfterName;
            break;
        }
    }
    if (state == State::kAfterEquals)
        escapes_io[length - 1] = true;
}

} // namespace

OXAPreferencesBaseObject::OXAPreferencesBaseObject(const OXAString& name_i) : myName(name_i, kOXAIgnoreCase) {}

OXAPreferencesBaseObject::~OXAPreferencesBaseObject()
{
    NoteChange();
}

OXAPreferencesBaseObject& OXAPreferencesBaseObject::operator=(const OXAPreferencesBaseObject& other_i)
{
    myName = other_i.myName;
    NoteChange();
    return *this;
}

OXAString OXAPreferencesBaseObject::GetLevelIndentionString(OXAUInt32 level_i)
{
    if (level_i > kMaximumIndentionLevel)
        level_i = kMaximumIndentionLevel;
    return OXAString(kIndentionString, level_i);
}

OXAString OXAPreferencesBaseObject::EncodeForFile(const OXAString& text_i, FileField field_i)
{
    const char* text = text_i.GetCStringAccess();
    const OXAUInt32 length = text_i.GetLength();
    std::vector<bool> escapes(length);
    for (OXAUInt32 i = 0; i < length; ++i)
        escapes[i] = MustEscape(text, length, i, field_i);
    if (field_i == FileField::kAttributes)
        KeepTagClosable(text, escapes);

    OXAString encoded;
    encoded.Reserve(length);
    for (OXAUInt32 i = 0; i < length; ++i) {
        if (escapes[i])
            encoded.Append(FileCodeOf(text[i]));
        else
            encoded.Append(text[i]);
    }
    return encoded;
}

OXAString OXAPreferencesBaseObject::DecodeFromFile(const OXAString& text_i)
{
    const char* text = text_i.GetCStringAccess();
    const OXAUInt32 length = text_i.GetLength();
    OXAUInt32 found = 0;
    if (!text_i.Find('&', 0, kOXAToEnd, 0, found))
        return text_i;
    OXAString decoded(text, found);
    for (OXAUInt32 i = found; i < length;) {
        const FileCode* code = FileCodeAt(text, length, i);
        if (code) {
            decoded.Append(code->byte);
            i += static_cast<OXAUInt32>(std::strlen(code->text));
        } else {
            decoded.Append(text[i]);
            ++i;
        }
    }
    return decoded;
}

OXAString OXAPreferencesBaseObject::GetItemLine(OXAUInt32 level_i, const OXAString& name_i, const OXAString& value_i)
{
    const OXAString name = EncodeForFile(name_i, FileField::kName);
    OXAString value = EncodeForFile(value_i, FileField::kValue);

    // A key merely ending in the switch's name (another container's
    // "PowerKey", a module's "noPowerKey") followed by ="yes" would arm the
    // timer, and so would the switch itself holding 'yes" x': the value's
    // first byte then goes out as a code.
    const bool isTheSwitchOn = level_i == 1 && name_i == kKeepAliveSwitchName && value == kKeepAliveSwitchValue;
    if (!isTheSwitchOn && name.EndsWith(kKeepAliveSwitchName) &&
        (value == kKeepAliveSwitchValue || value.BeginsWith("yes\""))) {
        value.ReplaceSubstring(0, 1, FileCodeOf(value[0]));
    }

    OXAString line = GetLevelIndentionString(level_i);
    line.Append(name).Append("=\"").Append(value).Append("\"\n");
    return line;
}
