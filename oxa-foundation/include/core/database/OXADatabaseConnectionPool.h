// OXADatabaseConnectionPool: the ODBC connections a process keeps between
// requests, one idle connection per data source (the connection string of a
// driver connection, or the data source name with its user and password),
// with what the engine learnt about each: the driver's capability words and
// type map, and, where a schema stamp tells changes made by others, the
// table list and each table's columns and indexes.
//
// A database manager that keeps its connection (SetKeepsConnection) takes
// the kept connection of its data source when it connects, checks it (see
// OXADatabaseManager::Initialize) and hands it back when it shuts down,
// unless it broke. A connection that another connection cannot share at the
// same time stays with one manager: two managers of one process and data
// source at once use two connections, and the second one handed back is
// closed. At most kMaximumIdle connections stay idle; the one handed back
// longest ago is closed first.
//
// Connections belong to the process that made them: one found in another
// process (a fork) is set aside untouched and never used, since the driver's
// file locks and sockets do not carry over.
//
// Thread safety: Take, Return, CloseAll and GetIdleCount lock the pool. A
// connection taken out belongs to its manager alone.
#ifndef OXADATABASECONNECTIONPOOL_H
#define OXADATABASECONNECTIONPOOL_H

#include "OXADatabaseDialect.h"
#include "OXAODBCDataType.h"
#include "OXAString.h"
#include "OXATypes.h"

#include <memory>
#include <mutex>
#include <sql.h>
#include <string>
#include <sys/types.h>
#include <vector>

// One table's fields as the catalog gave them: enough to open the table
// again without the catalog.
struct OXADatabaseTableShape
{
    struct Field {
        OXAString name;
        OXAString sqlName; // the name in SQL form, made once
        OXAUInt32 flags;
        OXAUInt16 column;
    };
    // A name a caller asked for, with the list position of its field (-1:
    // no field of that name).
    struct Lookup {
        OXAString name;
        int position;
    };
    static constexpr size_t kMaximumLookups = 64;
    OXAString uniqueIDFieldName; // the name the unique-identifier column was found by
    OXAString tableName;         // the table's name as opened, and in SQL form
    OXAString tableSQLName;
    std::vector<Field> fields;
    OXAUInt32 columnCount = 0;
    bool hasSecondaryIndex = true;
    // Told apart from the shape stored before it for the same table.
    OXAUInt32 serial = 0;
    // Field names found once for every table object opened with the shape
    // (the first kMaximumLookups names).
    std::vector<Lookup> lookups;
};

// What holds of a connection's data source until its schema changes: the
// table list, the tables' shapes and the statements prepared for the
// engine's repeated writes (only where the connection keeps shapes), and
// whether the connection broke. Tables and their manager tell it of their
// own schema changes.
//
// The prepared statements belong to the connection: FreePrepared must run
// before it disconnects (OXADatabaseConnectionPool::Close does). Moving or
// destroying the knowledge frees none of them.
class OXADatabaseSchemaKnowledge
{
public:
    static constexpr size_t kMaximumPrepared = 16;

    explicit OXADatabaseSchemaKnowledge(bool keepsShapes_i = false) : myKeepsShapes(keepsShapes_i) {}

    bool KeepsShapes() const { return myKeepsShapes; }
    // The shape of a table opened with that unique-identifier name (letter
    // case ignored); null when none is known.
    const OXADatabaseTableShape* FindShape(OXAUInt32 tableID_i, const OXAString& uniqueIDFieldName_i) const;
    OXADatabaseTableShape* FindShape(OXAUInt32 tableID_i, const OXAString& uniqueIDFieldName_i);
    // Stores the shape under a new serial, which it answers (0: nothing is
    // kept).
    OXAUInt32 StoreShape(OXAUInt32 tableID_i, OXADatabaseTableShape shape_i);
    // The table's shape changed (or the table is gone).
    void ForgetTable(OXAUInt32 tableID_i);
    // The table list changed, or the data source's schema did; the prepared
    // statements are freed with the shapes.
    void ForgetAll();
    // Another connection may be changing the schema at this moment (a
    // table appeared since the list was read, this one made a table, or
    // another made a table or field this one was making): shapes are
    // neither kept nor given until the next request, which reads the stamp
    // again.
    void HoldShapesBack() { myHoldsShapesBack = true; }
    void NewRequest() { myHoldsShapesBack = false; }

    bool HasTableNames() const { return myHasTableNames; }
    const std::vector<OXAString>& GetTableNames() const { return myTableNames; }
    void SetTableNames(std::vector<OXAString> names_i);

