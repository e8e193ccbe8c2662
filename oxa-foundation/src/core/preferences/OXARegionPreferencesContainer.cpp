/*
 * Manages the regions of one parent container and finds the region that applies to a script name.
 * The children of the container are the real list, and myPathMap is an index over them by path,
 * ignoring case. Regions that were loaded as plain containers are first converted to
 * OXARegionPreferences, because the index takes in that class only. After loading,
 * DoPostLoadProcessing has to run before lookups by path can find anything. Adding rebuilds the
 * index, and removing takes the entry out along with the child.
 */
#include "OXARegionPreferencesContainer.h"

#include "OXADebug.h"
#include "OXAFileSystemItem.h"
#include "OXAPreferencesChildConversion.h"
#include "OXAPreferencesText.h"

namespace {

const char kPathAttributeName[] = "path";

// Map keys and lookups must both be made here, so that "/Shop/" and "/shop/" are one region.
OXAStringID PathID(const OXAString& path_i)
{
    return OXAStringID(path_i, kOXAIgnoreCase);
}

// A region path contains a script name's start only up to a segment end.
bool PathBeginsScriptName(const OXAString& path_i, const OXAString& scriptName_i)
{
    if (!scriptName_i.BeginsWith(path_i, kOXAIgnoreCase))
        return false;
    // The path "/shop" matches "/shop" and "/shop/a", but not "/shopping/a", where the character
    // at index 5 is "p". A path that ends with a slash needs no such test.
    const OXAUInt32 length = path_i.GetLength();
    return path_i.EndsWith('/') || scriptName_i.GetLength() == length || scriptName_i[length] == '/';
}

} // namespace

OXARegionPreferencesContainer::OXARegionPreferencesContainer(OXAPreferencesContainer& parent_io)
    : OXAPreferencesContainer(kRegionsContainerName, OXAString())
{
    OXAPreferencesContainer* self = this;
    parent_io.AddContainer(self);
}

OXARegionPreferencesContainer::OXARegionPreferencesContainer(Detached, const OXAString& name_i,
                                                             const OXAString& attributes_i)
    : OXAPreferencesContainer(name_i, attributes_i)
{
}

OXARegionPreferencesContainer::~OXARegionPreferencesContainer() = default;

OXARegionPreferences* OXARegionPreferencesContainer::AddRegion(const OXAString& path_i, bool& added_o)
{
    added_o = false;
    OXAString path = OXAPreferencesText::TrimBlanks(path_i);
    if (!path.BeginsWith('/'))
        path.Prepend('/');
    // After both steps "shop" has become "/shop/", the form in which paths are compared and
    // stored.
    if (!path.EndsWith('/'))
        path.Append('/');
    // Tested after the slashes are added, so a lone ".." is caught as "/../" as well. Null is the
    // answer for a rejected path.
    if (path.Contains("/../") || path.Contains("//") || path.Contains('\t'))
        return nullptr;

    // Regions read from the file must be of the class before one is added
    // behind them.
    ConvertPlainRegions();
    OXARegionPreferences* region = nullptr;
    // A path that is already there gives the existing region with added_o still false, so the
    // caller can tell it from a new one.
    if (myPathMap.Find(PathID(path), region))
        return region;
    region = new OXARegionPreferences(*this, path);
    // The constructor has already put the region among the children; the rebuild brings it into
    // the index.
    RebuildPathMap();
    added_o = true;
    return region;
}

bool OXARegionPreferencesContainer::RemoveRegion(const OXAString& path_i)
{
    // The domain's default region must always be there.
    if (PathID(path_i) == PathID(OXARegionPreferences::kDefaultRegionPath))
        return false;
    OXARegionPreferences* region = nullptr;
    // The path is looked up as given, without the slashes AddRegion would add. The entry leaves
    // the map before the child leaves the container, so the map does not keep a pointer to a
    // removed region.
    if (!myPathMap.Remove(PathID(path_i), region))
        return false;
    OXAPreferencesContainer* child = &region->AsContainer();
    return RemoveContainer(child);
}

