/*
 * Connects to a data source through ODBC, learns what its driver can do and keeps the list of its
 * tables. Initialize either adopts a kept connection from the process's pool or opens a new one,
 * and ShutDown hands it back or disconnects. In between, table objects live in a doubly linked
 * list sorted by name, owned through the forward links, and share the manager's connection handle,
 * type map, dialect and schema knowledge. Opening, creating and deleting tables is refused until
 * Initialize has set myConnected. Opening a table by name searches the list, scans again and, if
 * asked, creates the table.
 */
#include "OXADatabaseManager.h"

#include "OXADatabase.h"
#include "OXADatabaseContext.h"
#include "OXADatabaseField.h"
#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseNames.h"
#include "OXALogFile.h"
#include "OXAODBCStatementObserver.h"
#include "OXAStringUtility.h"

#include <dlfcn.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

namespace {

typedef OXADatabaseFieldDescriptor Descriptor;

// A status of 0 is success; these codes are what the methods return instead.
constexpr OXAUInt32 kStatusNotConnected = OXA_FCC("MDNI");
constexpr OXAUInt32 kStatusInvalid = OXA_FCC("MInv");
constexpr OXAUInt32 kStatusNotFound = OXA_FCC("MNtF");
constexpr OXAUInt32 kStatusTableOpen = OXA_FCC("MDbO");
constexpr OXAUInt32 kStatusNoSuchID = OXA_FCC("MDID");
constexpr OXAUInt32 kStatusDriverRefused = OXA_FCC("MODr");
constexpr OXAUInt32 kStatusConnectionFailed = OXA_FCC("MOCF");
constexpr OXAUInt32 kStatusUnknown = OXA_FCC("MUnk");

constexpr OXAUInt8 kErrorLevel = OXALogFile::kErrorEvent;

bool Succeeded(SQLRETURN result_i)
{
    return OXAODBCStatementObserver::Succeeded(result_i);
}

// Every request connects anew, and a driver or the installer library that
// the SQLite driver opens on each connect is unloaded again with the
// connection: one reference of our own for the life of the process saves
// loading them each time.
void KeepDriverLoaded(const OXAString& path_i)
{
    static std::mutex theLock;
    static std::set<std::string> theKept;
    const std::string path(path_i.GetCStringAccess(), path_i.GetLength());
    std::lock_guard<std::mutex> hold(theLock);
    // One load per path is enough, and the set is shared by all managers of the process, hence the
    // lock. dlopen's answer is not looked at: a failure costs only the saving, since connecting
    // loads the driver by itself.
    if (theKept.count(path))
        return;
    theKept.insert(path);
    // RTLD_NODELETE keeps the library mapped, so the handle need not be stored.
    for (const char* library : {path.c_str(), "libodbcinst.so.2"})
        dlopen(library, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}

// What a connection string cannot carry in a value without quoting, which the
// SQLite driver does not understand.
bool FitsConnectionString(const OXAString& value_i)
{
    return !(value_i.Contains(';') || value_i.Contains('=') || value_i.Contains('{') || value_i.Contains('}'));
}

// Whether a configured driver string names its database or data source
// itself: a server database's driver string gets no SQLite file appended.
bool NamesItsDatabase(const OXAString& driverString_i)
{
    // Splits at ";" and compares each key without regard to case or outer spaces: "Driver=x;
    // Database=shop" yields DRIVER, then DATABASE, and answers true; "Driver=x;Server=y" answers
    // false.
    const std::string text(driverString_i.GetCStringAccess(), driverString_i.GetLength());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const size_t equals = text.find('=', start);
        // A part without its own "=" would otherwise borrow the one of a later part.
        if (equals != std::string::npos && equals < end) {
            std::string key = text.substr(start, equals - start);
            for (char& byte : key)
                byte = static_cast<char>(std::toupper(static_cast<unsigned char>(byte)));
            while (!key.empty() && key.front() == ' ')
                key.erase(key.begin());
            while (!key.empty() && key.back() == ' ')
                key.pop_back();
            if (key == "DSN" || key == "DATABASE")
                return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

const char* const OXADatabaseManager::kSQLiteFileName = "oxa_sqlite3.db";
const char* const OXADatabaseManager::kSQLiteDriverFileName = "libsqlite3odbc.dylib";

// Stores the login and nothing more: null handles and myConnected being false mark that Initialize
// has not connected yet. An empty dataSource_i makes Initialize compose a driver connection
// string.
OXADatabaseManager::OXADatabaseManager(const OXAString& dataSource_i, const OXAString& user_i,
                                       const OXAString& password_i)
    : myContext(nullptr),
      myLogFile(nullptr),
      myConnected(false),
      myScanned(false),
      myDatabaseCount(0),
      myDataSource(dataSource_i),
      myUser(user_i),
      myPassword(password_i),
      mySupportFlags(0),
      myCursorFlags(0),
      myEnvironment(SQL_NULL_HENV),
      myConnection(SQL_NULL_HDBC),
      myStatementObserver(nullptr),
      myKeepsConnection(false),
      myIsSQLite(false)
{
}

// ShutDown comes first because the tables hold statements on the connection. Handles still set
// after it, such as those of a connect that failed, are freed here, the connection before its
// environment as ODBC requires.
OXADatabaseManager::~OXADatabaseManager()
{
    ShutDown();
    myFirstDatabase.reset();
    myLocalizedStringDatabase.reset();
    if (myConnection != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, myConnection);
    if (myEnvironment != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, myEnvironment);
}

// These settings count only when there is no context: ComposeConnectionString takes the context's
// driver string and folder in their place.
void OXADatabaseManager::SetODBCDriverSettings(const OXAString& driverString_i,
                                               const OXAFolderSpecification& modulesFolder_i)
{
    myDriverString = driverString_i;
    myModulesFolder = modulesFolder_i;
}

bool OXADatabaseManager::SetODBCInformation(const OXAString& dataSource_i, const OXAString& user_i,
                                            const OXAString& password_i)
{
    // Refused while connected: myDataSource then describes the open connection and goes with it
    // into the pool at ShutDown.
    if (myConnected)
        return false;
    myDataSource = dataSource_i;
    myUser = user_i;
    myPassword = password_i;
    return true;
}

void OXADatabaseManager::WriteToLog(const OXAString& message_i, OXAUInt8 level_i)
{
    if (myLogFile)
        myLogFile->Add(level_i, message_i);
}

// ---------------------------------------------------------------------------
// Connecting

bool OXADatabaseManager::ComposeConnectionString(OXAString& connection_o)
{
    // With folder /data, driver folder /mods and no driver string, the result is
    // "Driver=/mods/libsqlite3odbc.dylib;Setup=/mods/libsqlite3odbc.dylib;StepAPI=1;DATABASE=/data/oxa_sqlite3.db;".
    // The folder is tested even for a driver string that names its own database, so it must be set
    // in that case too.
    connection_o.Empty();
    if (myDatabaseFolder.IsEmpty() || !FitsConnectionString(myDatabaseFolder)) {
        WriteToLog("ODBC: Connection refused: the database folder is empty or holds \";\", \"=\", \"{\" or \"}\".",
                   kErrorLevel);
        return false;
    }
    OXAString driverString = myDriverString;
    OXAFolderSpecification modulesFolder = myModulesFolder;
    try {
        if (myContext) {
            driverString = myContext->GetODBCDriverString();
            if (driverString.IsEmpty())
                modulesFolder = myContext->GetODBCDriverFolder();
        }
        if (driverString.IsNotEmpty()) {
            connection_o = driverString;
            // A server's string is complete as it stands; the SQLite file below is for strings
            // that name no database.
            if (NamesItsDatabase(driverString)) {
                if (!connection_o.EndsWith(';'))
                    connection_o += ";";
                return true;
            }
        } else {
            const OXAString driverPath =
                OXAFileSystemItem(modulesFolder, kSQLiteDriverFileName).GetOperatingSystemPathname();
            if (!FitsConnectionString(driverPath)) {
                WriteToLog("ODBC: Connection refused: the driver path holds \";\", \"=\", \"{\" or \"}\".",
                           kErrorLevel);
                return false;
            }
            KeepDriverLoaded(driverPath);
            connection_o += "Driver=";
            connection_o += driverPath;
            connection_o += ";Setup=";
            connection_o += driverPath;
            // Forward-only results are stepped through as they are read, not
            // loaded whole first.
            connection_o += ";StepAPI=1;";
        }
    } catch (const OXAException&) {
        // The driver part stays as far as it got; the connect then fails.
    }
    connection_o += "DATABASE=";
    connection_o += myDatabaseFolder;
    if (!myDatabaseFolder.EndsWith('/'))
        connection_o += '/';
    connection_o += kSQLiteFileName;
    connection_o += ";";
    return true;
}

OXAUInt32 OXADatabaseManager::Initialize(const OXAString& databaseFolder_i)
{
    // A second call keeps the open connection, and the new folder is ignored.
    if (myConnected)
        return 0;
    myDatabaseFolder = databaseFolder_i;

    // A driver connection's string is composed first: it is the pool's key.
    OXAString connectionString;
    std::string key;
    // A named data source that is not to be kept needs neither string nor key.
    if (myKeepsConnection || myDataSource.IsEmpty()) {
        if (!ComposePoolKey(connectionString, key))
            return kStatusConnectionFailed;
        if (myKeepsConnection) {
            if (std::unique_ptr<OXADatabaseKeptConnection> kept = OXADatabaseConnectionPool::OfProcess().Take(key)) {
                // A kept connection that fails its checks is gone with its handles, and the code
                // below connects anew.
                if (AdoptKeptConnection(std::move(kept)))
                    return 0;
            }
        }
    }

    if (myEnvironment == SQL_NULL_HENV) {
        SQLHENV environment = SQL_NULL_HENV;
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) {
            WriteToLog("ODBC: Environment handle allocation failed.", kErrorLevel);
            return kStatusUnknown;
        }
        myEnvironment = environment;
    }
    // ODBC wants the version set before a connection handle is allocated on the environment.
    if (!Succeeded(SQLSetEnvAttr(myEnvironment, SQL_ATTR_ODBC_VERSION,
                                 reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_OV_ODBC3)), SQL_IS_INTEGER))) {
        WriteToLog("ODBC: Failed to set environment attributes.", kErrorLevel);
        return kStatusUnknown;
    }
    if (myConnection == SQL_NULL_HDBC) {
        SQLHDBC connection = SQL_NULL_HDBC;
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, myEnvironment, &connection))) {
            WriteToLog("ODBC: Connection handle allocation failed.", kErrorLevel);
            return kStatusConnectionFailed;
        }
        myConnection = connection;
    }

    SQLRETURN result;
    if (myDataSource.IsNotEmpty()) {
        result = SQLConnect(myConnection, reinterpret_cast<SQLCHAR*>(const_cast<char*>(myDataSource.GetCStringAccess())),
                            SQL_NTS, reinterpret_cast<SQLCHAR*>(const_cast<char*>(myUser.GetCStringAccess())), SQL_NTS,
                            reinterpret_cast<SQLCHAR*>(const_cast<char*>(myPassword.GetCStringAccess())), SQL_NTS);
    } else {
        // The composed string stands in as the data source from here on; KeepNewConnection tests
        // its "Driver=" start and ShutDown stores it with the kept connection.
        myDataSource = connectionString;
        SQLCHAR completed[1024];
        SQLSMALLINT completedLength = 0;
        // NOPROMPT makes the driver fail instead of asking a user for what the string lacks; the
        // completed string is not used.
        result = SQLDriverConnect(myConnection, nullptr,
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(myDataSource.GetCStringAccess())),
                                  SQL_NTS, completed, sizeof completed, &completedLength, SQL_DRIVER_NOPROMPT);
    }
    if (!Succeeded(result)) {
        WriteToLog("ODBC: Connection failed.", kErrorLevel);
        return kStatusConnectionFailed;
    }
    // Set before the calls that follow, which give up on an unconnected manager.
    myConnected = true;
    // Flags, type map and dialect must be known before the scan, because AddDatabaseToList hands
    // them to each table object it makes.
    CheckODBCSupport();
    char dbmsName[32] = {0};
    SQLSMALLINT dbmsLength = 0;
    myDialect = Succeeded(SQLGetInfo(myConnection, SQL_DBMS_NAME, dbmsName, sizeof dbmsName, &dbmsLength))
                    ? OXADatabaseDialects::FromDBMSName(OXAString(dbmsName))
                    : OXADatabaseDialect::kOther;
    myIsSQLite = myDialect == OXADatabaseDialect::kSQLite;
    // Done before the scan, so that the names it finds have a knowledge to go into.
    if (myKeepsConnection)
        KeepNewConnection(key);
    ScanAllDatabases();
    return 0;
}

