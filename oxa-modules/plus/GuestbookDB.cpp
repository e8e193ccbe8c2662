// <oxaGuestbookDB name="..." mode="...">entry</oxaGuestbookDB>: named guest
// books in the region's module table "__OXADB__GuestbookDB__".
//
//   submit            the processed body becomes a new entry (an empty one
//                     adds nothing)
//   display           (default) the shown entries, newest first, each
//                     followed by CR LF; "resultsPerPage" (0: all) and
//                     "page" (from 1) pick a page, and "resultVariableName"
//                     names the page variables of its figures
//   submitAndDisplay  both
//
// An entry is stored as it was submitted and written out inert
// (OXAStringUtility::NeutralizeEngineTags): visitor text never runs as a
// tag. HTML encoding is the page author's. A guest book's entries are those
// whose name holds exactly the tag's name, byte for byte.
#include "GuestbookDB.h"

#include "OXAInertText.h"
#include "OXAJulianDay.h"
#include "OXAModuleAdministration.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleDatabase.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"

const char kGuestbookDBDatabase_Name[] = "__OXADB__GuestbookDB__";

namespace {

const char kFieldOXAID[] = "OXAIDFIELD";
const char kFieldGuestbookName[] = "GuestbookName";
const char kFieldEntry[] = "Entry";
const char kFieldJulianDay[] = "JulianDay";
const char kFieldDisplay[] = "Display";

const OXAModuleField kFields[] = {
    {kFieldGuestbookName, 0x02060019}, // indexed text of 25
    {kFieldEntry, 0x00070000},         // long text
    {kFieldJulianDay, 0x00060019},     // text of 25
    {kFieldDisplay, 0x02010000},       // indexed boolean
};
const OXAModuleTableLayout kLayout = {kFields, nullptr, true};

enum Mode { kSubmit, kDisplay, kSubmitAndDisplay, kUnknownMode };

Mode FindMode(const OXAString& text_i)
{
    const struct
    {
        const char* name;
        Mode mode;
    } modes[] = {{"submit", kSubmit}, {"display", kDisplay}, {"submitAndDisplay", kSubmitAndDisplay}};
    for (const auto& row : modes)
        if (text_i.CompareTo(row.name, kOXAIgnoreCase) == kOXAEqual)
            return row.mode;
    return kUnknownMode;
}

OXAAPI_Status ReportInvalidMode(OXAModuleInfo* info_i, const OXAString& mode_i)
{
    OXAString message("The value \"");
    message << OXAModuleSafeText(mode_i) << "\" is an invalid oxaGuestbookDB mode value.";
    OXAGlueSetErrorInformation(info_i, message,
                               "Please set the \"mode\" parameter equal to a valid mode value.  Valid modes include "
                               "\"submit\", \"display\", and \"submitAndDisplay\".  The default mode is \"display\".");
    return kOXAStatusInvalidMode;
}

OXAAPI_Status Submit(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i)
{
    const OXAString entry = OXAGlueGetTagBody(info_i);
    if (entry.IsEmpty())
        return kOXAStatusSuccess;
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kFieldGuestbookName, name_i);
    if (!status)
        status = OXAGlueDBSetLongTextFieldValue(info_i, id_i, kFieldEntry, entry);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, id_i, kFieldJulianDay,
                                            OXAJulianDay().GetRealValue().GetStringRepresentation());
    if (!status)
        status = OXAGlueDBSetBooleanFieldValue(info_i, id_i, kFieldDisplay, true);
    if (!status)
        status = OXAGlueDBAddRecord(info_i, id_i);
    return status;
}

OXAUInt32 TagUnsigned(OXAModuleInfo* info_i, const char* name_i, unsigned int default_i)
{
    unsigned int value = default_i;
    OXAGlueGetTagParameter(info_i, OXAStringID(name_i, kOXAIgnoreCase), 0, value, default_i);
    return value;
}

