/*
 * Keeps the domain nodes and two maps over them that ignore case, one from domain name and one
 * from host to the node. The maps are derived from the children: DoPostLoadProcessing turns plain
 * blocks into domain objects, then refills both maps from the name attributes and host lists.
 * Look-ups by name or host read only the maps, so a change to the children or to a host list shows
 * after the next rebuild. The rebuild flags let a caller make several changes and rebuild once at
 * the end.
 */
#include "OXADomainPreferencesContainer.h"

#include "OXADebug.h"
#include "OXAPreferencesChildConversion.h"
#include "OXAPreferences.h"
#include "OXAPreferencesText.h"

namespace {

const char kNameAttributeName[] = "name";

OXAStringID NameID(const OXAString& name_i)
{
    return OXAStringID(name_i, kOXAIgnoreCase);
}

// A TAB would split the name attribute, and quotes at its ends would be taken
// off when it is read back.
bool IsUsableName(const OXAString& trimmedName_i)
{
    // The caller trims first. Only quotes at the ends are refused: a"b passes, while "ab" in
    // quotes does not.
    return trimmedName_i.IsNotEmpty() && !trimmedName_i.Contains('\t') && !trimmedName_i.BeginsWith('"') &&
           !trimmedName_i.EndsWith('"');
}

} // namespace

OXADomainPreferencesContainer::OXADomainPreferencesContainer(OXAPreferences& parent_io)
    : OXAPreferencesContainer(kDomainsContainerName, OXAString()), myGlobalPreferences(&parent_io)
{
    OXAPreferencesContainer* self = this;
    parent_io.GetRootContainer().AddContainer(self);
}

OXADomainPreferencesContainer::~OXADomainPreferencesContainer() = default;

// The whole host is the key and no pattern is applied: a "*" in a host list is found only by the
// literal host "*". Null means no match, and the global preferences then choose the default
// domain.
OXADomainPreferences* OXADomainPreferencesContainer::FindMatchingDomain(const OXAString& host_i) const
{
    OXADomainPreferences* domain = nullptr;
    myHostMap.Find(NameID(host_i), domain);
    return domain;
}

OXADomainPreferences* OXADomainPreferencesContainer::GetDomainPreferences(const OXAString& name_i) const
{
    OXADomainPreferences* domain = nullptr;
    myNameMap.Find(NameID(name_i), domain);
    return domain;
}

// Walks the children instead of the map, so it also finds a domain that was added without a
// rebuild. A domain with no name attribute is passed over.
OXADomainPreferences* OXADomainPreferencesContainer::FindDomainChild(const OXAString& name_i) const
{
    const OXAStringID name = NameID(name_i);
    for (OXAUInt32 i = 0; i < GetContainerCount(); ++i) {
        OXADomainPreferences* domain = OXADomainPreferences::FromContainer(GetContainerAt(i));
        OXAString childName;
        if (domain && domain->GetAttribute(kNameAttributeName, childName) && NameID(childName) == name)
            return domain;
    }
    return nullptr;
}

// Gives null for an unusable name and the existing domain, with added_o false, for a name already
// taken. In that second case the login passed in is ignored.
OXADomainPreferences* OXADomainPreferencesContainer::AddDomain(const OXAString& name_i,
                                                               OXAPreferences& globalPreferences_i, bool& added_o,
                                                               const OXAString& adminUsername_i,
                                                               const OXAString& adminPassword_i, bool rebuild_i)
{
    added_o = false;
    const OXAString name = OXAPreferencesText::TrimBlanks(name_i);
    if (!IsUsableName(name))
        return nullptr;
    // Domains read from the file must be of the class before one is added
    // behind them; and the reader adds without mapping, so the children, not
    // the map, say whether the name is taken.
    ConvertPlainDomains();
    if (OXADomainPreferences* existing = FindDomainChild(name))
        return existing;

    // The constructor adds the new node to this container, so there is no AddContainer call here.
    OXADomainPreferences* domain = new OXADomainPreferences(*this, name, globalPreferences_i);
    // A new domain answers to its own name until it gets another list: "shop.test" is mapped for
    // host shop.test. This comes before the rebuild, which reads the list.
    domain->SetValidDomainsList(name == OXADomainPreferences::kDefaultDomainName ? OXAString("*") : name);
    if (rebuild_i)
        DoPostLoadProcessing();
    // A password passed without a username is not stored. The login is not part of the maps, so it
    // can be set after the rebuild.
    if (adminUsername_i.IsNotEmpty()) {
        domain->SetDomainAdminUsername(adminUsername_i);
        domain->SetDomainAdminPassword(adminPassword_i);
    }
    added_o = true;
    return domain;
}

bool OXADomainPreferencesContainer::RemoveDomain(const OXAString& name_i, bool rebuild_i)
{
    // The global preferences hold on to the default domain.
    if (NameID(name_i) == NameID(OXADomainPreferences::kDefaultDomainName))
        return false;
    OXADomainPreferences* domain = nullptr;
    // The name map decides whether the domain exists, so one added without a rebuild is not found
    // here.
    if (!myNameMap.Remove(NameID(name_i), domain))
        return false;
    OXAPreferencesContainer* child = &domain->AsContainer();
    const bool removed = RemoveContainer(child);
    // The host map still points at the removed domain until this rebuild. A caller that passes
    // false has to rebuild before the next host look-up.
    if (rebuild_i)
        DoPostLoadProcessing();
    return removed;
}

