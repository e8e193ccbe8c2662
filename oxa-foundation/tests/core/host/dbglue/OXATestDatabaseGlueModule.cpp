// A tag module that keeps its data through the database glue only (on the
// module skeleton), for the tests that drive the database services through
// real pages.
//
// Codes are written as their four characters, success as "0".
//
// 'MIni', 'MGPr', 'MSPr', 'MTrm' try the database services on their private
// manager (see TryPrivateManager): connection data of four parts and of two
// parts, a table service, an import, the database count, the connection
// data named by the environment variable OXA_TEST_DBGLUE_DSN
// ("source,user,password"; three empty parts when unset), and the end.
// 'MIni': also registers the name "OXA Database Glue Probe" and the tag
// <oxaDBGlue>, and keeps what the services answered for do="init".
// 'MTag' <oxaDBGlue do="OPERATION" table="NAME" ...>: connects the request's
// manager to the region's own database file, opens the table (made when
// missing; keyfield="FIELD" names its unique-identifier field), carries out the
// operation, closes the table and writes the result (see Carry).
// 'MGPr': writes "<form>" + the preference "report" (what 'MSPr' found) +
// "|" + what the database services answered here + "</form>".
// 'MSPr': keeps what the database services answered as the preference
// "report".
// 'MIni' and 'MTrm' append "MESSAGE: " and what the services answered as one
// line to the file named by OXA_TEST_DBGLUE_REPORT, when set.
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSkeleton.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

#include <cstdio>
#include <cstdlib>

namespace {

typedef _OXAAPI_ModuleProcessingInfo Info;

// What the services answered during 'MIni'; read by later tags.
OXAString ourInitializeReport;

OXAString Code(OXAAPI_Status status_i)
{
    if (status_i == kOXAStatusSuccess)
        return "0";
    const char text[] = {static_cast<char>(status_i >> 24), static_cast<char>(status_i >> 16),
                         static_cast<char>(status_i >> 8), static_cast<char>(status_i), 0};
    return text;
}

OXAString Text(OXAUInt32 number_i)
{
    return OXAStringUtility::GetStringRepresentation(number_i, 10, 1);
}

OXAString Signed(int number_i)
{
    return OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(number_i), 10, 1);
}

OXAString Hex(OXAUInt32 number_i)
{
    char text[16];
    snprintf(text, sizeof text, "0x%X", number_i);
    return text;
}

OXAString Real(double number_i)
{
    char text[64];
    snprintf(text, sizeof text, "%g", number_i);
    return text;
}

OXAString Truth(bool value_i)
{
    return value_i ? OXAString("true") : OXAString("false");
}

OXAString Argument(Info* info_i, const char* name_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString());
    return value;
}

// The connection data of OXA_TEST_DBGLUE_DSN ("source,user,password"),
// else three empty parts.
OXAAPI_Status InitializeFromEnvironment(Info* info_i)
{
    const char* dsn = getenv("OXA_TEST_DBGLUE_DSN");
    if (!dsn)
        return OXAGlueDBInitialize(info_i, "", "", "");
    OXATokenizedString parts(dsn, ",");
    return OXAGlueDBInitialize(info_i, parts[0], parts[1], parts[2]);
}

// What a private manager's message gets from the services: connection data
// of four parts, of two parts (the glue always sends three or more, so this
// one goes to the host directly), a table service, the connection data of
// the environment, and the end.
OXAString TryPrivateManager(Info* info_i)
{
    char twoParts[] = "a,b";
    OXAUInt32 size = sizeof twoParts;
    const OXAAPI_Status two = info_i->OXADatabaseSupportFunction(info_i->connID_i, kOXADBInitialize, nullptr,
                                                                 twoParts, &size, nullptr, nullptr, nullptr);
    unsigned int id = 77;
    const OXAAPI_Status open = OXAGlueDBOpenDatabase(info_i, "Refused", 0, id);
    unsigned int count = 99;
    const OXAAPI_Status import = OXAGlueDBImport(info_i, 1, "/nowhere.txt", count);
    OXAString text;
    text << Code(OXAGlueDBInitialize(info_i, "a", "b", "c,d")) << "|" << Code(two) << "|" << Code(open) << "/"
         << Text(id) << "|" << Code(import) << "/" << Text(count) << "|" << Text(OXAGlueDBGetDatabaseCount(info_i))
         << "|" << Code(InitializeFromEnvironment(info_i)) << "|" << Code(OXAGlueDBTerminate(info_i));
    return text;
}

