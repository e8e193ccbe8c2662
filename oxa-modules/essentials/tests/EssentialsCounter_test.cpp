// oxaCounter through the real host: counting across requests and client
// addresses, the text and graphic forms, setValue, the administration page
// worked through its forms, and visits from several processes at once.
#include "OXAModuleTestFixture.h"
#include "OXATestProcesses.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Drives the counter tag through pages run by the fixture's host and checks two things: the text
// each page returns and the rows left in the counters table. The helpers share one request object,
// so an address, header or field has to be put there before the page runs. Visits go through a
// plain page run with a client address, administration steps go through a posted form, and a query
// then shows what was really stored. Steps within a test build on the counts left by earlier ones,
// so their order matters.
class EssentialsCounterTest : public OXAModuleTest
{
protected:
    // Runs the page with whatever the shared request holds at that moment, which is how the
    // address set by Visit reaches the counter.
    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    // A visit from the address.
    std::string Visit(const std::string& tag_i, const std::string& address_i = "192.0.2.10")
    {
        // Set before the run, because the counter compares the address while the page is being
        // served.
        myHost.Request().clientAddress = address_i;
        return Body(tag_i);
    }

    // The administration page after posting the fields.
    std::string Admin(const OXAModuleTestRequest::Fields& fields_i, const std::string& tag_i = "<oxaCounter mode=\"admin\">")
    {
        // Starts from a fresh request, so that an address, header or field from an earlier step
        // does not mix with the fields posted here.
        myHost.ResetRequest();
        return PostAdministration(tag_i, "/page.oxa", fields_i, nullptr, "", false).body;
    }

    // "name=value" of every stored counter, by name.
    std::string Stored()
    {
        // Rows are joined by single spaces, for example "a=5 b=12", and an empty table gives an
        // empty string. One comparison therefore shows values, missing rows and unexpected extra
        // rows together.
        std::string rows;
        for (const std::string& row : Query("SELECT Name || '=' || Value FROM __OXADB__Counters__ ORDER BY Name"))
            rows += (rows.empty() ? "" : " ") + row;
        return rows;
    }
};

// The table is a sequence, not a set of independent cases: each row expects the counts left by the
// rows above it, so inserting or moving one shifts the later numbers.
TEST_F(EssentialsCounterTest, CountsVisitsAcrossRequestsAndAddresses)
{
    const struct
    {
        const char* tag;
        const char* address;
        const char* body;
    } visits[] = {
        {"<oxaCounter name=\"home\">", "192.0.2.1", "1"},
        {"<oxaCounter name=\"home\">", "192.0.2.1", "2"},   // the address rule is off by default
        {"<oxaCounter name=\"home\" ignoreClientIPAddress=\"no\">", "192.0.2.1", "2"},
        {"<oxaCounter name=\"home\" ignoreClientIPAddress=\"no\">", "192.0.2.2", "3"},
        {"<oxaCounter name=\"home\" ignoreClientIPAddress=\"false\">", "192.0.2.2", "3"},
        {"<oxaCounter name=\"home\" increment=\"no\">", "192.0.2.3", "3"},
        {"<oxaCounter name=\"Home\">", "192.0.2.1", "1"},   // names are exact
        {"<oxaCounter name=\"fresh\" increment=\"no\">", "192.0.2.1", "0"},
        {"<oxaCounter name=\"fresh\">", "192.0.2.1", "1"},
        {"[<oxaCounter name=\"quiet\" display=\"no\" type=\"odd\">]", "192.0.2.1", "[]"},
        {"<oxaCounter name=\"quiet\" length=\"5\">", "192.0.2.1", "00002"},
        {"<oxaCounter name=\"quiet\" length=\"1\">", "192.0.2.1", "3"},
        {"<oxaCounter name=\"it's\">", "192.0.2.1", "1"},
        {"<oxaCounter name=\"it*\">", "192.0.2.1", "1"},    // no wildcard
        {"<oxaCounter name=\"it's\">", "192.0.2.1", "2"},
        {"<oxaCounter name=\"' OR ''='\">", "192.0.2.1", "1"},
    };
    // Runs in table order. The tag and address are printed on failure because several rows share a
    // tag and differ in address or position.
    for (const auto& v : visits)
        EXPECT_EQ(v.body, Visit(v.tag, v.address)) << v.tag << " from " << v.address;
    // Checks the totals against the names as stored. The expected order is by character code: the
    // quote sorts first, "Home" comes before "fresh", and "it's" before "it*". The hidden visit to
    // "quiet" is part of its 3.
    EXPECT_EQ("' OR ''='=1 Home=1 fresh=1 home=3 it's=2 it*=1 quiet=3", Stored());
}

