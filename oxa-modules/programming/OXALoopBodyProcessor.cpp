#include "OXALoopBodyProcessor.h"

#include "OXAStringStream.h"

namespace {

const char kPlaceholderTemplate[] = "&oxaLoopIndex|__indexName__|;";
const char kPlaceholderMarker[] = "|__indexName__|";

} // namespace

OXALoopBodyProcessor::OXALoopBodyProcessor(OXAString const& body_i) : OXATagTokenizer(true)
{
    // A loop step reads its body once per call: plain text needs no tokens.
    if (!body_i.Contains('<')) {
        myIsPlainText = true;
        myPlainText = body_i;
        return;
    }
    Process(OXAStringStream(body_i));
}

OXALoopBodyProcessor::~OXALoopBodyProcessor() = default;

OXAString OXALoopBodyProcessor::GetPlaceholder(OXAString const& indexName_i)
{
    OXAString placeholder(kPlaceholderTemplate);
    placeholder.ReplaceAll(kPlaceholderMarker, indexName_i, kOXAIgnoreCase);
    return placeholder;
}

OXAString OXALoopBodyProcessor::GetLoopInstance(OXAString const& indexValue_i, OXAString const& indexName_i) const
{
    const OXAString placeholder = GetPlaceholder(indexName_i);
    OXAString instance;
    if (myIsPlainText) {
        AppendReplaced(myPlainText, placeholder, indexValue_i, instance);
        return instance;
    }
    instance.Reserve(GetPageLength() + 1);
    for (const TokenListEntry* entry = myFirstTokenInList; entry; entry = entry->nextEntry)
        AppendReplaced(entry->token.text, placeholder, indexValue_i, instance);
    return instance;
}

void OXALoopBodyProcessor::AppendReplaced(OXAString const& text_i, OXAString const& placeholder_i,
                                          OXAString const& indexValue_i, OXAString& instance_io)
{
    if (!text_i.Contains(placeholder_i, kOXAIgnoreCase)) {
        instance_io.Append(text_i);
        return;
    }
    OXAString text = text_i;
    // Without kOXASearchReplacement the search resumes behind each inserted
    // value, so a value holding the placeholder cannot make it run on.
    text.ReplaceAll(placeholder_i, indexValue_i, kOXAIgnoreCase);
    instance_io.Append(text);
}
