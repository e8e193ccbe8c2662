// <oxaSampleNotes>: the record browser on a small table of the sample
// module, "__OXADB__Sample_Notes__" (a title, a day, a time of day and a
// flag), the smallest administration built on the skeleton's browser.
#include "SampleNotes.h"

#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleRecordBrowser.h"

namespace {

const char kTableName[] = "__OXADB__Sample_Notes__";

const OXAModuleField kFields[] = {
    {"Title", 0x02060019}, // indexed text of 25
    {"Day", 0x00020000},   // integer day number
    {"Time", 0x00020000},  // integer hour × 100 + minute
    {"Done", 0x00010000},  // boolean
};
const OXAModuleTableLayout kLayout = {kFields, nullptr, true};

class NotesBrowser : public OXAModuleRecordBrowser
{
public:
    NotesBrowser(OXAModuleInfo* info_i, OXAUInt32 databaseID_i) : OXAModuleRecordBrowser(info_i, databaseID_i, Make())
    {
    }

private:
    // Static because it runs as an argument of the base constructor, before this object exists.
    static Settings Make()
    {
        Settings settings;
        settings.prefix = "oxaSampleNotes_";
        settings.offersLast = true;
        // Both are bare integers in the table, while the form takes them in parts (month, day,
        // year; hour, minute, meridian).
        settings.unsearchableFields = {"Day", "Time"};
        settings.tableName = kTableName;
        return settings;
    }

    void AppendRecordRows(OXAString& rows_io) override
    {
        const bool done = OXAGlueDBGetBooleanFieldValue(Info(), DatabaseID(), "Done");
        rows_io << LabelCell("Title") << "<td colspan=\"5\">"
                << TextInput("Title", FieldText("Title"), 30) << "</td></tr>";
        const OXAModuleDateInputs day(static_cast<OXAUInt32>(FieldInteger("Day")));
        // "Day" here and "At" below are the stems of the input names, as in
        // oxaSampleNotes_DayMonth and oxaSampleNotes_AtHour. Write must ask for the same stems;
        // "At" therefore differs from the field name "Time".
        AppendDateRows(rows_io, "Day", &day);
        const OXAModuleTimeInputs time(static_cast<OXAUInt32>(FieldInteger("Time")));
        AppendTimeRows(rows_io, "At", &time);
        rows_io << LabelCell("Done") << "<td colspan=\"5\">" << RadioButton("Done", "true", done) << "True "
                << RadioButton("Done", "false", !done) << "False</td></tr>";
    }

    // Offers no choice for Done, since Write stores false in it for a new record.
    void AppendBlankRows(OXAString& rows_io) override
    {
        rows_io << LabelCell("Title") << "<td colspan=\"5\">" << TextInput("Title", OXAString(), 30) << "</td></tr>";
        AppendDateRows(rows_io, "Day", nullptr);
        AppendTimeRows(rows_io, "At", nullptr);
    }

    // The record's values from the post; the conversions run first, so a
    // bad date or time changes nothing.
    OXAAPI_Status Write(bool new_i)
    {
        OXAAPI_Status status = kOXAStatusSuccess;
        // Both conversions report into the one status, and the time is converted even when the
        // date has failed.
        const OXAUInt32 day = PostedDate("Day", status);
        const OXAUInt32 time = PostedTime("At", status);
        if (status)
            return status;
        // Only a new record is created here. An update selects no record itself, so the one to
        // change must already be current when UpdateRecord is called.
        if (new_i && (status = OXAGlueDBCreateRecord(Info(), DatabaseID())))
            return status;
        const OXAUInt32 id = DatabaseID();
        // The first setter that fails ends the chain and returns its status, before the add or
        // update below is reached.
        if ((status = OXAGlueDBSetTextFieldValue(Info(), id, "Title", Posted("Title"))) ||
            (status = OXAGlueDBSetIntegerFieldValue(Info(), id, "Day", static_cast<int>(day))) ||
            (status = OXAGlueDBSetIntegerFieldValue(Info(), id, "Time", static_cast<int>(time))) ||
            (status = OXAGlueDBSetBooleanFieldValue(Info(), id, "Done", !new_i && Posted("Done") == "true")))
            return status;
        return new_i ? OXAGlueDBAddRecord(Info(), id) : OXAGlueDBUpdateRecord(Info(), id);
    }

    OXAAPI_Status AddRecord() override { return Write(true); }
    OXAAPI_Status UpdateRecord() override { return Write(false); }
};

} // namespace

// The administrator check comes first, so that a refused visitor never gets as far as opening the
// table. The opened table is a local that outlives Run, which works with its ID throughout.
OXAAPI_Status ProcessSampleNotes(OXAModuleInfo* info_i, OXAString& output_io)
{
    if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
        return status;
    const OXAModuleOpenedTable table(info_i, kTableName, kLayout);
    if (table.Status())
        return table.Status();
    return NotesBrowser(info_i, table.ID()).Run(output_io);
}
