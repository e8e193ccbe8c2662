/*
 * Holds what one OXA process shares between requests: two logs, the preferences, the folders below
 * the installation folder and the page counter. Startup() loads the preferences before it sets up
 * the logs from them and starts the modules; Shutdown() raises a flag and then gives module
 * threads a limited time to end. Preferences live in a primary file and a backup: saving writes
 * the backup first, loading turns to it second. The remaining methods answer questions about a
 * request, such as whether its URL is an administration page, which host it names and which
 * default file serves a folder.
 */
#include "OXACore.h"

#include "OXANumber.h"
#include "OXAPreferencesBaseObject.h"
#include "OXAPreferencesFile.h"
#include "OXASettings.h"
#include "OXATag.h"
#include "OXAThread.h"
#include "OXATimestamp.h"
#include "OXATokenizedString.h"

#include <atomic>
#include <cstring>
#include <strings.h>
#include <pthread.h>
#include <unistd.h>

#ifndef OXA_DEFAULT_ROOT_PATH
// A build can define its own path; GetDefaultRootPath() hands it to ReadSetting() along with the
// name of the setting.
#define OXA_DEFAULT_ROOT_PATH "/etc/oxa/runtime"
#endif

namespace {

const char kWhitespace[] = " \t\r\n";

constexpr OXAUInt32 kProgressDisplayFlags = 36; // time before, message only

const char kPrimaryLoadFailedMessage[] =
    "Unable to load preferences from primary preferences file.  Attempting to load from backup.";
const char kBackupLoadedMessage[] = "Preferences successfully loaded from backup preferences file.";
const char kBackupLoadFailedMessage[] = "Unable to load preferences from backup preferences file.  Running on defaults.";
const char kNoPreferencesFileMessage[] = "No preferences file yet: running on defaults; the administration pages save them to ";
const char kNoPreferencesFileEnding[] = ".";

// The process id, read once per process: a page id is made for every
// request. A forked child reads its own again (the fork handler forgets it).
std::atomic<pid_t> ourProcessID{0};

// Runs in the child right after fork, where a process with several threads may do very little; a
// single atomic store is within that limit.
void ForgetProcessID()
{
    ourProcessID.store(0, std::memory_order_relaxed);
}

pid_t GetProcessID()
{
    // A local static is initialized once even when threads meet here, so the handler is registered
    // a single time. If registering fails, the id is asked for on every call, and a child still
    // does not go on with its parent's id.
    static const bool forgetsAtFork = pthread_atfork(nullptr, nullptr, ForgetProcessID) == 0;
    pid_t id = ourProcessID.load(std::memory_order_relaxed);
    if (id == 0 || !forgetsAtFork) {
        id = getpid();
        // Relaxed order is enough: threads that get here together store the same id, and no other
        // data depends on it.
        ourProcessID.store(id, std::memory_order_relaxed);
    }
    return id;
}

// The default pause between two looks at the thread count in Shutdown(), which therefore waits
// about kShutdownWaitCount seconds at most.
void WaitOneSecond()
{
    sleep(1);
}

// The names of the folders inside 'Root'.
const char* GetSupportFolderName(OXACore::SupportFolder folder_i)
{
    switch (folder_i) {
    case OXACore::kLogsSupportFolder:
        return "Logs";
    case OXACore::kDataSupportFolder:
        return "Data";
    case OXACore::kLocalizationSupportFolder:
        return "Localization";
    case OXACore::kPreferencesSupportFolder:
        return "Preferences";
    case OXACore::kModulesSupportFolder:
        return "Modules";
    default:
        // Also the answer for kRootSupportFolder, which GetSupportFolderSpecification() deals with
        // before it asks for a name.
        return nullptr;
    }
}

// The position of the last byte_i in text_i before end_i; false when none.
bool FindLastBefore(const OXAString& text_i, char byte_i, OXAUInt32 end_i, OXAUInt32& found_o)
{
    const char* bytes = text_i.GetCStringAccess();
    // i stays one above the byte looked at, so the unsigned counter can stop at 0. end_i itself is
    // not examined, and found_o is left alone when nothing is found.
    for (OXAUInt32 i = end_i; i > 0; --i) {
        if (bytes[i - 1] == byte_i) {
            found_o = i - 1;
            return true;
        }
    }
    return false;
}

} // namespace