// Another server sharing the database may be half way through making the
// table: the fields it has not added yet are added here.
TEST_F(EssentialsCounterTest, AHalfMadeTableGetsTheRestOfItsFields)
{
    // Leaves the table with just its key and name, so the counter has no field for a value until
    // the first visit adds it.
    ASSERT_TRUE(Execute("CREATE TABLE __OXADB__Counters__ (OXAIDFIELD INTEGER PRIMARY KEY, Name VARCHAR(50))"));
    // The same request that completes the table must also count, so the first visit shows 1 and
    // not an error or 0.
    EXPECT_EQ("1", Visit("<oxaCounter name=\"home\">"));
    // The second visit finds the fields already there and has to go on from the stored row.
    EXPECT_EQ("2", Visit("<oxaCounter name=\"home\">"));
    // A single entry shows that both visits used one row and that completing the table did not
    // duplicate it.
    EXPECT_EQ("home=2", Stored());
}

// Every tag in this test that shows the counter also adds one, so the expected digits climb from
// case to case and depend on the starting value.
TEST_F(EssentialsCounterTest, GraphicCounters)
{
    // With 41 stored, the four cases show 42, 043, 44 and 45. The second is padded to three digits
    // by its length, which gives an image for the leading zero.
    Body("<oxaCounter mode=\"setValue\" name=\"g\" value=\"41\">");
    const struct
    {
        const char* parameters;
        const char* body;
    } cases[] = {
        {"", "<img src=\"ImageServer.oxamodule?name=odometerDigit4\"><img src=\"ImageServer.oxamodule?name=odometerDigit2\">"},
        {" font=\"GREENY\" length=\"3\"",
         "<img src=\"ImageServer.oxamodule?name=GREENYDigit0\"><img src=\"ImageServer.oxamodule?name=GREENYDigit4\">"
         "<img src=\"ImageServer.oxamodule?name=GREENYDigit3\">"},
        {" fontFolderLocation=\"/digits/\"", "<img src=\"digits/4.gif\"><img src=\"digits/4.gif\">"},
        {" fontFolderLocation=\"art/d\" font=\"none\"", "<img src=\"art/d/4.gif\"><img src=\"art/d/5.gif\">"},
    };
    // The parameters go inside the same tag each time. A folder location changes the image address
    // to a file per digit, with slashes at its ends dropped: "/digits/" becomes "digits/4.gif".
    for (const auto& c : cases)
        EXPECT_EQ(c.body, Body(std::string("<oxaCounter name=\"g\" type=\"graphic\"") + c.parameters + ">"))
            << c.parameters;

    // Errors come after the visit was counted.
    const std::string font = Body("<oxaCounter name=\"g\" type=\"graphic\" font=\"comic\">after");
    EXPECT_TRUE(Holds(font, "The value \"comic\" is an invalid oxaCounter font value.")) << font;
    // The word after the tag is missing because the error ends the page there.
    EXPECT_FALSE(Holds(font, "after"));
    // This value holds markup on purpose: the message must show it escaped, so that it cannot
    // become part of the error page.
    const std::string type = Body("<oxaCounter name=\"g\" type=\"<b>\">");
    EXPECT_TRUE(Holds(type, "The value \"&lt;b&gt;\" is an invalid oxaCounter type.")) << type;
    // 41 plus four shown visits plus the two failing ones makes 47, which proves that the font and
    // type are checked after counting.
    EXPECT_EQ("g=47", Stored());
}