bool OXADatabaseManager::ComposePoolKey(OXAString& connection_o, std::string& key_o)
{
    // The end marks keep logins apart whose parts join to the same text: "ab" with "c" and "a"
    // with "bc" give different keys. key_o must come in empty, as the login is appended to it.
    // Without a data source the composed string is the key, so another database folder gives
    // another key.
    connection_o.Empty();
    if (myDataSource.IsNotEmpty()) {
        // Another user or password is another login.
        for (const OXAString* part : {&myDataSource, &myUser, &myPassword}) {
            key_o.append(part->GetCStringAccess(), part->GetLength());
            key_o.push_back('\0');
        }
        return true;
    }
    if (!ComposeConnectionString(connection_o))
        return false;
    key_o.assign(connection_o.GetCStringAccess(), connection_o.GetLength());
    return true;
}

bool OXADatabaseManager::ReadSchemaStamp(OXADatabaseKeptConnection& kept_i, long long& stamp_o)
{
    // The stamp query is prepared on the first call, and later calls run the same statement again.
    // It runs on myConnection, which has to be the connection kept_i stands for. stamp_o counts
    // only when the answer is true.
    if (kept_i.stampStatement == SQL_NULL_HSTMT) {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, myConnection, &statement)))
            return false;
        const char* query = OXADatabaseDialects::SchemaStampQuery(kept_i.dialect);
        // On SQLite its one row is read as it runs (a static cursor): the
        // driver then keeps the compiled statement for the next read.
        const bool staticCursor = kept_i.dialect == OXADatabaseDialect::kSQLite;
        // An empty query means a dialect without a stamp; the answer is then false and
        // KeepNewConnection goes on without one.
        if (!*query ||
            (staticCursor &&
             !Succeeded(SQLSetStmtAttr(statement, SQL_ATTR_CURSOR_TYPE,
                                       reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_CURSOR_STATIC)),
                                       SQL_IS_UINTEGER))) ||
            !Succeeded(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query)), SQL_NTS))) {
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
            return false;
        }
        kept_i.stampStatement = statement;
    }
    const SQLHSTMT statement = kept_i.stampStatement;
    SQLBIGINT stamp = 0;
    SQLLEN indicator = 0;
    bool read = Succeeded(SQLExecute(statement)) && Succeeded(SQLFetch(statement)) &&
                Succeeded(SQLGetData(statement, 1, SQL_C_SBIGINT, &stamp, 0, &indicator)) &&
                indicator != SQL_NULL_DATA;
    // Stepped to its end, the statement holds no lock until the next read.
    read = SQLFetch(statement) == SQL_NO_DATA && read;
    // The fetch above stands left of "&&" so that it also runs after a failed read. Closing ends
    // the cursor but keeps the statement prepared.
    SQLFreeStmt(statement, SQL_CLOSE);
    // A statement that failed is dropped, so the next call prepares a new one.
    if (!read) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        kept_i.stampStatement = SQL_NULL_HSTMT;
    }
    stamp_o = stamp;
    return read;
}

