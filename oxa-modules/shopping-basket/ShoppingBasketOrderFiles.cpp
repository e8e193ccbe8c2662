// The order files of a checkout site (ShoppingBasketOrderFiles.h).
#include "ShoppingBasketOrderFiles.h"

#include "OXAFileSpecification.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleFiles.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"
#include "ShoppingBasketPlaceOrder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Files an order's text on disk so that a checkout which stops midway can be settled later.
// Preparing an order writes a pending record, which reserves the file name, before the order file
// itself; finishing removes the record, and the file too if the order was not placed. Recovery
// walks the records left over, asks the caller's settle function what became of each order, and
// keeps or removes its file. The order of steps carries the design: the record comes before the
// file and is deleted after it, so a stop in between still leaves a record that leads to the file.
const char kPendingFolder[] = "SBOrders";
const char kNamesLock[] = "Names.lock";
const char kPendingSuffix[] = ".pending";
// Seconds between two questions about one order to a basket site that did
// not answer.
constexpr OXAUInt32 kRetryPause = 60;

// Folders and files are open to the owning account alone.
constexpr unsigned int kOrderFolderMode = 0700;
constexpr unsigned int kOrderFileMode = 0600;

OXAString Number(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

OXAString SystemReason(int error_i)
{
    // Zero means the failing step left no errno; strerror would word that as a success.
    return error_i != 0 ? OXAString(std::strerror(error_i)) : OXAString("no reason given");
}

// Makes the order folder and its missing parents (mode 0700): the one place
// order folders come from.
bool MakeOrderFolder(const OXAString& path_i, int& error_o)
{
    const std::string path(path_i.GetCStringAccess(), path_i.GetLength());
    // Starts at index 1 so that a leading slash does not yield an empty part. "/a/b" makes "/a"
    // first and then, with no slash left, the whole "/a/b".
    for (std::string::size_type slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // A part that exists already is fine, also when another process made it a moment ago.
        if (mkdir(part.c_str(), kOrderFolderMode) != 0 && errno != EEXIST) {
            error_o = errno;
            return false;
        }
        if (slash == std::string::npos)
            break;
    }
    struct stat status;
    // EEXIST is also the answer when a plain file has the name, so the end result must prove to be
    // a folder.
    if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error_o = stat(path.c_str(), &status) != 0 ? errno : ENOTDIR;
        return false;
    }
    return true;
}

