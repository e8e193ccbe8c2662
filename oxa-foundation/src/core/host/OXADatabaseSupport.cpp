/*
 * Answers the database calls that modules make through one entry point with a selector, a table
 * reference, two buffers and a value word. OXADatabaseSupportFunctionProc finds the selector's row
 * in kServices, tests the message and the pointers that row names, looks up the table if asked,
 * and hands a DatabaseCall to the row's function. Those functions are thin: they unpack the words,
 * call the manager or the table, and write the answer back. Field values pass through a conversion
 * layer, and transfer files through a path check. A table must be opened first, since its ID is
 * the reference later calls carry.
 */
#include "OXADatabaseSupport.h"

#include "OXAActionProcessingInfo.h"
#include "OXADatabase.h"
#include "OXADatabaseBufferTypes.h"
#include "OXADatabaseContext.h"
#include "OXADatabaseFieldDescriptor.h"
#include "OXADatabaseManager.h"
#include "OXADatabaseNames.h"
#include "OXADebug.h"
#include "OXAInertText.h"
#include "OXAModuleConnectionInfo.h"
#include "OXANumber.h"
#include "OXAProcessorBase.h"
#include "OXARegionPreferences.h"
#include "OXAServerSupport.h"
#include "OXAStringUtility.h"
#include "OXATagProcessingInfo.h"
#include "OXATokenizedString.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

typedef OXADatabaseFieldDescriptor Descriptor;

// The pointers a service needs, and whether the reference word names a table.
constexpr OXAUInt32 kNeedsReference = 0x01;
constexpr OXAUInt32 kNeedsData1 = 0x02;
constexpr OXAUInt32 kNeedsData1Size = 0x04;
constexpr OXAUInt32 kNeedsData2 = 0x08;
constexpr OXAUInt32 kNeedsData2Size = 0x10;
constexpr OXAUInt32 kNeedsValue = 0x20;
// Not a pointer test: this bit asks the dispatcher to look up the table whose ID the reference
// word holds.
constexpr OXAUInt32 kNeedsTableBit = 0x40;
// The two bits go together because the lookup reads *dbRef, so the pointer has to be tested first.
constexpr OXAUInt32 kNeedsTable = kNeedsReference | kNeedsTableBit;
constexpr OXAUInt32 kNeedsText1 = kNeedsData1 | kNeedsData1Size;
constexpr OXAUInt32 kNeedsText2 = kNeedsData2 | kNeedsData2Size;

constexpr OXAUInt32 kTagAndAction = kOXAInProcessTag | kOXAInProcessAction;
// Connecting and disconnecting are also accepted while a module starts up or shuts down; the other
// services need a tag or an action in progress.
constexpr OXAUInt32 kConnecting = kOXAInInitialize | kTagAndAction | kOXAInTerminate;

constexpr char kBlanks[] = " \t\r\n";

// One call as the services see it, its pointers tested as the service's row
// asks and, for a table service, the table found.
struct DatabaseCall
{
    _OXAModuleConnectionInfo& myConnection;
    OXADatabaseManager& myManager;
    OXAUInt32* myReference;
    void* myData1;
    OXAUInt32* myData1Size;
    void* myData2;
    OXAUInt32* myData2Size;
    OXAUInt32* myValue;
    // Null unless the service's row carries kNeedsTableBit.
    OXADatabase* myTable;

    // Built from the pointer alone, without data1's size word, so the text has to end in a NUL.
    // Services that take raw bytes read myData1 and its size themselves.
    OXAString GetText1() const { return OXAString(static_cast<const char*>(myData1)); }
    OXAString GetText2() const { return OXAString(static_cast<const char*>(myData2)); }
    // Dereferences without a test, so a function that calls this must have kNeedsTable in its row.
    OXADatabase& Table() const { return *myTable; }
};

typedef OXAAPI_Status (*DatabaseServiceProc)(DatabaseCall& call_i);

// One row of kServices. myPointers lists what the dispatcher tests before myProc runs; a pointer
// that is optional for a service is left out of the row and tested by the function itself.
struct DatabaseService
{
    OXAAPI_DatabaseFunction mySelector;
    OXAUInt32 myMessages; // kOXAIn... bits
    OXAUInt32 myPointers; // kNeeds... bits
    DatabaseServiceProc myProc;
};

// The success status is a parameter because the field type services pass on the status the manager
// gave them, not a plain success.
OXAAPI_Status ReturnText1(DatabaseCall& call_i, const OXAString& text_i, OXAAPI_Status success_i)
{
    return OXAReturnServiceText(text_i, call_i.myData1, call_i.myData1Size, success_i);
}

// Works on its own copy, so the caller's string keeps its blanks.
OXAString Trimmed(OXAString text_i)
{
    text_i.Trim(kBlanks, kOXAToEnd);
    return text_i;
}

// ---------------------------------------------------------------------------
// The connection

// The region's database folder: its database path, or else its "DB" data
// folder, kept as the database path from then on.
template <class Request>
OXAString GetDatabaseFolder(OXARegionPreferences& region_i, Request& request_i)
{
    // Request is the tag's or the action's processing info; both offer GetDataFolderPath, which is
    // all that is needed of them here.
    OXAString folder = region_i.GetRegionDatabasePath();
    if (folder.IsEmpty()) {
        folder = request_i.GetDataFolderPath(OXAProcessorBase::kDatabaseDataFolder);
        region_i.SetRegionDatabasePath(folder);
    }
    return folder;
}

// Sets the ODBC source if the module names one, then has the manager initialize with the region's
// folder. Modules share one manager, so the first to connect fixes the source and later ones can
// only agree with it.
OXAAPI_Status Initialize(DatabaseCall& call_i)
{
    _OXAModuleConnectionInfo& connection = call_i.myConnection;
    OXADatabaseManager& manager = call_i.myManager;
    // Both pointers are optional. Without them the manager keeps the ODBC information it already
    // has.
    if (call_i.myData1 && call_i.myData1Size) {
        const OXATokenizedString parts(call_i.GetText1(), ",");
        // The text must split into exactly three parts at its commas, and blanks around each part
        // are dropped: "a, b ,c" gives "a", "b" and "c".
        if (parts.GetTokenCount() != 3)
            return kOXAStatusODBCInformationInvalid;
        const OXAString source = Trimmed(parts[0]);
        if (manager.IsConnected()) {
            // Connected already: a module that names another source must not
            // end up writing into this one.
            if (source.IsNotEmpty() && source.CompareTo(manager.GetODBCDataSource(), kOXAIgnoreCase) != kOXAEqual)
                return kOXAStatusOperationFailed;
        } else {
            manager.SetODBCInformation(source, Trimmed(parts[1]), Trimmed(parts[2]));
        }
    }

    // Stays empty outside a tag or an action, since at start-up and shut-down there is no request
    // to take a region folder from.
    OXAString folder;
    if (connection.message == kOXAMessageProcessAction)
        folder = GetDatabaseFolder(*connection.regionPreferences, *connection.actionProcessingInfo);
    else if (connection.message == kOXAMessageProcessTag)
        folder = GetDatabaseFolder(*connection.regionPreferences, *connection.tagProcessingInfo);
    return manager.Initialize(folder);
}

