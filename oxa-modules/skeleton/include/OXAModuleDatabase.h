// A tag module's databases (tables of the region's database, or of the ODBC
// data source a tag names) for one call: the database services, started with
// the tag's connection parameters and ended whatever path the call takes;
// an open table, closed the same way; and the opening rule of a module's own
// tables, which builds a table on its first use.
//
//     DatabaseServices services(info_i);
//     OpenedDatabase table(info_i);
//     if (const OXAAPI_Status status = OXAModuleOpenTable(info_i, services, table, kName, kLayout))
//         return status;   // the error page's texts are set, 'MGen'
//     ... OXAGlueDB...(info_i, table.ID(), ...) ...
//
// Declare the services before the tables: tables close before the services
// end. The objects belong to one call on one thread and keep nothing after
// it.
#ifndef OXAMODULEDATABASE_H
#define OXAMODULEDATABASE_H

#include "OXAModuleAPIGlue.h"
#include "OXAModuleSkeleton.h"

#include <memory>

class OXAInterProcessLock;

class DatabaseServices
{
public:
    // Starts the services with the tag's "odbcDataSource", "odbcUsername"
    // and "odbcPassword" (missing or empty: the region's own database; an
    // action has none).
    explicit DatabaseServices(OXAModuleInfo* info_i);
    // Starts them with the given values (an action's own arguments).
    DatabaseServices(OXAModuleInfo* info_i, const OXAString& source_i, const OXAString& user_i,
                     const OXAString& password_i)
        : myInfo(info_i), myStatus(OXAGlueDBInitialize(info_i, source_i, user_i, password_i))
    {
    }
    ~DatabaseServices() { OXAGlueDBTerminate(myInfo); }
    DatabaseServices(const DatabaseServices&) = delete;
    DatabaseServices& operator=(const DatabaseServices&) = delete;

    // The start's status: 0 when the services are ready.
    OXAAPI_Status Status() const { return myStatus; }

private:
    OXAModuleInfo* myInfo;
    OXAAPI_Status myStatus;
};

// One open table; a failed open leaves nothing to close.
class OpenedDatabase
{
public:
    explicit OpenedDatabase(OXAModuleInfo* info_i) : myInfo(info_i) {}
    ~OpenedDatabase() { Close(); }
    OpenedDatabase(const OpenedDatabase&) = delete;
    OpenedDatabase& operator=(const OpenedDatabase&) = delete;

    // Closes what was open, then opens the table (made when missing, with
    // its unique-ID field only).
    OXAAPI_Status Open(const OXAString& name_i, OXAUInt32 mode_i, const OXAString& uniqueIDFieldName_i = OXAString())
    {
        Close();
        const OXAAPI_Status status = OXAGlueDBOpenDatabase(myInfo, name_i, mode_i, myID, uniqueIDFieldName_i);
        myIsOpen = status == kOXAStatusSuccess;
        return status;
    }
    // The close's status (0 when nothing was open).
    OXAAPI_Status Close()
    {
        OXAAPI_Status status = kOXAStatusSuccess;
        if (myIsOpen)
            status = OXAGlueDBCloseDatabase(myInfo, myID);
        myIsOpen = false;
        return status;
    }
    bool IsOpen() const { return myIsOpen; }
    OXAUInt32 ID() const { return myID; }

private:
    OXAModuleInfo* myInfo;
    OXAUInt32 myID = 0;
    bool myIsOpen = false;
};

// The open modes of module tables: to use a table, and to build one.
constexpr OXAUInt32 kOXAModuleTableUseMode = 2;
constexpr OXAUInt32 kOXAModuleTableBuildMode = 3;

// One field of a module table: its name and descriptor word (flags in bits
// 24-31, kind in bits 16-23, length in bits 0-15).
struct OXAModuleField
{
    const char* name;
    OXAUInt32 descriptor;
};

// What a module table is built with: its fields in order (at least two), an
// optional seed step and whether the table is opened again to be used.
struct OXAModuleTableLayout
{
    OXAModuleTable<OXAModuleField> fields;
    // Runs once, on the table just built (still open with the build mode):
    // the records every new table starts with. A status other than 0 fails
    // the build.
    OXAAPI_Status (*seed)(OXAModuleInfo* info_i, OXAUInt32 databaseID_i) = nullptr;
    // After the build the table is closed and opened again with the use
    // mode; otherwise it stays open with the build mode.
    bool reopenAfterBuild = false;
};

