// The database calls of the module glue: each one call of the host's
// database-support function (two after 'MBtS' where an answer comes back
// as text).
#include "OXAModuleAPIGlue.h"

#include "OXAGlueCall.h"
#include "OXAStringUtility.h"

#include <cmath>
#include <cstring>

namespace {

// First size offered for type, database and field names; a longer name costs a second call with a
// larger buffer, so this is a starting guess and not a limit.
constexpr OXAUInt32 kNameSize = 32;
// Starting size for error messages, larger than for names so that an ordinary message fits in the
// first call.
constexpr OXAUInt32 kErrorTextSize = 128;
// Starting size for field values read as text. Short and long text fields share it, so long values
// usually take the repeated call.
constexpr OXAUInt32 kValueTextSize = 64;

// Native kinds, in place in a descriptor word.
constexpr OXAUInt32 kBooleanKind = 0x10000;
// The kinds occupy the bits above the low 16, which leaves the low half of the word free for a
// text length: a text field of 50 characters is 0x60000 | 50 = 0x60032.
constexpr OXAUInt32 kIntegerKind = 0x20000;
constexpr OXAUInt32 kUIntegerKind = 0x30000;
constexpr OXAUInt32 kFloatKind = 0x40000;
constexpr OXAUInt32 kTextKind = 0x60000;
// Its own kind, not a text kind with a large length; the low half stays 0.
constexpr OXAUInt32 kLongTextKind = 0x70000;

typedef _OXAAPI_ModuleProcessingInfo Info;

// A call of the database dispatcher: with a null reference word, or with
// one holding a database identifier (or an index or a type key).
class DBCall : public OXAGlueCall
{
public:
    // Sets no reference word. Used for calls on the connection as a whole and for those that
    // identify their subject by a text or by the value word.
    DBCall(Info* info_i, OXAAPI_DatabaseFunction selector_i) : OXAGlueCall(info_i, selector_i, kDatabase) {}
    DBCall(Info* info_i, OXAAPI_DatabaseFunction selector_i, OXAUInt32 reference_i)
        : OXAGlueCall(info_i, selector_i, kDatabase)
    {
        // The word must be in place before Run, and the host may also write to it:
        // OXAGlueDBOpenDatabase reads the new identifier back from here.
        SetReferenceWord(reference_i);
    }
};

// status: nothing but the database.
OXAAPI_Status Plain(Info* info_i, OXAAPI_DatabaseFunction selector_i, OXAUInt32 id_i)
{
    // The temporary lives until the end of the full expression, so the call object still exists
    // while Run works and the status is returned by value.
    return DBCall(info_i, selector_i, id_i).Run();
}

// status: the database and a name.
OXAAPI_Status Named(Info* info_i, OXAAPI_DatabaseFunction selector_i, OXAUInt32 id_i, const OXAString& name_i)
{
    DBCall call(info_i, selector_i, id_i);
    call.SetInputText(1, name_i);
    return call.Run();
}

// word: the value word, preset 0; 0 on failure.
OXAUInt32 Word(DBCall& call_io)
{
    // The preset makes a successful call that leaves the word alone yield 0. Since failure yields
    // 0 too, callers of Word cannot tell "none" from "failed"; a caller that needs the difference
    // has to work with the status.
    call_io.SetValue(0);
    return call_io.Run() == kOXAStatusSuccess ? call_io.GetValue() : 0;
}

OXAUInt32 ConnectionWord(Info* info_i, OXAAPI_DatabaseFunction selector_i)
{
    DBCall call(info_i, selector_i);
    return Word(call);
}

OXAUInt32 DatabaseWord(Info* info_i, OXAAPI_DatabaseFunction selector_i, OXAUInt32 id_i)
{
    DBCall call(info_i, selector_i, id_i);
    return Word(call);
}

// text: the answer in an output buffer in data1; empty on failure.
OXAString DatabaseText(Info* info_i, OXAAPI_DatabaseFunction selector_i, OXAUInt32 id_i, OXAUInt32 firstSize_i)
{
    DBCall call(info_i, selector_i, id_i);
    // Slot 1 is used for the answer here, while the Named calls use the same slot for input. A
    // selector has to go to the helper whose direction it expects.
    call.SetOutputBuffer(1, firstSize_i);
    return call.Run() == kOXAStatusSuccess ? call.GetText(1) : OXAString();
}

// The name (out buffer in data1) and descriptor (value word, preset 0 for
// each call) of a driver type picked by the reference word; empty and 0 on
// failure.
OXAAPI_Status DriverType(Info* info_i, OXAAPI_DatabaseFunction selector_i, OXAUInt32 reference_i,
                         OXAString& name_o, unsigned int& descriptor_o)
{
    // The reference word holds an index or a type key here, not a database identifier, because the
    // value word is needed to bring the descriptor back.
    DBCall call(info_i, selector_i, reference_i);
    call.SetOutputBuffer(1, kNameSize);
    call.SetValue(0, true);
    const OXAAPI_Status status = call.Run();
    if (status == kOXAStatusSuccess) {
        name_o = call.GetText(1);
        descriptor_o = call.GetValue();
    } else {
        // Both outputs are overwritten on failure, so a caller looping over types never sees the
        // previous type's name or descriptor again.
        name_o.Empty();
        descriptor_o = 0;
    }
    return status;
}

// A record key: its bytes in data1 with their size, its buffer type in the
// value word.
OXAAPI_Status ByKey(Info* info_i, OXAAPI_DatabaseFunction selector_i, OXAUInt32 id_i, const void* key_i,
                    OXAUInt32 size_i, OXAUInt32 bufferType_i)
{
    DBCall call(info_i, selector_i, id_i);
    // key_i points at the caller's own variable or text, which outlives this call object, so the
    // bytes stay valid until Run has returned.
    call.SetInputBytes(1, key_i, size_i);
    // The buffer type must describe the same bytes as size_i: 4 bytes for the signed and unsigned
    // types, 8 for double. The overloads of the delete and move calls pair them up.
    call.SetValue(bufferType_i);
    return call.Run();
}

// A text key goes without its NUL in the size word.
OXAAPI_Status ByTextKey(Info* info_i, OXAAPI_DatabaseFunction selector_i, OXAUInt32 id_i, const OXAString& key_i)
{
    // For the key "AB12" the size word is 4, not 5.
    return ByKey(info_i, selector_i, id_i, key_i.GetCStringAccess(), key_i.GetLength(), kOXABufferTypeText);
}

// Reads a field into a numeric buffer of the caller's (preset 0): true when
// the host answered 0. The host writes 4 or 8 bytes there.
template <class T>
bool ReadNumber(Info* info_i, OXAUInt32 id_i, const OXAString& field_i, OXAUInt32 bufferType_i, T& value_o)
{
    // Cleared before anything can fail, so callers may pass an uninitialised variable and ignore
    // the result: they then read 0.
    value_o = 0;
    DBCall call(info_i, kOXADBGetFieldValue, id_i);
    call.SetInputText(1, field_i);
    // Despite the method's name this slot is the destination. The host writes straight into
    // value_o, which is why nothing is copied out after Run, and T must have the width that
    // bufferType_i stands for.
    call.SetInputBytes(2, &value_o, sizeof value_o);
    call.SetValue(bufferType_i);
    if (call.Run() == kOXAStatusSuccess)
        return true;
    // A failing call may already have written some bytes; clearing again keeps the rule that
    // failure reads as 0.
    value_o = 0;
    return false;
}

// The value is taken by copy, so its address stays good for the whole call. Callers name T
// explicitly, which fixes the byte count at 4 or 8 whatever type they were given themselves.
template <class T>
OXAAPI_Status WriteNumber(Info* info_i, OXAUInt32 id_i, const OXAString& field_i, OXAUInt32 bufferType_i,
                          T value_i)
{
    DBCall call(info_i, kOXADBSetFieldValue, id_i);
    call.SetInputText(1, field_i);
    call.SetInputBytes(2, &value_i, sizeof value_i);
    call.SetValue(bufferType_i);
    return call.Run();
}

OXAAPI_Status WriteText(Info* info_i, OXAUInt32 id_i, const OXAString& field_i, const OXAString& value_i)
{
    DBCall call(info_i, kOXADBSetFieldValue, id_i);
    call.SetInputText(1, field_i);
    // The value goes in slot 2 as text with buffer type text, whatever the field's own kind; the
    // number setter relies on this as well.
    call.SetInputText(2, value_i);
    call.SetValue(kOXABufferTypeText);
    return call.Run();
}

OXAString ReadText(Info* info_i, OXAUInt32 id_i, const OXAString& field_i)
{
    DBCall call(info_i, kOXADBGetFieldValue, id_i);
    call.SetInputText(1, field_i);
    // Slot 2 belongs to the value because slot 1 already carries the field name. The same
    // numbering holds for numeric reads and for writes.
    call.SetOutputBuffer(2, kValueTextSize);
    call.SetValue(kOXABufferTypeText);
    if (call.Run() != kOXAStatusSuccess)
        return OXAString();
    // The value ends at its NUL: for a truth value the host writes "1" or
    // "0" and leaves the size word at the buffer's size, whose other bytes
    // were never set.
    return OXAString(call.GetText(2).GetCStringAccess());
}

// Truncated toward zero, modulo 2^32 like OXANumber's conversion: a value
// out of range must not reach an undefined conversion.
OXASInt32 TruncatedToInt32(double value_i)
{
    // Truncating first makes -2.9 become -2 and -0.5 become a zero. NaN and the infinities pass
    // through unchanged and are caught by the next test.
    double value = std::trunc(value_i);
    if (!std::isfinite(value))
        return 0;
    // fmod keeps the sign of its first operand, so the result lies strictly between -2^32 and
    // 2^32, and one addition is enough to bring a negative one into range. Thus 4294967301 becomes
    // 5, and -1 becomes 4294967295.
    value = std::fmod(value, 4294967296.0);
    if (value < 0)
        value += 4294967296.0;
    // The value now lies in 0 to 4294967295, so the conversion to unsigned is defined. The second
    // cast reinterprets the upper half as negative: 4294967295 gives -1 and 3000000000 gives
    // -1294967296.
    return static_cast<OXASInt32>(static_cast<OXAUInt32>(value));
}

// The count word preset 0 and stored into count_o whatever the answer.
OXAAPI_Status Transfer(DBCall& call_io, unsigned int& count_o)
{
    // Presetting 0 means that a host which fails before touching the word reports a count of 0,
    // not a leftover value.
    call_io.SetValue(0);
    const OXAAPI_Status status = call_io.Run();
    // Taken even after a failure, so that count_o shows how far the host says it came. Callers
    // must look at the status to know whether the count is the full one.
    count_o = call_io.GetValue();
    return status;
}

} // namespace