// Leaves the manager as it is: other modules may still be using the same connection.
OXAAPI_Status Terminate(DatabaseCall&)
{
    return kOXAStatusSuccess;
}

OXAAPI_Status GetODBCSupportFlags(DatabaseCall& call_i)
{
    *call_i.myValue = call_i.myManager.GetODBCSupportFlags();
    return kOXAStatusSuccess;
}

OXAAPI_Status GetODBCCursorFlags(DatabaseCall& call_i)
{
    *call_i.myValue = call_i.myManager.GetODBCCursorFlags();
    return kOXAStatusSuccess;
}

OXAAPI_Status GetODBCFieldTypeCount(DatabaseCall& call_i)
{
    return call_i.myManager.GetODBCFieldTypeCount(*call_i.myValue);
}

// A type's name out into data1 and, when it fits, its flags into the value.
OXAAPI_Status ReturnTypeInfo(DatabaseCall& call_i, OXAUInt32 status_i, const OXAString& name_i, OXAUInt32 flags_i)
{
    const OXAAPI_Status status = ReturnText1(call_i, name_i, status_i);
    // A name that did not fit leaves the value word untouched, so the flags arrive together with a
    // complete name.
    if (status != kOXAStatusBufferTooSmall)
        *call_i.myValue = flags_i;
    return status;
}

// The reference word is an index into the field types here, not a table ID, which is why the row
// asks for the pointer but not for the table bit.
OXAAPI_Status GetODBCFieldTypeInfoByIndex(DatabaseCall& call_i)
{
    OXAString name;
    OXAUInt32 flags = 0;
    const OXAUInt32 status = call_i.myManager.GetODBCFieldTypeInfoByIndex(*call_i.myReference, name, flags);
    return ReturnTypeInfo(call_i, status, name, flags);
}

// The reference word is again the manager's lookup key and no table ID.
OXAAPI_Status GetODBCFieldTypeInfo(DatabaseCall& call_i)
{
    OXAString name;
    OXAUInt32 flags = 0;
    const OXAUInt32 status = call_i.myManager.GetODBCFieldTypeInfo(*call_i.myReference, name, flags);
    return ReturnTypeInfo(call_i, status, name, flags);
}

// The reverse direction: the name comes in through data1 and the manager fills the value word.
OXAAPI_Status GetODBCFieldTypeInfoByName(DatabaseCall& call_i)
{
    return call_i.myManager.GetODBCFieldTypeInfo(call_i.GetText1(), *call_i.myValue);
}

// ---------------------------------------------------------------------------
// Tables

OXAAPI_Status GetDatabaseCount(DatabaseCall& call_i)
{
    *call_i.myValue = call_i.myManager.GetDatabaseCount();
    return kOXAStatusSuccess;
}

OXAAPI_Status GetDatabaseNameByIndex(DatabaseCall& call_i)
{
    // The value word is input here and is not written. With three tables, indexes 0 to 2 give a
    // name and 3 gives kOXAStatusNotFound, which lets a module loop until it gets that status.
    const OXAUInt32 index = *call_i.myValue;
    if (index >= call_i.myManager.GetDatabaseCount())
        return kOXAStatusNotFound;
    return ReturnText1(call_i, call_i.myManager.GetDatabaseNameByIndex(index), kOXAStatusSuccess);
}

OXAAPI_Status GetDatabaseName(DatabaseCall& call_i)
{
    return ReturnText1(call_i, call_i.Table().GetName(), kOXAStatusSuccess);
}

OXAAPI_Status CreateDatabase(DatabaseCall& call_i)
{
    const OXAString name = Trimmed(call_i.GetText1());
    // A name of nothing but blanks is empty after trimming and is refused before the manager sees
    // it.
    if (name.IsEmpty())
        return kOXAStatusInvalidValue;
    return call_i.myManager.CreateDatabase(name, OXAString());
}

OXAAPI_Status DeleteDatabase(DatabaseCall& call_i)
{
    return call_i.myManager.DeleteDatabase(call_i.GetText1());
}

// The module's value word goes to the manager unconverted, so both sides must use the same bit.
static_assert(kOXADBOpenReadsForwardOnly == OXADatabase::kOpenReadsForwardOnly,
              "the module interface and the engine name one open-mode bit");

// Opens a table by name and returns its ID in the reference word. data2 may name the
// unique-identifier field, and the value word carries the open mode.
OXAAPI_Status OpenDatabase(DatabaseCall& call_i)
{
    OXADatabaseManager& manager = call_i.myManager;
    const OXAString name = Trimmed(call_i.GetText1());
    if (name.IsEmpty())
        return kOXAStatusInvalidValue;
    // data2 is optional, so the row does not list it and both of its pointers are tested here.
    const OXAString uniqueIDName = call_i.myData2 && call_i.myData2Size ? call_i.GetText2() : OXAString();

    // The unique-identifier name goes in before the columns are read, so
    // that its column is marked as the one the database fills in.
    OXADatabase* listed = manager.FindDatabaseByName(OXADatabaseNames::NormalizeDatabaseName(name));
    // Set only for a table that is already listed, still closed, and given a name. An open table
    // is left out here because its columns have been read; it gets the name at the end.
    OXADatabase* named = listed && !listed->IsOpen() && uniqueIDName.IsNotEmpty() ? listed : nullptr;
    // Kept so that a failed open can put the old name back and leave the listed table as it was.
    const OXAString previousName = named ? named->GetODBCUniqueIDFieldName() : OXAString();
    if (named)
        named->SetODBCUniqueIDFieldName(uniqueIDName);

    OXADatabase* table = nullptr;
    const OXAUInt32 status = manager.OpenDatabase(name, table, *call_i.myValue, true);
    // A zero status without a table still counts as a failure and becomes kOXAStatusUnknownError,
    // so the code below can rely on the pointer.
    if (status != 0 || !table) {
        if (named)
            named->SetODBCUniqueIDFieldName(previousName);
        return status != 0 ? status : kOXAStatusUnknownError;
    }
    *call_i.myReference = table->GetID();
    // Needed for the tables the early step passed over: those not listed before this call and
    // those already open. For the rest it sets the same name again.
    if (uniqueIDName.IsNotEmpty())
        table->SetODBCUniqueIDFieldName(uniqueIDName);
    return kOXAStatusSuccess;
}

