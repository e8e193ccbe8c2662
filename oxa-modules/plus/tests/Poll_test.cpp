// <oxaPoll> in the module test host: the modes and their error texts, and
// vote collection into polls seeded in the region's SQLite file: what one
// submission counts, the vote field names, the IP and cookie protections,
// and polls found by their exact name and owner.
#include "PollTestSupport.h"

#include <ctime>

namespace {

const char kCollect[] = "<oxaPoll mode=\"collect\" name=\"Lunch\">";

TEST_F(PollTest, EachModeAndItsErrorTexts)
{
    PollSeed closed;
    closed.name = "Closed";
    closed.columns["Active"] = "0";
    ASSERT_NE(0, Seed(closed));
    const struct
    {
        const char* page;
        const char* text;
    } cases[] = {
        {"[<oxaPoll mode=\"vote\" name=\"Closed\">]",
         "The value \"vote\" is an invalid mode value."},
        {"[<oxaPoll mode=\"vote\" name=\"Closed\">]",
         "Please set the \"mode\" parameter equal to a valid mode value.  Valid modes include \"admin\", "
         "\"collect\", and \"tally\".  The default mode is \"collect\"."},
        {"[<oxaPoll mode=\"a&lt;b\">]", "The value \"a&amp;lt;b\" is an invalid mode value."},
        {"[<oxaPoll name=\"Closed\">]", "This poll has not been activated."},
        {"[<oxaPoll mode=\"Collect\" name=\"Closed\">]",
         "Please wait for poll activation before submitting your responses."},
        {"[<oxaPoll mode=\"collect\" name=\"Nothing\">]", "The specified poll is undefined."},
        {"[<oxaPoll mode=\"TALLY\" name=\"Nothing\">]", "Please verify the poll name is spelled properly."},
        {"[<oxaPoll mode=\"collect\">]", "missing its &quot;name&quot; parameter."},
        {"[<oxaPoll mode=\"tally\">]", "missing its &quot;name&quot; parameter."},
        // The database services start before the mode is looked at.
        {"[<oxaPoll mode=\"vote\" odbcDataSource=\"a,b\">]", "The database system could not be initialized."},
    };
    for (const auto& c : cases) {
        const std::string body = myHost.RunPage(c.page).body;
        EXPECT_TRUE(Holds(body, c.text)) << c.page << "\n" << body;
    }
    // A tally works whether or not the poll is active.
    EXPECT_EQ("[<table>\r\n</table>]", myHost.RunPage("[<oxaPoll mode=\"Tally\" name=\"Closed\">]").body);
}

TEST_F(PollTest, ASubmissionCountsEachResponseOncePerPostArgument)
{
    PollSeed seed;
    seed.questions = {{"Q1", {"Yes", "No"}}, {"Main Dish", {"Fish", "Yes"}}, {"Q3", {"<b>Tom's & \"Jo*\"</b>"}}};
    const int id = Seed(seed);
    ASSERT_NE(0, id);
    // The identifier of "Yes" in any letter case names the same field.
    EXPECT_EQ("Q1_OXA_1968771908", Field("Q1", "YES"));

    const struct
    {
        OXAModuleTestRequest::Fields post;
        const char* counts; // Q1 Yes, Q1 No, Main Dish Fish, Main Dish Yes, VoteCount, MaximumFieldValue
    } submissions[] = {
        {{{"Q1", "Yes"}}, "1|0|0|0|1|1"},
        {{{"q1", "YES"}, {"Q1", "yes"}}, "2|0|0|0|2|2"},
        {{{"Q1", "Yes,Yes"}}, "3|0|0|0|3|3"},
        {{{"Q1", "No, yes"}, {"Main Dish", "Fish"}}, "4|1|1|0|4|4"},
        {{{"Q1", " No"}}, "4|1|1|0|4|4"},                      // a blank, no comma: names nothing
        {{{"Q1", "Maybe"}, {"submit", "Vote"}}, "4|1|1|0|4|4"}, // nothing counted, nothing changed
        {{{"Main Dish", "Yes"}, {"Main Dish", "Fish"}, {"Q1", "No\t,\r\nMaybe"}}, "4|2|2|1|5|4"},
    };
    std::string columns;
    for (const auto& field : {Field("Q1", "Yes"), Field("Q1", "No"), Field("Main Dish", "Fish"),
                              Field("Main Dish", "Yes")})
        columns += Column(field) + ", ";
    columns += "VoteCount, MaximumFieldValue";
    for (const auto& submission : submissions) {
        EXPECT_EQ("[]", Vote("[<oxaPoll name=\"Lunch\">]", submission.post));
        const std::vector<std::string> rows =
            Query("SELECT " + columns + " FROM " + VoteTable(id) + " ORDER BY OXAIDFIELD");
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(submission.counts, rows[0]) << submission.post.front().first << "=" << submission.post.front().second;
    }
    // A posted value is its exact bytes, whatever the engine's syntax.
    Vote(kCollect, {{"Q3", "<b>Tom's & \"Jo*\"</b>"}});
    EXPECT_EQ("1", Tally(id, Field("Q3", "<b>Tom's & \"Jo*\"</b>")));
    // The non-responses of a post argument with a blank: 6 votes, 3 of them
    // for its responses, scaled to the largest count 4.
    const std::string bar =
        myHost.RunPage("<oxaPoll mode=\"tally\" name=\"Lunch\" postArgumentName=\"Main Dish\" "
                       "responseName=\"No Response\">").body;
    EXPECT_TRUE(Holds(bar, "<td width=\"375\" height=\"15\"") && Holds(bar, "\t\t\t3\r\n")) << bar;
}

TEST_F(PollTest, IPProtectionRefusesAKeptAddressAndTrimsTheOldest)
{
    PollSeed seed;
    seed.questions = {{"Q1", {"Yes"}}};
    seed.columns = {{"IPProtection", "1"}, {"MaximumIPsRetained", "2"}};
    seed.withoutRecords = true;
    const int id = Seed(seed);
    ASSERT_NE(0, id);
    const struct
    {
        const char* address;
        const char* votes;     // VoteCount after the vote
        const char* addresses; // the records in order
    } steps[] = {
        {"192.0.2.1", "1", "DefinitionRecord 192.0.2.1"},
        {"192.0.2.1", "1", "DefinitionRecord 192.0.2.1"},
        {"192.0.2.2", "2", "DefinitionRecord 192.0.2.1 192.0.2.2"},
        {"192.0.2.3", "3", "DefinitionRecord 192.0.2.2 192.0.2.3"},
        {"192.0.2.1", "4", "DefinitionRecord 192.0.2.3 192.0.2.1"},
        {"192.0.2.3", "4", "DefinitionRecord 192.0.2.3 192.0.2.1"},
    };
    for (const auto& step : steps) {
        Vote(kCollect, {{"Q1", "Yes"}}, step.address);
        EXPECT_EQ(step.votes, Tally(id, "VoteCount")) << step.address;
        std::string addresses;
        for (const std::string& row : Query("SELECT IPAddress FROM " + VoteTable(id) + " ORDER BY OXAIDFIELD"))
            addresses += (addresses.empty() ? "" : " ") + row;
        EXPECT_EQ(step.addresses, addresses) << step.address;
    }
    // A submission that counts nothing still keeps the address.
    Vote(kCollect, {{"submit", "Vote"}}, "192.0.2.9");
    Vote(kCollect, {{"Q1", "Yes"}}, "192.0.2.9");
    EXPECT_EQ("4", Tally(id, "VoteCount"));
}

TEST_F(PollTest, CookieProtectionSetsItsCookieAndRefusesTheNextVote)
{
    PollSeed seed;
    seed.questions = {{"Q1", {"Yes"}}};
    seed.columns = {{"CookieProtection", "1"}};
    const int id = Seed(seed);
    ASSERT_NE(0, id);

    Vote(kCollect, {{"Q1", "Yes"}});
    // The header's last blank goes with the response's header rule: a value
    // ends without white space.
    EXPECT_EQ("Lunch_OXA_Admin=I Voted; path=/;", myLastPage.Header("Set-Cookie"));
    myHost.Request().AddHeader("Cookie", "Lunch_OXA_Admin=I Voted");
    Vote(kCollect, {{"Q1", "Yes"}});
    EXPECT_EQ("", myLastPage.Header("Set-Cookie"));
    EXPECT_EQ("1", Tally(id, "VoteCount"));
    // Any value but an empty one refuses the vote.
    myHost.Request().headers = {{"Cookie", "Lunch_OXA_Admin=x"}};
    Vote(kCollect, {{"Q1", "Yes"}});
    myHost.Request().headers = {{"Cookie", "Lunch_OXA_Admin="}};
    Vote(kCollect, {{"Q1", "Yes"}});
    EXPECT_EQ("2", Tally(id, "VoteCount"));

    // With a lifetime, the moment that many days ahead, in GMT.
    myHost.Request().headers.clear();
    ASSERT_TRUE(Execute("UPDATE __OXADB__PollDefs__ SET CookieExpiration = 3"));
    const time_t before = time(nullptr);
    Vote(kCollect, {{"Q1", "Yes"}});
    const time_t after = time(nullptr);
    const std::string header = myLastPage.Header("Set-Cookie");
    bool matched = false;
    for (time_t moment = before; moment <= after && !matched; ++moment) {
        const time_t expiry = moment + 3 * 86400;
        struct tm parts;
        gmtime_r(&expiry, &parts);
        char date[64];
        strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &parts);
        matched = header == std::string("Lunch_OXA_Admin=I Voted; path=/;  expires=") + date;
    }
    EXPECT_TRUE(matched) << header;
}

