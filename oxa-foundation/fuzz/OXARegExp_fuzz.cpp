// The regular expressions on any pattern and text: compiling never fails
// harder than an error code, and every match and group found lies inside the
// text searched.
#include "OXAFuzzSupport.h"

#include "OXARegExp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_i, std::size_t size_i)
{
    OXAFuzzInput input(data_i, size_i);
    const OXAUInt8 start = input.TakeByte();
    const OXAString pattern = input.TakePiece();
    const OXAString text = input.TakeRest();

    OXARegExp expression;
    if (expression.Compile(pattern) != 0)
        return 0;
    const OXAUInt32 from = text.GetLength() ? start % text.GetLength() : 0;
    if (!expression.Execute(text, from))
        return 0;
    OXAUInt32 matchStart = 0;
    OXAUInt32 matchLength = 0;
    OXA_FUZZ_CHECK(expression.GetMatch(matchStart, matchLength));
    OXA_FUZZ_CHECK(matchStart >= from && matchStart <= text.GetLength() &&
                   matchLength <= text.GetLength() - matchStart);
    for (OXAUInt32 group = 0; group < expression.GetGroupCount(); ++group) {
        OXAUInt32 groupStart = 0;
        OXAUInt32 groupLength = 0;
        if (expression.GetGroup(group, groupStart, groupLength)) {
            OXA_FUZZ_CHECK(groupStart <= text.GetLength() && groupLength <= text.GetLength() - groupStart);
        }
    }
    return 0;
}