bool OXADatabaseManager::AnswersAStatement(SQLHDBC connection_i)
{
    // Asked where a kept server connection has no schema stamp to read: one round trip shows that
    // the server still answers.
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, connection_i, &statement)))
        return false;
    static char kQuery[] = "SELECT 1";
    const bool answered = Succeeded(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(kQuery), SQL_NTS)) &&
                          Succeeded(SQLFetch(statement));
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return answered;
}

void OXADatabaseManager::KeepNewConnection(const std::string& key_i)
{
    // Records what AdoptKeptConnection will check later. The connection handles stay with the
    // manager while it is connected; ShutDown puts them into the record.
    auto kept = std::make_unique<OXADatabaseKeptConnection>();
    kept->key = key_i;
    kept->process = getpid();
    kept->isSQLite = myIsSQLite;
    kept->dialect = myDialect;
    kept->hasSchemaStamp = ReadSchemaStamp(*kept, kept->schemaStamp);
    // Without a stamp, changes that others make cannot be told: shapes and
    // the table list are then read every time, as without a kept connection.
    kept->knowledge = OXADatabaseSchemaKnowledge(kept->hasSchemaStamp);
    // Device and inode tell the file itself from another put at the same path. If stat fails,
    // kept->file stays empty and the later check is left out.
    if (myIsSQLite && myDataSource.BeginsWith("Driver=")) {
        OXAString file = myDatabaseFolder;
        if (!file.EndsWith('/'))
            file += '/';
        file += kSQLiteFileName;
        struct stat status;
        if (stat(file.GetCStringAccess(), &status) == 0) {
            kept->file.assign(file.GetCStringAccess(), file.GetLength());
            kept->fileDevice = status.st_dev;
            kept->fileInode = status.st_ino;
        }
    }
    myKept = std::move(kept);
}

bool OXADatabaseManager::AdoptKeptConnection(std::unique_ptr<OXADatabaseKeptConnection> kept_i)
{
    // The connection is taken over if it still works: its knowledge must not be broken, the SQLite
    // file must be the same, a server must answer. On false the record has been closed and the
    // manager's handles are null, so Initialize can start afresh.
    OXADatabaseKeptConnection& kept = *kept_i;
    bool usable = !kept.knowledge.IsBroken();
    if (usable && !kept.file.empty()) {
        // The file the connection has open must still be the region's file.
        struct stat status;
        // After the file is replaced, the open connection would go on reading the old one under
        // the same path.
        usable = stat(kept.file.c_str(), &status) == 0 && status.st_dev == kept.fileDevice &&
                 status.st_ino == kept.fileInode;
    }
    if (usable && !kept.isSQLite) {
        SQLUINTEGER dead = SQL_CD_FALSE;
        // A driver that does not know the attribute leaves the question to the statements below.
        if (Succeeded(SQLGetConnectAttr(kept.connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)))
            usable = dead != SQL_CD_TRUE;
        // A driver learns that its server went away (a restart, a dropped
        // session) only by talking to it: reading the schema stamp does.
        usable = usable && (kept.hasSchemaStamp || AnswersAStatement(kept.connection));
    }
    // Handles of an earlier failed connect give way to the kept ones; the
    // schema stamp is read on the kept connection itself.
    if (myConnection != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, myConnection);
    if (myEnvironment != SQL_NULL_HENV)
        SQLFreeHandle(SQL_HANDLE_ENV, myEnvironment);
    myEnvironment = kept.environment;
    myConnection = kept.connection;
    // Must follow the handle change, since ReadSchemaStamp allocates on myConnection. A different
    // stamp means the schema changed while the connection waited: what is remembered is dropped,
    // the connection stays.
    if (usable && kept.hasSchemaStamp) {
        long long stamp = 0;
        usable = ReadSchemaStamp(kept, stamp);
        if (usable && stamp != kept.schemaStamp) {
            kept.knowledge.ForgetAll();
            kept.schemaStamp = stamp;
        }
    }
    // Close takes the handles with it; nulling the members keeps the destructor from freeing them
    // again.
    if (!usable) {
        OXADatabaseConnectionPool::Close(kept);
        myEnvironment = SQL_NULL_HENV;
        myConnection = SQL_NULL_HDBC;
        return false;
    }
    // Restores what was found out when the connection was made, so the driver is not asked for its
    // abilities and types again.
    myDataSource = kept.dataSource;
    mySupportFlags = kept.supportFlags;
    myCursorFlags = kept.cursorFlags;
    myTypeMap = kept.typeMap;
    myIsSQLite = kept.isSQLite;
    myDialect = kept.dialect;
    myConnected = true;
    // The pointer moves but the object stays where it is; kept_i is empty from here on, so the
    // record is reached through myKept.
    myKept = std::move(kept_i);
    myKept->knowledge.NewRequest();
    // Remembered names rebuild the list without asking the catalog; otherwise the scan does so and
    // fills them in.
    if (myKept->knowledge.HasTableNames()) {
        for (const OXAString& name : myKept->knowledge.GetTableNames())
            AddDatabaseToList(name);
        myScanned = true;
    } else {
        ScanAllDatabases();
    }
    return true;
}