// ---------------------------------------------------------------------------
// Connection and driver

OXAAPI_Status OXAGlueDBInitialize(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& source_i,
                                  OXAString const& user_i, OXAString const& password_i)
{
    DBCall call(info_i, kOXADBInitialize);
    // The three parts travel as one comma-separated text in a fixed order. An empty user name
    // still leaves its comma, as in "source,,password", so the password keeps its place.
    call.SetInputText(1, source_i + "," + user_i + "," + password_i);
    return call.Run();
}

OXAAPI_Status OXAGlueDBTerminate(_OXAAPI_ModuleProcessingInfo* info_i)
{
    // Goes through DBCall directly because Plain would set a reference word, and ending the
    // connection concerns no single database.
    return DBCall(info_i, kOXADBTerminate).Run();
}

unsigned int OXAGlueDBGetODBCSupportFlags(_OXAAPI_ModuleProcessingInfo* info_i)
{
    // A result of 0 means either that no flag is set or that the call failed; the status is not
    // passed on.
    return ConnectionWord(info_i, kOXADBGetODBCSupportFlags);
}

unsigned int OXAGlueDBGetODBCCursorFlags(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return ConnectionWord(info_i, kOXADBGetODBCCursorFlags);
}

unsigned int OXAGlueDBGetODBCFieldTypeCount(_OXAAPI_ModuleProcessingInfo* info_i)
{
    // A failed call also gives 0, so a loop over the driver's types simply does not run.
    return ConnectionWord(info_i, kOXADBGetODBCFieldTypeCount);
}

