// The web mail administration pages, shown by <oxaEmailClient mode="admin">:
// a main page, a paged list of the accounts with adding, password setting
// and deleting (after a confirmation), and a page of region options. The
// forms post back to the page that shows them; the pressed button names the
// next step (OXAModuleGetAdministrationAction, prefix
// "1oxaEmailClientAction=", no button: the main page).
//
// Only the web mail administrator gets in: the stored name and password of
// the preferences block (EmailClientPreferences.h), compared exactly; with
// both empty, the domain administrator's login. A refusal answers 401 with a
// Basic challenge for the page and writes nothing. A change posted from
// another site is not made.
//
// Region options (private preferences of the module): EmailClient_POPServer,
// EmailClient_STMPServer (that spelling is the stored key) and
// EmailClient_MaxAttachmentSize (K, default 2000).
//
// Pages never show a stored password; names and values from the database
// or the request are HTML-encoded in the markup. Runs during 'MTag' with the
// accounts database open; no state.
#ifndef EMAILCLIENTADMINISTRATION_H
#define EMAILCLIENTADMINISTRATION_H

#include "OXAModuleSkeleton.h"

extern const char kEmailClientActionPrefix[]; // "1oxaEmailClientAction="

// The administrator check, the posted step and the page after it, appended
// to the output. 0, 'MNAu' (refused), or the status of the change made (the
// page is written whatever it is).
OXAAPI_Status EmailClient_RunAdmin(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io);

// The pressed button's code; 'ABBA' (the main page) when none.
OXAUInt32 EmailClient_RunAdmin_GetAction(OXAModuleInfo* info_i);

// The pages.
OXAString EmailClient_RunAdmin_DisplayMain();
OXAString EmailClient_RunAdmin_ListUsernames(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAString EmailClient_RunAdmin_ConfirmUsernameDeletion(OXAModuleInfo* info_i);
OXAString EmailClient_RunAdmin_DisplayOptions(OXAModuleInfo* info_i);

// The changes; each gives a status.
OXAAPI_Status EmailClient_RunAdmin_AddUsername(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunAdmin_UpdateUsername(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunAdmin_DeleteUsername(OXAModuleInfo* info_i, OXAUInt32 id_i);
OXAAPI_Status EmailClient_RunAdmin_SaveOptions(OXAModuleInfo* info_i);

#endif
