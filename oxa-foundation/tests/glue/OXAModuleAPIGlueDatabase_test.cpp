// The database calls of the module glue against a fake database dispatcher:
// what travels in each slot (reference word, texts and their size words,
// typed buffers, the value word), the first buffer sizes and the retry, and
// what each result shape gives on success and on failure.
#include "OXAModuleAPIGlue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

typedef _OXAAPI_ModuleProcessingInfo Info;

// One host call as the fake saw it on entry.
struct DBCallSeen
{
    OXAUInt32 selector = 0;
    // Pointer presence is kept apart from the values, because a null pointer and a word holding 0
    // would otherwise both be recorded as 0.
    bool hasReference = false, hasData1 = false, hasSize1 = false, hasData2 = false, hasSize2 = false;
    bool hasValue = false;
    // Copies taken on entry. The handler may overwrite the same words afterwards, so they show
    // what the glue sent and not what the host answered.
    OXAUInt32 referenceIn = 0, size1 = 0, size2 = 0, valueIn = 0;
    std::string bytes1, bytes2; // the first size-word bytes of an input block
};

std::string Bytes(const void* data_i, const OXAUInt32* size_i)
{
    // A null block, a null size word or a size above 4096 gives no bytes, which keeps a wild size
    // word from causing a huge copy. The size itself is still recorded separately, so such a call
    // can be told from an empty one.
    if (!data_i || !size_i || *size_i > 4096)
        return std::string();
    return std::string(static_cast<const char*>(data_i), *size_i);
}

// The host's text result rule: 'MBtS' with the size needed, or the text and
// its NUL with the length in the size word.
OXAAPI_Status AnswerText(void* data_i, OXAUInt32* size_io, const std::string& text_i)
{
    // The NUL needs room too: 63 bytes fit a 64-byte buffer, while 64 bytes ask for 65. Nothing is
    // written to the buffer in that case, only the size word changes. After success the word holds
    // the length without the NUL, so the two outcomes count differently.
    if (*size_io < text_i.size() + 1) {
        *size_io = static_cast<OXAUInt32>(text_i.size() + 1);
        return kOXAStatusBufferTooSmall;
    }
    std::memcpy(data_i, text_i.c_str(), text_i.size() + 1);
    *size_io = static_cast<OXAUInt32>(text_i.size());
    return kOXAStatusSuccess;
}

// Plays the host's side of the database interface. The info block carries this object's address as
// the connection, and Dispatch uses it to find its way back, records the call and lets the current
// handler answer. The address is taken in the constructor, so a copied host would still send its
// calls to the original.
class FakeDatabaseHost
{
public:
    // Receives the slots as the glue passed them but not the selector. Pointers the call leaves
    // out are null, so a handler may write only to slots which that call is known to send.
    typedef std::function<OXAAPI_Status(OXAUInt32* reference, void* data1, OXAUInt32* size1, void* data2,
                                        OXAUInt32* size2, OXAUInt32* value)>
        Handler;

    FakeDatabaseHost()
    {
        // Has to come before the assignments below. Whatever they do not set stays zero.
        std::memset(&myInfo, 0, sizeof myInfo);
        myInfo.version_i = kOXAModuleInterfaceVersion;
        myInfo.connID_i = this;
        myInfo.message_i = kOXAMessageProcessTag;
        myInfo.OXADatabaseSupportFunction = &Dispatch;
        // By default the host succeeds and writes nothing, so the glue's own preset words come
        // back to it unchanged.
        handler = [](OXAUInt32*, void*, OXAUInt32*, void*, OXAUInt32*, OXAUInt32*) { return kOXAStatusSuccess; };
    }

    Info* Get() { return &myInfo; }

    void AnswerStatus(OXAAPI_Status status_i)
    {
        handler = [status_i](OXAUInt32*, void*, OXAUInt32*, void*, OXAUInt32*, OXAUInt32*) { return status_i; };
    }

    // Writes the word into the value word (or the reference word) and answers
    // with the status.
    void AnswerValue(OXAUInt32 word_i, OXAAPI_Status status_i = kOXAStatusSuccess)
    {
        // Writes through the value pointer without looking, so this suits only calls that send a
        // value word. The word is written even when the status is a failure, which lets tests
        // prove that the glue ignores or keeps it as intended.
        handler = [=](OXAUInt32*, void*, OXAUInt32*, void*, OXAUInt32*, OXAUInt32* value) {
            *value = word_i;
            return status_i;
        };
    }

    // Writes the bytes of the value into the buffer in data2.
    template <class T>
    void AnswerBuffer(T value_i, OXAAPI_Status status_i = kOXAStatusSuccess)
    {
        // Copies sizeof(T) bytes whatever the size word says and leaves that word alone. T must
        // therefore match the buffer of the getter under test: OXAUInt32 for a 4-byte buffer,
        // double for an 8-byte one.
        handler = [=](OXAUInt32*, void*, OXAUInt32*, void* data2, OXAUInt32*, OXAUInt32*) {
            std::memcpy(data2, &value_i, sizeof value_i);
            return status_i;
        };
    }

    // Public so that a test can replace it between two calls on the same host.
    Handler handler;
    // In call order. A repeated call with a larger buffer adds a second entry, so the size of this
    // list is how tests count retries.
    std::vector<DBCallSeen> calls;

private:
    static OXAAPI_Status Dispatch(void* connID, OXAAPI_DatabaseFunction selector, OXAUInt32* reference,
                                  void* data1, OXAUInt32* size1, void* data2, OXAUInt32* size2, OXAUInt32* value)
    {
        FakeDatabaseHost* host = static_cast<FakeDatabaseHost*>(connID);
        DBCallSeen seen;
        seen.selector = selector;
        seen.hasReference = reference != nullptr;
        seen.referenceIn = reference ? *reference : 0;
        seen.hasData1 = data1 != nullptr;
        seen.hasSize1 = size1 != nullptr;
        seen.size1 = size1 ? *size1 : 0;
        seen.bytes1 = Bytes(data1, size1);
        seen.hasData2 = data2 != nullptr;
        seen.hasSize2 = size2 != nullptr;
        seen.size2 = size2 ? *size2 : 0;
        seen.bytes2 = Bytes(data2, size2);
        seen.hasValue = value != nullptr;
        seen.valueIn = value ? *value : 0;
        // Recorded before the handler runs, so the entry exists whatever the handler answers, and
        // its copied words are those from before the answer.
        host->calls.push_back(seen);
        return host->handler(reference, data1, size1, data2, size2, value);
    }

    Info myInfo;
};

// The raw memory of a value in the machine's own byte order, which is how numbers travel in the
// typed buffers. BytesOf<OXAUInt32>(7) is a string of four bytes, zero bytes included.
template <class T>
std::string BytesOf(T value_i)
{
    return std::string(reinterpret_cast<const char*>(&value_i), sizeof value_i);
}

// An input text as it travels: its bytes and the NUL.
std::string Text(const char* text_i)
{
    // The explicit length keeps the NUL inside the string, so Text("Guests") has 7 bytes and
    // equals a block whose size word is 7.
    return std::string(text_i, std::strlen(text_i) + 1);
}

// The words on the wire are unsigned 32-bit numbers. In a long long, -1 lies outside their range
// and cannot be confused with a real size, reference or value.
constexpr long long kNull = -1;
const std::string kOutput = "<output buffer>";
const std::string kAbsent = "<null>";

