// OXAODBCStatementObserver: told of every SQL text that the database engine
// sends to the driver, with the driver's answer. Tests use it to check the
// exact SQL; a manager passes its observer to each of its tables.
//
// Execute is the one road by which the engine runs an SQL text: it sends the
// text with its exact length (never cut at a NUL byte) and then tells the
// observer, when there is one; ExecutePrepared is the same for a statement
// prepared earlier. The observer is not owned and must outlive
// whoever holds it; it is called on the thread that runs the statement.
#ifndef OXAODBCSTATEMENTOBSERVER_H
#define OXAODBCSTATEMENTOBSERVER_H

#include "OXAString.h"
#include "OXATypes.h"

#include <sql.h>

class OXAODBCStatementObserver
{
public:
    virtual ~OXAODBCStatementObserver();

    virtual void StatementExecuted(const OXAString& sql_i, SQLRETURN result_i) = 0;

    // SQLExecDirect of the text on the statement; the driver's answer.
    static SQLRETURN Execute(OXAODBCStatementObserver* observer_i, SQLHSTMT statement_i, const OXAString& sql_i);
    // SQLExecute of a statement prepared from the text (its parameters
    // bound); the observer is told the text with its "?" parameters.
    static SQLRETURN ExecutePrepared(OXAODBCStatementObserver* observer_i, SQLHSTMT statement_i,
                                     const OXAString& sql_i);

    static bool Succeeded(SQLRETURN result_i) { return result_i == SQL_SUCCESS || result_i == SQL_SUCCESS_WITH_INFO; }
};

#endif
