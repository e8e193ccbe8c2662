// oxaIf and oxaInlineIf.
#include "OXAIfTagBodyTokenizer.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXANumber.h"
#include "OXAStringUtility.h"
#include "ProgrammingTags.h"

namespace {

// Decides a condition between two texts and gives back the text that belongs to its outcome.
// ProcessIf reads and unescapes the parameters, has If_CompareStringsViaRelationship judge them,
// and then takes either a parameter (inline form) or a clause of the tag's body. The comparison
// answers containment, prefix, suffix and emptiness tests directly on the texts, while equality
// and ordering go through Order, which compares as numbers where it may and can and otherwise as
// texts. No state is kept between calls; the constants are only read.
const OXAStringID kIfParameter_LHS("lhs", kOXAIgnoreCase);
const OXAStringID kIfParameter_Relationship("relationship", kOXAIgnoreCase);
const OXAStringID kIfParameter_RHS("rhs", kOXAIgnoreCase);
const OXAStringID kIfParameter_CaseSensitive("caseSensitive", kOXAIgnoreCase);
const OXAStringID kIfParameter_Order("order", kOXAIgnoreCase);
const OXAStringID kIfParameter_Then("then", kOXAIgnoreCase);
const OXAStringID kIfParameter_Else("else", kOXAIgnoreCase);

// The six equality and ordering relationships have a word and a symbol, paired through Is; the
// text and emptiness tests have a word only.
const OXAStringID kIfRelationship_EqualTo("equals", kOXAIgnoreCase);
const OXAStringID kIfRelationship_EqualTo2("=", kOXAIgnoreCase);
const OXAStringID kIfRelationship_NotEqualTo("doesNotEqual", kOXAIgnoreCase);
const OXAStringID kIfRelationship_NotEqualTo2("<>", kOXAIgnoreCase);
const OXAStringID kIfRelationship_LessThan("lessThan", kOXAIgnoreCase);
const OXAStringID kIfRelationship_LessThan2("<", kOXAIgnoreCase);
const OXAStringID kIfRelationship_LessThanOrEqualTo("lessThanOrEqualTo", kOXAIgnoreCase);
const OXAStringID kIfRelationship_LessThanOrEqualTo2("<=", kOXAIgnoreCase);
const OXAStringID kIfRelationship_GreaterThan("greaterThan", kOXAIgnoreCase);
const OXAStringID kIfRelationship_GreaterThan2(">", kOXAIgnoreCase);
const OXAStringID kIfRelationship_GreaterThanOrEqualTo("greaterThanOrEqualTo", kOXAIgnoreCase);
const OXAStringID kIfRelationship_GreaterThanOrEqualTo2(">=", kOXAIgnoreCase);
const OXAStringID kIfRelationship_Contains("contains", kOXAIgnoreCase);
const OXAStringID kIfRelationship_DoesNotContain("doesNotContain", kOXAIgnoreCase);
const OXAStringID kIfRelationship_BeginsWith("beginsWith", kOXAIgnoreCase);
const OXAStringID kIfRelationship_DoesNotBeginWith("doesNotBeginWith", kOXAIgnoreCase);
const OXAStringID kIfRelationship_EndsWith("endsWith", kOXAIgnoreCase);
const OXAStringID kIfRelationship_DoesNotEndWith("doesNotEndWith", kOXAIgnoreCase);
const OXAStringID kIfRelationship_IsEmpty("isEmpty", kOXAIgnoreCase);
const OXAStringID kIfRelationship_IsNotEmpty("isNotEmpty", kOXAIgnoreCase);

const OXAStringID kIfOrder_Alphabetical("alphabetical", kOXAIgnoreCase);
const OXAStringID kIfOrder_Numerical("numerical", kOXAIgnoreCase);

// Numbers of the numerical order: 50 integer digits, 25 fraction digits.
constexpr int kComparisonPrecision = 75;
constexpr int kComparisonScale = 25;

// Letter case is ignored because the constants passed in are built with kOXAIgnoreCase.
bool Is(OXAStringID const& relationship_i, OXAStringID const& word_i, OXAStringID const& symbol_i)
{
    return relationship_i == word_i || relationship_i == symbol_i;
}

// False for a text that the number reading certainly refuses: empty, or
// holding a byte that no number has. Ordinary words then never reach it, and
// so never put its complaint on standard error (the server's error log).
bool MayBeANumber(OXAString const& text_i)
{
    if (text_i.IsEmpty())
        return false;
    const char* bytes = text_i.GetCStringAccess();
    // Runs over the stored length, not to a terminator, so a zero byte inside the text is examined
    // too and refuses it.
    for (OXAUInt32 index = 0; index < text_i.GetLength(); ++index) {
        const char byte = bytes[index];
        if ((byte < '0' || byte > '9') && byte != ' ' && byte != '+' && byte != '-' && byte != '.')
            return false;
    }
    // Passing is no proof of a number: "1-2" gets through, so Order still has to check the values
    // it reads for null.
    return true;
}

// The order of the two sides as -1, 0 or 1: as numbers when numerical_i
// and both are numbers (the empty text never is), else as texts.
int Order(OXAString const& lhs_i, OXAString const& rhs_i, bool caseSensitive_i, bool numerical_i)
{
    // Both sides must qualify, or both are compared as texts. "10" against "9" gives 1 as numbers,
    // but -1 as texts because "1" sorts before "9".
    if (numerical_i && MayBeANumber(lhs_i) && MayBeANumber(rhs_i)) {
        const OXANumber lhs(kComparisonPrecision, kComparisonScale, lhs_i);
        const OXANumber rhs(kComparisonPrecision, kComparisonScale, rhs_i);
        // A side that passed the byte test but did not read as a number is null; the pair then
        // falls through to the text comparison.
        if (lhs.IsNotNull() && rhs.IsNotNull())
            return lhs.CompareValue(rhs);
    }
    const OXAUInt32 comparison = lhs_i.CompareTo(rhs_i, caseSensitive_i ? 0 : kOXAIgnoreCase);
    // Turns the text result into the same -1, 0 or 1 scale as the numeric one, so callers need not
    // know which comparison ran.
    return comparison == kOXALess ? -1 : comparison == kOXAEqual ? 0 : 1;
}

} // namespace

