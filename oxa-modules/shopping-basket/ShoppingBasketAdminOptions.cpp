// Changes to basket configurations: adding and deleting a basket, defaulting
// an option group and saving a posted option page, each as rows of the
// configuration table.
#include "ShoppingBasketAdmin.h"

#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAModuleKeys.h"
#include "OXAModuleSearchValues.h"
#include "OXAStringUtility.h"
#include "ShoppingBasketDatabases.h"
#include "ShoppingBasketModule.h"

#include <vector>

namespace {

// How a posted input is saved.
enum SaveRule {
    kChoice,     // a radio group: written when posted, else the option stays
    kFlag,       // a checkbox: the posted value, else ""
    kText,       // a text input: always written
    kSecretText, // the passphrase: sealed when typed, else the option stays
};

// Both ends belong to the range: {7004, 7011} stands for eight checkboxes, and a single option has
// the same number twice.
struct OptionRange
{
    OXAUInt32 first;
    OXAUInt32 last;
    SaveRule rule;
};

struct OptionGroup
{
    const char* word;
    // Empty for a group written with {}, which gives a count of 0.
    OXAModuleTable<OptionRange> options; // ascending by ID
};

// The four tables together cover 7001 to 7073 without gap or overlap. The basket's own row, 7000,
// is in none of them, so defaulting a single group leaves the basket in the list.
const OptionRange kGeneral[] = {{7001, 7001, kChoice}, {7002, 7002, kText}};
// 7012 is kept apart from the checkboxes around it because it is a radio group: under kFlag, a
// post without it would overwrite the stored choice with "".
const OptionRange kCustomerInfo[] = {
    {7003, 7003, kChoice}, {7004, 7011, kFlag}, {7012, 7012, kChoice}, {7013, 7066, kFlag}};
const OptionRange kInventory[] = {{7067, 7067, kChoice}, {7068, 7068, kText}};
const OptionRange kSendOrder[] = {
    {7069, 7069, kChoice}, {7070, 7070, kSecretText}, {7071, 7072, kChoice}, {7073, 7073, kText}};

// The three rule groups have a word but no options here, so saving or defaulting them changes no
// row. "configuration" is missing on purpose of the lookup: SaveOptions ignores it and
// DefaultOptions handles it before searching here.
const OptionGroup kGroups[] = {
    {kSBAdminConfigOption_General, kGeneral},
    {kSBAdminConfigOption_CustomerInfo, kCustomerInfo},
    {kSBAdminConfigOption_Pricing, {}},
    {kSBAdminConfigOption_Shipping, {}},
    {kSBAdminConfigOption_Tax, {}},
    {kSBAdminConfigOption_Inventory, kInventory},
    {kSBAdminConfigOption_SendOrder, kSendOrder},
};

const OptionGroup* FindGroup(const OXAString& word_i)
{
    for (const OptionGroup& group : kGroups)
        if (word_i.CompareTo(group.word, kOXAIgnoreCase) == kOXAEqual)
            return &group;
    return nullptr;
}

// The ID comes in as a signed 64-bit number, so a negative stored value compares as below the
// range instead of wrapping to a large unsigned one. In the customer information group, 7012
// matches the third range, and 7000 matches none.
bool IsGroupOption(const OptionGroup& group_i, OXASInt64 id_i)
{
    for (const OptionRange& range : group_i.options)
        if (id_i >= range.first && id_i <= range.last)
            return true;
    return false;
}

// Walks the rows of the handle (its stored spelling in any letter case,
// nothing else) and gives each row's record ID and option ID.
template <class Each>
OXAAPI_Status ForEachRow(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const OXAString& handle_i,
                         const OXAString& extraCondition_i, Each each_i)
{
    // The rows are changed or deleted: the handle's "*" is a character.
    OXAString search = OXAModuleSearchCondition(kSBConfigDatabaseField_Handle, OXAInertText::Marked(handle_i));
    if (extraCondition_i.IsNotEmpty())
        search << " AND " << extraCondition_i;
    OXAModuleMakeRequestStarsLiteral(search);
    // One request runs several searches on the same table ID, such as one per saved option, so
    // each walk starts by clearing the results before it.
    OXAGlueDBClearSearchResults(info_i, tableID_i);
    if (const OXAAPI_Status status = OXAGlueDBExecuteSearch(info_i, tableID_i, search))
        return status;
    // The end of the rows shows as a move that does not answer success; with no rows at all, the
    // first move already ends the loop.
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, tableID_i); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, tableID_i)) {
        const OXAString stored = OXAGlueDBGetTextFieldValue(info_i, tableID_i, kSBConfigDatabaseField_Handle);
        // The search condition alone does not decide: rows whose stored handle differs by more
        // than letter case are passed over before a caller can change or delete them.
        if (stored.CompareTo(handle_i, kOXAIgnoreCase) != kOXAEqual)
            continue;
        // The callback returns true to go on and false to stop. Stopping leaves the table on the
        // row just handed out, which UpdateOption needs in order to write to it.
        if (!each_i(OXAGlueDBGetUIntegerFieldValue(info_i, tableID_i, kSBDatabaseField_OXAID),
                    OXAGlueDBGetIntegerFieldValue(info_i, tableID_i, kSBConfigDatabaseField_Name)))
            break;
    }
    return kOXAStatusSuccess;
}