OXAAPI_Status OXAGlueDBGetODBCFieldTypeInfoByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                                   OXAString& typeName_o, unsigned int& descriptor_o)
{
    // Index and type key share the DriverType helper; the selector alone tells the host how to
    // read the reference word.
    return DriverType(info_i, kOXADBGetODBCFieldTypeInfoByIndex, index_i, typeName_o, descriptor_o);
}

OXAAPI_Status OXAGlueDBGetODBCFieldTypeInfo(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& typeKey_i,
                                            OXAString& typeName_o, unsigned int& descriptor_o)
{
    return DriverType(info_i, kOXADBGetODBCFieldTypeInfo, typeKey_i, typeName_o, descriptor_o);
}

OXAAPI_Status OXAGlueDBGetODBCFieldTypeInfoByName(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& typeName_i,
                                                  unsigned int& descriptor_o)
{
    // The name itself is the key, so no reference word is needed. No text comes back either, so
    // the value word needs no second preset for a repeated call.
    DBCall call(info_i, kOXADBGetODBCFieldTypeInfoByName);
    call.SetInputText(1, typeName_i);
    call.SetValue(0);
    const OXAAPI_Status status = call.Run();
    // The descriptor is 0 on failure, in line with the two lookups that go through DriverType.
    descriptor_o = status == kOXAStatusSuccess ? call.GetValue() : 0;
    return status;
}

// ---------------------------------------------------------------------------
// Databases

unsigned int OXAGlueDBGetDatabaseCount(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return ConnectionWord(info_i, kOXADBGetDatabaseCount);
}

OXAAPI_Status OXAGlueDBGetDatabaseNameByIndex(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& index_i,
                                              OXAString& name_o)
{
    DBCall call(info_i, kOXADBGetDatabaseNameByIndex);
    call.SetOutputBuffer(1, kNameSize);
    // The index travels in the value word here, not in the reference word as for driver types. The
    // second argument has it set again before a repeated call, which would otherwise ask for
    // whatever the first call left there.
    call.SetValue(index_i, true);
    const OXAAPI_Status status = call.Run();
    // On failure name_o keeps the caller's old content, so the status has to be checked before the
    // name is used.
    if (status == kOXAStatusSuccess)
        name_o = call.GetText(1);
    return status;
}

OXAAPI_Status OXAGlueDBCreateDatabase(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i)
{
    DBCall call(info_i, kOXADBCreateDatabase);
    call.SetInputText(1, name_i);
    return call.Run();
}