// The row asks for the reference pointer but not the table bit, so the manager itself judges
// whether the ID is known.
OXAAPI_Status CloseDatabase(DatabaseCall& call_i)
{
    return call_i.myManager.CloseDatabase(*call_i.myReference);
}

OXAAPI_Status GetErrorInfo(DatabaseCall& call_i)
{
    return ReturnText1(call_i, call_i.Table().GetExtendedErrorInformation(), kOXAStatusSuccess);
}

OXAAPI_Status SetLocking(DatabaseCall& call_i)
{
    // Just the low 16 bits count: 0x00010002 sets locking 2.
    return call_i.Table().SetLocking(static_cast<OXAUInt16>(*call_i.myValue & 0xFFFF));
}

// ---------------------------------------------------------------------------
// Fields

OXAAPI_Status GetFieldCount(DatabaseCall& call_i)
{
    *call_i.myValue = call_i.Table().GetFieldCount();
    return kOXAStatusSuccess;
}

// The value word works both ways: the index goes in and the field's descriptor comes out.
OXAAPI_Status GetFieldInfoByIndex(DatabaseCall& call_i)
{
    OXADatabase& table = call_i.Table();
    const OXAUInt32 index = *call_i.myValue;
    if (index >= table.GetFieldCount())
        return kOXAStatusNotFound;
    const OXAString name = table.GetFieldName(index);
    const OXAAPI_Status status = ReturnText1(call_i, name, kOXAStatusSuccess);
    // When the buffer is too small the value word still holds the index, so the module can repeat
    // the call with more room and change nothing else.
    if (status == kOXAStatusSuccess)
        *call_i.myValue = table.GetFieldInfo(name);
    return status;
}

OXAAPI_Status GetFieldInfo(DatabaseCall& call_i)
{
    // A zero descriptor stands for an unknown field. The value word is written in that case as
    // well, with the zero.
    const OXAUInt32 descriptor = call_i.Table().GetFieldInfo(call_i.GetText1());
    *call_i.myValue = descriptor;
    return descriptor == 0 ? kOXAStatusNotFound : kOXAStatusSuccess;
}

OXAAPI_Status AddField(DatabaseCall& call_i)
{
    return call_i.Table().AddField(call_i.GetText1(), *call_i.myValue);
}

OXAAPI_Status DeleteField(DatabaseCall& call_i)
{
    return call_i.Table().DeleteField(call_i.GetText1());
}

// ---------------------------------------------------------------------------
// Records, search and cursor

OXAAPI_Status CreateRecord(DatabaseCall& call_i)
{
    return call_i.Table().CreateBlankRecord();
}

// AddRecord hands the option bits through as they come, so the two constants have to match.
static_assert(kOXADBAddMayLoseOnUnique == OXADatabase::kAddMayLoseOnUnique,
              "the module interface and the engine name one add option");

// The value word, when given, holds the add's options.
OXAAPI_Status AddRecord(DatabaseCall& call_i)
{
    // The row does not ask for the value pointer; a null one means no options.
    return call_i.Table().AddNewRecord(call_i.myValue ? *call_i.myValue : 0);
}

// As with adding, the bits reach the table unconverted.
static_assert(kOXADBUpdateMayLoseOnUnique == OXADatabase::kUpdateMayLoseOnUnique,
              "the module interface and the engine name one update option");

// The value word, when given, holds the update's options.
OXAAPI_Status UpdateRecord(DatabaseCall& call_i)
{
    return call_i.Table().UpdateRecord(call_i.myValue ? *call_i.myValue : 0);
}

OXAAPI_Status DeleteRecord(DatabaseCall& call_i)
{
    // data1 is taken as bytes with a length here, not as NUL-ended text, so a record identifier
    // may contain zero bytes.
    return call_i.Table().DeleteRecordByID(call_i.myData1, *call_i.myData1Size, *call_i.myValue);
}

OXAAPI_Status DeleteAllRecords(DatabaseCall& call_i)
{
    return call_i.Table().DeleteAllRecords();
}

// A count that fails is the count's status, never a zero the module acts on.
OXAAPI_Status GetRecordCount(DatabaseCall& call_i)
{
    // Counted into a local so that the module's value word keeps its old content when the count
    // fails.
    OXAUInt32 count = 0;
    const OXAUInt32 status = call_i.Table().CountRecords(count);
    if (status == 0)
        *call_i.myValue = count;
    return status;
}

OXAAPI_Status ExecuteSearch(DatabaseCall& call_i)
{
    return call_i.Table().ExecuteSearch(call_i.GetText1());
}

// Splits data1 by its size word rather than as one C string. The bytes "20\0" "10\0" "city\0" give
// offset 20, limit 10 and the one name "city".
OXAAPI_Status SetSearchWindow(DatabaseCall& call_i)
{
    // "offset\0limit\0name\0name\0...": NUL bytes end each part.
    std::vector<OXAString> parts;
    const char* bytes = static_cast<const char*>(call_i.myData1);
    const OXAUInt32 size = *call_i.myData1Size;
    OXAUInt32 start = 0;
    // start is the first byte of the part being read. Each NUL closes a part, which may be empty,
    // and moves start past it.
    for (OXAUInt32 at = 0; at < size; ++at) {
        if (bytes[at] == '\0') {
            parts.emplace_back(bytes + start, at - start);
            start = at + 1;
        }
    }
    // start equals size only if the last byte was a NUL. For "20\0" "10", five bytes, start stops
    // at 3 and the call is refused. "20\0" "10\0" passes, with an empty list of names.
    if (parts.size() < 2 || start != size)
        return kOXAStatusInvalidValue;
    const OXAUInt32 offset = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(parts[0], 10));
    const OXAUInt32 limit = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(parts[1], 10));
    // With the two numbers gone, what remains in parts is the list of names.
    parts.erase(parts.begin(), parts.begin() + 2);
    call_i.Table().SetSearchWindow(offset, limit, parts);
    return kOXAStatusSuccess;
}

OXAAPI_Status ClearSearchResults(DatabaseCall& call_i)
{
    return call_i.Table().ClearSearchResults();
}

OXAAPI_Status GetResultCount(DatabaseCall& call_i)
{
    // The same rule as for GetRecordCount: a failed count leaves the value word alone.
    OXAUInt32 count = 0;
    const OXAUInt32 status = call_i.Table().CountResults(count);
    if (status == 0)
        *call_i.myValue = count;
    return status;
}