// ---------------------------------------------------------------------------
// Tags

// Every value of the current record through the getter of each type.
OXAString ReadAll(Info* info_i, unsigned int id_i, const OXAString& field_i)
{
    const OXANumber number = OXAGlueDBGetNumberFieldValue(info_i, id_i, field_i);
    return "b=" + Truth(OXAGlueDBGetBooleanFieldValue(info_i, id_i, field_i)) +
           " u=" + Text(OXAGlueDBGetUIntegerFieldValue(info_i, id_i, field_i)) +
           " i=" + Signed(OXAGlueDBGetIntegerFieldValue(info_i, id_i, field_i)) +
           " f=" + Real(OXAGlueDBGetFloatFieldValue(info_i, id_i, field_i)) +
           " n=" + (number.IsNull() ? OXAString("null") : number.GetStringRepresentation()) + " t=[" +
           OXAGlueDBGetTextFieldValue(info_i, id_i, field_i) + "] l=[" +
           OXAGlueDBGetLongTextFieldValue(info_i, id_i, field_i) + "]";
}

// One record as "Name,Flag,Count,Size,Weight,Price,Note".
OXAString Row(Info* info_i, unsigned int id_i)
{
    return OXAGlueDBGetTextFieldValue(info_i, id_i, "Name") + "," +
           Truth(OXAGlueDBGetBooleanFieldValue(info_i, id_i, "Flag")) + "," +
           Signed(OXAGlueDBGetIntegerFieldValue(info_i, id_i, "Count")) + "," +
           Text(OXAGlueDBGetUIntegerFieldValue(info_i, id_i, "Size")) + "," +
           Real(OXAGlueDBGetFloatFieldValue(info_i, id_i, "Weight")) + "," +
           OXAGlueDBGetNumberFieldValue(info_i, id_i, "Price").GetStringRepresentation() + "," +
           OXAGlueDBGetLongTextFieldValue(info_i, id_i, "Note");
}

// The fields as "name:kind" with the native kind of each descriptor.
OXAString Fields(Info* info_i, unsigned int id_i)
{
    OXAString text = Text(OXAGlueDBGetFieldCount(info_i, id_i));
    for (unsigned int index = 0;; ++index) {
        OXAString name;
        unsigned int descriptor = 0;
        if (OXAGlueDBGetFieldInfo(info_i, id_i, index, name, descriptor) != kOXAStatusSuccess)
            break;
        text += " " + name + ":" + Hex(RealType(descriptor) >> 16);
    }
    return text;
}

// The fields of a new table, one shortcut each, and the number field.
OXAString AddFields(Info* info_i, unsigned int id_i)
{
    OXAString text;
    text << Code(OXAGlueDBAddBooleanField(info_i, id_i, "Flag"))
         << Code(OXAGlueDBAddIntegerField(info_i, id_i, "Count"))
         << Code(OXAGlueDBAddUIntegerField(info_i, id_i, "Size"))
         << Code(OXAGlueDBAddFloatField(info_i, id_i, "Weight"))
         << Code(OXAGlueDBAddField(info_i, id_i, "Price", 0x50000))
         << Code(OXAGlueDBAddTextField(info_i, id_i, "Name", 40))
         << Code(OXAGlueDBAddLongTextField(info_i, id_i, "Note"));
    return text;
}

