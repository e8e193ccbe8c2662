// A domain's regions: the container "regions" with one OXARegionPreferences
// child per region and a map from path (letter case ignored) to region.
//
// Paths made by AddRegion begin and end with "/"; "/" itself is the domain's
// default region, which is never removed. A script name belongs to the region
// with the longest path that begins it (letter case ignored, whole segments
// only), else to none: the domain then uses "/".
//
// Regions read from the file arrive as plain containers; DoPostLoadProcessing
// (run by the file reader after the block is read) turns them into
// OXARegionPreferences in place, keeping every existing region object, then
// rebuilds the map. A child whose "path" attribute cannot be read stays out of
// the map, with a state warning.
//
// Owned by its domain. Lookups give null when nothing matches. Thread safety:
// the map is a locked dictionary; changes are serialised by the caller (see
// OXAPreferencesContainer).
#ifndef OXAREGIONPREFERENCESCONTAINER_H
#define OXAREGIONPREFERENCESCONTAINER_H

#include "OXARegionPreferences.h"
#include "OXATokenizedString.h"
#include "TOXAProtectedDictionary.h"

class OXARegionPreferencesContainer : public OXAPreferencesContainer
{
public:
    static constexpr char kRegionsContainerName[] = "regions";

    // An empty container appended to parent_io (the domain).
    explicit OXARegionPreferencesContainer(OXAPreferencesContainer& parent_io);
    ~OXARegionPreferencesContainer() override;

    // The path normalised: blanks trimmed, "/" put in front and at the end
    // ("" and blanks give "/"). Null, nothing changed, when it holds "/../" or
    // "//" or a TAB (which would split its attribute text). An existing region
    // (letter case ignored) is given with added_o false.
    OXARegionPreferences* AddRegion(const OXAString& path_i, bool& added_o);
    // Removes the region of exactly that path (letter case ignored, not
    // normalised); false when there is none, and for "/".
    bool RemoveRegion(const OXAString& path_i);
    // Copies the source's items and module containers into the region of the
    // new path, made (added_o true) or existing (added_o false); the target
    // keeps its path. Null when the source is missing or the new path refused.
    OXARegionPreferences* DuplicateRegion(const OXAString& sourcePath_i, const OXAString& newPath_i, bool& added_o);

    // The region of exactly that path (letter case ignored, not normalised).
    OXARegionPreferences* GetRegionPathPreferences(const OXAString& path_i) const;
    // The region other than "/" with the longest path that begins the script
    // name, letter case ignored; a path must end at a "/" of the script name
    // or end with one ("/a/" and "/a" match "/a/x", "/a" not "/ab").
    OXARegionPreferences* FindMatchingRegion(const OXAString& scriptName_i) const;
    // Every path, sorted byte by byte, separated by the byte 0x01.
    OXATokenizedString GetRegionPathsList() const;

    // The folder name of a region path below a data folder. The path keeps
    // its letter case (the region's own when a region has that path, letter
    // case ignored, so every spelling of it names one folder); "." and ".."
    // segments are dropped by the URL conversion.
    OXAString GetFileSystemSpecificPathAssociatedWithRegionPath(const OXAString& path_i) const;

    // Converts plain region children, then rebuilds the map.
    void DoPostLoadProcessing() override;

private:
    friend class OXADomainPreferences;

    struct Detached {};
    // Not yet in a parent and without regions; for converting a plain copy.
    OXARegionPreferencesContainer(Detached, const OXAString& name_i, const OXAString& attributes_i);

    void ConvertPlainRegions();
    void RebuildPathMap();

    mutable TOXAProtectedDictionary<OXAStringID, OXARegionPreferences*> myPathMap;
};

#endif