// Writes the whole text and pushes it to the disk.
bool WriteAll(int descriptor_i, const OXAString& text_i)
{
    const char* bytes = text_i.GetCStringAccess();
    OXAUInt32 done = 0;
    // One write may take only part of the bytes, so the loop goes on from where it ended. An
    // interrupted call is repeated; a count of zero counts as failure, or the loop might never
    // end.
    while (done < text_i.GetLength()) {
        const ssize_t count = write(descriptor_i, bytes + done, text_i.GetLength() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<OXAUInt32>(count);
    }
    return fsync(descriptor_i) == 0;
}

// Flushes the folder itself, because syncing a file does not by itself secure its new or removed
// name in the folder. This is best effort: failures are not reported.
void SyncFolder(const OXAString& folder_i)
{
    const int descriptor = open(folder_i.GetCStringAccess(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

// A pending record: "name value" lines, the values in hex.
struct PendingRecord
{
    SBPendingOrder order;
    // The full path of the reserved order file, and the mark of the process that prepared it,
    // which recovery uses to tell whether that process is gone.
    OXAString file, holder;
    // Seconds since the epoch at which the record was made; the claim and record lifetimes count
    // from here.
    OXAUInt32 made = 0;

    OXAString Text() const
    {
        // Hex keeps blanks and line breaks inside a value from being taken for the separators that
        // Read splits on.
        const auto line = [](const char* name_i, const OXAString& value_i) {
            return OXAString(name_i) + " " + OXAStringUtility::GetHexCodesFromString(value_i) + "\n";
        };
        return line("order", order.order) + line("basket", order.basketURL) + line("source", order.odbcDataSource) +
               line("user", order.odbcUsername) + line("token", order.token) + line("file", file) +
               line("holder", holder) + line("made", Number(made));
    }

    // False for a record that is not whole.
    bool Read(const OXAString& text_i)
    {
        const OXATokenizedString lines(text_i, "\n");
        int fields = 0;
        for (OXAUInt32 i = 0; i < lines.GetTokenCount(); ++i) {
            const OXATokenizedString parts(lines[i], " ");
            // Skips what is not a name and a value, such as the rest after the last line break.
            if (parts.GetTokenCount() != 2)
                continue;
            const OXAString value = OXAStringUtility::GetStringFromHexCodes(parts[1]);
            const std::pair<const char*, OXAString*> known[] = {
                {"order", &order.order}, {"basket", &order.basketURL}, {"source", &order.odbcDataSource},
                {"user", &order.odbcUsername}, {"token", &order.token}, {"file", &file}, {"holder", &holder}};
            for (const auto& field : known)
                if (parts[0] == field.first) {
                    *field.second = value;
                    ++fields;
                }
            if (parts[0] == "made") {
                made = static_cast<OXAUInt32>(std::strtoul(value.GetCStringAccess(), nullptr, 10));
                ++fields;
            }
        }
        // Eight is the seven texts plus "made", so a record cut short by a stopped writer is
        // refused. A field added to Text must be added to Read and to this count. Order and file
        // may not be empty, since the callers ask about the one and delete the other.
        return fields == 8 && order.order.IsNotEmpty() && file.IsNotEmpty();
    }
};

OXAString PendingFolder(OXAModuleInfo* info_i)
{
    OXAString folder = OXAGlueGetRegionDataFolderPath(info_i, kPendingFolder);
    // PendingPath puts in its own slash, so trailing ones go: "/data/SBOrders//" becomes
    // "/data/SBOrders". A lone "/" is kept, and an empty path stays empty for the callers to test.
    while (folder.GetLength() > 1 && folder.EndsWith('/'))
        folder.TrimRight(1);
    return folder;
}

OXAString PendingPath(const OXAString& folder_i, const OXAString& order_i)
{
    // The same order always gives the same path, so creating the record exclusively refuses a
    // second preparation of an order still pending.
    return folder_i + "/" + order_i + kPendingSuffix;
}

bool ReadFile(int descriptor_i, OXAString& text_o)
{
    // Filled piece by piece; after a read error it may hold a part of the file, so the text counts
    // only when the answer is true.
    text_o.Empty();
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(descriptor_i, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        text_o << OXAString(buffer, static_cast<OXAUInt32>(count));
    }
}

// The record's names of every pending record of the folder.
std::vector<std::string> ReservedFiles(const OXAString& folder_i)
{
    std::vector<std::string> files;
    DIR* folder = opendir(folder_i.GetCStringAccess());
    // A folder that cannot be opened reserves nothing.
    if (!folder)
        return files;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        // sizeof counts the closing null byte, so the suffix is 9 - 1 = 8 characters long. A name
        // must be longer than that, with an order in front of the suffix.
        if (name.size() <= sizeof kPendingSuffix - 1 ||
            name.compare(name.size() - (sizeof kPendingSuffix - 1), std::string::npos, kPendingSuffix) != 0)
            continue;
        const int descriptor = open((std::string(folder_i.GetCStringAccess()) + "/" + name).c_str(),
                                    O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        OXAString text;
        PendingRecord record;
        // A record that cannot be read whole reserves no name.
        if (ReadFile(descriptor, text) && record.Read(text))
            files.emplace_back(record.file.GetCStringAccess(), record.file.GetLength());
        close(descriptor);
    }
    closedir(folder);
    return files;
}

bool Exists(const std::string& path_i)
{
    struct stat status;
    // lstat does not follow links, so even a link to nowhere counts as taken, just as the
    // exclusive open would refuse it.
    return lstat(path_i.c_str(), &status) == 0;
}

void Remove(const OXAString& path_i)
{
    // The result is not looked at: a file that is already gone is as good as removed.
    if (path_i.IsNotEmpty())
        unlink(path_i.GetCStringAccess());
}

// The temporary files a writer that stopped left beside the order file
// (OXAFileReplacement names them "." + the file's name + "." + a suffix).
void RemoveTemporaries(const OXAString& file_i)
{
    const std::string path(file_i.GetCStringAccess(), file_i.GetLength());
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = path.substr(0, slash);
    // For "/shop/orders/web.txt" the prefix is ".web.txt.", which matches ".web.txt.x" but neither
    // the order file nor ".web.1.txt.x", a temporary file of another order.
    const std::string prefix = "." + path.substr(slash + 1) + ".";
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent* entry = readdir(listing))
        if (std::string(entry->d_name).compare(0, prefix.size(), prefix) == 0)
            unlink((folder + "/" + entry->d_name).c_str());
    closedir(listing);
}

bool FilingFailed(OXAModuleInfo* info_i, const OXAString& where_i, int error_i)
{
    // The answer is always false, so a failing step can log and return in one statement.
    OXAGlueAddErrorToServerLog(info_i, "oxaSendOrder: no order file could be made in \"" + where_i +
                                           "\" (" + SystemReason(error_i) + "); the order was not placed.");
    return false;
}

} // namespace

bool SB_PrepareOrderFile(OXAModuleInfo* info_i, const SBPendingOrder& order_i, const OXAString& baseName_i,
                         const OXAString& text_i)
{
    const OXAString pageFolder = OXAGlueGetURLParentFolderPath(info_i);
    OXAUInt32 slash = 0;
    baseName_i.Find('/', baseName_i.GetLength(), baseName_i.GetLength(), kOXASearchBackward, slash);
    // The base name may carry folders of its own: "orders/web" below the page's folder gives
    // "orders", which must exist before a file can be claimed in it.
    const OXAString orderFolder = pageFolder + baseName_i.GetSubstring(0, slash);
    const OXAString pendingFolder = PendingFolder(info_i);
    int error = 0;
    if (!MakeOrderFolder(orderFolder, error))
        return FilingFailed(info_i, orderFolder, error);
    if (pendingFolder.IsEmpty())
        return FilingFailed(info_i, kPendingFolder, ENOENT);

    // The name and the record under the lock: no two orders take one name.
    PendingRecord record;
    record.order = order_i;
    record.holder = SB_ThisHolder();
    record.made = static_cast<OXAUInt32>(std::time(nullptr));
    const OXAString recordPath = PendingPath(pendingFolder, order_i.order);
    {
        const OXAModuleRegionLock names(info_i, kPendingFolder, kNamesLock);
        if (!names.IsHeld())
            return FilingFailed(info_i, pendingFolder, errno);
        // A reserved name may have no file yet, since the file is made after the lock is released.
        // Both the disk and the records must therefore be free of it.
        const std::vector<std::string> reserved = ReservedFiles(pendingFolder);
        // Tries "web.txt", then "web.1.txt", "web.2.txt" and so on; with the first two taken, n
        // reaches 2. The loop ends at the first free name.
        for (OXAUInt32 n = 0; record.file.IsEmpty(); ++n) {
            const OXAString candidate = pageFolder + baseName_i + (n == 0 ? OXAString() : "." + Number(n)) + ".txt";
            const std::string path(candidate.GetCStringAccess(), candidate.GetLength());
            bool taken = Exists(path);
            for (const std::string& file : reserved)
                taken = taken || file == path;
            if (!taken)
                record.file = candidate;
        }
        const int descriptor =
            open(recordPath.GetCStringAccess(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOrderFileMode);
        if (descriptor < 0)
            return FilingFailed(info_i, pendingFolder, errno);
        const bool written = WriteAll(descriptor, record.Text());
        // Saved before close, which may set errno anew.
        error = errno;
        if (close(descriptor) != 0 || !written) {
            // A half-written record would reserve nothing and could not be recovered, so it goes
            // at once.
            Remove(recordPath);
            return FilingFailed(info_i, pendingFolder, error);
        }
        // The record's name must be on disk before the order file appears, or a crash could leave
        // a file that no record leads to.
        SyncFolder(pendingFolder);
    }

    // The file itself, claimed exclusively and written whole.
    const int descriptor =
        open(record.file.GetCStringAccess(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kOrderFileMode);
    error = errno;
    if (descriptor >= 0)
        close(descriptor);
    // The text is written only if the empty file could be claimed first; the claim keeps anyone
    // else from creating the name meanwhile.
    if (descriptor < 0 || OXAModuleReplaceFile(OXAFileSpecification(record.file), text_i, kOrderFileMode,
                                               kOrderFolderMode) != kOXAModuleFileReplaced) {
        // Only a file claimed by this call is removed. If the open failed, whatever lies at that
        // path belongs to someone else.
        if (descriptor >= 0) {
            error = errno;
            Remove(record.file);
        }
        Remove(recordPath);
        return FilingFailed(info_i, orderFolder, error);
    }
    return true;
}

bool SB_HasPendingOrder(OXAModuleInfo* info_i, const OXAString& order_i)
{
    const OXAString folder = PendingFolder(info_i);
    // True from the writing of the record until finishing or recovery removes it.
    return folder.IsNotEmpty() && Exists(PendingPath(folder, order_i).GetCStringAccess());
}

void SB_FinishOrderFile(OXAModuleInfo* info_i, const OXAString& order_i, bool placed_i)
{
    const OXAString folder = PendingFolder(info_i);
    if (folder.IsEmpty())
        return;
    const OXAString recordPath = PendingPath(folder, order_i);
    // The order alone leads only to the record; the order file's path stands inside, so the record
    // is read before it is deleted. For a placed order the file stays and only the record goes.
    if (!placed_i) {
        const int descriptor = open(recordPath.GetCStringAccess(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        OXAString text;
        PendingRecord record;
        if (descriptor >= 0 && ReadFile(descriptor, text) && record.Read(text))
            Remove(record.file);
        if (descriptor >= 0)
            close(descriptor);
    }
    Remove(recordPath);
    SyncFolder(folder);
}

void SB_RecoverOrderFiles(OXAModuleInfo* info_i, SBSettleOrder settle_i)
{
    const OXAString folder = PendingFolder(info_i);
    if (folder.IsEmpty())
        return;
    // The names are gathered first, because the loop below deletes records from the folder being
    // listed.
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.GetCStringAccess())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() > sizeof kPendingSuffix - 1 &&
                name.compare(name.size() - (sizeof kPendingSuffix - 1), std::string::npos, kPendingSuffix) == 0)
                names.push_back(name);
        }
        closedir(listing);
    }
    const OXAUInt32 now = static_cast<OXAUInt32>(std::time(nullptr));
    for (const std::string& name : names) {
        const std::string path = std::string(folder.GetCStringAccess()) + "/" + name;
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        // One recovery per record: another process's lock means it is at it.
        OXAString text;
        PendingRecord record;
        struct stat status;
        // The lock attempt does not wait. Another process may have settled and deleted the record
        // between the open and the lock; a link count of zero reveals that, and the record is left
        // alone.
        const bool mine = flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &status) == 0 &&
                          status.st_nlink > 0 && ReadFile(descriptor, text) && record.Read(text);
        // Compared as double so that adding a lifetime cannot wrap round in 32 bits. A holder that
        // still seems alive loses its claim once kSBClaimLifetime has passed.
        const bool gone = mine && (SB_IsHolderGone(record.holder, record.made, now) ||
                                   static_cast<double>(now) >= static_cast<double>(record.made) + kSBClaimLifetime);
        // A basket site that did not answer is asked again a minute later.
        const bool due = gone && (static_cast<double>(status.st_mtime) <= static_cast<double>(record.made) + 1 ||
                                  static_cast<double>(now) >= static_cast<double>(status.st_mtime) + kRetryPause);
        // The file's modification time tells when the site was last asked. A record made at 1000
        // and last changed by 1001 is asked about at once; if a fruitless question sets the time
        // to 1300, the next one waits until 1360.
        const OXAString state = due ? settle_i(info_i, record.order) : OXAString();
        if (state == kSBOrderPlaced || state == kSBOrderAbandoned) {
            // Leftover temporary files go in both outcomes, the order file only when the order was
            // abandoned.
            RemoveTemporaries(record.file);
            if (state == kSBOrderAbandoned)
                Remove(record.file);
            Remove(path.c_str());
            SyncFolder(folder);
            OXAGlueAddNoteToServerLog(info_i, "oxaSendOrder: the order file \"" + record.file +
                                                  "\" of a checkout that stopped was " +
                                                  (state == kSBOrderPlaced ? "kept: the order was placed."
                                                                           : "removed: the order was not placed."));
        } else if (due && static_cast<double>(now) >= static_cast<double>(record.made) + kSBOrderRecordLifetime) {
            // The basket site no longer knows the order either.
            Remove(path.c_str());
            // With the record gone no more questions are asked, so this entry is what points the
            // shop to the file.
            OXAGlueAddErrorToServerLog(info_i, "oxaSendOrder: what became of the order in \"" + record.file +
                                                   "\" could not be learned from the basket site; the file stays "
                                                   "for the shop to check.");
        } else if (due) {
            // No usable answer yet: setting the file's times to now starts the next pause of
            // kRetryPause seconds.
            futimens(descriptor, nullptr);
        }
        // Closing also releases the lock, so it comes after every change to the record.
        close(descriptor);
    }
}