void OXADatabaseManager::AddListedNamesToKnowledge()
{
    // Nothing is handed over without a kept connection or when its knowledge keeps no shapes. The
    // names replace the remembered list as a whole, so the table list must be complete:
    // ScanAllDatabases calls this after its last row.
    if (!myKept || !myKept->knowledge.KeepsShapes())
        return;
    std::vector<OXAString> names;
    for (const OXADatabase* table = myFirstDatabase.get(); table; table = table->GetNextDatabase())
        names.push_back(table->GetName());
    myKept->knowledge.SetTableNames(std::move(names));
}

OXAUInt32 OXADatabaseManager::ShutDown()
{
    // Tables go first, in both endings, because their statements belong to the connection. The
    // localized-string table is not in the list and is closed apart. A kept connection then
    // returns to the pool, or is closed if its knowledge is broken; one not kept is disconnected
    // and its handles freed.
    if (!myConnected)
        return kStatusNotConnected;
    RemoveAllDatabases();
    if (myLocalizedStringDatabase) {
        myLocalizedStringDatabase->CloseDatabase();
        myLocalizedStringDatabase.reset();
    }
    if (myKept) {
        // Every statement is freed with its table: the connection holds no
        // cursor and no lock while it waits for the next request.
        std::unique_ptr<OXADatabaseKeptConnection> kept = std::move(myKept);
        kept->environment = myEnvironment;
        kept->connection = myConnection;
        // With the members null, the destructor leaves alone the handles that now belong to the
        // record.
        myEnvironment = SQL_NULL_HENV;
        myConnection = SQL_NULL_HDBC;
        myConnected = false;
        myScanned = false;
        if (kept->knowledge.IsBroken()) {
            OXADatabaseConnectionPool::Close(*kept);
        } else {
            kept->dataSource = myDataSource;
            kept->supportFlags = mySupportFlags;
            kept->cursorFlags = myCursorFlags;
            kept->typeMap = myTypeMap;
            OXADatabaseConnectionPool::OfProcess().Return(std::move(kept));
        }
        return 0;
    }
    // ODBC wants this order: disconnect, free the connection, free the environment.
    SQLDisconnect(myConnection);
    if (SQLFreeHandle(SQL_HANDLE_DBC, myConnection) != SQL_SUCCESS) {
        WriteToLog("ODBC: Connection handle deallocation failed.", kErrorLevel);
        return kStatusUnknown;
    }
    myConnection = SQL_NULL_HDBC;
    if (SQLFreeHandle(SQL_HANDLE_ENV, myEnvironment) != SQL_SUCCESS) {
        WriteToLog("ODBC: Environment handle deallocation failed.", kErrorLevel);
        return kStatusUnknown;
    }
    myEnvironment = SQL_NULL_HENV;
    myConnected = false;
    myScanned = false;
    return 0;
}

// ---------------------------------------------------------------------------
// Capabilities and types

OXAUInt32 OXADatabaseManager::GetSupportFlagsForInfo(SQLUSMALLINT infoType_i, SQLUINTEGER value_i)
{
    // Info types without a case give 0, so CheckODBCSupport can pass each answer here and to
    // GetCursorFlagsForInfo and "or" the results together.
    OXAUInt32 flags = 0;
    switch (infoType_i) {
    case SQL_CREATE_TABLE:
        if (value_i & SQL_CT_CREATE_TABLE)
            flags |= kSupportCreateTable;
        break;
    case SQL_DROP_TABLE:
        if (value_i & SQL_DT_DROP_TABLE)
            flags |= kSupportDropTable;
        break;
    case SQL_ALTER_TABLE:
        // Set even when value_i is 0, so a driver that can do neither differs from one that gave
        // no answer.
        flags |= kSupportAnswersAlterTable;
        if (value_i & 0x1)
            flags |= kSupportAddColumn;
        if (value_i & 0x2)
            flags |= kSupportDropColumn;
        break;
    case SQL_ODBC_INTERFACE_CONFORMANCE:
        // Conformance comes as the number 1, 2 or 3, not as bits; the mask lets each of them pass.
        if (value_i & 0x3)
            flags |= kSupportListTables | kSupportListColumns;
        break;
    case SQL_GETDATA_EXTENSIONS:
        if (value_i & SQL_GD_ANY_COLUMN)
            flags |= kSupportGetDataAnyColumn;
        if (value_i & SQL_GD_BOUND)
            flags |= kSupportGetDataBound;
        if (value_i & SQL_GD_ANY_ORDER)
            flags |= kSupportGetDataAnyOrder;
        break;
    case SQL_AGGREGATE_FUNCTIONS:
        // This bit is taken for the whole set, so the single bits are not tested.
        if (value_i & SQL_AF_ALL)
            return kSupportCount | kSupportAverage | kSupportSum | kSupportMaximum | kSupportMinimum;
        if (value_i & SQL_AF_COUNT)
            flags |= kSupportCount;
        if (value_i & SQL_AF_AVG)
            flags |= kSupportAverage;
        if (value_i & SQL_AF_SUM)
            flags |= kSupportSum;
        if (value_i & SQL_AF_MAX)
            flags |= kSupportMaximum;
        if (value_i & SQL_AF_MIN)
            flags |= kSupportMinimum;
        break;
    default:
        break;
    }
    return flags;
}

