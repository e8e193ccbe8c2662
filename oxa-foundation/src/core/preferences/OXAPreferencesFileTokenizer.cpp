#include "OXAPreferencesFileTokenizer.h"

#include "OXADebug.h"
#include "OXADomainPreferencesContainer.h"
#include "OXAPreferencesChildConversion.h"
#include "OXAPreferencesText.h"
#include "OXATokenizedString.h"

namespace {

const char kBlanks[] = " \t\r\n";

bool IsPairedStartTag(const OXATagTokenizer::TokenListEntry* token_i)
{
    return (token_i->token.type == OXATagTokenizer::kPairedHTMLTagToken ||
            token_i->token.type == OXATagTokenizer::kPairedOXATagToken) &&
           token_i->typeSpecificData.startTag.associatedEndTagToken;
}

bool IsTextToken(const OXATagTokenizer::TokenListEntry* token_i)
{
    return token_i->token.type == OXATagTokenizer::kTextToken ||
           token_i->token.type == OXATagTokenizer::kConsumedToken;
}

// '<name attributes>' split into the decoded name and attribute text; false
// for a tag without exactly one "<" and one ">" to take off.
bool SplitStartTag(const OXAString& tag_i, OXAString& name_o, OXAString& attributes_o)
{
    OXAString rest(tag_i);
    if (rest.TrimLeft('<', 1) != 1 || rest.TrimRight('>', 1) != 1)
        return false;
    OXAUInt32 space = 0;
    if (rest.Find(' ', 1, kOXAToEnd, 0, space)) {
        name_o = rest.GetSubstring(0, space);
        attributes_o = rest.GetSubstring(space, kOXAToEnd);
    } else {
        name_o = rest;
        attributes_o.Empty();
    }
    name_o.Trim(kBlanks, kOXAToEnd);
    attributes_o.Trim(kBlanks, kOXAToEnd);
    name_o = OXAPreferencesBaseObject::DecodeFromFile(name_o);
    // The attribute text as the container will hold it, less the blanks at
    // its ends that the next reading would trim: TAB-separated attributes
    // are joined by blanks in identifier order, so one that ends in a blank
    // could otherwise come last, and the block would change at every save.
    attributes_o = OXAPreferencesText::TrimBlanks(
        OXAPreferencesContainer::ProcessAttributesList(OXAPreferencesBaseObject::DecodeFromFile(attributes_o))
            .GetString());
    return true;
}

// key="value": the key and value trimmed of blanks, exactly one double quote
// taken off each end of the value.
void ReadItemLine(OXAPreferencesContainer& container_io, const OXAString& line_i)
{
    OXAUInt32 equals = 0;
    if (!line_i.Find('=', 0, kOXAToEnd, 0, equals))
        return;
    OXAString value = line_i.GetSubstring(equals + 1, kOXAToEnd);
    value.Trim(kBlanks, kOXAToEnd);
    if (value.TrimRight('"', 1) != 1 || value.TrimLeft('"', 1) != 1)
        return;
    OXAString key = line_i.GetSubstring(0, equals);
    key.Trim(kBlanks, kOXAToEnd);
    key = OXAPreferencesBaseObject::DecodeFromFile(key);
    value = OXAPreferencesBaseObject::DecodeFromFile(value);
    container_io.GetItem(OXAStringID(key, kOXAIgnoreCase), value)->SetValue(value);
}

} // namespace

OXAPreferencesFileTokenizer::OXAPreferencesFileTokenizer(const OXADataStream& stream_i,
                                                         OXAPreferences* globalPreferences_i,
                                                         OXAModuleManagerPreferences* moduleManagerPreferences_i,
                                                         OXADomainPreferencesContainer* domains_i)
    : OXATagTokenizer(true),
      myModuleManagerPreferences(moduleManagerPreferences_i),
      myDomains(domains_i),
      myGlobalPreferences(globalPreferences_i)
{
    Process(stream_i);
    // Files with CR LF or CR line ends read like files with LF.
    for (TokenListEntry* token = myFirstTokenInList; token; token = token->nextEntry) {
        OXAString& text = token->token.text;
        text.Trim(kBlanks, kOXAToEnd);
        text.ReplaceAll("\r\n", "\n");
        text.ReplaceAll('\r', "\n");
    }
}

