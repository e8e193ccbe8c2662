// <oxaShoppingBasket mode="admin">: the basket administration. Its place in
// the page becomes the list of baskets, each basket's option groups, the
// option pages and the rule lists. Every page is a form that posts back to
// the page holding the tag (no action attribute); the pressed button's name
// carries the next action ("1oxaShoppingBasketAction=" and a four-character
// code in base 36), hidden fields carry the handle, the option group and the
// rule name. Nothing is kept between requests.
//
// Only the domain's or the server's administrator gets in (the skeleton's
// gate: 401 with the Basic challenge and 'MNAu' otherwise, nothing read); a
// change posted from another site is refused. Every stored or posted text a
// page shows goes through the skeleton's markup writer. A change that the
// database refuses says so on the page; nothing stored is lost by it.
//
// Runs on the request's thread during 'MTag'; the changes work on the
// configuration table the dispatcher opened for the call.
#ifndef SHOPPINGBASKETADMIN_H
#define SHOPPINGBASKETADMIN_H

#include "OXAModuleDatabase.h"
#include "OXAModuleSkeleton.h"
#include "OXASBConfiguration.h"

#include <map>
#include <string>

// Form fields.
extern const char kSBAdminPostArgumentPrefix_Action[]; // "1oxaShoppingBasketAction="
extern const char kSBAdminPostArgument_Handle[];       // "oxaShoppingBasket_SBHandle"
extern const char kSBAdminPostArgument_Options[];      // "oxaShoppingBasket_Options"
extern const char kSBAdminPostArgument_RuleName[];     // "oxaShoppingBasket_RuleName"

// Option-group words (compared ignoring letter case).
extern const char kSBAdminConfigOption_All[];          // "configuration"
extern const char kSBAdminConfigOption_General[];      // "general"
extern const char kSBAdminConfigOption_CustomerInfo[]; // "customer information"
extern const char kSBAdminConfigOption_Pricing[];      // "pricing"
extern const char kSBAdminConfigOption_Shipping[];     // "shipping"
extern const char kSBAdminConfigOption_Tax[];          // "tax"
extern const char kSBAdminConfigOption_Inventory[];    // "inventory"
extern const char kSBAdminConfigOption_SendOrder[];    // "send order"

// Action codes of the buttons.
constexpr OXAUInt32 kSBAdminAction_ListHandles = OXA_FCC("LstH");
constexpr OXAUInt32 kSBAdminAction_AddConfig = OXA_FCC("ACfg");
constexpr OXAUInt32 kSBAdminAction_ConfirmConfigDeletion = OXA_FCC("DCCo");
constexpr OXAUInt32 kSBAdminAction_DeleteConfig = OXA_FCC("DCfg");
constexpr OXAUInt32 kSBAdminAction_ListOptions = OXA_FCC("LOps");
constexpr OXAUInt32 kSBAdminAction_ConfirmOptionDefaulting = OXA_FCC("DOpC");
constexpr OXAUInt32 kSBAdminAction_DefaultOptions = OXA_FCC("DOps");
constexpr OXAUInt32 kSBAdminAction_SaveOptions = OXA_FCC("SOps");
constexpr OXAUInt32 kSBAdminAction_EditGeneralOptions = OXA_FCC("EGOp");
constexpr OXAUInt32 kSBAdminAction_EditCustomerInfoOptions = OXA_FCC("ECOp");
constexpr OXAUInt32 kSBAdminAction_EditInventoryOptions = OXA_FCC("EIOp");
constexpr OXAUInt32 kSBAdminAction_EditSendOrderOptions = OXA_FCC("EOOp");

// One kind of rule as the administration knows it: its list page, its table
// and the codes of its buttons.
struct SBAdminRuleKind
{
    const char* title;                   // "Price Rules"
    const char* tableName;               // "__OXADB__SB_Price_Rules__"
    const OXAModuleTableLayout* layout;  // the table's layout
    const char* groupWord;               // "pricing"
    OXAUInt32 listCode;                  // 'EPOp': the rule list
    OXAUInt32 addCode;                   // 'APRu': "Add Rule"
    OXAUInt32 editCode;                  // 'EPRu': "Edit"
    OXAUInt32 confirmDeletionCode;       // 'DPRC': "Delete"
    OXAUInt32 deleteCode;                // 'DPRu': "Yes" of the question
    OXAUInt32 addSegmentCode;            // 'APRS'
    OXAUInt32 removeSegmentCode;         // 'DPRS'
    OXAUInt32 saveCode;                  // 'SPRu'
};
extern const SBAdminRuleKind kSBAdminPriceRules;
extern const SBAdminRuleKind kSBAdminShippingRules;
extern const SBAdminRuleKind kSBAdminTaxRules;
// The kind whose list, or one of whose rule buttons, the code names; null
// for any other code.
const SBAdminRuleKind* SB_RunAdmin_RuleKindOf(OXAUInt32 code_i);