// Both logs start with monthly rotation and the default events; these hold until Startup() has
// read the preferences.
OXACore::OXACore(const OXAFileSpecification& rootFile_i, const OXAFolderSpecification& logsFolder_i)
    : myMainLog(kMainLogBaseName, logsFolder_i, OXALogFile::kMonthlyRotation, OXALogFile::kDefaultEventFlags),
      myTagUseLog(kTagUseLogBaseName, logsFolder_i, OXALogFile::kMonthlyRotation, OXALogFile::kDefaultEventFlags),
      myInstallationFolder(rootFile_i.GetParentFolder(1)),
      myShutdownWaitProc(WaitOneSecond)
{
}

OXACore::~OXACore() = default;

OXAString OXACore::GetDefaultRootPath()
{
    return OXASettings::ReadSetting(kDefaultRootSetting, OXA_DEFAULT_ROOT_PATH);
}

void OXACore::Startup()
{
    PreStartup();
    LoadPreferencesFromDisk();

    // The logs take their events and rotation from the preferences, so this has to follow the
    // load. It comes before StartModules() so that modules starting up already meet the logs as
    // configured.
    const OXAUInt8 eventFlags = GetEventFlagsFromLoggingLevels(myPreferences.GetLoggingLevels());
    myMainLog.SetEventFlags(eventFlags);
    myTagUseLog.SetEventFlags(eventFlags);
    myMainLog.SetLogFileRotation(myPreferences.GetLogRotation());
    myTagUseLog.SetLogFileRotation(myPreferences.GetTagUseLogRotation());

    StartModules();
    PostStartup();

    const OXAString started = OXAString("OXA ") + kVersion + " started";
    myMainLog.AddNote(started);
    DisplayMessage(started, kDisplayOXAPrefix);
    OXAThread::SetEmergencyLog(myMainLog);
}

void OXACore::Shutdown()
{
    myMainLog.AddNote(OXAString("instance of OXA ") + kVersion + " shutting down (maybe just one apache fork)");
    PreShutdown();
    // Raised after PreShutdown() and before the wait. DisplayMessage() and IdleTask() do nothing
    // once ShutdownIsInProgress() holds.
    myShutdownFlag = 1;
    // Tag lookups kept by the change count end here: no module serves now.
    OXAPreferencesBaseObject::NoteChange();
    // Threads that modules started get a bounded time to end.
    for (OXAUInt32 waits = 0; OXAThread::GetThreadCount() != 0 && waits < kShutdownWaitCount; ++waits)
        myShutdownWaitProc();
    PostShutdown();
}

OXAFolderSpecification OXACore::GetODBCDriverFolder()
{
    return GetSupportFolderSpecification(kModulesSupportFolder, true);
}

OXAFolderSpecification OXACore::GetLocalizationFolder()
{
    return GetSupportFolderSpecification(kLocalizationSupportFolder, true);
}

void OXACore::DisplayDatabaseProgress(const OXAString& message_i) const
{
    DisplayMessage(message_i, kProgressDisplayFlags);
}

// Each word is searched for anywhere in the text, in any letter case, and no separator is needed:
// "note,ERROR" gives kNoteEvent | kErrorEvent, and a text with none of the words gives 0. A new
// word must not be part of another one, or both events would be switched on.
OXAUInt8 OXACore::GetEventFlagsFromLoggingLevels(const OXAString& levels_i)
{
    static const struct
    {
        const char* myWord;
        OXAUInt8 myEvent;
    } kLevels[] = {
        {"Note", OXALogFile::kNoteEvent},       {"Warning", OXALogFile::kWarningEvent},
        {"Error", OXALogFile::kErrorEvent},     {"Failure", OXALogFile::kFailureEvent},
        {"Admin", OXALogFile::kAdminEvent},     {"TagUse", OXALogFile::kTagUseEvent},
    };
    OXAUInt8 flags = 0;
    for (const auto& level : kLevels) {
        if (levels_i.Contains(level.myWord, kOXAIgnoreCase))
            flags |= level.myEvent;
    }
    return flags;
}

bool OXACore::ReadPreferencesFile(const OXAFileSpecification& file_i)
{
    // A missing file is no load, whatever the checksum of nothing says.
    return file_i.IsAFile() && OXAPreferencesFile::Load(myPreferences, file_i);
}

bool OXACore::WritePreferencesFile(const OXAFileSpecification& file_i)
{
    return OXAPreferencesFile::Save(myPreferences, file_i);
}