OXAAPI_Status OXAGlueDBDeleteDatabase(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i)
{
    DBCall call(info_i, kOXADBDeleteDatabase);
    call.SetInputText(1, name_i);
    return call.Run();
}

OXAAPI_Status OXAGlueDBOpenDatabase(_OXAAPI_ModuleProcessingInfo* info_i, OXAString const& name_i,
                                    unsigned int const& mode_i, unsigned int& id_o,
                                    OXAString const& uniqueIDField_i)
{
    // The 0 is a placeholder: the host needs a reference word to write the new identifier into,
    // and the constructor without a reference would pass none.
    DBCall call(info_i, kOXADBOpenDatabase, 0);
    call.SetInputText(1, name_i);
    // Sent even if it is an empty text, so slot 2 is filled for each open call.
    call.SetInputText(2, uniqueIDField_i);
    call.SetValue(mode_i);
    const OXAAPI_Status status = call.Run();
    // id_o is assigned on success only; after a failure it still holds what the caller had in it
    // and must not be used as a new identifier.
    if (status == kOXAStatusSuccess)
        id_o = call.GetReferenceWord();
    return status;
}

OXAAPI_Status OXAGlueDBCloseDatabase(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    return Plain(info_i, kOXADBCloseDatabase, id_i);
}

OXAString OXAGlueDBGetDatabaseName(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    // An empty result stands for failure as well as for an empty answer, since the status is
    // dropped.
    return DatabaseText(info_i, kOXADBGetDatabaseName, id_i, kNameSize);
}

OXAString OXAGlueDBGetErrorInfo(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    // Fetching the message is itself a database call and can fail; the caller then gets an empty
    // text and no further reason.
    return DatabaseText(info_i, kOXADBGetErrorInfo, id_i, kErrorTextSize);
}

OXAAPI_Status OXAGlueDBSetLocking(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                  unsigned int const& mode_i)
{
    DBCall call(info_i, kOXADBSetLocking, id_i);
    // The mode is handed on unchecked; the returned status is the host's verdict on it.
    call.SetValue(mode_i);
    return call.Run();
}

// ---------------------------------------------------------------------------
// Fields

unsigned int OXAGlueDBGetFieldCount(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    // 0 covers both a database without fields and a failed call, for example one with an
    // identifier the host rejects.
    return DatabaseWord(info_i, kOXADBGetFieldCount, id_i);
}

OXAAPI_Status OXAGlueDBGetFieldInfo(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    unsigned int const& index_i, OXAString& name_o, unsigned int& descriptor_o)
{
    // The value word carries the index in and the descriptor out: the
    // repeated call gets the index again.
    DBCall call(info_i, kOXADBGetFieldInfoByIndex, id_i);
    // Name and descriptor come back from the same call, so they belong to the same field.
    call.SetOutputBuffer(1, kNameSize);
    call.SetValue(index_i, true);
    const OXAAPI_Status status = call.Run();
    // Both outputs stay as they were on failure. The overload that looks a field up by name
    // differs: it sets the descriptor to 0.
    if (status == kOXAStatusSuccess) {
        name_o = call.GetText(1);
        descriptor_o = call.GetValue();
    }
    return status;
}

OXAAPI_Status OXAGlueDBGetFieldInfo(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    OXAString const& name_i, unsigned int& descriptor_o)
{
    DBCall call(info_i, kOXADBGetFieldInfo, id_i);
    call.SetInputText(1, name_i);
    // Here the value word only brings the descriptor out. The name picks the field, so nothing has
    // to be restored between calls.
    call.SetValue(0);
    const OXAAPI_Status status = call.Run();
    descriptor_o = status == kOXAStatusSuccess ? call.GetValue() : 0;
    return status;
}

OXAAPI_Status OXAGlueDBAddField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                OXAString const& name_i, unsigned int const& descriptor_i)
{
    // The typed helpers below all end here. The descriptor combines the kind in the upper bits
    // with a length in the low 16, and other callers may pass one they built or received from a
    // field lookup.
    DBCall call(info_i, kOXADBAddField, id_i);
    call.SetInputText(1, name_i);
    call.SetValue(descriptor_i);
    return call.Run();
}

OXAAPI_Status OXAGlueDBAddBooleanField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                       OXAString const& name_i)
{
    // Only the kind is sent, with 0 in the length half; the same holds for the integer, float and
    // long text helpers.
    return OXAGlueDBAddField(info_i, id_i, name_i, kBooleanKind);
}

OXAAPI_Status OXAGlueDBAddIntegerField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                       OXAString const& name_i)
{
    return OXAGlueDBAddField(info_i, id_i, name_i, kIntegerKind);
}

OXAAPI_Status OXAGlueDBAddUIntegerField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                        OXAString const& name_i)
{
    return OXAGlueDBAddField(info_i, id_i, name_i, kUIntegerKind);
}