// Writes value="..." into the field through the setter that form="..."
// names.
OXAAPI_Status Write(Info* info_i, unsigned int id_i, const OXAString& field_i, const OXAString& form_i,
                    const OXAString& value_i)
{
    const double real = OXAStringUtility::GetNumericalRepresentation(value_i);
    const int integer = OXAStringUtility::GetNumericalRepresentation(value_i, 10);
    if (form_i == "bool")
        return OXAGlueDBSetBooleanFieldValue(info_i, id_i, field_i, static_cast<bool>(value_i));
    if (form_i == "unsigned")
        return OXAGlueDBSetUIntegerFieldValue(info_i, id_i, field_i, static_cast<unsigned int>(integer));
    if (form_i == "int")
        return OXAGlueDBSetIntegerFieldValue(info_i, id_i, field_i, integer);
    if (form_i == "int-unsigned")
        return OXAGlueDBSetIntegerFieldValue(info_i, id_i, field_i, static_cast<unsigned int>(integer));
    if (form_i == "int-double")
        return OXAGlueDBSetIntegerFieldValue(info_i, id_i, field_i, real);
    if (form_i == "int-number")
        return OXAGlueDBSetIntegerFieldValue(info_i, id_i, field_i, OXANumber(value_i));
    if (form_i == "float")
        return OXAGlueDBSetFloatFieldValue(info_i, id_i, field_i, real);
    if (form_i == "number")
        return OXAGlueDBSetNumberFieldValue(info_i, id_i, field_i, OXANumber(value_i));
    if (form_i == "long")
        return OXAGlueDBSetLongTextFieldValue(info_i, id_i, field_i, value_i);
    return OXAGlueDBSetTextFieldValue(info_i, id_i, field_i, value_i);
}

// Moves to (among all records) or deletes the record whose key is key="..."
// read as the type that keytype="..." names.
OXAAPI_Status ByKey(Info* info_i, unsigned int id_i, bool delete_i)
{
    if (!delete_i) {
        if (const OXAAPI_Status searched = OXAGlueDBExecuteSearch(info_i, id_i, OXAString()))
            return searched;
    }
    const OXAString type = Argument(info_i, "keytype");
    const OXAString key = Argument(info_i, "key");
    const int integer = OXAStringUtility::GetNumericalRepresentation(key, 10);
    if (type == "unsigned") {
        const unsigned int value = static_cast<unsigned int>(integer);
        return delete_i ? OXAGlueDBDeleteRecord(info_i, id_i, value) : OXAGlueDBMoveToRecord(info_i, id_i, value);
    }
    if (type == "int")
        return delete_i ? OXAGlueDBDeleteRecord(info_i, id_i, integer) : OXAGlueDBMoveToRecord(info_i, id_i, integer);
    if (type == "double") {
        const double value = OXAStringUtility::GetNumericalRepresentation(key);
        return delete_i ? OXAGlueDBDeleteRecord(info_i, id_i, value) : OXAGlueDBMoveToRecord(info_i, id_i, value);
    }
    return delete_i ? OXAGlueDBDeleteRecord(info_i, id_i, key) : OXAGlueDBMoveToRecord(info_i, id_i, key);
}

// The records found by search="..." (every record when empty), walked
// forwards and the last one backwards.
OXAString Search(Info* info_i, unsigned int id_i)
{
    OXAString text = Code(OXAGlueDBExecuteSearch(info_i, id_i, Argument(info_i, "search")));
    text += " found=" + Text(OXAGlueDBGetResultCount(info_i, id_i));
    OXAAPI_Status status = OXAGlueDBMoveFirstRecord(info_i, id_i);
    while (status == kOXAStatusSuccess) {
        text += " [" + Row(info_i, id_i) + "]";
        status = OXAGlueDBMoveNextRecord(info_i, id_i);
    }
    text += " " + Code(status);
    if (OXAGlueDBMoveLastRecord(info_i, id_i) == kOXAStatusSuccess) {
        text += " last=" + OXAGlueDBGetTextFieldValue(info_i, id_i, "Name");
        status = OXAGlueDBMovePrevRecord(info_i, id_i);
        text += " prev=" + (status ? Code(status) : OXAGlueDBGetTextFieldValue(info_i, id_i, "Name"));
    }
    if (OXAGlueDBMoveFirstRecord(info_i, id_i) == kOXAStatusSuccess) {
        status = OXAGlueDBJump(info_i, id_i, 2);
        text += " jump2=" + (status ? Code(status) : OXAGlueDBGetTextFieldValue(info_i, id_i, "Name"));
    }
    return text + " " + Code(OXAGlueDBClearSearchResults(info_i, id_i));
}

// The transfer file path="..." inside the region's data folder "Transfer"
// (or, with outside="yes", taken as it stands).
OXAString TransferPath(Info* info_i)
{
    const OXAString path = Argument(info_i, "path");
    if (Argument(info_i, "outside") == "yes")
        return path;
    return OXAGlueGetRegionDataFolderPath(info_i, "Transfer") + path;
}

