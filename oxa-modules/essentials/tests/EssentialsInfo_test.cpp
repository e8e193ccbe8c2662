// oxaInfoDumper and the "logEntry" action through the real host; the dump's
// row alone.
#include "ConsoleOXACore.h"
#include "EssentialsPageTools.h"
#include "OXALogFile.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

bool Contains(const std::string& text_i, const std::string& part_i)
{
    return text_i.find(part_i) != std::string::npos;
}

// The dump's rows: label and value cell, in order (the two cells of a row
// share one colour).
std::vector<std::pair<std::string, std::string>> Rows(const std::string& dump_i)
{
    std::vector<std::pair<std::string, std::string>> rows;
    const std::string opening = "<tr><td width=\"35%\" valign=\"top\" bgcolor=\"";
    // The search moves on by one byte after each hit, so a row that fails a check below is skipped
    // and the next one is still found. A malformed row therefore shows up as a missing label in
    // the tests.
    for (std::size_t at = dump_i.find(opening); at != std::string::npos; at = dump_i.find(opening, at + 1)) {
        const std::size_t colour = at + opening.size();
        // A colour is seven characters, such as #CCCCCC. It is built into the text expected before
        // the value cell, so a row whose two cells differ in colour is not counted.
        const std::string colourText = dump_i.substr(colour, 7);
        const std::size_t label = dump_i.find("\">&nbsp;<b>", colour);
        const std::size_t labelEnd = dump_i.find("</b></td>", label);
        const std::string valueOpening =
            "</b></td><td width=\"65%\" valign=\"top\" bgcolor=\"" + colourText + "\">";
        // The label's opening must follow the seven colour characters directly. Otherwise the
        // search has run on into a later row, and its label would be paired with the wrong cell.
        if (label != colour + 7 || labelEnd == std::string::npos
            || dump_i.compare(labelEnd, valueOpening.size(), valueOpening) != 0)
            continue;
        const std::size_t value = labelEnd + valueOpening.size();
        const std::size_t valueEnd = dump_i.find("</td></tr>", value);
        if (valueEnd == std::string::npos)
            continue;
        // The 11 skipped characters are the label's opening: the quote and bracket, "&nbsp;" and
        // "<b>". The value keeps its own leading "&nbsp;", which is why the expected values below
        // begin with it.
        rows.emplace_back(dump_i.substr(label + 11, labelEnd - label - 11), dump_i.substr(value, valueEnd - value));
    }
    return rows;
}

// "built-", "Mmm dd yyyy" (day padded with a blank), "-hh:mm:ss".
bool IsBuildID(const std::string& text_i)
{
    // A pattern, not a sample: 9 stands for a digit, A for an upper-case letter, a for a
    // lower-case one and d for the first character of the day, a blank or 1 to 3. Other characters
    // must match as they are. Only the shape is checked, so a day of 39 would pass.
    const std::string form = "built-Aaa d9 9999-99:99:99";
    if (text_i.size() != form.size())
        return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char c = text_i[i];
        // The casts matter because the character functions are undefined for negative values,
        // which a plain char can hold.
        const bool ok = form[i] == '9'   ? std::isdigit(static_cast<unsigned char>(c)) != 0
                        : form[i] == 'A' ? std::isupper(static_cast<unsigned char>(c)) != 0
                        : form[i] == 'a' ? std::islower(static_cast<unsigned char>(c)) != 0
                        : form[i] == 'd' ? c == ' ' || (c >= '1' && c <= '3')
                                         : c == form[i];
        if (!ok)
            return false;
    }
    return true;
}

// Gives the first row with this label. The text for a missing row cannot equal an expected value,
// since those begin with "&nbsp;", so a lost row fails with a readable message.
std::string ValueOf(const std::string& dump_i, const std::string& label_i)
{
    for (const auto& row : Rows(dump_i)) {
        if (row.first == label_i)
            return row.second;
    }
    return "(no row)";
}

// The module is installed in a fresh host for each test, so the log and its event flags start anew
// and nothing set by one test reaches the next.
class EssentialsInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST)); }

    OXAModuleTestHost myHost;
};

} // namespace