// Static, keyset and dynamic cursors have four bits each: the kind itself, then next, absolute and
// relative. A static cursor gets 0x0001 from SQL_SCROLL_OPTIONS and 0x0002, 0x0004 and 0x0008 from
// its own attributes; keyset and dynamic follow one hexadecimal digit higher each. Forward-only
// has 0x1000 and 0x2000 alone, and 0x4000 marks mixed scrolling.
OXAUInt32 OXADatabaseManager::GetCursorFlagsForInfo(SQLUSMALLINT infoType_i, SQLUINTEGER value_i)
{
    // Per cursor kind: the bit of "next"; "absolute" and "relative" follow it.
    OXAUInt32 nextBit = 0;
    switch (infoType_i) {
    case SQL_SCROLL_OPTIONS: {
        OXAUInt32 flags = 0;
        if (value_i & SQL_SO_STATIC)
            flags |= 0x0001;
        if (value_i & SQL_SO_KEYSET_DRIVEN)
            flags |= 0x0010;
        if (value_i & SQL_SO_DYNAMIC)
            flags |= 0x0100;
        if (value_i & SQL_SO_FORWARD_ONLY)
            flags |= 0x1000;
        if (value_i & SQL_SO_MIXED)
            flags |= 0x4000;
        return flags;
    }
    case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1:
        return (value_i & SQL_CA1_NEXT) ? 0x2000 : 0;
    case SQL_STATIC_CURSOR_ATTRIBUTES1:
        nextBit = 0x0002;
        break;
    case SQL_KEYSET_CURSOR_ATTRIBUTES1:
        nextBit = 0x0020;
        break;
    case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
        nextBit = 0x0200;
        break;
    default:
        return 0;
    }
    OXAUInt32 flags = 0;
    if (value_i & SQL_CA1_NEXT)
        flags |= nextBit;
    if (value_i & SQL_CA1_ABSOLUTE)
        flags |= nextBit << 1;
    if (value_i & SQL_CA1_RELATIVE)
        flags |= nextBit << 2;
    return flags;
}

void OXADatabaseManager::CheckODBCSupport()
{
    mySupportFlags = 0;
    myCursorFlags = 0;
    if (!myConnected)
        return;
    static const SQLUSMALLINT kInfoTypes[] = {
        SQL_CREATE_TABLE, SQL_DROP_TABLE, SQL_ALTER_TABLE, SQL_ODBC_INTERFACE_CONFORMANCE,
        SQL_SCROLL_OPTIONS, SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, SQL_STATIC_CURSOR_ATTRIBUTES1,
        SQL_KEYSET_CURSOR_ATTRIBUTES1, SQL_DYNAMIC_CURSOR_ATTRIBUTES1, SQL_GETDATA_EXTENSIONS,
        SQL_AGGREGATE_FUNCTIONS};
    for (SQLUSMALLINT infoType : kInfoTypes) {
        SQLUINTEGER value = 0;
        // A question the driver does not answer adds no flag, which reads as not supported.
        if (!Succeeded(SQLGetInfo(myConnection, infoType, &value, sizeof value, nullptr)))
            continue;
        mySupportFlags |= GetSupportFlagsForInfo(infoType, value);
        myCursorFlags |= GetCursorFlagsForInfo(infoType, value);
    }
    ReadTypeTable();
}

