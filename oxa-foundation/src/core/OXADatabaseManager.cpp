/*
 * Keeps the data source and login it is given but opens no connection: the count is 0 and a lookup
 * gives null, so callers must test it.
 */
#include "OXADatabaseManager.h"

OXADatabaseManager::OXADatabaseManager(const OXAString& dataSource_i, const OXAString& user_i,
                                       const OXAString& password_i)
    : myDataSource(dataSource_i), myUser(user_i), myPassword(password_i)
{
}

OXADatabaseManager::~OXADatabaseManager() = default;

// Never connected in this build.
OXAUInt32 OXADatabaseManager::GetDatabaseCount()
{
    return 0;
}

OXADatabase* OXADatabaseManager::FindDatabaseByName(const OXAString&)
{
    return nullptr;
}