OXAAPI_Status MoveFirstRecord(DatabaseCall& call_i)
{
    return call_i.Table().MoveFirstRecord();
}

OXAAPI_Status MoveLastRecord(DatabaseCall& call_i)
{
    return call_i.Table().MoveLastRecord();
}

OXAAPI_Status MovePrevRecord(DatabaseCall& call_i)
{
    return call_i.Table().MovePrevRecord();
}

OXAAPI_Status MoveNextRecord(DatabaseCall& call_i)
{
    return call_i.Table().MoveNextRecord();
}

OXAAPI_Status MoveToRecord(DatabaseCall& call_i)
{
    // As in DeleteRecord, the identifier is passed as bytes with their length.
    return call_i.Table().MoveToRecord(call_i.myData1, *call_i.myData1Size, *call_i.myValue);
}

OXAAPI_Status Jump(DatabaseCall& call_i)
{
    return call_i.Table().Jump(*call_i.myValue);
}

// ---------------------------------------------------------------------------
// Field values: the field's kind decides the getter or setter, the buffer
// type the form of the module's value.

enum class ValueGroup { kNone, kBoolean, kInteger, kUnsigned, kFloat, kNumber, kText, kLongText };

// Kinds without a case here, such as the binary and the date and time ones, become kNone, and the
// field value services refuse them. A new kind stays unreadable until it is listed.
ValueGroup GetValueGroup(OXAUInt32 descriptor_i)
{
    switch (Descriptor::GetKind(descriptor_i)) {
    case Descriptor::kBooleanKind: case Descriptor::kBitKind: return ValueGroup::kBoolean;
    case Descriptor::kIntegerKind: case Descriptor::kSQLIntegerKind: case Descriptor::kSmallIntKind:
    case Descriptor::kTinyIntKind: return ValueGroup::kInteger;
    case Descriptor::kUIntegerKind: return ValueGroup::kUnsigned;
    // Decimal fields travel as doubles, while the numeric and big integer kinds below use
    // OXANumber, so a 64-bit integer is not squeezed through the 32-bit getter.
    case Descriptor::kFloatKind: case Descriptor::kDecimalKind: case Descriptor::kSQLFloatKind:
    case Descriptor::kRealKind: case Descriptor::kDoubleKind: return ValueGroup::kFloat;
    case Descriptor::kNumberKind: case Descriptor::kNumericKind: case Descriptor::kBigIntKind: return ValueGroup::kNumber;
    case Descriptor::kTextKind: case Descriptor::kCharKind: case Descriptor::kVarCharKind: return ValueGroup::kText;
    case Descriptor::kLongTextKind: case Descriptor::kLongVarCharKind: return ValueGroup::kLongText;
    default: return ValueGroup::kNone;
    }
}

// The two text types are read alike; they differ when a value is set, where counted text is taken
// by its size word.
bool IsTextBufferType(OXAUInt32 bufferType_i)
{
    return bufferType_i == kOXABufferTypeText || bufferType_i == kOXABufferTypeCountedText;
}

bool IsKnownBufferType(OXAUInt32 bufferType_i)
{
    return IsTextBufferType(bufferType_i) || bufferType_i == kOXABufferTypeUnsigned ||
           bufferType_i == kOXABufferTypeSigned || bufferType_i == kOXABufferTypeDouble;
}

// A double truncated toward zero, its low 32 bits (0 for what is not finite).
OXAUInt32 GetLow32Bits(double value_i)
{
    // An infinity or a NaN has no integer part to keep, and converting one to an integer is
    // undefined in C++.
    if (!std::isfinite(value_i))
        return 0;
    // Reducing by 2^32 first keeps the final cast in range. 4294967298.7 becomes 2; -1.5 is cut to
    // -1 and, with 2^32 added, becomes 4294967295, the same bits as a signed -1.
    double remainder = std::fmod(std::trunc(value_i), 4294967296.0);
    // fmod keeps the sign of its first argument, so a negative value has to be shifted up.
    if (remainder < 0)
        remainder += 4294967296.0;
    return static_cast<OXAUInt32>(remainder);
}

// One value read from a field, in the form its buffer type asks for.
struct FieldValue
{
    OXAUInt32 myUnsigned = 0;
    OXASInt32 mySigned = 0;
    double myDouble = 0.0;
    OXAString myText;
};

// Only the form asked for is made: a row's fields are read one by one, and a
// text or a double made from a number is most of a read's cost.
void ReadFieldValue(OXADatabase& table_i, const OXAString& name_i, ValueGroup group_i, OXAUInt32 bufferType_i,
                    FieldValue& value_o)
{
    // Each group below fills at least the form asked for, so an object reused for several fields
    // does not hand out the previous field's value.
    const bool text = IsTextBufferType(bufferType_i);
    const bool floating = bufferType_i == kOXABufferTypeDouble;
    switch (group_i) {
    case ValueGroup::kBoolean: {
        const bool truth = table_i.GetBooleanFieldValue(name_i);
        value_o.myUnsigned = truth ? 1 : 0;
        value_o.mySigned = truth ? 1 : 0;
        value_o.myDouble = truth ? 1.0 : 0.0;
        if (text)
            value_o.myText = truth ? "1" : "0";
        break;
    }
    case ValueGroup::kInteger: {
        const OXASInt32 number = table_i.GetIntegerFieldValue(name_i);
        // A field holding -1 reads as 4294967295 through an unsigned buffer, and as -1 through a
        // signed or a double one.
        value_o.myUnsigned = static_cast<OXAUInt32>(number);
        value_o.mySigned = number;
        value_o.myDouble = number;
        if (text)
            value_o.myText = OXAStringUtility::GetStringRepresentation(number, 10, 1);
        break;
    }
    case ValueGroup::kUnsigned: {
        const OXAUInt32 number = table_i.GetUIntegerFieldValue(name_i);
        value_o.myUnsigned = number;
        // The opposite case: 4294967295 keeps its bits and reads as -1 through a signed buffer,
        // while the double keeps the full positive value.
        value_o.mySigned = static_cast<OXASInt32>(number);
        value_o.myDouble = number;
        if (text)
            value_o.myText = OXAStringUtility::GetStringRepresentation(number, 10, 1);
        break;
    }
    case ValueGroup::kFloat: {
        const double number = table_i.GetFloatFieldValue(name_i);
        // The integer forms drop the fraction: 2.9 gives 2 in both, and -1.5 gives 4294967295
        // unsigned and -1 signed.
        value_o.myUnsigned = GetLow32Bits(number);
        value_o.mySigned = static_cast<OXASInt32>(value_o.myUnsigned);
        value_o.myDouble = number;
        if (text)
            value_o.myText = OXAStringUtility::GetStringRepresentation(number, 1);
        break;
    }
    case ValueGroup::kNumber: {
        const OXANumber number(75, 25, table_i.GetNumberFieldValue(name_i).GetStringRepresentation());
        value_o.myUnsigned = static_cast<unsigned int>(number);
        value_o.mySigned = static_cast<int>(number);
        // A double is made from the decimal text, so the text is needed for a double buffer too.
        if (text || floating)
            value_o.myText = number.GetStringRepresentation();
        if (floating)
            value_o.myDouble = OXAStringUtility::GetNumericalRepresentation(value_o.myText);
        break;
    }
    case ValueGroup::kText:
    case ValueGroup::kLongText: {
        value_o.myText = group_i == ValueGroup::kText ? table_i.GetTextFieldValue(name_i)
                                                      : table_i.GetLongTextFieldValue(name_i);
        if (floating) {
            // Text is parsed only when a number is asked for, and with a fraction only for a
            // double buffer.
            value_o.myDouble = OXAStringUtility::GetNumericalRepresentation(value_o.myText);
        } else if (!text) {
            value_o.mySigned = OXAStringUtility::GetNumericalRepresentation(value_o.myText, 10);
            // The unsigned form is the signed result's bits, not a second parse.
            value_o.myUnsigned = static_cast<OXAUInt32>(value_o.mySigned);
        }
        break;
    }
    case ValueGroup::kNone:
        break;
    }
}

