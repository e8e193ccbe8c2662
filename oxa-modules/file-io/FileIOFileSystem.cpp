// oxaGetFileInfo, oxaModifyFileSystem and oxaListFolder.
#include "FileIOTags.h"
#include "OXAFile.h"
#include "OXAFileSystemItemArray.h"
#include "OXAFileUtility.h"
#include "OXAFolderSpecification.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers three tags: one reads a fact about a file or folder, one creates, deletes, renames,
// moves or copies an item, and one lists a folder. The handlers read their parameters, have a
// location given in the tag confined to the region and then work on the disk; failures come back
// as a status, usually with a text and a suggestion for the page. The helpers that change the disk
// do not confine paths themselves, so they may be called with checked paths and nothing else.
// Dates and times are not formatted here: the output is another tag for the page engine to run.
const OXAStringID kGetFileInfoInfoParameterName("info", kOXAIgnoreCase);
const OXAStringID kGetFileInfoFileLocationParameterName("fileLocation", kOXAIgnoreCase);
const OXAStringID kGetFileInfoUnitsParameterName("units", kOXAIgnoreCase);
const OXAStringID kGetFileInfoSizeInfoValue("size", kOXAIgnoreCase);
const OXAStringID kGetFileInfoCreationDateInfoValue("creationDate", kOXAIgnoreCase);
const OXAStringID kGetFileInfoCreationTimeInfoValue("creationTime", kOXAIgnoreCase);
const OXAStringID kGetFileInfoLastModifiedDateInfoValue("lastModifiedDate", kOXAIgnoreCase);
const OXAStringID kGetFileInfoLastModifiedTimeInfoValue("lastModifiedTime", kOXAIgnoreCase);
const OXAStringID kGetFileInfoIsAFolder("IsAFolder", kOXAIgnoreCase);
const OXAStringID kGetFileInfoExists("Exists", kOXAIgnoreCase);

// The value's marker stands inside quotes, while the one for the parameters follows the closing
// quote directly, so whatever replaces it has to begin with a blank or be empty.
const char kGetFileInfoOXATagTemplateFileDate[] = "<oxaDate value=\"|_value_|\"|_params_|>";
const char kGetFileInfoOXATagTemplateFileTime[] = "<oxaTime value=\"|_value_|\"|_params_|>";
// The parameters handed on to the date or time tag. Others, such as info and fileLocation, belong
// to this module and are dropped.
const OXAStringID kDateAndTimeTagParametersList[] = {
    OXAStringID("format", kOXAIgnoreCase),
    OXAStringID("html", kOXAIgnoreCase),
    OXAStringID("text", kOXAIgnoreCase),
    OXAStringID("gmtOffset", kOXAIgnoreCase),
};

// On the page this parameter is called mode, whatever the constant's name says.
const OXAStringID kFileSystemParameter_Function("mode", kOXAIgnoreCase);
const OXAStringID kFileSystemParameter_ItemLocation("itemLocation", kOXAIgnoreCase);
const OXAStringID kFileSystemParameter_TargetLocation("targetLocation", kOXAIgnoreCase);
const OXAStringID kFileSystemFunction_CreateFolder("createFolder", kOXAIgnoreCase);
const OXAStringID kFileSystemFunction_CreateFile("createFile", kOXAIgnoreCase);
const OXAStringID kFileSystemFunction_Delete("delete", kOXAIgnoreCase);
const OXAStringID kFileSystemFunction_Rename("rename", kOXAIgnoreCase);
const OXAStringID kFileSystemFunction_Move("move", kOXAIgnoreCase);
const OXAStringID kFileSystemFunction_Copy("copy", kOXAIgnoreCase);

const OXAStringID kListFolderParameterFolderLocation("folderLocation", kOXAIgnoreCase);
const OXAStringID kListFolderParameterMode("mode", kOXAIgnoreCase);
const OXAStringID kListFolderParameterQuoteResult("quoteResult", kOXAIgnoreCase);
const OXAStringID kListFolderParameterFilter("filter", kOXAIgnoreCase);
const OXAStringID kListFolderParameterDelimiter("delimiter", kOXAIgnoreCase);
const OXAStringID kListFolderParameterResultVariableName("resultVariableName", kOXAIgnoreCase);