OXADomainPreferences* OXADomainPreferencesContainer::DuplicateDomain(const OXAString& sourceName_i,
                                                                     const OXAString& newName_i, bool& added_o)
{
    added_o = false;
    OXADomainPreferences* source = GetDomainPreferences(sourceName_i);
    if (!source)
        return nullptr;
    // AddDomain also returns a domain that already has the new name; its contents are then
    // replaced by the source's while added_o stays false. If both names mean the same domain, the
    // assignment does nothing.
    OXADomainPreferences* target =
        AddDomain(newName_i, source->GetGlobalPref(), added_o, OXAString(), OXAString(), true);
    if (!target)
        return nullptr;
    *target = *source;
    // The copied host list is the target's now.
    DoPostLoadProcessing();
    return target;
}

void OXADomainPreferencesContainer::Reset()
{
    const OXAStringID defaultName = NameID(OXADomainPreferences::kDefaultDomainName);
    bool keptDefault = false;
    // The index moves on only past the kept child, because a removal shifts the next one into its
    // place. With A, default, B: A goes at 0, default is kept at 0, B goes at 1. A second default
    // domain is removed as well.
    for (OXAUInt32 i = 0; i < GetContainerCount();) {
        OXAPreferencesContainer* child = GetContainerAt(i);
        OXADomainPreferences* domain = OXADomainPreferences::FromContainer(child);
        OXAString name;
        if (!keptDefault && domain && domain->GetAttribute(kNameAttributeName, name) && NameID(name) == defaultName) {
            // Kept for the global preferences' reference, but nothing of its
            // old contents: a key the file no longer holds must go.
            domain->EmptyToNewContents();
            keptDefault = true;
            ++i;
        } else {
            RemoveContainer(child);
        }
    }
    DoPostLoadProcessing();
}

// The default domain goes too, so the caller must add it again, as OXAPreferences::Reset does. The
// maps are emptied first so that they hold no pointer to a removed child.
void OXADomainPreferencesContainer::RemoveAllDomains()
{
    myNameMap.Empty();
    myHostMap.Empty();
    while (GetContainerCount() > 0) {
        OXAPreferencesContainer* child = GetContainerAt(0);
        RemoveContainer(child);
    }
}

OXATokenizedString OXADomainPreferencesContainer::GetDomainList() const
{
    return OXAPreferencesText::GetSortedKeyList(myNameMap);
}

void OXADomainPreferencesContainer::DoPostLoadProcessing()
{
    ConvertPlainDomains();
    myNameMap.Empty();
    myHostMap.Empty();
    for (OXAUInt32 i = 0; i < GetContainerCount(); ++i) {
        const OXAPreferencesContainer* child = GetContainerAt(i);
        OXAString name;
        if (!child->GetAttribute(kNameAttributeName, name)) {
            OXA_STATE_WARNING("!goodOperation");
            continue;
        }
        OXADomainPreferences* domain = OXADomainPreferences::FromContainer(child);
        // A block that ConvertPlainDomains left plain stays in the tree but cannot be found by
        // name or host.
        if (!domain)
            continue;
        myNameMap.Add(NameID(name), domain);

        OXAString hosts;
        // The domain's name is the default for a missing host list, so a block "shop.test" without
        // that item still answers to shop.test.
        domain->GetItem(NameID(OXADomainPreferences::kDomainPreferencesItemName_validDomains), name)->GetValue(hosts);
        const OXATokenizedString hostList(hosts, OXAString(' '));
        for (OXAUInt32 h = 0; h < hostList.GetTokenCount(); ++h) {
            const OXAString host = hostList.GetToken(h);
            // A doubled space in a hand-edited list must not map the empty host.
            if (host.IsNotEmpty())
                myHostMap.Add(NameID(host), domain);
        }
    }
    // A host's domain remembered from the old map no longer holds.
    NoteChange();
}

void OXADomainPreferencesContainer::ConvertPlainDomains()
{
    typedef OXAPreferencesChildConversion::Kind Kind;
    OXAPreferences& globalPreferences = *myGlobalPreferences;
    const bool converted = OXAPreferencesChildConversion::Convert(
        *this,
        [](const OXAPreferencesContainer& child_i) {
            if (OXADomainPreferences::FromContainer(&child_i))
                return Kind::kTyped;
            // Only "domain" in exactly these letters is a domain block, and
            // only one whose name AddDomain would take: a refused block stays
            // plain, as the reader left it.
            OXAString name;
            return child_i.GetName() == OXADomainPreferences::kDomainPreferencesContainerName &&
                           child_i.GetAttribute(kNameAttributeName, name) &&
                           IsUsableName(OXAPreferencesText::TrimBlanks(name))
                       ? Kind::kConvert
                       : Kind::kPlain;
        },
        [&globalPreferences](const OXAPreferencesContainer& child_i) -> OXAPreferencesContainer* {
            // The usual constructor would add the node behind the existing children; the detached
            // one leaves the placing to Convert.
            OXADomainPreferences* domain =
                new OXADomainPreferences(OXADomainPreferences::Detached(), child_i.GetName(),
                                         OXAPreferencesChildConversion::GetAttributeText(child_i), globalPreferences);
            return &domain->AsContainer();
        });
    if (!converted)
        OXA_STATE_WARNING("!converted");
}
