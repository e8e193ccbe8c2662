// The system's one maker of session tokens: the token tags of the essentials
// module, the shopping basket and the quiz module all take theirs from here,
// so a token made by one is accepted by the others.
//
// A token is 128 bits from the operating system's generator
// (OXARandomNumber::GetRandomBytes) written in radix 36 with the digits "0"
// to "9" and "A" to "Z", without leading zeros: at most 25 characters, the
// size of a stored token field. Nothing in it comes from the client's
// address, the page, the clock or a counter, so one token tells nothing of
// another.
//
// Thread safety: both functions keep no state and may run on any thread.
#ifndef OXASESSIONTOKEN_H
#define OXASESSIONTOKEN_H

#include "OXAString.h"
#include "OXATypes.h"

// Every character a token may hold.
constexpr char kOXASessionTokenAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The longest token: 36^25 > 2^128.
constexpr OXAUInt32 kOXASessionTokenMaximumLength = 25;

// A new token.
OXAString OXAGenerateSessionToken();
// True for a text that is not empty and holds only characters of the
// alphabet: one a page may carry on into its links.
bool OXAIsSessionToken(const OXAString& text_i);

#endif
