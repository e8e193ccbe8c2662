/*
 * Carries out the record actions of the database editor on one open database.
 * EditDB_IsRecordAction tells whether an action ID belongs here, and EditDB_RunRecordAction tests
 * the ID against one group of actions after another. A typical branch runs a search or sets the
 * current record, does its work, and lets one form append its page to output_io. The display form
 * gets no record ID, so the position left in the database is what links a move to the page that
 * follows. Where a step's failure is returned, no form has run yet and output_io has gained no
 * page.
 */
#include "EditDB.h"

#include "OXAModuleDatabase.h"
#include "EditDBRecordActions.h"
#include "EditDBRecordForms.h"
#include "OXAModuleAPIGlue.h"

namespace {

// Handed to OpenedDatabase::Open by ImportRecords, the one place here that reopens a database.
constexpr OXAUInt32 kExclusiveOpenMode = 3;

// Does the work of a switch: the action IDs are variables filled in at run time by
// EditDB_Initialize, so they cannot be case labels. The list copies their values at each call.
bool IsOneOf(OXAUInt32 action_i, std::initializer_list<OXAUInt32> actions_i)
{
    for (OXAUInt32 action : actions_i) {
        if (action == action_i)
            return true;
    }
    return false;
}

// The moves to the first, last or posted record start from this, so that an earlier, narrower
// search does not decide where they land.
OXAAPI_Status SearchAll(OXAModuleInfo* info_i, OXAUInt32 databaseID_i)
{
    return OXAGlueDBExecuteSearch(info_i, databaseID_i, OXAString());
}

// Makes the record the post names current (after a search of all records).
OXAAPI_Status PositionOnPostedRecord(OXAModuleInfo* info_i, OXAUInt32 databaseID_i, const OXAString& recordID_i)
{
    const OXAAPI_Status status = SearchAll(info_i, databaseID_i);
    if (status != kOXAStatusSuccess)
        return status;
    // An ID that cannot be reached is not handled here; the status of the move goes to the caller,
    // which must not show a record page unless it is a success.
    return OXAGlueDBMoveToRecord(info_i, databaseID_i, recordID_i);
}

// Callers choose default_i for a post without a record ID. With "none" the view action can
// recognise the gap and show the search page; with "0" no test follows, the default is used as the
// ID to move to, and the status of that move decides what happens.
OXAString PostedRecordID(OXAModuleInfo* info_i, const char* default_i)
{
    OXAString id;
    EditDB_GetPost(info_i, kEditDBPostArgument_RecordID, id, default_i);
    return id;
}

// A missing answer counts as a refusal. DeleteRecord does not use this, since it treats a missing
// answer and a "No" differently.
bool Confirmed(OXAModuleInfo* info_i)
{
    OXAString answer;
    return EditDB_GetPost(info_i, kEditDBPostArgument_Confirmation, answer, "No") && answer == "Yes";
}

// Deletes the posted record once confirmed, then looks for a page that still has something to
// show. With records 5, 6 and 7, deleting 6 moves on to 7; deleting 7 finds no next record, so all
// records are searched again and the last one, 6, is shown. Deleting the only record leaves no
// last record either, and the search page appears.
OXAAPI_Status DeleteRecord(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 databaseID_i,
                           const OXAString& uniqueIDFieldName_i)
{
    const OXAString id = PostedRecordID(info_i, "0");
    OXAString answer;
    if (!EditDB_GetPost(info_i, kEditDBPostArgument_Confirmation, answer, "No"))
        return EditDB_RecordDisplayForm(info_i, output_io, databaseID_i, uniqueIDFieldName_i);
    // Comes before the test for "Yes" so that a "No" also returns to the page of the record in
    // question.
    OXAAPI_Status status = PositionOnPostedRecord(info_i, databaseID_i, id);
    if (status != kOXAStatusSuccess)
        return status;
    if (answer != "Yes")
        return EditDB_RecordDisplayForm(info_i, output_io, databaseID_i, uniqueIDFieldName_i);
    status = OXAGlueDBDeleteRecord(info_i, databaseID_i, id);
    if (status != kOXAStatusSuccess)
        return EditDB_Report(info_i, status,
                             "The database system was unable to delete a record from the &quot;" +
                                 EditDB_SafeDatabaseName(info_i, databaseID_i) + "&quot; database." +
                                 EditDB_ErrorTail(info_i, databaseID_i),
                             kEditDBReportAdvice, true);
    // Must be tried before the new search below, which gives up the place where the deleted record
    // stood.
    if (OXAGlueDBMoveNextRecord(info_i, databaseID_i) == kOXAStatusSuccess)
        return EditDB_RecordDisplayForm(info_i, output_io, databaseID_i, uniqueIDFieldName_i);
    // If either call fails, for instance because the database is now empty, the status is dropped
    // and the search page is shown: the deletion itself has succeeded.
    if (SearchAll(info_i, databaseID_i) == kOXAStatusSuccess &&
        OXAGlueDBMoveLastRecord(info_i, databaseID_i) == kOXAStatusSuccess)
        return EditDB_RecordDisplayForm(info_i, output_io, databaseID_i, uniqueIDFieldName_i);
    return EditDB_RecordSearchForm(info_i, output_io, databaseID_i);
}

// Takes the OpenedDatabase rather than a plain ID because it may close and reopen it. The ID is
// read again through ID() at each use, so that none from before the reopening is kept.
OXAAPI_Status ImportRecords(OXAModuleInfo* info_i, OXAString& output_io, OpenedDatabase& database_io,
                            const OXAString& uniqueIDFieldName_i)
{
    if (OXAGlueDBGetFieldCount(info_i, database_io.ID()) == 0) {
        // The import makes the fields: exclusive access.
        const OXAString name = OXAGlueDBGetDatabaseName(info_i, database_io.ID());
        // The name is fetched above while the ID still refers to an open database; Open needs it
        // once this close has succeeded.
        const OXAAPI_Status closed = database_io.Close();
        if (closed != kOXAStatusSuccess)
            return closed;
        const OXAAPI_Status status = database_io.Open(name, kExclusiveOpenMode, uniqueIDFieldName_i);
        if (status != kOXAStatusSuccess)
            return EditDB_Report(info_i, status,
                                 "The database system was unable to open the &quot;" + EditDB_Safe(name) +
                                     "&quot; database for exclusive access." +
                                     EditDB_ErrorTail(info_i, database_io.ID()),
                                 "The database may be open for reading by multiple users.  Try again in a few "
                                 "moments.",
                                 true);
    }
    const OXAAPI_Status status = EditDB_ImportRecords(info_i, database_io.ID());
    if (status != kOXAStatusSuccess)
        return status;
    return EditDB_RecordSearchForm(info_i, output_io, database_io.ID());
}

} // namespace

