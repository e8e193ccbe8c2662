// The number reader on any text, under a precision and scale the input
// chooses: a number read back from its own text is the same number, and the
// arithmetic on two read numbers keeps its invariants (the number class
// asserts them itself) and its results readable.
#include "OXAFuzzSupport.h"

#include "OXANumber.h"

namespace {

// Reads text under the number's own precision and scale.
OXANumber Read(int length_i, int scale_i, const OXAString& text_i)
{
    return OXANumber(length_i, scale_i, text_i);
}

void CheckReadsBack(const OXANumber& number_i)
{
    const OXAString text = number_i.GetStringRepresentation();
    const OXANumber again = Read(number_i.GetLength(), number_i.GetScale(), text);
    OXA_FUZZ_CHECK(OXAFuzzSame(again.GetStringRepresentation(), text));
    OXA_FUZZ_CHECK(again.CompareValue(number_i) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_i, std::size_t size_i)
{
    OXAFuzzInput input(data_i, size_i);
    const int length = 1 + input.TakeByte() % 100;
    const int scale = input.TakeByte() % (length + 1);
    const OXAUInt8 operation = input.TakeByte();
    const OXAString first = input.TakePiece();
    const OXAString second = input.TakeRest();

    OXANumber left = Read(length, scale, first);
    const OXANumber right = Read(length, scale, second);
    CheckReadsBack(left);
    CheckReadsBack(right);
    (void)left.GetStringRepresentation(operation % 12, (operation & 0x80) != 0);
    (void)static_cast<int>(left);

    switch (operation % 8) {
    case 0:
        left += right;
        break;
    case 1:
        left -= right;
        break;
    case 2:
        left *= right;
        break;
    case 3:
        left /= right;
        break;
    case 4:
        left %= right;
        break;
    case 5:
        left.DivideNoRemainder(right);
        break;
    case 6:
        left.Round((operation >> 3) % 16);
        break;
    default:
        left = left.pow((operation >> 3) % 8);
        break;
    }
    CheckReadsBack(left);
    return 0;
}