OXAFileSpecification OXACore::GetBackupFileSpecification(const OXAFileSpecification& primary_i)
{
    return OXAFileSpecification(primary_i.GetOperatingSystemPathname() + kBackupFileSuffix);
}

// Tries the primary file, then the backup, and stays on defaults if neither can be read. The
// caller gets no result; a fallback to the backup shows only in the main log.
void OXACore::LoadPreferencesFromDisk()
{
    const OXAFileSpecification primary = GetPreferencesFileSpecification(true);
    if (ReadPreferencesFile(primary))
        return;
    // No file at all is a first start, not a failure: the defaults hold until
    // the administration pages save them.
    bool backupPresent = true;
    try {
        backupPresent = GetBackupFileSpecification(primary).Exists();
    } catch (const OXAException&) {
        // Something of another kind stands there.
    }
    if (!primary.Exists() && !backupPresent) {
        // The note is written once for each core object, however often the load is repeated.
        if (!myStartOnDefaultsNoted)
            myMainLog.Add(OXALogFile::kNoteEvent | OXALogFile::kForcedEvent,
                          OXAString(kNoPreferencesFileMessage) + primary.GetOperatingSystemPathname()
                              + kNoPreferencesFileEnding);
        myStartOnDefaultsNoted = true;
        return;
    }
    myMainLog.Add(OXALogFile::kWarningEvent | OXALogFile::kForcedEvent, kPrimaryLoadFailedMessage);

    // The failed read emptied the domains and stored the primary's checksum:
    // a backup that happens to have the same sum must still be read.
    myPreferences.SetFileChecksum(OXAPreferences::kInitialFileChecksum);
    bool loaded = false;
    try {
        loaded = ReadPreferencesFile(GetBackupFileSpecification(primary));
    } catch (const OXAException&) {
        // A folder where the backup should be: no backup.
    }
    if (loaded)
        myMainLog.Add(OXALogFile::kNoteEvent | OXALogFile::kForcedEvent, kBackupLoadedMessage);
    else
        myMainLog.Add(OXALogFile::kWarningEvent | OXALogFile::kForcedEvent, kBackupLoadFailedMessage);
}

// The backup goes first. If it cannot be written, the primary keeps its old text; if only the
// primary fails, a later load can still find the new text in the backup. The result is true only
// when both were written, but the changed flag is set as soon as the backup is.
bool OXACore::SavePreferencesToDisk()
{
    const OXAFileSpecification primary = GetPreferencesFileSpecification(true);
    bool backupSaved = false;
    try {
        backupSaved = WritePreferencesFile(GetBackupFileSpecification(primary));
    } catch (const OXAException&) {
        // A folder where the backup should be: not saved.
    }
    if (!backupSaved)
        return false;
    // The backup holds the new text whatever happens to the primary.
    myChangedConfigFlag = 1;
    return WritePreferencesFile(primary);
}

// create_i is passed on for the folder alone.
OXAFileSpecification OXACore::GetPreferencesFileSpecification(bool create_i)
{
    return OXAFileSpecification(GetSupportFolderSpecification(kRootSupportFolder, create_i), kPreferencesFileName);
}

// Several saves before one call give a single true; the next call gives false until something is
// saved again.
bool OXACore::GetAndResetChangedConfig()
{
    const bool changed = myChangedConfigFlag != 0;
    myChangedConfigFlag = 0;
    return changed;
}

// create_i decides about the requested folder only: for a folder inside 'Root', 'Root' itself is
// always asked for with creation on. The call to itself goes one level deep, as the root case
// returns first. An unknown value throws ItemNotFound.
OXAFolderSpecification OXACore::GetSupportFolderSpecification(SupportFolder folder_i, bool create_i)
{
    if (folder_i == kRootSupportFolder)
        return myInstallationFolder.MoveTo(kRootSupportFolderName, create_i);
    const char* name = GetSupportFolderName(folder_i);
    if (!name)
        throw OXAFolderSpecification::ItemNotFound("unknown support folder");
    return GetSupportFolderSpecification(kRootSupportFolder, true).MoveTo(name, create_i);
}

// Moves later folder lookups, and with them the preferences file. The logs stay with the folder
// they were constructed with.
void OXACore::UpdateCoreFile(const OXAFileSpecification& rootFile_i)
{
    myInstallationFolder = rootFile_i.GetParentFolder(1);
}

