#include "EditDB.h"

#include "DatabaseSession.h"
#include "OXAModuleAPIGlue.h"

bool EditDB_IsRecordAction(OXAUInt32 action_i)
{
    for (OXAUInt32 action :
         {kEditDB_ID_Action_ManageRecords, kEditDB_ID_Action_ShowRecordSearch, kEditDB_ID_Action_SearchRecords,
          kEditDB_ID_Action_MoveNextPage, kEditDB_ID_Action_MovePrevPage, kEditDB_ID_Action_ViewRecord,
          kEditDB_ID_Action_MoveFirstRecord, kEditDB_ID_Action_MoveLastRecord, kEditDB_ID_Action_MovePrevRecord,
          kEditDB_ID_Action_MovePrevRecordAlt, kEditDB_ID_Action_MoveNextRecord, kEditDB_ID_Action_MoveNextRecordAlt,
          kEditDB_ID_Action_AddRecord, kEditDB_ID_Action_SubmitRecord, kEditDB_ID_Action_DuplicateRecord,
          kEditDB_ID_Action_ModifyRecord, kEditDB_ID_Action_ModifyMoveNextRecord,
          kEditDB_ID_Action_ModifyMoveNextRecordAlt, kEditDB_ID_Action_VerifyDeleteRecord,
          kEditDB_ID_Action_DeleteRecord, kEditDB_ID_Action_VerifyDeleteAllRecords,
          kEditDB_ID_Action_DeleteAllRecords, kEditDB_ID_Action_GetImportFilename, kEditDB_ID_Action_ImportRecords,
          kEditDB_ID_Action_GetExportFilename, kEditDB_ID_Action_ExportRecords}) {
        if (action == action_i)
            return true;
    }
    return false;
}

OXAAPI_Status EditDB_RunRecordAction(OXAModuleInfo* info_i, OXAString&, OXAUInt32, OpenedDatabase&, const OXAString&)
{
    OXAGlueSetErrorInformation(info_i, "The record pages of the &lt;oxaEditDatabase&gt; tag are not available yet.",
                               "This version of the Database Module does not carry them out.");
    return kOXAStatusUnknownFunction;
}
