// OXADatabaseManager: the database engine's connection object. It owns one
// ODBC environment and one connection, asks the driver what it can do (the
// support and cursor words and the type map), and knows every table of the
// connection as an OXADatabase in a list kept in case-insensitive name order.
//
// Connecting (Initialize): with a data source name, a login with that name,
// user and password (SQLConnect); without one, a driver connection to the
// SQLite file "oxa_sqlite3.db" in the database folder, with the string
//     <driver part>DATABASE=<folder>/oxa_sqlite3.db;
// whose driver part is the context's ODBC driver string when configured,
// else "Driver=<p>;Setup=<p>;" with p the file "libsqlite3odbc.dylib" in the
// context's driver folder (the Modules support folder). A configured driver
// string that names its own database or data source (a "DATABASE=" or "DSN="
// key) is used as it stands. A driver connection is refused ('MOCF', logged)
// when the folder is empty or the folder or driver path holds ";", "=", "{"
// or "}", which a connection string cannot carry: the file never lands in
// the server's working folder or at a path the text was not meant to name.
// A folder without a closing "/" gets one.
//
// Two processes writing the same SQLite file: each statement runs in the
// driver's autocommit mode; a writer that finds the file locked
// (SQLITE_BUSY) is held by the driver's busy timeout (100 s unless the
// driver string sets Timeout=) and then gets a driver error, which the
// tables report ('MODr', logged, the driver's "database is locked" as the
// last error). Nothing is dropped silently. That timeout is the retry:
// SQLite's busy handler tries the lock again until it runs out, so the
// engine adds no loop of its own. A search result is read whole when the
// search runs (the driver's static cursor), so an open search holds no lock
// that would stall another process's writes.
//
// Results: four-character status codes, 0 for success: 'MDNI' not connected,
// 'MInv' empty name, 'MNtF' no such table or no usable column type, 'MDbO'
// table open, 'MDID' unknown identifier or null table, 'MODr' statement or
// lookup refused, 'MOCF' connection failed or refused, 'MUnk' anything else.
// Failures go to the log at level ERROR as "ODBC: ..." lines.
//
// Ownership: the manager owns its tables (the list head; each table owns the
// next), the type map and both ODBC handles. The context, log and statement
// observer are borrowed and must outlive the manager. Tables handed out stay
// valid until DeleteDatabase, RemoveDatabase, ShutDown or destruction.
//
// Kept connections: a manager that keeps its connection (request processors'
// managers do) takes its data source's idle connection from the process's
// OXADatabaseConnectionPool instead of connecting, and hands it back at
// ShutDown, with the probe's answers and type map; tables and the table
// list it then knows are reused while the data source's schema is
// unchanged. Before reuse the connection is checked: an SQLite file
// replaced or removed since it was opened, a schema stamp that cannot be
// read, or a driver that reports the connection dead or reported a
// connection failure (SQLSTATE 08...) closes it, and the manager connects
// anew, exactly as without a kept connection (same texts on failure). On
// SQLite and PostgreSQL the schema stamp (OXADatabaseDialects::
// SchemaStampQuery) is read once per reuse; when it changed (this engine's
// changes or another process's or server's), the table list and shapes are
// read from the catalog again. Other drivers keep the connection, the
// capability words and the type map only.
//
// Thread safety: none; a manager belongs to one request thread. Managers of
// different requests may use the same SQLite file at once.
#ifndef OXADATABASEMANAGER_H
#define OXADATABASEMANAGER_H

#include "OXADatabaseConnectionPool.h"
#include "OXADatabaseDialect.h"
#include "OXAFolderSpecification.h"
#include "OXAODBCDataType.h"
#include "OXAObject.h"
#include "OXAString.h"
#include "OXATypes.h"

#include <memory>
#include <sql.h>

#include <vector>

class OXADatabase;
class OXADatabaseContext;
class OXALogFile;
class OXAODBCStatementObserver;

class OXADatabaseManager : public OXAObject
{
public:
    // The SQLite file every region database lives in.
    static const char* const kSQLiteFileName; // "oxa_sqlite3.db"
    // The driver file (a link to the system's driver) in the Modules folder.
    static const char* const kSQLiteDriverFileName; // "libsqlite3odbc.dylib"