// A field's value for a buffer type, as 'MFGV' reads it: its status, and
// the number's bytes (bytes_o, size_o) or the text in value_o.
OXAAPI_Status ReadFieldAs(OXADatabase& table_i, const OXAString& name_i, OXAUInt32 bufferType_i,
                          FieldValue& value_o, const void*& bytes_o, OXAUInt32& size_o)
{
    // The group is tested before the buffer type, so a field of an unsupported kind gives
    // kOXAStatusUnknownFunction even if the buffer type is wrong as well.
    const ValueGroup group = GetValueGroup(table_i.GetFieldInfo(name_i));
    if (group == ValueGroup::kNone)
        return kOXAStatusUnknownFunction;
    if (!IsKnownBufferType(bufferType_i))
        return kOXAStatusInvalidBufferType;
    ReadFieldValue(table_i, name_i, group, bufferType_i, value_o);
    switch (bufferType_i) {
    case kOXABufferTypeUnsigned:
        bytes_o = &value_o.myUnsigned;
        size_o = sizeof value_o.myUnsigned;
        break;
    case kOXABufferTypeSigned:
        bytes_o = &value_o.mySigned;
        size_o = sizeof value_o.mySigned;
        break;
    case kOXABufferTypeDouble:
        bytes_o = &value_o.myDouble;
        size_o = sizeof value_o.myDouble;
        break;
    // Reached by the two text types alone, because unknown types have already returned. The size
    // leaves out the ending NUL.
    default:
        bytes_o = value_o.myText.GetCStringAccess();
        size_o = value_o.myText.GetLength();
        break;
    }
    return kOXAStatusSuccess;
}

// The name comes in through data1, the buffer type through the value word, and the value goes out
// through data2.
OXAAPI_Status GetFieldValue(DatabaseCall& call_i)
{
    OXADatabase& table = call_i.Table();
    const OXAString name = call_i.GetText1();
    const OXAUInt32 bufferType = *call_i.myValue;
    FieldValue value;
    const void* bytes = nullptr;
    OXAUInt32 size = 0;
    const OXAAPI_Status status = ReadFieldAs(table, name, bufferType, value, bytes, size);
    if (status != kOXAStatusSuccess)
        return status;
    if (!IsTextBufferType(bufferType)) {
        memcpy(call_i.myData2, bytes, size);
        return kOXAStatusSuccess;
    }
    if (GetValueGroup(table.GetFieldInfo(name)) == ValueGroup::kBoolean) {
        // "1" or "0": the size word is only written when it is too small.
        if (*call_i.myData2Size < 2) {
            *call_i.myData2Size = 2;
            return kOXAStatusBufferTooSmall;
        }
        // Two bytes: the digit and its ending NUL.
        memcpy(call_i.myData2, value.myText.GetCStringAccess(), 2);
        return kOXAStatusSuccess;
    }
    return OXAReturnServiceText(value.myText, call_i.myData2, call_i.myData2Size, kOXAStatusSuccess);
}

// Each field of the request as 'MFGV' reads it, written while it fits and
// counted on after that, so that 'MBtS' gives the whole size.
OXAAPI_Status GetFieldValues(DatabaseCall& call_i)
{
    OXADatabase& table = call_i.Table();
    const char* request = static_cast<const char*>(call_i.myData1);
    const OXAUInt32 requestSize = *call_i.myData1Size;
    char* answer = static_cast<char*>(call_i.myData2);
    const OXAUInt32 room = *call_i.myData2Size;
    // 64 bits wide, so that adding up many long texts cannot wrap before the total is tested at
    // the end.
    OXAUInt64 written = 0;
    OXAUInt32 position = 0;
    FieldValue value;
    for (OXAUInt32 field = 0; field < *call_i.myValue; ++field) {
        OXAUInt32 bufferType = 0;
        // An entry needs at least its type and the NUL of an empty name. position never passes
        // requestSize, because the steps below stay inside the bytes already tested, so the
        // subtraction does not wrap.
        if (requestSize - position < sizeof bufferType + 1)
            return kOXAStatusInvalidFormat;
        // Copied bytewise because names of odd length leave the next type at an unaligned address.
        memcpy(&bufferType, request + position, sizeof bufferType);
        position += sizeof bufferType;
        const void* end = memchr(request + position, '\0', requestSize - position);
        if (!end)
            return kOXAStatusInvalidFormat;
        const OXAUInt32 nameLength = static_cast<OXAUInt32>(static_cast<const char*>(end) - (request + position));
        const OXAString name(request + position, nameLength);
        position += nameLength + 1;

        const void* bytes = nullptr;
        OXAUInt32 size = 0;
        const OXAAPI_Status status = ReadFieldAs(table, name, bufferType, value, bytes, size);
        // A field that fails does not stop the others: its entry carries the status and no bytes.
        if (status != kOXAStatusSuccess)
            size = 0;
        const OXAUInt32 words[2] = {status, size};
        // Once an entry does not fit, written is already above room and no later one is stored, so
        // the answer is a run of whole entries from the start. With room 20 and two integers, the
        // first 12 bytes are stored, the second entry is not, and the size word returns 24.
        if (written + sizeof words + size <= room) {
            memcpy(answer + written, words, sizeof words);
            if (size > 0)
                memcpy(answer + written + sizeof words, bytes, size);
        }
        written += sizeof words + size;
    }
    // The entries must use up the request exactly; bytes left over mean that the count and the
    // data disagree.
    if (position != requestSize)
        return kOXAStatusInvalidFormat;
    // A total above 32 bits cannot be told through the size word.
    if (written > UINT32_MAX)
        return kOXAStatusOperationFailed;
    *call_i.myData2Size = static_cast<OXAUInt32>(written);
    return written <= room ? kOXAStatusSuccess : kOXAStatusBufferTooSmall;
}

