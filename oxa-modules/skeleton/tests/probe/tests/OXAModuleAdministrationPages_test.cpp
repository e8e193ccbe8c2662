// A module's administration page through the probe in the real host: the
// gate (401 with the realm, nothing read or changed, for everyone but the
// domain's and the server's administrator), the refusal of a change posted
// from another site, and what the page shows made inert.
#include "ConsoleOXACore.h"
#include "core/preferences/OXADomainPreferences.h"
#include "core/preferences/OXAPreferences.h"
#include "ProbeTestSupport.h"

namespace {

const char kPage[] = "/admin/page.oxa";
const char kAdmin[] = "<oxaProbeAdmin>after";
const char kSave[] = "1oxaProbeAction=N4V78L";

class OXAModuleAdministrationPagesTest : public ProbeTest
{
protected:
    void SetUp() override
    {
        ProbeTest::SetUp();
        Domain().SetDomainAdminUsername("boss");
        Domain().SetDomainAdminPassword("dpw");
        myHost.GlobalPreferences().SetAdminUsername("root");
        myHost.GlobalPreferences().SetAdminPassword("rpw");
    }
    OXADomainPreferences& Domain() { return myHost.Core().myPreferences.FindMatchingDomain("www.example.test"); }

    // The page with a note posted by the Save button.
    OXAModuleTestPage PostNote(const std::string& note_i)
    {
        myHost.Request().method = "POST";
        myHost.Request().AddPostField("note", note_i).AddPostField(kSave, "Save");
        const OXAModuleTestPage page = myHost.RunPage(kAdmin, kPage);
        myHost.ResetRequest();
        return page;
    }
    std::vector<std::string> Notes()
    {
        const std::vector<std::string> rows = Query("SELECT Note FROM __OXADB__Probe__ WHERE Name = 'note'");
        // No database or table yet: nothing was stored.
        if (rows.size() == 1 && rows[0].rfind("error: ", 0) == 0)
            return {};
        return rows;
    }
};

TEST_F(OXAModuleAdministrationPagesTest, OnlyTheDomainsOrTheServersAdministratorGetsIn)
{
    const struct
    {
        const char* user;
        const char* password;
        bool passes;
    } cases[] = {
        {nullptr, nullptr, false}, {"boss", "dpw", true},  {"root", "rpw", true},  {"boss", "rpw", false},
        {"root", "dpw", false},    {"Boss", "dpw", false}, {"boss", "DPW", false}, {"boss", "", false},
    };
    for (const auto& c : cases) {
        const std::string label = c.user ? std::string(c.user) + "/" + c.password : "no credentials";
        if (c.user)
            myHost.Request().SetCredentials(c.user, c.password);
        const OXAModuleTestPage page = PostNote(label);
        if (c.passes) {
            EXPECT_EQ(200, page.status) << label;
            EXPECT_TRUE(Holds(page.body, "<p>" + label + "</p>")) << label << "\n" << page.body;
            EXPECT_TRUE(Holds(page.body, "after")) << label;
        } else {
            EXPECT_EQ(401, page.status) << label;
            EXPECT_EQ("Basic realm=\"/admin/page.oxa\"", page.Header("WWW-Authenticate")) << label;
            EXPECT_TRUE(Holds(page.body, "Not Authorized")) << label;
            EXPECT_FALSE(Holds(page.body, "<form")) << label;
            EXPECT_FALSE(Holds(page.body, "after")) << label;
        }
    }
    // Only the two administrators' notes were stored; before the first, the
    // refused requests did not even make the table.
    EXPECT_EQ(std::vector<std::string>({"boss/dpw", "root/rpw"}), Notes());
}

TEST_F(OXAModuleAdministrationPagesTest, RefusedRequestsTouchNoDatabase)
{
    PostNote("refused");
    EXPECT_EQ("", myHost.RegionDatabase());
}

TEST_F(OXAModuleAdministrationPagesTest, AnEmptyStoredPasswordAsksForNoCredentials)
{
    Domain().SetDomainAdminPassword("");
    EXPECT_EQ(200, PostNote("open").status);
    EXPECT_EQ(std::vector<std::string>({"open"}), Notes());
}

TEST_F(OXAModuleAdministrationPagesTest, AChangePostedFromAnotherSiteIsRefused)
{
    for (const char* origin : {"http://evil.example", "null"}) {
        myHost.Request().SetCredentials("boss", "dpw").AddHeader("Origin", origin);
        const OXAModuleTestPage page = PostNote(std::string("from ") + origin);
        EXPECT_TRUE(Holds(page.body, "The change was posted from another site and was not made.")) << page.body;
    }
    myHost.Request().SetCredentials("boss", "dpw").AddHeader("Referer", "http://evil.example/form.html");
    PostNote("from a foreign referrer");
    EXPECT_TRUE(Notes().empty());
    myHost.Request().SetCredentials("boss", "dpw").AddHeader("Origin", "http://www.example.test");
    EXPECT_EQ(200, PostNote("from the site").status);
    EXPECT_EQ(std::vector<std::string>({"from the site"}), Notes());
    // Showing the list changes nothing, wherever the request comes from.
    myHost.Request().SetCredentials("boss", "dpw").AddHeader("Origin", "http://evil.example");
    EXPECT_TRUE(Holds(myHost.RunPage(kAdmin, kPage).body, "<p>from the site</p>"));
}

TEST_F(OXAModuleAdministrationPagesTest, StoredTextIsShownInert)
{
    myHost.Request().SetCredentials("boss", "dpw");
    const std::string note = "\"><script>x</script><oxaStop>{oxaGet name=\"x\"}";
    const OXAModuleTestPage page = PostNote(note);
    EXPECT_TRUE(Holds(page.body, "<p>&quot;&gt;&lt;script&gt;x&lt;/script&gt;&lt;oxaStop&gt;&#123;oxaGet "
                                 "name=&quot;x&quot;}</p>"))
        << page.body;
    // The stop tag did not stop the page; the hidden field and the button.
    EXPECT_TRUE(Holds(page.body, "<input type=\"hidden\" name=\"page\" value=\"1\">"
                                 "<input type=\"submit\" name=\"1oxaProbeAction=N4V78L\" value=\"Save\"></form>after"))
        << page.body;
    EXPECT_EQ(std::vector<std::string>({note}), Notes());
}

TEST_F(OXAModuleAdministrationPagesTest, AnActionAsksInItsHeaderBlock)
{
    EXPECT_EQ("Status: 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"/tools/ProbeAdmin.oxamodule\"\r\n"
              "Content-Type: text/plain\r\n\r\n",
              myHost.RunAction("/tools/ProbeAdmin.oxamodule"));
    myHost.Request().SetCredentials("root", "rpw");
    EXPECT_EQ("Content-Type: text/plain\r\n\r\nadministrator\n", myHost.RunAction("/tools/ProbeAdmin.oxamodule"));
}

} // namespace
