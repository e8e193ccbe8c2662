// oxaList through the real host: each mode on lists kept in page variables
// and in site variables, the stored form (shared with oxaGet and oxaSet),
// the orders and the refusals of bad input.
#include "EssentialsModule.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One row of a table for Check: a page source and the whole body it must give. Since the whole
// body is compared, a mode that should write nothing fails its row if it writes even one stray
// character.
struct PageCase
{
    // Printed only when the row fails, to tell it from its neighbours.
    const char* name;
    std::string page;
    std::string body;
};

// A page list "c" of b, A, 10, 9, made before each case.
const std::string kMake = "<oxaList name=\"c\" mode=\"fromString\" string=\"b,A,10,9\">";

// GoogleTest builds a new fixture object for each test, so a test starts with its own host, while
// all pages run within one test share that host. SiteListsLastAcrossPages depends on this sharing.
class EssentialsListTagTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no page runs on a host without
    // the module.
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    // The rows run in order on one host, each as a page of its own. EXPECT_EQ rather than
    // ASSERT_EQ lets the remaining rows run after one fails.
    void Check(const std::vector<PageCase>& cases_i)
    {
        for (const auto& c : cases_i)
            EXPECT_EQ(c.body, Body(c.page)) << c.name << ": " << c.page;
    }

    OXAModuleTestHost myHost;
};

// Positions count from 1 in both directions: in b,A,10,9 index 4 reads 9, searching for 10 gives
// 3, and 0 means not found. Item text is compared with its letter case, so "a" does not find "A",
// while the list's name is found as "C" too.
TEST_F(EssentialsListTagTest, ReadingModes)
{
    // The table row pins the sequence of order and length. Reversing b,A,10,9 gives 9,10,A,b and
    // the first two are 9 and 10; cutting to two items before reversing would give A and b. A
    // length of 0 is a real limit that gives no items, unlike leaving it out, which gives them
    // all.
    Check({
        {"length", kMake + "<oxaList name=\"c\" mode=\"getLength\">", "4"},
        {"length of no list", "<oxaList name=\"none\" mode=\"GETLENGTH\">", "0"},
        {"get from 1", kMake + "<oxaList name=\"c\" mode=\"get\" index=\"1\">|<oxaList name=\"C\" mode=\"get\" "
                               "index=\"4\">",
         "b|9"},
        {"get past the end", kMake + "[<oxaList name=\"c\" mode=\"get\" index=\"5\" defaultValue=\"d\">]", "[d]"},
        {"search", kMake + "<oxaList name=\"c\" mode=\"search\" value=\"10\">", "3"},
        {"search exact", kMake + "<oxaList name=\"c\" mode=\"search\" value=\"a\">", "0"},
        {"to string", kMake + "<oxaList name=\"c\" mode=\"toString\">", "b,A,10,9"},
        {"to string escaped delimiter", kMake + "<oxaList name=\"c\" mode=\"toString\" delimiter=\"\\n\">",
         "b\nA\n10\n9"},
        {"to string of no list", "[<oxaList name=\"none\" mode=\"toString\" defaultValue=\"empty\">]", "[empty]"},
        {"first items", kMake + "<oxaList name=\"c\" mode=\"toString\" length=\"2\">", "b,A"},
        {"no items", kMake + "[<oxaList name=\"c\" mode=\"toString\" length=\"0\">]", "[]"},
        {"row", kMake + "<oxaList name=\"c\" mode=\"toRow\" length=\"2\">", "<tr><td>b</td><td>A</td></tr>"},
        {"header row", kMake + "<oxaList name=\"c\" mode=\"toRow\" length=\"1\" tableType=\"TH\">",
         "<tr><th>b</th></tr>"},
        {"table", kMake + "<oxaList name=\"c\" mode=\"toTable\" order=\"reverse\" length=\"2\">",
         "<table>\r\n<tr><td>9</td></tr>\r\n<tr><td>10</td></tr>\r\n</table>"},
        {"empty table", "<oxaList name=\"none\" mode=\"toTable\">", "<table>\r\n</table>"},
    });
}

// Most rows change the list and then read it back on the same page, because push, set and
// fromString write nothing themselves. Only pop writes, giving the last item as it removes it.
TEST_F(EssentialsListTagTest, ChangingModes)
{
    // An empty item and an empty list are kept apart: pushing "" gives length 1, "x;;y" split at
    // ";" gives 3, but fromString with "" gives 0. The row that pops "n" follows one that pushed
    // to "n" on an earlier page and still finds nothing, so a page list ends with its page.
    Check({
        {"push", kMake + "<oxaList name=\"c\" mode=\"push\" value=\"x\"><oxaList name=\"c\" mode=\"toString\">",
         "b,A,10,9,x"},
        {"push to a new list", "<oxaList name=\"n\" mode=\"push\" value=\"\"><oxaList name=\"n\" mode=\"getLength\">",
         "1"},
        {"pop", kMake + "<oxaList name=\"c\" mode=\"pop\">|<oxaList name=\"c\" mode=\"toString\">", "9|b,A,10"},
        {"pop the empty list", "[<oxaList name=\"n\" mode=\"pop\" defaultValue=\"none\">]", "[none]"},
        {"set in place", kMake + "<oxaList name=\"c\" mode=\"set\" index=\"2\" value=\"a\">"
                                 "<oxaList name=\"c\" mode=\"toString\">",
         "b,a,10,9"},
        {"set one past the end", kMake + "<oxaList name=\"c\" mode=\"set\" index=\"5\" value=\"e\">"
                                         "<oxaList name=\"c\" mode=\"toString\">",
         "b,A,10,9,e"},
        {"from string again replaces",
         kMake + "<oxaList name=\"c\" mode=\"fromString\" string=\"x;;y\" delimiter=\";\">"
                 "<oxaList name=\"c\" mode=\"getLength\">",
         "3"},
        {"from the empty string", kMake + "<oxaList name=\"c\" mode=\"fromString\" string=\"\">"
                                          "<oxaList name=\"c\" mode=\"getLength\">",
         "0"},
    });
}

