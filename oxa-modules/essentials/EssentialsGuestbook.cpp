// oxaGuestbook: a visitor's entry goes into the region's guest book file,
// right after its insertion marker, so the newest entry stands first.
#include "EssentialsPageTools.h"

#include "OXAFile.h"
#include "OXAFileReplacement.h"
#include "OXAFileSpecification.h"
#include "OXAInertText.h"
#include "OXAInterProcessLock.h"
#include "OXAModuleAPIGlue.h"
#include "OXASettings.h"
#include "OXAStringUtility.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const OXAStringID kFileLocationParameter("fileLocation", kOXAIgnoreCase);

// One lock for the region's guest books, in its data folder (never in the
// web space beside the book).
constexpr char kLockFolder[] = "Guestbook";
constexpr char kLockFile[] = "guestbook.lock";

constexpr char kExistingBookSuggestion[] = "Please specify an existing guestbook file within this region.";

OXAAPI_Status CannotOpen(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The specified guestbook file could not be opened.",
                               "Please check the guestbook file to see if it is marked read-only or locked.");
    return kOXAStatusOperationFailed;
}

// A bound in bytes from its setting: digits only, 1 to 2^31; anything else
// is refused (noted on standard error, which Apache logs) for the default.
OXAUInt32 ReadBound(const char* setting_i, OXAUInt32 default_i)
{
    const OXAString text = OXASettings::ReadSetting(setting_i, "");
    if (text.IsEmpty())
        return default_i;
    const std::string digits(text.GetCStringAccess(), text.GetLength());
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, 10);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 10 || value == 0
        || value > 0x80000000ull) {
        std::fprintf(stderr, "%s is refused: it must be a number of bytes from 1 to 2147483648; %u is used.\n",
                     setting_i, static_cast<unsigned>(default_i));
        return default_i;
    }
    return static_cast<OXAUInt32>(value);
}

// Read once in each process: the environment does not change under Apache.
OXAUInt32 MaximumEntry()
{
    static const OXAUInt32 bound = ReadBound(kGuestbookMaxEntrySetting, kGuestbookDefaultMaxEntry);
    return bound;
}

OXAUInt32 MaximumBook()
{
    static const OXAUInt32 bound = ReadBound(kGuestbookMaxSizeSetting, kGuestbookDefaultMaxSize);
    return bound;
}

OXAAPI_Status TooLarge(OXAModuleInfo* info_i, const char* what_i, OXAUInt32 bound_i, const char* suggestion_i)
{
    OXAGlueSetErrorInformation(info_i,
                               OXAString(what_i) + OXAStringUtility::GetStringRepresentation(bound_i) + " bytes.",
                               suggestion_i);
    return kOXAStatusGeneralError;
}

} // namespace

OXAAPI_Status ProcessGuestbook(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString location;
    if (!OXAGlueGetRequiredTagParameter(info_i, kFileLocationParameter, 0, location))
        return kOXAStatusMissingRequiredParameter;
    // The entry is what a visitor wrote (through the body's tags): the book
    // is an HTML file that pages may include, so it gets the entity form of
    // what would begin a tag, in the whole entry as joined.
    OXAString entry = OXAInertText::Unmarked(OXAGlueGetTagBody(info_i));
    OXAStringUtility::EscapeEngineTags(entry);
    if (entry.GetLength() > MaximumEntry())
        return TooLarge(info_i, "The guestbook entry is too large: an entry may hold at most ", MaximumEntry(),
                        "Please shorten the entry and sign the guestbook again.");

    OXAString path = location;
    if (!OXAGlueVerifyRegionContainsFile(info_i, path)) {
        OXAGlueSetErrorInformation(info_i,
                                   "The specified guestbook either does not exist or exists outside of this region.",
                                   kExistingBookSuggestion);
        return kOXAStatusNotFound;
    }
    try {
        const OXAFileSpecification book(path);
        if (!book.Exists() || !book.IsAFile()) {
            OXAGlueSetErrorInformation(info_i, "The specified guestbook file does not exist.", kExistingBookSuggestion);
            return kOXAStatusNotFound;
        }

        // Two visitors signing at once: each reads the book the other wrote.
        OXAString lockFolder = OXAGlueGetRegionDataFolderPath(info_i, kLockFolder);
        if (lockFolder.IsEmpty())
            return CannotOpen(info_i);
        if (!lockFolder.EndsWith('/'))
            lockFolder += '/';
        OXAInterProcessLock lock(lockFolder + kLockFile);
        if (!lock.IsHeld())
            return CannotOpen(info_i);

        OXAString contents;
        {
            // Opened for writing too: a book marked read-only is refused.
            OXAFile file(book);
            if (!file.Open(OXAFile::kReadWritePermission, false))
                return CannotOpen(info_i);
            const OXAUInt32 size = file.GetSize();
            if (entry.IsNotEmpty() && (size > MaximumBook() || entry.GetLength() > MaximumBook() - size))
                return TooLarge(info_i, "The guestbook is full: it may grow to at most ", MaximumBook(),
                                "Please ask the webmaster to move older entries out of the guestbook.");
            char* bytes = contents.GetBuffer(size);
            const OXAUInt32 read = size == 0 ? 0 : file.Read(0, size, bytes);
            contents.ReleaseBuffer(static_cast<OXASInt32>(read));
            if (read != size)
                return CannotOpen(info_i);
        }
        OXAUInt32 marker = 0;
        if (contents.IsEmpty() || entry.IsEmpty()
            || !contents.Find(kGuestbookInsertionMarker, 0, kOXAToEnd, 0, marker))
            return kOXAStatusSuccess;
        contents.Insert(entry, marker + static_cast<OXAUInt32>(sizeof kGuestbookInsertionMarker - 1));
        // A new file renamed over the book: never a half-written one.
        if (!OXAFileReplacement::Save(book, contents))
            return CannotOpen(info_i);
    } catch (const OXAFileSystemItem::IsNotAFile&) {
        OXAGlueSetErrorInformation(info_i, "The specified guestbook file does not exist.", kExistingBookSuggestion);
        return kOXAStatusNotFound;
    }
    return kOXAStatusSuccess;
}