OXAAPI_Status OXAGlueDBAddFloatField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                     OXAString const& name_i)
{
    return OXAGlueDBAddField(info_i, id_i, name_i, kFloatKind);
}

OXAAPI_Status OXAGlueDBAddTextField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    OXAString const& name_i, unsigned int const& length_i)
{
    // The mask keeps the length from spilling into the kind. Without it a length of 70000
    // (0x11170) would give 0x71170, which reads as long text; with it the word is 0x61170, a text
    // field of length 4464.
    return OXAGlueDBAddField(info_i, id_i, name_i, kTextKind | (length_i & 0xFFFFu));
}

OXAAPI_Status OXAGlueDBAddLongTextField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                        OXAString const& name_i)
{
    // Takes no length parameter, as this kind carries none in its descriptor.
    return OXAGlueDBAddField(info_i, id_i, name_i, kLongTextKind);
}

OXAAPI_Status OXAGlueDBDeleteField(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                   OXAString const& name_i)
{
    return Named(info_i, kOXADBDeleteField, id_i, name_i);
}

// ---------------------------------------------------------------------------
// Records

OXAAPI_Status OXAGlueDBCreateRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    return Plain(info_i, kOXADBCreateRecord, id_i);
}

OXAAPI_Status OXAGlueDBAddRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    // Sends no options; the overload below uses the same selector and adds them in the value word.
    return Plain(info_i, kOXADBAddRecord, id_i);
}

OXAAPI_Status OXAGlueDBAddRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                 unsigned int const& options_i)
{
    DBCall call(info_i, kOXADBAddRecord, id_i);
    call.SetValue(options_i);
    return call.Run();
}

OXAAPI_Status OXAGlueDBUpdateRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    return Plain(info_i, kOXADBUpdateRecord, id_i);
}

OXAAPI_Status OXAGlueDBUpdateRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    unsigned int const& options_i)
{
    DBCall call(info_i, kOXADBUpdateRecord, id_i);
    call.SetValue(options_i);
    return call.Run();
}

OXAAPI_Status OXAGlueDBDeleteRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    unsigned int const& key_i)
{
    // The overload picked by the argument's type decides how the host reads the key: 5u goes as
    // unsigned, 5 as signed, 5.0 as an 8-byte double and a text as its characters. Changing a
    // variable's type at a call site therefore changes the request.
    return ByKey(info_i, kOXADBDeleteRecord, id_i, &key_i, sizeof key_i, kOXABufferTypeUnsigned);
}

OXAAPI_Status OXAGlueDBDeleteRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    int const& key_i)
{
    return ByKey(info_i, kOXADBDeleteRecord, id_i, &key_i, sizeof key_i, kOXABufferTypeSigned);
}

OXAAPI_Status OXAGlueDBDeleteRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    double const& key_i)
{
    return ByKey(info_i, kOXADBDeleteRecord, id_i, &key_i, sizeof key_i, kOXABufferTypeDouble);
}

OXAAPI_Status OXAGlueDBDeleteRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    OXAString const& key_i)
{
    // Text keys take their own helper because their size depends on the content, unlike the fixed
    // sizes of the numeric keys.
    return ByTextKey(info_i, kOXADBDeleteRecord, id_i, key_i);
}

OXAAPI_Status OXAGlueDBDeleteAllRecords(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    return Plain(info_i, kOXADBDeleteAllRecords, id_i);
}

unsigned int OXAGlueDBGetRecordCount(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    // A failed count looks like an empty database; code that acts on emptiness should keep that in
    // mind.
    return DatabaseWord(info_i, kOXADBGetRecordCount, id_i);
}

// ---------------------------------------------------------------------------
// Search and cursor

OXAAPI_Status OXAGlueDBExecuteSearch(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                     OXAString const& search_i)
{
    // The search text is passed on as it is; nothing is quoted or checked on this side.
    return Named(info_i, kOXADBExecuteSearch, id_i, search_i);
}

OXAAPI_Status OXAGlueDBSetSearchWindow(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                       unsigned int offset_i, unsigned int limit_i,
                                       const std::vector<OXAString>& fieldNames_i)
{
    // Builds one block of NUL-terminated parts: offset, limit, then the field names. Offset 20,
    // limit 10 and the fields ID and Name give "20", "10", "ID", "Name", each with its NUL: 3 + 3
    // + 3 + 5 = 14 bytes.
    OXAString window = OXAStringUtility::GetStringRepresentation(offset_i);
    window += '\0';
    window += OXAStringUtility::GetStringRepresentation(limit_i);
    window += '\0';
    // With no field names the block ends after the limit, so the two numbers must come first and
    // must both be present.
    for (const OXAString& name : fieldNames_i) {
        window += name;
        window += '\0';
    }
    DBCall call(info_i, kOXADBSetSearchWindow, id_i);
    // Sent as bytes with an explicit length because the block contains NULs; read as a C string it
    // would end after the offset.
    call.SetInputBytes(1, window.GetCStringAccess(), window.GetLength());
    return call.Run();
}

