#include "OXALoopBodyProcessor.h"

#include "OXAStringStream.h"

namespace {

const char kPlaceholderTemplate[] = "&oxaLoopIndex|__indexName__|;";
const char kPlaceholderMarker[] = "|__indexName__|";

} // namespace

OXALoopBodyProcessor::OXALoopBodyProcessor(OXAString const& body_i) : OXATagTokenizer(true)
{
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
    instance.Reserve(GetPageLength() + 1);
    for (const TokenListEntry* entry = myFirstTokenInList; entry; entry = entry->nextEntry) {
        if (entry->token.text.Contains(placeholder, kOXAIgnoreCase)) {
            OXAString text = entry->token.text;
            // Without kOXASearchReplacement the search resumes behind each
            // inserted value, so a value holding the placeholder cannot
            // make it run on.
            text.ReplaceAll(placeholder, indexValue_i, kOXAIgnoreCase);
            instance.Append(text);
        } else {
            instance.Append(entry->token.text);
        }
    }
    return instance;
}