    // Support flags word (the driver's answers to SQLGetInfo).
    static constexpr OXAUInt32 kSupportCreateTable = 0x0001;
    static constexpr OXAUInt32 kSupportDropTable = 0x0002;
    static constexpr OXAUInt32 kSupportAddColumn = 0x0004;
    static constexpr OXAUInt32 kSupportDropColumn = 0x0008;
    static constexpr OXAUInt32 kSupportAnswersAlterTable = 0x0010;
    static constexpr OXAUInt32 kSupportListTables = 0x0020;
    static constexpr OXAUInt32 kSupportListColumns = 0x0040;
    static constexpr OXAUInt32 kSupportGetDataAnyColumn = 0x0100;
    static constexpr OXAUInt32 kSupportGetDataBound = 0x0200;
    static constexpr OXAUInt32 kSupportGetDataAnyOrder = 0x0400;
    static constexpr OXAUInt32 kSupportCount = 0x0800;
    static constexpr OXAUInt32 kSupportAverage = 0x1000;
    static constexpr OXAUInt32 kSupportSum = 0x2000;
    static constexpr OXAUInt32 kSupportMaximum = 0x4000;
    static constexpr OXAUInt32 kSupportMinimum = 0x8000;

    // Data source, user and password (empty: the SQLite file of the folder).
    OXADatabaseManager(const OXAString& dataSource_i, const OXAString& user_i, const OXAString& password_i);
    // ShutDown, then frees what is left.
    ~OXADatabaseManager() override;
    OXADatabaseManager(const OXADatabaseManager&) = delete;
    OXADatabaseManager& operator=(const OXADatabaseManager&) = delete;

    // The context gives the ODBC driver string, the driver and localization
    // folders and shows import progress (see OXADatabaseContext).
    void SetContext(OXADatabaseContext& context_i) { myContext = &context_i; }
    // Where failures are written; set before the first connection.
    void SetLogFile(OXALogFile& log_i) { myLogFile = &log_i; }
    OXADatabaseContext* GetContext() const { return myContext; }
    OXALogFile* GetLogFile() const { return myLogFile; }
    // The driver string and driver folder to use when no context is set.
    void SetODBCDriverSettings(const OXAString& driverString_i, const OXAFolderSpecification& modulesFolder_i);
    // Told of every SQL text the manager and its tables run (tests).
    void SetStatementObserver(OXAODBCStatementObserver* observer_i) { myStatementObserver = observer_i; }
    // Whether the connection is taken from and handed back to the process's
    // pool (see above); off by default. Set before Initialize.
    void SetKeepsConnection(bool keeps_i) { myKeepsConnection = keeps_i; }
    bool KeepsConnection() const { return myKeepsConnection; }
    // What is known of the connection's schema while connected with a kept
    // connection; null otherwise.
    OXADatabaseSchemaKnowledge* GetSchemaKnowledge() const { return myKept ? &myKept->knowledge : nullptr; }
    // True while connected to SQLite, which answers "SELECT Count(*)" and
    // takes LIMIT and OFFSET whatever the driver reports.
    bool IsSQLite() const { return myIsSQLite; }
    // The SQL of the database behind the driver, once connected.
    OXADatabaseDialect GetDialect() const { return myDialect; }
    // False, nothing changed, once connected.
    bool SetODBCInformation(const OXAString& dataSource_i, const OXAString& user_i, const OXAString& password_i);

    // Connects, probes the driver and reads the table list; 0 at once when
    // already connected.
    OXAUInt32 Initialize(const OXAString& databaseFolder_i);
    OXAUInt32 ShutDown();
    bool IsConnected() const { return myConnected; }
    // The data source name, or after a driver connection the connection
    // string that was used.
    OXAString GetODBCDataSource() const { return myDataSource; }
    OXAString GetDatabaseFolder() const { return myDatabaseFolder; }
    void WriteToLog(const OXAString& message_i, OXAUInt8 level_i);