// The result of one operation on the open table.
OXAString Carry(Info* info_i, const OXAString& operation_i, unsigned int id_i)
{
    const OXAString field = Argument(info_i, "field");
    OXAAPI_Status status;
    if (operation_i == "create") {
        OXAString text = AddFields(info_i, id_i);
        return text << " " << Fields(info_i, id_i);
    }
    if (operation_i == "fields")
        return Fields(info_i, id_i);
    if (operation_i == "describe") {
        unsigned int descriptor = 1;
        status = OXAGlueDBGetFieldInfo(info_i, id_i, field, descriptor);
        return Code(status) + " " + Hex(RealType(descriptor));
    }
    if (operation_i == "insert") {
        // Name, Flag, Count, Size, Weight, Price, Note through their own setters.
        OXAString text = Code(OXAGlueDBCreateRecord(info_i, id_i));
        text += Code(OXAGlueDBSetTextFieldValue(info_i, id_i, "Name", Argument(info_i, "name")));
        text += Code(Write(info_i, id_i, "Flag", "bool", Argument(info_i, "flag")));
        text += Code(Write(info_i, id_i, "Count", "int", Argument(info_i, "count")));
        text += Code(Write(info_i, id_i, "Size", "unsigned", Argument(info_i, "size")));
        text += Code(Write(info_i, id_i, "Weight", "float", Argument(info_i, "weight")));
        text += Code(Write(info_i, id_i, "Price", "number", Argument(info_i, "price")));
        text += Code(Write(info_i, id_i, "Note", "long", Argument(info_i, "note")));
        text += Code(OXAGlueDBAddRecord(info_i, id_i));
        return text + " records=" + Text(OXAGlueDBGetRecordCount(info_i, id_i));
    }
    if (operation_i == "search")
        return Search(info_i, id_i);
    if (operation_i == "read") {
        status = ByKey(info_i, id_i, false);
        if (status != kOXAStatusSuccess)
            return Code(status);
        return ReadAll(info_i, id_i, field);
    }
    if (operation_i == "write") {
        status = ByKey(info_i, id_i, false);
        if (status != kOXAStatusSuccess)
            return Code(status);
        const OXAAPI_Status written = Write(info_i, id_i, field, Argument(info_i, "form"), Argument(info_i, "value"));
        OXAString text = Code(written);
        return text << Code(OXAGlueDBUpdateRecord(info_i, id_i)) << " " << ReadAll(info_i, id_i, field);
    }
    if (operation_i == "delete") {
        status = ByKey(info_i, id_i, true);
        return Code(status) + " records=" + Text(OXAGlueDBGetRecordCount(info_i, id_i));
    }
    if (operation_i == "deleteall") {
        OXAString text = Code(OXAGlueDBDeleteAllRecords(info_i, id_i));
        return text << " records=" << Text(OXAGlueDBGetRecordCount(info_i, id_i));
    }
    if (operation_i == "export") {
        unsigned int count = 99;
        status = OXAGlueDBExport(info_i, id_i, TransferPath(info_i), count, Argument(info_i, "fields"));
        return Code(status) + " count=" + Text(count);
    }
    if (operation_i == "import") {
        unsigned int count = 99;
        status = OXAGlueDBImport(info_i, id_i, TransferPath(info_i), count);
        return Code(status) + " count=" + Text(count) + " records=" + Text(OXAGlueDBGetRecordCount(info_i, id_i));
    }
    if (operation_i == "name")
        return OXAGlueDBGetDatabaseName(info_i, id_i);
    return "unknown operation";
}

// Operations on the connection, or that check the identifier themselves.
bool CarryWithoutTable(Info* info_i, const OXAString& operation_i, OXAString& result_o)
{
    if (operation_i == "tables") {
        result_o = Text(OXAGlueDBGetDatabaseCount(info_i));
        for (unsigned int index = 0;; ++index) {
            OXAString name;
            if (OXAGlueDBGetDatabaseNameByIndex(info_i, index, name) != kOXAStatusSuccess)
                break;
            result_o += " " + name;
        }
        return true;
    }
    if (operation_i == "drop") {
        result_o = Code(OXAGlueDBDeleteDatabase(info_i, Argument(info_i, "table")));
        return true;
    }
    if (operation_i == "unknown") {
        // An identifier that was never handed out, in the services of each shape.
        const unsigned int id = 4000;
        result_o = Code(OXAGlueDBMoveFirstRecord(info_i, id));
        result_o << "|" << Text(OXAGlueDBGetRecordCount(info_i, id)) << "|[" << OXAGlueDBGetDatabaseName(info_i, id)
                 << "]|" << Code(OXAGlueDBCloseDatabase(info_i, id));
        return true;
    }
    if (operation_i == "blank") {
        unsigned int id = 55;
        result_o = Code(OXAGlueDBOpenDatabase(info_i, " \t", 0, id)) + " " + Text(id);
        return true;
    }
    return false;
}