void OXACore::LogTagUse(const OXATag& tag_i, const OXAString& hostName_i, const OXAString& pagePath_i)
{
    myTagUseLog.AddTagUse(tag_i.GetName(), hostName_i, pagePath_i);
}

OXAUInt32 OXACore::GetNextPageID()
{
    // The low 16 bits of the process id form the upper half, so forks that inherited the same
    // counter still give different ids. Process 70000 is 0x11170, which leaves 0x1170; with the
    // counter at 5 the page id is 0x11700005.
    const OXAUInt32 processBits = (static_cast<OXAUInt32>(GetProcessID()) & 0xFFFFu) << 16;
    return processBits | myPageCounter++;
}

namespace {

// Whether "admin." stands anywhere in the URL, any letter case: both forms of
// an administration URL hold it, and most URLs are turned away with a look at
// their few dots.
bool MayBeAdministrationURL(const OXAString& url_i)
{
    static constexpr char kWord[] = "admin";
    constexpr OXAUInt32 kWordLength = sizeof kWord - 1;
    const OXAUInt8* lower = OXAString::ourLowercaseCharacterMap;
    const char* const bytes = url_i.GetCStringAccess();
    const char* const end = bytes + url_i.GetLength();
    // Starting five bytes in guarantees that a whole word fits before any dot found; a shorter URL
    // skips the loop. In "/x/Admin.html" the dot is at 8, and bytes 3 to 7 match in lower case.
    for (const char* at = bytes + kWordLength; at < end;) {
        const char* dot = static_cast<const char*>(std::memchr(at, '.', static_cast<std::size_t>(end - at)));
        if (!dot)
            return false;
        OXAUInt32 same = 0;
        while (same < kWordLength) {
            // The cast matters where char is signed: a byte above 127 would otherwise index the
            // map with a negative number.
            if (lower[static_cast<OXAUInt8>(*(dot - kWordLength + same))] != kWord[same])
                break;
            ++same;
        }
        if (same == kWordLength)
            return true;
        at = dot + 1;
    }
    return false;
}

} // namespace

// Accepts a URL that ends in segment_i, or one whose last name matches alternate_i with any
// extension. The part compared runs from the last slash before the last dot up to that dot, both
// included: "/x/admin.html" has its slash at 2 and its dot at 8, which gives the seven bytes
// "/admin.".
bool OXACore::IsAdministrationURL(const OXAString& url_i, const char* segment_i, const char* alternate_i)
{
    if (url_i.EndsWith(segment_i, kOXAIgnoreCase))
        return true;
    OXAUInt32 dot = 0;
    OXAUInt32 slash = 0;
    if (!FindLastBefore(url_i, '.', url_i.GetLength(), dot) || !FindLastBefore(url_i, '/', dot, slash))
        return false;
    const OXAUInt32 length = dot - slash + 1;
    // The lengths are compared first, since strncasecmp looks at length bytes only and would
    // accept a longer alternate_i with the same beginning.
    return std::strlen(alternate_i) == length
           && strncasecmp(url_i.GetCStringAccess() + slash, alternate_i, length) == 0;
}

// A kept value of 0 means "not kept": the setting is then read on every call.
OXAUInt32 OXACore::GetIncludeNestingBound() const
{
    return myKeptIncludeNestingBound ? myKeptIncludeNestingBound : OXASettings::ReadBound(kOXAIncludeNestingBound);
}

OXAUInt32 OXACore::GetPageOutputBound() const
{
    return myKeptPageOutputBound ? myKeptPageOutputBound : OXASettings::ReadByteBound(kOXAPageOutputBound);
}

// Reads both bounds once, so that later calls need not go back to the settings. Nonzero values
// hold until this runs again.
void OXACore::KeepPageBounds()
{
    myKeptIncludeNestingBound = OXASettings::ReadBound(kOXAIncludeNestingBound);
    myKeptPageOutputBound = OXASettings::ReadByteBound(kOXAPageOutputBound);
}

bool OXACore::IsOXAServerAdminURL(const OXAString& url_i) const
{
    // The quick look must let through whatever the full test would accept, so a segment constant
    // without "admin." in it would be missed. The same goes for the domain pages below.
    return MayBeAdministrationURL(url_i)
           && IsAdministrationURL(url_i, kAdministrationURLSegment, kAdministrationURLSegmentAlternate);
}

bool OXACore::IsOXADomainAdminURL(const OXAString& url_i) const
{
    return MayBeAdministrationURL(url_i)
           && IsAdministrationURL(url_i, kDomainAdministrationURLSegment, kDomainAdministrationURLSegmentAlternate);
}

