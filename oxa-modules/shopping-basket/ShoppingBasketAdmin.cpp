// The administration dispatcher: reads the pressed button's code and the
// posted handle and group, opens the configuration table, loads what the
// code needs, makes the change and appends the next page.
#include "ShoppingBasketAdmin.h"

#include "OXAModuleAPIGlue.h"
#include "OXAModuleAdministration.h"
#include "ShoppingBasketDatabases.h"

// Turns one posted administration form into the next page in a single pass, keeping its state in
// locals of SB_RunAdmin. The posted code decides three things in turn: which change is made to the
// configuration table, what is loaded from it afterwards, and which page builder gets the result.
// Basket and option changes run before the load; codes of the three rule kinds skip that step and
// are handed on at the end with the loaded configuration. The helpers that classify a code
// (RuleKindOf, IsChange, IsKnown, LoadFor) and the two action switches in SB_RunAdmin have to
// agree, so a new code must be considered in each of them.
const char kSBAdminPostArgumentPrefix_Action[] = "1oxaShoppingBasketAction=";
const char kSBAdminPostArgument_Handle[] = "oxaShoppingBasket_SBHandle";
const char kSBAdminPostArgument_Options[] = "oxaShoppingBasket_Options";
const char kSBAdminPostArgument_RuleName[] = "oxaShoppingBasket_RuleName";

const char kSBAdminConfigOption_All[] = "configuration";
const char kSBAdminConfigOption_General[] = "general";
const char kSBAdminConfigOption_CustomerInfo[] = "customer information";
const char kSBAdminConfigOption_Pricing[] = "pricing";
const char kSBAdminConfigOption_Shipping[] = "shipping";
const char kSBAdminConfigOption_Tax[] = "tax";
const char kSBAdminConfigOption_Inventory[] = "inventory";
const char kSBAdminConfigOption_SendOrder[] = "send order";

// The values are matched to SBAdminRuleKind's members by position: title, table, layout, group
// word, then the list, add, edit, confirm-deletion, delete, add-segment, remove-segment and save
// codes. Two swapped codes still compile, but IsChange would then classify the wrong button as a
// change.
const SBAdminRuleKind kSBAdminPriceRules = {
    "Price Rules",      kSBPriceRuleDatabase_Name, &kSBPriceRuleLayout, kSBAdminConfigOption_Pricing,
    OXA_FCC("EPOp"),    OXA_FCC("APRu"),           OXA_FCC("EPRu"),     OXA_FCC("DPRC"),
    OXA_FCC("DPRu"),    OXA_FCC("APRS"),           OXA_FCC("DPRS"),     OXA_FCC("SPRu"),
};
const SBAdminRuleKind kSBAdminShippingRules = {
    "Shipping Rules",   kSBShippingRuleDatabase_Name, &kSBShippingRuleLayout, kSBAdminConfigOption_Shipping,
    OXA_FCC("ESOp"),    OXA_FCC("ASRu"),              OXA_FCC("ESRu"),        OXA_FCC("DSRC"),
    OXA_FCC("DSRu"),    OXA_FCC("ASRS"),              OXA_FCC("DSRS"),        OXA_FCC("SSRu"),
};
const SBAdminRuleKind kSBAdminTaxRules = {
    "Tax Rules",        kSBTaxRuleDatabase_Name, &kSBTaxRuleLayout, kSBAdminConfigOption_Tax,
    OXA_FCC("ETOp"),    OXA_FCC("ATRu"),         OXA_FCC("ETRu"),   OXA_FCC("DTRC"),
    OXA_FCC("DTRu"),    OXA_FCC("ATRS"),         OXA_FCC("DTRS"),   OXA_FCC("STRu"),
};

// Compares the code with the eight codes of each kind in turn and returns the first match, so no
// code may appear in two kinds. 'DSRS', for example, fails all the price codes and matches the
// shipping kind's removeSegmentCode. The result points to a constant defined above; the caller
// compares the code with its members again to learn which button it was.
const SBAdminRuleKind* SB_RunAdmin_RuleKindOf(OXAUInt32 code_i)
{
    for (const SBAdminRuleKind* kind : {&kSBAdminPriceRules, &kSBAdminShippingRules, &kSBAdminTaxRules})
        if (code_i == kind->listCode || code_i == kind->addCode || code_i == kind->editCode ||
            code_i == kind->confirmDeletionCode || code_i == kind->deleteCode || code_i == kind->addSegmentCode ||
            code_i == kind->removeSegmentCode || code_i == kind->saveCode)
            return kind;
    return nullptr;
}