// ProcessIf skips the rhs parameter for these. Another relationship that needs no right side must
// be added here, or its tag fails for a missing parameter.
bool If_IsAUnaryRelationship(OXAStringID const& relationship_i)
{
    return relationship_i == kIfRelationship_IsEmpty || relationship_i == kIfRelationship_IsNotEmpty;
}

// Returns false for a relationship it does not know, without reporting an error. The texts are
// expected with their escapes already resolved, as ProcessIf passes them.
bool If_CompareStringsViaRelationship(OXAString const& markedLhs_i, OXAStringID const& relationship_i,
                                      OXAString const& markedRhs_i, bool caseSensitive_i, OXAStringID const& order_i)
{
    // A visitor's text compares as typed.
    const OXAString lhs_i = OXAInertText::Unmarked(markedLhs_i);
    const OXAString rhs_i = OXAInertText::Unmarked(markedRhs_i);
    // Letter case matters to the text tests and to Order's text comparison; a numeric comparison
    // ignores this setting.
    const OXAUInt32 textOptions = caseSensitive_i ? 0 : kOXAIgnoreCase;
    // Text tests first: the order plays no part in them.
    if (relationship_i == kIfRelationship_Contains)
        return rhs_i.IsNotEmpty() && lhs_i.Contains(rhs_i, textOptions);
    // The exact negation of the test above, including its empty case: with an empty rhs "contains"
    // is false and "doesNotContain" is true, whatever lhs holds. The two pairs below follow the
    // same rule.
    if (relationship_i == kIfRelationship_DoesNotContain)
        return !(rhs_i.IsNotEmpty() && lhs_i.Contains(rhs_i, textOptions));
    if (relationship_i == kIfRelationship_BeginsWith)
        return rhs_i.IsNotEmpty() && lhs_i.BeginsWith(rhs_i, textOptions);
    if (relationship_i == kIfRelationship_DoesNotBeginWith)
        return !(rhs_i.IsNotEmpty() && lhs_i.BeginsWith(rhs_i, textOptions));
    if (relationship_i == kIfRelationship_EndsWith)
        return rhs_i.IsNotEmpty() && lhs_i.EndsWith(rhs_i, textOptions);
    if (relationship_i == kIfRelationship_DoesNotEndWith)
        return !(rhs_i.IsNotEmpty() && lhs_i.EndsWith(rhs_i, textOptions));
    if (relationship_i == kIfRelationship_IsEmpty)
        return lhs_i.IsEmpty();
    if (relationship_i == kIfRelationship_IsNotEmpty)
        return lhs_i.IsNotEmpty();

    // Settled before any comparison, because the chain below ends in a return without a test of
    // its own. A new ordering relationship needs an entry here and a branch there.
    const bool orderingRelationship =
        Is(relationship_i, kIfRelationship_EqualTo, kIfRelationship_EqualTo2) ||
        Is(relationship_i, kIfRelationship_NotEqualTo, kIfRelationship_NotEqualTo2) ||
        Is(relationship_i, kIfRelationship_LessThan, kIfRelationship_LessThan2) ||
        Is(relationship_i, kIfRelationship_LessThanOrEqualTo, kIfRelationship_LessThanOrEqualTo2) ||
        Is(relationship_i, kIfRelationship_GreaterThan, kIfRelationship_GreaterThan2) ||
        Is(relationship_i, kIfRelationship_GreaterThanOrEqualTo, kIfRelationship_GreaterThanOrEqualTo2);
    if (!orderingRelationship)
        return false;

    // One three-way result serves all six relationships, so they cannot contradict each other:
    // "1.0" and "1" give 0 numerically, which makes equals, <= and >= true and the other three
    // false.
    const int order = Order(lhs_i, rhs_i, caseSensitive_i, order_i == kIfOrder_Numerical);
    if (Is(relationship_i, kIfRelationship_EqualTo, kIfRelationship_EqualTo2))
        return order == 0;
    if (Is(relationship_i, kIfRelationship_NotEqualTo, kIfRelationship_NotEqualTo2))
        return order != 0;
    if (Is(relationship_i, kIfRelationship_LessThan, kIfRelationship_LessThan2))
        return order < 0;
    if (Is(relationship_i, kIfRelationship_LessThanOrEqualTo, kIfRelationship_LessThanOrEqualTo2))
        return order <= 0;
    if (Is(relationship_i, kIfRelationship_GreaterThan, kIfRelationship_GreaterThan2))
        return order > 0;
    // Only greaterThanOrEqualTo or its symbol is left at this point.
    return order >= 0;
}

