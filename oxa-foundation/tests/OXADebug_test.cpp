/*
 * Pins the text the debug macros write to standard error and what happens to the process: failed
 * assertions and unexpected states end it, while a warning returns to its caller.
 */
#include "OXADebug.h"

#include <gtest/gtest.h>

TEST(OXADebug, UnitPathOfSourceAndHeader)
{
    // A source file keeps "src/" and loses its extension, a header keeps the project folder as
    // well, and a bare file name gets "src/" put before it.
    struct { const char* file; const char* unit; } cases[] = {
        {"/x/oxa-foundation/src/OXAString.cpp", "src/OXAString"},
        {"/x/oxa-foundation/include/TOXAArray.h", "oxa-foundation/include/TOXAArray"},
        {"OXABuffer.cpp", "src/OXABuffer"},
    };
    for (auto& c : cases) {
        char buffer[256];
        EXPECT_STREQ(c.unit, OXAUnitPathOfSourceFile(c.file, buffer, sizeof buffer)) << c.file;
    }
}

TEST(OXADebugDeathTest, ReportsAndAborts)
{
    // The macros print the expression as written, so renaming this variable changes the expected
    // message.
    void* newBufferData = nullptr;
    EXPECT_DEATH(OXA_ASSERT_POINTER(newBufferData),
                 "^\tFILE: \"src/OXADebug_test\"\nNULL POINTER ASSERTION: newBufferData\n");
    int offset_i = 3, length = 2;
    EXPECT_DEATH(OXA_ASSERT_STATE(offset_i < length), "STATE ASSERTION FAILURE: offset_i < length\n");
    EXPECT_DEATH(OXA_UNEXPECTED_STATE("ordered array out-of-bounds access!!!"),
                 "UNEXPECTED STATE: \"ordered array out-of-bounds access!!!\"\n");
}

TEST(OXADebug, WarningCarriesOn)
{
    testing::internal::CaptureStderr();
    OXA_STATE_WARNING("!IsLoaded()");
    std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ("\tFILE: \"src/OXADebug_test\"\nSTATE WARNING: !IsLoaded()\n", text);
}