TEST_F(EssentialsCounterTest, SetValueAndTheErrors)
{
    // The mode is matched without regard to case, and setting a value writes nothing between the
    // brackets.
    EXPECT_EQ("[]", Body("[<oxaCounter mode=\"SETVALUE\" name=\"a\" value=\"7\">]"));
    EXPECT_EQ("[]", Body("[<oxaCounter mode=\"setValue\" name=\"a\" value=\"9\">]"));
    // The second setValue replaced 7 with 9 on the same counter, so this visit shows 10.
    EXPECT_EQ("10", Body("<oxaCounter name=\"a\">"));
    EXPECT_EQ("a=10", Stored());

    // Each case fails before any count is changed. Messages about a missing parameter are matched
    // in part, from the words that name the parameter.
    const struct
    {
        const char* tag;
        const char* error;
    } cases[] = {
        {"<oxaCounter>", "missing its &quot;name&quot; parameter."},
        {"<oxaCounter mode=\"setValue\" value=\"1\">", "missing its &quot;name&quot; parameter."},
        {"<oxaCounter mode=\"setValue\" name=\"a\">", "missing its &quot;value&quot; parameter."},
        {"<oxaCounter mode=\"list\" name=\"a\">", "The value \"list\" is an invalid oxaCounter mode value."},
        {"<oxaCounter name=\"a\" odbcDataSource=\"a,b\">", "The database system could not be initialized."},
    };
    for (const auto& c : cases) {
        // The trailing word shows whether the page went on past the failing tag.
        const std::string page = Body(std::string(c.tag) + "after");
        EXPECT_TRUE(Holds(page, c.error)) << c.tag << ": " << page;
        EXPECT_FALSE(Holds(page, "after")) << c.tag;
    }
    // Still 10, although some cases name the existing counter "a". These errors come before the
    // count, unlike the font and type errors of the graphic form.
    EXPECT_EQ("a=10", Stored());
}

