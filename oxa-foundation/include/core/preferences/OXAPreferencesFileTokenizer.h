// The reader of the preferences file: tokenizes the file with the tag
// tokenizer (HTML closing tags paired too) and merges it into the tree.
//
// Merging never empties anything: a paired start tag opens the child of that
// name and attribute list (found, else added), a text line key="value" sets
// the item of that key (found in any letter case, else added with the value
// as its default), and whatever else the file holds is passed over silently.
// A "domain" block (that name in exactly that letter case) that is not found
// where it stands becomes a domain of the domains container (AddDomain),
// wherever it stands, named by its "name" attribute; a block without one, or
// with a name AddDomain refuses, is read as a plain container (with a state
// warning). A container is never rebuilt by a conversion while it is being
// filled, and one filled again from inside its own block (a domain block
// nested in itself) gets its DoPostLoadProcessing once, from the outer block.
// Names, values and attribute texts go through the file text codec
// (OXAPreferencesBaseObject::DecodeFromFile); an attribute text is taken in
// its normalised form without blanks at its ends, as it is written back.
//
// A reader lives for one load; the tree keeps no pointer into it. None of the
// preference objects given to it are owned. Failures: a merge gives false only
// when the root's pair is missing (or the container is null); a stream that
// throws ends the reading quietly with what was read; an allocation failure
// propagates. One thread.
#ifndef OXAPREFERENCESFILETOKENIZER_H
#define OXAPREFERENCESFILETOKENIZER_H

#include "OXAPreferencesContainer.h"
#include "OXATagTokenizer.h"

class OXADataStream;
class OXADomainPreferencesContainer;
class OXAModuleManagerPreferences;
class OXAPreferences;

class OXAPreferencesFileTokenizer : private OXATagTokenizer
{
public:
    // Reads and tokenizes the whole stream. Without a domains container a
    // "domain" block is read like any other; the other two are not used by
    // the reading itself.
    OXAPreferencesFileTokenizer(const OXADataStream& stream_i, OXAPreferences* globalPreferences_i,
                                OXAModuleManagerPreferences* moduleManagerPreferences_i,
                                OXADomainPreferencesContainer* domains_i);
    ~OXAPreferencesFileTokenizer() override;

    // Merges the contents of the first paired tag that carries the root's
    // name into root_i, then lets the domains container rebuild its maps.
    // False when no such pair exists or root_i is null.
    bool PopulatePreferencesContainer(OXAPreferencesContainer* root_i);

    // Merges the tokens from first_i up to, not including, stop_i into
    // container_i. rebuildHostMap_i is handed to the domain creation.
    bool PopulatePreferencesContainer(OXAPreferencesContainer* container_i, const TokenListEntry* first_i,
                                      const TokenListEntry* stop_i, bool rebuildHostMap_i);

    using OXATagTokenizer::TokenListEntry;

private:
    // The domain that a "domain" block of these attributes names, added when
    // new; null when there is no domains container or the name is refused.
    OXAPreferencesContainer* AddDomain(const OXAString& attributes_i, bool rebuildHostMap_i);

    // Kept for the readers to come; the reading itself needs only the domains.
    [[maybe_unused]] OXAModuleManagerPreferences* myModuleManagerPreferences;
    OXADomainPreferencesContainer* myDomains;
    [[maybe_unused]] OXAPreferences* myGlobalPreferences;
};

#endif
