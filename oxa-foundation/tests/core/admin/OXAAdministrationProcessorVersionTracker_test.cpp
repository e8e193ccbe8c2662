/*
 * Tests the version tracker at two levels. Plain tests call CheckLatestVersion directly against a
 * small scripted HTTP server on this machine and look at the request, the split of the reply and
 * the failure messages. Fixture tests put the tracker's address into the environment and load page
 * IY90T0, where the same results appear as a table row. The scripted server must be running before
 * the lookup starts, since its URL is part of the call or the setting.
 */
#include "OXAAdministrationTestSupport.h"

#include "OXAScriptedServer.h"

#include <cstdlib>

using namespace oxatest;

namespace {

// A tracker that answers every request with the same body.
ScriptedServer::Script Answer(const std::string& body_i)
{
    // The body is captured by value because the script may run after the caller's string is gone.
    // The request is read before answering, since closing a TCP connection with unread data can
    // lose the reply. There is no Content-Length, so under HTTP/1.0 the end of the connection ends
    // the body.
    return [body_i](ScriptedPeer& peer_io, int) {
        peer_io.ReadHTTPRequest();
        peer_io.Send("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body_i);
    };
}

struct Outcome
{
    std::string latest;
    std::string note;
};

// The reply timeout is a parameter so that a test with a silent server need not wait for the
// default; the connect timeout stays at the default.
Outcome Check(const std::string& url_i, OXAUInt32 replyTimeout_i = OXAAdministrationProcessor::kVersionTrackerReplyTimeout)
{
    OXAString latest;
    OXAString note;
    OXAAdministrationProcessor::CheckLatestVersion("Essentials", "1.2", url_i.c_str(), latest, note,
                                                   OXAAdministrationProcessor::kVersionTrackerConnectTimeout,
                                                   replyTimeout_i);
    return {Text(latest), Text(note)};
}

// Sets the core's tracker address for one test.
class TrackerSetting
{
public:
    explicit TrackerSetting(const std::string& url_i)
    {
        // The environment belongs to the whole process and the destructor removes the variable
        // rather than restoring an older value, so no two of these objects should be alive at
        // once.
        setenv(OXAAdministrationProcessor::kVersionTrackerURLSetting, url_i.c_str(), 1);
    }
    ~TrackerSetting() { unsetenv(OXAAdministrationProcessor::kVersionTrackerURLSetting); }
};

// Gives the page tests a suite name of their own. GoogleTest does not allow TEST and TEST_F in one
// suite, and the direct tests use TEST.
class OXAAdministrationVersionTrackerTest : public AdministrationTest
{
};

} // namespace

TEST(OXAAdministrationVersionTracker, RepliesAreSplitIntoVersionAndNote)
{
    const struct
    {
        const char* reply;
        // Blanks before the version are dropped but one behind it stays, hence "2.0 ". A first
        // line without the prefix is kept whole, as "Latest 3.3", while a reply of one line gives
        // no version at all.
        const char* latest;
        // In the third case the white space around the note is cut off and both kinds of line end
        // become a single \r. A missing HTML prefix gives the format message, even when the
        // version was read.
        const char* note;
    } cases[] = {
        {"Version: 3.3\r\nHTML: <b>New</b>", "3.3", "<b>New</b>"},
        {"version: 1.0\nhtml: x", "1.0", "x"},
        {"\r\n  Version: 2.0 \r\n\r\n HTML: one\r\ntwo\nthree\r\n\t", "2.0 ", "one\rtwo\rthree"},
        {"Version: 3.3", "", "Version tracker response format invalid."},
        {"Version: 3.3\r\nNo prefix here", "3.3", "Version tracker response format invalid."},
        {"Latest 3.3\r\nHTML: x", "Latest 3.3", "Version tracker response format invalid."},
        {"", "", "Version tracker response format invalid."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        ScriptedServer tracker(1, Answer(c.reply));
        const Outcome outcome = Check(tracker.GetURL("/track"));
        EXPECT_EQ(outcome.latest, c.latest);
        EXPECT_EQ(outcome.note, c.note);
    }
}

TEST(OXAAdministrationVersionTracker, TheRequestPostsNameVersionAndPlatform)
{
    ScriptedServer tracker(1, Answer("Version: 1.3\r\nHTML: get it"));
    Check(tracker.GetURL("/track"));
    const std::vector<std::string> received = tracker.Finish();
    // Has to be an ASSERT, because the lines below index the first request.
    ASSERT_EQ(received.size(), 1u);
    // rfind with position 0 can match at the start alone, so this is a test for a prefix.
    EXPECT_EQ(received[0].rfind("POST /track HTTP/1.0\r\n", 0), 0u) << received[0];
    const std::string body = "moduleName=Essentials&moduleVersion=1.2&platform=Linux";
    // The body is compared from the end of the request, which leaves the headers in between open.
    // The platform word ties this test to a Linux build.
    EXPECT_EQ(received[0].substr(received[0].size() - body.size()), body);
}

TEST(OXAAdministrationVersionTracker, FailedLookupsAreReported)
{
    // No address: no request at all.
    EXPECT_EQ(Check("").note, "Version tracker URL not registered.");
    // Nobody listening.
    const Outcome closed = Check("http://127.0.0.1:" + std::to_string(GetClosedPort()) + "/");
    EXPECT_EQ(closed.note, "Version tracker lookup failed.");
    EXPECT_EQ(closed.latest, "");
    // A tracker that takes the request and never answers is given up.
    ScriptedServer silent(1, [](ScriptedPeer& peer_io, int) { peer_io.WaitForClose(); });
    // A short reply timeout keeps the test quick. The message is the same as for a refused
    // connection, so the two cannot be told apart by the note.
    EXPECT_EQ(Check(silent.GetURL("/"), 200).note, "Version tracker lookup failed.");
}

TEST(OXAAdministrationVersionTracker, PlatformWords)
{
    EXPECT_EQ(Text(OXAAdministrationProcessor::GetPlatformName(OXA_FCC("Linx"))), "Linux");
    EXPECT_EQ(Text(OXAAdministrationProcessor::GetPlatformName(OXA_FCC("MaXS"))), "MacOSX");
    EXPECT_EQ(Text(OXAAdministrationProcessor::GetPlatformName(OXA_FCC("W2KS"))), "Win2000 Server");
    // A code without an entry gives a word instead of an empty text.
    EXPECT_EQ(Text(OXAAdministrationProcessor::GetPlatformName(OXA_FCC("BeOS"))), "Unknown");
}

TEST_F(OXAAdministrationVersionTrackerTest, ThePageShowsTheCoreRowWithTheReplyAsText)
{
    ScriptedServer tracker(1, Answer("Version: 3.3\r\nHTML: <b>New</b> <oxaStop> & more"));
    // Must exist before the page is requested, because the lookup happens while the page is being
    // built.
    const TrackerSetting setting(tracker.GetURL("/core"));
    const std::string content = Content(Server("page=IY90T0"));
    // The whole page is compared, so the core's row must be the only one. CheckLatestVersion
    // returns the note as received, so the escaping seen here is done by the page. The 3.2.3 is
    // the core's own version and changes with it.
    EXPECT_EQ(content,
              "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
              "\r\n<tr><td colspan=\"4\"><b><font size=\"+1\">Module Management<br>&nbsp;&nbsp;:&nbsp;&nbsp;Version "
              "Tracker (<a href=\"/serveradmin.oxa?page=IY93KC\">Current Modules</a>)</td></tr>"
              "\r\n<tr><td width=\"35%\" bgcolor=\"#999999\" align=\"center\" valign=\"middle\"><b>Module</b></td>"
              "<td width=\"10%\" bgcolor=\"#999999\" align=\"center\" valign=\"middle\"><b>Current Version</b></td>"
              "<td width=\"10%\" bgcolor=\"#999999\" align=\"center\" valign=\"middle\"><b>Latest Version</b></td>"
              "<td width=\"45%\" bgcolor=\"#999999\" align=\"center\" valign=\"middle\"><b>Download "
              "Information</b></td></tr>"
              "\r\n<tr><td width=\"35%\" bgcolor=\"#CCCCCC\" align=\"left\" valign=\"middle\">&nbsp;<b>OXA "
              "Server</b>&nbsp;</td>"
              "<td width=\"10%\" bgcolor=\"#CCCCCC\" align=\"right\" valign=\"middle\">&nbsp;3.2.3&nbsp;</td>"
              "<td width=\"10%\" bgcolor=\"#CCCCCC\" align=\"right\" valign=\"middle\">&nbsp;3.3&nbsp;</td>"
              "<td width=\"45%\" bgcolor=\"#CCCCCC\" align=\"left\" valign=\"middle\">&nbsp;&lt;b&gt;New&lt;/b&gt; "
              "&lt;oxaStop&gt; &amp; more&nbsp;</td></tr>"
              "\r\n</table>\r\n</center>");
}

TEST_F(OXAAdministrationVersionTrackerTest, AnEmptyCoreAddressMakesNoRequest)
{
    // The variable is present but empty, which is a different state from not being set.
    const TrackerSetting setting("");
    const std::string content = Content(Server("page=IY90T0"));
    // The row still shows the current version; the latest version stays blank between its two
    // &nbsp; and the message takes the place of the download information.
    EXPECT_NE(content.find("&nbsp;3.2.3&nbsp;</td><td width=\"10%\" bgcolor=\"#CCCCCC\" align=\"right\" "
                           "valign=\"middle\">&nbsp;&nbsp;</td><td width=\"45%\" bgcolor=\"#CCCCCC\" align=\"left\" "
                           "valign=\"middle\">&nbsp;Version tracker URL not registered.&nbsp;</td>"),
              std::string::npos)
        << content;
}