// The result of a tag: what 'MIni' got; the answer to connection data of
// the tag (a connected manager keeps its first); or the operation after the
// connection to the region's own file.
OXAString CarryTag(Info* info_i)
{
    const OXAString operation = Argument(info_i, "do");
    if (operation == "init")
        return ourInitializeReport;
    if (operation == "connect")
        return Code(OXAGlueDBInitialize(info_i, Argument(info_i, "source"), Argument(info_i, "user"),
                                        Argument(info_i, "password")));
    const OXAAPI_Status connected = OXAGlueDBInitialize(info_i, "", "", "");
    if (connected != kOXAStatusSuccess)
        return "connect " + Code(connected);
    OXAString result;
    if (CarryWithoutTable(info_i, operation, result))
        return result;
    unsigned int id = 0;
    const OXAAPI_Status opened =
        OXAGlueDBOpenDatabase(info_i, Argument(info_i, "table"), 0, id, Argument(info_i, "keyfield"));
    if (opened != kOXAStatusSuccess)
        return "open " + Code(opened);
    result = Carry(info_i, operation, id);
    const OXAAPI_Status closed = OXAGlueDBCloseDatabase(info_i, id);
    if (closed != kOXAStatusSuccess)
        result += " close " + Code(closed);
    return result;
}

OXAAPI_Status ProcessTag(Info* info_i, OXAString& output_io)
{
    output_io = CarryTag(info_i);
    return kOXAStatusSuccess;
}

// ---------------------------------------------------------------------------
// Other messages

// Appends "MESSAGE: REPORT" as a line to the file named by
// OXA_TEST_DBGLUE_REPORT, when set.
void AppendToReport(const char* message_i, const OXAString& report_i)
{
    if (const char* path = getenv("OXA_TEST_DBGLUE_REPORT")) {
        if (FILE* file = fopen(path, "a")) {
            fprintf(file, "%s: %s\n", message_i, report_i.GetCStringAccess());
            fclose(file);
        }
    }
}

bool Initialize(Info* info_i)
{
    ourInitializeReport = TryPrivateManager(info_i);
    AppendToReport("MIni", ourInitializeReport);
    return true;
}

OXAAPI_Status GetPreferences(Info* info_i, OXAString& output_io)
{
    OXAString report;
    OXAGlueGetPreference(info_i, "report", report, "none");
    output_io = "<form>" + report + "|" + TryPrivateManager(info_i) + "</form>";
    return kOXAStatusSuccess;
}

OXAAPI_Status SetPreferences(Info* info_i, OXAString&)
{
    return OXAGlueSetPreference(info_i, "report", TryPrivateManager(info_i)) ? kOXAStatusSuccess
                                                                              : kOXAStatusOperationFailed;
}

void Terminate(Info* info_i)
{
    AppendToReport("MTrm", TryPrivateManager(info_i));
}

const OXAModuleTag kTags[] = {
    {"oxaDBGlue", 0, ProcessTag},
};

const OXAModuleDescription kDatabaseGlueProbe = {
    "OXA Database Glue Probe",
    nullptr,
    nullptr,
    nullptr,
    "dbglue/OXATestDatabaseGlueModule",
    kOXAModuleUsesDatabase,
    kTags,
    {},
    kOXAModuleUnmatchedActionIsUnknown,
    kOXAModuleNoRegionSwitch,
    {kOXAModuleOwnPage, GetPreferences, SetPreferences},
    {Initialize, Terminate},
};

} // namespace

OXAAPI_Status ProcessOXARequest(_OXAAPI_ModuleProcessingInfo* info_i)
{
    return OXAModuleProcessRequest(kDatabaseGlueProbe, info_i);
}
