/*
 * Moves a basket's options between three forms: rows of the configuration table, the slots of one
 * configuration object, and a TAB-separated export text. The loaders and the export action share
 * one row search, which passes each matching row to a callback. The loaders store the value in the
 * slot for its ID, and the export collects values in ID order and writes them out. Reading an
 * export back also fills in the token storage default and opens the passphrase, two steps the row
 * loaders leave out.
 */
#include "OXASBConfiguration.h"

#include "OXAHTTPResponse.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleSearchValues.h"
#include "OXATokenizedString.h"
#include "ShoppingBasketCheckout.h"
#include "ShoppingBasketDatabases.h"
#include "ShoppingBasketModule.h"
#include "ShoppingBasketSeal.h"

namespace {

const char kHandleMissing[] = "The shopping basket handle could not be found.";
const char kHandleAdvice[] = "Please specify a shopping basket handle with which to work.";
const char kTokenStorageBoth[] = "Both";

// The wide signed parameter takes both the plain int read from a row and the unsigned IDs of
// callers without changing their value, so a negative ID from a row is refused here instead of
// wrapping round.
bool IsOptionID(OXASInt64 id_i)
{
    return id_i >= kSBConfigFirstID && id_i <= kSBConfigLastID;
}

OXAAPI_Status ReportMissingHandle(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, kHandleMissing, kHandleAdvice);
    return kOXAStatusNotFound;
}

// Searches the rows of the handle (in option order when asked) and hands
// each row's ID and value to each_i. The handle reaches the search as a
// quoted value, and only rows holding exactly it count: the engine compares
// text ignoring letter case, as a handle always was, but "*" is no wildcard.
template <class Each>
OXAAPI_Status ForEachOption(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const OXAString& handle_i, bool ordered_i,
                            Each each_i)
{
    OXAString search = OXAModuleSearchCondition(kSBConfigDatabaseField_Handle, handle_i);
    // Only the export asks for an order; for the loaders each row finds its own slot, so the order
    // matters only between rows with the same ID.
    if (ordered_i)
        search << " ORDER BY " << kSBConfigDatabaseField_Name;
    OXAGlueDBClearSearchResults(info_i, tableID_i);
    // A status other than 0 is a failure and ends the work before a row is read.
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, tableID_i, search))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, tableID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, tableID_i)) {
        const OXAString stored = OXAGlueDBGetTextFieldValue(info_i, tableID_i, kSBConfigDatabaseField_Handle);
        if (stored.CompareTo(handle_i, kOXAIgnoreCase) != kOXAEqual)
            continue;
        each_i(OXAGlueDBGetIntegerFieldValue(info_i, tableID_i, kSBConfigDatabaseField_Name),
               OXAGlueDBGetTextFieldValue(info_i, tableID_i, kSBConfigDatabaseField_Value));
    }
    // A search that finds no rows ends here too, so success does not tell the caller that the
    // handle exists.
    return kOXAStatusSuccess;
}

// Options without a row keep what the object already held, so the caller should pass a fresh one.
// The passphrase stays as stored, still enciphered.
OXAAPI_Status LoadRows(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const OXAString& handle_i,
                       OXASBConfiguration& configuration_o)
{
    return ForEachOption(info_i, tableID_i, handle_i, false, [&](int id_i, const OXAString& value_i) {
        if (IsOptionID(id_i))
            configuration_o.LoadSingleConfig(static_cast<OXAUInt32>(id_i), value_i);
    });
}

OXAString PathArgument(OXAModuleInfo* info_i, const char* name_i)
{
    OXAString value;
    // The status is not looked at; the caller tests the returned text for emptiness instead.
    OXAGlueGetPathArgument(info_i, name_i, 0, value, OXAString());
    return value;
}

} // namespace

void OXASBConfiguration::LoadSingleConfig(OXAUInt32 id_i, const OXAString& value_i)
{
    // The ID less 7000 is the slot: 7012 goes to slot 12 and 7073 to slot 73, the last. A second
    // call with the same ID overwrites the first.
    if (IsOptionID(id_i))
        myOptions[id_i - kSBConfigFirstID] = value_i;
}

const OXAString& OXASBConfiguration::Get(OXAUInt32 id_i) const
{
    // The method returns a reference, so an ID out of range needs an empty text that outlives the
    // call. References to real options last only as long as the configuration object.
    static const OXAString kNone;
    return IsOptionID(id_i) ? myOptions[id_i - kSBConfigFirstID] : kNone;
}

void OXASBConfiguration::LoadConfigs(OXAModuleInfo* info_i, const OXAString& export_i)
{
    // Position alone identifies an option: "shop", TAB, TAB, "Books", TAB gives 7000 "shop", an
    // empty 7001 and 7002 "Books".
    const OXATokenizedString tokens(export_i, "\t");
    // Every slot is overwritten, so nothing from an earlier load remains.
    for (OXAUInt32 i = 0; i < kSBConfigCount; ++i)
        myOptions[i] = tokens[i];
    OXAString& method = myOptions[kSBConfig_TokenStorageMethod - kSBConfigFirstID];
    if (method.IsEmpty())
        method = kTokenStorageBoth;

    // This is a reference to the slot itself, so the assignments below change the option in place.
    OXAString& passphrase = myOptions[kSBConfig_PGPPassphrase - kSBConfigFirstID];
    // Reset before the early return; otherwise an object loaded twice could keep the flag of its
    // earlier text.
    myPassphraseUnreadable = false;
    if (passphrase.IsEmpty())
        return;
    OXAString opened;
    if (OXAModuleOpenStoredText(info_i, kSBEncryptionKey, passphrase, opened) == kOXAModuleTextOpened) {
        // Trailing zero bytes would otherwise count as part of the passphrase.
        opened.TrimRight('\0', kOXAToEnd);
        passphrase = opened;
    } else {
        // The enciphered text must not be taken for a passphrase, so the slot is emptied. The flag
        // then tells this case from a basket that has no passphrase.
        passphrase.Empty();
        myPassphraseUnreadable = true;
    }
}

