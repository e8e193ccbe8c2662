#include "OXAMathEquationProcessor.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

bool IsDigit(char character_i)
{
    return character_i >= '0' && character_i <= '9';
}

bool IsSumOperator(char character_i)
{
    return character_i == '+' || character_i == '-';
}

bool IsProductOperator(char character_i)
{
    return character_i == '*' || character_i == '/' || character_i == '\\' || character_i == '%';
}

char OperatorOf(EqTokenListEntry const* entry_i)
{
    return entry_i->token.symbol;
}

// Digits before the point, leading zeros left out; 0 below one.
int IntegerDigits(OXANumber const& number_i)
{
    if (number_i.IsZero())
        return 0;
    const int digits = number_i.GetCurrentIntegralLen();
    return digits > 0 ? digits : 0;
}

} // namespace

OXAMathEquationProcessor::OXAMathEquationProcessor(int const& precision_i, int const& scale_i)
    : myPrecision(precision_i), myScale(scale_i)
{
}

OXAMathEquationProcessor::~OXAMathEquationProcessor()
{
    EmptyTokenList();
}

void OXAMathEquationProcessor::EmptyTokenList()
{
    myTokenPool.clear();
    myFirstToken = nullptr;
    myLastToken = nullptr;
}

OXANumber OXAMathEquationProcessor::NewNumber() const
{
    return OXANumber(myPrecision, myScale);
}

EqTokenListEntry* OXAMathEquationProcessor::AppendToken(OXAUInt8 type_i, char character_i)
{
    myTokenPool.emplace_back();
    EqTokenListEntry* entry = &myTokenPool.back();
    entry->token.type = type_i;
    entry->token.symbol = type_i == kMathTokenTypeNumber ? '\0' : character_i;
    entry->previousToken = myLastToken;
    if (myLastToken)
        myLastToken->nextToken = entry;
    else
        myFirstToken = entry;
    myLastToken = entry;
    return entry;
}

void OXAMathEquationProcessor::RemoveToken(EqTokenListEntry* entry_i)
{
    if (entry_i->previousToken)
        entry_i->previousToken->nextToken = entry_i->nextToken;
    else
        myFirstToken = entry_i->nextToken;
    if (entry_i->nextToken)
        entry_i->nextToken->previousToken = entry_i->previousToken;
    else
        myLastToken = entry_i->previousToken;
    // The entry stays in the pool until the list is emptied.
    entry_i->token.value = OXANumber();
}

OXAAPI_Status OXAMathEquationProcessor::Fail(Fault fault_i)
{
    myFault = fault_i;
    return fault_i == kSyntaxFault ? kOXAStatusInvalidFormat : kOXAStatusInvalidParameterValue;
}

// The number's characters become its value. A second point or a number
// without digits is malformed (the number class would quietly read zero or
// nothing); an integer part past the room is an overflow, found here so that
// the number class never has to report it.
bool OXAMathEquationProcessor::FinishNumber(EqTokenListEntry* entry_i)
{
    const char* bytes = myNumberText.c_str();
    int points = 0;
    int digits = 0;
    int integerDigits = 0;
    bool significant = false;
    for (std::string::size_type index = 0; index < myNumberText.size(); ++index) {
        if (bytes[index] == '.') {
            ++points;
            continue;
        }
        ++digits;
        if (points == 0 && (significant || bytes[index] != '0')) {
            significant = true;
            ++integerDigits;
        }
    }
    if (points > 1 || digits == 0) {
        Fail(kSyntaxFault);
        return false;
    }
    if (integerDigits > GetIntegerRoom()) {
        Fail(kOverflow);
        return false;
    }
    entry_i->token.value = NewNumber();
    entry_i->token.value.AssignString(bytes);
    if (entry_i->token.value.IsNull()) {
        Fail(kSyntaxFault);
        return false;
    }
    return true;
}

