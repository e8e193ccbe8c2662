/*
 * Keeps one domain's settings as a node of the preferences tree: its host list, its admin login
 * and its regions. Two raw pointers lead into the node's own subtree, to the regions container and
 * the default region, and AttachRegions sets both after the children are built, emptied, copied or
 * converted. The region methods use them without a null test, so a domain made by the Detached
 * constructor must pass through assignment or DoPostLoadProcessing before its first region call.
 * Login reads fall back on the global preferences.
 */
#include "OXADomainPreferences.h"

#include "OXADomainPreferencesContainer.h"
#include "OXAPreferences.h"
#include "OXAPreferencesChildConversion.h"
#include "OXAPreferencesItemAccess.h"
#include "OXAPreferencesText.h"

#include <typeinfo>

namespace {

typedef OXAPreferencesItemAccess Access;

OXAStringID Key(const char* key_i)
{
    return OXAStringID(key_i, kOXAIgnoreCase);
}

} // namespace

OXADomainPreferences::OXADomainPreferences(OXADomainPreferencesContainer& parent_io, const OXAString& name_i,
                                           OXAPreferences& globalPreferences_i)
    : OXAPreferencesContainer(kDomainPreferencesContainerName, GetAttributesList(name_i)),
      myGlobalPreferences(&globalPreferences_i)
{
    AddItem(kDomainPreferencesItemName_validDomains, "*");
    AttachRegions();
    OXAPreferencesContainer* self = this;
    parent_io.AddContainer(self);
}

OXADomainPreferences::~OXADomainPreferences() = default;

void OXADomainPreferences::EmptyToNewContents()
{
    // Both pointers aim at children that Empty drops, so they are cleared before it and set again
    // by AttachRegions. The domain object keeps its address, so references to it held elsewhere
    // stay good.
    myRegionPreferencesContainer = nullptr;
    myDefaultRegionPreferences = nullptr;
    Empty();
    AddItem(kDomainPreferencesItemName_validDomains, "*");
    AttachRegions();
}

// Adds no items or regions and does not join a parent, so that a conversion can put the node where
// the plain one stood.
OXADomainPreferences::OXADomainPreferences(Detached, const OXAString& name_i, const OXAString& attributes_i,
                                           OXAPreferences& globalPreferences_i)
    : OXAPreferencesContainer(name_i, attributes_i), myGlobalPreferences(&globalPreferences_i)
{
}

OXADomainPreferences& OXADomainPreferences::operator=(const OXADomainPreferences& other_i)
{
    if (&other_i == this)
        return *this;
    // The base assignment replaces the old children, so the pointers into them are dropped first
    // and found again in the copied tree. myGlobalPreferences is not assigned: the target keeps
    // its own.
    myRegionPreferencesContainer = nullptr;
    myDefaultRegionPreferences = nullptr;
    OXAPreferencesContainer::operator=(other_i);
    DoPostLoadProcessing();
    return *this;
}

void OXADomainPreferences::DoPostLoadProcessing()
{
    // A plain regions container is converted where it stands, so the file
    // keeps its order.
    typedef OXAPreferencesChildConversion::Kind Kind;
    const OXAPreferencesContainer* regions =
        FindContainer(Key(OXARegionPreferencesContainer::kRegionsContainerName), OXAString());
    if (regions && typeid(*regions) != typeid(OXARegionPreferencesContainer)) {
        OXAPreferencesChildConversion::Convert(
            *this,
            [regions](const OXAPreferencesContainer& child_i) {
                if (typeid(child_i) == typeid(OXARegionPreferencesContainer))
                    return Kind::kTyped;
                // Only the container found above is converted; a second plain one of the same name
                // stays plain.
                return &child_i == regions ? Kind::kConvert : Kind::kPlain;
            },
            [](const OXAPreferencesContainer& child_i) -> OXAPreferencesContainer* {
                return new OXARegionPreferencesContainer(OXARegionPreferencesContainer::Detached(), child_i.GetName(),
                                                         OXAPreferencesChildConversion::GetAttributeText(child_i));
            });
    }
    AttachRegions();
}

void OXADomainPreferences::AttachRegions()
{
    myRegionPreferencesContainer = nullptr;
    // The first child of the exact class wins: with children plain, typed A, typed B the loop ends
    // after i = 1 and B is not used.
    for (OXAUInt32 i = 0; i < GetContainerCount() && !myRegionPreferencesContainer; ++i) {
        OXAPreferencesContainer* child = GetContainerAt(i);
        if (typeid(*child) == typeid(OXARegionPreferencesContainer))
            myRegionPreferencesContainer = static_cast<OXARegionPreferencesContainer*>(child);
    }
    if (!myRegionPreferencesContainer)
        myRegionPreferencesContainer = new OXARegionPreferencesContainer(*this);
    bool added = false;
    myDefaultRegionPreferences =
        myRegionPreferencesContainer->AddRegion(OXARegionPreferences::kDefaultRegionPath, added);
    // Regions remembered for script names may have been the old ones.
    NoteChange();
}

