// OXACore: the one process-wide object of the engine. The web-server front end
// builds it once, in the server's parent process, through a subclass of the
// module host's core (OXAHostCore, which adds the module manager) that
// supplies the three pure operations; every child inherits it.
//
// The core owns, for the life of the process, the main log ("OXA") and the
// tag-use log ("OXA Tag Use") in the logs folder given at construction, the
// installation folder (the parent of the root path), the ODBC driver string
// and the preference tree. It runs start-up and shutdown,
// loads and saves the preferences file "OXA-Preferences" with its "-Backup"
// twin, hands out the support folders below the installation folder, numbers
// pages and actions, recognises the administration URLs, finds the default
// page of a folder, writes tag-use lines and passes display messages on. It
// is the database engine's context (the driver string, the Modules and
// Localization folders, import progress on the display).
//
// The default root is a build setting (OXA_DEFAULT_ROOT_PATH, normally
// "/etc/oxa/runtime") that the environment variable OXA_DEFAULT_ROOT
// overrides; every path the core derives comes from the root given to it.
//
// Failures: a support folder that is missing and cannot be made throws
// OXAFolderSpecification::ItemNotFound out of GetSupportFolderSpecification,
// GetPreferencesFileSpecification, LoadPreferencesFromDisk and
// SavePreferencesToDisk. Preference loading
// never fails outward: the log says what happened. A save answers false.
//
// Thread safety: none of its own. Under the prefork server a process serves
// one request at a time; threads that modules start reach the core only
// through the logs (locked) and the process-wide thread count.
#ifndef OXACORE_H
#define OXACORE_H

#include "OXADatabaseContext.h"
#include "OXAFileSpecification.h"
#include "OXAFolderSpecification.h"
#include "OXALogFile.h"
#include "OXAObject.h"
#include "OXAPreferences.h"
#include "OXAString.h"
#include "OXATokenizedString.h"
#include "OXATypes.h"

class OXATag;

class OXACore : public OXAObject, public OXADatabaseContext
{
public:
    // The folders below the installation folder.
    typedef OXAFourCharCode SupportFolder;
    static constexpr SupportFolder kRootSupportFolder = OXA_FCC("Root");         // "OXA-Files"
    static constexpr SupportFolder kLogsSupportFolder = OXA_FCC("Logs");         // "Logs" in 'Root'
    static constexpr SupportFolder kDataSupportFolder = OXA_FCC("Data");         // "Data" in 'Root'
    static constexpr SupportFolder kLocalizationSupportFolder = OXA_FCC("Locl"); // "Localization" in 'Root'
    static constexpr SupportFolder kPreferencesSupportFolder = OXA_FCC("Pref");  // "Preferences" in 'Root'
    static constexpr SupportFolder kModulesSupportFolder = OXA_FCC("Modu");      // "Modules" in 'Root'

    static constexpr char kRootSupportFolderName[] = "OXA-Files";
    static constexpr char kPreferencesFileName[] = "OXA-Preferences";
    static constexpr char kBackupFileSuffix[] = "-Backup";
    static constexpr char kMainLogBaseName[] = "OXA";
    static constexpr char kTagUseLogBaseName[] = "OXA Tag Use";

    static constexpr char kOXAModuleActionSuffix[] = ".oxamodule";
    static constexpr char kAdministrationURLSegment[] = "/serveradmin.oxa";
    static constexpr char kAdministrationURLSegmentAlternate[] = "/oxaserveradmin.";
    static constexpr char kDomainAdministrationURLSegment[] = "/domainadmin.oxa";
    static constexpr char kDomainAdministrationURLSegmentAlternate[] = "/oxadomainadmin.";

    static constexpr char kVersion[] = "3.2.3";
    static constexpr char kVersionTrackerURL[] = "http://versiontracker.oxa.example/";

    // The environment variable that overrides the built-in default root.
    static constexpr char kDefaultRootSetting[] = "OXA_DEFAULT_ROOT";

    // English; handed to action and administration processors.
    static constexpr OXAUInt32 kDefaultLanguageCode = 0x01000000;