unsigned int OXAGlueDBGetResultCount(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    return DatabaseWord(info_i, kOXADBGetResultCount, id_i);
}

OXAAPI_Status OXAGlueDBClearSearchResults(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    return Plain(info_i, kOXADBClearSearchResults, id_i);
}

OXAAPI_Status OXAGlueDBMoveFirstRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    // The cursor is kept by the host. The moves return nothing but a status, so that is what a
    // loop over the results has to test.
    return Plain(info_i, kOXADBMoveFirstRecord, id_i);
}

OXAAPI_Status OXAGlueDBMoveLastRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    return Plain(info_i, kOXADBMoveLastRecord, id_i);
}

OXAAPI_Status OXAGlueDBMovePrevRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    return Plain(info_i, kOXADBMovePrevRecord, id_i);
}

OXAAPI_Status OXAGlueDBMoveNextRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    return Plain(info_i, kOXADBMoveNextRecord, id_i);
}

OXAAPI_Status OXAGlueDBMoveToRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    unsigned int const& key_i)
{
    // Keys are encoded exactly as for OXAGlueDBDeleteRecord, so the same value and type address
    // the same record in both calls.
    return ByKey(info_i, kOXADBMoveToRecord, id_i, &key_i, sizeof key_i, kOXABufferTypeUnsigned);
}

OXAAPI_Status OXAGlueDBMoveToRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    int const& key_i)
{
    return ByKey(info_i, kOXADBMoveToRecord, id_i, &key_i, sizeof key_i, kOXABufferTypeSigned);
}

OXAAPI_Status OXAGlueDBMoveToRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    double const& key_i)
{
    return ByKey(info_i, kOXADBMoveToRecord, id_i, &key_i, sizeof key_i, kOXABufferTypeDouble);
}

OXAAPI_Status OXAGlueDBMoveToRecord(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                    OXAString const& key_i)
{
    return ByTextKey(info_i, kOXADBMoveToRecord, id_i, key_i);
}

OXAAPI_Status OXAGlueDBJump(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                            unsigned int const& rows_i)
{
    DBCall call(info_i, kOXADBJump, id_i);
    // The row count is an unsigned word; a negative number passed in arrives as a very large one.
    call.SetValue(rows_i);
    return call.Run();
}

// ---------------------------------------------------------------------------
// Field values

bool OXAGlueDBGetBooleanFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                   OXAString const& field_i)
{
    OXAUInt32 value;
    // The result can be ignored because ReadNumber leaves 0 on failure, which reads as false here.
    // Any other value counts as true, not just 1.
    ReadNumber(info_i, id_i, field_i, kOXABufferTypeUnsigned, value);
    return value != 0;
}

unsigned int OXAGlueDBGetUIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i)
{
    OXAUInt32 value;
    ReadNumber(info_i, id_i, field_i, kOXABufferTypeUnsigned, value);
    return value;
}

int OXAGlueDBGetIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                  OXAString const& field_i)
{
    OXASInt32 value;
    // The signed buffer type goes with OXASInt32, so a negative field value keeps its sign.
    ReadNumber(info_i, id_i, field_i, kOXABufferTypeSigned, value);
    return value;
}

double OXAGlueDBGetFloatFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                   OXAString const& field_i)
{
    double value;
    // Uses the 8-byte form; T is deduced as double from the variable, which keeps the size and the
    // buffer type in step.
    ReadNumber(info_i, id_i, field_i, kOXABufferTypeDouble, value);
    return value;
}

OXANumber OXAGlueDBGetNumberFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                       OXAString const& field_i)
{
    double value;
    // The one numeric getter here that looks at the result: a failed read returns a
    // default-constructed OXANumber instead of one made from 0.
    if (!ReadNumber(info_i, id_i, field_i, kOXABufferTypeDouble, value))
        return OXANumber();
    return OXANumber(value);
}

OXAString OXAGlueDBGetTextFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                     OXAString const& field_i)
{
    return ReadText(info_i, id_i, field_i);
}

OXAString OXAGlueDBGetLongTextFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                         OXAString const& field_i)
{
    // Same path as for plain text. The value is cut at its first NUL there, so a long text with an
    // embedded NUL comes back shortened.
    return ReadText(info_i, id_i, field_i);
}

// ---------------------------------------------------------------------------
// Field values of a record in one call

OXAUInt32 OXAGlueDBFieldValueReader::AddField(OXAString const& field_i, OXAUInt32 bufferType_i)
{
    // Appends one request entry: the buffer type as 4 raw bytes, the name, then a NUL. The field
    // "Name" takes 4 + 4 + 1 = 9 bytes. The type goes in the machine's own byte order, as host and
    // module share one process.
    const char* type = reinterpret_cast<const char*>(&bufferType_i);
    myRequest.insert(myRequest.end(), type, type + sizeof bufferType_i);
    myRequest.insert(myRequest.end(), field_i.GetCStringAccess(), field_i.GetCStringAccess() + field_i.GetLength());
    myRequest.push_back('\0');
    // Adds the matching answer, so request entries and answers keep the same order. Until a Read
    // succeeds its status marks it as failed, and the getters return their empty values.
    myAnswers.push_back(Answer{bufferType_i, kOXAStatusUnknownError, 0, 0});
    // The position of the new answer; callers keep it and hand it to the getters after Read.
    return static_cast<OXAUInt32>(myAnswers.size() - 1);
}

