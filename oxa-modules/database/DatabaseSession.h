// What each database tag holds for one call: the database services, started
// with the tag's connection parameters and ended whatever path the call
// takes, and the database it opened, closed the same way.
#ifndef DATABASESESSION_H
#define DATABASESESSION_H

#include "OXAModuleAPIGlue.h"
#include "OXAModuleSkeleton.h"

class DatabaseServices
{
public:
    // Reads "odbcDataSource", "odbcUsername" and "odbcPassword" (empty: the
    // region's own database).
    explicit DatabaseServices(OXAModuleInfo* info_i);
    ~DatabaseServices() { OXAGlueDBTerminate(myInfo); }
    DatabaseServices(const DatabaseServices&) = delete;
    DatabaseServices& operator=(const DatabaseServices&) = delete;

    OXAAPI_Status Status() const { return myStatus; }

private:
    OXAModuleInfo* myInfo;
    OXAAPI_Status myStatus;
};

// A failed open leaves nothing to close.
class OpenedDatabase
{
public:
    explicit OpenedDatabase(OXAModuleInfo* info_i) : myInfo(info_i) {}
    ~OpenedDatabase() { Close(); }
    OpenedDatabase(const OpenedDatabase&) = delete;
    OpenedDatabase& operator=(const OpenedDatabase&) = delete;

    OXAAPI_Status Open(const OXAString& name_i, OXAUInt32 mode_i, const OXAString& uniqueIDFieldName_i)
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
    OXAUInt32 ID() const { return myID; }

private:
    OXAModuleInfo* myInfo;
    OXAUInt32 myID = 0;
    bool myIsOpen = false;
};

#endif