TEST_F(PollTest, APollIsFoundByItsExactNameAndOwner)
{
    PollSeed quoted;
    quoted.name = "It's";
    quoted.questions = {{"Q1", {"Yes"}}};
    const int quotedID = Seed(quoted);
    PollSeed other = quoted;
    other.name = "Its";
    other.owner = "Ann";
    const int otherID = Seed(other);
    ASSERT_NE(0, quotedID);
    ASSERT_NE(0, otherID);

    Vote("<oxaPoll name=\"It's\">", {{"Q1", "Yes"}});
    Vote("<oxaPoll name=\"Its\" username=\"Ann\">", {{"Q1", "Yes"}});
    Vote("<oxaPoll name=\"Its\" username=\"Ann\">", {{"Q1", "Yes"}});
    EXPECT_EQ("1", Tally(quotedID, "VoteCount"));
    EXPECT_EQ("2", Tally(otherID, "VoteCount"));
    for (const char* page : {"<oxaPoll name=\"It*\">", "<oxaPoll name=\"*\" username=\"*\">",
                             "<oxaPoll name=\"its\" username=\"Ann\">", "<oxaPoll name=\"Its\">",
                             "<oxaPoll name=\"It's' OR PollName='Its\">"})
        EXPECT_TRUE(Holds(Vote(page, {{"Q1", "Yes"}}), "The specified poll is undefined.")) << page;
    EXPECT_EQ("1", Tally(quotedID, "VoteCount"));
    EXPECT_EQ("2", Tally(otherID, "VoteCount"));
}

} // namespace
