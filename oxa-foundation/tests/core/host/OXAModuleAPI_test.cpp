/*
 * Pins down the module interface at two moments: while compiling and when the tests run. The
 * static assertions stop the build if the layout of the shared records or the value of a chosen
 * code changes, so a module built earlier cannot silently disagree with the host. The two tests
 * then cover what is checked at run time: that no code occurs twice within its table, and that a
 * new connection record starts with nothing set. The tests share no state and can run in any
 * order.
 */
#include "OXAModuleAPI.h"

#include "OXAModuleConnectionInfo.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <type_traits>
#include <vector>

namespace {

// The record crosses between separately built files: plain data, fields in
// the agreed order at the platform's natural offsets.
static_assert(std::is_standard_layout_v<_OXAAPI_ModuleProcessingInfo>);
// Trivially copyable means a plain byte copy yields a valid record, with no constructor or
// destructor that one side would have to run for the other.
static_assert(std::is_trivially_copyable_v<_OXAAPI_ModuleProcessingInfo>);
static_assert(std::is_standard_layout_v<_OXAAPI_ThreadStart>);
static_assert(std::is_trivially_copyable_v<_OXAAPI_ThreadStart>);
static_assert(offsetof(_OXAAPI_ModuleProcessingInfo, version_i) == 0);
// Fields start 8 bytes apart even where one is narrower, the gap being padding. Inserting or
// reordering a field moves the later offsets and breaks modules already built.
static_assert(offsetof(_OXAAPI_ModuleProcessingInfo, connID_i) == 8);
static_assert(offsetof(_OXAAPI_ModuleProcessingInfo, message_i) == 16);
static_assert(offsetof(_OXAAPI_ModuleProcessingInfo, OXAServerSupportFunction) == 24);
static_assert(offsetof(_OXAAPI_ModuleProcessingInfo, OXADatabaseSupportFunction) == 32);
static_assert(offsetof(_OXAAPI_ModuleProcessingInfo, OXAServerAllocateMemory) == 40);
static_assert(offsetof(_OXAAPI_ModuleProcessingInfo, OXAServerDeallocateMemory) == 48);
// The last field starts at 48 and takes 8 bytes, giving 56. A field appended at the end would
// leave every offset above intact and be caught only here.
static_assert(sizeof(_OXAAPI_ModuleProcessingInfo) == 56);

// Codes are the four letters, most significant first.
static_assert(kOXAMessageProcessTag == 0x4D546167u);
// Read byte by byte, 0x4D 0x49 0x6E 0x69 is 'M' 'I' 'n' 'i'.
static_assert(kOXAMessageInitialize == 0x4D496E69u);
static_assert(kOXAServerGetPageID == 0x4F584144u);
// A plain number rather than four letters: 1 in the top byte, zeros below.
static_assert(kOXAModuleInterfaceVersion == 0x01000000u);

// Each table is compared only with itself, so a code used in two different tables passes.
TEST(OXAModuleAPITest, CodesWithinEachTableAreDistinct)
{
    const std::vector<OXAUInt32> server = {
        kOXAServerGetTag, kOXAServerGetTagBody, kOXAServerGetTagParameter, kOXAServerGetTagParameterByIndex,
        kOXAServerGetTagParameterCount, kOXAServerGetPageID, kOXAServerSetErrorInformation, kOXAServerGetActionName,
        kOXAServerWriteToServer, kOXAServerSetPageVariable, kOXAServerGetPageVariable,
        kOXAServerGetPageVariableByIndex, kOXAServerGetPageVariableCount, kOXAServerGetCookie,
        kOXAServerGetCGIEnvironmentVariable, kOXAServerGetPathArgument, kOXAServerGetPathArgumentByIndex,
        kOXAServerGetPathArgumentCount, kOXAServerGetPostArgument, kOXAServerGetPostArgumentByIndex,
        kOXAServerGetPostArgumentCount, kOXAServerGetVirtualHost, kOXAServerSetHTTPResponseStatus,
        kOXAServerSetHTTPResponseHeader, kOXAServerSetHTTPResponseURI, kOXAServerGetVirtualRootPath,
        kOXAServerGetURLPath, kOXAServerGetURLParentFolderPath, kOXAServerRegisterModuleName,
        kOXAServerRegisterModuleVersion, kOXAServerRegisterModuleAuthor, kOXAServerRegisterModuleDeveloperID,
        kOXAServerRegisterModuleVersionTrackerURL, kOXAServerRegisterForTag, kOXAServerUnregisterForTag,
        kOXAServerRegisterForAction, kOXAServerUnregisterForAction, kOXAServerSetPreference,
        kOXAServerGetPreference, kOXAServerRemovePreference, kOXAServerGetAdminDomainName,
        kOXAServerGetAdminRegionPath, kOXAServerGetDefaultLanguage, kOXAServerGetModulePath,
        kOXAServerGetModuleParentFolderPath, kOXAServerGetRegionDataFolderPath, kOXAServerMapURLToPhysicalPath,
        kOXAServerVerifyRegionContainsFile, kOXAServerWriteToLog, kOXAServerGetLogFilePath,
        kOXAServerStartThread, kOXAServerIncThreadCount, kOXAServerDecThreadCount, kOXAServerValidateServerLogin,
        kOXAServerValidateDomainLogin, kOXAServerNormalizeString, kOXAServerGetPHPExample};
    const std::vector<OXAUInt32> database = {
        kOXADBInitialize, kOXADBTerminate, kOXADBGetODBCSupportFlags, kOXADBGetODBCCursorFlags,
        kOXADBGetODBCFieldTypeCount, kOXADBGetODBCFieldTypeInfoByIndex, kOXADBGetODBCFieldTypeInfo,
        kOXADBGetODBCFieldTypeInfoByName, kOXADBGetDatabaseCount, kOXADBGetDatabaseNameByIndex,
        kOXADBGetDatabaseName, kOXADBCreateDatabase, kOXADBDeleteDatabase, kOXADBOpenDatabase,
        kOXADBCloseDatabase, kOXADBGetErrorInfo, kOXADBSetLocking, kOXADBGetFieldCount, kOXADBGetFieldInfoByIndex,
        kOXADBGetFieldInfo, kOXADBAddField, kOXADBDeleteField, kOXADBGetFieldValue, kOXADBSetFieldValue,
        kOXADBCreateRecord, kOXADBAddRecord, kOXADBUpdateRecord, kOXADBDeleteRecord, kOXADBDeleteAllRecords,
        kOXADBGetRecordCount, kOXADBExecuteSearch, kOXADBClearSearchResults, kOXADBGetResultCount,
        kOXADBMoveFirstRecord, kOXADBMoveLastRecord, kOXADBMovePrevRecord, kOXADBMoveNextRecord, kOXADBMoveToRecord,
        kOXADBJump, kOXADBImport, kOXADBExport};
    const std::vector<OXAUInt32> messages = {kOXAMessageInitialize,     kOXAMessageProcessTag,
                                             kOXAMessageProcessAction,  kOXAMessageGetPreferences,
                                             kOXAMessageSetPreferences, kOXAMessageTerminate};
    // The lists are typed by hand, so a new selector must be added to its list and the count
    // raised with it.
    EXPECT_EQ(server.size(), 57u); // every server selector
    EXPECT_EQ(database.size(), 41u); // every database selector
    // A set drops repeats: if two of the 57 server codes were equal, it would hold 56 and the
    // sizes would differ.
    for (const std::vector<OXAUInt32>* table : {&server, &database, &messages})
        EXPECT_EQ(std::set<OXAUInt32>(table->begin(), table->end()).size(), table->size());
}

TEST(OXAModuleAPITest, ConnectionRecordStartsEmpty)
{
    // Declared without braces on purpose of the check: empty braces could zero members that the
    // type itself leaves uninitialised.
    _OXAModuleConnectionInfo connection;
    // Zero matches neither of the message codes pinned above, so a fresh record cannot pass for
    // one of those calls.
    EXPECT_EQ(connection.message, 0u);
    EXPECT_EQ(connection.moduleProxy, nullptr);
    EXPECT_EQ(connection.domainPreferences, nullptr);
    EXPECT_EQ(connection.regionPreferences, nullptr);
    EXPECT_EQ(connection.tagProcessingInfo, nullptr);
    EXPECT_EQ(connection.actionProcessingInfo, nullptr);
    EXPECT_EQ(connection.postArgumentsList, nullptr);
    EXPECT_EQ(connection.db, nullptr);
    EXPECT_TRUE(connection.output.IsEmpty());
}

} // namespace