OXAAPI_Status SetFieldValue(DatabaseCall& call_i)
{
    OXADatabase& table = call_i.Table();
    const OXAString name = call_i.GetText1();
    const ValueGroup group = GetValueGroup(table.GetFieldInfo(name));
    const OXAUInt32 bufferType = *call_i.myValue;
    // Unlike reading, setting gives one status for both an unsupported field and an unknown buffer
    // type.
    if (group == ValueGroup::kNone || !IsKnownBufferType(bufferType))
        return kOXAStatusInvalidBufferType;

    // The module's value in the forms the setters take.
    OXAUInt32 unsignedValue = 0;
    OXASInt32 signedValue = 0;
    double doubleValue = 0.0;
    OXAString text;
    switch (bufferType) {
    // The number is copied out bytewise, so the module's buffer needs no particular alignment.
    case kOXABufferTypeUnsigned: memcpy(&unsignedValue, call_i.myData2, sizeof unsignedValue); break;
    case kOXABufferTypeSigned: memcpy(&signedValue, call_i.myData2, sizeof signedValue); break;
    case kOXABufferTypeDouble: memcpy(&doubleValue, call_i.myData2, sizeof doubleValue); break;
    // A database value holds the exact bytes of request text a page put in it.
    case kOXABufferTypeText: text = OXAInertText::Unmarked(call_i.GetText2()); break;
    // Counted text is taken by its size word and stored as given, without the unmarking done for
    // plain text.
    default: text.Assign(call_i.myData2, *call_i.myData2Size); break;
    }
    // If none of these three is true, the value is in text, which is what the last branch of each
    // case below relies on.
    const bool isUnsigned = bufferType == kOXABufferTypeUnsigned;
    const bool isSigned = bufferType == kOXABufferTypeSigned;
    const bool isDouble = bufferType == kOXABufferTypeDouble;

    switch (group) {
    case ValueGroup::kBoolean: {
        bool truth;
        if (isUnsigned)
            truth = unsignedValue != 0;
        else if (isSigned)
            truth = signedValue != 0;
        else if (isDouble)
            truth = doubleValue != 0.0; // a NaN is true
        else
            truth = static_cast<bool>(text);
        return table.SetBooleanFieldValue(name, truth);
    }
    case ValueGroup::kInteger:
    case ValueGroup::kUnsigned: {
        // Both integer groups work on the same 32 bits. A signed -1 put in an unsigned field is
        // stored as 4294967295, and a double of -1.5 put in an integer field as -1.
        OXAUInt32 bits;
        if (isUnsigned)
            bits = unsignedValue;
        else if (isSigned)
            bits = static_cast<OXAUInt32>(signedValue);
        else if (isDouble)
            bits = GetLow32Bits(doubleValue);
        else
            bits = static_cast<OXAUInt32>(OXAStringUtility::GetNumericalRepresentation(text, 10));
        if (group == ValueGroup::kInteger)
            return table.SetIntegerFieldValue(name, static_cast<int>(bits));
        return table.SetUIntegerFieldValue(name, bits);
    }
    case ValueGroup::kFloat: {
        double number;
        if (isUnsigned)
            number = unsignedValue;
        else if (isSigned)
            number = signedValue;
        else if (isDouble)
            number = doubleValue;
        else
            number = OXAStringUtility::GetNumericalRepresentation(text);
        return table.SetFloatFieldValue(name, number);
    }
    // Text goes straight into OXANumber and not through a double, which would round a number with
    // more than about 17 digits.
    case ValueGroup::kNumber: {
        OXANumber number;
        if (isUnsigned)
            number = OXANumber(static_cast<unsigned int>(unsignedValue));
        else if (isSigned)
            number = OXANumber(static_cast<int>(signedValue));
        else if (isDouble)
            number = OXANumber(doubleValue);
        else
            number = OXANumber(text);
        return table.SetNumberFieldValue(name, number);
    }
    case ValueGroup::kText:
    case ValueGroup::kLongText: {
        // A text buffer takes none of these branches, as text already holds its value.
        if (isUnsigned)
            text = OXAStringUtility::GetStringRepresentation(unsignedValue, 10, 1);
        else if (isSigned)
            text = OXAStringUtility::GetStringRepresentation(signedValue, 10, 1);
        else if (isDouble)
            text = OXAStringUtility::GetStringRepresentation(doubleValue, 1);
        if (group == ValueGroup::kText)
            return table.SetTextFieldValue(name, text);
        return table.SetLongTextFieldValue(name, text);
    }
    case ValueGroup::kNone:
        break;
    }
    // Keeps a return on the path for kNone, which the test at the top has already turned away.
    return kOXAStatusInvalidBufferType;
}

// ---------------------------------------------------------------------------
// Transfer files

// The path with "." and ".." segments removed and symbolic links resolved
// as far as it exists (a file still to be written keeps its last name).
std::filesystem::path ResolvePath(const std::string& path_i)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path_i, error);
    // An empty path stands for "could not be resolved". Both IsWithin and CheckTransferPath treat
    // it as a refusal.
    if (error)
        return std::filesystem::path();
    return resolved;
}

// Whole segments: "/a" holds "/a/b" but not "/ab".
bool IsWithin(const std::filesystem::path& path_i, const std::filesystem::path& root_i)
{
    // Without this the loop would have nothing to compare, and a root that could not be resolved
    // would hold every path.
    if (root_i.empty())
        return false;
    auto item = path_i.begin();
    for (auto rootItem = root_i.begin(); rootItem != root_i.end(); ++rootItem) {
        // A trailing "/" of the root leaves an empty last segment.
        if (rootItem->empty())
            continue;
        // Covers a path that ends before the root does as well as a segment that differs. A path
        // equal to the root passes; CheckTransferPath turns folders away later.
        if (item == path_i.end() || *item != *rootItem)
            return false;
        ++item;
    }
    return true;
}