const char kCheckItem[] = "Make sure the item location is correct and try again.";
const char kCheckTarget[] = "Make sure the target location is correct and try again.";
const char kCheckBoth[] = "Make sure both the item location and target location are correct and try again.  Note that "
                          "to move to a different drive, you should copy the file or folder there and then delete "
                          "the original.";

// Sets the texts and hands the status back, so a failing step can leave its function in one return
// statement. The texts go to the page as they are, so anything taken from a tag has to be encoded
// beforehand.
OXAAPI_Status Fail(OXAModuleInfo* info_i, OXAAPI_Status status_i, const char* error_i, const char* suggestion_i)
{
    OXAGlueSetErrorInformation(info_i, error_i, suggestion_i);
    return status_i;
}

// ---------------------------------------------------------------------------
// oxaGetFileInfo

OXAUInt32 GetFileSizeUnit(OXAModuleInfo* info_i, const OXAStringID& parameterName_i)
{
    // The unit is the number of times the size is divided by 1024: 0 for bytes, 2 for M.
    static const struct
    {
        const char* name;
        OXAUInt32 unit;
    } kUnitMap[] = {
        {"b", 0},    {"bytes", 0}, {"K", 1},    {"kilo", 1},      {"kilobytes", 1},
        {"M", 2},    {"mega", 2},  {"megabytes", 2},              {"G", 3},
        {"giga", 3}, {"gigabytes", 3},          {"T", 4},         {"tera", 4},
        {"terabytes", 4},
    };
    OXAString units;
    OXAGlueGetTagParameter(info_i, parameterName_i, 0, units, OXAString());
    for (const auto& row : kUnitMap) {
        // Letter case is ignored, so k and KILO work as well as the spellings in the table.
        if (units.CompareTo(row.name, kOXAIgnoreCase) == kOXAEqual)
            return row.unit;
    }
    // A missing or unknown unit counts as bytes and is no error.
    return 0;
}

// The size of a file in bytes (64 bits, so large files count right); 0 for
// anything else or what cannot be read.
OXAString RetrieveFileSize(OXAModuleInfo* info_i, const OXAFileSystemItem& item_i)
{
    // stat follows symbolic links, so a link gives the size of the file it points to.
    struct stat status;
    unsigned long long size = 0;
    if (stat(item_i.GetOperatingSystemPathname().GetCStringAccess(), &status) == 0 && S_ISREG(status.st_mode))
        size = static_cast<unsigned long long>(status.st_size);
    // Whole-number division, so the rest is dropped at each step: 1500000 bytes are 1464 in K and
    // 1 in M, and a file smaller than the unit gives 0.
    for (OXAUInt32 unit = GetFileSizeUnit(info_i, kGetFileInfoUnitsParameterName); unit > 0; --unit)
        size /= 1024;
    return OXAString(std::to_string(size).c_str());
}

// The date or time tag for the item's time: the page engine then runs it, so
// the date and time tags format it with the parameters passed on.
OXAString RetrieveFileTimestamp(OXAModuleInfo* info_i, const OXAFileSystemItem& item_i,
                                OXAFileSystemItem::TimestampType type_i, const OXAString& template_i)
{
    OXAString tag = template_i;
    // The time goes in before the parameters. The other way round, a parameter value that
    // contained this marker would be replaced too.
    tag.ReplaceAll("|_value_|", item_i.GetTimestamp(type_i).GetStringRepresentation(), kOXAIgnoreCase);
    OXAString parameters;
    OXAStringID name;
    OXAString value;
    const OXAUInt32 count = OXAGlueGetTagParameterCount(info_i);
    // Goes through the tag's parameters in their own order and stops early if the host cannot give
    // one.
    for (OXAUInt32 index = 0; index < count && OXAGlueGetTagParameterByIndex(info_i, index, name, value); ++index) {
        for (const OXAStringID& passed : kDateAndTimeTagParametersList) {
            if (name == passed) {
                // The leading blank separates the parameter from what stands before it, as the
                // template has none. A tag with info, format and text hands on format and text,
                // each with its blank in front.
                parameters << " " << name.GetString() << "=\"" << value << "\"";
                break;
            }
        }
    }
    tag.ReplaceAll("|_params_|", parameters, kOXAIgnoreCase);
    return tag;
}