TEST(EssentialsInfoRowTest, ColoursAlternateAndOneLeadingSpace)
{
    // The row builder advances this counter itself, and its parity picks the colour: 0, 2 and 4
    // give #CCCCCC, 1 and 3 give #AAAAAA. The cases therefore depend on their order, and five rows
    // leave it at 5.
    unsigned int counter = 0;
    // A value that already starts with "&nbsp;", in either letter case, gets no second one. The
    // last value starts with a blank, so it does get one, and an empty value becomes a lone
    // "&nbsp;".
    const struct
    {
        const char* value;
        const char* cell; // what follows the colour of the value cell
        const char* colour;
    } cases[] = {
        {"v", "\">&nbsp;v</td></tr>", "#CCCCCC"},
        {"&nbsp;v", "\">&nbsp;v</td></tr>", "#AAAAAA"},
        {"&NBSP;v", "\">&NBSP;v</td></tr>", "#CCCCCC"},
        {"", "\">&nbsp;</td></tr>", "#AAAAAA"},
        {" &nbsp;", "\">&nbsp; &nbsp;</td></tr>", "#CCCCCC"},
    };
    for (const auto& c : cases) {
        const OXAString row = BuildInfoDumperTableRow(counter, "Label", c.value);
        EXPECT_EQ(std::string("\r\n<tr><td width=\"35%\" valign=\"top\" bgcolor=\"") + c.colour
                      + "\">&nbsp;<b>Label</b></td><td width=\"65%\" valign=\"top\" bgcolor=\"" + c.colour + c.cell,
                  std::string(row.GetCStringAccess()))
            << c.value;
    }
    EXPECT_EQ(5u, counter);
}

TEST_F(EssentialsInfoTest, TheDumpShowsWhatTheTagSeesInItsOrder)
{
    myHost.Request().query = "q=1&r=two";
    myHost.Request().AddPostField("name", "Ada").AddPostField("city", "Paris");
    myHost.Request().pageVariables.push_back({"color", "red"});
    const std::string body =
        myHost.RunPage("before<oxaInfoDumper a=\"1\" B=\"x y\">after", "/folder/page.oxa").body;
    // The dump opens with its own line break right behind the text before the tag, so nothing may
    // slip in between.
    ASSERT_EQ(0u, body.find("before\r\n")) << body;
    ASSERT_TRUE(Contains(body, "<table width=\"100%\" border=\"1\" cellspacing=\"2\" cellpadding=\"2\">")) << body;
    EXPECT_TRUE(Contains(body, "\r\n</table>")) << body;
    // The last "after" must end exactly at the end of the body, which shows that the page ran on
    // behind the dump and that nothing follows it.
    EXPECT_EQ(body.size() - std::string("after").size(), body.rfind("after"));

    const auto rows = Rows(body);
    std::vector<std::string> labels;
    for (const auto& row : rows)
        labels.push_back(row.first);
    // Compared as a whole list, so a missing, an extra or a swapped row each fails, and so does a
    // row that Rows() could not parse.
    const std::vector<std::string> expected = {
        "Build ID", "Page ID", "OXA Version", "OXA Region Path", "Virtual Host Name", "Parameter Count",
        "Parameter List", "Tag Body", "Page Variable Count", "Page Variable List", "HTML POST Argument Count",
        "HTML POST Argument List", "URL Path Argument Count", "URL Path Argument List", "CGI AUTH_TYPE",
        "CGI CONTENT_LENGTH", "CGI CONTENT_TYPE", "CGI GATEWAY_INTERFACE", "CGI HTTP_ACCEPT", "CGI HTTP_REFERER",
        "CGI HTTP_USER_AGENT", "CGI PATH_INFO", "CGI QUERY_STRING", "CGI REMOTE_ADDR", "CGI REMOTE_HOST",
        "CGI REMOTE_IDENT", "CGI REMOTE_USER", "CGI REQUEST_METHOD", "CGI SCRIPT_NAME", "CGI SERVER_PORT",
        "CGI SERVER_PROTOCOL", "CGI SERVER_NAME", "CGI SERVER_SOFTWARE"};
    EXPECT_EQ(expected, labels);
    EXPECT_TRUE(Contains(body, "bgcolor=\"#CCCCCC\">&nbsp;<b>Build ID</b>")) << body;
    EXPECT_TRUE(Contains(body, "bgcolor=\"#AAAAAA\">&nbsp;<b>Page ID</b>")) << body;

    const std::string buildID = ValueOf(body, "Build ID");
    // The first six characters are the "&nbsp;" in front of the value; the rest has to have the
    // build form.
    EXPECT_TRUE(buildID.rfind("&nbsp;", 0) == 0 && IsBuildID(buildID.substr(6))) << buildID;
    EXPECT_EQ("&nbsp;3.2.3", ValueOf(body, "OXA Version"));
    EXPECT_EQ("&nbsp;/", ValueOf(body, "OXA Region Path"));
    EXPECT_EQ("&nbsp;www.example.test", ValueOf(body, "Virtual Host Name"));
    EXPECT_EQ("&nbsp;2", ValueOf(body, "Parameter Count"));
    // Parameters keep the order and the letter case they have in the tag, and a "<br>" stands
    // between two of them but not after the last.
    EXPECT_EQ("&nbsp;a=\"1\"<br>&nbsp;B=\"x y\"", ValueOf(body, "Parameter List"));
    EXPECT_EQ("&nbsp;1", ValueOf(body, "Page Variable Count"));
    EXPECT_EQ("&nbsp;color=\"red\"", ValueOf(body, "Page Variable List"));
    EXPECT_EQ("&nbsp;2", ValueOf(body, "HTML POST Argument Count"));
    EXPECT_EQ("&nbsp;name=\"Ada\"<br>&nbsp;city=\"Paris\"", ValueOf(body, "HTML POST Argument List"));
    EXPECT_EQ("&nbsp;q=\"1\"<br>&nbsp;r=\"two\"", ValueOf(body, "URL Path Argument List"));
    // This row shows the query as one escaped string, where the argument list above shows it split
    // into names and values.
    EXPECT_EQ("&nbsp;q=1&amp;r=two", ValueOf(body, "CGI QUERY_STRING"));
    EXPECT_EQ("&nbsp;/folder/page.oxa", ValueOf(body, "CGI SCRIPT_NAME"));
    EXPECT_EQ("&nbsp;192.0.2.10", ValueOf(body, "CGI REMOTE_ADDR"));
    EXPECT_EQ("&nbsp;", ValueOf(body, "CGI AUTH_TYPE")) << "no credentials";
}