    // --- capabilities and types ---------------------------------------------
    // Runs once from Initialize; fills both words and the type map.
    void CheckODBCSupport();
    OXAUInt32 GetODBCSupportFlags() const { return mySupportFlags; }
    OXAUInt32 GetODBCCursorFlags() const { return myCursorFlags; }
    const OXAODBCDataTypeMap& GetODBCTypeMap() const { return myTypeMap; }
    // The bits one SQLGetInfo answer sets in the support or the cursor word.
    static OXAUInt32 GetSupportFlagsForInfo(SQLUSMALLINT infoType_i, SQLUINTEGER value_i);
    static OXAUInt32 GetCursorFlagsForInfo(SQLUSMALLINT infoType_i, SQLUINTEGER value_i);
    // Each returns a status; flags handed out are the type key (kind in bits
    // 16-23, bit 24 auto-unique) OR the type's flags word.
    OXAUInt32 GetODBCFieldTypeCount(OXAUInt32& count_o) const;
    OXAUInt32 GetODBCFieldTypeCount(OXAUInt64& count_o) const;
    // 'MODr', name emptied and flags 0, past the end.
    OXAUInt32 GetODBCFieldTypeInfoByIndex(OXAUInt32 index_i, OXAString& name_o, OXAUInt32& flags_o) const;
    OXAUInt32 GetODBCFieldTypeInfoByIndex(OXAUInt64 index_i, OXAString& name_o, OXAUInt64& flags_o) const;
    // By type name ignoring letter case; 'MNtF', flags untouched, when absent.
    OXAUInt32 GetODBCFieldTypeInfo(const OXAString& name_i, OXAUInt32& flags_o) const;
    OXAUInt32 GetODBCFieldTypeInfo(const OXAString& name_i, OXAUInt64& flags_o) const;
    // By type key; 'MODr', name emptied and flags 0, when absent.
    OXAUInt32 GetODBCFieldTypeInfo(OXAUInt32 key_i, OXAString& name_o, OXAUInt32& flags_o) const;
    OXAUInt32 GetODBCFieldTypeInfo(OXAUInt64 key_i, OXAString& name_o, OXAUInt64& flags_o) const;

    // --- the table list ---------------------------------------------------------
    // False when not connected; adds every table of the data source not yet
    // listed.
    bool ScanAllDatabases();
    // False when not connected; else a new table object in name order.
    bool AddDatabaseToList(const OXAString& name_i);
    OXAUInt32 GetDatabaseCount();
    // Empty past the end.
    OXAString GetDatabaseNameByIndex(OXAUInt32 index_i);
    OXADatabase* FindDatabaseByName(const OXAString& name_i) const;
    // A listed table, else the localized-string table when the identifier is
    // its own. Any identifier that no listed table has opens (and on a new
    // data source creates) the localized-string table.
    OXADatabase* FindDatabaseByID(OXAUInt32 id_i);
    // The name of a listed table; empty when none has the identifier.
    OXAString GetDatabaseName(OXAUInt32 id_i) const;

    // --- localized strings ------------------------------------------------------
    // A table of texts kept aside from the list, keyed by developer, language
    // and string identifier (at most one text each): "OXA Localized Strings"
    // with the fields below, made on first use. Each operation answers 'MDNI'
    // when the manager is not connected, else the opening's status first.
    static const char* const kLocalizedStringStringsDB;          // "OXA Localized Strings"
    static const char* const kLocalizedStringDBField_DeveloperID; // "DeveloperID"
    static const char* const kLocalizedStringDBField_Language;    // "Language"
    static const char* const kLocalizedStringDBField_StringID;    // "StringID"
    static const char* const kLocalizedStringDBField_String;      // "String"

    // Opens the table, creating it and its fields when missing. A table that
    // cannot be opened is not kept: the next call tries again.
    OXAUInt32 OpenLocalizedStringDatabase();
    OXAUInt32 GetLocalizedStringDBID(OXAUInt32& id_o);
    // 'MNtF' (text untouched) when none is registered.
    OXAUInt32 GetLocalizedString(OXAUInt32 developer_i, OXAUInt32 language_i, const OXAString& stringID_i,
                                 OXAString& text_o);
    // Keeps the text registered first: a second registration changes nothing.
    OXAUInt32 RegisterLocalizedString(OXAUInt32 developer_i, OXAUInt32 language_i, const OXAString& stringID_i,
                                      const OXAString& text_i);
    // 'MNtF' when none is registered.
    OXAUInt32 UnregisterLocalizedString(OXAUInt32 developer_i, OXAUInt32 language_i, const OXAString& stringID_i);