OXAString TrueOrFalse(bool value_i)
{
    return value_i ? "True" : "False";
}

} // namespace

// Appends one answer to the output: a size, True or False, or the text of a date or time tag. The
// location is settled before the kind of information is looked at, so a location outside the
// region is refused even when the info value is unknown.
OXAAPI_Status ProcessGetFileInfo(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAStringID info;
    if (!OXAGlueGetRequiredTagParameter(info_i, kGetFileInfoInfoParameterName, 0, info))
        return kOXAStatusMissingRequiredParameter;
    OXAString location;
    OXAGlueGetTagParameter(info_i, kGetFileInfoFileLocationParameterName, 0, location, OXAString());
    // Without a location the path comes from the host and not from the tag, so it is used as it
    // is. A location from the tag has to pass the confinement first.
    if (location.IsEmpty())
        location = OXAGlueGetURLPath(info_i);
    else if (!OXAModuleConfineLocation(info_i, location))
        return kOXAStatusNotAuthorized;
    // Built after the confinement, because that call works on location itself and the item must
    // stand for the path that was accepted.
    const OXAFileSystemItem item(location);

    // The identifiers ignore letter case. The four dates and times share one helper and differ in
    // the timestamp asked for and the tag that will format it. An invisible folder answers False
    // to the folder question, while the test for existence does not look at visibility.
    if (info == kGetFileInfoSizeInfoValue)
        output_io << RetrieveFileSize(info_i, item);
    else if (info == kGetFileInfoCreationDateInfoValue)
        output_io << RetrieveFileTimestamp(info_i, item, OXAFileSystemItem::kCreationTimestamp,
                                           kGetFileInfoOXATagTemplateFileDate);
    else if (info == kGetFileInfoCreationTimeInfoValue)
        output_io << RetrieveFileTimestamp(info_i, item, OXAFileSystemItem::kCreationTimestamp,
                                           kGetFileInfoOXATagTemplateFileTime);
    else if (info == kGetFileInfoLastModifiedDateInfoValue)
        output_io << RetrieveFileTimestamp(info_i, item, OXAFileSystemItem::kLastModificationTimestamp,
                                           kGetFileInfoOXATagTemplateFileDate);
    else if (info == kGetFileInfoLastModifiedTimeInfoValue)
        output_io << RetrieveFileTimestamp(info_i, item, OXAFileSystemItem::kLastModificationTimestamp,
                                           kGetFileInfoOXATagTemplateFileTime);
    else if (info == kGetFileInfoIsAFolder)
        output_io << TrueOrFalse(item.IsAFolder() && !item.IsInvisible());
    else if (info == kGetFileInfoExists)
        output_io << TrueOrFalse(item.Exists());
    else {
        // The message names the parameter but does not repeat the value, so nothing from the tag
        // needs encoding here.
        OXAString error("The value specified in the &quot;");
        error << kGetFileInfoInfoParameterName.GetString() << "&quot; parameter is invalid.";
        OXAGlueSetErrorInformation(info_i, error,
                                   "Make sure that the value is one of the supported types of information.");
        return kOXAStatusInvalidParameterValue;
    }
    return kOXAStatusSuccess;
}

// ---------------------------------------------------------------------------
// oxaModifyFileSystem