// This list and the branches of EditDB_RunRecordAction must name the same IDs. One listed only
// here would end there in kOXAStatusUnknownFunction; one handled only there would be denied here.
// A new action goes in both, along with its Alt twin if it has one.
bool EditDB_IsRecordAction(OXAUInt32 action_i)
{
    return IsOneOf(
        action_i,
        {kEditDB_ID_Action_ManageRecords, kEditDB_ID_Action_ShowRecordSearch, kEditDB_ID_Action_SearchRecords,
         kEditDB_ID_Action_MoveNextPage, kEditDB_ID_Action_MovePrevPage, kEditDB_ID_Action_ViewRecord,
         kEditDB_ID_Action_MoveFirstRecord, kEditDB_ID_Action_MoveLastRecord, kEditDB_ID_Action_MovePrevRecord,
         kEditDB_ID_Action_MovePrevRecordAlt, kEditDB_ID_Action_MoveNextRecord, kEditDB_ID_Action_MoveNextRecordAlt,
         kEditDB_ID_Action_AddRecord, kEditDB_ID_Action_SubmitRecord, kEditDB_ID_Action_DuplicateRecord,
         kEditDB_ID_Action_ModifyRecord, kEditDB_ID_Action_ModifyMoveNextRecord,
         kEditDB_ID_Action_ModifyMoveNextRecordAlt, kEditDB_ID_Action_VerifyDeleteRecord,
         kEditDB_ID_Action_DeleteRecord, kEditDB_ID_Action_VerifyDeleteAllRecords, kEditDB_ID_Action_DeleteAllRecords,
         kEditDB_ID_Action_GetImportFilename, kEditDB_ID_Action_ImportRecords, kEditDB_ID_Action_GetExportFilename,
         kEditDB_ID_Action_ExportRecords});
}