OXARegionPreferences* OXARegionPreferencesContainer::DuplicateRegion(const OXAString& sourcePath_i,
                                                                     const OXAString& newPath_i, bool& added_o)
{
    added_o = false;
    // The source is looked up first, so that a wrong source path does not leave a new, empty
    // region behind.
    OXARegionPreferences* source = GetRegionPathPreferences(sourcePath_i);
    if (!source)
        return nullptr;
    OXARegionPreferences* target = AddRegion(newPath_i, added_o);
    if (target)
        *target = *source;
    return target;
}

OXARegionPreferences* OXARegionPreferencesContainer::GetRegionPathPreferences(const OXAString& path_i) const
{
    OXARegionPreferences* region = nullptr;
    myPathMap.Find(PathID(path_i), region);
    return region;
}

OXARegionPreferences* OXARegionPreferencesContainer::FindMatchingRegion(const OXAString& scriptName_i) const
{
    static const OXAStringID defaultPath = PathID(OXARegionPreferences::kDefaultRegionPath);
    OXARegionPreferences* best = nullptr;
    OXAUInt32 bestLength = 0;
    OXAStringID path;
    OXARegionPreferences* region = nullptr;
    for (OXAUInt32 i = 0; myPathMap.GetElement(i, path, region); ++i) {
        // The default region is left out, so null tells the caller that no more specific region
        // applies.
        if (path == defaultPath)
            continue;
        const OXAString text = path.GetString();
        // The longest path wins whatever the map order: for "/shop/admin/a", "/shop/admin/" beats
        // "/shop/". Because the comparison starts at 0, an empty path is never chosen.
        if (text.GetLength() > bestLength && PathBeginsScriptName(text, scriptName_i)) {
            best = region;
            bestLength = text.GetLength();
        }
    }
    return best;
}

OXATokenizedString OXARegionPreferencesContainer::GetRegionPathsList() const
{
    return OXAPreferencesText::GetSortedKeyList(myPathMap);
}

OXAString
OXARegionPreferencesContainer::GetFileSystemSpecificPathAssociatedWithRegionPath(const OXAString& path_i) const
{
    OXAString path(path_i);
    // The lookup ignores case, so the region's own spelling replaces the caller's before it
    // becomes a file system path.
    if (const OXARegionPreferences* region = GetRegionPathPreferences(path_i))
        path = region->GetRegionPath();
    return OXAFileSystemItem::FileSystemPathnameFromURLPathname(path);
}

void OXARegionPreferencesContainer::DoPostLoadProcessing()
{
    // The conversion has to come first, since RebuildPathMap passes over children that are still
    // plain.
    ConvertPlainRegions();
    RebuildPathMap();
}

void OXARegionPreferencesContainer::ConvertPlainRegions()
{
    typedef OXAPreferencesChildConversion::Kind Kind;
    const bool converted = OXAPreferencesChildConversion::Convert(
        *this,
        [](const OXAPreferencesContainer& child_i) {
            if (OXARegionPreferences::FromContainer(&child_i))
                return Kind::kTyped;
            // Only a child with a path attribute can become a region; one without it stays a plain
            // container.
            OXAString path;
            return child_i.GetAttribute(kPathAttributeName, path) ? Kind::kConvert : Kind::kPlain;
        },
        [](const OXAPreferencesContainer& child_i) -> OXAPreferencesContainer* {
            // Built detached, with the name and attributes of the child it stands for, and handed
            // to Convert rather than added to this container here.
            OXARegionPreferences* region =
                new OXARegionPreferences(OXARegionPreferences::Detached(), child_i.GetName(),
                                         OXAPreferencesChildConversion::GetAttributeText(child_i));
            return &region->AsContainer();
        });
    if (!converted)
        OXA_STATE_WARNING("!converted");
}

void OXARegionPreferencesContainer::RebuildPathMap()
{
    myPathMap.Empty();
    for (OXAUInt32 i = 0; i < GetContainerCount(); ++i) {
        const OXAPreferencesContainer* child = GetContainerAt(i);
        OXAString path;
        if (!child->GetAttribute(kPathAttributeName, path)) {
            // A child without a path cannot be looked up, so it is reported and left out of the
            // index but stays in the container.
            OXA_STATE_WARNING("!goodOperation");
            continue;
        }
        // Only a child that could not be converted is of another class.
        if (OXARegionPreferences* region = OXARegionPreferences::FromContainer(child))
            myPathMap.Add(PathID(path), region);
    }
    // A script name's region remembered from the old map no longer holds.
    NoteChange();
}
