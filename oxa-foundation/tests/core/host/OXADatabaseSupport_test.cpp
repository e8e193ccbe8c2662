// The database services as a module calls them: the dispatcher with a
// connection record as the module proxy fills it, on a temporary
// installation whose region keeps its tables in the SQLite file of its "DB"
// data folder.
#include "OXADatabaseSupport.h"

#include "ConsoleActionProcessor.h"
#include "ConsoleWebPageProcessor.h"
#include "OXAActionProcessingInfo.h"
#include "OXADatabase.h"
#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseManager.h"
#include "OXAModuleConnectionInfo.h"
#include "OXAModuleHostTestSupport.h"
#include "OXAPreferences.h"
#include "OXATagProcessingInfo.h"
#include "TOXANameValuePairList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kSystemSQLiteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
// The same host is written out again in the HTTP_HOST field of SetUp and in the progress message
// that ExportThenImportInsideTheRegion looks for, so the three must change together.
constexpr char kHost[] = "www.example.test";

// Built from pointer and length, so a NUL inside the text does not cut it short.
std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// Turns a status into its four characters, highest byte first, so that a failed comparison prints
// a readable code: 0x4D495074 becomes "MIPt". Zero gets a text of its own, since it would
// otherwise be four NUL characters.
std::string Code(OXAUInt32 status_i)
{
    if (status_i == 0)
        return "0";
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8)
        code += static_cast<char>((status_i >> shift) & 0xFF);
    return code;
}

// Packs a descriptor as the field services take it in the value word: Kind(6, 40) is 0x00060028.
// The length is not masked, so one above 65535 would run into the kind.
constexpr OXAUInt32 Kind(OXAUInt8 kind_i, OXAUInt32 length_i = 0)
{
    return (static_cast<OXAUInt32>(kind_i) << 16) | length_i;
}

// The selectors of the table services: everything but 'MIni' and 'MTrm'.
const std::vector<OXAAPI_DatabaseFunction> kTableServices = {
    kOXADBGetODBCSupportFlags, kOXADBGetODBCCursorFlags, kOXADBGetODBCFieldTypeCount,
    kOXADBGetODBCFieldTypeInfoByIndex, kOXADBGetODBCFieldTypeInfo, kOXADBGetODBCFieldTypeInfoByName,
    kOXADBGetDatabaseCount, kOXADBGetDatabaseNameByIndex, kOXADBGetDatabaseName, kOXADBCreateDatabase,
    kOXADBDeleteDatabase, kOXADBOpenDatabase, kOXADBCloseDatabase, kOXADBGetErrorInfo, kOXADBSetLocking,
    kOXADBGetFieldCount, kOXADBGetFieldInfoByIndex, kOXADBGetFieldInfo, kOXADBAddField, kOXADBDeleteField,
    kOXADBGetFieldValue, kOXADBGetFieldValues, kOXADBSetFieldValue, kOXADBCreateRecord, kOXADBAddRecord, kOXADBUpdateRecord,
    kOXADBDeleteRecord, kOXADBDeleteAllRecords, kOXADBGetRecordCount, kOXADBExecuteSearch,
    kOXADBClearSearchResults, kOXADBGetResultCount, kOXADBMoveFirstRecord, kOXADBMoveLastRecord,
    kOXADBMovePrevRecord, kOXADBMoveNextRecord, kOXADBMoveToRecord, kOXADBJump, kOXADBImport, kOXADBExport};

// Plays the part of the host during a tag message: it loads a page, makes the tag's processing
// info and fills one connection record from both. The helpers below go through the dispatcher with
// that record, and RequestManager() gives the tests a direct view of the manager the calls worked
// on.
class OXADatabaseSupportTest : public OXAModuleHostTest
{
protected:
    void SetUp() override
    {
        OXAModuleHostTest::SetUp();
        // The driver has to be in the Modules folder before a test connects with no data source
        // named, because the SQLite file is then opened through it.
        std::filesystem::create_symlink(kSystemSQLiteDriver, Modules() + "/libsqlite3odbc.dylib");
        Install("oxatest-module.so");
        Manager().AckowledgeAllModulesOnDisk();
        myProxy = Proxy("oxatest-module.so");
        // A fatal failure in SetUp keeps the test body from running but not TearDown, which
        // therefore may meet myPage and myTag while they are still null; resetting them is
        // harmless then.
        ASSERT_NE(nullptr, myProxy);
        std::filesystem::create_directories(WebRoot());
        std::ofstream(WebRoot() + "/page.oxa") << "page";

        myPage = ConsoleWebPageProcessor::Load(Core(), OXAFolderSpecification(WebRoot().c_str()), kHost, "/page.oxa");
        myPage->SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName, "/page.oxa");
        myPage->AddHTMLRequestFields("HTTP_HOST: www.example.test\n");
        myTag = std::make_unique<OXATagProcessingInfo>(Core(), *myPage, myPage->GetDomainPreferences(),
                                                       myPage->GetRegionPreferences());
        // This name comes back in the progress message of an import, where the transfer test looks
        // for it.
        myTag->myTag = OXATag("oxaStore");
        // The message decides which services are open: with a tag message the table services work
        // on the request's manager, while PrivateManagersRefuseTableServices shows them refused
        // under four other messages.
        myConnection.message = kOXAMessageProcessTag;
        myConnection.moduleProxy = myProxy;
        myConnection.domainPreferences = &myPage->GetDomainPreferences();
        myConnection.regionPreferences = &myPage->GetRegionPreferences();
        myConnection.tagProcessingInfo = myTag.get();
        // The record holds plain pointers into myPage and myTag and owns none of them, so no call
        // may be made through it after TearDown has released those two.
        myConnection.db = &myTag->GetDatabaseManager();
    }

    // The tag's info was built on references to the page and its preferences, so it goes first,
    // then the page, and the host that both were made from goes last.
    void TearDown() override
    {
        myTag.reset();
        myPage.reset();
        OXAModuleHostTest::TearDown();
    }

    std::string WebRoot() const { return myInstallation / "htdocs"; }
    OXARegionPreferences& PageRegion() { return myPage->GetRegionPreferences(); }
    OXADatabaseManager& RequestManager() { return myTag->GetDatabaseManager(); }
    std::string DataFolder() { return Text(myTag->GetDataFolderPath(OXAProcessorBase::kRegionDataFolder)); }
    std::string DatabaseFolder() { return Text(myTag->GetDataFolderPath(OXAProcessorBase::kDatabaseDataFolder)); }

    // The arguments stand in the dispatcher's own order, and those left out are null. A test can
    // thus leave out a pointer on purpose to see the service refuse it.
    OXAAPI_Status Call(OXAAPI_DatabaseFunction selector_i, OXAUInt32* dbRef_i = nullptr, void* data1_i = nullptr,
                       OXAUInt32* data1Size_i = nullptr, void* data2_i = nullptr, OXAUInt32* data2Size_i = nullptr,
                       OXAUInt32* value_i = nullptr)
    {
        return CallIn(myConnection, selector_i, dbRef_i, data1_i, data1Size_i, data2_i, data2Size_i, value_i);
    }
    // Takes the connection record as an argument so that tests can also call with a private
    // manager or as an action; Call() is the same thing with the fixture's tag record.
    static OXAAPI_Status CallIn(_OXAModuleConnectionInfo& connection_i, OXAAPI_DatabaseFunction selector_i,
                                OXAUInt32* dbRef_i = nullptr, void* data1_i = nullptr,
                                OXAUInt32* data1Size_i = nullptr, void* data2_i = nullptr,
                                OXAUInt32* data2Size_i = nullptr, OXAUInt32* value_i = nullptr)
    {
        return OXADatabaseSupportFunctionProc(&connection_i, selector_i, dbRef_i, data1_i, data1Size_i, data2_i,
                                              data2Size_i, value_i);
    }

    // A service taking a text in data1 (and the reference and value words).
    OXAAPI_Status CallText(OXAAPI_DatabaseFunction selector_i, const std::string& text_i, OXAUInt32* dbRef_i = nullptr,
                           OXAUInt32* value_i = nullptr)
    {
        // The service takes a writable pointer, hence the copy. The size counts the characters
        // without a NUL, and an empty text still gives a non-null pointer with size 0, which is
        // not the same request as no data at all.
        std::string text = text_i;
        OXAUInt32 size = static_cast<OXAUInt32>(text.size());
        return Call(selector_i, dbRef_i, text.data(), &size, nullptr, nullptr, value_i);
    }

    // Two commas make the three empty parts of source, user and password, which connects to the
    // SQLite file of the region. As a call on a connected manager answers 0 at once, a test may
    // connect more than once. A failed ASSERT leaves just this helper, not the test that called
    // it.
    void Connect() { ASSERT_EQ("0", Code(CallText(kOXADBInitialize, ",,"))); }

    // Connects and opens (making it) a table; its identifier.
    OXAUInt32 Open(const std::string& name_i)
    {
        // EXPECT is used below because ASSERT needs a function returning void. If the opening
        // fails, the failure is recorded and whatever the identifier word holds is returned.
        Connect();
        OXAUInt32 id = 0;
        OXAUInt32 mode = 0;
        EXPECT_EQ("0", Code(CallText(kOXADBOpenDatabase, name_i, &id, &mode)));
        return id;
    }

    // The descriptor travels in the value word. The words passed are this helper's own copies, so
    // nothing the service writes into them reaches the caller.
    void AddField(OXAUInt32 id_i, const std::string& name_i, OXAUInt32 descriptor_i)
    {
        OXAUInt32 id = id_i;
        ASSERT_EQ("0", Code(CallText(kOXADBAddField, name_i, &id, &descriptor_i))) << name_i;
    }

    // The field name goes in data1, the value in data2 and the buffer type in the value word.
    // Identifier, size and type are copies, so a changed size word is not seen by the caller;
    // GetValue differs in this.
    OXAAPI_Status SetValue(OXAUInt32 id_i, const std::string& field_i, OXAUInt32 bufferType_i, void* buffer_i,
                           OXAUInt32 size_i)
    {
        std::string field = field_i;
        OXAUInt32 fieldSize = static_cast<OXAUInt32>(field.size());
        return Call(kOXADBSetFieldValue, &id_i, field.data(), &fieldSize, buffer_i, &size_i, &bufferType_i);
    }
    OXAAPI_Status SetText(OXAUInt32 id_i, const std::string& field_i, const std::string& text_i)
    {
        std::string text = text_i;
        return SetValue(id_i, field_i, kOXABufferTypeText, text.data(), static_cast<OXAUInt32>(text.size()));
    }
    // The size is taken by reference because it works both ways: the room in the buffer on the way
    // in, the length or the size needed on the way out.
    OXAAPI_Status GetValue(OXAUInt32 id_i, const std::string& field_i, OXAUInt32 bufferType_i, void* buffer_i,
                           OXAUInt32& size_io)
    {
        std::string field = field_i;
        OXAUInt32 fieldSize = static_cast<OXAUInt32>(field.size());
        return Call(kOXADBGetFieldValue, &id_i, field.data(), &fieldSize, buffer_i, &size_io, &bufferType_i);
    }
    // A failure comes back as text, such as "status MUnF", so one comparison covers value and
    // status. The buffer has room for 255 characters and a NUL; longer values need GetValue with a
    // larger buffer.
    std::string GetText(OXAUInt32 id_i, const std::string& field_i)
    {
        char buffer[256] = {};
        OXAUInt32 size = sizeof buffer;
        const OXAAPI_Status status = GetValue(id_i, field_i, kOXABufferTypeText, buffer, size);
        return status == 0 ? std::string(buffer) : "status " + Code(status);
    }

    // Adds a record with these text values.
    void AddRecord(OXAUInt32 id_i, const std::vector<std::pair<std::string, std::string>>& values_i)
    {
        // The order matters: the values are set on the record that 'create' began, and it enters
        // the table with the 'add' at the end.
        ASSERT_EQ("0", Code(Call(kOXADBCreateRecord, &id_i)));
        for (const auto& value : values_i)
            ASSERT_EQ("0", Code(SetText(id_i, value.first, value.second))) << value.first;
        ASSERT_EQ("0", Code(Call(kOXADBAddRecord, &id_i)));
    }

    OXAModuleProxy* myProxy = nullptr;
    // Declared before the tag's info that refers to it, so that even without TearDown the members
    // would be destroyed in the right order, the info first.
    std::unique_ptr<ConsoleWebPageProcessor> myPage;
    std::unique_ptr<OXATagProcessingInfo> myTag;
    _OXAModuleConnectionInfo myConnection;
};