// Fills myTypeMap with the driver's types, from which CreateDatabase picks the key column's type.
// A failure here does not stop the connect, but with an empty map creating a table fails for want
// of a type.
void OXADatabaseManager::ReadTypeTable()
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, myConnection, &statement))) {
        WriteToLog("ODBC: Statement allocation failed.", kErrorLevel);
        return;
    }
    if (Succeeded(SQLGetTypeInfo(statement, SQL_ALL_TYPES))) {
        char typeName[64] = {0};
        SQLSMALLINT dataType = 0, nullable = 0, caseSensitive = 0, searchable = 0, fixedScale = 0, autoUnique = 0,
                    sqlDataType = 0;
        SQLINTEGER columnSize = 0;
        SQLLEN indicators[9] = {0};
        // The numbers are the column positions ODBC fixes for this result. One failed binding ends
        // the chain and no row is read, since its variable would not follow the rows.
        const bool bound =
            Succeeded(SQLBindCol(statement, 1, SQL_C_CHAR, typeName, sizeof typeName, &indicators[0])) &&
            Succeeded(SQLBindCol(statement, 2, SQL_C_SSHORT, &dataType, 0, &indicators[1])) &&
            Succeeded(SQLBindCol(statement, 3, SQL_C_SLONG, &columnSize, 0, &indicators[2])) &&
            Succeeded(SQLBindCol(statement, 7, SQL_C_SSHORT, &nullable, 0, &indicators[3])) &&
            Succeeded(SQLBindCol(statement, 8, SQL_C_SSHORT, &caseSensitive, 0, &indicators[4])) &&
            Succeeded(SQLBindCol(statement, 9, SQL_C_SSHORT, &searchable, 0, &indicators[5])) &&
            Succeeded(SQLBindCol(statement, 11, SQL_C_SSHORT, &fixedScale, 0, &indicators[6])) &&
            Succeeded(SQLBindCol(statement, 12, SQL_C_SSHORT, &autoUnique, 0, &indicators[7])) &&
            Succeeded(SQLBindCol(statement, 16, SQL_C_SSHORT, &sqlDataType, 0, &indicators[8]));
        while (bound && Succeeded(SQLFetch(statement))) {
            // A name cut at the buffer would create columns of another type.
            if (indicators[0] >= 0 && indicators[0] < static_cast<SQLLEN>(sizeof typeName)) {
                // Of the 64 bytes one is the closing zero: a name of 63 bytes is taken, a longer
                // one and a NULL are passed over.
                const OXAString name(typeName, static_cast<OXAUInt32>(indicators[0]));
                OXAAddODBCDataTypeRow(myTypeMap, name, indicators[1] == SQL_NULL_DATA ? 0 : dataType,
                                      indicators[2] == SQL_NULL_DATA ? 0 : static_cast<OXAUInt32>(columnSize),
                                      indicators[4] != SQL_NULL_DATA && caseSensitive == 1,
                                      indicators[7] != SQL_NULL_DATA && autoUnique == 1);
            }
            // A NULL column leaves its bound variable untouched, so the last row's value would
            // otherwise show in the next.
            typeName[0] = '\0';
            dataType = nullable = caseSensitive = searchable = fixedScale = autoUnique = sqlDataType = 0;
            columnSize = 0;
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

OXAUInt32 OXADatabaseManager::GetODBCFieldTypeCount(OXAUInt32& count_o) const
{
    count_o = myTypeMap.GetElementCount();
    return 0;
}

OXAUInt32 OXADatabaseManager::GetODBCFieldTypeCount(OXAUInt64& count_o) const
{
    count_o = myTypeMap.GetElementCount();
    return 0;
}

OXAUInt32 OXADatabaseManager::GetODBCFieldTypeInfoByIndex(OXAUInt32 index_i, OXAString& name_o,
                                                          OXAUInt32& flags_o) const
{
    OXAUInt32 key = 0;
    OXAODBCDataType type;
    if (!myTypeMap.GetElement(index_i, key, type)) {
        name_o.Empty();
        flags_o = 0;
        return kStatusDriverRefused;
    }
    name_o = type.GetFieldTypeName();
    // The kind and auto-unique bits sit in the map key, further flags in the type; callers get
    // them joined.
    flags_o = key | type.GetFieldTypeFlags();
    return 0;
}

OXAUInt32 OXADatabaseManager::GetODBCFieldTypeInfoByIndex(OXAUInt64 index_i, OXAString& name_o,
                                                          OXAUInt64& flags_o) const
{
    // index_i has to fit 32 bits, as the cast drops the upper half.
    OXAUInt32 flags = 0;
    OXAUInt32 status = GetODBCFieldTypeInfoByIndex(static_cast<OXAUInt32>(index_i), name_o, flags);
    flags_o = flags;
    return status;
}

// Searches row by row, since the map is keyed by kind and not by name. On a miss flags_o keeps its
// value, whereas the lookup by key sets it to 0.
OXAUInt32 OXADatabaseManager::GetODBCFieldTypeInfo(const OXAString& name_i, OXAUInt32& flags_o) const
{
    OXAUInt32 key = 0;
    OXAODBCDataType type;
    for (OXAUInt32 i = 0; myTypeMap.GetElement(i, key, type); ++i) {
        if (type.GetFieldTypeName().CompareTo(name_i, kOXAIgnoreCase) == kOXAEqual) {
            flags_o = key | type.GetFieldTypeFlags();
            return 0;
        }
    }
    return kStatusNotFound;
}

OXAUInt32 OXADatabaseManager::GetODBCFieldTypeInfo(const OXAString& name_i, OXAUInt64& flags_o) const
{
    OXAUInt32 flags = 0;
    OXAUInt32 status = GetODBCFieldTypeInfo(name_i, flags);
    if (status == 0)
        flags_o = flags;
    return status;
}

// key_i is made up as in CreateDatabase: kind bits, with kAutoUniqueFlag where wanted.
OXAUInt32 OXADatabaseManager::GetODBCFieldTypeInfo(OXAUInt32 key_i, OXAString& name_o, OXAUInt32& flags_o) const
{
    OXAODBCDataType type;
    if (!myTypeMap.Find(key_i, type)) {
        name_o.Empty();
        flags_o = 0;
        return kStatusDriverRefused;
    }
    name_o = type.GetFieldTypeName();
    flags_o = type.GetFieldTypeFlags() | key_i;
    return 0;
}

OXAUInt32 OXADatabaseManager::GetODBCFieldTypeInfo(OXAUInt64 key_i, OXAString& name_o, OXAUInt64& flags_o) const
{
    OXAUInt32 flags = 0;
    OXAUInt32 status = GetODBCFieldTypeInfo(static_cast<OXAUInt32>(key_i), name_o, flags);
    flags_o = flags;
    return status;
}

// ---------------------------------------------------------------------------
// The table list

bool OXADatabaseManager::ScanAllDatabases()
{
    // False means only that there is no connection. A listing that fails is logged and answers
    // true, but myScanned stays as it was, so GetDatabaseCount and GetDatabaseNameByIndex try
    // again if no scan has worked yet. Tables gone from the database are not taken off the list.
    if (!myConnected)
        return false;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, myConnection, &statement))) {
        WriteToLog("ODBC: Statement handle allocation failed.", kErrorLevel);
        return true;
    }
    static char kTableType[] = "TABLE";
    // The null catalog, schema and name put no limit on the search; the type leaves out views and
    // system tables.
    if (!Succeeded(SQLTables(statement, nullptr, 0, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(kTableType),
                             SQL_NTS))) {
        WriteToLog("ODBC: SQLTables failed.", kErrorLevel);
    } else {
        char tableName[128] = {0};
        SQLLEN indicator = 0;
        // Column 3 of this result is the table name.
        if (Succeeded(SQLBindCol(statement, 3, SQL_C_CHAR, tableName, sizeof tableName, &indicator))) {
            while (Succeeded(SQLFetch(statement))) {
                // A name cut at the buffer would stand for another table.
                if (indicator > 0 && indicator < static_cast<SQLLEN>(sizeof tableName)) {
                    const OXAString name(tableName, static_cast<OXAUInt32>(indicator));
                    // A scan repeated after CreateDatabase must not list a
                    // table twice.
                    if (!FindListedDatabase(OXAStringID(name, kOXAIgnoreCase).GetID()))
                        AddDatabaseToList(name);
                }
                tableName[0] = '\0';
            }
            myScanned = true;
            AddListedNamesToKnowledge();
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return true;
}

// Puts a new table object at its place by name. It does not look for one of that name already
// listed; ScanAllDatabases checks for that before calling.
bool OXADatabaseManager::AddDatabaseToList(const OXAString& name_i)
{
    if (!myConnected)
        return false;
    auto table = std::make_unique<OXADatabase>(OXAStringID(name_i, kOXAIgnoreCase), myDatabaseFolder, myContext,
                                               myLogFile, mySupportFlags, myCursorFlags, myConnection, &myTypeMap);
    table->SetStatementObserver(myStatementObserver);
    table->SetSchemaKnowledge(GetSchemaKnowledge());
    table->SetAnswersSQLiteForms(myIsSQLite);
    table->SetDialect(myDialect);
    ++myDatabaseCount;
    const OXAString name = table->GetName();
    OXADatabase* previous = nullptr;
    OXADatabase* current = myFirstDatabase.get();
    // Stops at the first listed name that is not smaller, ignoring case.
    while (current && name.CompareTo(current->GetName(), kOXAIgnoreCase) == kOXAGreater) {
        previous = current;
        current = current->GetNextDatabase();
    }
    // In the list by name: the table takes over what followed its place.
    table->SetPreviousDatabase(previous);
    if (current)
        current->SetPreviousDatabase(table.get());
    // Putting B between A and C: B takes C over from A first, then A gets B. The other way round,
    // A's link to C would be overwritten and the rest of the list freed. current stays valid, as
    // only ownership moves.
    table->SetNextDatabase(previous ? previous->TakeNextDatabase() : std::move(myFirstDatabase));
    if (previous)
        previous->SetNextDatabase(std::move(table));
    else
        myFirstDatabase = std::move(table);
    return true;
}

OXAUInt32 OXADatabaseManager::GetDatabaseCount()
{
    if (!myConnected)
        return 0;
    if (!myScanned)
        ScanAllDatabases();
    return myDatabaseCount;
}

// index_i counts in name order from 0, so adding or removing a table shifts later positions. Past
// the end the name is empty.
OXAString OXADatabaseManager::GetDatabaseNameByIndex(OXAUInt32 index_i)
{
    if (!myConnected)
        return OXAString();
    if (!myScanned)
        ScanAllDatabases();
    OXADatabase* table = myFirstDatabase.get();
    for (OXAUInt32 i = 0; i < index_i && table; ++i)
        table = table->GetNextDatabase();
    return table ? table->GetName() : OXAString();
}

// A table matches by its normalized name, by the name as given, or with the backticks trimmed off
// both the listed and the normalized name, so quoted and plain forms find each other. Comparisons
// go by OXAStringID numbers made without regard to case.
OXADatabase* OXADatabaseManager::FindDatabaseByName(const OXAString& name_i) const
{
    if (!myConnected)
        return nullptr;
    const OXAString normalized = OXADatabaseNames::NormalizeDatabaseName(name_i);
    const OXAUInt32 normalizedID = OXAStringID(normalized, kOXAIgnoreCase).GetID();
    const OXAUInt32 givenID = OXAStringID(name_i, kOXAIgnoreCase).GetID();
    OXAString strippedNormalized(normalized);
    strippedNormalized.Trim('`', kOXAToEnd);
    const OXAUInt32 strippedID = OXAStringID(strippedNormalized, kOXAIgnoreCase).GetID();
    for (OXADatabase* table = myFirstDatabase.get(); table; table = table->GetNextDatabase()) {
        OXAString strippedName = table->GetName();
        strippedName.Trim('`', kOXAToEnd);
        if (table->GetID() == normalizedID || table->GetID() == givenID ||
            OXAStringID(strippedName, kOXAIgnoreCase).GetID() == strippedID)
            return table;
    }
    return nullptr;
}

// Looks at the list alone, so it can be asked in the middle of a scan; FindDatabaseByID may open
// or even create the localized-string table.
OXADatabase* OXADatabaseManager::FindListedDatabase(OXAUInt32 id_i) const
{
    if (!myConnected)
        return nullptr;
    for (OXADatabase* table = myFirstDatabase.get(); table; table = table->GetNextDatabase())
        if (table->GetID() == id_i)
            return table;
    return nullptr;
}

OXADatabase* OXADatabaseManager::FindDatabaseByID(OXAUInt32 id_i)
{
    if (!myConnected)
        return nullptr;
    if (OXADatabase* table = FindListedDatabase(id_i))
        return table;
    // An ID not in the list may be that of the localized-string table, which is kept apart. Asking
    // for it opens that table, and creates it if need be.
    OXAUInt32 localizedID = 0;
    if (GetLocalizedStringDBID(localizedID) == 0 && localizedID == id_i)
        return myLocalizedStringDatabase.get();
    return nullptr;
}

OXAString OXADatabaseManager::GetDatabaseName(OXAUInt32 id_i) const
{
    const OXADatabase* table = FindListedDatabase(id_i);
    return table ? table->GetName() : OXAString();
}

bool OXADatabaseManager::IsListed(const OXADatabase* table_i) const
{
    for (const OXADatabase* table = myFirstDatabase.get(); table; table = table->GetNextDatabase())
        if (table == table_i)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Tables

OXAUInt32 OXADatabaseManager::OpenDatabase(const OXAString& name_i, OXADatabase*& table_o, OXAUInt32 mode_i,
                                           bool create_i)
{
    // The name is looked up, then once more after a fresh scan, and then the table is created if
    // create_i allows. Exits before the table is found leave table_o as it came in; later ones set
    // it, to null on failure.
    if (!myConnected)
        return kStatusNotConnected;
    const OXAString normalized = OXADatabaseNames::NormalizeDatabaseName(name_i);
    if (normalized.IsEmpty())
        return kStatusInvalid;
    OXADatabase* table = FindDatabaseByName(normalized);
    if (!table) {
        ScanAllDatabases();
        table = FindDatabaseByName(normalized);
        // Made elsewhere since the list was read: its fields may still be
        // coming.
        if (table && myKept)
            myKept->knowledge.HoldShapesBack();
    }
    if (!table) {
        if (create_i && CreateDatabase(normalized, OXAString()) != 0)
            return kStatusUnknown;
        table = FindDatabaseByName(normalized);
        if (!table)
            return kStatusUnknown;
    }
    // A table has one object, lent to one caller at a time; the status tells the second one.
    if (table->IsOpen()) {
        table_o = nullptr;
        return kStatusTableOpen;
    }
    const OXAUInt32 status = table->OpenDatabase(mode_i);
    table_o = status == 0 ? table : nullptr;
    return status;
}

OXAUInt32 OXADatabaseManager::CreateDatabase(const OXAString& name_i, const OXAString& /*location_i*/)
{
    // The table is made with its key column alone; fields are added later through a table object.
    // The answer is also 0 when the CREATE fails but a scan then finds the table.
    if (!myConnected)
        return kStatusNotConnected;
    const OXAString normalized = OXADatabaseNames::NormalizeDatabaseName(name_i);
    if (normalized.IsEmpty())
        return kStatusInvalid;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (SQLAllocHandle(SQL_HANDLE_STMT, myConnection, &statement) != SQL_SUCCESS) {
        WriteToLog("ODBC: Statement handle allocation failed.", kErrorLevel);
        return kStatusUnknown;
    }

    // The unique-identifier column: the first of these types the driver has.
    struct IDColumnType {
        OXAUInt8 kind;
        bool autoUnique;
        const char* suffix; // "#" stands for "(<maximum length>,0)"
    };
    // Order is preference: types that number themselves come first, and the first key found in the
    // type map wins. With "#", a type named decimal of maximum length 38 becomes "decimal(38,0)".
    static const IDColumnType kIDColumnTypes[] = {
        {Descriptor::kSQLIntegerKind, true, ""}, {Descriptor::kRealKind, true, ""},
        {Descriptor::kDoubleKind, true, ""},     {Descriptor::kSQLIntegerKind, false, ""},
        {Descriptor::kDecimalKind, false, "#"},  {Descriptor::kSQLFloatKind, false, "(0)"},
        {Descriptor::kRealKind, false, ""},      {Descriptor::kDoubleKind, false, ""},
        {Descriptor::kNumericKind, false, "#"},  {Descriptor::kBigIntKind, false, ""},
        {Descriptor::kVarCharKind, false, "(25)"}, {Descriptor::kCharKind, false, "(25)"},
        {Descriptor::kLongVarCharKind, false, ""}, {Descriptor::kSmallIntKind, false, ""},
        {Descriptor::kTinyIntKind, false, ""}};
    OXAString columnType;
    for (const IDColumnType& candidate : kIDColumnTypes) {
        OXAODBCDataType type;
        const OXAUInt32 key =
            Descriptor::MakeKindBits(candidate.kind) | (candidate.autoUnique ? Descriptor::kAutoUniqueFlag : 0);
        if (!myTypeMap.Find(key, type))
            continue;
        columnType = type.GetFieldTypeName();
        if (candidate.suffix[0] == '#') {
            columnType += "(";
            columnType += OXAStringUtility::GetStringRepresentation(type.GetFieldMaxLength());
            columnType += ",0)";
        } else {
            columnType += candidate.suffix;
        }
        break;
    }
    OXAUInt32 status = 0;
    if (columnType.IsEmpty()) {
        WriteToLog("ODBC: No suitable field type could be found for OXAIDFIELD.", kErrorLevel);
        status = kStatusNotFound;
    } else {
        OXAString sql("CREATE TABLE ");
        sql += normalized;
        sql += " (";
        sql += OXADatabaseDialects::IDColumnDefinition(myDialect, columnType, normalized);
        sql += ")";
        if (Succeeded(OXAODBCStatementObserver::Execute(myStatementObserver, statement,
                                                        OXADatabaseDialects::Statement(myDialect, sql)))) {
            // Another server that lost the making may be giving the new
            // table its fields at this moment.
            if (myKept) {
                myKept->knowledge.ForgetAll();
                myKept->knowledge.HoldShapesBack();
            }
            AddDatabaseToList(normalized);
        } else {
            // Another server or process may have made the same table a
            // moment ago: that one is the table asked for, and its fields
            // may still be coming.
            if (myKept) {
                myKept->knowledge.ForgetAll();
                myKept->knowledge.HoldShapesBack();
            }
            ScanAllDatabases();
            if (!FindDatabaseByName(normalized)) {
                WriteToLog("ODBC: Statement execution failed.", kErrorLevel);
                status = kStatusDriverRefused;
            }
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return status;
}

OXAUInt32 OXADatabaseManager::DeleteDatabase(const OXAString& name_i)
{
    // Drops a closed table and then frees its object, so pointers to it end with the DROP. A table
    // still open is refused before a statement is made.
    if (!myConnected)
        return kStatusNotConnected;
    OXADatabase* table = FindDatabaseByName(name_i);
    if (!table)
        return kStatusNotFound;
    if (table->IsOpen())
        return kStatusTableOpen;
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (SQLAllocHandle(SQL_HANDLE_STMT, myConnection, &statement) != SQL_SUCCESS) {
        WriteToLog("ODBC: Statement handle allocation failed.", kErrorLevel);
        return kStatusUnknown;
    }
    OXAString sql("DROP TABLE ");
    sql += table->GetSQLName();
    const bool dropped = Succeeded(
        OXAODBCStatementObserver::Execute(myStatementObserver, statement, OXADatabaseDialects::Statement(myDialect, sql)));
    // Done even for a refused DROP, so that nothing remembered depends on how the statement ended.
    if (myKept)
        myKept->knowledge.ForgetAll();
    if (!dropped)
        WriteToLog("ODBC: Statement execution failed.", kErrorLevel);
    const bool freed = SQLFreeHandle(SQL_HANDLE_STMT, statement) == SQL_SUCCESS;
    // The table object goes only with the table: a refused DROP leaves both.
    if (dropped)
        RemoveDatabase(table);
    // A handle that is not freed also gives kStatusUnknown, though the table and its object may be
    // gone by then.
    return dropped && freed ? 0 : kStatusUnknown;
}

// Closing leaves the object in the list, ready to be opened again; RemoveDatabase is what frees
// it.
OXAUInt32 OXADatabaseManager::CloseDatabase(OXADatabase* table_i)
{
    if (!myConnected)
        return kStatusNotConnected;
    if (!table_i)
        return kStatusNoSuchID;
    return table_i->CloseDatabase();
}

OXAUInt32 OXADatabaseManager::CloseDatabase(OXAUInt32 id_i)
{
    if (!myConnected)
        return kStatusNotConnected;
    // This lookup covers the localized-string table as well.
    OXADatabase* table = FindDatabaseByID(id_i);
    if (!table)
        return kStatusNoSuchID;
    return CloseDatabase(table);
}

OXAUInt32 OXADatabaseManager::CloseAllDatabases()
{
    if (!myConnected)
        return kStatusNotConnected;
    // The localized-string table is not reached from here; ShutDown closes it itself.
    for (OXADatabase* table = myFirstDatabase.get(); table; table = table->GetNextDatabase())
        table->CloseDatabase();
    return 0;
}

// Takes the object out of the list and frees it; the table in the database stays. Removing B from
// A, B, C: C is taken off B and points back to A, B is taken off A, and A gets C.
bool OXADatabaseManager::RemoveDatabase(OXADatabase* table_i)
{
    // IsListed goes before the first use of table_i, as it compares addresses only and does not
    // read through it.
    if (!myConnected || !table_i || !IsListed(table_i))
        return false;
    table_i->CloseDatabase();
    OXADatabase* previous = table_i->GetPreviousDatabase();
    std::unique_ptr<OXADatabase> next = table_i->TakeNextDatabase();
    if (next)
        next->SetPreviousDatabase(previous);
    // The removed table is freed here, alone: the rest of the list was taken off it.
    const std::unique_ptr<OXADatabase> removed =
        previous ? previous->TakeNextDatabase() : std::move(myFirstDatabase);
    if (previous)
        previous->SetNextDatabase(std::move(next));
    else
        myFirstDatabase = std::move(next);
    --myDatabaseCount;
    return true;
}

bool OXADatabaseManager::RemoveDatabase(const OXAString& name_i)
{
    OXADatabase* table = FindDatabaseByName(name_i);
    return table ? RemoveDatabase(table) : false;
}

bool OXADatabaseManager::RemoveAllDatabases()
{
    // Has to run while connected, since freeing the tables frees their statements. Pointers that
    // OpenDatabase handed out end here.
    if (!myConnected)
        return false;
    CloseAllDatabases();
    myFirstDatabase.reset();
    myDatabaseCount = 0;
    return true;
}