// On a failure the status is returned before output_io is touched; on success its former content
// is replaced, not added to.
OXAAPI_Status ProcessIf(OXAModuleInfo* info_i, OXAString& output_io, bool const& inline_i)
{
    OXAString lhs;
    OXAStringID relationship;
    OXAString rhs;
    if (!OXAGlueGetRequiredTagParameter(info_i, kIfParameter_LHS, 0, lhs) ||
        !OXAGlueGetRequiredTagParameter(info_i, kIfParameter_Relationship, 0, relationship))
        return kOXAStatusMissingRequiredParameter;
    // For a unary relationship rhs is not even read and stays empty, which the emptiness tests
    // never look at.
    if (!If_IsAUnaryRelationship(relationship) &&
        !OXAGlueGetRequiredTagParameter(info_i, kIfParameter_RHS, 0, rhs))
        return kOXAStatusMissingRequiredParameter;
    // Done before the comparison, so that both sides are judged by the characters their escapes
    // stand for.
    OXAStringUtility::UnescapeString(lhs, true);
    OXAStringUtility::UnescapeString(rhs, true);

    bool caseSensitive = false;
    OXAGlueGetTagParameter(info_i, kIfParameter_CaseSensitive, 0, caseSensitive, false);
    OXAStringID order;
    // Without the parameter the order is numerical, so "10" is greater than "9" unless the page
    // asks for alphabetical.
    OXAGlueGetTagParameter(info_i, kIfParameter_Order, 0, order, kIfOrder_Numerical);
    // Checked for every relationship, so an invalid order fails the tag even with "contains" or
    // "isEmpty", where the order has no influence.
    if (order != kIfOrder_Alphabetical && order != kIfOrder_Numerical) {
        // The page engine discards the output of a failing tag: nothing
        // more to do. The order may come from the request: the error page
        // shows it encoded.
        OXAString error("The value &quot;");
        error << OXAStringUtility::GetHTMLEncodedString(order.GetString()) << "&quot; is an invalid order.";
        OXAGlueSetErrorInformation(info_i, error, "Please provide only valid orders.");
        return kOXAStatusInvalidValue;
    }

    // An unknown relationship arrives here unreported and gives false, so the tag succeeds with
    // its else side.
    const bool isTrue = If_CompareStringsViaRelationship(lhs, relationship, rhs, caseSensitive, order);
    if (inline_i) {
        OXAString result;
        // Only the parameter of the chosen side is fetched; when it is absent the output is empty
        // and the tag still succeeds.
        OXAGlueGetTagParameter(info_i, isTrue ? kIfParameter_Then : kIfParameter_Else, 0, result, OXAString());
        output_io = result;
    } else {
        // The body is fetched and tokenized for this form only; the inline form never looks at it.
        output_io = OXAIfTagBodyTokenizer(OXAGlueGetTagBody(info_i)).GetClause(isTrue);
    }
    return kOXAStatusSuccess;
}