OXAAPI_Status OXAMathEquationProcessor::ProcessEquation(OXAString const& equation_i)
{
    EmptyTokenList();
    myFault = kNoFault;
    myEquation = equation_i;
    int depth = 0;
    bool operandExpected = true;
    EqTokenListEntry* openNumber = nullptr; // the number still taking characters
    const char* bytes = myEquation.GetCStringAccess();
    const OXAUInt32 length = myEquation.GetLength();
    bool malformed = false;
    for (OXAUInt32 index = 0; index < length && !malformed; ++index) {
        const char character = bytes[index];
        const bool isNumberByte = IsDigit(character) || character == '.';
        const bool isTokenByte = isNumberByte || IsSumOperator(character) || IsProductOperator(character)
                                 || character == '^' || character == '(' || character == ')';
        if (!isTokenByte)
            continue; // ignored: the digits on both sides join
        if (isNumberByte) {
            if (operandExpected) {
                openNumber = AppendToken(kMathTokenTypeNumber, character);
                myNumberText.assign(1, character);
                operandExpected = false;
            } else if (openNumber) {
                myNumberText += character;
            } else {
                malformed = true; // a digit after ")"
            }
            continue;
        }
        // Any other token ends the number before it.
        if (openNumber) {
            if (!FinishNumber(openNumber))
                break;
            openNumber = nullptr;
        }
        if (IsSumOperator(character)) {
            AppendToken(kMathTokenTypeOperator, character);
            operandExpected = true;
        } else if (IsProductOperator(character) || character == '^') {
            if (operandExpected)
                malformed = true;
            else {
                AppendToken(kMathTokenTypeOperator, character);
                operandExpected = true;
            }
        } else if (character == '(') {
            if (!operandExpected || depth >= kMaximumGroupDepth)
                malformed = true;
            else {
                ++depth;
                AppendToken(kMathTokenTypeGroupOpen, character);
            }
        } else { // ')'
            if (operandExpected || depth == 0)
                malformed = true;
            else {
                --depth;
                EqTokenListEntry* close = AppendToken(kMathTokenTypeGroupClose, character);
                EqTokenListEntry* open = FindAssociatedOpenGroupToken(close);
                close->token.associatedGroupToken = open;
                if (open)
                    open->token.associatedGroupToken = close;
                else
                    malformed = true;
            }
        }
    }
    if (myFault == kNoFault && !malformed && openNumber && !FinishNumber(openNumber))
        malformed = myFault == kSyntaxFault;
    if (myFault == kOverflow) {
        EmptyTokenList();
        return kOXAStatusInvalidParameterValue;
    }
    if (!malformed && myFault == kNoFault
        && (!myLastToken || myLastToken->token.type == kMathTokenTypeOperator || depth != 0))
        malformed = true;
    if (malformed || myFault != kNoFault) {
        EmptyTokenList();
        return Fail(kSyntaxFault);
    }
    return kOXAStatusSuccess;
}

EqTokenListEntry* OXAMathEquationProcessor::FindAssociatedOpenGroupToken(EqTokenListEntry const* close_i)
{
    if (!close_i)
        return nullptr;
    for (EqTokenListEntry* entry = close_i->previousToken; entry; entry = entry->previousToken) {
        if (entry->token.type == kMathTokenTypeGroupOpen)
            return entry;
        if (entry->token.type == kMathTokenTypeGroupClose) {
            // A complete inner group: go on before its opening.
            entry = entry->token.associatedGroupToken;
            if (!entry)
                return nullptr;
        }
    }
    return nullptr;
}

OXAAPI_Status OXAMathEquationProcessor::SolveEquation(OXANumber& result_o)
{
    result_o = OXANumber();
    if (!myFirstToken)
        return Fail(kSyntaxFault);
    EqTokenListEntry* first = myFirstToken;
    EqTokenListEntry* last = myLastToken;
    const OXAAPI_Status status = ProcessTokenList(first, last);
    if (status != kOXAStatusSuccess)
        return status;
    if (first != last || first->token.type != kMathTokenTypeNumber)
        return Fail(kSyntaxFault);
    result_o = first->token.value;
    return kOXAStatusSuccess;
}