// One call and what its single host call must carry. A slot's text is
// kAbsent for a null block, kOutput for an output buffer (bytes not looked
// at); size, reference and value are kNull for a null pointer.
struct TravelCase
{
    const char* what;
    OXAUInt32 selector;
    std::function<void(Info*)> call;
    long long reference;
    std::string data1;
    long long size1;
    std::string data2;
    long long size2;
    long long value;
};

// Compares one data block and its size word with a row's expectation. For kAbsent with kNull both
// pointers must be null. For kOutput with 32 the block must be there with room for 32 bytes, but
// its contents are not compared. For Text("Key") with 4, pointer, size and bytes must all match.
void CheckSlot(bool hasData_i, bool hasSize_i, OXAUInt32 size_i, const std::string& bytes_i,
               const std::string& expected_i, long long expectedSize_i)
{
    EXPECT_EQ(expected_i != kAbsent, hasData_i);
    EXPECT_EQ(expectedSize_i != kNull, hasSize_i);
    // For a null pointer the recorded size is just a filler 0, so it is compared only where a size
    // word is expected.
    if (expectedSize_i != kNull) {
        EXPECT_EQ(expectedSize_i, size_i);
    }
    if (expected_i != kAbsent && expected_i != kOutput) {
        EXPECT_EQ(expected_i, bytes_i);
    }
}

std::vector<TravelCase> TravelCases()
{
    // The lambdas capture this by value, because they run after the function has returned.
    const unsigned int id = 7;
    // After the call a row gives the reference word, the first block with its size, the second
    // block with its size, and the value word. Text sizes count the NUL: "dsn,user,pw" has 11
    // characters and travels as 12. The three connection parts are joined by commas without
    // escaping, so a comma in the password just makes the text longer, and three empty parts still
    // give ",," with size 3.
    return {
        {"initialize", kOXADBInitialize, [](Info* i) { OXAGlueDBInitialize(i, "dsn", "user", "pw"); }, kNull,
         Text("dsn,user,pw"), 12, kAbsent, kNull, kNull},
        {"initialize, comma in the password", kOXADBInitialize,
         [](Info* i) { OXAGlueDBInitialize(i, "dsn", "user", "p,w"); }, kNull, Text("dsn,user,p,w"), 13, kAbsent,
         kNull, kNull},
        {"initialize, empty parts", kOXADBInitialize, [](Info* i) { OXAGlueDBInitialize(i, "", "", ""); }, kNull,
         Text(",,"), 3, kAbsent, kNull, kNull},
        {"terminate", kOXADBTerminate, [](Info* i) { OXAGlueDBTerminate(i); }, kNull, kAbsent, kNull, kAbsent, kNull,
         kNull},
        {"support flags", kOXADBGetODBCSupportFlags, [](Info* i) { OXAGlueDBGetODBCSupportFlags(i); }, kNull, kAbsent,
         kNull, kAbsent, kNull, 0},
        {"cursor flags", kOXADBGetODBCCursorFlags, [](Info* i) { OXAGlueDBGetODBCCursorFlags(i); }, kNull, kAbsent,
         kNull, kAbsent, kNull, 0},
        {"type count", kOXADBGetODBCFieldTypeCount, [](Info* i) { OXAGlueDBGetODBCFieldTypeCount(i); }, kNull,
         kAbsent, kNull, kAbsent, kNull, 0},
        {"type by index", kOXADBGetODBCFieldTypeInfoByIndex,
         [](Info* i) {
             OXAString name;
             // Starts at 5 while the row expects 0 in the value word: the caller's old descriptor
             // is not sent to the host. The type index 3 travels in the reference word here.
             unsigned int descriptor = 5;
             OXAGlueDBGetODBCFieldTypeInfoByIndex(i, 3, name, descriptor);
         },
         3, kOutput, 32, kAbsent, kNull, 0},
        {"type by key", kOXADBGetODBCFieldTypeInfo,
         [](Info* i) {
             OXAString name;
             unsigned int descriptor = 5;
             OXAGlueDBGetODBCFieldTypeInfo(i, 0x60000, name, descriptor);
         },
         0x60000, kOutput, 32, kAbsent, kNull, 0},
        {"type by name", kOXADBGetODBCFieldTypeInfoByName,
         [](Info* i) {
             unsigned int descriptor = 5;
             OXAGlueDBGetODBCFieldTypeInfoByName(i, "varchar", descriptor);
         },
         kNull, Text("varchar"), 8, kAbsent, kNull, 0},
        {"database count", kOXADBGetDatabaseCount, [](Info* i) { OXAGlueDBGetDatabaseCount(i); }, kNull, kAbsent,
         kNull, kAbsent, kNull, 0},
        {"database by index", kOXADBGetDatabaseNameByIndex,
         [](Info* i) {
             // Unlike the type index, the database index travels in the value word, and the
             // reference word is left out altogether.
             OXAString name;
             OXAGlueDBGetDatabaseNameByIndex(i, 2, name);
         },
         kNull, kOutput, 32, kAbsent, kNull, 2},
        {"create", kOXADBCreateDatabase, [](Info* i) { OXAGlueDBCreateDatabase(i, "Guests"); }, kNull, Text("Guests"),
         7, kAbsent, kNull, kNull},
        {"delete", kOXADBDeleteDatabase, [](Info* i) { OXAGlueDBDeleteDatabase(i, "Guests"); }, kNull, Text("Guests"),
         7, kAbsent, kNull, kNull},
        {"open", kOXADBOpenDatabase,
         [](Info* i) {
             // The caller's 99 must not reach the host: the reference word goes out as 0, and the
             // third argument, 2, fills the value word.
             unsigned int opened = 99;
             OXAGlueDBOpenDatabase(i, "Guests", 2, opened, "Key");
         },
         0, Text("Guests"), 7, Text("Key"), 4, 2},
        {"open without a key field", kOXADBOpenDatabase,
         [](Info* i) {
             // A key field that is left out still travels as an empty text, one NUL with size 1,
             // and not as a null block.
             unsigned int opened = 99;
             OXAGlueDBOpenDatabase(i, "Guests", 0, opened);
         },
         0, Text("Guests"), 7, Text(""), 1, 0},
        {"close", kOXADBCloseDatabase, [id](Info* i) { OXAGlueDBCloseDatabase(i, id); }, id, kAbsent, kNull, kAbsent,
         kNull, kNull},
        {"name", kOXADBGetDatabaseName, [id](Info* i) { OXAGlueDBGetDatabaseName(i, id); }, id, kOutput, 32, kAbsent,
         kNull, kNull},
        {"error", kOXADBGetErrorInfo, [id](Info* i) { OXAGlueDBGetErrorInfo(i, id); }, id, kOutput, 128, kAbsent,
         kNull, kNull},
        {"locking", kOXADBSetLocking, [id](Info* i) { OXAGlueDBSetLocking(i, id, 0x10003); }, id, kAbsent, kNull,
         kAbsent, kNull, 0x10003},
        {"field count", kOXADBGetFieldCount, [id](Info* i) { OXAGlueDBGetFieldCount(i, id); }, id, kAbsent, kNull,
         kAbsent, kNull, 0},
        {"field by index", kOXADBGetFieldInfoByIndex,
         [id](Info* i) {
             OXAString name;
             // The reference word already holds the database identifier, so the field index 4 goes
             // into the value word, and the descriptor comes back in that same word.
             unsigned int descriptor = 0;
             OXAGlueDBGetFieldInfo(i, id, 4, name, descriptor);
         },
         id, kOutput, 32, kAbsent, kNull, 4},
        {"field by name", kOXADBGetFieldInfo,
         [id](Info* i) {
             unsigned int descriptor = 5;
             OXAGlueDBGetFieldInfo(i, id, "Age", descriptor);
         },
         id, Text("Age"), 4, kAbsent, kNull, 0},
        {"add field", kOXADBAddField, [id](Info* i) { OXAGlueDBAddField(i, id, "Price", 0x50000); }, id,
         Text("Price"), 6, kAbsent, kNull, 0x50000},
        {"delete field", kOXADBDeleteField, [id](Info* i) { OXAGlueDBDeleteField(i, id, "Price"); }, id,
         Text("Price"), 6, kAbsent, kNull, kNull},
        {"create record", kOXADBCreateRecord, [id](Info* i) { OXAGlueDBCreateRecord(i, id); }, id, kAbsent, kNull,
         kAbsent, kNull, kNull},
        {"add record", kOXADBAddRecord, [id](Info* i) { OXAGlueDBAddRecord(i, id); }, id, kAbsent, kNull, kAbsent,
         kNull, kNull},
        {"add record that may lose on a unique value", kOXADBAddRecord,
         [id](Info* i) { OXAGlueDBAddRecord(i, id, kOXADBAddMayLoseOnUnique); }, id, kAbsent, kNull, kAbsent, kNull,
         kOXADBAddMayLoseOnUnique},
        {"update record", kOXADBUpdateRecord, [id](Info* i) { OXAGlueDBUpdateRecord(i, id); }, id, kAbsent, kNull,
         kAbsent, kNull, kNull},
        {"update record that may lose on a unique value", kOXADBUpdateRecord,
         [id](Info* i) { OXAGlueDBUpdateRecord(i, id, kOXADBUpdateMayLoseOnUnique); }, id, kAbsent, kNull, kAbsent,
         kNull, kOXADBUpdateMayLoseOnUnique},
        {"delete all", kOXADBDeleteAllRecords, [id](Info* i) { OXAGlueDBDeleteAllRecords(i, id); }, id, kAbsent,
         kNull, kAbsent, kNull, kNull},
        {"record count", kOXADBGetRecordCount, [id](Info* i) { OXAGlueDBGetRecordCount(i, id); }, id, kAbsent, kNull,
         kAbsent, kNull, 0},
        {"search", kOXADBExecuteSearch, [id](Info* i) { OXAGlueDBExecuteSearch(i, id, "a=1"); }, id, Text("a=1"), 4,
         kAbsent, kNull, kNull},
        {"result count", kOXADBGetResultCount, [id](Info* i) { OXAGlueDBGetResultCount(i, id); }, id, kAbsent, kNull,
         kAbsent, kNull, 0},
        {"clear search", kOXADBClearSearchResults, [id](Info* i) { OXAGlueDBClearSearchResults(i, id); }, id,
         kAbsent, kNull, kAbsent, kNull, kNull},
        {"first", kOXADBMoveFirstRecord, [id](Info* i) { OXAGlueDBMoveFirstRecord(i, id); }, id, kAbsent, kNull,
         kAbsent, kNull, kNull},
        {"last", kOXADBMoveLastRecord, [id](Info* i) { OXAGlueDBMoveLastRecord(i, id); }, id, kAbsent, kNull, kAbsent,
         kNull, kNull},
        {"previous", kOXADBMovePrevRecord, [id](Info* i) { OXAGlueDBMovePrevRecord(i, id); }, id, kAbsent, kNull,
         kAbsent, kNull, kNull},
        {"next", kOXADBMoveNextRecord, [id](Info* i) { OXAGlueDBMoveNextRecord(i, id); }, id, kAbsent, kNull, kAbsent,
         kNull, kNull},
        {"jump", kOXADBJump, [id](Info* i) { OXAGlueDBJump(i, id, 12); }, id, kAbsent, kNull, kAbsent, kNull, 12},
        {"import", kOXADBImport,
         [id](Info* i) {
             // The caller's 9 is not sent. The count word goes out as 0, which is what the caller
             // gets when the host refuses without writing to it.
             unsigned int count = 9;
             OXAGlueDBImport(i, id, "/d/in.txt", count);
         },
         id, Text("/d/in.txt"), 10, kAbsent, kNull, 0},
        {"export", kOXADBExport,
         [id](Info* i) {
             // Starts at 9 but goes out as 0, as for the import. The field list takes the second
             // block, its NUL counted in the size of 4.
             unsigned int count = 9;
             OXAGlueDBExport(i, id, "/d/out.txt", count, "A,B");
         },
         id, Text("/d/out.txt"), 11, Text("A,B"), 4, 0},
    };
}

