// The skeleton probe: a test module whose tags and action each drive one of
// the skeleton's shared helpers against the real host, for the skeleton's
// tests (in the module test host and through a real Apache).
//
//   <oxaProbeTable [table="T"] [reopen="yes"]>  opens T (default
//        "__OXADB__Probe__") by the opening rule; writes "fields=F records=R"
//   <oxaProbeAdd text="N" [amount="A"]>         adds a record to the table
//   <oxaProbeFind text="N" [ignoreCase="yes"] [all="yes"]>
//        the record holding exactly N: "Name#Amount", or "none"; with all,
//        the number of such records
//   <oxaProbeKey amount="A">                    the names of the records whose
//        Amount is the numeric key A, joined by ","; 'MIPV' for another text
//   <oxaProbeAdmin>                             the administrator page: a
//        posted "note" is stored (refused from another site); lists the
//        notes made safe, with a hidden field and a button
//   ProbeAdmin.oxamodule                         the same gate in an action
//   <oxaProbeSafe text="T">                     T made safe
// Every tag with a table takes "table" and "reopen" too.
//   <oxaProbeSeal text="T">                     T sealed under OXA_PROBE_KEY
//   <oxaProbeOpen text="S" [stored="yes"]>      "opened:T" or "none"
#include "ProbeModule.h"

#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleKeys.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

#include <vector>

namespace {

const char kDefaultTable[] = "__OXADB__Probe__";
const char kNameField[] = "Name";
const char kAmountField[] = "Amount";
const char kNoteField[] = "Note";
const char kAdminPrefix[] = "1oxaProbeAction=";
constexpr OXAUInt32 kSaveCode = OXA_FCC("Save");

const OXAModuleKeyName kProbeKey = {"OXA_PROBE_KEY", "Probe-Published1"};

OXAStringID ourAdminAction("ProbeAdmin", kOXAIgnoreCase);

const OXAModuleField kFields[] = {
    {kNameField, 0x02060032}, // indexed text of 50
    {kAmountField, 0x00020000},
    {kNoteField, 0x00070000},
};

OXAString Parameter(OXAModuleInfo* info_i, const char* name_i, const char* default_i = "")
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, OXAString(default_i));
    return value;
}

bool IsYes(OXAModuleInfo* info_i, const char* name_i)
{
    return Parameter(info_i, name_i).CompareTo("yes", kOXAIgnoreCase) == kOXAEqual;
}

OXAAPI_Status AddRecord(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i, OXASInt32 amount_i,
                        const OXAString& note_i)
{
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kNameField, name_i);
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(info_i, id_i, kAmountField, amount_i);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kNoteField, note_i);
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id_i);
    return status;
}

// Every new table starts with these two records.
OXAAPI_Status Seed(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAAPI_Status status = AddRecord(info_i, id_i, "seed one", 1, "seeded");
    if (!status)
        status = AddRecord(info_i, id_i, "seed two", 2, "seeded");
    return status;
}

const OXAModuleTableLayout kLayout = {kFields, Seed};
const OXAModuleTableLayout kReopenedLayout = {kFields, Seed, true};

// The table of the tag's call, opened by the rule: the services, the table
// and the opening's status.
struct ProbeTable
{
    explicit ProbeTable(OXAModuleInfo* info_i)
        : services(info_i), table(info_i),
          status(OXAModuleOpenTable(info_i, services, table, Parameter(info_i, "table", kDefaultTable),
                                    IsYes(info_i, "reopen") ? kReopenedLayout : kLayout))
    {
    }
    OXAUInt32 ID() const { return table.ID(); }

    DatabaseServices services;
    OpenedDatabase table;
    const OXAAPI_Status status;
};

OXAString Decimal(OXAUInt32 value_i)
{
    return OXAStringUtility::GetStringRepresentation(value_i);
}

OXAAPI_Status ProcessTable(OXAModuleInfo* info_i, OXAString& output_io)
{
    const ProbeTable table(info_i);
    if (table.status)
        return table.status;
    output_io << "fields=" << Decimal(OXAGlueDBGetFieldCount(info_i, table.ID()))
              << " records=" << Decimal(OXAGlueDBGetRecordCount(info_i, table.ID()));
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessAdd(OXAModuleInfo* info_i, OXAString& output_io)
{
    const ProbeTable table(info_i);
    if (table.status)
        return table.status;
    OXASInt64 amount = 0;
    OXAModuleReadNumericKey(Parameter(info_i, "amount", "0"), amount);
    const OXAAPI_Status status =
        AddRecord(info_i, table.ID(), Parameter(info_i, "text"), static_cast<OXASInt32>(amount), OXAString());
    output_io << (status ? "failed" : "added");
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessFind(OXAModuleInfo* info_i, OXAString& output_io)
{
    const ProbeTable table(info_i);
    if (table.status)
        return table.status;
    const OXAModuleTextMatch match = IsYes(info_i, "ignoreCase") ? kOXAModuleMatchIgnoringCase : kOXAModuleMatchBytes;
    const OXAString text = Parameter(info_i, "text");
    if (IsYes(info_i, "all")) {
        std::vector<OXAUInt32> ids;
        if (const OXAAPI_Status status = OXAModuleFindAllExactly(info_i, table.ID(), kNameField, text, match, ids))
            return status;
        output_io << Decimal(static_cast<OXAUInt32>(ids.size()));
        return kOXAStatusSuccess;
    }
    bool found = false;
    if (const OXAAPI_Status status = OXAModuleFindExactly(info_i, table.ID(), kNameField, text, match, found))
        return status;
    if (!found) {
        output_io << "none";
        return kOXAStatusSuccess;
    }
    output_io << OXAModuleSafeText(OXAGlueDBGetTextFieldValue(info_i, table.ID(), kNameField)) << "#"
              << OXAStringUtility::GetStringRepresentation(
                     static_cast<OXASInt32>(OXAGlueDBGetIntegerFieldValue(info_i, table.ID(), kAmountField)));
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessKey(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXASInt64 amount = 0;
    if (!OXAModuleReadNumericKey(Parameter(info_i, "amount"), amount)) {
        OXAGlueSetErrorInformation(info_i, "The amount is not a whole number.", "Post a whole number.");
        return kOXAStatusInvalidParameterValue;
    }
    const ProbeTable table(info_i);
    if (table.status)
        return table.status;
    if (const OXAAPI_Status status =
            OXAGlueDBExecuteSearch(info_i, table.ID(), OXAModuleSearchCondition(kAmountField, amount)))
        return status;
    OXAString names;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, table.ID()); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, table.ID()))
        names << (names.IsEmpty() ? "" : ",") << OXAGlueDBGetTextFieldValue(info_i, table.ID(), kNameField);
    output_io << OXAModuleSafeText(names);
    return kOXAStatusSuccess;
}

