// OXADatabaseManager: the engine's connection object. Each request processor
// owns one (made with empty data source, user and password texts, then given
// the core and the core's main log); the module proxy makes private ones.
//
// This is the interface the request processors rely on; the database engine
// fills it in place. Until then the manager is never connected: it counts no
// table and finds none (0, null), never a made-up one.
//
// The core and the log are not owned and must outlive the manager. One
// thread at a time: a manager belongs to the request that owns it.
#ifndef OXADATABASEMANAGER_H
#define OXADATABASEMANAGER_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"

class OXACore;
class OXADatabase;
class OXALogFile;

class OXADatabaseManager : public OXAObject
{
public:
    OXADatabaseManager(const OXAString& dataSource_i, const OXAString& user_i, const OXAString& password_i);
    OXADatabaseManager(const OXADatabaseManager&) = delete;
    OXADatabaseManager& operator=(const OXADatabaseManager&) = delete;
    ~OXADatabaseManager() override;

    void SetOXACore(OXACore& core_i) { myCore = &core_i; }
    // Where failures are written; set before the first connection.
    void SetLogFile(OXALogFile& log_i) { myLogFile = &log_i; }
    OXACore* GetOXACore() const { return myCore; }
    OXALogFile* GetLogFile() const { return myLogFile; }

    // The number of tables of the connection; 0 when not connected.
    OXAUInt32 GetDatabaseCount();
    // The table object of that name; null when not connected or not found.
    OXADatabase* FindDatabaseByName(const OXAString& name_i);

private:
    OXACore* myCore = nullptr;
    OXALogFile* myLogFile = nullptr;
    OXAString myDataSource;
    OXAString myUser;
    OXAString myPassword;
};

#endif
