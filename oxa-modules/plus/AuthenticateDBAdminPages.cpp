// <oxaAuthenticateDB mode="admin">: the members kept through the skeleton's
// record browser (OXAModuleRecordBrowser.h), with the members' own rows,
// the dates entered as month, day and year and the times as hour, minute
// and AM/PM, and the member transfer file in place of the engine's.
//
// The password is write-only: the record form's input is empty, left empty
// it keeps the stored password, and the result list leaves the column out.
// A search by password compares each found member's deciphered password
// with the typed one (the stored text differs at each sealing).
#include "AuthenticateDBAdmin.h"

#include "OXAInertText.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleRecordBrowser.h"

namespace {

const char kPrefix[] = "oxaAuthenticateDB_";

class MemberBrowser : public OXAModuleRecordBrowser
{
public:
    MemberBrowser(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
        : OXAModuleRecordBrowser(info_i, databaseID_i, MakeSettings())
    {
    }

private:
    static Settings MakeSettings()
    {
        Settings settings;
        settings.prefix = kPrefix;
        settings.offersLast = true;
        settings.unsearchableFields = {kAuthDBDatabaseFieldStartDate, kAuthDBDatabaseFieldEndDate,
                                       kAuthDBDatabaseFieldStartTime, kAuthDBDatabaseFieldEndTime};
        settings.unorderableFields = {kAuthDBDatabaseFieldPassword};
        settings.unlistedFields = {kAuthDBDatabaseFieldPassword};
        settings.filteredFields = {kAuthDBDatabaseFieldPassword};
        settings.unknownKindName = "unknown";
        settings.unknownKindText = "(Unknown field type - gah)";
        settings.textAreaRows = 3;
        settings.tableName = kAuthDBDatabaseName;
        return settings;
    }

    OXAUInt32 Number(const char* field_i) const { return static_cast<OXAUInt32>(FieldInteger(field_i)); }

    void AppendTextRows(OXAString& rows_io, bool blank_i) const
    {
        const OXAString username = blank_i ? OXAString() : FieldText(kAuthDBDatabaseFieldUsername);
        rows_io << LabelCell(kAuthDBDatabaseFieldUsername) << "<td colspan=\"5\">"
                << TextInput(kAuthDBDatabaseFieldUsername, username, 30, 31);
        if (!blank_i)
            rows_io << OXAModuleHiddenField(kAuthDBPostArgument_OldUsername, username);
        // Never filled: typed, it replaces the stored password.
        rows_io << "</td></tr>" << LabelCell(kAuthDBDatabaseFieldPassword) << "<td colspan=\"5\"><input "
                << "type=\"password\" name=\"Password\" size=\"30\" maxlength=\"31\" value=\"\" "
                << "autocomplete=\"new-password\"></td></tr>";
        for (const char* field : {kAuthDBDatabaseFieldEmailAddress, kAuthDBDatabaseFieldGroups})
            rows_io << LabelCell(field) << "<td colspan=\"5\">"
                    << TextInput(field, blank_i ? OXAString() : FieldText(field), 30) << "</td></tr>";
    }

    void AppendRecordRows(OXAString& rows_io) override
    {
        AppendTextRows(rows_io, false);
        const OXAModuleDateInputs start(Number(kAuthDBDatabaseFieldStartDate));
        AppendDateRows(rows_io, "Start", &start);
        const OXAModuleDateInputs end(Number(kAuthDBDatabaseFieldEndDate));
        AppendDateRows(rows_io, "End", &end);
        const OXAModuleTimeInputs startTime(Number(kAuthDBDatabaseFieldStartTime));
        AppendTimeRows(rows_io, "Start", &startTime);
        const OXAModuleTimeInputs endTime(Number(kAuthDBDatabaseFieldEndTime));
        AppendTimeRows(rows_io, "End", &endTime);
    }

    void AppendBlankRows(OXAString& rows_io) override
    {
        AppendTextRows(rows_io, true);
        AppendDateRows(rows_io, "Start", nullptr);
        AppendDateRows(rows_io, "End", nullptr);
        AppendTimeRows(rows_io, "Start", nullptr);
        AppendTimeRows(rows_io, "End", nullptr);
    }

    // The posted member: the texts checked first, then the dates and times
    // converted in form order, the first failing conversion standing.
    OXAAPI_Status ReadMember(bool adding_i, AuthDBMemberValues& member_o) const
    {
        AuthDB_GetPostedMemberTexts(Info(), member_o);
        OXAAPI_Status status = AuthDB_RunAdmin_CheckMember(Info(), member_o, adding_i);
        if (status)
            return status;
        const struct
        {
            const char* which;
            bool date;
            OXASInt32* value;
        } conversions[] = {
            {"Start", true, &member_o.startDate},
            {"End", true, &member_o.endDate},
            {"Start", false, &member_o.startTime},
            {"End", false, &member_o.endTime},
        };
        for (const auto& conversion : conversions) {
            const OXAUInt32 value =
                conversion.date ? PostedDate(conversion.which, status) : PostedTime(conversion.which, status);
            if (status)
                return status;
            *conversion.value = static_cast<OXASInt32>(value);
        }
        return kOXAStatusSuccess;
    }

    OXAAPI_Status AddRecord() override
    {
        AuthDBMemberValues member;
        if (const OXAAPI_Status status = ReadMember(true, member))
            return status;
        return AuthDB_RunAdmin_AddRecord(Info(), DatabaseID(), member);
    }

    OXAAPI_Status UpdateRecord() override
    {
        AuthDBMemberValues member;
        if (const OXAAPI_Status status = ReadMember(false, member))
            return status;
        OXAUInt32 recordID = 0;
        if (const OXAAPI_Status status = AuthDB_GetPostedRecordID(Info(), "Please select a record.", recordID))
            return status;
        OXAString oldUsername;
        AuthDB_GetPosted(Info(), kAuthDBPostArgument_OldUsername, oldUsername);
        return AuthDB_RunAdmin_UpdateRecord(Info(), DatabaseID(), recordID, oldUsername, member);
    }

    bool KeepsRecord(const OXAString& field_i, const OXAString& value_i) override
    {
        if (field_i.CompareTo(kAuthDBDatabaseFieldPassword, kOXAIgnoreCase) != kOXAEqual)
            return true;
        return AuthDB_PasswordMatches(Info(), DatabaseID(), OXAInertText::Unmarked(value_i));
    }

    OXAAPI_Status ExportRecords() override { return AuthDB_RunAdmin_ExportRecords(Info(), DatabaseID()); }
    OXAAPI_Status ImportRecords() override { return AuthDB_RunAdmin_ImportRecords(Info(), DatabaseID()); }
};

} // namespace

OXAAPI_Status AuthDB_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io)
{
    // Nothing is read or opened for a visitor who is not the administrator.
    if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
        return status;
    // A change posted from another site opens (and builds) nothing.
    if (const OXAAPI_Status status = OXAModuleRecordBrowser::RefuseChangeFromAnotherSite(info_i, kPrefix))
        return status;
    // An import may find the table without its fields: it builds them.
    OXAString action;
    const bool importing = AuthDB_GetPosted(info_i, kAuthDBPostArgument_Action, action) &&
                           action.CompareTo(kAuthDBAction_ImportRecords, kOXAIgnoreCase) == kOXAEqual;
    const AuthDBTable table(info_i, importing ? kOXAModuleTableBuildMode : kOXAModuleTableUseMode);
    if (table.Status())
        return table.Status();
    return MemberBrowser(info_i, table.ID()).Run(output_io);
}