// 0 for an absolute path inside the region's data folder or its document
// tree; 'MNAu' for any other; 'MOpF' for a folder.
template <class Request>
OXAAPI_Status CheckTransferPath(const OXAString& path_i, OXARegionPreferences& region_i, Request& request_i)
{
    // Built with its length, so that a NUL inside the text is kept and found by the test below
    // instead of cutting the path short.
    const std::string text(path_i.GetCStringAccess(), path_i.GetLength());
    // A relative path would depend on the server's current directory, so it is refused before
    // anything is resolved.
    if (text.empty() || text.find('\0') != std::string::npos || !std::filesystem::path(text).is_absolute())
        return kOXAStatusNotAuthorized;
    // Resolved before the comparison: a ".." or a symbolic link that leads out of the allowed
    // folders shows its real target here.
    const std::filesystem::path path = ResolvePath(text);
    const OXAString dataFolder = request_i.GetDataFolderPath(OXAProcessorBase::kRegionDataFolder);
    const OXAString documents = request_i.MapURLToPhysicalPath(region_i.GetRegionPath());
    // The roots are resolved in the same way as the path. Otherwise a root that is itself reached
    // through a link would match none of its own files.
    if (path.empty() || (!IsWithin(path, ResolvePath(dataFolder.GetCStringAccess())) &&
                         !IsWithin(path, ResolvePath(documents.GetCStringAccess()))))
        return kOXAStatusNotAuthorized;
    // The error is ignored on purpose of the result: for a file that does not exist yet
    // is_directory is false, so an export can create it.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return kOXAStatusOperationFailed;
    return kOXAStatusSuccess;
}

// Chooses the request that is present. The action pointer is used untested, which holds because
// Import and Export are offered only while a tag or an action is processed.
OXAAPI_Status CheckTransferPath(DatabaseCall& call_i)
{
    _OXAModuleConnectionInfo& connection = call_i.myConnection;
    if (connection.tagProcessingInfo)
        return CheckTransferPath(call_i.GetText1(), *connection.regionPreferences, *connection.tagProcessingInfo);
    return CheckTransferPath(call_i.GetText1(), *connection.regionPreferences, *connection.actionProcessingInfo);
}

// The table knows the request's tag or action while it imports (its
// progress messages name them), and forgets it after.
class ImportContext
{
public:
    ImportContext(OXADatabase& table_i, _OXAModuleConnectionInfo& connection_i) : myTable(table_i)
    {
        if (const OXATagProcessingInfo* tag = connection_i.tagProcessingInfo) {
            myLabel.pageID = tag->GetPageID();
            myLabel.name = tag->GetTag().GetName();
            myLabel.host = tag->GetVirtualHost();
            myLabel.scriptName = tag->GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName);
        } else if (const OXAActionProcessingInfo* action = connection_i.actionProcessingInfo) {
            myLabel.pageID = action->GetPageID();
            myLabel.name = action->GetShownActionName();
            myLabel.host = action->GetVirtualHost();
            myLabel.scriptName = action->GetCGIEnvironmentVariable(OXACGIEnvironmentVariables::kScriptName);
        }
        // The table keeps a pointer to this object's member, so the object has to live for the
        // whole import.
        myTable.SetRequestLabel(&myLabel);
    }
    ~ImportContext() { myTable.SetRequestLabel(nullptr); }
    // The end of a copy would clear the table's label while the first object was still in use.
    ImportContext(const ImportContext&) = delete;
    ImportContext& operator=(const ImportContext&) = delete;

private:
    OXADatabase& myTable;
    OXADatabaseRequestLabel myLabel;
};

OXAAPI_Status Import(DatabaseCall& call_i)
{
    // Any status other than zero ends the call before the table touches the file.
    if (const OXAAPI_Status status = CheckTransferPath(call_i))
        return status;
    OXAUInt32 count = 0;
    OXAAPI_Status status;
    {
        // The inner block ends the context, and with it the table's label, as soon as the import
        // returns, whether or not it succeeded.
        ImportContext context(call_i.Table(), call_i.myConnection);
        status = call_i.Table().Import(call_i.GetText1(), count);
    }
    // The count is reported even when the import failed; the value pointer is optional.
    if (call_i.myValue)
        *call_i.myValue = count;
    return status;
}

OXAAPI_Status Export(DatabaseCall& call_i)
{
    if (const OXAAPI_Status status = CheckTransferPath(call_i))
        return status;
    OXAUInt32 count = 0;
    // data1 is the path that was checked; data2 goes to the table as a second text.
    const OXAAPI_Status status = call_i.Table().Export(call_i.GetText1(), call_i.GetText2(), count);
    if (call_i.myValue)
        *call_i.myValue = count;
    return status;
}

// ---------------------------------------------------------------------------
// The service table

