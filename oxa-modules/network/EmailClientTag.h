// The web mail tag:
//
//   <oxaEmailClient mode="client|admin|addUser|deleteUser|queryUser|changePassword"
//                   [odbcDataSource=".." odbcUsername=".." odbcPassword=".."]
//                   [username=".." password=".." newPassword=".." displayLimit="10">
//
// Each tag connects to the database services, opens the region's accounts
// database (building its fields when it is new), runs the mode (its word
// compared ignoring case; "client" when absent), closes the database and
// ends the services. All it writes stands between "<oxaDoNotProcess>" and
// "</oxaDoNotProcess>"; when the services cannot start or a new database
// cannot be given its fields the tag fails at once and the closing tag is
// not written.
#ifndef EMAILCLIENTTAG_H
#define EMAILCLIENTTAG_H

#include "OXAModuleSkeleton.h"

OXAAPI_Status ProcessEmailClient(OXAModuleInfo* info_i, OXAString& output_io);

// The "client" mode: the signed-in user's pages (EmailClientClientPages.cpp).
OXAAPI_Status EmailClient_RunClient(OXAModuleInfo* info_i, OXAUInt32 id_i, OXAString& output_io);

#endif