namespace {

OXAString Posted(OXAModuleInfo* info_i, const char* name_i)
{
    // The call's own answer is dropped and the fallback is empty, so callers test the text with
    // IsEmpty and do not tell a missing field from a blank one.
    OXAString value;
    OXAGlueGetPostArgument(info_i, name_i, 0, value, OXAString());
    return value;
}

// Decides which codes SB_RunAdmin refuses when they come from another site, so a new code that
// writes must be added here or it skips that check. Codes that list, edit or ask a question are
// not changes: 'DPRC' asks about a price rule and gives false, 'DPRu' deletes it and gives true.
bool IsChange(OXAUInt32 action_i)
{
    if (action_i == kSBAdminAction_AddConfig || action_i == kSBAdminAction_DeleteConfig ||
        action_i == kSBAdminAction_DefaultOptions || action_i == kSBAdminAction_SaveOptions)
        return true;
    const SBAdminRuleKind* kind = SB_RunAdmin_RuleKindOf(action_i);
    return kind && (action_i == kind->addCode || action_i == kind->deleteCode || action_i == kind->addSegmentCode ||
                    action_i == kind->removeSegmentCode || action_i == kind->saveCode);
}

// What each code loads before it runs.
enum Load { kLoadNothing, kLoadHandles, kLoadConfiguration };

// Tells LoadFor whether a code it does not list itself deserves a configuration load. A new option
// page whose code is missing here would be built from an empty configuration.
bool IsKnown(OXAUInt32 action_i)
{
    switch (action_i) {
    case kSBAdminAction_ListHandles:
    case kSBAdminAction_AddConfig:
    case kSBAdminAction_ConfirmConfigDeletion:
    case kSBAdminAction_DeleteConfig:
    case kSBAdminAction_ListOptions:
    case kSBAdminAction_ConfirmOptionDefaulting:
    case kSBAdminAction_DefaultOptions:
    case kSBAdminAction_SaveOptions:
    case kSBAdminAction_EditGeneralOptions:
    case kSBAdminAction_EditCustomerInfoOptions:
    case kSBAdminAction_EditInventoryOptions:
    case kSBAdminAction_EditSendOrderOptions:
        return true;
    default:
        return SB_RunAdmin_RuleKindOf(action_i) != nullptr;
    }
}

// Chooses the load by the page that follows, not by the change: adding and deleting a basket both
// end on the basket list and so need the handles. The deletion question needs no load because it
// shows just the posted handle.
Load LoadFor(OXAUInt32 action_i)
{
    switch (action_i) {
    case kSBAdminAction_ConfirmConfigDeletion:
        return kLoadNothing;
    case kSBAdminAction_ListHandles:
    case kSBAdminAction_AddConfig:
    case kSBAdminAction_DeleteConfig:
        return kLoadHandles;
    default:
        // A code no page posts shows an empty basket list.
        return IsKnown(action_i) ? kLoadConfiguration : kLoadNothing;
    }
}

// The option page of a group word, for showing it again after a failed
// save; empty for a word without a page.
OXAString OptionPage(const OXAString& group_i, const OXASBConfiguration& configuration_i)
{
    // Letter case is ignored as in the option groups' own lookup, so "General" and "general" lead
    // to the same page.
    const auto is = [&](const char* word_i) { return group_i.CompareTo(word_i, kOXAIgnoreCase) == kOXAEqual; };
    if (is(kSBAdminConfigOption_General))
        return SB_RunAdmin_ManageOptions_EditGeneralOptions(configuration_i);
    if (is(kSBAdminConfigOption_CustomerInfo))
        return SB_RunAdmin_ManageOptions_EditCustomerInfoOptions(configuration_i);
    if (is(kSBAdminConfigOption_Inventory))
        return SB_RunAdmin_ManageOptions_EditInventoryOptions(configuration_i);
    if (is(kSBAdminConfigOption_SendOrder))
        return SB_RunAdmin_ManageOptions_EditSendOrderOptions(configuration_i);
    // Reached by "pricing", "shipping", "tax", "configuration" and unknown words; the caller then
    // shows the option list instead.
    return OXAString();
}

// A rule list: its table opened (built on its first use). A table that
// cannot be opened or built leaves the list without rows and answers the
// failure.
OXAAPI_Status RuleList(OXAModuleInfo* info_i, const DatabaseServices& services_i, const SBAdminRuleKind& kind_i,
                       const OXASBConfiguration& configuration_i, OXAString& output_io)
{
    // Lives until the function returns, so the table is still held while the page reads its rows.
    OpenedDatabase rules(info_i);
    const OXAAPI_Status status = OXAModuleOpenTable(info_i, services_i, rules, kind_i.tableName, *kind_i.layout);
    // The open status goes along as a flag, so the page can tell whether the table ID may be used.
    // The list is appended before the status is answered, which is why a failure still leaves a
    // page.
    output_io << SB_RunAdmin_ManageOptions_EditRuleList(info_i, kind_i, status == kOXAStatusSuccess, rules.ID(),
                                                        configuration_i);
    return status;
}

} // namespace