// The dispatcher: the gate, the posted action, the configuration table
// (built on its first use), the change, and the next page appended to
// output_io. 0, or: 'MNAu' (gate, or a change from another site), 'MGen'
// with its texts when the table cannot be opened or built (nothing
// appended), a failed load's status (nothing appended), a rule table's
// 'MGen' for its list (the list appended all the same).
OXAAPI_Status SB_RunAdmin(OXAModuleInfo* info_i, OXAString& output_io);

// Pages. Each returns one fragment; stored and posted texts are written
// made safe.
// The basket list: lower-cased handle to the handle as first stored.
OXAString SB_RunAdmin_ListHandles(const std::map<std::string, OXAString>& handles_i);
OXAString SB_RunAdmin_ManageConfigs_ConfirmConfigDeletion(const OXAString& handle_i);
// The option-group list of the configuration's handle (option 7000).
OXAString SB_RunAdmin_ManageOptions_ListOptions(const OXASBConfiguration& configuration_i);
OXAString SB_RunAdmin_ManageOptions_ConfirmOptionDefaulting(const OXAString& group_i, const OXAString& handle_i);
OXAString SB_RunAdmin_ManageOptions_EditGeneralOptions(const OXASBConfiguration& configuration_i);
OXAString SB_RunAdmin_ManageOptions_EditCustomerInfoOptions(const OXASBConfiguration& configuration_i);
OXAString SB_RunAdmin_ManageOptions_EditInventoryOptions(const OXASBConfiguration& configuration_i);
// The passphrase is never shown: its field is empty, with a note when one
// is stored.
OXAString SB_RunAdmin_ManageOptions_EditSendOrderOptions(const OXASBConfiguration& configuration_i);
// A rule list: every rule of the open table in the order of its names (no
// table, tableOpen_i false: the heading and the add row only).
OXAString SB_RunAdmin_ManageOptions_EditRuleList(OXAModuleInfo* info_i, const SBAdminRuleKind& kind_i,
                                                 bool tableOpen_i, OXAUInt32 tableID_i,
                                                 const OXASBConfiguration& configuration_i);
// A rule button of the kind ('APRu', 'EPRu', 'DPRC', 'DPRu', 'APRS',
// 'DPRS', 'SPRu' and their twins): the change, then the editor or the list.
// Every change to a stored rule drops it from this process's rule cache and
// rewrites the region's rule stamp. A change that fails or is refused (a
// tax rule whose next rules lead back to it; a segment count below 0 or
// above the ceiling) stores nothing and says so on the page. 'MGen' with
// its texts when the rule table cannot be opened or built.
OXAAPI_Status SB_RunAdmin_ManageRules(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                      const SBAdminRuleKind& kind_i, OXAUInt32 action_i,
                                      const OXASBConfiguration& configuration_i, const OXAString& handle_i,
                                      OXAString& output_io);
// The line a page shows above itself when a change failed.
OXAString SB_RunAdmin_FailureNote(const char* message_i);

// Changes, on the open configuration table. Handles are matched ignoring
// letter case, as the loaders read them, and only exactly ("*" is a
// character). Each answers 0 or the first failed step's status.
// Adds the handle's own row (7000 = the handle) unless the handle has rows;
// an empty handle adds nothing.
OXAAPI_Status SB_RunAdmin_ManageConfigs_AddConfig(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                                  const OXAString& handle_i);
// Deletes every row of the handle; 'MNtF' with its texts for an empty one.
OXAAPI_Status SB_RunAdmin_ManageConfigs_DeleteConfig(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                                     const OXAString& handle_i);
// Deletes the group's rows ("configuration": the basket, then its own row
// again).
OXAAPI_Status SB_RunAdmin_ManageOptions_DefaultOptions(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                                       const OXAString& group_i, const OXAString& handle_i);
// Writes the group's posted inputs by their rules: a radio group not posted
// keeps its option, a checkbox not posted writes "", a text is always
// written (a TAB becomes a blank), the passphrase only when one was typed
// (sealed under the module key). Every option is tried; the first failure's
// status is answered.
OXAAPI_Status SB_RunAdmin_ManageOptions_SaveOptions(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                                    const OXAString& group_i, const OXAString& handle_i);
// Writes one option: the first row found for the handle and ID is updated,
// else a row is added.
OXAAPI_Status SB_RunAdmin_ManageOptions_UpdateOption(OXAModuleInfo* info_i, OXAUInt32 tableID_i,
                                                     const OXAString& handle_i, OXAUInt32 id_i,
                                                     const OXAString& value_i);

#endif