OXAAPI_Status OXAGlueDBFieldValueReader::Read(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i)
{
    // Old answers are invalidated first, so a failed Read cannot show the values of the record
    // read before. The buffer itself is kept between calls, including any growth, which spares
    // later records the repeated call.
    for (Answer& answer : myAnswers)
        answer.status = kOXAStatusUnknownError;
    // Two words per field and the first bytes of a few texts.
    if (myBuffer.empty())
        myBuffer.resize(myAnswers.size() * 8 + 256);
    OXAUInt32 size = 0;
    // Call sets size to the buffer's capacity and the host replaces it with the size it wrote or
    // needs. Three fields start with 3 * 8 + 256 = 280 bytes.
    OXAAPI_Status status = Call(info_i, id_i, size);
    // Repeats once, and only if the host asks for more than it was given, since the same size
    // again could not help. If the second call is still too small, its status goes back to the
    // caller.
    if (status == kOXAStatusBufferTooSmall && size > myBuffer.size()) {
        myBuffer.resize(size);
        status = Call(info_i, id_i, size);
    }
    if (status != kOXAStatusSuccess)
        return status;
    // A reported size beyond the buffer would let the walk below read past its end.
    if (size > myBuffer.size())
        return kOXAStatusInvalidValue;
    // Each answer's place, checked against what the host wrote.
    OXAUInt32 position = 0;
    // Each answer is a status word, a size word and that many bytes. A 4-byte number followed by a
    // 5-byte text gives a first value at offset 8, a second header at 12, its text at 20 and the
    // end at 25.
    for (Answer& answer : myAnswers) {
        OXAUInt32 words[2];
        // position never exceeds size, so the unsigned subtraction cannot wrap. The sum position +
        // words[1] could overflow for a huge size word, which is why the tests are written this
        // way round.
        if (size - position < sizeof words)
            return kOXAStatusInvalidValue;
        // Copied, not read through a pointer: after a text of odd length the next header is not
        // aligned.
        std::memcpy(words, myBuffer.data() + position, sizeof words);
        position += sizeof words;
        if (size - position < words[1])
            return kOXAStatusInvalidValue;
        // Stores an offset, not a pointer, and keeps the requested buffer type. If a later answer
        // turns out malformed, the ones already stored stay filled, so callers must check the
        // status of Read before using the getters.
        answer = Answer{answer.bufferType, words[0], position, words[1]};
        position += words[1];
    }
    // Success covers the block as a whole. A single field may still have failed, which its own
    // status word records.
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAGlueDBFieldValueReader::Call(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int id_i,
                                              OXAUInt32& size_o)
{
    // The host takes pointers to its words, so they are local copies; whatever it writes into them
    // does not reach the caller's identifier or the request.
    OXAUInt32 reference = id_i;
    OXAUInt32 requestSize = static_cast<OXAUInt32>(myRequest.size());
    OXAUInt32 count = GetFieldCount();
    size_o = static_cast<OXAUInt32>(myBuffer.size());
    // Calls the host directly, without DBCall, because request and answer live in the reader's own
    // vectors and Read does its own resizing.
    return info_i->OXADatabaseSupportFunction(info_i->connID_i, kOXADBGetFieldValues, &reference, myRequest.data(),
                                              &requestSize, myBuffer.data(), &size_o, &count);
}

const char* OXAGlueDBFieldValueReader::GetBytes(OXAUInt32 index_i, OXAUInt32 size_i) const
{
    // at() throws std::out_of_range for an index that AddField never returned.
    const Answer& answer = myAnswers.at(index_i);
    // The size must match exactly. Asking for an unsigned value of a field added as double finds 8
    // bytes instead of 4 and gets null, not half of a double.
    if (answer.status != kOXAStatusSuccess || answer.size != size_i)
        return nullptr;
    return myBuffer.data() + answer.offset;
}

OXAUInt32 OXAGlueDBFieldValueReader::GetUnsigned(OXAUInt32 index_i) const
{
    OXAUInt32 value = 0;
    // Copied because the bytes may lie at any offset. A failed field or one of another size leaves
    // the 0 in place.
    if (const char* bytes = GetBytes(index_i, sizeof value))
        std::memcpy(&value, bytes, sizeof value);
    return value;
}

OXASInt32 OXAGlueDBFieldValueReader::GetSigned(OXAUInt32 index_i) const
{
    OXASInt32 value = 0;
    if (const char* bytes = GetBytes(index_i, sizeof value))
        std::memcpy(&value, bytes, sizeof value);
    return value;
}

OXANumber OXAGlueDBFieldValueReader::GetNumber(OXAUInt32 index_i) const
{
    double value = 0;
    const char* bytes = GetBytes(index_i, sizeof value);
    // Keeps failure apart from a stored 0, as OXAGlueDBGetNumberFieldValue does.
    if (!bytes)
        return OXANumber();
    std::memcpy(&value, bytes, sizeof value);
    return OXANumber(value);
}

const char* OXAGlueDBFieldValueReader::GetText(OXAUInt32 index_i, OXAUInt32& length_o) const
{
    const Answer& answer = myAnswers.at(index_i);
    // Set before the status test so that the empty text of a failed field also comes with length
    // 0.
    length_o = 0;
    if (answer.status != kOXAStatusSuccess)
        return "";
    const char* text = myBuffer.data() + answer.offset;
    // The search is bounded by the answer's size, as the text need not contain a NUL. Callers must
    // therefore use length_o and not treat the result as a C string. For the bytes "1", NUL and
    // filler the length is 1.
    const void* end = std::memchr(text, '\0', answer.size);
    length_o = end ? static_cast<OXAUInt32>(static_cast<const char*>(end) - text) : answer.size;
    // Points into the reader's buffer: it is good only until the next Read, which overwrites the
    // bytes and may move them.
    return text;
}

OXAAPI_Status OXAGlueDBSetBooleanFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i, bool const& value_i)
{
    // Widened to a 4-byte 1 or 0, the same form that the Boolean getter reads.
    return WriteNumber<OXAUInt32>(info_i, id_i, field_i, kOXABufferTypeUnsigned, value_i ? 1 : 0);
}