OXAAPI_Status EditDB_RunRecordAction(OXAModuleInfo* info_i, OXAString& output_io, OXAUInt32 action_i,
                                     OpenedDatabase& database_io, const OXAString& uniqueIDFieldName_i)
{
    // Serves the branches that keep the database open as it is; the import gets database_io
    // instead.
    const OXAUInt32 db = database_io.ID();
    // Shows the record that is current at the time of the call, so the branches below call it only
    // after their move has succeeded.
    const auto display = [&]() { return EditDB_RecordDisplayForm(info_i, output_io, db, uniqueIDFieldName_i); };
    OXAAPI_Status status = kOXAStatusSuccess;

    if (IsOneOf(action_i, {kEditDB_ID_Action_ManageRecords, kEditDB_ID_Action_ShowRecordSearch}))
        return EditDB_RecordSearchForm(info_i, output_io, db);
    if (IsOneOf(action_i,
                {kEditDB_ID_Action_SearchRecords, kEditDB_ID_Action_MoveNextPage, kEditDB_ID_Action_MovePrevPage})) {
        // Turning a page runs the search again too; only then can the results form show a page of
        // it.
        status = EditDB_SearchRecords(info_i, db);
        if (status != kOXAStatusSuccess)
            return status;
        return EditDB_SearchResultsForm(info_i, output_io, db, uniqueIDFieldName_i);
    }
    if (action_i == kEditDB_ID_Action_ViewRecord) {
        const OXAString id = PostedRecordID(info_i, "none");
        if (id == "none")
            return EditDB_RecordSearchForm(info_i, output_io, db);
        status = PositionOnPostedRecord(info_i, db, id);
        return status != kOXAStatusSuccess ? status : display();
    }
    if (IsOneOf(action_i, {kEditDB_ID_Action_MoveFirstRecord, kEditDB_ID_Action_MoveLastRecord})) {
        status = SearchAll(info_i, db);
        if (status == kOXAStatusSuccess)
            status = action_i == kEditDB_ID_Action_MoveFirstRecord ? OXAGlueDBMoveFirstRecord(info_i, db)
                                                                   : OXAGlueDBMoveLastRecord(info_i, db);
        return status != kOXAStatusSuccess ? status : display();
    }
    if (IsOneOf(action_i, {kEditDB_ID_Action_MovePrevRecord, kEditDB_ID_Action_MovePrevRecordAlt})) {
        // The move is relative, so the posted record has to be made current first.
        status = PositionOnPostedRecord(info_i, db, PostedRecordID(info_i, "0"));
        if (status == kOXAStatusSuccess) {
            status = OXAGlueDBMovePrevRecord(info_i, db);
            // Stepping back from the first record answers this status. It is turned into success
            // so that a record page still appears; other failures are returned.
            if (status == kOXAStatusBeginningOfFile)
                status = kOXAStatusSuccess;
        }
        return status != kOXAStatusSuccess ? status : display();
    }
    if (IsOneOf(action_i, {kEditDB_ID_Action_MoveNextRecord, kEditDB_ID_Action_MoveNextRecordAlt})) {
        status = PositionOnPostedRecord(info_i, db, PostedRecordID(info_i, "0"));
        if (status == kOXAStatusSuccess) {
            status = OXAGlueDBMoveNextRecord(info_i, db);
            // Same rule at the other end: stepping on from the last record still leads to a record
            // page.
            if (status == kOXAStatusEndOfFile)
                status = kOXAStatusSuccess;
        }
        return status != kOXAStatusSuccess ? status : display();
    }
    if (action_i == kEditDB_ID_Action_AddRecord)
        return EditDB_BlankRecordForm(info_i, output_io, db, false);
    if (action_i == kEditDB_ID_Action_SubmitRecord) {
        status = EditDB_AddRecord(info_i, db);
        return status != kOXAStatusSuccess ? status : EditDB_BlankRecordForm(info_i, output_io, db, true);
    }
    if (action_i == kEditDB_ID_Action_DuplicateRecord) {
        status = EditDB_DuplicateRecord(info_i, db);
        // The record to show is picked by the ID in the post, not by anything the duplication
        // returns.
        if (status == kOXAStatusSuccess)
            status = PositionOnPostedRecord(info_i, db, PostedRecordID(info_i, "0"));
        return status != kOXAStatusSuccess ? status : display();
    }
    if (IsOneOf(action_i, {kEditDB_ID_Action_ModifyRecord, kEditDB_ID_Action_ModifyMoveNextRecord,
                           kEditDB_ID_Action_ModifyMoveNextRecordAlt})) {
        // EditDB_UpdateRecord is given no record ID here, so the record must be made current
        // beforehand; if that fails, nothing is updated.
        status = PositionOnPostedRecord(info_i, db, PostedRecordID(info_i, "0"));
        if (status == kOXAStatusSuccess)
            status = EditDB_UpdateRecord(info_i, db);
        // A plain save stays on its record, while the other two IDs move on, and only after a
        // successful update. Saving the last record this way meets the end of the file, which
        // again counts as success.
        if (status == kOXAStatusSuccess && action_i != kEditDB_ID_Action_ModifyRecord) {
            status = OXAGlueDBMoveNextRecord(info_i, db);
            if (status == kOXAStatusEndOfFile)
                status = kOXAStatusSuccess;
        }
        return status != kOXAStatusSuccess ? status : display();
    }
    if (action_i == kEditDB_ID_Action_VerifyDeleteRecord)
        return EditDB_VerifyDeleteRecordForm(info_i, output_io, db);
    if (action_i == kEditDB_ID_Action_DeleteRecord)
        return DeleteRecord(info_i, output_io, db, uniqueIDFieldName_i);
    if (action_i == kEditDB_ID_Action_VerifyDeleteAllRecords)
        return EditDB_VerifyDeleteAllRecordsForm(info_i, output_io, db);
    if (action_i == kEditDB_ID_Action_DeleteAllRecords) {
        // Without a "Yes" nothing is deleted, and the user gets the same search page as after a
        // successful deletion.
        if (Confirmed(info_i)) {
            status = OXAGlueDBDeleteAllRecords(info_i, db);
            if (status != kOXAStatusSuccess)
                return EditDB_Report(info_i, status,
                                     "The database system was unable to delete all records from the &quot;" +
                                         EditDB_SafeDatabaseName(info_i, db) + "&quot; database." +
                                         EditDB_ErrorTail(info_i, db),
                                     kEditDBReportAdvice, true);
        }
        return EditDB_RecordSearchForm(info_i, output_io, db);
    }
    if (action_i == kEditDB_ID_Action_GetImportFilename)
        return EditDB_ImportFilenameForm(info_i, output_io, db);
    if (action_i == kEditDB_ID_Action_ImportRecords)
        return ImportRecords(info_i, output_io, database_io, uniqueIDFieldName_i);
    if (action_i == kEditDB_ID_Action_GetExportFilename)
        return EditDB_ExportFilenameForm(info_i, output_io, db);
    if (action_i == kEditDB_ID_Action_ExportRecords) {
        // The export call is given no criteria, so the search has to run just before it; a failed
        // search skips the export.
        status = EditDB_SearchRecords(info_i, db);
        if (status == kOXAStatusSuccess)
            status = EditDB_ExportRecords(info_i, db);
        return status != kOXAStatusSuccess ? status : EditDB_RecordSearchForm(info_i, output_io, db);
    }
    // Reached only by an ID that matches none of the groups above, so not by one that
    // EditDB_IsRecordAction accepts.
    return kOXAStatusUnknownFunction;
}