OXAString OXACore::GetDefaultWebPageList(const OXAString& hostName_i, const OXAString& scriptName_i) const
{
    return myPreferences.FindMatchingDomain(hostName_i)
        .GetRegionalPreferencesForScriptName(scriptName_i)
        .GetDefaultWebPageList();
}

bool OXACore::GetDefaultFileForURL(const OXAString& hostName_i, const OXAString& scriptName_i,
                                   const OXAFolderSpecification& folder_i, OXAFileSpecification& file_o) const
{
    // The list is split at blanks and tried in its own order, so the first name that is a file
    // wins. file_o is set only in that case.
    const OXATokenizedString names(GetDefaultWebPageList(hostName_i, scriptName_i), " ");
    for (OXAUInt32 i = 0; i < names.GetTokenCount(); ++i) {
        try {
            const OXAFileSystemItem item(folder_i, names[i]);
            if (item.IsAFile()) {
                file_o = item.CoerceIntoFileSpecification();
                return true;
            }
        } catch (const OXAException&) {
            // This name cannot be tested; try the next.
        }
    }
    return false;
}

OXATokenizedString OXACore::GetAllHTTPLines(const OXAString& allHTTP_i)
{
    OXAString text(allHTTP_i);
    // Done before the split so that both kinds of line end work and no "\r" stays in a value. The
    // next replacement covers the whole text, values included.
    text.ReplaceAll("\r\n", "\n");
    text.ReplaceAll(": ", ":");
    return OXATokenizedString(text, "\n");
}

// Splits at the first colon, so the value may hold more of them: "HTTP_Host :a:80" gives the name
// "Host" and the value "a:80". A line without a colon gives false and leaves both outputs as they
// were.
bool OXACore::GetAllHTTPField(const OXAString& line_i, OXAString& name_o, OXAString& value_o)
{
    OXAString line(line_i);
    line.Trim(kWhitespace, kOXAToEnd);
    OXAUInt32 colon = 0;
    if (!line.Find(':', 0, kOXAToEnd, 0, colon))
        return false;
    name_o = line.GetSubstring(0, colon);
    if (name_o.BeginsWith("HTTP_", kOXAIgnoreCase))
        name_o.TrimLeft(5);
    // The front end writes "Host : value": the blank before the colon is no
    // part of the name.
    name_o.Trim(kWhitespace, kOXAToEnd);
    value_o = line.GetSubstring(colon + 1, kOXAToEnd);
    return true;
}

OXAString OXACore::GetVirtualHostFromAllHTTP(const OXAString& allHTTP_i)
{
    const OXATokenizedString lines = GetAllHTTPLines(allHTTP_i);
    OXAString name;
    OXAString value;
    // Goes from the last line to the first, so of several Host lines the last one counts. Without
    // any, the result is empty.
    for (OXAUInt32 i = lines.GetTokenCount(); i > 0; --i) {
        if (GetAllHTTPField(lines[i - 1], name, value) && name.CompareTo("HOST", kOXAIgnoreCase) == kOXAEqual)
            return value;
    }
    return OXAString();
}

void OXACore::DisplayMessage(const OXAString& message_i, OXAUInt32 flags_i) const
{
    if (ShutdownIsInProgress())
        return;
    // Date and time come from one timestamp, so they agree even around midnight.
    const OXATimestamp now;
    const OXAString date = now.Get(OXATimestamp::kFormatNumericalDate, false, OXANumber());
    const OXAString time = now.Get(OXATimestamp::kFormatMilitaryTime, false, OXANumber());
    OXAString message(message_i);
    // Each part is put in front of the one before, so the order of these tests sets the order of
    // the text. With all four flags it reads: prefix, date, time, message, date, time.
    if (flags_i & kDisplayTimeBefore)
        message.Prepend(time + " ");
    if (flags_i & kDisplayDateBefore)
        message.Prepend(date + " ");
    if (flags_i & kDisplayDateTimeAfter)
        message << " " + date + " " + time;
    if (flags_i & kDisplayOXAPrefix)
        message.Prepend("*** OXA: ");
    HandleDisplayMessage(message, flags_i);
}

void OXACore::IdleTask()
{
    if (ShutdownIsInProgress())
        return;
    myMainLog.Flush();
    myTagUseLog.Flush();
}
