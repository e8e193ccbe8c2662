/*
 * Keeps ODBC connections open for reuse, each with the table shapes, table names and prepared
 * statements learned on it. Take removes an idle connection with a matching key from the pool, the
 * borrower then holds it alone, and Return puts it back or closes it. Statements are borrowed in a
 * similar way through LendPrepared and ReturnPrepared, with a generation number showing whether
 * the cache was flushed meanwhile. The mutex guards the pool's lists but not the knowledge inside
 * a connection.
 */
#include "OXADatabaseConnectionPool.h"

#include <sqlext.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Schema knowledge

const OXADatabaseTableShape* OXADatabaseSchemaKnowledge::FindShape(OXAUInt32 tableID_i,
                                                                  const OXAString& uniqueIDFieldName_i) const
{
    // While shapes are held back, lookups miss although the entries stay stored, and StoreShape
    // refuses new ones.
    if (myHoldsShapesBack)
        return nullptr;
    for (const Entry& entry : myShapes) {
        if (entry.tableID == tableID_i &&
            entry.shape.uniqueIDFieldName.CompareTo(uniqueIDFieldName_i, kOXAIgnoreCase) == kOXAEqual)
            return &entry.shape;
    }
    return nullptr;
}

OXADatabaseTableShape* OXADatabaseSchemaKnowledge::FindShape(OXAUInt32 tableID_i,
                                                            const OXAString& uniqueIDFieldName_i)
{
    return const_cast<OXADatabaseTableShape*>(
        static_cast<const OXADatabaseSchemaKnowledge*>(this)->FindShape(tableID_i, uniqueIDFieldName_i));
}

// Returns the serial given to the stored shape, or 0 if nothing was stored. Replacing a shape also
// takes a new serial, so an old shape and its successor can be told apart by number.
OXAUInt32 OXADatabaseSchemaKnowledge::StoreShape(OXAUInt32 tableID_i, OXADatabaseTableShape shape_i)
{
    if (myHoldsShapesBack || !myKeepsShapes)
        return 0;
    shape_i.serial = ++myLastSerial;
    for (Entry& entry : myShapes) {
        if (entry.tableID == tableID_i &&
            entry.shape.uniqueIDFieldName.CompareTo(shape_i.uniqueIDFieldName, kOXAIgnoreCase) == kOXAEqual) {
            entry.shape = std::move(shape_i);
            return entry.shape.serial;
        }
    }
    // Appending can relocate the vector, so a pointer from an earlier FindShape must not be used
    // after this.
    myShapes.push_back(Entry{tableID_i, std::move(shape_i)});
    return myShapes.back().shape.serial;
}