// Deletes the records after the walk that found them, so no cursor moves
// under it; every deletion is tried, the first failure answered.
OXAAPI_Status DeleteRecords(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const std::vector<OXAUInt32>& records_i)
{
    OXAAPI_Status status = kOXAStatusSuccess;
    for (const OXAUInt32 record : records_i) {
        const OXAAPI_Status deleted = OXAGlueDBDeleteRecord(info_i, tableID_i, record);
        // Keeps the first failure while the loop goes on: answers of 0, 5 and 7 give 5. An empty
        // list gives success.
        if (!status)
            status = deleted;
    }
    return status;
}

OXAAPI_Status AddRow(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const OXAString& handle_i, OXAUInt32 id_i,
                     const OXAString& value_i)
{
    // The new record is created, filled field by field and then added. The first failing step
    // skips the rest, so a partly filled record never reaches OXAGlueDBAddRecord.
    OXAAPI_Status status = OXAGlueDBCreateRecord(info_i, tableID_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, tableID_i, kSBConfigDatabaseField_Handle, handle_i);
    if (!status)
        status = OXAGlueDBSetIntegerFieldValue(info_i, tableID_i, kSBConfigDatabaseField_Name, id_i);
    if (!status)
        status = OXAGlueDBSetTextFieldValue(info_i, tableID_i, kSBConfigDatabaseField_Value, value_i);
    if (!status)
        status = OXAGlueDBAddRecord(info_i, tableID_i);
    return status;
}

OXAString OptionName(OXAUInt32 id_i)
{
    // The form names each option's input by its ID, so this text is the name looked up in the
    // post.
    return OXAStringUtility::GetStringRepresentation(id_i);
}

// One option by its rule: whether to write, and what.
OXAAPI_Status SaveOption(OXAModuleInfo* info_i, OXAUInt32 tableID_i, const OXAString& handle_i, OXAUInt32 id_i,
                         SaveRule rule_i)
{
    OXAString value;
    // The answer tells a missing input from an empty one, a difference that matters just for radio
    // groups; the other rules look at the value alone.
    const bool posted = OXAGlueGetPostArgument(info_i, OptionName(id_i), 0, value, OXAString());
    switch (rule_i) {
    case kChoice:
        // A browser sends nothing for a radio group without a selection, so a missing input must
        // not erase the option.
        if (!posted)
            return kOXAStatusSuccess;
        break;
    // A browser leaves an unticked checkbox out of the post. The value is then still empty, and
    // writing it is what clears the option.
    case kFlag:
        break;
    case kText:
        // The export separates options by TABs.
        value.ReplaceAll('\t', OXAString(" "));
        break;
    case kSecretText: {
        // The page never shows the passphrase, so an empty field keeps it.
        if (value.IsEmpty())
            return kOXAStatusSuccess;
        OXAString sealed;
        // When sealing fails, the function leaves before the write, so the stored passphrase stays
        // and the typed one is not written unsealed.
        if (!OXAModuleSeal(info_i, kSBEncryptionKey, value, sealed))
            return kOXAStatusGeneralError;
        value = sealed;
        break;
    }
    }
    return SB_RunAdmin_ManageOptions_UpdateOption(info_i, tableID_i, handle_i, id_i, value);
}

} // namespace

OXAAPI_Status SB_RunAdmin_ManageConfigs_AddConfig(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                                  const OXAString& handle_i)
{
    if (handle_i.IsEmpty())
        return kOXAStatusSuccess;
    bool exists = false;
    // One row of any option is enough to prove that the basket exists, so the walk stops at the
    // first.
    const OXAAPI_Status status = ForEachRow(info_i, tableID_i, handle_i, OXAString(), [&](OXAUInt32, OXASInt32) {
        exists = true;
        return false;
    });
    // A failed search also ends here, because without its answer a second row for the same basket
    // could be added. For a basket that exists, the status is success.
    if (status || exists)
        return status;
    // The handle is both the key and the value of this row, which keeps the spelling typed by the
    // administrator.
    return AddRow(info_i, tableID_i, handle_i, kSBConfig_Handle, handle_i);
}