// A failed basket or option change does not become the returned status: it is turned into a note
// on the page and the call answers success. Failures of the gate, the configuration table and the
// loads are returned, as are those of the rule pages.
OXAAPI_Status SB_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io)
{
    // A nonzero status counts as true here, so anything but success leaves before a posted field
    // is read.
    if (const OXAAPI_Status status = OXAModuleRequireAdministrator(info_i, output_io))
        return status;
    // A request without a pressed button, such as the first visit to the page, falls back to the
    // basket list.
    OXAUInt32 action =
        OXAModuleGetAdministrationAction(info_i, kSBAdminPostArgumentPrefix_Action, kSBAdminAction_ListHandles);
    const OXAString handle = Posted(info_i, kSBAdminPostArgument_Handle);
    const OXAString group = Posted(info_i, kSBAdminPostArgument_Options);
    // The other codes work on a named basket, so without a handle they all become the list; 'ACfg'
    // with an empty name adds nothing. This stands before the test below, so such a post counts as
    // a plain listing and not as a change.
    if (handle.IsEmpty())
        action = kSBAdminAction_ListHandles;
    // A form on another site that the administrator's browser posts here
    // carries the cached credentials: nothing changes for it.
    if (IsChange(action) && OXAModuleRefusesChangeFromAnotherSite(info_i))
        return OXAModuleReportChangeFromAnotherSite(info_i);

    // Declared before the table, so C++ destroys it after the table, which was opened through it.
    const DatabaseServices services(info_i);
    if (services.Status() != kOXAStatusSuccess)
        return OXAModuleReportDatabaseFailure(info_i, kOXAModuleDatabaseNotInitialized);
    OpenedDatabase table(info_i);
    if (const OXAAPI_Status status =
            OXAModuleOpenTable(info_i, services, table, kSBConfigDatabase_Name, kSBConfigLayout))
        return status;

    // The change first, so the page shows what is stored after it.
    OXAString note;
    // Stays at success unless one of the changes below fails. It later also decides whether a save
    // returns to its option page.
    OXAAPI_Status changed = kOXAStatusSuccess;
    switch (action) {
    case kSBAdminAction_AddConfig:
        changed = SB_RunAdmin_ManageConfigs_AddConfig(info_i, table.ID(), handle);
        if (changed)
            note = SB_RunAdmin_FailureNote("The basket could not be added: the database refused the change.");
        break;
    case kSBAdminAction_DeleteConfig:
        changed = SB_RunAdmin_ManageConfigs_DeleteConfig(info_i, table.ID(), handle);
        if (changed)
            note = SB_RunAdmin_FailureNote("The basket could not be deleted completely: the database refused the "
                                           "change. The list shows what is stored.");
        break;
    case kSBAdminAction_DefaultOptions:
        // Without a group there is nothing to default: the status stays at success, no note is
        // written and the option list follows. Saving below treats an empty group the same way.
        if (group.IsNotEmpty())
            changed = SB_RunAdmin_ManageOptions_DefaultOptions(info_i, table.ID(), group, handle);
        if (changed)
            note = SB_RunAdmin_FailureNote("The options could not be defaulted: the database refused the change.");
        break;
    case kSBAdminAction_SaveOptions:
        if (group.IsNotEmpty())
            changed = SB_RunAdmin_ManageOptions_SaveOptions(info_i, table.ID(), group, handle);
        if (changed)
            note = SB_RunAdmin_FailureNote("Some options could not be saved: the database refused the change. The "
                                           "page shows what is stored.");
        break;
    // Rule changes pass through here untouched; SB_RunAdmin_ManageRules makes them at the end,
    // once the configuration is loaded.
    default:
        break;
    }

    // At most one of these two is filled. The other stays empty, which is what the last page below
    // relies on for an unknown code.
    std::map<std::string, OXAString> handles;
    OXASBConfiguration configuration;
    switch (LoadFor(action)) {
    case kLoadNothing:
        break;
    case kLoadHandles:
        // A failed load leaves before the note is appended, so output_io gets neither the note nor
        // a page.
        if (const OXAAPI_Status status = SB_LoadConfigs_HandlesOnly(info_i, table.ID(), handles))
            return status;
        break;
    case kLoadConfiguration:
        if (const OXAAPI_Status status = SB_LoadConfigs_AdminMode(info_i, table.ID(), handle, configuration))
            return status;
        break;
    }

    // Empty unless a change failed, so a successful request adds nothing above its page.
    output_io << note;
    // Null for the basket and option codes; those return from the switch below, so the pointer
    // matters just for what follows it.
    const SBAdminRuleKind* kind = SB_RunAdmin_RuleKindOf(action);
    switch (action) {
    case kSBAdminAction_ListHandles:
    case kSBAdminAction_AddConfig:
    case kSBAdminAction_DeleteConfig:
        output_io << SB_RunAdmin_ListHandles(handles);
        return kOXAStatusSuccess;
    case kSBAdminAction_ConfirmConfigDeletion:
        output_io << SB_RunAdmin_ManageConfigs_ConfirmConfigDeletion(handle);
        return kOXAStatusSuccess;
    case kSBAdminAction_ConfirmOptionDefaulting:
        // The question names the group to be defaulted; with none posted, the option list is shown
        // so that one can be chosen.
        if (group.IsEmpty())
            output_io << SB_RunAdmin_ManageOptions_ListOptions(configuration);
        else
            output_io << SB_RunAdmin_ManageOptions_ConfirmOptionDefaulting(group, handle);
        return kOXAStatusSuccess;
    case kSBAdminAction_SaveOptions:
        // A failed save shows its page again, as stored.
        if (changed && OptionPage(group, configuration).IsNotEmpty()) {
            // The configuration was loaded after the failed save, so the fields show the stored
            // values and not the typed ones. A failed save of "Send Order" gives the note followed
            // by the send-order page.
            output_io << OptionPage(group, configuration);
            return kOXAStatusSuccess;
        }
        output_io << SB_RunAdmin_ManageOptions_ListOptions(configuration);
        return kOXAStatusSuccess;
    // After defaulting, the list is built from the configuration as read again, including the
    // basket's own row if the whole basket was reset.
    case kSBAdminAction_ListOptions:
    case kSBAdminAction_DefaultOptions:
        output_io << SB_RunAdmin_ManageOptions_ListOptions(configuration);
        return kOXAStatusSuccess;
    case kSBAdminAction_EditGeneralOptions:
        output_io << SB_RunAdmin_ManageOptions_EditGeneralOptions(configuration);
        return kOXAStatusSuccess;
    case kSBAdminAction_EditCustomerInfoOptions:
        output_io << SB_RunAdmin_ManageOptions_EditCustomerInfoOptions(configuration);
        return kOXAStatusSuccess;
    case kSBAdminAction_EditInventoryOptions:
        output_io << SB_RunAdmin_ManageOptions_EditInventoryOptions(configuration);
        return kOXAStatusSuccess;
    case kSBAdminAction_EditSendOrderOptions:
        output_io << SB_RunAdmin_ManageOptions_EditSendOrderOptions(configuration);
        return kOXAStatusSuccess;
    default:
        break;
    }
    // The list code has to be tested first, because the next test accepts any code of the kind.
    // 'EPOp' ends here, while 'EPRu' goes on to SB_RunAdmin_ManageRules.
    if (kind && action == kind->listCode)
        return RuleList(info_i, services, *kind, configuration, output_io);
    if (kind)
        return SB_RunAdmin_ManageRules(info_i, services, *kind, action, configuration, handle, output_io);
    // A code no page posts: the basket list, empty.
    output_io << SB_RunAdmin_ListHandles(handles);
    return kOXAStatusSuccess;
}
