// <oxaBannerAd mode="admin">: the banner ads kept through the skeleton's
// record browser (OXAModuleRecordBrowser.h), with the ads' own record rows,
// the start and end dates entered as month, day and year, and the rules of
// a new ad (active, next in both rotations).
#include "BannerAd.h"

#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleRecordBrowser.h"
#include "OXAStringUtility.h"

#include <climits>
#include <cmath>

namespace {

// A posted count read like atof with the fraction dropped, held to the
// field's range.
int Count(const OXAString& text_i)
{
    // The fraction goes toward zero, so "12.9" becomes 12 and "-3.7" becomes -3. Dropping it
    // before the range tests means a value just above the limit by its fraction alone still counts
    // as the limit itself.
    const double value = std::trunc(OXAStringUtility::GetNumericalRepresentation(text_i));
    // NaN fails both comparisons below and would reach the cast, whose result is undefined for it.
    if (std::isnan(value))
        return 0;
    // The limits are compared as doubles, because casting a double outside the int range is
    // undefined. A posted 3000000000 is stored as 2147483647.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Every text other than "CT", in either case, answers false. An ad with an empty sales method is
// therefore drawn on the form as sold by impressions.
bool IsClickThrus(const OXAString& salesMethod_i)
{
    return salesMethod_i.CompareTo(kBannerAdSalesMethod_ClickThrus, kOXAIgnoreCase) == kOXAEqual;
}

// Supplies the ad-specific parts of the record browser: settings, form rows for an existing and a
// blank ad, and the storing of a posted one. The rows name their inputs after the database fields,
// and Write reads the post back under the same names, so a field renamed on one side only would
// lose its value.
class BannerAdBrowser : public OXAModuleRecordBrowser
{
public:
    BannerAdBrowser(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
        : OXAModuleRecordBrowser(info_i, databaseID_i, MakeSettings())
    {
    }

private:
    // Static because it runs as an argument of the base class constructor, before this object's
    // own part exists.
    static Settings MakeSettings()
    {
        Settings settings;
        settings.prefix = "oxaBannerAd_";
        settings.offersLast = false;
        // Only the group, the client and the name are searched.
        settings.unsearchableFields = {kBannerAdDatabaseField_Active,          kBannerAdDatabaseField_SalesMethod,
                                       kBannerAdDatabaseField_ProjectedHits,   kBannerAdDatabaseField_ProjectedClicks,
                                       kBannerAdDatabaseField_StartDate,       kBannerAdDatabaseField_EndDate,
                                       kBannerAdDatabaseField_HTMLCode,        kBannerAdDatabaseField_Impressions,
                                       kBannerAdDatabaseField_ClickThrus,      kBannerAdDatabaseField_Next,
                                       kBannerAdDatabaseField_NextAll};
        settings.tableName = kBannerAdDatabase_Name;
        settings.records = "ads";
        return settings;
    }

    static OXAString Decimal(OXASInt32 value_i) { return OXAStringUtility::GetStringRepresentation(value_i); }

    // Only the end of the table row is written here; LabelCell has to open it. The cell goes in as
    // markup without escaping, so text from a record must be made safe before it is passed, as
    // HTMLCodeRow does.
    OXAString Row(const char* label_i, const OXAString& cell_i) const
    {
        return LabelCell(label_i) + "<td colspan=\"5\">" + cell_i + "</td></tr>";
    }
    OXAString TextRow(const char* field_i, const OXAString& value_i) const
    {
        return Row(field_i, TextInput(field_i, value_i, 30));
    }
    // Both buttons share one name and exactly one is checked, so the form posts either "IMP" or
    // "CT".
    OXAString SalesMethodRow(bool clickThrus_i) const
    {
        return Row(kBannerAdDatabaseField_SalesMethod,
                   RadioButton(kBannerAdDatabaseField_SalesMethod, kBannerAdSalesMethod_Impressions, !clickThrus_i) +
                       "Impressions&nbsp;&nbsp;" +
                       RadioButton(kBannerAdDatabaseField_SalesMethod, kBannerAdSalesMethod_ClickThrus, clickThrus_i) +
                       "Click Thrus");
    }
    // The textarea's name is spelled out and must stay equal to kBannerAdDatabaseField_HTMLCode,
    // which Write looks up. Without the escaping, a closing textarea tag inside an ad's markup
    // would end the input early.
    OXAString HTMLCodeRow(const OXAString& code_i) const
    {
        // The markup posts back unchanged; it runs only where the ad is shown.
        return Row(kBannerAdDatabaseField_HTMLCode, "<textarea name=\"HTML Code\" rows=\"10\" cols=\"30\" wrap=\"soft\">" +
                                                        OXAModuleSafeText(code_i) + "</textarea>");
    }

    void AppendRecordRows(OXAString& rows_io) override
    {
        for (const char* field :
             {kBannerAdDatabaseField_Group, kBannerAdDatabaseField_Client, kBannerAdDatabaseField_AdName})
            rows_io << TextRow(field, FieldText(field));
        // Only an existing ad gets this choice. The blank form has no "Active" row, and Write
        // makes a new ad active without looking for one.
        const bool active = OXAGlueDBGetBooleanFieldValue(Info(), DatabaseID(), kBannerAdDatabaseField_Active);
        rows_io << Row(kBannerAdDatabaseField_Active,
                       RadioButton(kBannerAdDatabaseField_Active, "true", active) + "True&nbsp;&nbsp;" +
                           RadioButton(kBannerAdDatabaseField_Active, "false", !active) + "False");
        const bool clickThrus = IsClickThrus(FieldText(kBannerAdDatabaseField_SalesMethod));
        rows_io << SalesMethodRow(clickThrus);
        // The stored sales method decides which projected count can be edited. For "CT" that is
        // "Projected Clicks", with "Projected Hits" travelling as a hidden field. Write stores
        // both counts from each post, so leaving the other one out of the form would lose its
        // value.
        const char* shown = clickThrus ? kBannerAdDatabaseField_ProjectedClicks : kBannerAdDatabaseField_ProjectedHits;
        const char* kept = clickThrus ? kBannerAdDatabaseField_ProjectedHits : kBannerAdDatabaseField_ProjectedClicks;
        rows_io << LabelCell(shown) << "<td colspan=\"5\">" << TextInput(shown, Decimal(FieldInteger(shown)), 30)
                << OXAModuleHiddenField(kept, Decimal(FieldInteger(kept))) << "</td></tr>";
        // The date is stored as a day number and split here for the inputs. The object is a local
        // because AppendDateRows takes a pointer to it.
        const OXAModuleDateInputs start(static_cast<OXAUInt32>(FieldInteger(kBannerAdDatabaseField_StartDate)));
        AppendDateRows(rows_io, "Start", &start);
        const OXAModuleDateInputs end(static_cast<OXAUInt32>(FieldInteger(kBannerAdDatabaseField_EndDate)));
        AppendDateRows(rows_io, "End", &end);
        rows_io << HTMLCodeRow(OXAGlueDBGetLongTextFieldValue(Info(), DatabaseID(), kBannerAdDatabaseField_HTMLCode));
        // The running counts are ordinary inputs, so the administrator can correct or reset them,
        // and Write stores whatever is posted.
        for (const char* field : {kBannerAdDatabaseField_Impressions, kBannerAdDatabaseField_ClickThrus})
            rows_io << TextRow(field, Decimal(FieldInteger(field)));
    }

    void AppendBlankRows(OXAString& rows_io) override
    {
        for (const char* field :
             {kBannerAdDatabaseField_Group, kBannerAdDatabaseField_Client, kBannerAdDatabaseField_AdName})
            rows_io << TextRow(field, OXAString());
        // A blank ad starts out as sold by impressions. As its method is not settled yet, both
        // projected counts are offered below instead of one being hidden.
        rows_io << SalesMethodRow(false);
        for (const char* field : {kBannerAdDatabaseField_ProjectedHits, kBannerAdDatabaseField_ProjectedClicks})
            rows_io << TextRow(field, OXAString());
        // A null pointer stands for a date not yet entered.
        AppendDateRows(rows_io, "Start", nullptr);
        AppendDateRows(rows_io, "End", nullptr);
        rows_io << HTMLCodeRow(OXAString());
        for (const char* field : {kBannerAdDatabaseField_Impressions, kBannerAdDatabaseField_ClickThrus})
            rows_io << TextRow(field, OXAString());
    }

    // The posted ad into the current record; the dates are checked first,
    // so a bad date changes nothing.
    OXAAPI_Status Write(bool new_i)
    {
        OXAAPI_Status status = kOXAStatusSuccess;
        // "Start" and "End" are the names AppendDateRows was given, so they must match the calls
        // in the two row methods.
        const OXAUInt32 start = PostedDate("Start", status);
        if (status)
            return status;
        const OXAUInt32 end = PostedDate("End", status);
        if (status)
            return status;
        OXAModuleInfo* info = Info();
        const OXAUInt32 id = DatabaseID();
        // Only a new ad creates a record; an update fills the current one. The fields are set
        // first and stored by the last call, so a failed setter returns before anything is added
        // or updated.
        if (new_i && (status = OXAGlueDBCreateRecord(info, id)))
            return status;
        // Active unless the form says "false" (a new ad always is).
        const bool active = new_i || Posted(kBannerAdDatabaseField_Active).CompareTo("false", kOXAIgnoreCase) != kOXAEqual;
        for (const char* field :
             {kBannerAdDatabaseField_Group, kBannerAdDatabaseField_Client, kBannerAdDatabaseField_AdName}) {
            if ((status = OXAGlueDBSetTextFieldValue(info, id, field, Posted(field))))
                return status;
        }
        if ((status = OXAGlueDBSetBooleanFieldValue(info, id, kBannerAdDatabaseField_Active, active)) ||
            (status = OXAGlueDBSetTextFieldValue(info, id, kBannerAdDatabaseField_SalesMethod,
                                                 Posted(kBannerAdDatabaseField_SalesMethod))))
            return status;
        // Both projected counts are written whatever the sales method. A "Projected Clicks" of 0
        // means no limit when clicks are counted in BannerAdAction.cpp.
        for (const char* field : {kBannerAdDatabaseField_ProjectedHits, kBannerAdDatabaseField_ProjectedClicks}) {
            if ((status = OXAGlueDBSetIntegerFieldValue(info, id, field, Count(Posted(field)))))
                return status;
        }
        if ((status = OXAGlueDBSetIntegerFieldValue(info, id, kBannerAdDatabaseField_StartDate, static_cast<int>(start))) ||
            (status = OXAGlueDBSetIntegerFieldValue(info, id, kBannerAdDatabaseField_EndDate, static_cast<int>(end))) ||
            (status = OXAGlueDBSetLongTextFieldValue(info, id, kBannerAdDatabaseField_HTMLCode,
                                                     Posted(kBannerAdDatabaseField_HTMLCode))))
            return status;
        for (const char* field : {kBannerAdDatabaseField_Impressions, kBannerAdDatabaseField_ClickThrus}) {
            if ((status = OXAGlueDBSetIntegerFieldValue(info, id, field, Count(Posted(field)))))
                return status;
        }
        // An update ends here and leaves "Next" and "Next All" alone, so editing an ad does not
        // disturb its place in the rotations.
        if (!new_i)
            return OXAGlueDBUpdateRecord(info, id);
        // A new ad is the next one of both sequential rotations.
        if ((status = OXAGlueDBSetBooleanFieldValue(info, id, kBannerAdDatabaseField_Next, true)) ||
            (status = OXAGlueDBSetBooleanFieldValue(info, id, kBannerAdDatabaseField_NextAll, true)))
            return status;
        return OXAGlueDBAddRecord(info, id);
    }

    OXAAPI_Status AddRecord() override { return Write(true); }
    OXAAPI_Status UpdateRecord() override { return Write(false); }
};

} // namespace

OXAAPI_Status BannerAd_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io)
{
    // Nothing is read or opened for a visitor who is not the administrator.
    if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
        return status;
    // The browser works through this table's ID, so the table has to stay in scope until Run
    // returns.
    const BannerAdTable table(info_i);
    if (table.Status())
        return table.Status();
    return BannerAdBrowser(info_i, table.ID()).Run(output_io);
}