OXAAPI_Status OXAMathEquationProcessor::ProcessTokenList(EqTokenListEntry*& first_io, EqTokenListEntry*& last_io)
{
    // 1. Groups: each becomes the number of its inner range.
    for (EqTokenListEntry* entry = first_io; first_io != last_io; entry = entry->nextToken) {
        if (entry->token.type == kMathTokenTypeGroupOpen) {
            EqTokenListEntry* close = entry->token.associatedGroupToken;
            if (!close || close->previousToken == entry)
                return Fail(kSyntaxFault); // "()" holds nothing
            EqTokenListEntry* innerFirst = entry->nextToken;
            EqTokenListEntry* innerLast = close->previousToken;
            const OXAAPI_Status status = ProcessTokenList(innerFirst, innerLast);
            if (status != kOXAStatusSuccess)
                return status;
            if (innerFirst != innerLast || innerFirst->token.type != kMathTokenTypeNumber)
                return Fail(kSyntaxFault);
            entry->token.type = kMathTokenTypeNumber;
            entry->token.value = innerFirst->token.value;
            entry->token.associatedGroupToken = nullptr;
            RemoveToken(innerFirst);
            if (close == last_io)
                last_io = entry;
            RemoveToken(close);
        }
        if (entry == last_io)
            break;
    }
    if (first_io == last_io)
        return first_io->token.type == kMathTokenTypeNumber ? kOXAStatusSuccess : Fail(kSyntaxFault);

    // 2. Signs: a "+" or "-" first or after another operator takes the number after it.
    for (EqTokenListEntry* entry = first_io;; entry = entry->nextToken) {
        const bool atStart = entry == first_io;
        if (entry->token.type == kMathTokenTypeOperator && IsSumOperator(OperatorOf(entry))
            && (atStart || entry->previousToken->token.type == kMathTokenTypeOperator)) {
            EqTokenListEntry* number = entry == last_io ? nullptr : entry->nextToken;
            if (!number || number->token.type != kMathTokenTypeNumber)
                return Fail(kSyntaxFault);
            entry->token.value = number->token.value;
            if (OperatorOf(entry) == '-')
                entry->token.value.Negate();
            entry->token.type = kMathTokenTypeNumber;
            if (number == last_io)
                last_io = entry;
            RemoveToken(number);
        }
        if (entry == last_io)
            break;
    }
    if (first_io == last_io)
        return kOXAStatusSuccess;

    // 3. Powers, 4. products, 5. sums: each a walk from left to right over
    // number, operator, number, ... that folds the operators of its level
    // into the number before them.
    for (int pass = 3; pass <= 5 && first_io != last_io; ++pass) {
        EqTokenListEntry* left = first_io;
        while (left != last_io) {
            EqTokenListEntry* op = left->nextToken;
            EqTokenListEntry* right = op == last_io ? nullptr : op->nextToken;
            if (left->token.type != kMathTokenTypeNumber || op->token.type != kMathTokenTypeOperator || !right
                || right->token.type != kMathTokenTypeNumber)
                return Fail(kSyntaxFault);
            const char symbol = OperatorOf(op);
            const bool ofThisPass = pass == 3 ? symbol == '^' : pass == 4 ? IsProductOperator(symbol)
                                                                          : IsSumOperator(symbol);
            if (!ofThisPass) {
                left = right;
                continue;
            }
            const bool done = pass == 3 ? Power(left->token.value, right->token.value)
                                        : Combine(left->token.value, symbol, right->token.value);
            if (!done)
                return kOXAStatusInvalidParameterValue;
            if (right == last_io)
                last_io = left;
            RemoveToken(op);
            RemoveToken(right);
        }
    }
    return first_io == last_io ? kOXAStatusSuccess : Fail(kSyntaxFault);
}

// Overflow: the number class refuses a result past the integer room, leaves
// the left operand as it was and complains on standard error. Where the
// operands' integer digits leave room for doubt, the result is first set
// against the largest number (all nines) by operations that cannot
// overflow themselves; an unchanged left operand whose change was certain
// remains the last check.
OXANumber OXAMathEquationProcessor::Largest() const
{
    std::string nines(static_cast<std::string::size_type>(GetIntegerRoom()), '9');
    if (myScale > 0)
        nines += "." + std::string(static_cast<std::string::size_type>(myScale), '9');
    OXANumber largest = NewNumber();
    largest.AssignString(nines.c_str());
    return largest;
}

bool OXAMathEquationProcessor::Add(OXANumber& left_io, OXANumber const& right_i, bool subtract_i)
{
    if (right_i.IsZero())
        return true;
    const int room = GetIntegerRoom();
    const bool mayOverflow = std::max(IntegerDigits(left_io), IntegerDigits(right_i)) >= room;
    const bool sameSign = left_io.IsNegative() == (right_i.IsNegative() != subtract_i);
    if (mayOverflow && sameSign && !left_io.IsZero()) {
        OXANumber headroom = Largest();
        headroom -= right_i.abs();
        if (left_io.abs().CompareValue(headroom) > 0) {
            Fail(kOverflow);
            return false;
        }
    }
    const OXANumber before(left_io);
    if (subtract_i)
        left_io -= right_i;
    else
        left_io += right_i;
    if (mayOverflow && left_io.CompareValue(before) == 0) {
        Fail(kOverflow);
        return false;
    }
    return true;
}

bool OXAMathEquationProcessor::Multiply(OXANumber& left_io, OXANumber const& right_i)
{
    if (left_io.IsZero() || right_i.IsZero()) {
        left_io *= right_i;
        return true;
    }
    const int digits = IntegerDigits(left_io) + IntegerDigits(right_i);
    const int room = GetIntegerRoom();
    if (digits - 1 > room) {
        Fail(kOverflow);
        return false;
    }
    if (digits > room) {
        // Both have integer digits here, so the quotient fits.
        OXANumber limit = Largest();
        limit /= right_i.abs();
        if (left_io.abs().CompareValue(limit) > 0) {
            Fail(kOverflow);
            return false;
        }
    }
    const OXANumber before(left_io);
    left_io *= right_i;
    if (digits > room && left_io.CompareValue(before) == 0 && right_i.CompareValue(OXANumber(OXANumber::k_1)) != 0) {
        Fail(kOverflow);
        return false;
    }
    return true;
}

