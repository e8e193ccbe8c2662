// The basket tag's steps (oxaShoppingBasket in its display mode): the
// visitor's session token, adding posted buy fields, the posted deletions
// and quantity changes, and the display of the basket through an item
// template with its totals.
#ifndef SHOPPINGBASKETDISPLAY_H
#define SHOPPINGBASKETDISPLAY_H

#include "OXAModuleSkeleton.h"
#include "OXAModuleDatabase.h"
#include "OXASBConfiguration.h"

// The largest quantity a post may give one line.
constexpr OXAUInt32 kSBMaximumQuantity = 100000;

// The visitor's token by the basket's storage method (option 7001):
// "Cookie" reads the cookie "oxaToken" and makes a token when there is none
// (sending it in a 28-day cookie); "Both" takes the path argument "oxaToken"
// and sends the cookie again when it differs; anything else takes the path
// argument alone. A token that is not one the token maker could have made
// counts as absent. Always 0.
OXAAPI_Status SB_RunProcess_GetToken(OXAModuleInfo* info_i, const OXASBConfiguration& configuration_i,
                                     OXAString& token_o);
// "expires" of the token cookie: 28 days from now, GMT, RFC 1123.
OXAString SB_RunProcess_GetTokenExpiration();

// Adds a line for every posted buy field with a quantity. A field that does
// not open or is not well formed, or a quantity that is not a number from 0
// to 100000, adds nothing and makes the step answer 'MInv' (its texts set);
// the other fields are still taken.
OXAAPI_Status SB_RunProcess_RunAdd(OXAModuleInfo* info_i, OXAUInt32 dataDatabaseID_i, const OXAString& token_i);
// Applies the posted deletions and quantity changes to the visitor's own
// lines.
OXAAPI_Status SB_RunProcess_RunModify(OXAModuleInfo* info_i, OXAUInt32 dataDatabaseID_i, const OXAString& token_i);

// The default item template; appends the default head and foot texts.
OXAString SB_RunProcess_GetDefaultTemplate(OXAString& head_io, OXAString& foot_io);
// How the visitor's own text of a line (the qualifiers) is written: for a
// page, HTML-encoded; for an order text, only made inert for the engine and
// its line breaks folded (SB_FoldLineBreaks).
enum SBVisitorText { kSBVisitorTextAsHTML, kSBVisitorTextInert };

// A visitor's value in an order's text: each run of CR and LF becomes one
// blank, so the value stays on its line and cannot start lines of its own.
OXAString SB_FoldLineBreaks(const OXAString& text_i);

// Writes the visitor's lines through the template and the totals (page
// variables, or a text line when totalsAsText_i). Ends at the first
// non-zero status, with no totals set or written.
// A rule table is opened (built on its first use) with the caller's
// services only when a rule is not cached yet; the basket's table stays open.
OXAAPI_Status SB_RunProcess_RunDisplay(OXAModuleInfo* info_i, const DatabaseServices& services_i,
                                       OXAUInt32 dataDatabaseID_i, OXAString& output_io, const OXAString& token_i,
                                       const OXAString& template_i, const OXAString& basketPriceRule_i,
                                       const OXAString& basketShippingRule_i, const OXAString& basketTaxRule_i,
                                       const OXAString& customerLocations_i, bool totalsAsText_i,
                                       SBVisitorText visitorText_i = kSBVisitorTextAsHTML);

#endif