TEST_F(EssentialsInfoTest, RequestDataShowsAsTextAndSecretsAreMasked)
{
    myHost.Request().SetCredentials("ada", "open sesame");
    // %3C and %3E decode to angle brackets, so the argument x holds a complete tag by the time the
    // dump shows it.
    myHost.Request().query = "x=%3CoxaStop%3E&passPhrase=ph";
    // The second field's value first closes an oxaDoNotProcess section and then stops the page. It
    // must come out as plain text, as must the field's name, which is markup too.
    myHost.Request().AddPostField("Password", "hunter2").AddPostField("<b>", "</oxaDoNotProcess><oxaStop>");
    myHost.Request().AddHeader("User-Agent", "<oxaRedirect url=\"/x\">");
    const OXAModuleTestPage page = myHost.RunPage("<oxaInfoDumper>after");
    const std::string& body = page.body;
    EXPECT_EQ(200, page.status);
    // If the oxaStop in one of the values had run, this text behind the tag would be missing.
    EXPECT_TRUE(Contains(body, "after")) << "nothing stopped the page";
    // The short value is looked for with the equals sign and quotes a list row would put around
    // it, since two bare letters could turn up anywhere in the dump.
    for (const char* secret : {"open sesame", "hunter2", "=\"ph\""})
        EXPECT_FALSE(Contains(body, secret)) << secret;
    EXPECT_EQ("&nbsp;********", ValueOf(body, "CGI AUTH_TYPE"));
    EXPECT_EQ("&nbsp;ada", ValueOf(body, "CGI REMOTE_USER"));
    // Masking replaces the value and leaves the name readable. "Password" here and "passPhrase" in
    // the query are both caught despite their capitals.
    EXPECT_EQ("&nbsp;Password=\"********\"<br>&nbsp;&lt;b&gt;=\"&lt;/oxaDoNotProcess&gt;&lt;oxaStop&gt;\"",
              ValueOf(body, "HTML POST Argument List"));
    EXPECT_EQ("&nbsp;x=\"&lt;oxaStop&gt;\"<br>&nbsp;passPhrase=\"********\"", ValueOf(body, "URL Path Argument List"));
    EXPECT_EQ("&nbsp;&lt;oxaRedirect url=&quot;/x&quot;&gt;", ValueOf(body, "CGI HTTP_USER_AGENT"));
}