void SetFigure(OXAModuleInfo* info_i, const OXAString& prefix_i, const char* suffix_i, OXAUInt32 value_i)
{
    OXAGlueSetPageVariable(info_i, prefix_i + suffix_i,
                           OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(value_i)));
}

OXAAPI_Status Display(OXAModuleInfo* info_i, OXAUInt32 id_i, const OXAString& name_i, OXAString& output_io)
{
    const OXAUInt32 perPage = TagUnsigned(info_i, "resultsPerPage", 0);
    const OXAUInt32 page = TagUnsigned(info_i, "page", 1);
    OXAString prefix;
    OXAGlueGetTagParameter(info_i, OXAStringID("resultVariableName", kOXAIgnoreCase), 0, prefix, OXAString());

    // The figures are 32-bit, as the page reads them.
    OXAUInt32 first = perPage * (page - 1);
    if (static_cast<OXASInt32>(first) < 0)
        first = 0;
    OXAUInt32 count = 0;
    const OXAUInt32 firstIndex = first + 1;
    OXAUInt32 lastIndex = first + perPage;
    const OXAUInt32 previousPage = page > 1 ? page - 1 : 0;
    OXAUInt32 nextPage = page + 1;

    OXAGlueDBClearSearchResults(info_i, id_i);
    OXAString search = OXAModuleSearchCondition(kFieldGuestbookName, name_i);
    search << " AND " << kFieldDisplay << "='1' ORDER BY " << kFieldOXAID << " DESC";
    const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, id_i, search);
    if (!status) {
        // One walk: every entry of this book is counted, the page's are written.
        OXAUInt32 written = 0;
        for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id_i); moved == kOXAStatusSuccess;
             moved = OXAGlueDBMoveNextRecord(info_i, id_i)) {
            if (OXAGlueDBGetTextFieldValue(info_i, id_i, kFieldGuestbookName) != name_i)
                continue;
            if (count >= first && (perPage == 0 || written < perPage)) {
                OXAString entry = OXAGlueDBGetLongTextFieldValue(info_i, id_i, kFieldEntry);
                OXAStringUtility::NeutralizeEngineTags(entry);
                output_io << entry << "\r\n";
                ++written;
            }
            ++count;
        }
        if (static_cast<OXASInt32>(count) <= static_cast<OXASInt32>(lastIndex)) {
            nextPage = 0;
            lastIndex = count;
        }
    }
    if (prefix.IsNotEmpty()) {
        SetFigure(info_i, prefix, "_ResultCount", count);
        SetFigure(info_i, prefix, "_FirstIndex", firstIndex);
        SetFigure(info_i, prefix, "_LastIndex", lastIndex);
        SetFigure(info_i, prefix, "_PrevPage", previousPage);
        SetFigure(info_i, prefix, "_Page", page);
        SetFigure(info_i, prefix, "_NextPage", nextPage);
    }
    return status;
}

} // namespace

OXAAPI_Status ProcessGuestbookDB(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString name;
    if (!OXAGlueGetRequiredTagParameter(info_i, OXAStringID("name", kOXAIgnoreCase), 0, name))
        return kOXAStatusMissingRequiredParameter;
    // The book's name as its exact bytes, as the table holds it.
    OXAInertText::Unmark(name);
    OXAString modeText;
    OXAGlueGetTagParameter(info_i, OXAStringID("mode", kOXAIgnoreCase), 0, modeText, OXAString("display"));

    const DatabaseServices services(info_i);
    OpenedDatabase table(info_i);
    if (const OXAAPI_Status status = OXAModuleOpenTable(info_i, services, table, kGuestbookDBDatabase_Name, kLayout))
        return status;
    switch (FindMode(modeText)) {
    case kSubmit:
        return Submit(info_i, table.ID(), name);
    case kDisplay:
        return Display(info_i, table.ID(), name, output_io);
    case kSubmitAndDisplay:
        // A failed submission still shows the book.
        Submit(info_i, table.ID(), name);
        return Display(info_i, table.ID(), name, output_io);
    case kUnknownMode:
        break;
    }
    return ReportInvalidMode(info_i, modeText);
}
