// <oxaPoll mode="tally"> in the module test host over counts seeded in the
// region's SQLite file: whole graphs byte for byte in both orientations and
// both methods, the single bars, the extents' decimal arithmetic, the colour
// cycle, and stored texts that hold engine tags.
#include "PollTestSupport.h"

namespace {

// The text begins with the quote and bracket that close the bar's bgcolor attribute, so a colour
// must come directly before it. The colour test searches for a colour joined to this text for the
// same reason.
const std::string kBarEnd = "\"><table><tr><td></td></tr></table></td></tr></table>";

// The helpers Column and Tally share their names with members of PollTest that take other
// arguments, and would hide them. The using declarations at the end of the class bring those back,
// and SeedCounts needs the one-argument Column for its SQL.
class PollTallyTest : public PollTest
{
protected:
    // A poll "Lunch" with Q1 (Yes, No) and Q2 (Red, Green) and the counts
    // Yes 2, No 1, Red 1, Green 0 of 4 votes (largest count 2).
    int SeedCounts(std::map<std::string, std::string> columns_i)
    {
        // Seed lays these columns over its defaults, so a test names only what differs. The values
        // go into the INSERT unquoted by the helper, which is why a text value brings its own
        // single quotes.
        PollSeed seed;
        seed.questions = {{"Q1", {"Yes", "No"}}, {"Q2", {"Red", "Green"}}};
        seed.columns = std::move(columns_i);
        const int id = Seed(seed);
        // Green is left out of the assignments. Its column was added after the tally record,
        // without a default, so it holds NULL there and the graphs must still show 0.
        if (id == 0 ||
            !SetTally(id, "VoteCount=4, MaximumFieldValue=2, " + Column(Field("Q1", "Yes")) + "=2, " +
                              Column(Field("Q1", "No")) + "=1, " + Column(Field("Q2", "Red")) + "=1"))
            return 0;
        return id;
    }
    std::string Tally(const std::string& attributes_i)
    {
        // The brackets mark where the tag's output starts and ends, so stray line breaks around it
        // would show up in a comparison. They are cut off by position, and a body under two
        // characters comes back as it is.
        const std::string body = myHost.RunPage("[<oxaPoll mode=\"tally\" name=\"Lunch\"" + attributes_i + ">]").body;
        return body.size() >= 2 ? body.substr(1, body.size() - 2) : body;
    }