void OXADatabaseSchemaKnowledge::ForgetTable(OXAUInt32 tableID_i)
{
    // One table can have several entries, one per unique ID field. Walking backwards means an
    // erase shifts only entries already checked.
    for (size_t i = myShapes.size(); i-- > 0;) {
        if (myShapes[i].tableID == tableID_i)
            myShapes.erase(myShapes.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void OXADatabaseSchemaKnowledge::ForgetAll()
{
    FreePrepared();
    myShapes.clear();
    myTableNames.clear();
    myHasTableNames = false;
}

void OXADatabaseSchemaKnowledge::SetTableNames(std::vector<OXAString> names_i)
{
    if (!myKeepsShapes)
        return;
    myTableNames = std::move(names_i);
    myHasTableNames = true;
}

SQLHSTMT OXADatabaseSchemaKnowledge::FindPrepared(const OXAString& sql_i) const
{
    for (const Prepared& prepared : myPrepared)
        if (prepared.sql == sql_i)
            return prepared.statement;
    return SQL_NULL_HSTMT;
}

// On true the cache owns the handle. On false it stays with the caller, which must free it, as
// ReturnPrepared does.
bool OXADatabaseSchemaKnowledge::KeepPrepared(const OXAString& sql_i, SQLHSTMT statement_i)
{
    if (!myKeepsShapes)
        return false;
    // When full, the entry at the front, the one kept longest ago, is freed to make room.
    if (myPrepared.size() >= kMaximumPrepared) {
        SQLFreeHandle(SQL_HANDLE_STMT, myPrepared.front().statement);
        myPrepared.erase(myPrepared.begin());
    }
    myPrepared.push_back(Prepared{sql_i, statement_i});
    return true;
}

void OXADatabaseSchemaKnowledge::FreePrepared(const OXAString& sql_i)
{
    for (size_t i = 0; i < myPrepared.size(); ++i) {
        if (myPrepared[i].sql == sql_i) {
            SQLFreeHandle(SQL_HANDLE_STMT, myPrepared[i].statement);
            myPrepared.erase(myPrepared.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void OXADatabaseSchemaKnowledge::FreePrepared()
{
    for (const Prepared& prepared : myPrepared)
        SQLFreeHandle(SQL_HANDLE_STMT, prepared.statement);
    myPrepared.clear();
    // Lent statements are not in the list and so escape this flush. The new generation catches
    // them later: one lent at generation 4 comes back when the count is 5, and ReturnPrepared
    // frees it.
    ++myGeneration;
}

// Takes the entry out of the cache, so neither eviction nor a flush can free a handle in use. The
// generation is set even on a miss.
SQLHSTMT OXADatabaseSchemaKnowledge::LendPrepared(const OXAString& sql_i, OXAUInt32& generation_o)
{
    generation_o = myGeneration;
    for (size_t i = 0; i < myPrepared.size(); ++i) {
        if (myPrepared[i].sql == sql_i) {
            const SQLHSTMT statement = myPrepared[i].statement;
            myPrepared.erase(myPrepared.begin() + static_cast<std::ptrdiff_t>(i));
            return statement;
        }
    }
    return SQL_NULL_HSTMT;
}

void OXADatabaseSchemaKnowledge::ReturnPrepared(const OXAString& sql_i, SQLHSTMT statement_i, OXAUInt32 generation_i,
                                                bool reusable_i)
{
    // KeepPrepared is tested last because it stores the handle; by then the statement is known to
    // be reusable and of the current generation.
    if (!reusable_i || generation_i != myGeneration || !KeepPrepared(sql_i, statement_i))
        SQLFreeHandle(SQL_HANDLE_STMT, statement_i);
}

// ---------------------------------------------------------------------------
// The pool

OXADatabaseConnectionPool& OXADatabaseConnectionPool::OfProcess()
{
    // Built on the first call; its destructor closes the idle connections at process exit.
    static OXADatabaseConnectionPool thePool;
    return thePool;
}

OXADatabaseConnectionPool::~OXADatabaseConnectionPool()
{
    CloseAll();
}

// Handles go from the inside out: statements first, then the disconnect, the connection handle and
// the environment, since ODBC refuses to free a parent that still has active children. Cleared
// handles make a second call find nothing left to free.
void OXADatabaseConnectionPool::Close(OXADatabaseKeptConnection& connection_i)
{
    connection_i.knowledge.FreePrepared();
    if (connection_i.stampStatement) {
        SQLFreeHandle(SQL_HANDLE_STMT, connection_i.stampStatement);
        connection_i.stampStatement = nullptr;
    }
    if (connection_i.connection) {
        SQLDisconnect(connection_i.connection);
        SQLFreeHandle(SQL_HANDLE_DBC, connection_i.connection);
        connection_i.connection = nullptr;
    }
    if (connection_i.environment) {
        SQLFreeHandle(SQL_HANDLE_ENV, connection_i.environment);
        connection_i.environment = nullptr;
    }
}

// Returns null if no idle connection has the key. The search runs from the back and goes on after
// a match, so that connections from another process are all sorted out on the way.
std::unique_ptr<OXADatabaseKeptConnection> OXADatabaseConnectionPool::Take(const std::string& key_i)
{
    const pid_t process = getpid();
    std::lock_guard<std::mutex> hold(myLock);
    std::unique_ptr<OXADatabaseKeptConnection> found;
    for (size_t i = myIdle.size(); i-- > 0;) {
        // After a fork the child shares the parent's sockets, and disconnecting here would disturb
        // the parent's session. Such connections are set aside instead of closed.
        if (myIdle[i]->process != process) {
            myInherited.push_back(std::move(myIdle[i]));
            myIdle.erase(myIdle.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (!found && myIdle[i]->key == key_i) {
            found = std::move(myIdle[i]);
            myIdle.erase(myIdle.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return found;
}

void OXADatabaseConnectionPool::Return(std::unique_ptr<OXADatabaseKeptConnection> connection_i)
{
    if (!connection_i)
        return;
    std::unique_ptr<OXADatabaseKeptConnection> closed;
    {
        std::lock_guard<std::mutex> hold(myLock);
        if (connection_i->process != getpid()) {
            myInherited.push_back(std::move(connection_i));
            return;
        }
        bool duplicate = false;
        // At most one idle connection is kept per key. If one is already waiting, the connection
        // being returned is the one closed.
        for (const auto& idle : myIdle)
            duplicate = duplicate || idle->key == connection_i->key;
        if (duplicate) {
            closed = std::move(connection_i);
        } else {
            myIdle.push_back(std::move(connection_i));
            // Over the limit, the connection at the front, idle the longest, is dropped.
            if (myIdle.size() > kMaximumIdle) {
                closed = std::move(myIdle.front());
                myIdle.erase(myIdle.begin());
            }
        }
    }
    // Outside the lock: a disconnect may wait on the driver.
    if (closed)
        Close(*closed);
}

void OXADatabaseConnectionPool::CloseAll()
{
    // Swapping the list out lets the closing run without the lock, and the inner block must
    // release it before the loop locks the same non-recursive mutex again.
    std::vector<std::unique_ptr<OXADatabaseKeptConnection>> idle;
    {
        std::lock_guard<std::mutex> hold(myLock);
        idle.swap(myIdle);
    }
    const pid_t process = getpid();
    for (auto& connection : idle) {
        if (connection->process == process) {
            Close(*connection);
        } else {
            std::lock_guard<std::mutex> hold(myLock);
            myInherited.push_back(std::move(connection));
        }
    }
}

// Connections from another process still count here until Take or CloseAll moves them aside.
size_t OXADatabaseConnectionPool::GetIdleCount() const
{
    std::lock_guard<std::mutex> hold(myLock);
    return myIdle.size();
}