// In the stored form a percent sign becomes %25, a comma inside an item becomes %2C, and a comma
// follows each item. So "a,b" is stored as "a%2Cb,", "50%2C" as "50%252C," and the empty item as a
// lone ",", which together make the expected tail. For the same reason "red,," reads as two items,
// red and an empty one, and not three.
TEST_F(EssentialsListTagTest, AnyTextIsAnItem)
{
    // Commas and percent signs inside items, and an empty item, survive the
    // stored form; the value oxaGet reads is that form.
    Check({
        {"commas and percents",
         "<oxaList name=\"t\" mode=\"push\" value=\"a,b\"><oxaList name=\"t\" mode=\"push\" value=\"50%2C\">"
         "<oxaList name=\"t\" mode=\"push\" value=\"\">"
         "<oxaList name=\"t\" mode=\"toString\" delimiter=\"|\">#<oxaList name=\"t\" mode=\"get\" index=\"2\">#"
         "<oxaGet name=\"t\">",
         "a,b|50%2C|#50%2C#a%2Cb,50%252C,,"},
        // A list set by oxaSet, with or without the last comma.
        {"from oxaSet", "<oxaSet name=\"s\">red,green</oxaSet><oxaList name=\"s\" mode=\"getLength\">", "2"},
        {"from oxaSet, last comma", "<oxaSet name=\"s\">red,,</oxaSet><oxaList name=\"s\" mode=\"getLength\">", "2"},
    });
}

// The orders shape only what is written. The last row shows it: after a reversed toString, a plain
// one still gives b,A,10,9.
TEST_F(EssentialsListTagTest, Orders)
{
    // Alphabetical compares items as text, so 10 comes before 9 and digits before letters.
    // Numerical compares values, so 9 comes before 10, and b and A, which are no numbers, follow
    // in their list order.
    Check({
        {"default", kMake + "<oxaList name=\"c\" mode=\"toString\" order=\"default\">", "b,A,10,9"},
        {"reverse", kMake + "<oxaList name=\"c\" mode=\"toString\" order=\"reverse\">", "9,10,A,b"},
        {"alphabetical", kMake + "<oxaList name=\"c\" mode=\"toString\" order=\"Alphabetical\">", "10,9,A,b"},
        {"numerical, no numbers last", kMake + "<oxaList name=\"c\" mode=\"toString\" order=\"numerical\">",
         "9,10,b,A"},
        {"the list itself is unchanged",
         kMake + "<oxaList name=\"c\" mode=\"toString\" order=\"reverse\">|<oxaList name=\"c\" mode=\"toString\">",
         "9,10,A,b|b,A,10,9"},
    });
    // A set keeps one copy of each distinct result, so its size is the number of different orders
    // seen.
    std::set<std::string> orders;
    // Four items have 24 orders. With an even shuffle, 60 pages all giving the same one is
    // practically impossible, so the check below does not fail by chance.
    for (int page = 0; page < 60; ++page)
        orders.insert(Body(kMake + "<oxaList name=\"c\" mode=\"toString\" order=\"random\">"));
    EXPECT_GT(orders.size(), 1u) << "random gives more than one order";
    for (const auto& order : orders) {
        // Sorting the bytes into a multiset makes the comparison independent of order. A lost or
        // doubled item or delimiter still shows, because the counts must match: five item bytes
        // and three commas.
        std::multiset<char> bytes(order.begin(), order.end());
        EXPECT_EQ((std::multiset<char>{'b', 'A', '1', '0', '9', ',', ',', ','}), bytes) << order;
    }
}

// These pages form one sequence on one host, so their order matters: the list grows from x,y to
// x,y,it's and shrinks back to x,y. Scope and list name are given in mixed letter case on purpose
// of the same list.
TEST_F(EssentialsListTagTest, SiteListsLastAcrossPages)
{
    EXPECT_EQ("[]", Body("[<oxaList name=\"s\" scope=\"site\" mode=\"fromString\" string=\"x,y\">]"));
    EXPECT_EQ("[]", Body("[<oxaList name=\"s\" scope=\"SITE\" mode=\"push\" value=\"it's\">]"));
    EXPECT_EQ("x|y|it's", Body("<oxaList name=\"S\" scope=\"site\" mode=\"toString\" delimiter=\"|\">"));
    EXPECT_EQ("it's", Body("<oxaList name=\"s\" scope=\"site\" mode=\"pop\">"));
    // The stored form ends with a comma after the last item, which toString would not show.
    EXPECT_EQ("x,y,", Body("<oxaGet name=\"s\" scope=\"site\">"));
    EXPECT_EQ("0", Body("<oxaList name=\"s\" mode=\"getLength\">")) << "not a page list";
}