TEST(OXAModuleAPIGlueDatabase, EachCallCarriesItsSlotsAndNullsTheRest)
{
    for (const TravelCase& c : TravelCases()) {
        SCOPED_TRACE(c.what);
        // A new host for each row, so the list holds that row's calls alone. Its default handler
        // succeeds at once, which rules out a retry and makes exactly one call the right count.
        FakeDatabaseHost host;
        c.call(host.Get());
        // Has to stop the test on failure, since the next line would index an empty list. It also
        // means that the rows after a failing one are not run.
        ASSERT_EQ(1u, host.calls.size());
        const DBCallSeen& seen = host.calls[0];
        EXPECT_EQ(c.selector, seen.selector);
        EXPECT_EQ(c.reference != kNull, seen.hasReference);
        if (c.reference != kNull) {
            EXPECT_EQ(c.reference, seen.referenceIn);
        }
        CheckSlot(seen.hasData1, seen.hasSize1, seen.size1, seen.bytes1, c.data1, c.size1);
        CheckSlot(seen.hasData2, seen.hasSize2, seen.size2, seen.bytes2, c.data2, c.size2);
        EXPECT_EQ(c.value != kNull, seen.hasValue);
        if (c.value != kNull) {
            EXPECT_EQ(c.value, seen.valueIn);
        }
    }
}

TEST(OXAModuleAPIGlueDatabase, TheHostsCodePassesUnchangedThroughStatusCalls)
{
    // The codes are a mix on purpose: end and beginning of file, real failures, and a message code
    // that is no ordinary database status. The glue must not translate, group or replace any of
    // them.
    for (OXAAPI_Status code : {kOXAStatusDatabaseIDInvalid, kOXAStatusEndOfFile, kOXAStatusBeginningOfFile,
                               kOXAStatusODBCInformationInvalid, kOXAMessageGetPreferences, kOXAStatusBufferTooSmall}) {
        FakeDatabaseHost host;
        host.AnswerStatus(code);
        EXPECT_EQ(code, OXAGlueDBMoveNextRecord(host.Get(), 1));
        EXPECT_EQ(code, OXAGlueDBInitialize(host.Get(), "a", "b", "c"));
        EXPECT_EQ(code, OXAGlueDBSetTextFieldValue(host.Get(), 1, "f", "v"));
        // Only calls with an output buffer repeat on 'MBtS'.
        EXPECT_EQ(3u, host.calls.size());
    }
}

// ---------------------------------------------------------------------------
// Record keys