bool OXAMathEquationProcessor::Divide(OXANumber& left_io, OXANumber const& right_i)
{
    if (right_i.IsZero()) {
        Fail(kDivisionByZero);
        return false;
    }
    // The quotient has at most the dividend's integer digits plus those the
    // divisor's leading fraction zeros add (the scale at most).
    const int room = GetIntegerRoom();
    const bool mayOverflow =
        !left_io.IsZero() && IntegerDigits(right_i) == 0 && IntegerDigits(left_io) + myScale >= room;
    if (mayOverflow) {
        // Below one, the divisor makes the product smaller: it fits.
        OXANumber limit = Largest();
        limit *= right_i.abs();
        if (left_io.abs().CompareValue(limit) > 0) {
            Fail(kOverflow);
            return false;
        }
    }
    const OXANumber before(left_io);
    left_io /= right_i;
    if (mayOverflow && left_io.CompareValue(before) == 0 && right_i.CompareValue(OXANumber(OXANumber::k_1)) != 0) {
        Fail(kOverflow);
        return false;
    }
    return true;
}

bool OXAMathEquationProcessor::Combine(OXANumber& left_io, char operator_i, OXANumber const& right_i)
{
    switch (operator_i) {
    case '+':
        return Add(left_io, right_i, false);
    case '-':
        return Add(left_io, right_i, true);
    case '*':
        return Multiply(left_io, right_i);
    case '/':
        return Divide(left_io, right_i);
    case '\\': {
        // The integer quotient is no larger than the quotient, whose check
        // covers it.
        OXANumber quotient(left_io);
        if (!Divide(quotient, right_i))
            return false;
        left_io.DivideNoRemainder(right_i);
        return true;
    }
    case '%': {
        // The number class finds the remainder through the integer quotient,
        // and gets it wrong when that quotient does not fit: refused the
        // same way.
        OXANumber quotient(left_io);
        if (!Divide(quotient, right_i))
            return false;
        left_io %= right_i;
        left_io.SetLengthAndScale(myPrecision, myScale);
        return true;
    }
    default:
        Fail(kSyntaxFault);
        return false;
    }
}

// The base to the integer part of the exponent (a negative one takes the
// reciprocal first), by squaring, each step rounded to the scale and
// checked. An integer part past the 32-bit range is cut to the largest
// exponent of the same parity: the result is then 0, 1, -1 or an overflow,
// as it would be.
bool OXAMathEquationProcessor::Power(OXANumber& base_io, OXANumber const& exponent_i)
{
    OXANumber whole(exponent_i);
    whole.SetLengthAndScale(myPrecision, myScale);
    OXANumber integerPart(whole);
    integerPart.DivideNoRemainder(OXANumber(OXANumber::k_1));
    const bool negative = integerPart.IsNegative();
    OXANumber magnitude = integerPart.abs();
    unsigned int remaining;
    if (magnitude.CompareValue(OXANumber(INT_MAX)) > 0) {
        const OXAString digits = magnitude.GetStringRepresentation();
        const bool odd = (digits.GetAt(digits.GetLength() - 1) - '0') % 2 != 0;
        remaining = odd ? INT_MAX : INT_MAX - 1;
    } else {
        remaining = static_cast<unsigned int>(static_cast<int>(magnitude));
    }
    OXANumber one = NewNumber();
    one.AssignString(OXANumber::k_1);
    // Without integer room (precision equal to scale) 1 is no value: a power
    // of 0 and a reciprocal overflow rather than give a null number.
    if (remaining == 0) {
        if (one.IsNull()) {
            Fail(kOverflow);
            return false;
        }
        base_io = one;
        return true;
    }
    OXANumber base(base_io);
    if (negative) {
        if (base_io.IsZero()) {
            Fail(kDivisionByZero);
            return false;
        }
        if (one.IsNull()) {
            Fail(kOverflow);
            return false;
        }
        base = one;
        if (!Divide(base, base_io))
            return false;
    }
    // The first factor starts the result, so that 1 need not be a value.
    OXANumber result;
    bool started = false;
    while (true) {
        if (remaining % 2 != 0) {
            if (!started)
                result = base;
            else if (!Multiply(result, base))
                return false;
            started = true;
        }
        remaining /= 2;
        if (remaining == 0)
            break;
        // Past one in size the next square cannot be needed without
        // overflowing the result as well.
        if (!Multiply(base, base))
            return false;
    }
    base_io = result;
    return true;
}