TEST_F(EssentialsInfoTest, LogEntries)
{
    // All kinds are switched on because the default flags drop notes and warnings, and a case
    // would then fail for a reason that has nothing to do with its query.
    myHost.Core().GetLogFile().SetEventFlags(OXALogFile::kAllEvents);
    // The type is taken in any letter case and may be left out, but an unknown one writes nothing.
    // In the last case CR, LF, tab and the zero byte each become one blank, hence two blanks after
    // "two".
    const struct
    {
        const char* query;
        const char* line; // null: nothing written
    } cases[] = {
        {"type=WARNING&entry=disk%20full", "(From: 192.0.2.10) disk full"},
        {"entry=just%20a%20note", "(From: 192.0.2.10) just a note"},
        {"type=error&entry=e1", "(From: 192.0.2.10) e1"},
        {"type=Failure&entry=f1", "(From: 192.0.2.10) f1"},
        {"type=note&entry=", nullptr}, // the host holds no empty argument
        {"type=shout&entry=unknown%20type", nullptr},
        {"type=note", nullptr},
        {"entry=two%0D%0Alines%09and%00more", "(From: 192.0.2.10) two  lines and more"},
    };
    for (const auto& c : cases) {
        // The log grows over the whole loop, so its length before the call marks where this case's
        // own text begins.
        const std::string before = myHost.MainLog();
        myHost.Request().query = c.query;
        EXPECT_EQ("", myHost.RunAction("/logEntry.oxamodule")) << c.query;
        const std::string added = myHost.MainLog().substr(before.size());
        // Only the entry form with "(From:" is ruled out here, so other lines the server may write
        // do not fail the case.
        if (!c.line) {
            EXPECT_FALSE(Contains(added, "(From:")) << c.query << "\n" << added;
            continue;
        }
        EXPECT_TRUE(Contains(added, c.line)) << c.query << "\n" << added;
        // Exactly one line feed may be added. One left over from the entry would split it into two
        // log lines and give a count of 2.
        std::size_t lines = 0;
        for (char ch : added)
            lines += ch == '\n';
        EXPECT_EQ(1u, lines) << c.query << "\n" << added;
    }
}

TEST_F(EssentialsInfoTest, TheLogsEventMaskDropsTheKindsItExcludes)
{
    // The server's default: errors and failures, no warnings or notes.
    for (const char* type : {"note", "warning", "error", "failure"}) {
        // Each entry carries its own type in its text, "masked note" and so on, so the one log
        // read after the loop shows which kinds got through.
        myHost.Request().query = std::string("type=") + type + "&entry=masked%20" + type;
        myHost.RunAction("/logEntry.oxamodule");
    }
    const std::string log = myHost.MainLog();
    EXPECT_FALSE(Contains(log, "masked note")) << log;
    EXPECT_FALSE(Contains(log, "masked warning")) << log;
    EXPECT_TRUE(Contains(log, "masked error")) << log;
    EXPECT_TRUE(Contains(log, "masked failure")) << log;
}

TEST_F(EssentialsInfoTest, ALogEntryIsCutToAThousandBytes)
{
    // With all kinds on, the event mask cannot be the reason for a missing entry.
    myHost.Core().GetLogFile().SetEventFlags(OXALogFile::kAllEvents);
    // 999 letters and "bc" make 1001 bytes. Cut to 1000, the entry keeps the "b" and loses the
    // "c", so the two checks below catch a cut one byte early as well as one byte late.
    myHost.Request().query = "entry=" + std::string(999, 'a') + "bc";
    myHost.RunAction("/logEntry.oxamodule");
    const std::string log = myHost.MainLog();
    EXPECT_TRUE(Contains(log, "(From: 192.0.2.10) " + std::string(999, 'a') + "b")) << log;
    EXPECT_FALSE(Contains(log, std::string(999, 'a') + "bc"));
}