TEST_F(EssentialsCounterTest, TheAdministrationPageWorkedThroughItsForms)
{
    // The empty list: header, the add row, the closing row.
    const std::string empty = Admin({});
    // The whole page is compared, including its line ends, so any change to the administration
    // markup has to be made here as well. With nothing posted the list number in the add row is 1.
    EXPECT_EQ("<center>\r\n<table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" width=\"528\">\r\n"
              "<tr><td bgcolor=\"#999999\"><b>Counter Name</b></td><td bgcolor=\"#999999\" width=\"15%\"><b>Value</b>"
              "</td><td bgcolor=\"#999999\" width=\"15%\"><b>New Value</b></td><td bgcolor=\"#999999\"><b>Operation"
              "</b></td></tr>\r\n"
              "<form method=\"post\"><tr><td bgcolor=\"#ffffff\"><input type=\"text\" name=\"OXACounter2_CounterName\">"
              "</td><td bgcolor=\"#ffffff\" align=\"right\">0&nbsp;</td><td bgcolor=\"#ffffff\"><input type=\"text\" "
              "name=\"OXACounter2_CounterValue\" size=\"10\" maxlength=\"10\"></td><td bgcolor=\"#ffffff\" "
              "align=\"center\"><input type=\"submit\" name=\"OXACounter2_AdminAction\" value=\"Add\"><input "
              "type=\"hidden\" name=\"OXACounter2_ListNumber\" value=\"1\"></td></tr></form>\r\n"
              "<tr><td colspan=\"4\" align=\"center\"></td></tr></form></table>\r\n</center>\r\n",
              empty);

    // Add (no value: 0), Set, Set with an empty value, Reset and Delete with confirmation.
    EXPECT_TRUE(Holds(Admin({{"OXACounter2_AdminAction", "Add"}, {"OXACounter2_CounterName", "b"},
                             {"OXACounter2_CounterValue", "12.9"}}),
                      ">b<input type=\"hidden\" name=\"OXACounter2_CounterName\" value=\"b\"></td><td "
                      "bgcolor=\"#cccccc\" align=\"right\">12&nbsp;</td>"));
    // The action word is matched in lower case too, and a counter added without a value starts at
    // 0.
    Admin({{"OXACounter2_AdminAction", "add"}, {"OXACounter2_CounterName", "a"}});
    // The posted 12.9 was stored as 12: the fraction is cut off, not rounded.
    EXPECT_EQ("a=0 b=12", Stored());
    Admin({{"OXACounter2_AdminAction", "Set"}, {"OXACounter2_CounterName", "a"}, {"OXACounter2_CounterValue", "5"}});
    // An empty value leaves the counter as it was, so b keeps 12 and is not set to 0.
    Admin({{"OXACounter2_AdminAction", "Set"}, {"OXACounter2_CounterName", "b"}, {"OXACounter2_CounterValue", ""}});
    // Setting a name that does not exist must not create it; Add is the action that makes
    // counters.
    Admin({{"OXACounter2_AdminAction", "Set"}, {"OXACounter2_CounterName", "zz"}, {"OXACounter2_CounterValue", "3"}});
    EXPECT_EQ("a=5 b=12", Stored());

    // Reset just asks first. The answer arrives as a separate post, so the form has to carry
    // everything needed to finish the job.
    const std::string confirm = Admin({{"OXACounter2_AdminAction", "Reset"}, {"OXACounter2_CounterName", "b"},
                                       {"OXACounter2_ListNumber", "1"}});
    // The hidden fields carry the name, the action asked for and the list page, since the Yes and
    // No buttons themselves say none of these.
    EXPECT_EQ("<center><table border=\"0\" cellpadding=\"2\" cellspacing=\"2\" width=\"528\">\r\n<tr><td colspan=\"2\" "
              "align=\"center\">Are you sure you want to reset the b counter?</td></tr>\r\n<form method=\"post\"><tr>"
              "<td width=\"50%\" align=\"center\"><input type=\"submit\" name=\"OXACounter2_AdminAction\" "
              "value=\"Yes\"></td><td width=\"50%\" align=\"center\"><input type=\"submit\" "
              "name=\"OXACounter2_AdminAction\" value=\"No\"></td></tr><input type=\"hidden\" "
              "name=\"OXACounter2_CounterName\" value=\"b\"><input type=\"hidden\" name=\"OXACounter2_HiddenAction\" "
              "value=\"Reset\"><input type=\"hidden\" name=\"OXACounter2_ListNumber\" value=\"1\"></form>\r\n"
              "</table></center>",
              confirm);
    // Showing the question changed nothing; b still has 12.
    EXPECT_EQ("a=5 b=12", Stored());
    Admin({{"OXACounter2_AdminAction", "No"}, {"OXACounter2_CounterName", "b"}, {"OXACounter2_HiddenAction", "Reset"}});
    EXPECT_EQ("a=5 b=12", Stored());
    // Yes takes effect through the hidden action: with "Reset" the value becomes 0 and the row
    // stays, while with "Delete" further down the row goes.
    Admin({{"OXACounter2_AdminAction", "Yes"}, {"OXACounter2_CounterName", "b"}, {"OXACounter2_HiddenAction", "Reset"}});
    EXPECT_EQ("a=5 b=0", Stored());
    EXPECT_TRUE(Holds(Admin({{"OXACounter2_AdminAction", "Delete"}, {"OXACounter2_CounterName", "a"}}),
                      "Are you sure you want to delete the a counter?"));
    EXPECT_EQ("a=5 b=0", Stored());
    Admin({{"OXACounter2_AdminAction", "Yes"}, {"OXACounter2_CounterName", "a"}, {"OXACounter2_HiddenAction", "Delete"}});
    EXPECT_EQ("b=0", Stored());

    // Names written back are neither tags nor HTML.
    Admin({{"OXACounter2_AdminAction", "Add"}, {"OXACounter2_CounterName", "<oxaGet name=\"x\"> \"q\""}});
    const std::string list = Admin({});
    // The name appears twice in a row, as cell text and as the value of a hidden field. Both must
    // be escaped: the quotes would otherwise end the attribute, and the tag could be run as part
    // of the page.
    EXPECT_TRUE(Holds(list, ">&lt;oxaGet name=&quot;x&quot;&gt; &quot;q&quot;<input type=\"hidden\" "
                            "name=\"OXACounter2_CounterName\" value=\"&lt;oxaGet name=&quot;x&quot;&gt; &quot;q&quot;\">"))
        << list;
    // No counter of this name was added, so the question is built from the posted name alone and
    // must escape it as well.
    const std::string question = Admin({{"OXACounter2_AdminAction", "Delete"}, {"OXACounter2_CounterName", "<b>x</b>"}});
    EXPECT_TRUE(Holds(question, "delete the &lt;b&gt;x&lt;/b&gt; counter?")) << question;

    // A change posted from another site changes nothing.
    myHost.ResetRequest();
    // Built by hand instead of through Admin, because the Origin header has to be part of the
    // request.
    myHost.Request().method = "POST";
    myHost.Request().AddHeader("Origin", "http://elsewhere.example");
    myHost.Request().AddPostField("OXACounter2_AdminAction", "Add").AddPostField("OXACounter2_CounterName", "evil");
    Body("<oxaCounter mode=\"admin\">");
    // Clears the foreign post before the table is read, so that nothing after it still runs as
    // that request.
    myHost.ResetRequest();
    EXPECT_FALSE(Holds(Stored(), "evil")) << Stored();
}