// Written items have "<" and "{" replaced so that they cannot start a tag. Only toRow also encodes
// ">" and "&", since its cells are HTML.
TEST_F(EssentialsListTagTest, WrittenItemsAreInertAndCellsEncoded)
{
    // A list that already holds request data, as if an earlier tag stored it.
    myHost.Request().pageVariables = {{"r", "<oxa x>&,{oxaStop},"}};
    // The request's variables are the starting point of each page, so the pop in the second row
    // does not shorten the list that the later rows read.
    Check({
        {"get", "<oxaList name=\"r\" mode=\"get\" index=\"1\">", "&lt;oxa x>&"},
        {"pop", "<oxaList name=\"r\" mode=\"pop\">", "&#123;oxaStop}"},
        {"to string", "<oxaList name=\"r\" mode=\"toString\">", "&lt;oxa x>&,&#123;oxaStop}"},
        {"cells", "<oxaList name=\"r\" mode=\"toRow\">", "<tr><td>&lt;oxa x&gt;&amp;</td><td>&#123;oxaStop}</td></tr>"},
    });
}

// The list has four items here, so index 6 is refused while 5, one past the end, appends in
// ChangingModes. A missing value is refused too, though an empty one is a valid item.
TEST_F(EssentialsListTagTest, BadInputIsRefusedWithWords)
{
    const struct
    {
        const char* tag;
        // Written as it appears in the page, with the tag's brackets and the quotes as entities.
        // The index "x<" shows that the refused value itself is encoded as well.
        const char* message;
    } cases[] = {
        {"<oxaList mode=\"get\">", "An &lt;oxaList&gt; tag was found but it is missing its &quot;name&quot; parameter."},
        {"<oxaList name=\"c\">", "An &lt;oxaList&gt; tag was found but it is missing its &quot;mode&quot; parameter."},
        {"<oxaList name=\"c\" mode=\"shuffle\">", "The value &quot;shuffle&quot; is an invalid mode value."},
        {"<oxaList name=\"c\" mode=\"get\" scope=\"world\">", "The value &quot;world&quot; is an invalid scope value."},
        {"<oxaList name=\"c\" mode=\"get\">",
         "An &lt;oxaList&gt; tag was found but it is missing its &quot;index&quot; parameter."},
        {"<oxaList name=\"c\" mode=\"get\" index=\"0\">", "The value &quot;0&quot; is an invalid position."},
        {"<oxaList name=\"c\" mode=\"get\" index=\"-1\">", "The value &quot;-1&quot; is an invalid position."},
        {"<oxaList name=\"c\" mode=\"get\" index=\"x<\">", "The value &quot;x&lt;&quot; is an invalid position."},
        {"<oxaList name=\"c\" mode=\"set\" index=\"6\" value=\"v\">", "The value &quot;6&quot; is an invalid position."},
        {"<oxaList name=\"c\" mode=\"set\" index=\"1\">",
         "An &lt;oxaList&gt; tag was found but it is missing its &quot;value&quot; parameter."},
        {"<oxaList name=\"c\" mode=\"push\">",
         "An &lt;oxaList&gt; tag was found but it is missing its &quot;value&quot; parameter."},
        {"<oxaList name=\"c\" mode=\"search\">",
         "An &lt;oxaList&gt; tag was found but it is missing its &quot;value&quot; parameter."},
        {"<oxaList name=\"c\" mode=\"fromString\">",
         "An &lt;oxaList&gt; tag was found but it is missing its &quot;string&quot; parameter."},
        {"<oxaList name=\"c\" mode=\"fromString\" string=\"a\" delimiter=\"\">",
         "The value &quot;&quot; is an invalid delimiter."},
        {"<oxaList name=\"c\" mode=\"toString\" order=\"sideways\">",
         "The value &quot;sideways&quot; is an invalid order value."},
        {"<oxaList name=\"c\" mode=\"toString\" length=\"many\">", "The value &quot;many&quot; is an invalid length."},
        {"<oxaList name=\"c\" mode=\"toTable\" tableType=\"tr\">",
         "The value &quot;tr&quot; is an invalid table type."},
    };
    for (const auto& c : cases) {
        // The trailing word marks whether the page ran on past the failing tag.
        const std::string body = Body(kMake + c.tag + "after");
        // Searched for rather than compared, since only the message's words matter here and not
        // what surrounds them.
        EXPECT_NE(std::string::npos, body.find(c.message)) << c.tag << "\n" << body;
        EXPECT_EQ(std::string::npos, body.find("after")) << c.tag;
    }
}

} // namespace