    // Flags of DisplayMessage.
    static constexpr OXAUInt32 kDisplayDateBefore = 1;
    static constexpr OXAUInt32 kDisplayTimeBefore = 4;
    static constexpr OXAUInt32 kDisplayDateTimeAfter = 8;
    static constexpr OXAUInt32 kDisplayOXAPrefix = 16;

    // The shutdown waits at most this many times for module threads.
    static constexpr OXAUInt32 kShutdownWaitCount = 20;
    // One wait of the shutdown (one second unless a test sets another).
    typedef void (*ShutdownWaitProc)();

    // The installation folder is the root file's parent folder; both logs go
    // into logsFolder_i (monthly, errors, failures and administration events
    // until Startup).
    OXACore(const OXAFileSpecification& rootFile_i, const OXAFolderSpecification& logsFolder_i);
    OXACore(const OXACore&) = delete;
    OXACore& operator=(const OXACore&) = delete;
    ~OXACore() override;

    // The root path: the environment's OXA_DEFAULT_ROOT when set and not
    // empty, else the built-in default.
    static OXAString GetDefaultRootPath();

    void Startup();
    void Shutdown();
    bool ShutdownIsInProgress() const { return myShutdownFlag != 0; }
    void SetShutdownWaitProc(ShutdownWaitProc wait_i) { myShutdownWaitProc = wait_i; }

    // Primary file, else its "-Backup" twin, else what the tree holds; each
    // outcome but the first is logged whatever the log's mask.
    void LoadPreferencesFromDisk();
    // The backup first: false, with the primary untouched, when that fails.
    // Otherwise the result of the primary save; the changed-configuration
    // flag is set in both cases (the backup holds the new text).
    bool SavePreferencesToDisk();
    // "OXA-Preferences" in 'Root' (made when missing if create_i).
    OXAFileSpecification GetPreferencesFileSpecification(bool create_i);
    // Answers the flag and clears it.
    bool GetAndResetChangedConfig();

    OXAFolderSpecification GetSupportFolderSpecification(SupportFolder folder_i, bool create_i);
    // The installation folder becomes the root file's parent; logs and
    // modules stay as they are.
    void UpdateCoreFile(const OXAFileSpecification& rootFile_i);

    OXAString GetODBCDriverString() const override { return myODBCDriverString; }
    void SetODBCDriverString(const OXAString& driver_i) { myODBCDriverString = driver_i; }
    // 'Modu' and 'Locl', made when missing (they throw as the class says).
    OXAFolderSpecification GetODBCDriverFolder() override;
    OXAFolderSpecification GetLocalizationFolder() override;
    // The line with the time before it.
    void DisplayDatabaseProgress(const OXAString& message_i) const override;

    // Callers add lines through them (the logs lock themselves).
    OXALogFile& GetLogFile() const { return myMainLog; }
    OXALogFile& GetTagUseLogFile() const { return myTagUseLog; }
    // One tag-use line: the tag's name, TAB, the host, TAB, the page path.
    void LogTagUse(const OXATag& tag_i, const OXAString& hostName_i, const OXAString& pagePath_i);
    // The event mask that a "loggingLevels" text asks for: each of Note,
    // Warning, Error, Failure, Admin and TagUse found anywhere in the text,
    // in any letter case, adds its kind.
    static OXAUInt8 GetEventFlagsFromLoggingLevels(const OXAString& levels_i);

    // The low 16 bits of the process identifier in the high half, the page
    // counter in the low half; the counter then wraps from 65535 to 0.
    OXAUInt32 GetNextPageID();

    // The bounds of one page's processing (OXA_MAX_INCLUDE_NESTING, and
    // OXA_MAX_PAGE_OUTPUT_MB in bytes): read from the environment for each
    // page, or as read once by KeepPageBounds, for a process whose
    // environment no longer changes (an Apache child).
    OXAUInt32 GetIncludeNestingBound() const;
    OXAUInt32 GetPageOutputBound() const;
    void KeepPageBounds();