TEST(OXAModuleAPIGlueDatabase, RecordKeysTravelInData1WithTheirSizeAndBufferType)
{
    // One key and how it must look on the wire. The selector is an argument of the call, so each
    // row serves both moving to a record and deleting it.
    struct Case
    {
        const char* what;
        std::function<OXAAPI_Status(Info*, OXAUInt32 selector)> call;
        std::string bytes;
        OXAUInt32 bufferType;
    };
    // The type of the key picks the glue's overload: 4000000000u goes the unsigned way, -12 the
    // signed one and 2.5 the double one. Changing a literal's type in the table therefore changes
    // which overload is tested.
    auto pick = [](auto key) {
        return [key](Info* i, OXAUInt32 which) {
            return which == kOXADBMoveToRecord ? OXAGlueDBMoveToRecord(i, 3, key) : OXAGlueDBDeleteRecord(i, 3, key);
        };
    };
    const Case cases[] = {
        {"unsigned", pick(4000000000u), BytesOf<OXAUInt32>(4000000000u), kOXABufferTypeUnsigned},
        {"signed", pick(-12), BytesOf<OXASInt32>(-12), kOXABufferTypeSigned},
        {"double", pick(2.5), BytesOf<double>(2.5), kOXABufferTypeDouble},
        // The one text that travels without its NUL in the size word.
        {"text", pick(OXAString("abc")), "abc", kOXABufferTypeText},
        {"empty text", pick(OXAString()), "", kOXABufferTypeText},
    };
    for (OXAUInt32 selector : {kOXADBMoveToRecord, kOXADBDeleteRecord}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            FakeDatabaseHost host;
            // A code other than success shows that both functions hand back the host's answer.
            host.AnswerStatus(kOXAStatusNotFound);
            EXPECT_EQ(kOXAStatusNotFound, c.call(host.Get(), selector));
            ASSERT_EQ(1u, host.calls.size());
            const DBCallSeen& seen = host.calls[0];
            EXPECT_EQ(selector, seen.selector);
            EXPECT_EQ(3u, seen.referenceIn);
            // Matters for the empty text: its size is 0, yet the block pointer must not be null,
            // so an empty key still differs from no key.
            EXPECT_TRUE(seen.hasData1);
            EXPECT_EQ(c.bytes.size(), seen.size1);
            EXPECT_EQ(c.bytes, seen.bytes1);
            EXPECT_EQ(c.bufferType, seen.valueIn);
            EXPECT_FALSE(seen.hasData2 || seen.hasSize2);
        }
    }
}

// ---------------------------------------------------------------------------
// Field values

TEST(OXAModuleAPIGlueDatabase, NumericGettersReadTheirTypedBuffer)
{
    FakeDatabaseHost host;
    host.AnswerBuffer<OXAUInt32>(7);
    // A truth value is read as an unsigned word, and any value other than 0 counts as true, here
    // 7.
    EXPECT_TRUE(OXAGlueDBGetBooleanFieldValue(host.Get(), 2, "Flag"));
    EXPECT_EQ(7u, OXAGlueDBGetUIntegerFieldValue(host.Get(), 2, "Flag"));
    for (const DBCallSeen& seen : host.calls) {
        EXPECT_EQ(kOXADBGetFieldValue, seen.selector);
        EXPECT_EQ(2u, seen.referenceIn);
        EXPECT_EQ(Text("Flag"), seen.bytes1);
        EXPECT_EQ(5u, seen.size1);
        // The buffer holds 0 before the host sees it. A host that writes nothing thus yields 0 and
        // not leftover memory.
        EXPECT_EQ(BytesOf<OXAUInt32>(0), seen.bytes2) << "preset 0";
        EXPECT_EQ(4u, seen.size2);
        EXPECT_EQ(kOXABufferTypeUnsigned, seen.valueIn);
    }

    // Emptied so that calls[0] below is the signed getter's call and not one of the earlier
    // unsigned ones.
    host.calls.clear();
    host.AnswerBuffer<OXASInt32>(-5);
    EXPECT_EQ(-5, OXAGlueDBGetIntegerFieldValue(host.Get(), 2, "Age"));
    EXPECT_EQ(kOXABufferTypeSigned, host.calls[0].valueIn);
    EXPECT_EQ(4u, host.calls[0].size2);

    host.calls.clear();
    host.AnswerBuffer<double>(-1.25);
    EXPECT_EQ(-1.25, OXAGlueDBGetFloatFieldValue(host.Get(), 2, "Weight"));
    // The number getter also reads a double. -1.25 has an exact binary form, so the comparison
    // with the decimal number is not disturbed by rounding.
    EXPECT_EQ(OXANumber("-1.25"), OXAGlueDBGetNumberFieldValue(host.Get(), 2, "Price"));
    for (const DBCallSeen& seen : host.calls) {
        EXPECT_EQ(kOXABufferTypeDouble, seen.valueIn);
        EXPECT_EQ(8u, seen.size2);
        EXPECT_EQ(BytesOf<double>(0), seen.bytes2) << "preset 0";
    }

    host.AnswerBuffer<OXAUInt32>(0);
    EXPECT_FALSE(OXAGlueDBGetBooleanFieldValue(host.Get(), 2, "Flag"));
}

TEST(OXAModuleAPIGlueDatabase, FailedGettersGiveZeroFalseEmptyOrANullNumber)
{
    FakeDatabaseHost host;
    // A missing field: the host writes nothing.
    host.AnswerStatus(kOXAStatusUnknownFunction);
    EXPECT_FALSE(OXAGlueDBGetBooleanFieldValue(host.Get(), 2, "Missing"));
    EXPECT_EQ(0u, OXAGlueDBGetUIntegerFieldValue(host.Get(), 2, "Missing"));
    EXPECT_EQ(0, OXAGlueDBGetIntegerFieldValue(host.Get(), 2, "Missing"));
    EXPECT_EQ(0.0, OXAGlueDBGetFloatFieldValue(host.Get(), 2, "Missing"));
    // Only the number getter lets a caller see the failure in its result; the others give a value
    // that a field could really hold.
    EXPECT_TRUE(OXAGlueDBGetNumberFieldValue(host.Get(), 2, "Missing").IsNull());
    EXPECT_EQ(OXAString(), OXAGlueDBGetTextFieldValue(host.Get(), 2, "Missing"));
    EXPECT_EQ(OXAString(), OXAGlueDBGetLongTextFieldValue(host.Get(), 2, "Missing"));

    // A stored 0 reads the same as a failure, but a number field is a number.
    host.AnswerBuffer<double>(0);
    EXPECT_EQ(OXANumber("0"), OXAGlueDBGetNumberFieldValue(host.Get(), 2, "Price"));
    EXPECT_FALSE(OXAGlueDBGetNumberFieldValue(host.Get(), 2, "Price").IsNull());
}

TEST(OXAModuleAPIGlueDatabase, TextValuesOf63BytesTakeOneCallAndOf64Two)
{
    // Both text getters must follow the same buffer rule, so the whole table runs once for each.
    for (const bool longText : {false, true}) {
        // The first buffer has 64 bytes. Lengths 0 and 63 fit with their NUL, 64 needs 65 and 300
        // needs 301, so the last two take a second call.
        for (size_t length : {size_t(0), size_t(63), size_t(64), size_t(300)}) {
            SCOPED_TRACE(length);
            FakeDatabaseHost host;
            const std::string value(length, 'x');
            // Captures value by reference, which works because the host is used only within this
            // pass of the loop.
            host.handler = [&](OXAUInt32*, void*, OXAUInt32*, void* data2, OXAUInt32* size2, OXAUInt32*) {
                return AnswerText(data2, size2, value);
            };
            const OXAString read = longText ? OXAGlueDBGetLongTextFieldValue(host.Get(), 4, "Note")
                                            : OXAGlueDBGetTextFieldValue(host.Get(), 4, "Note");
            EXPECT_EQ(value, read.GetCStringAccess());
            ASSERT_EQ(length < 64 ? 1u : 2u, host.calls.size());
            EXPECT_EQ(64u, host.calls[0].size2);
            EXPECT_EQ(kOXABufferTypeText, host.calls[0].valueIn);
            if (host.calls.size() == 2) {
                // The second buffer has exactly the size the host asked for, with no rounding up.
                EXPECT_EQ(length + 1, host.calls[1].size2);
                EXPECT_EQ(Text("Note"), host.calls[1].bytes1) << "the field name again";
                EXPECT_EQ(kOXABufferTypeText, host.calls[1].valueIn);
            }
        }
    }
}