// The administrator's page: the gate before anything is read, the cross-site
// refusal before the change.
OXAAPI_Status ProcessAdmin(OXAModuleInfo* info_i, OXAString& output_io)
{
    if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
        return status;
    const OXAUInt32 action = OXAModuleGetAdministrationAction(info_i, kAdminPrefix, 0);
    if (action == kSaveCode && OXAModuleRefusesChangeFromAnotherSite(info_i))
        return OXAModuleReportChangeFromAnotherSite(info_i);
    const ProbeTable table(info_i);
    if (table.status)
        return table.status;
    OXAString note;
    if (action == kSaveCode && OXAGlueGetPostArgument(info_i, "note", 0, note, OXAString()))
        if (const OXAAPI_Status status = AddRecord(info_i, table.ID(), "note", 0, note))
            return status;
    output_io << "<form method=\"post\">";
    if (OXAGlueDBExecuteSearch(info_i, table.ID(), OXAModuleSearchCondition(kNameField, OXAString("note"))) ==
        kOXAStatusSuccess)
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, table.ID()); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, table.ID()))
            output_io << "<p>" << OXAModuleSafeText(OXAGlueDBGetLongTextFieldValue(info_i, table.ID(), kNoteField))
                      << "</p>";
    output_io << OXAModuleHiddenField("page", "1") << OXAModuleSubmitButton(kAdminPrefix, kSaveCode, "Save")
              << "</form>";
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessAdminAction(OXAModuleInfo* info_i, OXAString& output_io)
{
    if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
        return status;
    output_io << "Content-Type: text/plain\r\n\r\nadministrator\n";
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessSafe(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io << OXAModuleSafeText(Parameter(info_i, "text"));
    return kOXAStatusSuccess;
}

OXAAPI_Status RefuseKey(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The probe key is not usable.", "Mend OXA_PROBE_KEY.");
    return kOXAStatusGeneralError;
}

OXAAPI_Status ProcessSeal(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString sealed;
    if (!OXAModuleSeal(info_i, kProbeKey, Parameter(info_i, "text"), sealed))
        return RefuseKey(info_i);
    output_io << sealed;
    return kOXAStatusSuccess;
}

OXAAPI_Status ProcessOpen(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString text;
    const OXAString sealed = Parameter(info_i, "text");
    const OXAModuleOpening opening = IsYes(info_i, "stored")
                                         ? OXAModuleOpenStoredText(info_i, kProbeKey, sealed, text)
                                         : OXAModuleOpenVisitorText(info_i, kProbeKey, sealed, text);
    if (opening == kOXAModuleKeyUnusable)
        return RefuseKey(info_i);
    output_io << (opening == kOXAModuleTextOpened ? "opened:" + OXAModuleSafeText(text) : OXAString("none"));
    return kOXAStatusSuccess;
}

const OXAModuleTag kTags[] = {
    // name             options                            handler
    {"oxaProbeTable", kOXATagOptionProhibitClosingTag, ProcessTable},
    {"oxaProbeAdd", kOXATagOptionProhibitClosingTag, ProcessAdd},
    {"oxaProbeFind", kOXATagOptionProhibitClosingTag, ProcessFind},
    {"oxaProbeKey", kOXATagOptionProhibitClosingTag, ProcessKey},
    {"oxaProbeAdmin", kOXATagOptionProhibitClosingTag, ProcessAdmin},
    {"oxaProbeSafe", kOXATagOptionProhibitClosingTag, ProcessSafe},
    {"oxaProbeSeal", kOXATagOptionProhibitClosingTag, ProcessSeal},
    {"oxaProbeOpen", kOXATagOptionProhibitClosingTag, ProcessOpen},
};

const OXAModuleAction kActions[] = {
    {"ProbeAdmin", ProcessAdminAction, &ourAdminAction},
};

} // namespace

const OXAModuleDescription kProbeModule = {
    "Skeleton Probe",
    "1.0",
    "The OXA Developers",
    nullptr,
    "skeleton/ProbeModule",
    kOXAModuleUsesDatabase,
    kTags,
    kActions,
    kOXAModuleUnmatchedActionIsUnknown,
    kOXAModuleNoRegionSwitch,
};