// A connection record of a message served with a private manager.
struct PrivateCall
{
    PrivateCall(OXAAPI_Message message_i, OXAModuleProxy* proxy_i, OXADomainPreferences& domain_i,
                OXARegionPreferences& region_i)
    {
        // There is no tag or action info in this record, and for 'MIni' and 'MTrm' no domain or
        // region either. This is why connecting during those two finds no folder for an SQLite
        // file.
        myConnection.message = message_i;
        myConnection.moduleProxy = proxy_i;
        myConnection.db = &myManager;
        if (message_i == kOXAMessageGetPreferences || message_i == kOXAMessageSetPreferences) {
            myConnection.domainPreferences = &domain_i;
            myConnection.regionPreferences = &region_i;
        }
        // Posted arguments go with 'MSPr' alone.
        if (message_i == kOXAMessageSetPreferences)
            myConnection.postArgumentsList = &myPosted;
    }
    OXADatabaseManager myManager{OXAString(), OXAString(), OXAString()};
    TOXANameValuePairList<OXAStringID, OXAString> myPosted;
    // The record points at the manager and list beside it, so a PrivateCall must be used in place:
    // a copy would still point into the one it was copied from.
    _OXAModuleConnectionInfo myConnection;
};

TEST_F(OXADatabaseSupportTest, NullConnectionAndUnknownSelectors)
{
    OXAUInt32 word = 7;
    // The connection is looked at before the selector: with a null connection even the unknown
    // "Nope" is answered MIPt, and MUnF comes only once there is a connection.
    EXPECT_EQ("MIPt", Code(OXADatabaseSupportFunctionProc(nullptr, kOXADBInitialize, nullptr, nullptr, nullptr,
                                                          nullptr, nullptr, nullptr)));
    EXPECT_EQ("MIPt", Code(OXADatabaseSupportFunctionProc(nullptr, OXA_FCC("Nope"), &word, nullptr, nullptr, nullptr,
                                                          nullptr, &word)));
    EXPECT_EQ("MUnF", Code(Call(OXA_FCC("Nope"))));
    // Server selectors are not database services.
    EXPECT_EQ("MUnF", Code(Call(kOXAServerGetTag)));
    // The word was handed over as both reference and value in the refused call and must come back
    // unchanged.
    EXPECT_EQ(7u, word);
}

// Outside 'MTag' and 'MAct' the manager is the proxy's private one: no table
// service reaches it, whatever the pointers hold, and 'MIni' is refused
// during the preference messages.
TEST_F(OXADatabaseSupportTest, PrivateManagersRefuseTableServices)
{
    // The refusal is the code of the message itself, so a table service called during 'MGPr'
    // answers "MGPr".
    for (OXAAPI_Message message : {kOXAMessageInitialize, kOXAMessageGetPreferences, kOXAMessageSetPreferences,
                                   kOXAMessageTerminate}) {
        PrivateCall call(message, myProxy, myPage->GetDomainPreferences(), PageRegion());
        for (OXAAPI_DatabaseFunction selector : kTableServices) {
            OXAUInt32 reference = 0;
            char text[16] = "People";
            OXAUInt32 size = sizeof text;
            OXAUInt32 value = 5;
            // The first call has null pointers throughout, the second has all of them filled. Both
            // get the same answer, which shows that the message is tested before the pointers:
            // otherwise the first would be MIPt.
            EXPECT_EQ(Code(message), Code(CallIn(call.myConnection, selector))) << Code(selector);
            EXPECT_EQ(Code(message), Code(CallIn(call.myConnection, selector, &reference, text, &size, text, &size,
                                                 &value)))
                << Code(selector);
            // A refused call must leave the words of the module as they were, and must not have
            // connected the private manager on the way.
            EXPECT_EQ(5u, value);
            EXPECT_EQ(0u, reference);
        }
        EXPECT_FALSE(call.myManager.IsConnected());
    }
    // During the preference messages connecting and disconnecting are refused as well, unlike
    // during 'MIni' and 'MTrm', which the next test covers.
    for (OXAAPI_Message message : {kOXAMessageGetPreferences, kOXAMessageSetPreferences}) {
        PrivateCall call(message, myProxy, myPage->GetDomainPreferences(), PageRegion());
        EXPECT_EQ(Code(message), Code(CallIn(call.myConnection, kOXADBInitialize)));
        EXPECT_EQ(Code(message), Code(CallIn(call.myConnection, kOXADBTerminate)));
    }
}

TEST_F(OXADatabaseSupportTest, InitializeAndTerminateDuringInitializeAndTerminate)
{
    for (OXAAPI_Message message : {kOXAMessageInitialize, kOXAMessageTerminate}) {
        PrivateCall call(message, myProxy, myPage->GetDomainPreferences(), PageRegion());
        // Terminate answers 0 although nothing was ever connected.
        EXPECT_EQ("0", Code(CallIn(call.myConnection, kOXADBTerminate)));
        // No region, so no folder: the SQLite file is not made anywhere.
        EXPECT_EQ("MOCF", Code(CallIn(call.myConnection, kOXADBInitialize)));
        EXPECT_FALSE(call.myManager.IsConnected());
        // The size is 4 here because sizeof counts the NUL too, but the text still has two parts.
        // The answer is MOIn and not the MOCF of the call before, so the connection data is
        // checked before a folder is looked for.
        char text[] = "a,b";
        OXAUInt32 size = sizeof text;
        EXPECT_EQ("MOIn", Code(CallIn(call.myConnection, kOXADBInitialize, nullptr, text, &size)));
    }
    // The region of the page was given to PrivateCall, but for these two messages it is not put
    // into the record, so its database path must still be empty.
    EXPECT_TRUE(PageRegion().GetRegionDatabasePath().IsEmpty());
}

