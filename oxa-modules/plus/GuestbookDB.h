// <oxaGuestbookDB>: named guest books kept in a module table of the region
// (GuestbookDB.cpp). Runs during one tag call on its thread; nothing is kept
// between calls.
#ifndef GUESTBOOKDB_H
#define GUESTBOOKDB_H

#include "OXAModuleSkeleton.h"

extern const char kGuestbookDBDatabase_Name[];

OXAAPI_Status ProcessGuestbookDB(OXAModuleInfo* info_i, OXAString& output_io);

#endif