OXAAPI_Status SB_LoadConfigs_ProcessMode(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                         const OXAString& handle_i, OXASBConfiguration& configuration_o)
{
    // The table belongs to this scope and must stay open until the rows are loaded, as the search
    // runs on its ID.
    OpenedDatabase table(info_i);
    if (const OXAAPI_Status status =
            OXAModuleOpenTable(info_i, services_i, table, kSBConfigDatabase_Name, kSBConfigLayout))
        return status;
    // An empty handle names no basket (never every basket's rows at once).
    return LoadRows(info_i, table.ID(), handle_i, configuration_o);
}

OXAAPI_Status SB_LoadConfigs_AdminMode(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const OXAString& handle_i,
                                       OXASBConfiguration& configuration_o)
{
    // Checked before the search, so an empty handle leaves the configuration untouched.
    if (handle_i.IsEmpty())
        return ReportMissingHandle(info_i);
    return LoadRows(info_i, tableID_i, handle_i, configuration_o);
}

OXAAPI_Status SB_LoadConfigs_HandlesOnly(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                         std::map<std::string, OXAString>& handles_o)
{
    OXAGlueDBClearSearchResults(info_i, tableID_i);
    // The empty condition selects the rows of all baskets. A basket has a row per stored option,
    // so the same handle comes up many times and the map folds the repeats.
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, tableID_i, OXAString()))
        return status;
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, tableID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, tableID_i)) {
        const OXAString handle = OXAGlueDBGetTextFieldValue(info_i, tableID_i, kSBConfigDatabaseField_Handle);
        if (handle.IsEmpty())
            continue;
        // Lower-casing a copy keeps the stored spelling for the map's value: "Shop" followed by
        // "SHOP" leaves one entry, "shop" with "Shop".
        OXAString key = handle;
        key.ConvertToLowercase();
        // The first stored spelling stays.
        handles_o.emplace(std::string(key.GetCStringAccess(), key.GetLength()), handle);
    }
    return kOXAStatusSuccess;
}

// The checks run from the request inwards: the seal, the handle, the data source, then the table.
// The first three return at once without a response text; a failure at the table or in the search
// still sends one, with an empty body, and returns the failing status.
OXAAPI_Status ProcessShoppingBasketAction_GetConfigs(OXAModuleInfo* info_i, OXAString& output_io)
{
    // The host keeps no empty argument: an empty handle is a missing one,
    // and never lists every basket.
    SBQuery query = SB_Checkout_ConfigsQuery(SBCheckoutParameters());
    SB_ReadQuery(info_i, query);
    const OXAString source = SB_QueryValue(query, "odbcDataSource");
    const OXAString user = SB_QueryValue(query, "odbcUsername");
    const OXAString password = SB_QueryValue(query, "odbcPassword");
    // Another data source is reached only for a checkout holding the key.
    if ((source.IsNotEmpty() || user.IsNotEmpty() || password.IsNotEmpty()) &&
        !SB_IsSealed(info_i, kSBActionName_Configs, query))
        return SB_RefuseUnsealed(info_i, kSBActionName_Configs, "connect to the data source it names");
    const OXAString handle = PathArgument(info_i, "handle");
    if (handle.IsEmpty())
        return ReportMissingHandle(info_i);

    const DatabaseServices services(info_i, source, user, password);
    if (services.Status() != kOXAStatusSuccess)
        return OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotInitialized);

    // Both are declared outside the block so that the table is closed before the response is put
    // together.
    OXAAPI_Status status = kOXAStatusSuccess;
    OXAString body;
    {
        // The export reads only: it builds no table.
        OpenedDatabase table(info_i);
        if (table.Open(kSBConfigDatabase_Name, kOXAModuleTableUseMode) != kOXAStatusSuccess) {
            status = OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotOpened);
        } else {
            // Later rows of one ID win, as in the loaders; IDs outside the
            // options are left out, so no row can shift or stretch the text.
            OXAString values[kSBConfigCount];
            // The export stops at the highest option that has a row. Rows for 7000 and 7003 give
            // four values, the middle two empty, each followed by a TAB; the reader treats the
            // rest as empty.
            OXAUInt32 highest = 0;
            // Needed because a highest index of 0 could mean either that only 7000 was found or
            // that nothing was.
            bool any = false;
            status = ForEachOption(info_i, table.ID(), handle, true, [&](int id_i, const OXAString& value_i) {
                if (!IsOptionID(id_i))
                    return;
                // The subtraction is sound only after the range check above, which keeps the index
                // within the array.
                const OXAUInt32 index = static_cast<OXAUInt32>(id_i) - kSBConfigFirstID;
                values[index] = value_i;
                // A TAB inside a value would move every later option.
                values[index].ReplaceAll('\t', OXAString(" "));
                if (!any || index > highest)
                    highest = index;
                any = true;
            });
            // After a failed search, or for a handle without rows, the body stays empty.
            if (status == kOXAStatusSuccess && any)
                for (OXAUInt32 i = 0; i <= highest; ++i)
                    body << values[i] << "\t";
        }
    }

    OXAHTTPResponse response;
    response.SetContentType("text/plain");
    // The response head is made from the body's length, so the body has to be complete by now.
    output_io << response.GetResponse(body.GetLength()) << body;
    return status;
}