    // --- tables -----------------------------------------------------------------
    // On success table_o is the opened table; 'MUnk' when it does not exist
    // (and create_i is false or creating it failed), 'MDbO' (table_o null)
    // when it is open already. A name not in the table list is looked up in
    // the catalog again first: another connection may have made the table
    // since the list was read.
    OXAUInt32 OpenDatabase(const OXAString& name_i, OXADatabase*& table_o, OXAUInt32 mode_i, bool create_i);
    // CREATE TABLE with the unique-identifier column "OXAIDFIELD" of the
    // first suitable driver type; the location is not used.
    OXAUInt32 CreateDatabase(const OXAString& name_i, const OXAString& location_i);
    // DROP TABLE; the table object goes once the table is gone.
    OXAUInt32 DeleteDatabase(const OXAString& name_i);
    OXAUInt32 CloseDatabase(OXADatabase* table_i);
    OXAUInt32 CloseDatabase(OXAUInt32 id_i);
    OXAUInt32 CloseAllDatabases();
    // Closes, unlinks and destroys a listed table object; false when not
    // connected, null or not in the list.
    bool RemoveDatabase(OXADatabase* table_i);
    bool RemoveDatabase(const OXAString& name_i);
    bool RemoveAllDatabases();

private:
    // The connection string of a driver connection, or false (logged) when
    // the folder or the driver path cannot be carried by one.
    bool ComposeConnectionString(OXAString& connection_o);
    bool IsListed(const OXADatabase* table_i) const;
    OXADatabase* FindListedDatabase(OXAUInt32 id_i) const;
    // The identifiers of the localized-string records of a developer,
    // language and string identifier, in identifier order; the first one's
    // text when asked.
    OXAUInt32 FindLocalizedStrings(OXAUInt32 developer_i, OXAUInt32 language_i, const OXAString& stringID_i,
                                   std::vector<OXAUInt32>& ids_o, OXAString* firstText_o);
    void ReadTypeTable();
    // The key of the data source in the pool; false (logged) when a driver
    // connection cannot be composed.
    bool ComposePoolKey(OXAString& connection_o, std::string& key_o);
    // Uses the kept connection when it passes its checks; false (it is then
    // closed) otherwise.
    bool AdoptKeptConnection(std::unique_ptr<OXADatabaseKeptConnection> kept_i);
    // After a new connection: what the pool keeps with it.
    void KeepNewConnection(const std::string& key_i);
    // SQLite's schema version on this connection, through the kept
    // connection's statement (prepared on first use); false when it cannot
    // be read.
    bool ReadSchemaStamp(OXADatabaseKeptConnection& kept_i, long long& stamp_o);
    // Whether a connection's server runs a trivial query.
    static bool AnswersAStatement(SQLHDBC connection_i);
    void AddListedNamesToKnowledge();

    OXADatabaseContext* myContext;
    OXALogFile* myLogFile;
    std::unique_ptr<OXADatabase> myLocalizedStringDatabase;
    bool myConnected;
    bool myScanned;
    OXAString myDatabaseFolder;
    std::unique_ptr<OXADatabase> myFirstDatabase;
    OXAUInt32 myDatabaseCount;
    OXAString myDataSource;
    OXAString myUser;
    OXAString myPassword;
    OXAUInt32 mySupportFlags;
    OXAUInt32 myCursorFlags;
    OXAODBCDataTypeMap myTypeMap;
    SQLHENV myEnvironment;
    SQLHDBC myConnection;
    OXAString myDriverString;
    OXAFolderSpecification myModulesFolder;
    OXAODBCStatementObserver* myStatementObserver;
    bool myKeepsConnection;
    bool myIsSQLite;
    OXADatabaseDialect myDialect = OXADatabaseDialect::kOther;
    std::unique_ptr<OXADatabaseKeptConnection> myKept;
};

#endif
