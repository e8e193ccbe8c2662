// oxaSwitch.
#include "OXAInertText.h"
#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "OXASwitchTokenizer.h"
#include "ProgrammingTags.h"

namespace {

const OXAStringID kSwitchParameter_Value("value", kOXAIgnoreCase);
const OXAStringID kSwitchParameter_CaseSensitive("caseSensitive", kOXAIgnoreCase);

} // namespace

OXAAPI_Status ProcessSwitch(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString value;
    // Returning here leaves output_io untouched, since it is assigned only once a clause has been
    // looked up.
    if (!OXAGlueGetRequiredTagParameter(info_i, kSwitchParameter_Value, 0, value))
        return kOXAStatusMissingRequiredParameter;
    // A visitor's text matches its clause as typed.
    OXAInertText::Unmark(value);
    // Escapes are resolved in value alone at this point; the tag body goes to the tokenizer as it
    // stands.
    OXAStringUtility::UnescapeString(value, true);
    bool caseSensitive = false;
    // The result is ignored because the parameter is optional.
    OXAGlueGetTagParameter(info_i, kSwitchParameter_CaseSensitive, 0, caseSensitive, false);
    // Assignment replaces anything output_io already held.
    output_io = OXASwitchTokenizer(OXAGlueGetTagBody(info_i)).GetClause(value, caseSensitive);
    return kOXAStatusSuccess;
}
