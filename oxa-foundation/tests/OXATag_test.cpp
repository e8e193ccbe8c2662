/*
 * Checks that a tag compares and numbers its name without regard to letter case, while the name
 * itself comes back exactly as it was given.
 */
#include "OXATag.h"

#include <gtest/gtest.h>

TEST(OXATag, LetterCaseIsIgnoredButKept)
{
    OXATag lower("oxaIf");
    OXATag upper(OXAString("OXAIF"));
    EXPECT_TRUE(lower == upper);
    EXPECT_FALSE(lower != upper);
    EXPECT_EQ(lower.GetID(), upper.GetID());
    EXPECT_STREQ("oxaIf", lower.GetName().GetCStringAccess());
    EXPECT_STREQ("OXAIF", static_cast<OXAString>(upper).GetCStringAccess());

    EXPECT_TRUE(lower != OXATag("oxaElse"));
}

TEST(OXATag, IdentifierIsTheCaseInsensitiveOne)
{
    struct {
        const char* name;
        OXAUInt32 id;
    } cases[] = {{"abc", 0x359A672F}, {"ABC", 0x359A672F}, {"", 0xFFFFFFFF}};
    for (auto& c : cases)
        EXPECT_EQ(c.id, OXATag(c.name).GetID()) << c.name;

    // A tag built without a name still has an identifier, 0xFFFFFFFF rather than zero.
    OXATag empty;
    EXPECT_EQ(0xFFFFFFFFu, empty.GetID());
    EXPECT_TRUE(empty.GetName().IsEmpty());
}

TEST(OXATag, CopiesKeepNameAndIdentifier)
{
    OXATag original("oxaLoop");
    OXATag copy(original);
    OXATag assigned;
    assigned = original;
    // Copy construction and assignment face the same checks, so neither may drop the original's
    // spelling.
    for (const OXATag* tag : {&copy, &assigned}) {
        EXPECT_TRUE(*tag == original);
        EXPECT_STREQ("oxaLoop", tag->GetName().GetCStringAccess());
    }
}
