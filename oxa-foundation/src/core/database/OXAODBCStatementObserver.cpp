#include "OXAODBCStatementObserver.h"

OXAODBCStatementObserver::~OXAODBCStatementObserver() = default;

SQLRETURN OXAODBCStatementObserver::Execute(OXAODBCStatementObserver* observer_i, SQLHSTMT statement_i,
                                            const OXAString& sql_i)
{
    SQLRETURN result = SQLExecDirect(statement_i, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql_i.GetCStringAccess())),
                                     static_cast<SQLINTEGER>(sql_i.GetLength()));
    if (observer_i)
        observer_i->StatementExecuted(sql_i, result);
    return result;
}
