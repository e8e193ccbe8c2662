/*
 * Checks how a source string is cut at a separator into tokens, including empty pieces, separators
 * of several characters and matching that ignores case. The table test goes through Tokens, which
 * copies each token out by count and index so that a whole result compares as one vector. The
 * later tests cover indexes past the count, a second Tokenize on the same object, and copies that
 * outlive the original's contents.
 */
#include "OXATokenizedString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(const OXATokenizedString& tokens_i)
{
    std::vector<std::string> tokens;
    for (OXAUInt32 i = 0; i < tokens_i.GetTokenCount(); ++i) {
        OXAString token = tokens_i.GetToken(i);
        // The length is passed along, so the comparison covers the whole token and not just the
        // part before a null byte.
        tokens.emplace_back(token.GetCStringAccess(), token.GetLength());
    }
    return tokens;
}

} // namespace

TEST(OXATokenizedString, Splits)
{
    // A separator at either end yields an empty token there, but an empty source or an empty
    // separator yields no tokens at all.
    struct {
        const char* source;
        const char* separator;
        OXAUInt32 options;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a,b,,c", ",", 0, {"a", "b", "", "c"}},
        {"abc", ",", 0, {"abc"}},
        {",a,", ",", 0, {"", "a", ""}},
        {",", ",", 0, {"", ""}},
        {"aXXbxxc", "xx", kOXAIgnoreCase, {"a", "b", "c"}},
        {"aXXbxxc", "xx", 0, {"aXXb", "c"}},
        {"x\x80y", "\x8A", kOXAIgnoreCase, {"x", "y"}}, // Mac OS Roman: A-umlaut, a-umlaut
        {"aXXbxxc", "xx", kOXASearchBackward, {"aXXb", "c"}}, // only bit 0 counts
        {"a--b---c", "--", 0, {"a", "b", "-c"}},               // no overlap, left to right
        {"one\r\ntwo\r\n", "\r\n", 0, {"one", "two", ""}},
        {"abc", "abcd", 0, {"abc"}},
        {"", ",", 0, {}},
        {"abc", "", 0, {}},
    };
    for (auto& c : cases) {
        OXATokenizedString tokens(c.source, c.separator, c.options);
        EXPECT_EQ(c.tokens, Tokens(tokens)) << '"' << c.source << "\" at \"" << c.separator << '"';
    }
}

TEST(OXATokenizedString, IndexPastTheCountGivesTheEmptyString)
{
    OXATokenizedString none("", ",");
    EXPECT_EQ(0u, none.GetTokenCount());
    EXPECT_TRUE(none.GetToken(0).IsEmpty());

    OXATokenizedString tokens("a,b", ",");
    EXPECT_TRUE(tokens.GetToken(2).IsEmpty());
    EXPECT_TRUE(tokens[kOXAToEnd].IsEmpty());
    EXPECT_STREQ("b", tokens[1].GetCStringAccess());
}

TEST(OXATokenizedString, TokenizeAgainReplacesTheTokens)
{
    OXATokenizedString tokens("a,b,c", ",");
    tokens.Tokenize("x;y", ";");
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), Tokens(tokens));
    // An empty source must still clear the earlier x and y.
    tokens.Tokenize("", ";");
    EXPECT_EQ(0u, tokens.GetTokenCount());
}

TEST(OXATokenizedString, CopiesAndEmpty)
{
    OXATokenizedString original("a/b", "/");
    OXATokenizedString copy(original);
    // Emptying the original first shows that the copy does not depend on it.
    original.Empty();
    EXPECT_EQ(0u, original.GetTokenCount());
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Tokens(copy));

    OXATokenizedString assigned;
    assigned = copy;
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Tokens(assigned));
}
