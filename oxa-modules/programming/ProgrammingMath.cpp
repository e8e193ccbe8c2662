// oxaMath.
#include "OXAMathEquationProcessor.h"
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "ProgrammingTags.h"

namespace {

// Solves the equation in a tag's body and writes its value as text. ProcessMath first reads three
// precision settings and checks their range, then passes the trimmed body to an
// OXAMathEquationProcessor, which must read the equation before it can solve it. The result is
// rounded to resultPrecision and then formatted with displayPrecision. A failure at any of these
// steps records an error text through the helpers here and returns a status, leaving output_io
// unchanged.
const OXAStringID kMathParameter_WorkPrecision("workPrecision", kOXAIgnoreCase);
const OXAStringID kMathParameter_ResultPrecision("resultPrecision", kOXAIgnoreCase);
const OXAStringID kMathParameter_DisplayPrecision("displayPrecision", kOXAIgnoreCase);

// Every number of an equation has 100 digits, workPrecision of them after the point.
constexpr int kMathPrecision = 100;
constexpr int kMaximumPrecision = 25;

const char kCheckSyntax[] = "Please check the syntax of your equation.";

// False after recording the texts when value_i is outside minimum_i to 25.
bool CheckPrecision(OXAModuleInfo* info_i, const char* name_i, int value_i, int minimum_i)
{
    // The lower bound is a parameter because displayPrecision uses -1 for "not given", which has
    // to pass here, while the other two settings start at 0.
    if (value_i >= minimum_i && value_i <= kMaximumPrecision)
        return true;
    OXAGlueSetErrorInformation(info_i,
                               OXAString("The &quot;") + name_i + "&quot; parameter must be a number between 0 and 25.",
                               OXAString("Make sure that the &quot;") + name_i
                                   + "&quot; parameter is between 0 and 25.");
    return false;
}

// The fault selects the message, but the returned status is the same for all of them; a badly
// formed equation is reported by ProcessMath itself with kOXAStatusInvalidFormat. integerRoom_i is
// used just for the overflow text.
OXAAPI_Status ReportFault(OXAModuleInfo* info_i, OXAMathEquationProcessor::Fault fault_i, int integerRoom_i)
{
    switch (fault_i) {
    case OXAMathEquationProcessor::kDivisionByZero:
        OXAGlueSetErrorInformation(info_i, "The equation divides by zero.", kCheckSyntax);
        break;
    case OXAMathEquationProcessor::kOverflow:
        OXAGlueSetErrorInformation(
            info_i,
            OXAString("A number in the equation or its result has more than ")
                + OXAStringUtility::GetStringRepresentation(static_cast<OXASInt32>(integerRoom_i))
                + " digits before the decimal point.",
            "Use smaller numbers, or a smaller &quot;workPrecision&quot; to leave more digits before the point.");
        break;
    default:
        OXAGlueSetErrorInformation(info_i, "An unexpected error occurred while solving the equation.", kCheckSyntax);
        break;
    }
    return kOXAStatusInvalidParameterValue;
}

} // namespace

OXAAPI_Status ProcessMath(OXAModuleInfo* info_i, OXAString& output_io)
{
    // workPrecision has to be read first, since its value is the default of resultPrecision: with
    // workPrecision 10 and no resultPrecision, the result keeps up to 10 decimals.
    int workPrecision = OXANumber::DefaultScale;
    OXAGlueGetTagParameter(info_i, kMathParameter_WorkPrecision, 0, workPrecision, workPrecision);
    int resultPrecision = workPrecision;
    OXAGlueGetTagParameter(info_i, kMathParameter_ResultPrecision, 0, resultPrecision, workPrecision);
    int displayPrecision = -1;
    OXAGlueGetTagParameter(info_i, kMathParameter_DisplayPrecision, 0, displayPrecision, -1);
    if (!CheckPrecision(info_i, "workPrecision", workPrecision, 0)
        || !CheckPrecision(info_i, "resultPrecision", resultPrecision, 0)
        || !CheckPrecision(info_i, "displayPrecision", displayPrecision, -1))
        return kOXAStatusInvalidParameterValue;

    // An equation a visitor typed is read as typed.
    OXAString equation = OXAInertText::Unmarked(OXAGlueGetTagBody(info_i));
    equation.TrimLeft(" \t\r\n", kOXAToEnd);
    equation.TrimRight(" \t\r\n", kOXAToEnd);
    // A body that is empty or all white space is no error: the tag succeeds and output_io stays as
    // the caller passed it.
    if (equation.IsEmpty())
        return kOXAStatusSuccess;

    OXAMathEquationProcessor processor(kMathPrecision, workPrecision);
    const OXAAPI_Status read = processor.ProcessEquation(equation);
    if (read == kOXAStatusInvalidFormat) {
        OXAGlueSetErrorInformation(info_i, "The equation was improperly formatted.", kCheckSyntax);
        return kOXAStatusInvalidFormat;
    }
    if (read != kOXAStatusSuccess)
        return ReportFault(info_i, processor.GetFault(), processor.GetIntegerRoom());
    OXANumber result;
    if (processor.SolveEquation(result) != kOXAStatusSuccess)
        return ReportFault(info_i, processor.GetFault(), processor.GetIntegerRoom());

    // Rounding applies just to a result with more decimals than asked for, so a shorter one is not
    // extended. Rounding can add a digit before the point, as when 9.96 becomes 10.0 at one
    // decimal, which is why the result is tested again afterwards.
    if (result.GetCurrentScale() > resultPrecision) {
        result.Round(resultPrecision);
        if (result.IsNull()) { // the rounding carried past the integer room
            return ReportFault(info_i, OXAMathEquationProcessor::kOverflow, processor.GetIntegerRoom());
        }
    }
    // The sign is tested before the cast, because -1 as an unsigned int would be a huge number of
    // decimals.
    output_io = displayPrecision < 0
                    ? result.GetStringRepresentation()
                    : result.GetStringRepresentation(static_cast<unsigned int>(displayPrecision), true);
    return kOXAStatusSuccess;
}