// Whether the open table lacks one of the fields: as a table another
// server sharing the database is building at this moment.
bool OXAModuleTableLacksAField(OXAModuleInfo* info_i, OXAUInt32 databaseID_i,
                               const OXAModuleTable<OXAModuleField>& fields_i);

enum OXAModuleDatabaseFailure {
    kOXAModuleDatabaseNotInitialized, // "The database system could not be initialized."
    kOXAModuleDatabaseNotOpened,      // "The database could not be opened."
    kOXAModuleDatabaseNotCreated,     // "The database could not be created."
};

// The opening rule of a module table. With the services ready, the table is
// opened with the use mode; lacking one of the layout's fields and holding
// no records (just made by the open, with "OXAIDFIELD" alone, or being
// built by another server sharing the database), it is closed, opened with
// the build mode, given the layout's fields that it lacks, in order, and
// seeded. A table that holds records is used as it stands. A build runs
// under a lock that holds across the server's processes (the file
// "DB/<name>.build.lock" of the region's data folder, every byte of the name
// but letters, digits, "_" and "-" written "_"), and looks at the fields
// again first, so that parallel first requests build and seed the
// table once. Servers sharing one database hold no common lock: a field
// another server added first is taken as added (the table is read again),
// and only the build that finds the table empty seeds it. A build that fails
// after it changed the table drops it, so that the next call builds
// it whole.
//
// 0 with the table open; otherwise 'MGen' with the table closed: services
// that did not start, "initialized"; an open that failed, "opened"; a build
// that failed, "created". The failure is reported
// (OXAModuleReportDatabaseFailure), or, with failure_o given, only said
// there for the caller's own report. useMode_i: the mode of the first open
// and of the open after a build (an import opens with the build mode).
OXAAPI_Status OXAModuleOpenTable(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                 OpenedDatabase& database_io, const OXAString& name_i,
                                 const OXAModuleTableLayout& layout_i,
                                 OXAUInt32 useMode_i = kOXAModuleTableUseMode,
                                 OXAModuleDatabaseFailure* failure_o = nullptr);

// A module table of one call, opened by the rule above with the call's
// services (the tag's ODBC parameters, or the ones given); closed, and the
// services ended, with the object.
class OXAModuleOpenedTable
{
public:
    OXAModuleOpenedTable(OXAModuleInfo* info_i, const OXAString& name_i, const OXAModuleTableLayout& layout_i,
                         OXAUInt32 useMode_i = kOXAModuleTableUseMode)
        : myServices(info_i), myTable(info_i),
          myStatus(OXAModuleOpenTable(info_i, myServices, myTable, name_i, layout_i, useMode_i))
    {
    }
    OXAModuleOpenedTable(OXAModuleInfo* info_i, const OXAString& source_i, const OXAString& user_i,
                         const OXAString& password_i, const OXAString& name_i, const OXAModuleTableLayout& layout_i)
        : myServices(info_i, source_i, user_i, password_i), myTable(info_i),
          myStatus(OXAModuleOpenTable(info_i, myServices, myTable, name_i, layout_i))
    {
    }
    OXAModuleOpenedTable(const OXAModuleOpenedTable&) = delete;
    OXAModuleOpenedTable& operator=(const OXAModuleOpenedTable&) = delete;

    // 0 with the table open; otherwise 'MGen' with the error page's texts set.
    OXAAPI_Status Status() const { return myStatus; }
    OXAUInt32 ID() const { return myTable.ID(); }

private:
    DatabaseServices myServices;
    OpenedDatabase myTable;
    OXAAPI_Status myStatus;
};

// A lock across the server's processes, held for the life of the object:
// the file fileName_i in the region's data folder folderName_i (for a
// table's changes, "DB" and the table's name with ".lock"). Not held when
// the region has no such folder or the lock cannot be taken.
class OXAModuleRegionLock
{
public:
    OXAModuleRegionLock(OXAModuleInfo* info_i, const char* folderName_i, const OXAString& fileName_i);
    ~OXAModuleRegionLock();
    OXAModuleRegionLock(const OXAModuleRegionLock&) = delete;
    OXAModuleRegionLock& operator=(const OXAModuleRegionLock&) = delete;

    bool IsHeld() const;

private:
    std::unique_ptr<OXAInterProcessLock> myLock;
};

// The failure's text.
const char* OXAModuleDatabaseFailureText(OXAModuleDatabaseFailure failure_i);
// Sets the failure's text with the suggestion "Please contact the webmaster
// to report this problem." for the error page; answers 'MGen'.
OXAAPI_Status OXAModuleReportDatabaseFailure(OXAModuleInfo* info_i, OXAModuleDatabaseFailure failure_i);

#endif