OXAAPI_Status OXAGlueDBSetUIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                             OXAString const& field_i, unsigned int const& value_i)
{
    return WriteNumber<OXAUInt32>(info_i, id_i, field_i, kOXABufferTypeUnsigned, value_i);
}

OXAAPI_Status OXAGlueDBSetIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i, int const& value_i)
{
    return WriteNumber<OXASInt32>(info_i, id_i, field_i, kOXABufferTypeSigned, value_i);
}

OXAAPI_Status OXAGlueDBSetIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i, unsigned int const& value_i)
{
    // Values above 2147483647 wrap to negative ones: 4294967295 is written as -1.
    return OXAGlueDBSetIntegerFieldValue(info_i, id_i, field_i, static_cast<int>(value_i));
}

OXAAPI_Status OXAGlueDBSetIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i, double const& value_i)
{
    // The helper comes first because a direct cast of an out-of-range double to int is undefined.
    // 7.9 is written as 7 and NaN as 0.
    return OXAGlueDBSetIntegerFieldValue(info_i, id_i, field_i, static_cast<int>(TruncatedToInt32(value_i)));
}

OXAAPI_Status OXAGlueDBSetIntegerFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                            OXAString const& field_i, OXANumber const& value_i)
{
    // Uses OXANumber's own conversion to int, after which this too ends in the int overload.
    return OXAGlueDBSetIntegerFieldValue(info_i, id_i, field_i, static_cast<int>(value_i));
}

OXAAPI_Status OXAGlueDBSetFloatFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                          OXAString const& field_i, double const& value_i)
{
    return WriteNumber<double>(info_i, id_i, field_i, kOXABufferTypeDouble, value_i);
}

OXAAPI_Status OXAGlueDBSetNumberFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                           OXAString const& field_i, OXANumber const& value_i)
{
    // Written as text, whereas OXAGlueDBGetNumberFieldValue reads the field back as a double; the
    // host does the conversion in between.
    return WriteText(info_i, id_i, field_i, value_i.GetStringRepresentation());
}

OXAAPI_Status OXAGlueDBSetTextFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                         OXAString const& field_i, OXAString const& value_i)
{
    return WriteText(info_i, id_i, field_i, value_i);
}

OXAAPI_Status OXAGlueDBSetLongTextFieldValue(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                                             OXAString const& field_i, OXAString const& value_i)
{
    return WriteText(info_i, id_i, field_i, value_i);
}

// ---------------------------------------------------------------------------
// Transfer files

OXAAPI_Status OXAGlueDBImport(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                              OXAString const& path_i, unsigned int& count_o)
{
    DBCall call(info_i, kOXADBImport, id_i);
    call.SetInputText(1, path_i);
    // The path must be set before this point, as Transfer runs the call.
    return Transfer(call, count_o);
}

OXAAPI_Status OXAGlueDBExport(_OXAAPI_ModuleProcessingInfo* info_i, unsigned int const& id_i,
                              OXAString const& path_i, unsigned int& count_o, OXAString const& fieldList_i)
{
    DBCall call(info_i, kOXADBExport, id_i);
    call.SetInputText(1, path_i);
    // The field list goes to the host as given, even when empty, so interpreting it is left to the
    // host.
    call.SetInputText(2, fieldList_i);
    return Transfer(call, count_o);
}