TEST_F(EssentialsCounterTest, TheListIsPaged)
{
    // Makes c00 to c25. The two-digit numbers keep the order by name equal to the order by number,
    // and 26 counters are one more than a page of 25 holds.
    for (int index = 0; index < 26; ++index) {
        char name[8];
        std::snprintf(name, sizeof name, "c%02d", index);
        Body(std::string("<oxaCounter mode=\"setValue\" name=\"") + name + "\" value=\"" + std::to_string(index) + "\">");
    }
    const char* previous = "value=\"&lt;&lt;\"";
    const char* next = "value=\"&gt;&gt;\"";
    // An empty limit leaves the parameter out. Both that and "0" give pages of 10, so page 3 holds
    // the 6 counters c20 to c25. A limit of 26 fits the list exactly and must not offer a next
    // page.
    const struct
    {
        const char* limit;
        const char* page;
        const char* first; // the first row's name
        const char* last;  // the last row's name
        int rows;
        bool hasPrevious, hasNext;
    } cases[] = {
        {"", "", "c00", "c09", 10, false, true},
        {"0", "2", "c10", "c19", 10, true, true},
        {"10", "3", "c20", "c25", 6, true, false},
        {"25", "1", "c00", "c24", 25, false, true},
        {"25", "2", "c25", "c25", 1, true, false},
        {"500", "1", "c00", "c25", 26, false, false},
        {"26", "", "c00", "c25", 26, false, false},
    };
    for (const auto& c : cases) {
        const std::string tag = std::string("<oxaCounter mode=\"admin\"") + (*c.limit ? " displayLimit=\"" : "")
                                + c.limit + (*c.limit ? "\"" : "") + ">";
        // The posted list number is the page to show, not the page being left: "2" with ten rows
        // shows c10 to c19.
        const std::string list = Admin({{"OXACounter2_AdminAction", "&gt;&gt;"}, {"OXACounter2_ListNumber", c.page}}, tag);
        const std::string where = std::string(c.limit) + "/" + c.page;
        int rows = 0;
        // Each counter row has one Delete button and the add row has none, so counting the buttons
        // counts the rows.
        for (std::size_t at = list.find("value=\"Delete\""); at != std::string::npos; at = list.find("value=\"Delete\"", at + 1))
            ++rows;
        EXPECT_EQ(c.rows, rows) << where;
        // The colour ties the name to a row position. On page 2 of 25 the first row is c25, the
        // 26th counter, and still has the first colour, so colours are counted from the top of the
        // page.
        EXPECT_TRUE(Holds(list, std::string("<td bgcolor=\"#cccccc\">") + c.first + "<input")) << where;
        EXPECT_TRUE(Holds(list, std::string(">") + c.last + "<input")) << where;
        EXPECT_EQ(c.hasPrevious, Holds(list, previous)) << where;
        EXPECT_EQ(c.hasNext, Holds(list, next)) << where;
    }
    // Rows alternate from "#cccccc" on every page.
    const std::string second = Admin({{"OXACounter2_ListNumber", "2"}});
    EXPECT_TRUE(Holds(second, "<td bgcolor=\"#cccccc\">c10<input")) << second;
    EXPECT_TRUE(Holds(second, "<td bgcolor=\"#aaaaaa\">c11<input"));
    // Both page buttons side by side, each going one page on.
    EXPECT_TRUE(Holds(second, "<tr><td colspan=\"4\" align=\"center\"><table border=\"0\" cellpadding=\"0\" "
                              "cellspacing=\"2\"><tr><td><form method=\"post\"><input type=\"submit\" "
                              "name=\"OXACounter2_AdminAction\" value=\"&lt;&lt;\"><input type=\"hidden\" "
                              "name=\"OXACounter2_ListNumber\" value=\"1\"></form></td><td><form method=\"post\">"
                              "<input type=\"submit\" name=\"OXACounter2_AdminAction\" value=\"&gt;&gt;\"><input "
                              "type=\"hidden\" name=\"OXACounter2_ListNumber\" value=\"3\"></form></td></tr></table>"
                              "</td></tr></form></table>\r\n</center>\r\n"))
        << second;
}