TEST(OXAModuleAPIGlueDatabase, ATruthValueReadAsTextEndsAtItsNul)
{
    // The host writes "1" and its NUL but leaves the size word at the
    // buffer's size; the rest of the buffer holds whatever it held.
    FakeDatabaseHost host;
    host.handler = [](OXAUInt32*, void*, OXAUInt32*, void* data2, OXAUInt32* size2, OXAUInt32*) {
        // Fills the buffer with 'x' before writing "1" and its NUL. A getter that believed the
        // size word would return 64 characters; the expected result ends at the NUL.
        std::memset(data2, 'x', *size2);
        std::memcpy(data2, "1", 2);
        return kOXAStatusSuccess;
    };
    EXPECT_EQ(OXAString("1"), OXAGlueDBGetTextFieldValue(host.Get(), 4, "Flag"));
    EXPECT_EQ(OXAString("1"), OXAGlueDBGetLongTextFieldValue(host.Get(), 4, "Flag"));
    EXPECT_EQ(64u, host.calls[0].size2);
}

TEST(OXAModuleAPIGlueDatabase, ATextValueThatGrowsAgainIsEmptyAfterTwoCalls)
{
    FakeDatabaseHost host;
    // The first call offers 64 bytes and is told 100. The second offers 100 and is told 110. A
    // third call would never catch up with such a host, so the glue stops after two and gives an
    // empty text.
    OXAUInt32 needed = 100;
    host.handler = [&](OXAUInt32*, void*, OXAUInt32*, void*, OXAUInt32* size2, OXAUInt32*) {
        *size2 = needed;
        needed += 10;
        return kOXAStatusBufferTooSmall;
    };
    EXPECT_EQ(OXAString(), OXAGlueDBGetTextFieldValue(host.Get(), 4, "Note"));
    EXPECT_EQ(2u, host.calls.size());
}

// One answer of 'MFGA': status, size and bytes.
std::string FieldAnswer(OXAAPI_Status status_i, const std::string& bytes_i)
{
    // The size word counts only the bytes behind it: a signed number takes 4 + 4 + 4 = 12 bytes,
    // and a failed field without data takes 8.
    return BytesOf<OXAUInt32>(status_i) + BytesOf<OXAUInt32>(static_cast<OXAUInt32>(bytes_i.size())) + bytes_i;
}

TEST(OXAModuleAPIGlueDatabase, AFieldValueReaderReadsARecordInOneCall)
{
    OXAGlueDBFieldValueReader reader;
    // AddField gives back the field's position, counted from 0 in the order of adding. The getters
    // take this index, and the host's answers must come in the same order.
    EXPECT_EQ(0u, reader.AddField("Flag", kOXABufferTypeUnsigned));
    EXPECT_EQ(1u, reader.AddField("Age", kOXABufferTypeSigned));
    EXPECT_EQ(2u, reader.AddField("Price", kOXABufferTypeDouble));
    EXPECT_EQ(3u, reader.AddField("Name", kOXABufferTypeText));
    EXPECT_EQ(4u, reader.AddField("Missing", kOXABufferTypeText));
    EXPECT_EQ(5u, reader.AddField("Gone", kOXABufferTypeDouble));
    // For each field the request holds a type word and then the name with its NUL, with nothing
    // between fields: "Flag" takes 4 + 5 = 9 bytes and all six take 57. The number of fields is
    // not part of this text; it travels in the value word.
    const std::string request = BytesOf<OXAUInt32>(kOXABufferTypeUnsigned) + Text("Flag") +
                                BytesOf<OXAUInt32>(kOXABufferTypeSigned) + Text("Age") +
                                BytesOf<OXAUInt32>(kOXABufferTypeDouble) + Text("Price") +
                                BytesOf<OXAUInt32>(kOXABufferTypeText) + Text("Name") +
                                BytesOf<OXAUInt32>(kOXABufferTypeText) + Text("Missing") +
                                BytesOf<OXAUInt32>(kOXABufferTypeDouble) + Text("Gone");
    // The text's NUL ends it, as it ends a text read alone.
    std::string answer = FieldAnswer(0, BytesOf<OXAUInt32>(7)) + FieldAnswer(0, BytesOf<OXASInt32>(-5)) +
                         FieldAnswer(0, BytesOf<double>(-1.25)) + FieldAnswer(0, std::string("Ann\0junk", 8)) +
                         FieldAnswer(kOXAStatusUnknownFunction, "") + FieldAnswer(kOXAStatusUnknownFunction, "");
    FakeDatabaseHost host;
    // Holds answer by reference, so assigning a new text to it further down changes what the host
    // sends without a new handler.
    host.handler = [&](OXAUInt32*, void*, OXAUInt32*, void* data2, OXAUInt32* size2, OXAUInt32*) {
        // No room for a NUL is asked for here, unlike AnswerText: the block is binary, and its
        // size word is the exact number of bytes in both outcomes.
        if (*size2 < answer.size()) {
            *size2 = static_cast<OXAUInt32>(answer.size());
            return kOXAStatusBufferTooSmall;
        }
        std::memcpy(data2, answer.data(), answer.size());
        *size2 = static_cast<OXAUInt32>(answer.size());
        return kOXAStatusSuccess;
    };
    const auto text = [&reader](OXAUInt32 index_i) {
        // Starts at 99 to prove that GetText sets the length for a failed field too. Otherwise the
        // string below would be built from 99 bytes.
        OXAUInt32 length = 99;
        const char* bytes = reader.GetText(index_i, length);
        return std::string(bytes, length);
    };
    ASSERT_EQ(kOXAStatusSuccess, reader.Read(host.Get(), 3));
    // The first answer is 72 bytes long, so the reader's starting buffer must hold at least that
    // much for a single call to be enough.
    ASSERT_EQ(1u, host.calls.size());
    const DBCallSeen& seen = host.calls[0];
    EXPECT_EQ(kOXADBGetFieldValues, seen.selector);
    EXPECT_EQ(3u, seen.referenceIn);
    EXPECT_EQ(request, seen.bytes1);
    EXPECT_EQ(6u, seen.valueIn);
    EXPECT_EQ(7u, reader.GetUnsigned(0));
    EXPECT_EQ(-5, reader.GetSigned(1));
    EXPECT_EQ(OXANumber("-1.25"), reader.GetNumber(2));
    // The host sent 8 bytes for this field, "Ann", a NUL and "junk". The text ends at the NUL even
    // though the size word covers the rest.
    EXPECT_EQ("Ann", text(3));
    EXPECT_EQ("", text(4));
    EXPECT_TRUE(reader.GetNumber(5).IsNull());
    // A number of another size reads as a failure.
    EXPECT_EQ(0u, reader.GetUnsigned(2));

    // The next record's text is longer than the buffer: it grows once, by
    // a second call, and stays.
    answer = FieldAnswer(0, BytesOf<OXAUInt32>(0)) + FieldAnswer(0, BytesOf<OXASInt32>(0)) +
             FieldAnswer(0, BytesOf<double>(0)) + FieldAnswer(0, std::string(1000, 'n')) + FieldAnswer(0, "") +
             FieldAnswer(0, BytesOf<double>(0.5));
    // The new answer takes 1072 bytes. The first pass is turned away once and repeats with exactly
    // that size; the second pass starts with the grown buffer and needs one call. Without the kept
    // buffer each record would cost two calls.
    for (const std::size_t calls : {2u, 1u}) {
        host.calls.clear();
        ASSERT_EQ(kOXAStatusSuccess, reader.Read(host.Get(), 3));
        ASSERT_EQ(calls, host.calls.size());
        EXPECT_EQ(answer.size(), host.calls.back().size2);
        // A repeated call must carry the full request again, not just the larger buffer.
        EXPECT_EQ(request, host.calls.back().bytes1);
        EXPECT_EQ(std::string(1000, 'n'), text(3));
        EXPECT_EQ(OXANumber("0.5"), reader.GetNumber(5));
        EXPECT_EQ(OXANumber("0"), reader.GetNumber(2));
    }
}

