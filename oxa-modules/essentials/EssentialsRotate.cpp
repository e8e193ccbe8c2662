// oxaRotate: one entry drawn at random from the tag's items, from the
// visible entries of a folder of the region, or from one field of a random
// record of a database.
#include "EssentialsDynamicList.h"
#include "EssentialsModule.h"

#include "OXAFileSystemItemArray.h"
#include "OXAFolderSpecification.h"
#include "OXAModuleAPIGlue.h"
#include "OXARandomNumber.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"
#include "TOXAArray.h"

namespace {

const OXAStringID kSourceParameter("source", kOXAIgnoreCase);
const OXAStringID kItemParameter("item", kOXAIgnoreCase);
const OXAStringID kItemListParameter("itemList", kOXAIgnoreCase);
const OXAStringID kDelimiterParameter("delimiter", kOXAIgnoreCase);
const OXAStringID kFolderLocationParameter("folderLocation", kOXAIgnoreCase);

const OXAStringID kSourceItemList("itemList", kOXAIgnoreCase);
const OXAStringID kSourceFolder("folder", kOXAIgnoreCase);
const OXAStringID kSourceDatabaseField("databaseField", kOXAIgnoreCase);

// What each piece of "itemList" loses at both ends.
const char kBlankSet[] = " \t\r\n";

// A uniform 32-bit draw from the system's generator, which holds no state
// and so needs no lock between pages.
OXAUInt32 Rotate_GetRandomNumber()
{
    OXAUInt32 number = 0;
    OXARandomNumber::GetRandomBytes(&number, sizeof number);
    return number;
}

// Pools the values of the "item" parameters, kept as given, with the trimmed pieces of each
// "itemList", then picks one by random_i. Each loop asks for occurrence 0, 1, 2 and so on until
// the lookup reports none left.
OXAAPI_Status Rotate_ProcessItemListSource(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 random_i)
{
    TOXAArray<OXAString> items;
    OXAString value;
    for (OXAUInt32 occurrence = 0; OXAGlueGetTagParameter(info_i, kItemParameter, occurrence, value, OXAString());
         ++occurrence)
        items.Append(value);
    OXAString delimiter;
    OXAGlueGetTagParameter(info_i, kDelimiterParameter, 0, delimiter, OXAString(","));
    // Must come before the splitting below, which uses the delimiter in its unescaped form.
    OXAStringUtility::UnescapeString(delimiter, true);
    for (OXAUInt32 occurrence = 0;
         OXAGlueGetTagParameter(info_i, kItemListParameter, occurrence, value, OXAString()); ++occurrence) {
        const OXATokenizedString pieces(value, delimiter);
        for (OXAUInt32 index = 0; index < pieces.GetTokenCount(); ++index) {
            OXAString piece = pieces.GetToken(index);
            piece.Trim(kBlankSet, kOXAToEnd);
            items.Append(piece);
        }
    }
    // The check keeps the modulo from dividing by zero; without items output_io stays as it came
    // in. With 3 items and a draw of 7, 7 % 3 picks index 1, the second item.
    if (items.GetElementCount() > 0)
        output_io = items[random_i % items.GetElementCount()];
    return kOXAStatusSuccess;
}

bool IsInvisible(const OXAFileSystemItem& item_i)
{
    return item_i.GetName().BeginsWith('.') || item_i.IsInvisible();
}

// Joins the location as the tag gave it and the entry's name with a single slash: "pics" and
// "pics/" both give "pics/a.gif" for the entry a.gif.
OXAString FolderEntryLocation(const OXAString& location_i, const OXAFileSystemItem& item_i)
{
    OXAString output(location_i);
    if (!output.EndsWith('/'))
        output << "/";
    // Names may come from uploads: never run as tags.
    OXAString name = item_i.GetName();
    OXAStringUtility::NeutralizeEngineTags(name);
    output << name;
    return output;
}

OXAAPI_Status Rotate_ProcessFolderSource(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 random_i)
{
    OXAString location;
    if (!OXAGlueGetRequiredTagParameter(info_i, kFolderLocationParameter, 0, location))
        return kOXAStatusMissingRequiredParameter;
    // The region check and the folder access work on this copy, so the output is built from the
    // location the page's author wrote.
    OXAString path(location);
    if (!OXAGlueVerifyRegionContainsFile(info_i, path))
        return kOXAStatusNotAuthorized;
    OXAFileSystemItemArray entries;
    try {
        const OXAFolderSpecification folder(path);
        if (!folder.Exists())
            return kOXAStatusSuccess;
        folder.GetContents(entries);
    } catch (const OXAException&) {
        // A file, not a folder: nothing to draw from.
        return kOXAStatusSuccess;
    }
    const OXAUInt32 count = entries.GetCount();
    OXAUInt32 random = random_i;
    // Hidden entries are part of count, so a draw may hit one and is then repeated, at most count
    // times in all. An empty folder skips both loops, and with them the modulo by zero.
    for (OXAUInt32 tries = 0; tries < count; ++tries) {
        const OXAFileSystemItem entry = entries[random % count];
        if (!IsInvisible(entry)) {
            output_io = FolderEntryLocation(location, entry);
            return kOXAStatusSuccess;
        }
        random = Rotate_GetRandomNumber();
    }
    // Reached when every draw hit a hidden entry: with 9 of 10 entries hidden that happens in
    // about 35% of calls (0.9 to the 10th power). The first visible entry is then taken, so a
    // folder that has one always yields a result.
    for (OXAUInt32 index = 0; index < count; ++index) {
        if (!IsInvisible(entries[index])) {
            output_io = FolderEntryLocation(location, entries[index]);
            break;
        }
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status Rotate_ProcessDatabaseFieldSource(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 random_i)
{
    EssentialsDatabaseField field(info_i);
    // A nonzero status goes back to the caller, while a field that is merely not ready ends in
    // success with nothing written.
    if (OXAAPI_Status status = field.OpenAndFindAll())
        return status;
    if (!field.IsReady())
        return kOXAStatusSuccess;
    const OXAUInt32 id = field.GetID();
    const OXAUInt32 count = OXAGlueDBGetRecordCount(info_i, id);
    // The count is tested before the modulo below can divide by it, and the cursor is put on the
    // first record because the jump counts from there.
    if (count == 0 || OXAGlueDBMoveFirstRecord(info_i, id) != kOXAStatusSuccess)
        return kOXAStatusSuccess;
    // The number of records to move past the first: 5 records and a draw of 12 give 2, the third
    // record. For 0 the cursor already stands right and no jump is made.
    const OXAUInt32 rows = random_i % count;
    if (rows > 0 && OXAGlueDBJump(info_i, id, rows) != kOXAStatusSuccess)
        return kOXAStatusSuccess;
    // Records may hold what visitors wrote: never run as tags.
    OXAString value = field.GetValueAsText();
    OXAStringUtility::NeutralizeEngineTags(value);
    output_io = value;
    return kOXAStatusSuccess;
}

} // namespace

// Makes one draw and hands it to the chosen source; only the folder source may draw again. A
// missing "source", or a word that matches neither of the other two, ends at the item list.
OXAAPI_Status ProcessRotate(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAStringID source;
    OXAGlueGetTagParameter(info_i, kSourceParameter, 0, source, kSourceItemList);
    const OXAUInt32 random = Rotate_GetRandomNumber();
    if (source == kSourceDatabaseField)
        return Rotate_ProcessDatabaseFieldSource(info_i, output_io, random);
    if (source == kSourceFolder)
        return Rotate_ProcessFolderSource(info_i, output_io, random);
    return Rotate_ProcessItemListSource(info_i, output_io, random);
}