    static std::string Row(const std::string& label_i, const std::string& extent_i, const std::string& text_i,
                           const std::string& color_i, const std::string& width_i = "15")
    {
        // In a horizontal graph the extent becomes the cell's width and the bar width becomes its
        // height. Stack uses the extent as the height instead.
        return "\r\n<tr>\r\n<td width=\"125\">" + label_i + "\r\n</td>\r\n<td>\r\n<table><tr><td>" +
               "\r\n<table><tr><td width=\"" + extent_i + "\" height=\"" + width_i + "\" bgcolor=\"" + color_i +
               kBarEnd + "\r\n</td><td>" + text_i + "\r\n</td></tr></table>\r\n</td>\r\n</tr>";
    }
    static std::string Column(const std::string& label_i, const std::string& extent_i, const std::string& text_i,
                              const std::string& color_i)
    {
        return "\r\n<td valign=\"bottom\">\r\n<table width=\"125\">\r\n<tr>\r\n<td align=\"center\">" +
               Stack(extent_i, text_i, color_i) + "\r\n</td>\r\n</tr>\r\n<tr>\r\n<td align=\"center\">" + label_i +
               "\r\n</td>\r\n</tr>\r\n</table>\r\n</td>";
    }
    // The text over the bar of a vertical graph (bars 10 wide).
    static std::string Stack(const std::string& extent_i, const std::string& text_i, const std::string& color_i)
    {
        return "\r\n<table><tr><td align=\"center\">" + text_i + "\r\n</td></tr>\r\n<tr><td align=\"center\">" +
               "\r\n<table><tr><td width=\"10\" height=\"" + extent_i + "\" bgcolor=\"" + color_i + kBarEnd +
               "\r\n</td></tr></table>";
    }
    using PollTest::Column;
    using PollTest::Tally;
};

// An extent is the count divided by the largest count, times the length of 500: with a largest
// count of 2, Yes gets 2 / 2 * 500 = 500 and No gets 1 / 2 * 500 = 250. Non-responses don't raise
// the largest count, so Q2's three give 3 / 2 * 500 = 750.
TEST_F(PollTallyTest, HorizontalTotalsScaleToTheLargestCount)
{
    ASSERT_NE(0, SeedCounts({}));
    // The spacer stands only between two post arguments, so the graph of Q1 alone has none.
    const std::string spacer = "<tr><td colspan=\"2\">&nbsp;</td></tr>";
    // Q1 answered by 3 of 4 votes: one "No Response"; Q2 by 1 of 4: three,
    // longer than the full extent.
    EXPECT_EQ("<table>" + Row("Yes", "500", "2", "Red") + Row("No", "250", "1", "Red") +
                  Row("No Response", "250", "1", "Red") + spacer + Row("Red", "250", "1", "Red") +
                  Row("Green", "0", "0", "Red") + Row("No Response", "750", "3", "Red") + "\r\n</table>",
              Tally(""));
    // One post argument, in another letter case; one not in the poll.
    EXPECT_EQ("<table>" + Row("Yes", "500", "2", "Red") + Row("No", "250", "1", "Red") +
                  Row("No Response", "250", "1", "Red") + "\r\n</table>",
              Tally(" postArgumentName=\"q1\""));
    // An unknown post argument alone gives an empty table without an error, whereas asking for a
    // single bar that does not exist gives a message.
    EXPECT_EQ("<table>\r\n</table>", Tally(" postArgumentName=\"Q3\""));
}

// The quotient is rounded to eight decimals before it is multiplied: 2 / 3 becomes 0.66666667,
// times 500 is 333.333335. Multiplying first would give 333.33333333 and fail the comparison. The
// percentages are shares of the votes, not of the largest count.
TEST_F(PollTallyTest, VerticalPercentagesRoundTheQuotientFirst)
{
    // Width above length: columns 10 wide, extents of the width.
    const int id = SeedCounts({{"TallyMethod", "1"}, {"BarGraphLength", "10"}, {"BarGraphWidth", "500"},
                               {"Color1", "'#ff0000'"}});
    ASSERT_NE(0, id);
    // With three votes Q1 has 3 - 2 - 1 = 0 non-responses, so its column is missing from the whole
    // graph, while Q2 keeps 3 - 1 = 2, shown as 66.7%.
    ASSERT_TRUE(SetTally(id, "VoteCount=3"));
    const std::string red = "#ff0000";
    EXPECT_EQ("<table><tr>" + Column("Yes", "333.333335", "66.7%", red) + Column("No", "166.666665", "33.3%", red) +
                  "<td width=\"35\">&nbsp;</td>" + Column("Red", "166.666665", "33.3%", red) +
                  Column("Green", "0", "0.0%", red) + Column("No Response", "333.333335", "66.7%", red) +
                  "</tr>\r\n</table>",
              Tally(" responseNameCellWidth=\"125\""));
    // The single bars: no label; the non-responses always drawn.
    EXPECT_EQ("\r\n<table>\r\n<tr>\r\n<td align=\"center\">" + Stack("166.666665", "33.3%", red) +
                  "\r\n</td>\r\n</tr>\r\n</table>",
              Tally(" postArgumentName=\"Q1\" responseName=\"no\""));
    EXPECT_EQ("\r\n<table>\r\n<tr>\r\n<td align=\"center\">" + Stack("0", "0.0%", red) +
                  "\r\n</td>\r\n</tr>\r\n</table>",
              Tally(" postArgumentName=\"Q1\" responseName=\"no response\""));
}

TEST_F(PollTallyTest, SingleBarsAndTheirEdges)
{
    const int id = SeedCounts({});
    ASSERT_NE(0, id);
    // Single horizontal bars have their own markup, indented with tabs, so Row and kBarEnd can't
    // be reused here.
    const auto bar = [](const std::string& extent_i, const std::string& text_i, const std::string& color_i) {
        return "\r\n<table>\r\n\t<tr>\r\n\t\t<td>\r\n\t\t\t<table>\r\n\t\t\t\t<tr>\r\n\t\t\t\t\t<td width=\"" +
               extent_i + "\" height=\"15\" bgcolor=\"" + color_i +
               "\"><table><tr><td></td></tr></table>\r\n\t\t\t\t\t</td>\r\n\t\t\t\t</tr>\r\n\t\t\t</table>"
               "\r\n\t\t</td>\r\n\t\t<td>\r\n\t\t\t" +
               text_i + "\r\n\t\t</td>\r\n\t</tr>\r\n</table>";
    };
    const struct
    {
        const char* attributes;
        std::string output;
    } cases[] = {
        {" postArgumentName=\"Q1\" responseName=\"YES\"", bar("500", "2", "Red")},
        {" postArgumentName=\"Q2\" responseName=\"No Response\" color=\"teal\"", bar("750", "3", "teal")},
        // Counts over 4 votes: the votes that named several responses leave
        // no non-response.
        {" postArgumentName=\"Q1\" responseName=\"No Response\"", bar("0", "0", "Red")},
    };
    // Q1 now has 2 + 3 = 5 answers for 4 votes. The difference of -1 must show as 0, not as a
    // negative extent. The largest count stays 2, so Yes still fills 500.
    ASSERT_TRUE(SetTally(id, Column(Field("Q1", "No")) + "=3"));
    for (const auto& c : cases)
        EXPECT_EQ(c.output, Tally(c.attributes)) << c.attributes;
    // Total mode over a largest count of 0 with a count above it: the
    // division has no value.
    ASSERT_TRUE(SetTally(id, "MaximumFieldValue=0"));
    // The count is still written beside the bar; only the width is left empty.
    EXPECT_EQ(bar("", "2", "Red"), Tally(" postArgumentName=\"Q1\" responseName=\"Yes\""));

    const std::string missing = myHost.RunPage("<oxaPoll mode=\"tally\" name=\"Lunch\" postArgumentName=\"Q&lt;1\" "
                                               "responseName=\"Maybe\">").body;
    // The ampersand of the attribute is escaped once more, so a browser shows the name just as the
    // tag spelled it.
    EXPECT_TRUE(Holds(missing, "The &quot;Maybe&quot; response of the &quot;Q&amp;lt;1&quot; post argument could "
                               "not be found."))
        << missing;
    EXPECT_TRUE(Holds(missing, "Please verify that both values are spelled properly.")) << missing;
}

TEST_F(PollTallyTest, AFirstTallyMakesTheTallyRecordAndShowsZeros)
{
    PollSeed seed;
    seed.questions = {{"Q1", {"Yes"}}};
    seed.withoutRecords = true;
    const int id = Seed(seed);
    ASSERT_NE(0, id);
    // A count of 0 gives the extent 0, unlike the empty extent of a count above a largest count of
    // 0. No votes also means no "No Response" row.
    EXPECT_EQ("<table>" + Row("Yes", "0", "0", "Red") + "\r\n</table>", Tally(""));
    EXPECT_EQ(std::vector<std::string>{"DefinitionRecord|Lunch|Admin|0"},
              Query("SELECT IPAddress, PollName, Username, VoteCount FROM " + VoteTable(id)));

    // A width of 501 exceeds the default length of 500 and turns the graph vertical, hence the
    // empty row in a poll without questions.
    PollSeed empty;
    empty.name = "Empty";
    empty.columns = {{"BarGraphWidth", "501"}};
    ASSERT_NE(0, Seed(empty));
    EXPECT_EQ("[<table><tr></tr>\r\n</table>]", myHost.RunPage("[<oxaPoll mode=\"tally\" name=\"Empty\">]").body);
}

TEST_F(PollTallyTest, TheColourCursorSkipsEmptyPositions)
{
    // Positions 1 and 2 hold colours 3 and 5, the others 0.
    const struct
    {
        // Method 0 moves to the next colour with each post argument, method 1 with each bar.
        // Method 1 carries on across post arguments: Q1's three bars end on Green, so Q2 begins
        // with Orange, but Q2 drawn alone begins with Green.
        const char* method;
        const char* attributes;
        std::vector<const char*> colors;
    } cases[] = {
        {"0", "", {"Green", "Green", "Green", "Orange", "Orange", "Orange"}},
        {"1", "", {"Green", "Orange", "Green", "Orange", "Green", "Orange"}},
        {"0", " postArgumentName=\"Q2\"", {"Green", "Green", "Green"}},
        {"1", " postArgumentName=\"Q2\"", {"Green", "Orange", "Green"}},
        {"1", " postArgumentName=\"Q2\" color=\"teal\"", {"teal", "teal", "teal"}},
    };
    // Each position takes four bits, the lowest first: 0x53 holds 3 (Green) and then 5 (Orange).
    ASSERT_NE(0, SeedCounts({{"ColorCycle", "83"}})); // 0x53
    for (const auto& c : cases) {
        ASSERT_TRUE(Execute(std::string("UPDATE __OXADB__PollDefs__ SET ColorCycleMethod = ") + c.method));
        const std::string graph = Tally(c.attributes);
        std::vector<std::string> colors;
        // The 9 is the length of the searched text, so each colour runs from there to the next
        // quote.
        for (size_t at = graph.find("bgcolor=\""); at != std::string::npos; at = graph.find("bgcolor=\"", at + 1))
            colors.push_back(graph.substr(at + 9, graph.find('"', at + 9) - at - 9));
        EXPECT_EQ(std::vector<std::string>(c.colors.begin(), c.colors.end()), colors) << c.method << c.attributes;
    }
    // A third post argument starts the cycle over with the first colour.
    ASSERT_TRUE(Execute("UPDATE __OXADB__PollDefs__ SET ColorCycleMethod = 0, "
                        "PostArgumentNames = 'Q1_,_Q2_,_Q1', ResponseNames = 'Yes_,_Red_,_No'"));
    // The cursor must pass over the empty positions after Orange and return to Green for the third
    // post argument.
    const std::string graph = Tally("");
    EXPECT_TRUE(Holds(graph, "\"Green" + kBarEnd + "\r\n</td><td>2") && Holds(graph, "\"Orange" + kBarEnd) &&
                Holds(graph, "<td width=\"125\">No\r\n</td>\r\n<td>\r\n<table><tr><td>\r\n<table><tr><td width=\"250\" "
                             "height=\"15\" bgcolor=\"Green\""))
        << graph;
}

TEST_F(PollTallyTest, StoredTextsNeverRunAsTags)
{
    PollSeed seed;
    seed.questions = {{"Q1", {"<oxaPoll mode=\"admin\">", "<b>{oxaGet name=\"x\"}</b>"}}};
    seed.columns = {{"Color1", "'</oxaPoll>'"}};
    ASSERT_NE(0, Seed(seed));
    const std::string graph = Tally("");
    // Only the opening character of an engine tag is escaped. Plain HTML such as the b element
    // stays, so response names can still carry formatting.
    EXPECT_TRUE(Holds(graph, "&lt;oxaPoll mode=\"admin\">")) << graph;
    EXPECT_TRUE(Holds(graph, "<b>&#123;oxaGet name=\"x\"}</b>")) << graph;
    // The colour gets the same treatment as the labels, although it lands inside an attribute.
    EXPECT_TRUE(Holds(graph, "bgcolor=\"&lt;/oxaPoll>\"")) << graph;
    EXPECT_FALSE(Holds(graph, "administration is not")) << graph;
}

} // namespace