TEST(OXAModuleAPIGlueDatabase, AFieldValueReaderPassesOnAFailedCall)
{
    OXAGlueDBFieldValueReader reader;
    reader.AddField("Age", kOXABufferTypeSigned);
    reader.AddField("Name", kOXABufferTypeText);
    FakeDatabaseHost host;
    host.AnswerStatus(kOXAStatusUnknownFunction);
    EXPECT_EQ(kOXAStatusUnknownFunction, reader.Read(host.Get(), 3));
    // After a failed call a getter must still give its failure value.
    EXPECT_EQ(0, reader.GetSigned(0));

    // A host that wants more room twice, or claims more than it had.
    for (const OXAAPI_Status status : {kOXAStatusBufferTooSmall, kOXAStatusSuccess}) {
        host.calls.clear();
        host.handler = [&](OXAUInt32*, void*, OXAUInt32*, void*, OXAUInt32* size2, OXAUInt32*) {
            *size2 += 1;
            return status;
        };
        EXPECT_NE(kOXAStatusSuccess, reader.Read(host.Get(), 3));
        EXPECT_EQ(status == kOXAStatusSuccess ? 1u : 2u, host.calls.size());
    }
    // Answers that do not fit what the host wrote.
    const std::string answers[] = {
        FieldAnswer(0, BytesOf<OXASInt32>(4)),
        FieldAnswer(0, BytesOf<OXASInt32>(4)) + FieldAnswer(0, "text").substr(0, 10),
        FieldAnswer(0, BytesOf<OXASInt32>(4)) + BytesOf<OXAUInt32>(0),
    };
    // Two fields were asked for. The first answer has 12 bytes and ends after field one. The
    // second has 22: the text's size word says 4, but only 2 bytes follow. The third has 16 and
    // stops after the second field's status, before its size word. Each arrives with a success
    // status, so the reader has to notice the gap itself.
    for (const std::string& answer : answers) {
        host.handler = [&](OXAUInt32*, void*, OXAUInt32*, void* data2, OXAUInt32* size2, OXAUInt32*) {
            std::memcpy(data2, answer.data(), answer.size());
            *size2 = static_cast<OXAUInt32>(answer.size());
            return kOXAStatusSuccess;
        };
        EXPECT_EQ(kOXAStatusInvalidValue, reader.Read(host.Get(), 3)) << answer.size();
    }
}

