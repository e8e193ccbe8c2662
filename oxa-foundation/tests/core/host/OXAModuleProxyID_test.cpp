// Alone in its program: the identifiers count from the first proxy a
// process makes.
#include "OXAModuleHostTestSupport.h"

#include <gtest/gtest.h>

namespace {

class OXAModuleProxyIDTest : public OXAModuleHostTest
{
};

TEST_F(OXAModuleProxyIDTest, FirstProxyOfAProcessHasIdentifierOne)
{
    OXAModuleProxy first(Core(), Manager(), OXAFileSpecification("/nowhere/a.so"));
    OXAModuleProxy second(Core(), Manager(), OXAFileSpecification("/nowhere/b.so"));
    EXPECT_EQ(1u, first.GetID());
    EXPECT_EQ(2u, second.GetID());
}

} // namespace
