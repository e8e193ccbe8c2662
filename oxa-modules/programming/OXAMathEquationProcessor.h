// OXAMathEquationProcessor: reads an arithmetic equation into a token list
// and reduces it to one OXANumber.
//
// Reading (ProcessEquation) accepts digits and "." (numbers), the operators
// + - * / \ % ^ and parentheses; every other character is ignored and joins
// the digits on both sides of it ("1 000" is 1000, "1,5" is 15). "+" and "-"
// are accepted anywhere; another operator where an operand is expected, "("
// after a number or ")", a digit after ")", an unbalanced ")", an operator
// last, an open group at the end and an equation without tokens are
// malformed ('MIFt').
//
// Reduction (SolveEquation) runs five passes over each range, tightest
// first: groups, signs, "^" (left to right, integer part of the exponent),
// then * / \ %, then + -. A sign binds tighter than "^" (-2^2 is 4); a second
// sign in a row fails here, not while reading. Every number and every
// intermediate has the processor's precision and scale, each operation
// rounding to the scale.
//
// Unlike the number class, the processor never lets a division by zero or
// an overflow pass as a value: it fails with 'MIPV' and GetFault says why.
//
// Ownership: the processor owns its token list (freed by EmptyTokenList and
// on destruction); entries come from a pool of its own, so that a long
// equation costs no allocation per token. One thread at a time; nothing is
// shared between objects.
#ifndef OXAMATHEQUATIONPROCESSOR_H
#define OXAMATHEQUATIONPROCESSOR_H

#include "OXAModuleAPI.h"
#include "OXANumber.h"
#include "OXAObject.h"
#include "OXAString.h"

#include <deque>
#include <string>

constexpr OXAUInt8 kMathTokenTypeNumber = 1;
constexpr OXAUInt8 kMathTokenTypeOperator = 2;
constexpr OXAUInt8 kMathTokenTypeGroupOpen = 4;
constexpr OXAUInt8 kMathTokenTypeGroupClose = 8;

struct EqTokenListEntry;

struct EquationToken
{
    OXAUInt8 type = 0;
    char symbol = 0;   // the operator or parenthesis; 0 for a number
    OXANumber value;
    // For a parenthesis, the entry of its partner; otherwise null.
    EqTokenListEntry* associatedGroupToken = nullptr;
};

struct EqTokenListEntry
{
    EqTokenListEntry* nextToken = nullptr;
    EqTokenListEntry* previousToken = nullptr;
    EquationToken token;
};

class OXAMathEquationProcessor : public OXAObject
{
public:
    // Why a reduction failed.
    enum Fault {
        kNoFault,
        kSyntaxFault,       // a sign without a number after it, and the like
        kDivisionByZero,    // "/", "\" or "%" by zero, or zero to a negative power
        kOverflow           // a number or a result past the integer room
    };

    // Groups nested deeper than this are refused while reading, so that the
    // recursive reduction stays well inside a thread's stack.
    static constexpr int kMaximumGroupDepth = 256;

    // Every number gets this precision (1 to 100) and scale (0 to it).
    OXAMathEquationProcessor(int const& precision_i, int const& scale_i);
    ~OXAMathEquationProcessor() override;
    OXAMathEquationProcessor(const OXAMathEquationProcessor&) = delete;
    OXAMathEquationProcessor& operator=(const OXAMathEquationProcessor&) = delete;

    // Builds the token list: 0, 'MIFt' for a malformed equation (the list
    // is then emptied), or 'MIPV' with kOverflow for a number whose integer
    // part does not fit.
    OXAAPI_Status ProcessEquation(OXAString const& equation_i);

    // Reduces the whole list: 0 and the one remaining value, or a status
    // ('MIFt' for a syntax fault, 'MIPV' for a division by zero or an
    // overflow) with the result null.
    OXAAPI_Status SolveEquation(OXANumber& result_o);

    // Reduces the range between the two entries (both included) to one number
    // token; the references follow the range's ends as tokens are removed.
    OXAAPI_Status ProcessTokenList(EqTokenListEntry*& first_io, EqTokenListEntry*& last_io);

    // The opening parenthesis of a closing one, or null.
    static EqTokenListEntry* FindAssociatedOpenGroupToken(EqTokenListEntry const* close_i);

    void EmptyTokenList();

    Fault GetFault() const { return myFault; }
    // The integer digits a number may have.
    int GetIntegerRoom() const { return myPrecision - myScale; }

private:
    EqTokenListEntry* AppendToken(OXAUInt8 type_i, char character_i);
    void RemoveToken(EqTokenListEntry* entry_i);
    // The characters of the number being read (ignored characters between
    // them left out) become its value.
    bool FinishNumber(EqTokenListEntry* entry_i);
    OXAAPI_Status Fail(Fault fault_i);
    OXANumber NewNumber() const;
    // The largest number of the precision and scale: all nines.
    OXANumber Largest() const;

    // Each combines left_io with right_i in place; false after recording a
    // fault (left_io is then undefined).
    bool Add(OXANumber& left_io, OXANumber const& right_i, bool subtract_i);
    bool Multiply(OXANumber& left_io, OXANumber const& right_i);
    bool Divide(OXANumber& left_io, OXANumber const& right_i);
    bool Combine(OXANumber& left_io, char operator_i, OXANumber const& right_i);
    bool Power(OXANumber& base_io, OXANumber const& exponent_i);

    OXAString myEquation;
    std::deque<EqTokenListEntry> myTokenPool;
    std::string myNumberText;
    EqTokenListEntry* myFirstToken = nullptr;
    EqTokenListEntry* myLastToken = nullptr;
    int myPrecision;
    int myScale;
    Fault myFault = kNoFault;
};

#endif
