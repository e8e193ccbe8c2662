/*
 * Answers every database callback with an error: invalid pointer for a null identifier, otherwise
 * database not initialized.
 */
#include "OXADatabaseSupport.h"

OXAAPI_Status OXADatabaseSupportFunctionProc(void* connID, OXAAPI_DatabaseFunction, OXAUInt32*, void*, OXAUInt32*,
                                             void*, OXAUInt32*, OXAUInt32*)
{
    if (!connID)
        return kOXAStatusInvalidPointer;
    return kOXAStatusDatabaseNotInitialized;
}