OXAPreferencesFileTokenizer::~OXAPreferencesFileTokenizer() = default;

bool OXAPreferencesFileTokenizer::PopulatePreferencesContainer(OXAPreferencesContainer* root_i)
{
    if (!root_i)
        return false;
    for (const TokenListEntry* token = myFirstTokenInList; token; token = token->nextEntry) {
        if (!IsPairedStartTag(token))
            continue;
        OXAString name, attributes;
        if (!SplitStartTag(token->token.text, name, attributes) ||
            !root_i->IsNamed(OXAStringID(name, kOXAIgnoreCase)))
            continue;
        const bool populated = PopulatePreferencesContainer(
            root_i, token->nextEntry, token->typeSpecificData.startTag.associatedEndTagToken, false);
        if (populated && myDomains)
            myDomains->DoPostLoadProcessing();
        return populated;
    }
    return false;
}

bool OXAPreferencesFileTokenizer::PopulatePreferencesContainer(OXAPreferencesContainer* container_i,
                                                               const TokenListEntry* first_i,
                                                               const TokenListEntry* stop_i, bool rebuildHostMap_i)
{
    if (!container_i)
        return false;
    // No conversion may rebuild (free) this container while it is filled.
    const OXAPreferencesChildConversion::ReadingScope reading(*container_i);
    bool result = true;
    for (const TokenListEntry* token = first_i; token && token != stop_i; token = token->nextEntry) {
        if (IsPairedStartTag(token)) {
            const TokenListEntry* partner = token->typeSpecificData.startTag.associatedEndTagToken;
            OXAString name, attributes;
            if (SplitStartTag(token->token.text, name, attributes)) {
                OXAPreferencesContainer* child =
                    container_i->FindContainer(OXAStringID(name, kOXAIgnoreCase), attributes);
                if (!child && name == OXADomainPreferences::kDomainPreferencesContainerName)
                    child = AddDomain(attributes, rebuildHostMap_i);
                if (!child)
                    child = container_i->AddContainer(name, attributes);
                // A "domain" block inside its own domain's block fills that
                // domain again; the outer reading finishes it.
                const bool reentered = OXAPreferencesChildConversion::ReadingScope::IsBeingRead(child);
                result = PopulatePreferencesContainer(child, token->nextEntry, partner, rebuildHostMap_i);
                if (result && !reentered)
                    child->DoPostLoadProcessing();
            }
            token = partner;
        } else if (IsTextToken(token)) {
            const OXATokenizedString lines(token->token.text, "\n");
            for (OXAUInt32 i = 0; i < lines.GetTokenCount(); ++i)
                ReadItemLine(*container_i, lines[i]);
        }
    }
    return result;
}

OXAPreferencesContainer* OXAPreferencesFileTokenizer::AddDomain(const OXAString& attributes_i, bool rebuildHostMap_i)
{
    if (!myDomains)
        return nullptr;
    // The name is read as the domains container reads it back: the "name"
    // attribute of the normalised list, so no other attribute is taken for
    // it and a block that becomes plain here is plain on every later read.
    OXAString name;
    if (!OXAPreferencesContainer(OXADomainPreferences::kDomainPreferencesContainerName, attributes_i)
             .GetAttribute("name", name)) {
        OXA_STATE_WARNING("A domain block without a readable name is kept as a plain container.");
        return nullptr;
    }
    bool added = false;
    const OXADomainPreferences* domain = myDomains->AddDomain(name, myDomains->GetGlobalPreferences(), added,
                                                              OXAString(), OXAString(), rebuildHostMap_i);
    if (!domain) {
        OXA_STATE_WARNING("A domain block whose name cannot be used is kept as a plain container.");
        return nullptr;
    }
    // The domain's container is reached as the domains container's child.
    return myDomains->FindContainer(OXAStringID(OXADomainPreferences::kDomainPreferencesContainerName, kOXAIgnoreCase),
                                    OXADomainPreferences::GetAttributesList(domain->GetDomainName()));
}