TEST(OXAModuleAPIGlueDatabase, SettersSendTheirTypedBuffer)
{
    // One setter call with the block and the buffer type it must send. Database 5 and field "F"
    // are the same throughout, so only these two and the call differ between rows.
    struct Case
    {
        const char* what;
        std::function<OXAAPI_Status(Info*)> call;
        std::string bytes;
        OXAUInt32 bufferType;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fractions are cut toward zero: 2.99 gives 2 and -2.99 gives -2. Beyond 32 bits the value
    // wraps: 4294967298.5 is cut to 4294967298, less 4294967296 leaves 2, and 1e10 less twice
    // 4294967296 leaves 1410065408. Infinity and NaN have no whole part and give 0. A number field
    // is sent as text, although its getter reads a double.
    const Case cases[] = {
        {"true", [](Info* i) { return OXAGlueDBSetBooleanFieldValue(i, 5, "F", true); }, BytesOf<OXAUInt32>(1),
         kOXABufferTypeUnsigned},
        {"false", [](Info* i) { return OXAGlueDBSetBooleanFieldValue(i, 5, "F", false); }, BytesOf<OXAUInt32>(0),
         kOXABufferTypeUnsigned},
        {"unsigned", [](Info* i) { return OXAGlueDBSetUIntegerFieldValue(i, 5, "F", 4000000000u); },
         BytesOf<OXAUInt32>(4000000000u), kOXABufferTypeUnsigned},
        {"int", [](Info* i) { return OXAGlueDBSetIntegerFieldValue(i, 5, "F", -42); }, BytesOf<OXASInt32>(-42),
         kOXABufferTypeSigned},
        {"unsigned as int", [](Info* i) { return OXAGlueDBSetIntegerFieldValue(i, 5, "F", 4294967295u); },
         BytesOf<OXASInt32>(-1), kOXABufferTypeSigned},
        {"2.99 as int", [](Info* i) { return OXAGlueDBSetIntegerFieldValue(i, 5, "F", 2.99); }, BytesOf<OXASInt32>(2),
         kOXABufferTypeSigned},
        {"-2.99 as int", [](Info* i) { return OXAGlueDBSetIntegerFieldValue(i, 5, "F", -2.99); },
         BytesOf<OXASInt32>(-2), kOXABufferTypeSigned},
        // Out of range: modulo 2^32, like OXANumber's conversion.
        {"2^32 + 2.5 as int", [](Info* i) { return OXAGlueDBSetIntegerFieldValue(i, 5, "F", 4294967298.5); },
         BytesOf<OXASInt32>(2), kOXABufferTypeSigned},
        {"-2^31 - 1 as int", [](Info* i) { return OXAGlueDBSetIntegerFieldValue(i, 5, "F", -2147483649.0); },
         BytesOf<OXASInt32>(2147483647), kOXABufferTypeSigned},
        {"1e10 as int", [](Info* i) { return OXAGlueDBSetIntegerFieldValue(i, 5, "F", 1e10); },
         BytesOf<OXASInt32>(1410065408), kOXABufferTypeSigned},
        {"infinity as int",
         [](Info* i) { return OXAGlueDBSetIntegerFieldValue(i, 5, "F", std::numeric_limits<double>::infinity()); },
         BytesOf<OXASInt32>(0), kOXABufferTypeSigned},
        {"NaN as int", [nan](Info* i) { return OXAGlueDBSetIntegerFieldValue(i, 5, "F", nan); }, BytesOf<OXASInt32>(0),
         kOXABufferTypeSigned},
        {"number as int", [](Info* i) { return OXAGlueDBSetIntegerFieldValue(i, 5, "F", OXANumber("-12.7")); },
         BytesOf<OXASInt32>(-12), kOXABufferTypeSigned},
        {"float", [](Info* i) { return OXAGlueDBSetFloatFieldValue(i, 5, "F", 3.25); }, BytesOf<double>(3.25),
         kOXABufferTypeDouble},
        {"number", [](Info* i) { return OXAGlueDBSetNumberFieldValue(i, 5, "F", OXANumber("12.50")); },
         Text(OXANumber("12.50").GetStringRepresentation().GetCStringAccess()), kOXABufferTypeText},
        {"text", [](Info* i) { return OXAGlueDBSetTextFieldValue(i, 5, "F", "it's"); }, Text("it's"),
         kOXABufferTypeText},
        {"long text", [](Info* i) { return OXAGlueDBSetLongTextFieldValue(i, 5, "F", ""); }, Text(""),
         kOXABufferTypeText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDatabaseHost host;
        // The setters must return this failure unchanged and must not try another buffer type; the
        // single call below shows it.
        host.AnswerStatus(kOXAStatusInvalidBufferType);
        EXPECT_EQ(kOXAStatusInvalidBufferType, c.call(host.Get()));
        ASSERT_EQ(1u, host.calls.size());
        const DBCallSeen& seen = host.calls[0];
        EXPECT_EQ(kOXADBSetFieldValue, seen.selector);
        EXPECT_EQ(5u, seen.referenceIn);
        EXPECT_EQ(Text("F"), seen.bytes1);
        EXPECT_EQ(2u, seen.size1);
        EXPECT_EQ(c.bytes.size(), seen.size2);
        EXPECT_EQ(c.bytes, seen.bytes2);
        EXPECT_EQ(c.bufferType, seen.valueIn);
    }
}

// ---------------------------------------------------------------------------
// Fields

TEST(OXAModuleAPIGlueDatabase, FieldShortcutsSendTheKindInPlace)
{
    // One shortcut and the full descriptor word it must send in the value slot.
    struct Case
    {
        std::function<OXAAPI_Status(Info*)> call;
        OXAUInt32 descriptor;
    };
    // The kind sits in the upper 16 bits of the word and a text length in the lower 16, so a text
    // field of 40 is 0x60000 + 40. A length of 65536 leaves 0 in the lower half and 70000 leaves
    // 4464; the surplus must not spill over and turn the field into another kind.
    const Case cases[] = {
        {[](Info* i) { return OXAGlueDBAddBooleanField(i, 6, "N"); }, 0x10000},
        {[](Info* i) { return OXAGlueDBAddIntegerField(i, 6, "N"); }, 0x20000},
        {[](Info* i) { return OXAGlueDBAddUIntegerField(i, 6, "N"); }, 0x30000},
        {[](Info* i) { return OXAGlueDBAddFloatField(i, 6, "N"); }, 0x40000},
        {[](Info* i) { return OXAGlueDBAddLongTextField(i, 6, "N"); }, 0x70000},
        {[](Info* i) { return OXAGlueDBAddTextField(i, 6, "N", 40); }, 0x60000 + 40},
        // Only the low 16 bits of the length reach the word.
        {[](Info* i) { return OXAGlueDBAddTextField(i, 6, "N", 65536); }, 0x60000},
        {[](Info* i) { return OXAGlueDBAddTextField(i, 6, "N", 70000); }, 0x60000 + 4464},
    };
    for (const Case& c : cases) {
        FakeDatabaseHost host;
        host.AnswerStatus(kOXAStatusInappropriateRequest);
        EXPECT_EQ(kOXAStatusInappropriateRequest, c.call(host.Get()));
        ASSERT_EQ(1u, host.calls.size());
        EXPECT_EQ(kOXADBAddField, host.calls[0].selector);
        EXPECT_EQ(6u, host.calls[0].referenceIn);
        EXPECT_EQ(Text("N"), host.calls[0].bytes1);
        EXPECT_EQ(c.descriptor, host.calls[0].valueIn);
    }
}

TEST(OXAModuleAPIGlueDatabase, FieldInfoByIndexSetsBothOrNeither)
{
    FakeDatabaseHost host;
    // 40 characters need 41 bytes, more than the 32 of the first buffer, so this goes through the
    // retry.
    const std::string longName(40, 'n');
    host.handler = [&](OXAUInt32*, void* data1, OXAUInt32* size1, void*, OXAUInt32*, OXAUInt32* value) {
        OXAAPI_Status status = AnswerText(data1, size1, longName);
        // The descriptor is written only once the name fits, so the value word still holds the
        // index after the first answer.
        if (status == kOXAStatusSuccess)
            *value = 0x06000028;
        return status;
    };
    OXAString name("old");
    unsigned int descriptor = 1;
    EXPECT_EQ(kOXAStatusSuccess, OXAGlueDBGetFieldInfo(host.Get(), 3, 4, name, descriptor));
    EXPECT_EQ(longName, name.GetCStringAccess());
    EXPECT_EQ(0x06000028u, descriptor);
    ASSERT_EQ(2u, host.calls.size());
    // The value word carries the index in and the descriptor out, so the repeated call has to send
    // 4 once more.
    EXPECT_EQ(4u, host.calls[1].valueIn) << "the index again";
    EXPECT_EQ(41u, host.calls[1].size1);

    host.AnswerStatus(kOXAStatusNotFound);
    // Both are reset to known old values, because a failed lookup by index must change neither.
    // The driver type lookups behave differently and give an empty name and 0.
    name = "old";
    descriptor = 1;
    EXPECT_EQ(kOXAStatusNotFound, OXAGlueDBGetFieldInfo(host.Get(), 3, 9, name, descriptor));
    EXPECT_EQ(OXAString("old"), name);
    EXPECT_EQ(1u, descriptor);
}

TEST(OXAModuleAPIGlueDatabase, DescriptorLookupsByNameZeroTheDescriptorOnFailure)
{
    FakeDatabaseHost host;
    host.AnswerValue(0x2A0000);
    unsigned int descriptor = 1;
    EXPECT_EQ(kOXAStatusSuccess, OXAGlueDBGetFieldInfo(host.Get(), 3, "Age", descriptor));
    EXPECT_EQ(0x2A0000u, descriptor);
    descriptor = 1;
    EXPECT_EQ(kOXAStatusSuccess, OXAGlueDBGetODBCFieldTypeInfoByName(host.Get(), "INTEGER", descriptor));
    EXPECT_EQ(0x2A0000u, descriptor);

    // Whatever the host left in the word, a failure gives 0.
    host.AnswerValue(0x2A0000, kOXAStatusNotFound);
    descriptor = 1;
    EXPECT_EQ(kOXAStatusNotFound, OXAGlueDBGetFieldInfo(host.Get(), 3, "Missing", descriptor));
    EXPECT_EQ(0u, descriptor);
    descriptor = 1;
    EXPECT_EQ(kOXAStatusNotFound, OXAGlueDBGetODBCFieldTypeInfoByName(host.Get(), "NOPE", descriptor));
    EXPECT_EQ(0u, descriptor);
}

// ---------------------------------------------------------------------------
// Driver types and databases

TEST(OXAModuleAPIGlueDatabase, DriverTypesPresetTheDescriptorAgainBeforeTheRepeatedCall)
{
    typedef std::function<OXAAPI_Status(Info*, OXAString&, unsigned int&)> TypeCall;
    // Both lookups, by index and by key, must behave alike, so the same checks run on each.
    const TypeCall calls[] = {
        [](Info* i, OXAString& n, unsigned int& d) { return OXAGlueDBGetODBCFieldTypeInfoByIndex(i, 2, n, d); },
        [](Info* i, OXAString& n, unsigned int& d) { return OXAGlueDBGetODBCFieldTypeInfo(i, 0x60000, n, d); },
    };
    for (const TypeCall& call : calls) {
        FakeDatabaseHost host;
        // 33 characters and the NUL exceed the first buffer of 32, which forces the repeated call.
        const std::string longName(33, 't');
        host.handler = [&](OXAUInt32*, void* data1, OXAUInt32* size1, void*, OXAUInt32*, OXAUInt32* value) {
            *value += 0x60000; // a host that writes the word before it finds the name too long
            return AnswerText(data1, size1, longName);
        };
        OXAString name;
        unsigned int descriptor = 9;
        EXPECT_EQ(kOXAStatusSuccess, call(host.Get(), name, descriptor));
        ASSERT_EQ(2u, host.calls.size());
        EXPECT_EQ(0u, host.calls[0].valueIn);
        // The host adds to the word and does not set it. Had the 0x60000 from the first call been
        // left in place, the second would make it 0xC0000; the glue has to put 0 back before
        // repeating.
        EXPECT_EQ(0u, host.calls[1].valueIn);
        EXPECT_EQ(longName, name.GetCStringAccess());
        EXPECT_EQ(0x60000u, descriptor);

        // Past the last type: the host's code, an empty name and 0.
        host.AnswerStatus(kOXAStatusNotSupportedByODBCDriver);
        EXPECT_EQ(kOXAStatusNotSupportedByODBCDriver, call(host.Get(), name, descriptor));
        EXPECT_EQ(OXAString(), name);
        EXPECT_EQ(0u, descriptor);
    }
}

TEST(OXAModuleAPIGlueDatabase, DatabaseNameByIndexIsStoredOnlyOnSuccess)
{
    FakeDatabaseHost host;
    host.handler = [](OXAUInt32*, void* data1, OXAUInt32* size1, void*, OXAUInt32*, OXAUInt32*) {
        return AnswerText(data1, size1, "Guests");
    };
    OXAString name("old");
    EXPECT_EQ(kOXAStatusSuccess, OXAGlueDBGetDatabaseNameByIndex(host.Get(), 0, name));
    EXPECT_EQ(OXAString("Guests"), name);

    // The name from the successful call above now serves as the old value that a failure must
    // leave in place.
    host.AnswerStatus(kOXAStatusNotFound);
    EXPECT_EQ(kOXAStatusNotFound, OXAGlueDBGetDatabaseNameByIndex(host.Get(), 1, name));
    EXPECT_EQ(OXAString("Guests"), name);
}

TEST(OXAModuleAPIGlueDatabase, OpenReadsTheNewIdentifierFromTheReferenceWordOnlyOnSuccess)
{
    FakeDatabaseHost host;
    host.handler = [](OXAUInt32* reference, void*, OXAUInt32*, void*, OXAUInt32*, OXAUInt32*) {
        *reference = 41;
        return kOXAStatusSuccess;
    };
    // Any value that neither answer uses will do, so that a changed identifier is sure to come
    // from the host.
    unsigned int id = 3;
    EXPECT_EQ(kOXAStatusSuccess, OXAGlueDBOpenDatabase(host.Get(), "Guests", 0, id, OXAString()));
    EXPECT_EQ(41u, id);

    host.handler = [](OXAUInt32* reference, void*, OXAUInt32*, void*, OXAUInt32*, OXAUInt32*) {
        *reference = 42;
        return kOXAStatusInvalidValue;
    };
    EXPECT_EQ(kOXAStatusInvalidValue, OXAGlueDBOpenDatabase(host.Get(), "  ", 0, id, OXAString()));
    // The failing host wrote 42 into the reference word. The caller must keep 41, or it would go
    // on to use an identifier for a database that was not opened.
    EXPECT_EQ(41u, id);
}

TEST(OXAModuleAPIGlueDatabase, TextAnswersStartAt32And128Bytes)
{
    struct Case
    {
        std::function<OXAString(Info*)> call;
        OXAUInt32 firstSize;
    };
    // The two calls differ only in the size of their first buffer, 32 bytes for a name and 128 for
    // an error text.
    const Case cases[] = {
        {[](Info* i) { return OXAGlueDBGetDatabaseName(i, 8); }, 32},
        {[](Info* i) { return OXAGlueDBGetErrorInfo(i, 8); }, 128},
    };
    for (const Case& c : cases) {
        // Tries the longest text that fits and the next one: 31 characters and the NUL fill 32
        // bytes, while 32 characters take a second call. For the error text the border lies
        // between 127 and 128.
        for (OXAUInt32 length : {c.firstSize - 1, c.firstSize}) {
            FakeDatabaseHost host;
            const std::string answer(length, 'e');
            host.handler = [&](OXAUInt32*, void* data1, OXAUInt32* size1, void*, OXAUInt32*, OXAUInt32*) {
                return AnswerText(data1, size1, answer);
            };
            EXPECT_EQ(answer, c.call(host.Get()).GetCStringAccess());
            ASSERT_EQ(length < c.firstSize ? 1u : 2u, host.calls.size());
            EXPECT_EQ(c.firstSize, host.calls[0].size1);
        }
        FakeDatabaseHost host;
        // A failure gives an empty text, and the status itself does not reach the caller.
        host.AnswerStatus(kOXAStatusDatabaseIDInvalid);
        EXPECT_EQ(OXAString(), c.call(host.Get()));
    }
}

TEST(OXAModuleAPIGlueDatabase, WordsAreTheHostsWordOrZeroOnFailure)
{
    // All of these return the word directly and so have no place for a status.
    const std::function<unsigned int(Info*)> calls[] = {
        [](Info* i) { return OXAGlueDBGetODBCSupportFlags(i); },
        [](Info* i) { return OXAGlueDBGetODBCCursorFlags(i); },
        [](Info* i) { return OXAGlueDBGetODBCFieldTypeCount(i); },
        [](Info* i) { return OXAGlueDBGetDatabaseCount(i); },
        [](Info* i) { return OXAGlueDBGetFieldCount(i, 1); },
        [](Info* i) { return OXAGlueDBGetRecordCount(i, 1); },
        [](Info* i) { return OXAGlueDBGetResultCount(i, 1); },
    };
    for (const auto& call : calls) {
        FakeDatabaseHost host;
        host.AnswerValue(17);
        EXPECT_EQ(17u, call(host.Get()));
        // The host writes 17 again but fails, so the result must be 0 and not the word. A caller
        // of these functions cannot tell a failed call from a true count of 0.
        host.AnswerValue(17, kOXAMessageGetPreferences);
        EXPECT_EQ(0u, call(host.Get()));
    }
}

// ---------------------------------------------------------------------------
// Transfer files

TEST(OXAModuleAPIGlueDatabase, TransferCountsAreStoredWhateverTheAnswer)
{
    typedef std::function<OXAAPI_Status(Info*, unsigned int&)> TransferCall;
    // Import and export must treat the count alike; the additional field list of the export plays
    // no part here.
    const TransferCall calls[] = {
        [](Info* i, unsigned int& n) { return OXAGlueDBImport(i, 1, "/in.txt", n); },
        [](Info* i, unsigned int& n) { return OXAGlueDBExport(i, 1, "/out.txt", n, ""); },
    };
    for (const TransferCall& call : calls) {
        FakeDatabaseHost host;
        unsigned int count = 99;
        host.AnswerValue(1200);
        EXPECT_EQ(kOXAStatusSuccess, call(host.Get(), count));
        EXPECT_EQ(1200u, count);

        // A file that failed half way: the records written so far.
        host.AnswerValue(500, kOXAStatusInvalidFormat);
        // The count is taken over even though the call failed, unlike the descriptors and
        // identifiers above, because 500 records really were handled before the file broke off.
        EXPECT_EQ(kOXAStatusInvalidFormat, call(host.Get(), count));
        EXPECT_EQ(500u, count);

        // Refused: the host left the preset word alone.
        count = 99;
        host.AnswerStatus(kOXAMessageGetPreferences);
        EXPECT_EQ(kOXAMessageGetPreferences, call(host.Get(), count));
        EXPECT_EQ(0u, count);
    }
}

} // namespace
