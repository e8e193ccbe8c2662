/*
 * Starts the database services with the connection parameters read from the tag, and keeps the
 * resulting status for the caller, since a constructor returns none.
 */
#include "DatabaseSession.h"

namespace {

OXAString GetParameter(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString());
    return value;
}

} // namespace

DatabaseServices::DatabaseServices(OXAModuleInfo* info_i) : myInfo(info_i)
{
    myStatus = OXAGlueDBInitialize(info_i, GetParameter(info_i, "odbcDataSource"),
                                   GetParameter(info_i, "odbcUsername"), GetParameter(info_i, "odbcPassword"));
}