TEST_F(OXADatabaseSupportTest, NullPointersAndUnknownIdentifiers)
{
    const OXAUInt32 id = Open("People");
    OXAUInt32 reference = id;
    // People is the one table this test has opened, so the next number is an identifier without a
    // table.
    OXAUInt32 badReference = id + 1;
    char text[32] = "People";
    OXAUInt32 size = sizeof text;
    OXAUInt32 value = 0;
    // One row is one call. In the MIPt rows a pointer the service needs is null, while others may
    // be filled, so that the refusal can be traced to that pointer; the two words at the top serve
    // as a valid and an unknown identifier.
    struct Case
    {
        OXAAPI_DatabaseFunction selector;
        OXAUInt32* dbRef;
        void* data1;
        OXAUInt32* data1Size;
        void* data2;
        OXAUInt32* data2Size;
        OXAUInt32* value;
        const char* expected;
    };
    // Two rows are easy to misread: the creation has a text but no size for it, and the export has
    // a path but no field list, so asking for all fields takes an empty list rather than a null
    // one.
    const std::vector<Case> cases = {
        {kOXADBGetODBCSupportFlags, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "MIPt"},
        {kOXADBGetDatabaseNameByIndex, nullptr, text, &size, nullptr, nullptr, nullptr, "MIPt"},
        {kOXADBCreateDatabase, nullptr, text, nullptr, nullptr, nullptr, nullptr, "MIPt"},
        {kOXADBOpenDatabase, nullptr, text, &size, nullptr, nullptr, &value, "MIPt"},
        {kOXADBCloseDatabase, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "MIPt"},
        {kOXADBGetFieldValue, &reference, text, &size, text, nullptr, &value, "MIPt"},
        {kOXADBSetFieldValue, &reference, text, &size, nullptr, &size, &value, "MIPt"},
        {kOXADBGetFieldValues, &reference, text, &size, text, &size, nullptr, "MIPt"},
        {kOXADBMoveToRecord, &reference, text, &size, nullptr, nullptr, nullptr, "MIPt"},
        {kOXADBImport, &reference, text, nullptr, nullptr, nullptr, &value, "MIPt"},
        {kOXADBExport, &reference, text, &size, nullptr, nullptr, &value, "MIPt"},
        // The pointer test comes before the identifier test.
        {kOXADBGetFieldCount, &badReference, nullptr, nullptr, nullptr, nullptr, nullptr, "MIPt"},
        {kOXADBGetFieldCount, &badReference, nullptr, nullptr, nullptr, nullptr, &value, "MDID"},
        {kOXADBMoveFirstRecord, &badReference, nullptr, nullptr, nullptr, nullptr, nullptr, "MDID"},
        {kOXADBCloseDatabase, &badReference, nullptr, nullptr, nullptr, nullptr, nullptr, "MDID"},
        {kOXADBGetFieldCount, &reference, nullptr, nullptr, nullptr, nullptr, &value, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Code(Call(c.selector, c.dbRef, c.data1, c.data1Size, c.data2, c.data2Size, c.value)))
            << Code(c.selector);
}

TEST_F(OXADatabaseSupportTest, InitializeTakesExactlyThreePartsTrimmed)
{
    // Two parts, four parts and, for the last two texts, a single one. The empty text is refused
    // here, while a call with no data pointer at all connects.
    for (const char* text : {"a,b", "a,b,c,d", "", "nothing"})
        EXPECT_EQ("MOIn", Code(CallText(kOXADBInitialize, text))) << text;
    // The refusal comes before anything is prepared: the region's database path, which a
    // successful connection fills in, is still empty.
    EXPECT_FALSE(RequestManager().IsConnected());
    EXPECT_TRUE(PageRegion().GetRegionDatabasePath().IsEmpty());

    // Three parts go to the manager without the blanks around them; a data
    // source that does not exist connects nothing.
    EXPECT_NE("0", Code(CallText(kOXADBInitialize, " \tno-such-source \r\n, user ,\n secret ")));
    EXPECT_FALSE(RequestManager().IsConnected());
    // The manager holds the trimmed name although connecting to it failed, so a stored source name
    // is no sign of a connection.
    EXPECT_EQ("no-such-source", Text(RequestManager().GetODBCDataSource()));
}

TEST_F(OXADatabaseSupportTest, InitializeDuringTagUsesTheRegionsDatabaseFolder)
{
    // 'MTrm' does nothing, in any message it is allowed in.
    EXPECT_EQ("0", Code(Call(kOXADBTerminate)));
    // Terminate must not have connected the manager either, as the call below is to start from an
    // unconnected one.
    EXPECT_FALSE(RequestManager().IsConnected());
    // Without connection data too.
    EXPECT_EQ("0", Code(Call(kOXADBInitialize)));
    EXPECT_TRUE(RequestManager().IsConnected());
    const std::string folder = DatabaseFolder();
    // The path was not set beforehand. Connecting during a tag takes the database folder of the
    // region's data and writes it into the region preferences.
    EXPECT_EQ(folder, Text(PageRegion().GetRegionDatabasePath()));
    EXPECT_TRUE(std::filesystem::exists(folder + "/oxa_sqlite3.db")) << folder;
    // Connected: a second call answers 0 at once.
    EXPECT_EQ("0", Code(CallText(kOXADBInitialize, ", ,")));
}

TEST_F(OXADatabaseSupportTest, InitializeUsesTheRegionsDatabasePathWhenSet)
{
    const std::string folder = myInstallation / "elsewhere";
    std::filesystem::create_directories(folder);
    // A path already in the preferences wins over the default folder. It has to be set before the
    // first connection, and the last check makes sure that no second file appears in the default
    // place.
    PageRegion().SetRegionDatabasePath(folder.c_str());
    EXPECT_EQ("0", Code(CallText(kOXADBInitialize, ",,")));
    EXPECT_TRUE(std::filesystem::exists(folder + "/oxa_sqlite3.db"));
    EXPECT_FALSE(std::filesystem::exists(DatabaseFolder() + "/oxa_sqlite3.db"));
}

TEST_F(OXADatabaseSupportTest, InitializeForAnotherSourceOnAConnectedManagerFails)
{
    Connect();
    const std::string before = Text(RequestManager().GetODBCDataSource());
    // A connected manager does not switch sources. The request fails with MOpF, and the source
    // name it had before must still be there afterwards.
    EXPECT_EQ("MOpF", Code(CallText(kOXADBInitialize, "OtherSource,user,password")));
    EXPECT_EQ(before, Text(RequestManager().GetODBCDataSource()));
    // No source named: the connection there is.
    EXPECT_EQ("0", Code(CallText(kOXADBInitialize, " ,user,password")));
    // Naming the source that the manager itself reports counts as the same source and is answered
    // 0.
    EXPECT_EQ("0", Code(CallText(kOXADBInitialize, before + ",,")));
}

TEST_F(OXADatabaseSupportTest, InitializeDuringActionUsesTheRegionsDatabaseFolder)
{
    OXADomainPreferences& domain = myPage->GetDomainPreferences();
    ConsoleActionProcessor action(Core(), Core().myPreferences, domain, PageRegion(), Manager(),
                                  Core().myInstallationFolder, OXAFolderSpecification(WebRoot().c_str()),
                                  OXAStringID("GET", kOXAIgnoreCase), "/Store.oxamodule", OXACore::kDefaultLanguageCode);
    OXAActionProcessingInfo info(Core(), action, domain, PageRegion(), "/Store.oxamodule");
    _OXAModuleConnectionInfo connection;
    // The record is filled by hand for an action: the message and actionProcessingInfo take the
    // place of the tag's, and the manager is the one of the action's info.
    connection.message = kOXAMessageProcessAction;
    connection.moduleProxy = myProxy;
    connection.domainPreferences = &domain;
    connection.regionPreferences = &PageRegion();
    connection.actionProcessingInfo = &info;
    connection.db = &info.GetDatabaseManager();
    EXPECT_EQ("0", Code(CallIn(connection, kOXADBInitialize)));
    EXPECT_TRUE(info.GetDatabaseManager().IsConnected());
    // The same default folder rule as during a tag, this time worked out by the action's info.
    EXPECT_EQ(Text(info.GetDataFolderPath(OXAProcessorBase::kDatabaseDataFolder)),
              Text(PageRegion().GetRegionDatabasePath()));
    EXPECT_EQ("0", Code(CallIn(connection, kOXADBTerminate)));
}

TEST_F(OXADatabaseSupportTest, TablesAreCreatedListedOpenedAndClosed)
{
    Connect();
    // The value word is set to something no fresh database would hold, so a count that was never
    // written would show up.
    OXAUInt32 value = 99;
    // Names are trimmed first. Blanks alone leave nothing and are answered MInv, while "
    // Animals\n" makes a table listed as "Animals".
    EXPECT_EQ("MInv", Code(CallText(kOXADBCreateDatabase, " \t\r\n")));
    EXPECT_EQ("0", Code(CallText(kOXADBCreateDatabase, "  Animals\n")));
    EXPECT_EQ("0", Code(Call(kOXADBGetDatabaseCount, nullptr, nullptr, nullptr, nullptr, nullptr, &value)));
    const OXAUInt32 count = value;
    // Just a lower bound: the test does not fix how many tables the list has and looks for its own
    // by name.
    ASSERT_GE(count, 1u);

    // Names by index, with the buffer protocol.
    bool found = false;
    // The value word carries the index in, and the size word goes in as room and comes back as
    // length. Both are therefore set again on each round.
    for (OXAUInt32 index = 0; index < count; ++index) {
        char name[64];
        OXAUInt32 size = sizeof name;
        value = index;
        ASSERT_EQ("0", Code(Call(kOXADBGetDatabaseNameByIndex, nullptr, name, &size, nullptr, nullptr, &value)));
        EXPECT_EQ(strlen(name), size);
        found = found || std::string(name) == "Animals";
    }
    EXPECT_TRUE(found);
    // Indexes start at 0, so the count itself is the first one past the end. A name that is not
    // found leaves the size word at 4.
    char name[4];
    OXAUInt32 size = sizeof name;
    value = count;
    EXPECT_EQ("MNtF", Code(Call(kOXADBGetDatabaseNameByIndex, nullptr, name, &size, nullptr, nullptr, &value)));
    EXPECT_EQ(sizeof name, size);

    // Opening: a blank name, a missing table made on the way, one open already.
    OXAUInt32 id = 12345;
    OXAUInt32 mode = 0;
    // A refused opening must not touch the identifier word, which is why it starts with a
    // recognisable number.
    EXPECT_EQ("MInv", Code(CallText(kOXADBOpenDatabase, "   ", &id, &mode)));
    EXPECT_EQ(12345u, id);
    EXPECT_EQ("0", Code(CallText(kOXADBOpenDatabase, " Plants ", &id, &mode)));
    EXPECT_NE(12345u, id);
    OXAUInt32 again = 777;
    // A table can be open once per manager. The second opening is answered MDbO and does not hand
    // out the identifier of the first.
    EXPECT_EQ("MDbO", Code(CallText(kOXADBOpenDatabase, "Plants", &again, &mode)));
    EXPECT_EQ(777u, again);

    char tableName[16];
    // "Plants" has six characters and needs seven bytes with its NUL. The first call is told so
    // through the size word, and the second passes that 7 straight back, which fits exactly.
    size = 6;
    EXPECT_EQ("MBtS", Code(Call(kOXADBGetDatabaseName, &id, tableName, &size)));
    EXPECT_EQ(7u, size);
    EXPECT_EQ("0", Code(Call(kOXADBGetDatabaseName, &id, tableName, &size)));
    EXPECT_EQ("Plants", std::string(tableName));

    EXPECT_EQ("0", Code(Call(kOXADBCloseDatabase, &id)));
    EXPECT_EQ("0", Code(CallText(kOXADBOpenDatabase, "Plants", &again, &mode)));
    // Closing and opening again on the same manager gives the same identifier, so id can be used
    // below to close what was opened into again.
    EXPECT_EQ(id, again);
    EXPECT_EQ("0", Code(Call(kOXADBCloseDatabase, &id)));
    EXPECT_EQ("0", Code(CallText(kOXADBDeleteDatabase, "Plants")));
    EXPECT_EQ(nullptr, RequestManager().FindDatabaseByName("Plants"));
}

TEST_F(OXADatabaseSupportTest, DriverTypes)
{
    Connect();
    OXAUInt32 value = 0;
    EXPECT_EQ("0", Code(Call(kOXADBGetODBCSupportFlags, nullptr, nullptr, nullptr, nullptr, nullptr, &value)));
    // The services pass on what the manager holds, so the expected value is asked from it and not
    // written down, as it depends on the driver.
    EXPECT_EQ(RequestManager().GetODBCSupportFlags(), value);
    EXPECT_EQ("0", Code(Call(kOXADBGetODBCCursorFlags, nullptr, nullptr, nullptr, nullptr, nullptr, &value)));
    EXPECT_EQ(RequestManager().GetODBCCursorFlags(), value);
    OXAUInt32 count = 0;
    EXPECT_EQ("0", Code(Call(kOXADBGetODBCFieldTypeCount, nullptr, nullptr, nullptr, nullptr, nullptr, &count)));
    ASSERT_GT(count, 0u);

    // For this service the index goes in the reference word, not in the value word as with table
    // names; the value word is free for the flags on the way out.
    OXAUInt32 index = 0;
    char name[64];
    OXAUInt32 size = sizeof name;
    OXAUInt32 flags = 0;
    ASSERT_EQ("0", Code(Call(kOXADBGetODBCFieldTypeInfoByIndex, &index, name, &size, nullptr, nullptr, &flags)));
    const std::string firstName = name;
    const OXAUInt32 firstFlags = flags;

    // A name that does not fit leaves the value word alone.
    OXAUInt32 tiny = 1;
    // The word is cleared first so that a write would be seen. The size needed is the length of
    // the name and one byte for the NUL.
    flags = 0;
    EXPECT_EQ("MBtS", Code(Call(kOXADBGetODBCFieldTypeInfoByIndex, &index, name, &tiny, nullptr, nullptr, &flags)));
    EXPECT_EQ(firstName.size() + 1, tiny);
    EXPECT_EQ(0u, flags);

    // The same type by its key and by its name.
    OXAUInt32 key = firstFlags & 0x01FF0000u;
    // The size word must be set again, since the refusal before left its own number there. The key
    // made above keeps the kind byte and the 0x01000000 bit of the flags and drops the length and
    // the other bits, as in the keys of the type map.
    size = sizeof name;
    EXPECT_EQ("0", Code(Call(kOXADBGetODBCFieldTypeInfo, &key, name, &size, nullptr, nullptr, &flags)));
    EXPECT_EQ(firstName, std::string(name));
    EXPECT_EQ(0u, (firstFlags ^ flags) & 0x01FF0000u);
    std::string typeName = firstName;
    OXAUInt32 typeSize = static_cast<OXAUInt32>(typeName.size());
    // The lookup by name is asked merely for some non-zero descriptor, not for the same one as
    // before.
    flags = 0;
    EXPECT_EQ("0", Code(Call(kOXADBGetODBCFieldTypeInfoByName, nullptr, typeName.data(), &typeSize, nullptr, nullptr,
                             &flags)));
    EXPECT_NE(0u, flags);

    // One past the last type is answered MODr here, whereas a table or field index past the end
    // gets MNtF.
    index = count;
    size = sizeof name;
    EXPECT_EQ("MODr", Code(Call(kOXADBGetODBCFieldTypeInfoByIndex, &index, name, &size, nullptr, nullptr, &flags)));
}

TEST_F(OXADatabaseSupportTest, Fields)
{
    OXAUInt32 id = Open("People");
    AddField(id, "name", Kind(6, 40));
    AddField(id, "age", Kind(2));
    OXAUInt32 value = 0;
    EXPECT_EQ("0", Code(Call(kOXADBGetFieldCount, &id, nullptr, nullptr, nullptr, nullptr, &value)));
    // The two added fields are counted. The identifier column OXAIDFIELD is not, although it can
    // be asked for by name.
    EXPECT_EQ(2u, value);

    char name[16];
    OXAUInt32 size = sizeof name;
    // The value word is index on the way in and descriptor on the way out, so the 1 is replaced by
    // the packed type of "age".
    value = 1;
    EXPECT_EQ("0", Code(Call(kOXADBGetFieldInfoByIndex, &id, name, &size, nullptr, nullptr, &value)));
    EXPECT_EQ("age", std::string(name));
    // The field was added with kind 2 and reads back with the kind of the driver's column: ODBC
    // type 4 gives 0x44.
    EXPECT_EQ(0x44u, (value >> 16) & 0xFF);
    // Too small: the descriptor is not stored.
    size = 3;
    // The 0 is the index of "name" and also the value that must still be there afterwards. The
    // name needs five bytes with its NUL and has been given three.
    value = 0;
    EXPECT_EQ("MBtS", Code(Call(kOXADBGetFieldInfoByIndex, &id, name, &size, nullptr, nullptr, &value)));
    EXPECT_EQ(5u, size);
    EXPECT_EQ(0u, value);
    value = 2;
    size = sizeof name;
    EXPECT_EQ("MNtF", Code(Call(kOXADBGetFieldInfoByIndex, &id, name, &size, nullptr, nullptr, &value)));

    // The lookup ignores case: "NAME" finds "name", whose length of 40 is in the low 16 bits. For
    // an unknown name the value word is set to 0, so here a failure does write.
    value = 5;
    EXPECT_EQ("0", Code(CallText(kOXADBGetFieldInfo, "NAME", &id, &value)));
    EXPECT_EQ(40u, value & 0xFFFF);
    EXPECT_EQ("MNtF", Code(CallText(kOXADBGetFieldInfo, "missing", &id, &value)));
    EXPECT_EQ(0u, value);

    EXPECT_EQ("0", Code(CallText(kOXADBDeleteField, "age", &id)));
    EXPECT_EQ("0", Code(Call(kOXADBGetFieldCount, &id, nullptr, nullptr, nullptr, nullptr, &value)));
    EXPECT_EQ(1u, value);
    EXPECT_EQ("MNtF", Code(CallText(kOXADBDeleteField, "age", &id)));

    // The engine's refusals pass through, its last error readable.
    AddRecord(id, {{"name", "Ann"}});
    // A field is refused with MIRq once the table has a record, so tests must add their fields
    // before the first AddRecord.
    value = Kind(2);
    EXPECT_EQ("MIRq", Code(CallText(kOXADBAddField, "later", &id, &value)));
    char error[256];
    size = sizeof error;
    EXPECT_EQ("0", Code(Call(kOXADBGetErrorInfo, &id, error, &size)));
    EXPECT_EQ(strlen(error), size);
    value = 0x12345;
    EXPECT_EQ("0", Code(Call(kOXADBSetLocking, &id, nullptr, nullptr, nullptr, nullptr, &value)));
}

TEST_F(OXADatabaseSupportTest, RecordsSearchAndMoves)
{
    OXAUInt32 id = Open("People");
    AddField(id, "name", Kind(6, 40));
    AddField(id, "age", Kind(2));
    AddRecord(id, {{"name", "Ann"}, {"age", "30"}});
    AddRecord(id, {{"name", "Bob"}, {"age", "40"}});
    AddRecord(id, {{"name", "Bea"}, {"age", "50"}});
    OXAUInt32 value = 0;
    EXPECT_EQ("0", Code(Call(kOXADBGetRecordCount, &id, nullptr, nullptr, nullptr, nullptr, &value)));
    EXPECT_EQ(3u, value);

    // The star is a wildcard, so Bob and Bea match. By falling age Bea (50) comes before Bob (40),
    // the reverse of the order in which they were added, which shows that the sorting took place.
    EXPECT_EQ("0", Code(CallText(kOXADBExecuteSearch, "name = 'B*' ORDER BY age desc", &id)));
    EXPECT_EQ("0", Code(Call(kOXADBGetResultCount, &id, nullptr, nullptr, nullptr, nullptr, &value)));
    EXPECT_EQ(2u, value);
    EXPECT_EQ("0", Code(Call(kOXADBMoveFirstRecord, &id)));
    EXPECT_EQ("Bea", GetText(id, "name"));
    EXPECT_EQ("0", Code(Call(kOXADBMoveNextRecord, &id)));
    EXPECT_EQ("Bob", GetText(id, "name"));
    // Going past the last record leaves a position behind it: the next step back lands on Bob
    // again, not on Bea. Going back before the first record gives MBOF.
    EXPECT_EQ("MEOF", Code(Call(kOXADBMoveNextRecord, &id)));
    EXPECT_EQ("0", Code(Call(kOXADBMovePrevRecord, &id)));
    EXPECT_EQ("Bob", GetText(id, "name"));
    EXPECT_EQ("0", Code(Call(kOXADBMovePrevRecord, &id)));
    EXPECT_EQ("Bea", GetText(id, "name"));
    EXPECT_EQ("MBOF", Code(Call(kOXADBMovePrevRecord, &id)));
    EXPECT_EQ("0", Code(Call(kOXADBMoveLastRecord, &id)));
    EXPECT_EQ("Bob", GetText(id, "name"));

    // Update the current record, then find it again by its identifier.
    ASSERT_EQ("0", Code(SetText(id, "age", "41")));
    // The record was already there, so its changed field is written with an update and not with an
    // add.
    EXPECT_EQ("0", Code(Call(kOXADBUpdateRecord, &id)));
    OXAUInt32 bobID = 0;
    OXAUInt32 size = sizeof bobID;
    // The identifier is given by the database, so it is read while Bob is current and used as key
    // for the moves and the deletion below.
    ASSERT_EQ("0", Code(GetValue(id, "OXAIDFIELD", kOXABufferTypeUnsigned, &bobID, size)));

    // All three ages are above 0. With Bob now 41 the order is Ann (30), Bob (41), Bea (50).
    EXPECT_EQ("0", Code(CallText(kOXADBExecuteSearch, "age > '0' ORDER BY age", &id)));
    value = 1;
    EXPECT_EQ("0", Code(Call(kOXADBMoveFirstRecord, &id)));
    // From the first record a jump with 1 lands on the second one.
    EXPECT_EQ("0", Code(Call(kOXADBJump, &id, nullptr, nullptr, nullptr, nullptr, &value)));
    EXPECT_EQ("Bob", GetText(id, "name"));
    EXPECT_EQ("41", GetText(id, "age"));
    EXPECT_EQ("0", Code(Call(kOXADBMoveFirstRecord, &id)));
    // The value word tells how the bytes of the key are to be read. The same identifier is given
    // as an unsigned number and then as text, with a move to the first record in between so that
    // each move has a way to go.
    OXAUInt32 keyType = kOXABufferTypeUnsigned;
    size = sizeof bobID;
    EXPECT_EQ("0", Code(Call(kOXADBMoveToRecord, &id, &bobID, &size, nullptr, nullptr, &keyType)));
    EXPECT_EQ("Bob", GetText(id, "name"));
    std::string key = std::to_string(bobID);
    size = static_cast<OXAUInt32>(key.size());
    keyType = kOXABufferTypeText;
    EXPECT_EQ("0", Code(Call(kOXADBMoveFirstRecord, &id)));
    EXPECT_EQ("0", Code(Call(kOXADBMoveToRecord, &id, key.data(), &size, nullptr, nullptr, &keyType)));
    EXPECT_EQ("Bob", GetText(id, "name"));

    // Delete by a typed key; the key no longer there.
    OXASInt32 signedKey = static_cast<OXASInt32>(bobID);
    // The key type describes the buffer and not the column, so a signed word works as well. The
    // second deletion with the same key finds nothing and answers MNtF.
    size = sizeof signedKey;
    keyType = kOXABufferTypeSigned;
    EXPECT_EQ("0", Code(Call(kOXADBDeleteRecord, &id, &signedKey, &size, nullptr, nullptr, &keyType)));
    EXPECT_EQ("MNtF", Code(Call(kOXADBDeleteRecord, &id, &signedKey, &size, nullptr, nullptr, &keyType)));
    EXPECT_EQ("0", Code(Call(kOXADBClearSearchResults, &id)));
    EXPECT_EQ("0", Code(Call(kOXADBGetRecordCount, &id, nullptr, nullptr, nullptr, nullptr, &value)));
    // Three records were added and one was deleted.
    EXPECT_EQ(2u, value);
    EXPECT_EQ("0", Code(Call(kOXADBDeleteAllRecords, &id)));
    EXPECT_EQ("0", Code(Call(kOXADBGetRecordCount, &id, nullptr, nullptr, nullptr, nullptr, &value)));
    EXPECT_EQ(0u, value);
}

// The SQLite driver reports the identifier column as an integer column: it
// is read and compared through the integer getter in every buffer form.
TEST_F(OXADatabaseSupportTest, UniqueIdentifierReadsAsInteger)
{
    // In a new table the identifiers count from 1, so Bob, added second, has 2 in all the forms
    // read below.
    OXAUInt32 id = Open("People");
    AddField(id, "name", Kind(6, 40));
    AddRecord(id, {{"name", "Ann"}});
    AddRecord(id, {{"name", "Bob"}});
    EXPECT_EQ("0", Code(CallText(kOXADBExecuteSearch, "name = 'Bob'", &id)));
    EXPECT_EQ("0", Code(Call(kOXADBMoveFirstRecord, &id)));

    OXAUInt32 descriptor = 0;
    EXPECT_EQ("0", Code(CallText(kOXADBGetFieldInfo, "OXAIDFIELD", &id, &descriptor)));
    EXPECT_EQ(0x44u, (descriptor >> 16) & 0xFF);
    // The highest bit marks the column that serves as unique identifier; the next test sees it
    // move to a column named at opening.
    EXPECT_NE(0u, descriptor & 0x80000000u);

    OXAUInt32 asUnsigned = 0;
    OXASInt32 asSigned = 0;
    double asDouble = 0;
    // The size goes in as 0 and the number reads still succeed: for them the buffer type alone
    // fixes how many bytes are written, so the caller must provide the full 4 or 8. The lower-case
    // name shows that case does not matter.
    OXAUInt32 size = 0;
    EXPECT_EQ("0", Code(GetValue(id, "OXAIDFIELD", kOXABufferTypeUnsigned, &asUnsigned, size)));
    EXPECT_EQ("0", Code(GetValue(id, "oxaidfield", kOXABufferTypeSigned, &asSigned, size)));
    EXPECT_EQ("0", Code(GetValue(id, "OXAIDFIELD", kOXABufferTypeDouble, &asDouble, size)));
    EXPECT_EQ(2u, asUnsigned);
    EXPECT_EQ(2, asSigned);
    EXPECT_EQ(2.0, asDouble);
    EXPECT_EQ("2", GetText(id, "OXAIDFIELD"));
}

// A unique-identifier name given at opening marks that column as the one the
// database fills in: records are added without writing it.
TEST_F(OXADatabaseSupportTest, OpenWithAUniqueIdentifierName)
{
    OXAUInt32 id = Open("People");
    AddField(id, "name", Kind(6, 40));
    AddRecord(id, {{"name", "Ann"}});
    // The table must be closed first, as a second opening would be answered MDbO.
    ASSERT_EQ("0", Code(Call(kOXADBCloseDatabase, &id)));

    std::string table = "People";
    OXAUInt32 tableSize = static_cast<OXAUInt32>(table.size());
    std::string uniqueName = "name";
    OXAUInt32 uniqueSize = static_cast<OXAUInt32>(uniqueName.size());
    OXAUInt32 mode = 0;
    // data2 carries the name of the identifying column. This is called directly because CallText
    // has no room for a second text.
    ASSERT_EQ("0", Code(Call(kOXADBOpenDatabase, &id, table.data(), &tableSize, uniqueName.data(), &uniqueSize, &mode)));
    OXAUInt32 descriptor = 0;
    EXPECT_EQ("0", Code(CallText(kOXADBGetFieldInfo, "name", &id, &descriptor)));
    EXPECT_NE(0u, descriptor & 0x80000000u);
    EXPECT_EQ("name", Text(RequestManager().FindDatabaseByID(id)->GetODBCUniqueIDFieldName()));
    // Counted text takes its length from the size word, here 3. The move looks for the key in the
    // column named at opening, so "Ann" is compared with name and not with OXAIDFIELD.
    char key[] = "Ann";
    OXAUInt32 keySize = 3;
    OXAUInt32 keyType = kOXABufferTypeCountedText;
    EXPECT_EQ("0", Code(CallText(kOXADBExecuteSearch, "name = '*'", &id)));
    EXPECT_EQ("0", Code(Call(kOXADBMoveToRecord, &id, key, &keySize, nullptr, nullptr, &keyType)));
}

// One value on its way in and back out: the bytes handed over under a buffer type, and what the
// field then gives as text, or "status" and a code where setting it is refused.
struct ValueCase
{
    const char* field;
    OXAUInt32 bufferType;
    std::string input; // the bytes of the buffer
    std::string stored; // read back as text
};

// Copies the bytes as they lie in memory, so numbers have the machine's own byte order, as a
// module calling the service would pass them.
std::string Bytes(const void* value_i, std::size_t size_i)
{
    return std::string(static_cast<const char*>(value_i), size_i);
}
std::string UnsignedBytes(OXAUInt32 value_i)
{
    return Bytes(&value_i, sizeof value_i);
}
std::string SignedBytes(OXASInt32 value_i)
{
    return Bytes(&value_i, sizeof value_i);
}
std::string DoubleBytes(double value_i)
{
    return Bytes(&value_i, sizeof value_i);
}

// One table with a field for each of the kinds 1 to 7, so that each buffer type can be tried
// against each kind of field.
class OXADatabaseSupportValueTest : public OXADatabaseSupportTest
{
protected:
    void SetUp() override
    {
        OXADatabaseSupportTest::SetUp();
        myID = Open("Values");
        AddField(myID, "flag", Kind(1));
        AddField(myID, "whole", Kind(2));
        AddField(myID, "count", Kind(3));
        AddField(myID, "ratio", Kind(4, 2));
        AddField(myID, "amount", Kind(5, 2));
        AddField(myID, "label", Kind(6, 30));
        AddField(myID, "notes", Kind(7));
        // A record is begun here so that a test can set values at once; StoreAndRead begins its
        // own each time.
        ASSERT_EQ("0", Code(Call(kOXADBCreateRecord, &myID)));
    }

    // Stores one value, adds the record and reads it back as text.
    std::string StoreAndRead(const ValueCase& case_i)
    {
        EXPECT_EQ("0", Code(Call(kOXADBCreateRecord, &myID)));
        std::string buffer = case_i.input;
        // Plain text ends at its NUL, so it is given one and a size of 0, which shows that the
        // size is not used for it. Counted text gets its true size instead.
        if (case_i.bufferType == kOXABufferTypeText)
            buffer.push_back('\0');
        const OXAUInt32 size = case_i.bufferType == kOXABufferTypeText ? 0 : static_cast<OXAUInt32>(case_i.input.size());
        const OXAAPI_Status status = SetValue(myID, case_i.field, case_i.bufferType, buffer.data(), size);
        // A refused value leaves before the record is added; the next case starts over with a
        // fresh record.
        if (status != 0)
            return "status " + Code(status);
        EXPECT_EQ("0", Code(Call(kOXADBAddRecord, &myID)));
        // Any whole number meets one of the two conditions, so the result is meant to take in the
        // records of the earlier cases too. There is no ORDER BY: taking the last row as the new
        // one relies on rows coming back in the order they were added.
        EXPECT_EQ("0", Code(CallText(kOXADBExecuteSearch, "whole >= '-2147483648' OR whole < '1'", &myID)));
        EXPECT_EQ("0", Code(Call(kOXADBMoveLastRecord, &myID)));
        return GetText(myID, case_i.field);
    }

    OXAUInt32 myID = 0;
};

TEST_F(OXADatabaseSupportValueTest, SetThroughEveryBufferType)
{
    // Numbers set a flag when they are not zero, so 0.5 counts as true. Doubles lose their
    // fraction towards zero in a whole field: -2.99 gives -2. 4294967295 keeps its 32 bits and
    // reads as -1. Text drops the comma in "1,234" and ends at the first letter in "42xyz".
    // Fractions read back with one digit and at least four characters, hence the blank in " 7.0".
    const std::vector<ValueCase> cases = {
        {"flag", kOXABufferTypeText, "yes", "1"},
        {"flag", kOXABufferTypeText, "nope", "0"},
        {"flag", kOXABufferTypeCountedText, "On", "1"},
        {"flag", kOXABufferTypeUnsigned, UnsignedBytes(2), "1"},
        {"flag", kOXABufferTypeSigned, SignedBytes(0), "0"},
        {"flag", kOXABufferTypeDouble, DoubleBytes(0.5), "1"},
        {"whole", kOXABufferTypeDouble, DoubleBytes(2.99), "2"},
        {"whole", kOXABufferTypeDouble, DoubleBytes(-2.99), "-2"},
        {"whole", kOXABufferTypeUnsigned, UnsignedBytes(4294967295u), "-1"},
        {"whole", kOXABufferTypeSigned, SignedBytes(-17), "-17"},
        {"whole", kOXABufferTypeText, "1,234", "1234"},
        // On SQLite an unsigned field is an INTEGER column: it reads back signed.
        {"count", kOXABufferTypeSigned, SignedBytes(-1), "-1"},
        {"count", kOXABufferTypeCountedText, "42xyz", "42"},
        {"ratio", kOXABufferTypeSigned, SignedBytes(-3), "-3.0"},
        {"ratio", kOXABufferTypeText, "2.25", " 2.2"},
        // On SQLite a number field is a floating-point column.
        {"amount", kOXABufferTypeText, "12.345", "12.3"},
        {"amount", kOXABufferTypeUnsigned, UnsignedBytes(7), " 7.0"},
        {"label", kOXABufferTypeUnsigned, UnsignedBytes(4000000000u), "4000000000"},
        {"label", kOXABufferTypeSigned, SignedBytes(-5), "-5"},
        {"label", kOXABufferTypeDouble, DoubleBytes(3.14159), " 3.1"},
        {"label", kOXABufferTypeCountedText, "abcdef", "abcdef"},
        {"label", kOXABufferTypeText, "it's", "it's"},
        {"notes", kOXABufferTypeText, "line\nline", "line\nline"},
        {"missing", kOXABufferTypeText, "x", "status MITp"},
        {"label", 0x60000000u, "x", "status MITp"},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(c.stored, StoreAndRead(c)) << c.field << " " << std::hex << c.bufferType << " " << c.input;
}

TEST_F(OXADatabaseSupportValueTest, ReadThroughEveryBufferType)
{
    OXASInt32 flag = 1;
    OXASInt32 whole = -7;
    OXAUInt32 count = 4000000000u;
    double ratio = 3.14159;
    // SetUp has already begun the record, so the values go straight into it, each number with its
    // real size of 4 or 8 bytes.
    ASSERT_EQ("0", Code(SetValue(myID, "flag", kOXABufferTypeSigned, &flag, 4)));
    ASSERT_EQ("0", Code(SetValue(myID, "whole", kOXABufferTypeSigned, &whole, 4)));
    ASSERT_EQ("0", Code(SetValue(myID, "count", kOXABufferTypeUnsigned, &count, 4)));
    ASSERT_EQ("0", Code(SetValue(myID, "ratio", kOXABufferTypeDouble, &ratio, 8)));
    ASSERT_EQ("0", Code(SetText(myID, "amount", "-12.75")));
    ASSERT_EQ("0", Code(SetText(myID, "label", "  15 apples")));
    ASSERT_EQ("0", Code(SetText(myID, "notes", "2.5e1")));
    ASSERT_EQ("0", Code(Call(kOXADBAddRecord, &myID)));
    ASSERT_EQ("0", Code(CallText(kOXADBExecuteSearch, "whole = '-7'", &myID)));
    ASSERT_EQ("0", Code(Call(kOXADBMoveFirstRecord, &myID)));

    // What one stored field must give in each form. The text column is used twice, for plain text
    // and for counted text.
    struct ReadCase
    {
        const char* field;
        OXAUInt32 asUnsigned;
        OXASInt32 asSigned;
        double asDouble;
        const char* asText;
    };
    // Negative numbers wrap when read unsigned: -7 is 4294967296 - 7 = 4294967289. The count
    // 4000000000 comes back from its signed column as 4000000000 - 4294967296 = -294967296, also
    // as a double. Text is read as far as it is a number: "  15 apples" gives 15, and "2.5e1"
    // gives 2 as an integer but 25 as a double.
    const std::vector<ReadCase> cases = {
        {"flag", 1, 1, 1.0, "1"},
        {"whole", 4294967289u, -7, -7.0, "-7"},
        {"count", 4000000000u, -294967296, -294967296.0, "-294967296"},
        // Two fraction digits kept.
        {"ratio", 3, 3, 3.14, " 3.1"},
        {"amount", 4294967284u, -12, -12.75, "-12.8"},
        {"label", 15, 15, 15.0, "  15 apples"},
        {"notes", 2, 2, 25.0, "2.5e1"},
    };
    for (const ReadCase& c : cases) {
        OXAUInt32 asUnsigned = 0;
        OXASInt32 asSigned = 0;
        double asDouble = -1;
        // Zero again, since the reads into numbers do not depend on the size word.
        OXAUInt32 size = 0;
        EXPECT_EQ("0", Code(GetValue(myID, c.field, kOXABufferTypeUnsigned, &asUnsigned, size))) << c.field;
        EXPECT_EQ("0", Code(GetValue(myID, c.field, kOXABufferTypeSigned, &asSigned, size))) << c.field;
        EXPECT_EQ("0", Code(GetValue(myID, c.field, kOXABufferTypeDouble, &asDouble, size))) << c.field;
        EXPECT_EQ(c.asUnsigned, asUnsigned) << c.field;
        EXPECT_EQ(c.asSigned, asSigned) << c.field;
        EXPECT_DOUBLE_EQ(c.asDouble, asDouble) << c.field;
        EXPECT_EQ(c.asText, GetText(myID, c.field)) << c.field;
        char counted[64];
        size = sizeof counted;
        EXPECT_EQ("0", Code(GetValue(myID, c.field, kOXABufferTypeCountedText, counted, size))) << c.field;
        EXPECT_EQ(c.asText, std::string(counted)) << c.field;
    }

    // A boolean as text needs room for one digit and its NUL; the size word
    // is only written when that is missing.
    char digit[4] = "xxx";
    OXAUInt32 size = 1;
    EXPECT_EQ("MBtS", Code(GetValue(myID, "flag", kOXABufferTypeText, digit, size)));
    EXPECT_EQ(2u, size);
    EXPECT_EQ("xxx", std::string(digit));
    // The size word still holds the 2 from the refusal, which is just enough. It stays 2
    // afterwards, although the text is one character long.
    EXPECT_EQ("0", Code(GetValue(myID, "flag", kOXABufferTypeText, digit, size)));
    EXPECT_EQ(2u, size);
    EXPECT_EQ("1", std::string(digit));

    // Other texts by the buffer protocol.
    char small[4] = "xxx";
    size = 2;
    EXPECT_EQ("MBtS", Code(GetValue(myID, "whole", kOXABufferTypeText, small, size)));
    EXPECT_EQ(3u, size);
    EXPECT_EQ("xxx", std::string(small));
    EXPECT_EQ("0", Code(GetValue(myID, "whole", kOXABufferTypeText, small, size)));
    // "-7" needs three bytes with its NUL, but after success the size word holds the length
    // without it, 2. The flag above leaves the word alone instead.
    EXPECT_EQ(2u, size);

    // A field of no group, an unusable buffer type: nothing written.
    OXAUInt32 untouched = 99;
    size = 4;
    // Reading an unknown field answers MUnF, while setting one answers MITp. An unusable buffer
    // type is MITp in both directions.
    EXPECT_EQ("MUnF", Code(GetValue(myID, "missing", kOXABufferTypeUnsigned, &untouched, size)));
    EXPECT_EQ("MITp", Code(GetValue(myID, "whole", 0x70000000u, &untouched, size)));
    EXPECT_EQ(99u, untouched);
}

// The request of 'MFGA': each field's buffer type and name.
std::string FieldValuesRequest(const std::vector<std::pair<std::string, OXAUInt32>>& fields_i)
{
    // One entry is four bytes of buffer type, the name and a NUL, without padding: "whole" takes 4
    // + 5 + 1 = 10 bytes.
    std::string request;
    for (const auto& field : fields_i)
        request += UnsignedBytes(field.second) + field.first + '\0';
    return request;
}

TEST_F(OXADatabaseSupportValueTest, ManyFieldsInOneCallReadAsEachAlone)
{
    OXASInt32 flag = 1;
    OXASInt32 whole = -7;
    double ratio = 3.14159;
    ASSERT_EQ("0", Code(SetValue(myID, "flag", kOXABufferTypeSigned, &flag, 4)));
    ASSERT_EQ("0", Code(SetValue(myID, "whole", kOXABufferTypeSigned, &whole, 4)));
    ASSERT_EQ("0", Code(SetValue(myID, "ratio", kOXABufferTypeDouble, &ratio, 8)));
    ASSERT_EQ("0", Code(SetText(myID, "amount", "-12.75")));
    ASSERT_EQ("0", Code(SetText(myID, "label", "  15 apples")));
    // Long enough to need two bytes for its length, and longer than the buffer of GetText.
    ASSERT_EQ("0", Code(SetText(myID, "notes", std::string(300, 'n'))));
    ASSERT_EQ("0", Code(Call(kOXADBAddRecord, &myID)));
    ASSERT_EQ("0", Code(CallText(kOXADBExecuteSearch, "whole = '-7'", &myID)));
    ASSERT_EQ("0", Code(Call(kOXADBMoveFirstRecord, &myID)));

    // Every field in every buffer type, a missing field and a type of none.
    std::vector<std::pair<std::string, OXAUInt32>> fields;
    // Eight names with six types each make 48 entries, among them ones that must fail, to show
    // that a failing field does not spoil the rest of the answer.
    for (const char* field : {"flag", "whole", "count", "ratio", "amount", "label", "notes", "missing"})
        for (OXAUInt32 type : {kOXABufferTypeUnsigned, kOXABufferTypeSigned, kOXABufferTypeDouble,
                               kOXABufferTypeText, kOXABufferTypeCountedText, 0x70000000u})
            fields.emplace_back(field, type);
    // The expected answer is built from single reads, so the combined call is measured against the
    // service it stands in for and not against fixed bytes.
    std::string expected;
    for (const auto& field : fields) {
        std::string value(512, '\0');
        OXAUInt32 size = field.second == kOXABufferTypeUnsigned || field.second == kOXABufferTypeSigned ? 4
                         : field.second == kOXABufferTypeDouble                                        ? 8
                                                                                                         : 512;
        const OXAAPI_Status status = GetValue(myID, field.first, field.second, value.data(), size);
        const bool text = field.second == kOXABufferTypeText || field.second == kOXABufferTypeCountedText;
        // A text alone ends at its NUL (a truth value leaves the size word alone).
        value.resize(status != 0 ? 0 : text ? std::strlen(value.c_str()) : size);
        // Each entry of the answer is the field's status, the length of its value and the value
        // without a NUL. "whole" as a signed number takes 4 + 4 + 4 = 12 bytes; a failed field
        // takes 8, its status and a length of 0.
        expected += UnsignedBytes(status) + UnsignedBytes(static_cast<OXAUInt32>(value.size())) + value;
    }

    std::string request = FieldValuesRequest(fields);
    OXAUInt32 requestSize = static_cast<OXAUInt32>(request.size());
    OXAUInt32 count = static_cast<OXAUInt32>(fields.size());
    // The call checks the whole answer against the room given: with one byte too few it writes the
    // full size needed into the size word.
    std::string answer(expected.size() - 1, 'x');
    OXAUInt32 size = static_cast<OXAUInt32>(answer.size());
    // One byte short: the size needed.
    EXPECT_EQ("MBtS", Code(Call(kOXADBGetFieldValues, &myID, request.data(), &requestSize, answer.data(), &size,
                                &count)));
    EXPECT_EQ(expected.size(), size);
    // With ten bytes to spare the size word must come back as the bytes really used, so it is not
    // simply the room passed in.
    answer.assign(expected.size() + 10, 'x');
    size = static_cast<OXAUInt32>(answer.size());
    ASSERT_EQ("0", Code(Call(kOXADBGetFieldValues, &myID, request.data(), &requestSize, answer.data(), &size,
                             &count)));
    ASSERT_EQ(expected.size(), size);
    EXPECT_EQ(expected, answer.substr(0, size));

    // A request that does not end where its size says.
    const std::string one = FieldValuesRequest({{"whole", kOXABufferTypeSigned}});
    // From the ten bytes of one entry: a count of 2 with one entry, a byte left over, the closing
    // NUL cut off, and three bytes that do not even hold the buffer type.
    const struct
    {
        std::string request;
        OXAUInt32 count;
    } malformed[] = {
        {one, 2},
        {one + "x", 1},
        {one.substr(0, one.size() - 1), 1},
        {one.substr(0, 3), 1},
    };
    for (const auto& c : malformed) {
        // The size and count words are set anew for each case, because the service gets them by
        // pointer and an earlier call may have changed them.
        request = c.request;
        requestSize = static_cast<OXAUInt32>(request.size());
        count = c.count;
        size = static_cast<OXAUInt32>(answer.size());
        EXPECT_EQ("MIFt", Code(Call(kOXADBGetFieldValues, &myID, request.data(), &requestSize, answer.data(), &size,
                                    &count)))
            << c.count << " " << c.request.size();
    }
}

// Two tables on one connection: Source has two fields and three records, Target is opened empty
// and without fields, so whatever it holds later came from an import.
class OXADatabaseSupportTransferTest : public OXADatabaseSupportTest
{
protected:
    void SetUp() override
    {
        OXADatabaseSupportTest::SetUp();
        mySource = Open("Source");
        AddField(mySource, "name", Kind(6, 40));
        AddField(mySource, "age", Kind(2));
        // The records are n0 to n2 with ages 20 to 22, so a name can be told from its age.
        for (int i = 0; i < 3; ++i)
            AddRecord(mySource, {{"name", "n" + std::to_string(i)}, {"age", std::to_string(20 + i)}});
        OXAUInt32 mode = 0;
        ASSERT_EQ("0", Code(CallText(kOXADBOpenDatabase, "Target", &myTarget, &mode)));
    }

    OXAAPI_Status Export(const std::string& path_i, const std::string& fields_i, OXAUInt32* count_o)
    {
        std::string path = path_i;
        std::string fields = fields_i;
        OXAUInt32 pathSize = static_cast<OXAUInt32>(path.size());
        // The field list is passed with its NUL counted, the path without. An empty list is thus
        // one byte at a valid pointer and means all fields.
        OXAUInt32 fieldsSize = static_cast<OXAUInt32>(fields.size() + 1);
        return Call(kOXADBExport, &mySource, path.data(), &pathSize, fields.data(), &fieldsSize, count_o);
    }
    OXAAPI_Status Import(const std::string& path_i, OXAUInt32* count_o)
    {
        return CallText(kOXADBImport, path_i, &myTarget, count_o);
    }

    OXAUInt32 mySource = 0;
    OXAUInt32 myTarget = 0;
};

TEST_F(OXADatabaseSupportTransferTest, ExportThenImportInsideTheRegion)
{
    const std::string file = DataFolder() + "/people.txt";
    OXAUInt32 count = 99;
    EXPECT_EQ("0", Code(Export(file, "", &count)));
    EXPECT_EQ(3u, count);
    // The count is optional in an export. This one writes the name column alone, so the next line
    // writes the whole table over it again; the import below needs the ages as well.
    EXPECT_EQ("0", Code(Export(file, "name", nullptr)));
    EXPECT_EQ("0", Code(Export(file, "", nullptr)));

    // Emptied so that the search below sees the output of this import and nothing older.
    myDisplay.str("");
    count = 99;
    EXPECT_EQ("0", Code(Import(file, &count)));
    EXPECT_EQ(3u, count);
    OXAUInt32 records = 0;
    EXPECT_EQ("0", Code(Call(kOXADBGetRecordCount, &myTarget, nullptr, nullptr, nullptr, nullptr, &records)));
    EXPECT_EQ(3u, records);
    // Target was opened without fields, so finding age 21 shows that the import made the columns
    // as well as the records.
    EXPECT_EQ("0", Code(CallText(kOXADBExecuteSearch, "age = '21'", &myTarget)));
    EXPECT_EQ("0", Code(Call(kOXADBMoveFirstRecord, &myTarget)));
    EXPECT_EQ("n1", GetText(myTarget, "name"));

    // The progress message names the request's tag, host and page.
    const std::string pageID = std::to_string(myPage->GetPageID());
    EXPECT_NE(std::string::npos,
              myDisplay.str().find(pageID + "  IMPORT   oxaStore  (Target) 3*  www.example.test  /page.oxa"))
        << myDisplay.str();

    // The document tree of the region is allowed too; a missing file is the
    // engine's failure.
    EXPECT_EQ("0", Code(Export(WebRoot() + "/sub/../export.txt", "", nullptr)));
    // There is no folder "sub": the path is resolved before it is used, so the file lands directly
    // in the web folder.
    EXPECT_TRUE(std::filesystem::exists(WebRoot() + "/export.txt"));
    // An allowed path whose file cannot be opened sets the count to 0. A path refused with MNAu
    // leaves the count alone, as the next test checks.
    count = 99;
    EXPECT_EQ("MOpF", Code(Import(WebRoot() + "/absent.txt", &count)));
    EXPECT_EQ(0u, count);
}

TEST_F(OXADatabaseSupportTransferTest, PathsOutsideTheRegionAreRefused)
{
    const std::string outside = myInstallation / "outside";
    std::filesystem::create_directories(outside);
    // The file is a proper export, so that a refusal can come from its place and not from its
    // content.
    std::ofstream(outside + "/data.txt") << "!Generated by OXA!\n(T,40)name\nx\n";
    // Two ways out through links: a folder link in the data folder and a file link in the web
    // folder. Their paths begin inside the region, so comparing the text of the path would not be
    // enough.
    std::filesystem::create_symlink(outside, DataFolder() + "/link");
    std::filesystem::create_symlink(outside + "/data.txt", WebRoot() + "/data.txt");
    const std::string data = DataFolder();
    // Besides the plain outside path there are climbs with "..", paths through the two links, a
    // folder whose name merely begins like the web folder, a relative path and an empty one.
    const std::vector<std::string> refused = {
        outside + "/data.txt",
        data + "/../../outside/data.txt",
        data + "/link/data.txt",
        WebRoot() + "/data.txt",
        WebRoot() + "/../outside/data.txt",
        WebRoot() + "x/data.txt",
        "people.txt",
        "",
    };
    for (const std::string& path : refused) {
        OXAUInt32 count = 99;
        // Import and export must refuse the same paths, and neither may write the count.
        EXPECT_EQ("MNAu", Code(Import(path, &count))) << path;
        EXPECT_EQ(99u, count) << path;
        EXPECT_EQ("MNAu", Code(Export(path, "", &count))) << path;
        EXPECT_EQ(99u, count) << path;
    }
    // The target file does not exist yet, so it is the folder in front of it that has to be
    // followed through the link.
    EXPECT_EQ("MNAu", Code(Export(data + "/link/new.txt", "", nullptr)));
    EXPECT_FALSE(std::filesystem::exists(outside + "/new.txt"));
    OXAUInt32 records = 9;
    EXPECT_EQ("0", Code(Call(kOXADBGetRecordCount, &myTarget, nullptr, nullptr, nullptr, nullptr, &records)));
    // The refused imports must not have put a single record into Target.
    EXPECT_EQ(0u, records);

    // A folder inside the region is no file.
    EXPECT_EQ("MOpF", Code(Import(data, nullptr)));
    // These paths pass the region test, so the answer is the MOpF of a failed opening and not
    // MNAu.
    EXPECT_EQ("MOpF", Code(Export(WebRoot(), "", nullptr)));
}

TEST_F(OXADatabaseSupportTransferTest, ImportDuringActionNamesTheAction)
{
    const std::string file = DataFolder() + "/people.txt";
    // The file is written through the tag's connection and read below through the action's; both
    // work on the same region, so its data folder is allowed for both.
    ASSERT_EQ("0", Code(Export(file, "", nullptr)));

    OXADomainPreferences& domain = myPage->GetDomainPreferences();
    ConsoleActionProcessor action(Core(), Core().myPreferences, domain, PageRegion(), Manager(),
                                  Core().myInstallationFolder, OXAFolderSpecification(WebRoot().c_str()),
                                  OXAStringID("GET", kOXAIgnoreCase), "/Store.oxamodule", OXACore::kDefaultLanguageCode);
    action.SetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName, "/Store.oxamodule");
    // The path given here and the script name set above differ in case on purpose: the message
    // must show the action as "Store" and the path as "/Store.oxamodule", the spelling of the
    // script name.
    OXAActionProcessingInfo info(Core(), action, domain, PageRegion(), "/Store.OXAModule");
    _OXAModuleConnectionInfo connection;
    connection.message = kOXAMessageProcessAction;
    connection.moduleProxy = myProxy;
    connection.domainPreferences = &domain;
    connection.regionPreferences = &PageRegion();
    connection.actionProcessingInfo = &info;
    // The action has a manager of its own. It must be connected separately, and it can open
    // "Target" although the tag's manager has that table open; the identifier it hands out belongs
    // to this manager.
    connection.db = &info.GetDatabaseManager();
    ASSERT_EQ("0", Code(CallIn(connection, kOXADBInitialize)));
    OXAUInt32 id = 0;
    OXAUInt32 mode = 0;
    std::string name = "Target";
    OXAUInt32 nameSize = 6;
    ASSERT_EQ("0", Code(CallIn(connection, kOXADBOpenDatabase, &id, name.data(), &nameSize, nullptr, nullptr, &mode)));

    // Emptied after connecting and opening, so the two searches below see just the import's
    // output.
    myDisplay.str("");
    std::string path = file;
    OXAUInt32 pathSize = static_cast<OXAUInt32>(path.size());
    OXAUInt32 count = 0;
    EXPECT_EQ("0", Code(CallIn(connection, kOXADBImport, &id, path.data(), &pathSize, nullptr, nullptr, &count)));
    EXPECT_EQ(3u, count);
    EXPECT_NE(std::string::npos, myDisplay.str().find("  IMPORT   Store  (Target) 3*  ")) << myDisplay.str();
    EXPECT_NE(std::string::npos, myDisplay.str().find("  /Store.oxamodule")) << myDisplay.str();
    // The table does not keep the action once the import is over.
    myDisplay.str("");
    // The table is now called directly, without the dispatcher. Had it kept the action from
    // before, the message would name "Store" again; instead it shows page 0 and leaves name, host
    // and path blank.
    OXADatabase* table = info.GetDatabaseManager().FindDatabaseByID(id);
    ASSERT_NE(nullptr, table);
    OXAUInt32 again = 0;
    ASSERT_EQ("0", Code(table->Import(path.c_str(), again)));
    EXPECT_NE(std::string::npos, myDisplay.str().find("0  IMPORT     (Target) 3*    ")) << myDisplay.str();
}

} // namespace