    bool IsOXAServerAdminURL(const OXAString& url_i) const;
    bool IsOXADomainAdminURL(const OXAString& url_i) const;

    static OXAString GetVersion() { return kVersion; }
    static OXAString GetVersionTrackerURL() { return kVersionTrackerURL; }

    virtual void PreStartup() {}
    virtual void PostStartup() {}
    virtual void PreShutdown() {}
    virtual void PostShutdown() {}
    // The default page names (separated by single blanks) of the region that
    // serves the script name in the domain that serves the host.
    virtual OXAString GetDefaultWebPageList(const OXAString& hostName_i, const OXAString& scriptName_i) const;
    // The first of those names that is a regular file in the folder; false,
    // the output untouched, when none is.
    virtual bool GetDefaultFileForURL(const OXAString& hostName_i, const OXAString& scriptName_i,
                                      const OXAFolderSpecification& folder_i, OXAFileSpecification& file_o) const;
    // The value of the last Host line of an ALL_HTTP text; empty without one.
    virtual OXAString GetVirtualHostFromAllHTTP(const OXAString& allHTTP_i);
    // The lines of an ALL_HTTP text ("name : value" or "HTTP_NAME:value"),
    // every ": " turned into ":" (in values too).
    static OXATokenizedString GetAllHTTPLines(const OXAString& allHTTP_i);
    // One such line split at its first colon: the name without a leading
    // "HTTP_" and trimmed, the value as it follows the colon. False for a
    // line without a colon.
    static bool GetAllHTTPField(const OXAString& line_i, OXAString& name_o, OXAString& value_o);
    // Adds date and time as the flags ask and hands the text to
    // HandleDisplayMessage; nothing once shutdown has begun.
    virtual void DisplayMessage(const OXAString& message_i, OXAUInt32 flags_i) const;
    virtual bool DebugWindowIsOpen() const { return false; }
    // Writes the data to the client of that request.
    virtual bool SendDataStreamToClient(const OXAString& data_i, void* request_i) = 0;
    // The file-system path of a URL below the installation folder.
    virtual OXAString MapURLToOSSpecificPhysicalPath(const OXAString& url_i, void* request_i) = 0;
    // Receives the finished text of DisplayMessage.
    virtual void HandleDisplayMessage(const OXAString& message_i, OXAUInt32 flags_i) const = 0;
    // Flushes both logs unless shutdown has begun.
    virtual void IdleTask();

protected:
    // Called by Startup once the preferences are loaded and the logs set, before
    // PostStartup: the module host finds and loads its modules here.
    virtual void StartModules() {}
    // The preferences file layer; a test derives to make either fail. A
    // missing file is a failed read.
    virtual bool ReadPreferencesFile(const OXAFileSpecification& file_i);
    virtual bool WritePreferencesFile(const OXAFileSpecification& file_i);

private:
    static OXAFileSpecification GetBackupFileSpecification(const OXAFileSpecification& primary_i);
    static bool IsAdministrationURL(const OXAString& url_i, const char* segment_i, const char* alternate_i);

    OXAUInt16 myPageCounter = 0;
    // Kept by KeepPageBounds; 0 until then (a bound is never 0).
    OXAUInt32 myKeptIncludeNestingBound = 0;
    OXAUInt32 myKeptPageOutputBound = 0;
    // A first start without a preferences file is told once, not at every load.
    bool myStartOnDefaultsNoted = false;
    mutable OXALogFile myMainLog;
    mutable OXALogFile myTagUseLog;

public:
    // Read directly by the front end and the administration pages.
    OXAFolderSpecification myInstallationFolder;

private:
    OXAString myODBCDriverString;

public:
    OXAUInt32 myDefaultLanguageCode = kDefaultLanguageCode;
    OXAPreferences myPreferences;

private:
    OXAUInt8 myChangedConfigFlag = 0;
    OXAUInt8 myShutdownFlag = 0;
    ShutdownWaitProc myShutdownWaitProc;
};

#endif