// Null is tested first because typeid on a dereferenced null pointer throws. The comparison is for
// the exact class, so an object of a derived class would give null too.
OXADomainPreferences* OXADomainPreferences::FromContainer(const OXAPreferencesContainer* container_i)
{
    if (!container_i || typeid(*container_i) != typeid(OXADomainPreferences))
        return nullptr;
    return static_cast<OXADomainPreferences*>(const_cast<OXAPreferencesContainer*>(container_i));
}

OXAString OXADomainPreferences::GetAttributesList(const OXAString& name_i)
{
    return OXAPreferencesText::GetAttributeText("name", name_i);
}

OXAString OXADomainPreferences::GetDomainName() const
{
    OXAString name;
    GetAttribute("name", name);
    return name;
}

OXAString OXADomainPreferences::GetValidDomainsList() const
{
    return Access::GetText(*this, kDomainPreferencesItemName_validDomains, OXAString());
}

// Returns the text as stored, which may differ from the text passed in. Host look-ups go by the
// parent's map, so the new list counts only after the parent's DoPostLoadProcessing has run.
OXAString OXADomainPreferences::SetValidDomainsList(const OXAString& list_i)
{
    const OXAString list = OXAPreferencesText::NormaliseWordList(list_i);
    Access::SetText(*this, kDomainPreferencesItemName_validDomains, "*", list);
    return list;
}

OXAString OXADomainPreferences::GetDomainAdminUsername() const
{
    // The global username is fetched at each call, so a domain with none of its own follows later
    // changes to it.
    return Access::GetText(*this, kDomainPreferences_AdminUsername, myGlobalPreferences->GetAdminUsername());
}

void OXADomainPreferences::SetDomainAdminUsername(OXAString username_i)
{
    Access::SetText(*this, kDomainPreferences_AdminUsername, kDomainPreferences_AdminUsername_DefaultValue, username_i);
}

OXAString OXADomainPreferences::GetDomainAdminPassword() const
{
    return Access::GetPassword(*this, kDomainPreferences_AdminPassword, myGlobalPreferences->GetAdminPassword());
}

void OXADomainPreferences::SetDomainAdminPassword(OXAString password_i)
{
    Access::SetPassword(*this, kDomainPreferences_AdminPassword, kDomainPreferences_AdminPassword_DefaultValue,
                        password_i);
}

bool OXADomainPreferences::AddRegion(const OXAString& path_i)
{
    bool added = false;
    myRegionPreferencesContainer->AddRegion(path_i, added);
    return added;
}

bool OXADomainPreferences::RemoveRegion(const OXAString& path_i)
{
    return myRegionPreferencesContainer->RemoveRegion(path_i);
}

bool OXADomainPreferences::DuplicateRegion(const OXAString& sourcePath_i, const OXAString& newPath_i)
{
    bool added = false;
    myRegionPreferencesContainer->DuplicateRegion(sourcePath_i, newPath_i, added);
    return added;
}

OXATokenizedString OXADomainPreferences::GetRegionPathsList() const
{
    return myRegionPreferencesContainer->GetRegionPathsList();
}

// An unknown path gives the default region, not an error. The reference is writable although the
// method is const, so a change made through it after a miss alters the default region.
OXARegionPreferences& OXADomainPreferences::GetRegionPathPreferences(const OXAString& path_i) const
{
    OXARegionPreferences* region = myRegionPreferencesContainer->GetRegionPathPreferences(path_i);
    return region ? *region : *myDefaultRegionPreferences;
}

OXARegionPreferences& OXADomainPreferences::GetRegionalPreferencesForScriptName(const OXAString& scriptName_i) const
{
    // The search walks every region: the thread's last answer stands while
    // the tree (and so the path map) is unchanged.
    thread_local RememberedLookup<OXADomainPreferences, OXARegionPreferences> last;
    // The count is read before the search: if the tree changes from count 7 to 8 meanwhile, the
    // answer is kept under 7 and the next call, asking with 8, searches again. All domains in a
    // thread share the one remembered answer, which is why this is part of its key.
    const OXAUInt64 changeCount = GetChangeCount();
    if (OXARegionPreferences* region = last.Find(this, changeCount, scriptName_i))
        return *region;
    OXARegionPreferences* region = myRegionPreferencesContainer->FindMatchingRegion(scriptName_i);
    return last.Keep(this, changeCount, scriptName_i, region ? region : myDefaultRegionPreferences);
}

OXAModuleDomainPreferences OXADomainPreferences::GetModulePreferences(const OXAString& moduleName_i)
{
    // GetModuleContainer adds the block when there is none, so even a call made only to read can
    // change the tree.
    return OXAModuleDomainPreferences(*OXAModuleDomainPreferences::GetModuleContainer(*this, moduleName_i));
}

OXAModuleDomainPreferences OXADomainPreferences::GetModulePreferences(const OXAModuleDomainPreferences::Key& key_i)
{
    return OXAModuleDomainPreferences(*OXAModuleDomainPreferences::GetModuleContainer(*this, key_i));
}