namespace {

// The folder that holds path_i, made (with its missing parents) when missing.
bool MakeParentFolder(const OXAString& path_i)
{
    // The path need not exist yet: what counts is the folder one level above it.
    const OXAFolderSpecification parent = OXAFileSystemItem(path_i).GetParentFolder(1);
    // Create also fails when another request made the folder after the first test. The second look
    // at the disk turns that case into a success.
    return parent.IsAFolder() || parent.Create(kFileIOFolderMode) || parent.IsAFolder();
}

// Repeating the call does no harm, since a folder that is already there counts as done. A file of
// that name is an error, as it could not serve as the folder. The caller has confined the path and
// checked its name.
OXAAPI_Status CreateFolder(OXAModuleInfo* info_i, const OXAString& path_i)
{
    const OXAFileSystemItem item(path_i);
    if (item.IsAFile())
        return Fail(info_i, kOXAStatusGeneralError,
                    "The requested folder cannot be created because the item already exists as a file.",
                    "Try again using a different item location.");
    if (item.IsAFolder())
        return kOXAStatusSuccess;
    if (!OXAFolderSpecification(path_i).Create(kFileIOFolderMode))
        return Fail(info_i, kOXAStatusUnknownError, "The folder could not be created due to an unknown error.",
                    kCheckItem);
    return kOXAStatusSuccess;
}

// The counterpart for files: an existing file is a success and keeps its content, because Create
// is not reached for it. A page can therefore ask for the file each time before using it.
OXAAPI_Status CreateFile(OXAModuleInfo* info_i, const OXAString& path_i)
{
    const OXAFileSystemItem item(path_i);
    if (item.IsAFolder())
        return Fail(info_i, kOXAStatusGeneralError,
                    "The requested file cannot be created because the item already exists as a folder.",
                    "Try again using a different item location.");
    if (item.IsAFile())
        return kOXAStatusSuccess;
    if (!OXAFile::Create(OXAFileSpecification(path_i), kFileIOFileMode, kFileIOFolderMode))
        return Fail(info_i, kOXAStatusUnknownError, "The file could not be created due to an unknown error.",
                    kCheckItem);
    return kOXAStatusSuccess;
}

// A missing item is a success, since the wanted state is already there. The existence test comes
// first, so what follows deals with something that is really on the disk.
OXAAPI_Status Delete(OXAModuleInfo* info_i, const OXAString& path_i)
{
    const OXAFileSystemItem item(path_i);
    if (!item.Exists())
        return kOXAStatusSuccess;
    // The region's own folder would take every page and file of it along.
    if (OXAModuleIsRegionFolder(info_i, path_i))
        return Fail(info_i, kOXAStatusNotAuthorized, "The folder of the region itself cannot be deleted.", kCheckItem);
    // Folders and files are removed through different classes. Anything that exists and is no
    // folder takes the file branch.
    if (item.IsAFolder()) {
        if (!OXAFolderSpecification(path_i).Delete())
            return Fail(info_i, kOXAStatusUnknownError, "The folder could not be deleted due to an unknown error.",
                        kCheckItem);
    } else if (!OXAFileSpecification(path_i).Delete()) {
        return Fail(info_i, kOXAStatusUnknownError, "The file could not be deleted due to an unknown error.",
                    kCheckItem);
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status Rename(OXAModuleInfo* info_i, const OXAString& path_i, const OXAString& target_i)
{
    const OXAFileSystemItem item(path_i);
    // Asked first, so that a missing item is reported as such and not as an unknown error.
    if (!item.Exists())
        return Fail(info_i, kOXAStatusNotFound, "The file or folder could not be renamed because it does not exist.",
                    kCheckItem);
    // Only the target's last segment counts: the item stays in its folder.
    const OXAString name = OXAFileSystemItem(target_i).GetName();
    // The new path is the item's own folder plus the new name: /r/a.txt with the target
    // /r/sub/b.txt becomes /r/b.txt. The two tests below need this path, while Rename itself takes
    // the bare name.
    OXAString renamed = item.GetParentFolder(1).GetPath();
    renamed << "/" << name;
    // The region's own folder renamed would leave the region.
    if (!OXAModuleStaysInRegionOnDisk(info_i, renamed))
        return kOXAStatusNotAuthorized;
    // The system's rename would replace an item of that name: never lose it.
    const bool taken = OXAFileSystemItem(renamed).Exists() && name != item.GetName();
    // The item's own name does not count as taken, although it exists, so renaming a.txt to a.txt
    // goes on to the system's rename. For another name that exists, the rename is not tried.
    if (taken || !item.Rename(name))
        return Fail(info_i, kOXAStatusUnknownError, "The file or folder could not be renamed due to an unknown error.",
                    kCheckItem);
    return kOXAStatusSuccess;
}

// Refusals come before any change: the item must exist and the target must not, and the target's
// parent folder is made after that. A refused move thus leaves no new folders behind.
OXAAPI_Status Move(OXAModuleInfo* info_i, const OXAString& path_i, const OXAString& target_i)
{
    const OXAFileSystemItem item(path_i);
    const OXAFileSystemItem target(target_i);
    if (!item.Exists())
        return Fail(info_i, kOXAStatusNotFound, "The file or folder could not be moved because it does not exist.",
                    kCheckItem);
    // An existing target is refused and not replaced, whether it is a file or a folder. It shares
    // its status with the missing item above; the text tells the two apart.
    if (target.Exists())
        return Fail(info_i, kOXAStatusNotFound,
                    "The file or folder could not be moved because a file of the same name already exists at the "
                    "destination.",
                    kCheckTarget);
    // A move does not make folders on the way, so the target's parent has to be there before it
    // starts.
    if (!MakeParentFolder(target_i))
        return Fail(info_i, kOXAStatusUnknownError,
                    "The target folder where the item was to be moved could not be created due to an unknown error.",
                    kCheckTarget);
    // The suggestion speaks of drives because a rename cannot carry an item to another file
    // system; copying and then deleting does.
    if (!item.Move(target))
        return Fail(info_i, kOXAStatusUnknownError, "The file or folder could not be moved due to an unknown error.",
                    kCheckBoth);
    return kOXAStatusSuccess;
}

OXAAPI_Status Copy(OXAModuleInfo* info_i, const OXAString& path_i, const OXAString& target_i)
{
    const OXAFileSystemItem item(path_i);
    if (!item.Exists())
        return Fail(info_i, kOXAStatusNotFound, "The file could not be copied because it does not exist.", kCheckItem);
    // As for a move, an existing target is refused, so a copy does not overwrite anything.
    if (OXAFileSystemItem(target_i).Exists())
        return Fail(info_i, kOXAStatusNotFound,
                    "The file could not be copied because a file of the same name already exists at the destination.",
                    kCheckTarget);
    if (!MakeParentFolder(target_i))
        return Fail(info_i, kOXAStatusUnknownError,
                    "The target folder where the item was to be copied could not be created due to an unknown error.",
                    kCheckTarget);
    if (item.IsAFolder())
        return Fail(info_i, kOXAStatusUnknownError, "Only files can be copied.",
                    "Make sure the item location is a file and not a folder.");
    OXAFileSpecification destination(target_i);
    // A copy of what a request wrote is request text too: the marks go with it.
    const OXAString marks = OXAInertText::LoadFileMarks(path_i);
    if (!OXAFileUtility::CopyFile(OXAFileSpecification(path_i), destination, false, kFileIOFileMode,
                                  kFileIOFolderMode))
        return Fail(info_i, kOXAStatusUnknownError, "The file could not be copied due to an unknown error.",
                    kCheckBoth);
    // No marks means there is nothing to carry over. If marks exist but cannot be stored, the copy
    // is removed again: without them its request text would pass for the page's own, and tags in
    // it could run.
    if (marks.IsNotEmpty() && !OXAInertText::StoreFileMarks(target_i, marks)) {
        unlink(target_i.GetCStringAccess());
        return Fail(info_i, kOXAStatusUnknownError, "The file could not be copied due to an unknown error.",
                    kCheckBoth);
    }
    return kOXAStatusSuccess;
}

} // namespace

// Checks in a fixed order and then hands over to one function for the mode. Creating and deleting
// need the item alone; renaming, moving and copying need a target too, which gets the same
// confinement. The helpers depend on these checks, so a new mode has to be placed behind the ones
// it needs.
OXAAPI_Status ProcessFileSystem(OXAModuleInfo* info_i, OXAString& output_io)
{
    // The tag has no result text of its own; success or failure is told by the status.
    output_io.Empty();
    OXAStringID mode;
    OXAString item;
    // The mode is asked for first and the item's location is not read without it, so with both
    // missing it is the mode that gets reported.
    if (!OXAGlueGetRequiredTagParameter(info_i, kFileSystemParameter_Function, 0, mode) ||
        !OXAGlueGetRequiredTagParameter(info_i, kFileSystemParameter_ItemLocation, 0, item))
        return kOXAStatusMissingRequiredParameter;
    // Works on item itself, so the helpers below receive the path as it was accepted.
    if (!OXAModuleConfineLocation(info_i, item))
        return kOXAStatusNotAuthorized;
    // The name test is for names that are about to come into being. Deleting gives no new name and
    // is not held to it.
    const bool creates = mode == kFileSystemFunction_CreateFolder || mode == kFileSystemFunction_CreateFile;
    if (creates && OXAModuleRefusesFileName(info_i, item))
        return kOXAStatusNotAuthorized;
    if (mode == kFileSystemFunction_CreateFolder)
        return CreateFolder(info_i, item);
    if (mode == kFileSystemFunction_CreateFile)
        return CreateFile(info_i, item);
    if (mode == kFileSystemFunction_Delete)
        return Delete(info_i, item);

    // From here on a target is required, also for a mode that does not exist: without one, the
    // missing target is reported and not the wrong mode.
    OXAString target;
    if (!OXAGlueGetRequiredTagParameter(info_i, kFileSystemParameter_TargetLocation, 0, target))
        return kOXAStatusMissingRequiredParameter;
    if (!OXAModuleConfineLocation(info_i, target))
        return kOXAStatusNotAuthorized;
    // The name the item gets: the target's last segment beside it for a
    // rename, the target itself otherwise.
    const OXAString named = mode == kFileSystemFunction_Rename ? OXAFileSystemItem(target).GetName() : target;
    if (OXAModuleRefusesFileName(info_i, named))
        return kOXAStatusNotAuthorized;
    // Rename receives the whole target and takes the last segment from it again, the same segment
    // whose name was tested above.
    if (mode == kFileSystemFunction_Rename)
        return Rename(info_i, item, target);
    if (mode == kFileSystemFunction_Move)
        return Move(info_i, item, target);
    if (mode == kFileSystemFunction_Copy)
        return Copy(info_i, item, target);
    // No mode matched. The mode's text is repeated in the message, so it is encoded first and
    // cannot act as markup in the page.
    OXAString error("The value &quot;");
    error << OXAStringUtility::GetHTMLEncodedString(mode.GetString()) << "&quot; is an invalid mode value.";
    OXAString suggestion("Please set the &quot;");
    suggestion << kFileSystemParameter_Function.GetString() << "&quot; parameter equal to a valid mode value.";
    OXAGlueSetErrorInformation(info_i, error, suggestion);
    return kOXAStatusInvalidParameterValue;
}

// ---------------------------------------------------------------------------
// oxaListFolder

OXAAPI_Status ProcessListFolder(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString mode;
    OXAGlueGetTagParameter(info_i, kListFolderParameterMode, 0, mode, OXAString("names"));
    // quoteResult is read in the names mode alone; with another mode the names stay unquoted
    // whatever the tag says.
    bool quote = false;
    if (mode.CompareTo("names", kOXAIgnoreCase) == kOXAEqual)
        OXAGlueGetTagParameter(info_i, kListFolderParameterQuoteResult, 0, quote, false);

    bool files = false;
    bool folders = false;
    TOXAArray<OXAString> extensions;
    OXAString filter;
    // The filter may be given several times, and the index counts up until the tag has no more. Of
    // *.txt the part .txt is kept, with its point, so that a name like notatxt does not match.
    // Words that fit none of the three forms are ignored.
    for (unsigned int index = 0; OXAGlueGetTagParameter(info_i, kListFolderParameterFilter, index, filter, OXAString());
         ++index) {
        if (filter.CompareTo("files", kOXAIgnoreCase) == kOXAEqual)
            files = true;
        else if (filter.CompareTo("folders", kOXAIgnoreCase) == kOXAEqual)
            folders = true;
        else if (filter.BeginsWith("*."))
            extensions.Append(filter.GetSubstring(1, kOXAToEnd));
    }
    // Without either word both kinds are listed. This also holds when just extensions were given,
    // so *.txt alone lists a folder called old.txt too.
    if (!files && !folders)
        files = folders = true;

    OXAString delimiter;
    OXAGlueGetTagParameter(info_i, kListFolderParameterDelimiter, 0, delimiter, OXAString(","));
    // Unescaped before the test below, so that the test sees the delimiter in its final form.
    OXAStringUtility::UnescapeString(delimiter, false);
    // A quote as delimiter would run into the quotes that quoteResult puts around the names, so a
    // comma takes its place.
    if (delimiter == "\"")
        delimiter = ",";

    OXAString location;
    OXAGlueGetTagParameter(info_i, kListFolderParameterFolderLocation, 0, location, OXAString());
    // A copy, because the confinement works on the path it is given, while the error message has
    // to show the location as it was written in the tag.
    OXAString path = location;
    if (!OXAModuleConfineLocation(info_i, path)) {
        // The location may come from the request: shown encoded.
        OXAString error("OXAListFolder : The specified folderLocation [ ");
        error << OXAStringUtility::GetHTMLEncodedString(location) << " ] is not within the current region.";
        OXAGlueSetErrorInformation(info_i, error,
                                   "In the folderLocation parameter, specify the path to a folder within the current "
                                   "OXA domain or region.");
        return kOXAStatusNotAuthorized;
    }
    const OXAFileSystemItem folderItem(path);
    // A missing folder, or a file in its place, is no error: the list is empty. The return comes
    // before the length variable is set, so this call leaves that variable alone.
    if (!folderItem.IsAFolder())
        return kOXAStatusSuccess;

    OXAFileSystemItemArray items;
    // The items are listed in the order they arrive here; nothing below sorts them.
    OXAFolderSpecification(path).GetContents(items);
    OXAUInt32 listed = 0;
    for (OXAUInt32 index = 0; index < items.GetCount(); ++index) {
        const OXAFileSystemItem item = items[index];
        // Something that is neither file nor folder is left out even when both kinds are wanted.
        if (!((files && item.IsAFile()) || (folders && item.IsAFolder())))
            continue;
        OXAString name = item.GetName();
        // One matching extension is enough, in any letter case. The test applies to folders as
        // well and looks at the plain name, before its engine characters are changed below.
        if (extensions.GetElementCount() != 0) {
            bool matches = false;
            for (OXAUInt32 extension = 0; extension < extensions.GetElementCount() && !matches; ++extension)
                matches = name.EndsWith(extensions[extension], kOXAIgnoreCase);
            if (!matches)
                continue;
        }
        // Left out before the counting, so invisible items do not show up in the length either.
        if (item.IsInvisible())
            continue;
        // Visitors name files too (uploads): a name never runs as a tag.
        OXAStringUtility::NeutralizeEngineTags(name);
        // The counter goes up for listed items alone, and the delimiter is written before each of
        // them but the first. With three items of which the second is filtered out, the output is
        // first, delimiter, third, and the length is 2.
        if (listed++ != 0)
            output_io << delimiter;
        if (quote)
            output_io << "\"" << name << "\"";
        else
            output_io << name;
    }
    OXAString variable;
    OXAGlueGetTagParameter(info_i, kListFolderParameterResultVariableName, 0, variable,
                           OXAString("listFolderResult"));
    // Stores the number of names, not the list: without a name in the tag the variable is
    // listFolderResult_length. An empty folder gives 0. The result of setting it is not looked at,
    // so the tag succeeds either way.
    OXAGlueSetPageVariable(info_i, variable + "_length", OXAStringUtility::GetStringRepresentation(listed));
    return kOXAStatusSuccess;
}
