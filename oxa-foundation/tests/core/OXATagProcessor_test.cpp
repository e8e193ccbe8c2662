#include "OXAPageTestSupport.h"

#include "OXATagProcessor.h"

#include <gtest/gtest.h>

namespace {

struct PageCase
{
    const char* what;
    std::string page;
    std::string body;
};

class OXATagProcessorTest : public ::testing::Test, public PageFixture
{
protected:
    void ExpectBodies(const std::vector<PageCase>& cases_i)
    {
        for (const PageCase& c : cases_i)
            EXPECT_EQ(Body(c.page), c.body) << c.what;
    }
};

TEST_F(OXATagProcessorTest, BuiltInTags)
{
    ExpectBodies({
        {"empty page", "", "\r\n"},
        {"no engine tags", "<p class=x>plain</p> <br/> text\r\n", "<p class=x>plain</p> <br/> text\r\n"},
        {"stop", "a<oxaStop>b<oxaX>x</oxaX><i>c</i><oxaAbort>", "ab<i>c</i>"},
        {"abort", "before<oxaAbort>after<oxaStop>", "before"},
        {"letter case of names", "<OXASTOP>x<OxaAbort>y", "xy"},
        {"do not process", "<oxaDoNotProcess>\r\n\t <oxaStop> {oxaAbort} \t\r\n</oxaDoNotProcess>!",
         "<oxaStop> {oxaAbort}!"},
        {"do not process without closing tag", "a<oxaDoNotProcess>b", "ab"},
        {"stray closing tag", "a</oxaX>b", "a</oxaX>b"},
        {"unregistered tag with body", "<oxaX a=\"1\">in<b>side</b><oxaStop></oxaX>after<oxaY>", "after"},
        {"no error to report", "[<oxaGetErrorParameter name=\"type\">]", "[]"},
    });
}

} // namespace
