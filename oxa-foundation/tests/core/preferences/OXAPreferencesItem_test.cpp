/*
 * Exercises a single preferences item that carries a name, a default and a current value. The
 * typed constructors and setters turn what they get into text, and the typed reads parse that text
 * again, so the tests compare exact strings as well as parsed results. The two helpers fetch the
 * current and default text, which start out equal and part once a value is set.
 */
#include "OXAPreferencesItem.h"

#include <gtest/gtest.h>

namespace {

OXAString ValueOf(const OXAPreferencesItem& item_i)
{
    OXAString value;
    item_i.GetValue(value);
    return value;
}

OXAString DefaultOf(const OXAPreferencesItem& item_i)
{
    OXAString value;
    item_i.GetDefaultValue(value);
    return value;
}

} // namespace

TEST(OXAPreferencesItem, TypedDefaultsAreStoredAsText)
{
    // Both texts must match right after construction. A double is formatted: 1.5 gains a leading
    // space and 123.456 is rounded to "123.5", whereas OXANumber("-12.5") keeps its digits.
    struct {
        OXAPreferencesItem item;
        const char* text;
    } cases[] = {
        {OXAPreferencesItem("a", "plain"), "plain"},
        {OXAPreferencesItem("a", OXAString("string")), "string"},
        {OXAPreferencesItem("a", true), "yes"},
        {OXAPreferencesItem("a", false), "no"},
        {OXAPreferencesItem("a", OXAUInt32(0)), "0"},
        {OXAPreferencesItem("a", OXAUInt32(4294967295u)), "4294967295"},
        {OXAPreferencesItem("a", OXASInt32(-42)), "-42"},
        {OXAPreferencesItem("a", 1.5), " 1.5"},
        {OXAPreferencesItem("a", 123.456), "123.5"},
        {OXAPreferencesItem("a", OXANumber("-12.5")), "-12.5"},
    };
    for (auto& c : cases) {
        EXPECT_STREQ(c.text, ValueOf(c.item).GetCStringAccess());
        EXPECT_STREQ(c.text, DefaultOf(c.item).GetCStringAccess());
    }
}

TEST(OXAPreferencesItem, BooleanReadIsTheTruthTest)
{
    struct {
        const char* text;
        bool value;
    } cases[] = {{"yes", true}, {"YES", true}, {"y", true},  {"On", true},   {"1", true},  {"true", true},
                 {"T", true},   {"no", false}, {"", false},  {"2", false},   {"yes ", false}, {"off", false}};
    OXAPreferencesItem item("flag", false);
    for (auto& c : cases) {
        item.SetValue(c.text);
        // Starting from the opposite answer makes a read that stores nothing fail.
        bool value = !c.value;
        item.GetValue(value);
        EXPECT_EQ(c.value, value) << c.text;
    }
    item.SetValue(true);
    EXPECT_STREQ("yes", ValueOf(item).GetCStringAccess());
    item.SetValue(false);
    EXPECT_STREQ("no", ValueOf(item).GetCStringAccess());
}

TEST(OXAPreferencesItem, UnsignedReadParsesLeadingDigits)
{
    // Text without digits reads as 0, not as the default 5, leading blanks are skipped, and "-1"
    // wraps to the largest 32-bit value.
    struct {
        const char* text;
        OXAUInt32 value;
    } cases[] = {{"12abc", 12}, {"abc", 0}, {"", 0}, {"  7 ", 7}, {"-1", 0xFFFFFFFFu}, {"4294967295", 0xFFFFFFFFu}};
    OXAPreferencesItem item("count", OXAUInt32(5));
    for (auto& c : cases) {
        item.SetValue(c.text);
        // 99 is neither the default nor an expected result, so an untouched variable shows up.
        OXAUInt32 value = 99;
        item.GetValue(value);
        EXPECT_EQ(c.value, value) << c.text;
    }
    item.SetValue(OXAUInt32(1000));
    EXPECT_STREQ("1000", ValueOf(item).GetCStringAccess());
    EXPECT_STREQ("5", DefaultOf(item).GetCStringAccess()) << "setting never touches the default";
}

TEST(OXAPreferencesItem, NameKeepsItsCaseAndMatchesInAny)
{
    OXAPreferencesItem item("disableAllModules", false);
    EXPECT_STREQ("disableAllModules", item.GetName().GetCStringAccess());
    EXPECT_TRUE(item.IsNamed(OXAStringID("DISABLEALLMODULES", kOXAIgnoreCase)));
    EXPECT_FALSE(item.IsNamed(OXAStringID("disableAllModule", kOXAIgnoreCase)));
}

TEST(OXAPreferencesItem, AssignmentCopiesNameDefaultAndValue)
{
    OXAPreferencesItem source("source", "default");
    source.SetValue("current");
    OXAPreferencesItem target("target", "other");
    target = source;
    EXPECT_STREQ("source", target.GetName().GetCStringAccess());
    EXPECT_STREQ("default", DefaultOf(target).GetCStringAccess());
    EXPECT_STREQ("current", ValueOf(target).GetCStringAccess());
}

TEST(OXAPreferencesItem, LineHoldsTheValueNotTheDefault)
{
    OXAPreferencesItem item("validDomains", "*");
    EXPECT_STREQ("\t\t\tvalidDomains=\"*\"\n", item.GetStringRepresentation(3).GetCStringAccess());
    // Quotes inside the value are written as they are, so the line ends in two of them. The
    // argument is the number of leading tabs.
    item.SetValue("say \"hi\"");
    EXPECT_STREQ("validDomains=\"say \"hi\"\"\n", item.GetStringRepresentation(0).GetCStringAccess());
}