TEST_F(EssentialsCounterTest, VisitsFromManyProcessesAtOnceAreAllCounted)
{
    // Each process starts its own database connections: SQLite's own locks
    // do not survive a fork, so this process opens none before forking.
    constexpr int kProcesses = 8;
    constexpr int kVisits = 15;
    // A test failure recorded in a child process is not seen by the parent, so each child reports
    // through its exit status instead.
    const std::vector<int> statuses = OXARunProcesses(kProcesses, [&](int child) {
        // Collects the result without leaving the loop, so a child makes all its visits even after
        // a bad one and the final total still tells how many were counted.
        bool shown = true;
        for (int visit = 0; visit < kVisits; ++visit) {
            // Each process its own page file: the host writes the page before serving it.
            const std::string body =
                myHost.RunPage("<oxaCounter name=\"busy\">", "/busy" + std::to_string(child) + ".oxa").body;
            // A bare number is the sole accepted answer; an empty page or an error text fails the
            // child.
            const bool number = !body.empty() && body.find_first_not_of("0123456789") == std::string::npos;
            shown = shown && number;
        }
        return shown ? 0 : 1;
    });
    for (const int status : statuses)
        EXPECT_TRUE(OXAExitedWithZero(status));
    // Reads without adding, after the children's statuses have been collected. 8 processes with 15
    // visits each must give 120; a lower number means that visits overwrote one another.
    EXPECT_EQ(std::to_string(kProcesses * kVisits), Body("<oxaCounter name=\"busy\" increment=\"no\">"));
    // One row with the full total also shows that no two processes each made their own "busy" row.
    EXPECT_EQ("busy=" + std::to_string(kProcesses * kVisits), Stored());
}

} // namespace
