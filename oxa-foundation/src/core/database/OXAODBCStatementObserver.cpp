/*
 * Runs ODBC statements, directly or prepared, and reports each to an optional observer with its
 * SQL text and result before handing that result back unchanged.
 */
#include "OXAODBCStatementObserver.h"

OXAODBCStatementObserver::~OXAODBCStatementObserver() = default;

SQLRETURN OXAODBCStatementObserver::Execute(OXAODBCStatementObserver* observer_i, SQLHSTMT statement_i,
                                            const OXAString& sql_i)
{
    SQLRETURN result = SQLExecDirect(statement_i, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql_i.GetCStringAccess())),
                                     static_cast<SQLINTEGER>(sql_i.GetLength()));
    // Failures are reported too; a null observer skips only the report.
    if (observer_i)
        observer_i->StatementExecuted(sql_i, result);
    return result;
}

SQLRETURN OXAODBCStatementObserver::ExecutePrepared(OXAODBCStatementObserver* observer_i, SQLHSTMT statement_i,
                                                    const OXAString& sql_i)
{
    // sql_i serves the report alone; the handle already carries the prepared statement.
    const SQLRETURN result = SQLExecute(statement_i);
    if (observer_i)
        observer_i->StatementExecuted(sql_i, result);
    return result;
}