OXAAPI_Status SB_RunAdmin_ManageConfigs_DeleteConfig(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                                     const OXAString& handle_i)
{
    if (handle_i.IsEmpty()) {
        OXAGlueSetErrorInformation(info_i, "The shopping basket handle could not be found.",
                                   "Please specify a shopping basket handle with which to work.");
        return kOXAStatusNotFound;
    }
    // Collects the rows of all options, 7000 included. A handle without rows leaves the list
    // empty, and the deletion then answers success.
    std::vector<OXAUInt32> records;
    const OXAAPI_Status status = ForEachRow(info_i, tableID_i, handle_i, OXAString(), [&](OXAUInt32 record_i, OXASInt32) {
        records.push_back(record_i);
        return true;
    });
    if (status)
        return status;
    return DeleteRecords(info_i, tableID_i, records);
}

OXAAPI_Status SB_RunAdmin_ManageOptions_DefaultOptions(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                                       const OXAString& group_i, const OXAString& handle_i)
{
    // This word is not in kGroups, so it has to be caught before FindGroup, which would answer
    // null and change nothing.
    if (group_i.CompareTo(kSBAdminConfigOption_All, kOXAIgnoreCase) == kOXAEqual) {
        const OXAAPI_Status status = SB_RunAdmin_ManageConfigs_DeleteConfig(info_i, tableID_i, handle_i);
        // The basket's own row is added again only after a complete deletion: AddConfig adds
        // nothing while any row of the handle remains.
        if (status)
            return status;
        return SB_RunAdmin_ManageConfigs_AddConfig(info_i, tableID_i, handle_i);
    }
    const OptionGroup* group = FindGroup(group_i);
    // Covers both an unknown word and the three rule groups, and saves a search that could find
    // nothing to delete.
    if (!group || group->options.count == 0)
        return kOXAStatusSuccess;
    std::vector<OXAUInt32> records;
    const OXAAPI_Status status =
        ForEachRow(info_i, tableID_i, handle_i, OXAString(), [&](OXAUInt32 record_i, OXASInt32 id_i) {
            // For "general", the rows of 7001 and 7002 are collected and 7000 stays. The walk
            // continues after a match, so several rows with one ID are all collected.
            if (IsGroupOption(*group, id_i))
                records.push_back(record_i);
            return true;
        });
    if (status)
        return status;
    return DeleteRecords(info_i, tableID_i, records);
}

OXAAPI_Status SB_RunAdmin_ManageOptions_SaveOptions(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                                    const OXAString& group_i, const OXAString& handle_i)
{
    const OptionGroup* group = FindGroup(group_i);
    if (!group)
        return kOXAStatusSuccess;
    OXAAPI_Status status = kOXAStatusSuccess;
    // Each option is saved by its own search and write, so "customer information" makes 64
    // attempts (1 + 8 + 1 + 54). Options written before or after a failure stay written.
    for (const OptionRange& range : group->options)
        for (OXAUInt32 id = range.first; id <= range.last; ++id) {
            const OXAAPI_Status saved = SaveOption(info_i, tableID_i, handle_i, id, range.rule);
            if (!status)
                status = saved;
        }
    return status;
}

// Works in two steps: the walk looks for a row and leaves the table on it, then the value is
// written to that row. No other search on this table may come between the two.
OXAAPI_Status SB_RunAdmin_ManageOptions_UpdateOption(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                                     const OXAString& handle_i, OXAUInt32 id_i,
                                                     const OXAString& value_i)
{
    bool found = false;
    const OXAAPI_Status status =
        ForEachRow(info_i, tableID_i, handle_i,
                   OXAModuleSearchCondition(kSBConfigDatabaseField_Name, static_cast<OXASInt64>(id_i)),
                   [&](OXAUInt32, OXASInt32 id_i_found) {
                       // The search narrowed to the ID; the row still must hold it.
                       found = id_i_found >= 0 && static_cast<OXAUInt32>(id_i_found) == id_i;
                       return !found;
                   });
    // A failed search must not be taken for a missing row, or a second row for the option could be
    // added.
    if (status)
        return status;
    if (!found)
        return AddRow(info_i, tableID_i, handle_i, id_i, value_i);
    // The first row found is current.
    OXAAPI_Status written = OXAGlueDBSetTextFieldValue(info_i, tableID_i, kSBConfigDatabaseField_Value, value_i);
    // The new value is set on the current record first and stored by this call, which is skipped
    // if setting it failed.
    if (!written)
        written = OXAGlueDBUpdateRecord(info_i, tableID_i);
    return written;
}