constexpr DatabaseService kServices[] = {
    // The connection and the driver.
    {kOXADBInitialize, kConnecting, 0, Initialize},
    {kOXADBTerminate, kConnecting, 0, Terminate},
    {kOXADBGetODBCSupportFlags, kTagAndAction, kNeedsValue, GetODBCSupportFlags},
    {kOXADBGetODBCCursorFlags, kTagAndAction, kNeedsValue, GetODBCCursorFlags},
    {kOXADBGetODBCFieldTypeCount, kTagAndAction, kNeedsValue, GetODBCFieldTypeCount},
    {kOXADBGetODBCFieldTypeInfoByIndex, kTagAndAction, kNeedsReference | kNeedsText1 | kNeedsValue,
     GetODBCFieldTypeInfoByIndex},
    {kOXADBGetODBCFieldTypeInfo, kTagAndAction, kNeedsReference | kNeedsText1 | kNeedsValue, GetODBCFieldTypeInfo},
    {kOXADBGetODBCFieldTypeInfoByName, kTagAndAction, kNeedsText1 | kNeedsValue, GetODBCFieldTypeInfoByName},
    // Tables.
    {kOXADBGetDatabaseCount, kTagAndAction, kNeedsValue, GetDatabaseCount},
    {kOXADBGetDatabaseNameByIndex, kTagAndAction, kNeedsText1 | kNeedsValue, GetDatabaseNameByIndex},
    {kOXADBGetDatabaseName, kTagAndAction, kNeedsTable | kNeedsText1, GetDatabaseName},
    {kOXADBCreateDatabase, kTagAndAction, kNeedsText1, CreateDatabase},
    {kOXADBDeleteDatabase, kTagAndAction, kNeedsText1, DeleteDatabase},
    {kOXADBOpenDatabase, kTagAndAction, kNeedsReference | kNeedsText1 | kNeedsValue, OpenDatabase},
    {kOXADBCloseDatabase, kTagAndAction, kNeedsReference, CloseDatabase},
    {kOXADBGetErrorInfo, kTagAndAction, kNeedsTable | kNeedsText1, GetErrorInfo},
    {kOXADBSetLocking, kTagAndAction, kNeedsTable | kNeedsValue, SetLocking},
    // Fields.
    {kOXADBGetFieldCount, kTagAndAction, kNeedsTable | kNeedsValue, GetFieldCount},
    {kOXADBGetFieldInfoByIndex, kTagAndAction, kNeedsTable | kNeedsText1 | kNeedsValue, GetFieldInfoByIndex},
    {kOXADBGetFieldInfo, kTagAndAction, kNeedsTable | kNeedsText1 | kNeedsValue, GetFieldInfo},
    {kOXADBAddField, kTagAndAction, kNeedsTable | kNeedsText1 | kNeedsValue, AddField},
    {kOXADBDeleteField, kTagAndAction, kNeedsTable | kNeedsText1, DeleteField},
    {kOXADBGetFieldValue, kTagAndAction, kNeedsTable | kNeedsText1 | kNeedsText2 | kNeedsValue, GetFieldValue},
    {kOXADBSetFieldValue, kTagAndAction, kNeedsTable | kNeedsText1 | kNeedsText2 | kNeedsValue, SetFieldValue},
    {kOXADBGetFieldValues, kTagAndAction, kNeedsTable | kNeedsText1 | kNeedsText2 | kNeedsValue, GetFieldValues},
    // Records.
    {kOXADBCreateRecord, kTagAndAction, kNeedsTable, CreateRecord},
    {kOXADBAddRecord, kTagAndAction, kNeedsTable, AddRecord},
    {kOXADBUpdateRecord, kTagAndAction, kNeedsTable, UpdateRecord},
    {kOXADBDeleteRecord, kTagAndAction, kNeedsTable | kNeedsText1 | kNeedsValue, DeleteRecord},
    {kOXADBDeleteAllRecords, kTagAndAction, kNeedsTable, DeleteAllRecords},
    {kOXADBGetRecordCount, kTagAndAction, kNeedsTable | kNeedsValue, GetRecordCount},
    // Search and cursor.
    {kOXADBExecuteSearch, kTagAndAction, kNeedsTable | kNeedsText1, ExecuteSearch},
    {kOXADBSetSearchWindow, kTagAndAction, kNeedsTable | kNeedsText1, SetSearchWindow},
    {kOXADBClearSearchResults, kTagAndAction, kNeedsTable, ClearSearchResults},
    {kOXADBGetResultCount, kTagAndAction, kNeedsTable | kNeedsValue, GetResultCount},
    {kOXADBMoveFirstRecord, kTagAndAction, kNeedsTable, MoveFirstRecord},
    {kOXADBMoveLastRecord, kTagAndAction, kNeedsTable, MoveLastRecord},
    {kOXADBMovePrevRecord, kTagAndAction, kNeedsTable, MovePrevRecord},
    {kOXADBMoveNextRecord, kTagAndAction, kNeedsTable, MoveNextRecord},
    {kOXADBMoveToRecord, kTagAndAction, kNeedsTable | kNeedsText1 | kNeedsValue, MoveToRecord},
    {kOXADBJump, kTagAndAction, kNeedsTable | kNeedsValue, Jump},
    // Transfer files.
    {kOXADBImport, kTagAndAction, kNeedsTable | kNeedsText1, Import},
    {kOXADBExport, kTagAndAction, kNeedsTable | kNeedsText1 | kNeedsText2, Export},
};

// The first row with the selector wins. A new service needs a row in kServices, or its calls end
// in kOXAStatusUnknownFunction.
const DatabaseService* FindService(OXAAPI_DatabaseFunction selector_i)
{
    for (const DatabaseService& service : kServices) {
        if (service.mySelector == selector_i)
            return &service;
    }
    return nullptr;
}

// A null pointer counts as missing only if the row asks for it; optional ones get through and are
// tested by the service.
bool IsMissing(OXAUInt32 needs_i, OXAUInt32 bit_i, const void* pointer_i)
{
    return (needs_i & bit_i) && !pointer_i;
}

// What the module proxy sets for each message; anything else is a fault of
// the host.
void CheckConnectionRecord(const _OXAModuleConnectionInfo& connection_i)
{
    OXA_ASSERT_POINTER(connection_i.moduleProxy);
    OXA_ASSERT_POINTER(connection_i.db);
    switch (connection_i.message) {
    case kOXAMessageProcessTag:
        OXA_ASSERT_POINTER(connection_i.tagProcessingInfo);
        break;
    case kOXAMessageProcessAction:
        OXA_ASSERT_POINTER(connection_i.actionProcessingInfo);
        break;
    case kOXAMessageSetPreferences:
        OXA_ASSERT_POINTER(connection_i.postArgumentsList);
        break;
    // Other messages, start-up and shut-down among them, are not held to the preferences tested
    // below.
    default:
        return;
    }
    OXA_ASSERT_POINTER(connection_i.domainPreferences);
    OXA_ASSERT_POINTER(connection_i.regionPreferences);
}

} // namespace

OXAAPI_Status OXADatabaseSupportFunctionProc(void* connID, OXAAPI_DatabaseFunction selector, OXAUInt32* dbRef,
                                             void* data1, OXAUInt32* data1Size, void* data2, OXAUInt32* data2Size,
                                             OXAUInt32* value)
{
    if (!connID)
        return kOXAStatusInvalidPointer;
    _OXAModuleConnectionInfo& connection = *static_cast<_OXAModuleConnectionInfo*>(connID);
    CheckConnectionRecord(connection);

    const DatabaseService* service = FindService(selector);
    if (!service)
        return kOXAStatusUnknownFunction;
    // A service called during a message its row does not allow is not run; the caller gets the
    // current message code back as the status.
    if (!(service->myMessages & OXAGetServerServiceMessageBit(connection.message)))
        return connection.message;

    const OXAUInt32 needs = service->myPointers;
    // These tests come before the table lookup and the service, both of which dereference the
    // pointers without testing them again.
    if (IsMissing(needs, kNeedsReference, dbRef) || IsMissing(needs, kNeedsData1, data1) ||
        IsMissing(needs, kNeedsData1Size, data1Size) || IsMissing(needs, kNeedsData2, data2) ||
        IsMissing(needs, kNeedsData2Size, data2Size) || IsMissing(needs, kNeedsValue, value))
        return kOXAStatusInvalidPointer;

    DatabaseCall call{connection, *connection.db, dbRef, data1, data1Size, data2, data2Size, value, nullptr};
    // Table services get a found table or are not run at all. For the others myTable stays null,
    // and the reference word, if used, has a meaning of their own.
    if (needs & kNeedsTableBit) {
        call.myTable = connection.db->FindDatabaseByID(*dbRef);
        if (!call.myTable)
            return kOXAStatusDatabaseIDInvalid;
    }
    return service->myProc(call);
}