    // A driver reported the connection gone (SQLSTATE class 08).
    void MarkBroken() { myBroken = true; }
    bool IsBroken() const { return myBroken; }

    // The statement prepared for an SQL text with "?" parameters; null when
    // none is kept.
    SQLHSTMT FindPrepared(const OXAString& sql_i) const;
    // Keeps a statement prepared for the text; false when nothing is kept
    // (shapes are not kept), the caller then frees it. Beyond the limit the
    // statement kept longest is freed.
    bool KeepPrepared(const OXAString& sql_i, SQLHSTMT statement_i);
    // Frees the statement kept for the text (one that failed), if any.
    void FreePrepared(const OXAString& sql_i);
    void FreePrepared();
    size_t GetPreparedCount() const { return myPrepared.size(); }
    // A search's statement leaves the list while its result is read, so
    // that nothing else runs it or frees it meanwhile: LendPrepared takes
    // the statement kept for the text out (null when none) and tells the
    // list's generation; ReturnPrepared keeps it again when it is reusable
    // and nothing was forgotten since (the generation is the same), else
    // frees it.
    SQLHSTMT LendPrepared(const OXAString& sql_i, OXAUInt32& generation_o);
    void ReturnPrepared(const OXAString& sql_i, SQLHSTMT statement_i, OXAUInt32 generation_i, bool reusable_i);

private:
    struct Prepared {
        OXAString sql;
        SQLHSTMT statement;
    };
    struct Entry {
        OXAUInt32 tableID;
        OXADatabaseTableShape shape;
    };
    bool myKeepsShapes;
    bool myHoldsShapesBack = false;
    bool myBroken = false;
    bool myHasTableNames = false;
    // Moves on whenever the prepared statements are freed.
    OXAUInt32 myGeneration = 0;
    OXAUInt32 myLastSerial = 0;
    std::vector<OXAString> myTableNames;
    std::vector<Entry> myShapes;
    std::vector<Prepared> myPrepared; // oldest first
};

// A connection with its handles and what the probe found.
struct OXADatabaseKeptConnection
{
    std::string key;
    pid_t process = 0;
    SQLHENV environment = nullptr;
    SQLHDBC connection = nullptr;
    OXAString dataSource; // what OXADatabaseManager::GetODBCDataSource answers
    OXAUInt32 supportFlags = 0;
    OXAUInt32 cursorFlags = 0;
    OXAODBCDataTypeMap typeMap;
    bool isSQLite = false;
    OXADatabaseDialect dialect = OXADatabaseDialect::kOther;
    // The SQLite file of a driver connection, as it was when connected: a
    // file replaced or removed since is another database.
    std::string file;
    dev_t fileDevice = 0;
    ino_t fileInode = 0;
    // The database's schema stamp when the knowledge was last checked.
    bool hasSchemaStamp = false;
    long long schemaStamp = 0;
    // The stamp's query prepared once (null until first read).
    SQLHSTMT stampStatement = nullptr;
    OXADatabaseSchemaKnowledge knowledge;
};

class OXADatabaseConnectionPool
{
public:
    static constexpr size_t kMaximumIdle = 16;

    static OXADatabaseConnectionPool& OfProcess();
    OXADatabaseConnectionPool() = default;
    // Closes every idle connection.
    ~OXADatabaseConnectionPool();
    OXADatabaseConnectionPool(const OXADatabaseConnectionPool&) = delete;
    OXADatabaseConnectionPool& operator=(const OXADatabaseConnectionPool&) = delete;

    // The idle connection of the key made by this process, taken out of the
    // pool; null when there is none.
    std::unique_ptr<OXADatabaseKeptConnection> Take(const std::string& key_i);
    // Keeps a connection of this process idle; one of another process, or
    // one beyond the idle limit, is closed (or set aside).
    void Return(std::unique_ptr<OXADatabaseKeptConnection> connection_i);
    // Closes every idle connection (a child's exit).
    void CloseAll();
    size_t GetIdleCount() const;

    // Frees the prepared statements (the schema stamp's too), disconnects
    // and frees the handles.
    static void Close(OXADatabaseKeptConnection& connection_i);

private:
    mutable std::mutex myLock;
    std::vector<std::unique_ptr<OXADatabaseKeptConnection>> myIdle; // oldest first
    // Connections inherited from a parent process: never used or closed here.
    std::vector<std::unique_ptr<OXADatabaseKeptConnection>> myInherited;
};

#endif
