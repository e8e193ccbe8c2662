/*
 * Drives the administration pages for server and domain credentials by page code and compares the
 * returned HTML, the stored preferences, the log and the preferences file. IY0KSW and IXWD3K show
 * the server and domain forms, whose actions lead to LFWX8W and LFSPJK, the pages that save. The
 * fixture starts from two domains, one without and one with its own credentials. Expected pages
 * are built by nested helpers, so a change in the form's markup is made in one place. Requests go
 * through either the server side, which takes the domain from the request, or the domain side,
 * which takes it from the host.
 */
#include "OXAAdministrationTestSupport.h"

#include <filesystem>

using namespace oxatest;

namespace {

class OXAAdministrationSecurityTest : public AdministrationTest
{
protected:
    void SetUp() override
    {
        AdministrationTest::SetUp();
        // A failed ASSERT ends SetUp, and GoogleTest then skips the test body, so no test runs
        // against a half-built set of domains.
        ASSERT_TRUE(Preferences().AddDomain("shop.example", "", ""));
        Preferences().GetDomainPreferences("shop.example").SetValidDomainsList("www.shop.example");
        // The space in this name is deliberate: it makes the tests show how often a name is
        // decoded, from a link and from a post.
        ASSERT_TRUE(Preferences().AddDomain("Other Domain", "other", "secret"));
        Preferences().GetDomainPreferences("Other Domain").SetValidDomainsList("www.other.example");
        Preferences().ResynchDomainMap();
    }

    OXADomainPreferences& Shop() { return Preferences().GetDomainPreferences("shop.example"); }
    OXADomainPreferences& Other() { return Preferences().GetDomainPreferences("Other Domain"); }

    // The preferences as the next start-up reads them from disk.
    std::unique_ptr<AdministrationTestCore> Reloaded()
    {
        // A second core on the same runtime directory sees nothing of the first core's memory, so
        // a value found in it must have gone through the file. The caller owns it and must keep it
        // alive while using its preferences.
        auto core = std::make_unique<AdministrationTestCore>(myInstallation / "runtime", Logs(), myClient, myDisplay);
        core->LoadPreferencesFromDisk();
        return core;
    }
};

// The credentials form: heading, action and, for a domain, the hidden field.
std::string Form(const std::string& heading_i, const std::string& action_i, const std::string& hidden_i,
                 const std::string& username_i)
{
    // The user name goes in as given, so callers pass it already escaped. The password inputs have
    // no value attribute, and since tests compare the whole page, a stored password echoed into
    // the form would fail them.
    return "\r\n<center>\r\n<table width=\"95%\" border=\"0\" cellpadding=\"2\" cellspacing=\"1\">"
           "\r\n<tr><td><b><font size=\"+1\">" +
           heading_i +
           "</font></b></td></tr>"
           "\r\n<tr><td>\r\n<form action=\"" +
           action_i + "\" method=\"post\">" + hidden_i +
           "\r\n<table border=\"0\">"
           "\r\n<tr><td align=\"right\" valign=\"top\" width=\"40%\"><b>Administrator Username:</b></td>"
           "<td align=\"left\" valign=\"top\"><input type=\"text\" name=\"OXAAdmin_AdminUsername\" value=\"" +
           username_i +
           "\" size=\"30\"></td></tr>"
           "\r\n<tr><td align=\"right\" valign=\"top\" width=\"40%\"><b>Administrator Password:</b></td>"
           "<td align=\"left\" valign=\"top\"><input type=\"password\" name=\"OXAAdmin_AdminPassword1\" "
           "size=\"30\"></td></tr>"
           "\r\n<tr><td align=\"right\" valign=\"top\" width=\"40%\"><b>Confirm Password:</b></td>"
           "<td align=\"left\" valign=\"top\"><input type=\"password\" name=\"OXAAdmin_AdminPassword2\" "
           "size=\"30\"></td></tr>"
           "\r\n<tr><td>&nbsp;</td><td align=\"left\"><input type=\"submit\" name=\"OXAAdmin_DmnMgmt_Function\" "
           "value=\"Save\"></td></tr>"
           "\r\n</table>\r\n</form></td></tr>\r\n</table>\r\n</center>";
}

// The action names the saving page LFWX8W even though the form is shown by IY0KSW; a refused save
// returns this same form with a message behind it.
std::string ServerForm(const std::string& username_i)
{
    return Form("Server Security", "/serveradmin.oxa?page=LFWX8W", "", username_i);
}

// The value appears twice, in the heading and in the hidden field that carries the domain to the
// saving page. On the domain side it is the host name, not the name of the domain.
std::string DomainForm(const std::string& value_i, const std::string& username_i,
                       const std::string& scriptName_i = "/serveradmin.oxa")
{
    return Form(value_i + "<br>&nbsp;&nbsp;:&nbsp;&nbsp;Security", scriptName_i + "?page=LFSPJK",
                "<input type=\"hidden\" name=\"OXAAdmin_DmnMgmt_DomainName\" value=\"" + value_i + "\">", username_i);
}

// Compared as the entire content, so a successful save must return this sentence without the form.
const char kSaved[] = "The security preferences have been saved.";

} // namespace

TEST_F(OXAAdministrationSecurityTest, TheServerFormShowsTheUserNameAndNoPassword)
{
    EXPECT_EQ(Content(Server("page=IY0KSW")), ServerForm("admin"));
    // Set in memory without a post. Quotes and angle brackets must be escaped, or the name would
    // end the value attribute early and add markup to the page.
    Preferences().SetAdminUsername("chief \"a\" <b>");
    EXPECT_EQ(Content(Server("page=IY0KSW")), ServerForm("chief &quot;a&quot; &lt;b&gt;"));
}

TEST_F(OXAAdministrationSecurityTest, SavingServerCredentialsStoresAndLogsThem)
{
    // Longer than 40 bytes, with bytes that the form encodes.
    const std::string password = "correct horse battery staple & 0123456789 \"quoted\" +plus";
    // The form encoding of the 56-byte password above: spaces become +, while &, the quotes and
    // the real + become %26, %22 and %2B. An unencoded & would split the field, and an unencoded +
    // would come back as a space.
    const std::string encoded =
        "correct+horse+battery+staple+%26+0123456789+%22quoted%22+%2Bplus";
    EXPECT_EQ(Content(Server("page=LFWX8W", "OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_AdminUsername=boss&"
                                            "OXAAdmin_AdminPassword1=" +
                                                encoded + "&OXAAdmin_AdminPassword2=" + encoded)),
              kSaved);
    EXPECT_EQ(Text(Preferences().GetAdminUsername()), "boss");
    EXPECT_EQ(Text(Preferences().GetAdminPassword()), password);
    // The whole log is compared, so a second entry, or one that quotes the credentials, would fail
    // here.
    EXPECT_EQ(MainLog(), AdminLine("Changed administration security preferences."));
    // Stored enciphered, and read back whole by the next start-up.
    EXPECT_EQ(ReadTestFile(Primary()).find("correct horse"), std::string::npos);
    const auto reloaded = Reloaded();
    EXPECT_EQ(Text(reloaded->myPreferences.GetAdminUsername()), "boss");
    EXPECT_EQ(Text(reloaded->myPreferences.GetAdminPassword()), password);
}

// Two empty fields match each other, so this counts as a valid save and replaces the password the
// fixture started with.
TEST_F(OXAAdministrationSecurityTest, EmptyPasswordsStoreAnEmptyPassword)
{
    EXPECT_EQ(Content(Server("page=LFWX8W", "OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_AdminUsername=admin&"
                                            "OXAAdmin_AdminPassword1=&OXAAdmin_AdminPassword2=")),
              kSaved);
    EXPECT_EQ(Text(Preferences().GetAdminPassword()), "");
    EXPECT_EQ(Text(Reloaded()->myPreferences.GetAdminPassword()), "");
}

TEST_F(OXAAdministrationSecurityTest, BadServerPostsChangeNothing)
{
    // The cases fix the order of the checks. Without a function the post is an error page; a
    // missing or empty user name is reported before the passwords are compared, as the third case
    // has both faults. The comparison respects letter case, so "a" and "A" differ, and an absent
    // second password counts as a mismatch. Revert shows the form with no message.
    const struct
    {
        const char* body;
        std::string content;
    } cases[] = {
        {"OXAAdmin_AdminUsername=x&OXAAdmin_AdminPassword1=a&OXAAdmin_AdminPassword2=a", ErrorGroup(true)},
        {"OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_AdminPassword1=a&OXAAdmin_AdminPassword2=a",
         ServerForm("admin") + "<BR><BR>invalid username!"},
        {"OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_AdminUsername=&OXAAdmin_AdminPassword1=a",
         ServerForm("admin") + "<BR><BR>invalid username!"},
        {"OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_AdminUsername=x&OXAAdmin_AdminPassword1=a&"
         "OXAAdmin_AdminPassword2=A",
         ServerForm("admin") + "<BR><BR>passwords don't match!"},
        {"OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_AdminUsername=x&OXAAdmin_AdminPassword1=a",
         ServerForm("admin") + "<BR><BR>passwords don't match!"},
        {"OXAAdmin_DmnMgmt_Function=Revert&OXAAdmin_AdminUsername=x", ServerForm("admin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(Content(Server("page=LFWX8W", c.body)), c.content);
    }
    // Checked once after the loop, because none of the posts may leave a trace: the starting
    // credentials stand, no preferences file was written and the log is empty.
    EXPECT_EQ(Text(Preferences().GetAdminUsername()), "admin");
    EXPECT_EQ(Text(Preferences().GetAdminPassword()), "KVQ");
    EXPECT_FALSE(std::filesystem::exists(Primary()));
    EXPECT_EQ(MainLog(), "");
}

TEST_F(OXAAdministrationSecurityTest, TheServerSideChangesTheNamedDomain)
{
    // A domain without its own user name shows the server's.
    EXPECT_EQ(Content(Server("page=IXWD3K&domain=shop.example")), DomainForm("shop.example", "admin"));
    EXPECT_EQ(Content(Server("page=LFSPJK", "OXAAdmin_DmnMgmt_DomainName=shop.example&OXAAdmin_DmnMgmt_Function=Save&"
                                            "OXAAdmin_AdminUsername=keeper&OXAAdmin_AdminPassword1=pw&"
                                            "OXAAdmin_AdminPassword2=pw")),
              kSaved);
    EXPECT_EQ(Text(Shop().GetDomainAdminUsername()), "keeper");
    EXPECT_EQ(Text(Shop().GetDomainAdminPassword()), "pw");
    // The neighbouring domain and the server's own credentials must stay as they were. The latter
    // matter because the form for this domain showed the server's user name before the save.
    EXPECT_EQ(Text(Other().GetDomainAdminUsername()), "other");
    EXPECT_EQ(Text(Preferences().GetAdminUsername()), "admin");
    EXPECT_EQ(MainLog(), AdminLine("Changed security preferences for domain \"shop.example\"."));
    EXPECT_EQ(Content(Server("page=IXWD3K&domain=shop.example")), DomainForm("shop.example", "keeper"));
}

TEST_F(OXAAdministrationSecurityTest, TheDomainNameOfALinkIsDecodedOnceMore)
{
    // The request's own decoding turns %2520 into %20, and the second pass turns that into the
    // space of "Other Domain". A posted name is decoded once, so there the space is sent as a
    // plain +.
    EXPECT_EQ(Content(Server("page=IXWD3K&domain=Other%2520Domain")), DomainForm("Other Domain", "other"));
    // The posted name goes before the link's.
    EXPECT_EQ(Content(Server("page=IXWD3K&domain=Other%2520Domain", "OXAAdmin_DmnMgmt_DomainName=shop.example")),
              DomainForm("shop.example", "admin"));
    // Neither: the default domain.
    EXPECT_EQ(Content(Server("page=IXWD3K")), DomainForm("Default Domain", "admin"));
}

TEST_F(OXAAdministrationSecurityTest, AMistypedConfirmationShowsTheSameDomainForm)
{
    // The form comes back with the stored user name "other", not the posted "x", so a refused save
    // does not carry the typed values over.
    EXPECT_EQ(Content(Server("page=LFSPJK", "OXAAdmin_DmnMgmt_DomainName=Other+Domain&OXAAdmin_DmnMgmt_Function=Save&"
                                            "OXAAdmin_AdminUsername=x&OXAAdmin_AdminPassword1=a&"
                                            "OXAAdmin_AdminPassword2=b")),
              DomainForm("Other Domain", "other") + "<BR><BR>passwords don't match!");
    // Without the domain name the server side cannot tell which domain.
    EXPECT_EQ(Content(Server("page=LFSPJK", "OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_AdminUsername=x")),
              ErrorGroup(true));
    EXPECT_EQ(Text(Other().GetDomainAdminUsername()), "other");
    EXPECT_EQ(MainLog(), "");
}

TEST_F(OXAAdministrationSecurityTest, TheDomainSideWorksOnlyOnTheDomainOfTheHost)
{
    const std::string expected = DomainForm("www.shop.example", "admin", "/domainadmin.oxa");
    EXPECT_EQ(Content(Domain("page=IXWD3K", "", "www.shop.example")), expected);
    // Naming another domain in the link or the post changes nothing of it.
    EXPECT_EQ(Content(Domain("page=IXWD3K&domain=Other%2520Domain", "", "www.shop.example")), expected);
    // The posted name points to the other domain, yet the save succeeds and lands on the host's
    // domain. That is why both domains are checked afterwards.
    EXPECT_EQ(Content(Domain("page=LFSPJK",
                             "OXAAdmin_DmnMgmt_DomainName=Other+Domain&OXAAdmin_DmnMgmt_Function=Save&"
                             "OXAAdmin_AdminUsername=intruder&OXAAdmin_AdminPassword1=x&OXAAdmin_AdminPassword2=x",
                             "www.shop.example")),
              kSaved);
    EXPECT_EQ(Text(Other().GetDomainAdminUsername()), "other");
    EXPECT_EQ(Text(Other().GetDomainAdminPassword()), "secret");
    EXPECT_EQ(Text(Shop().GetDomainAdminUsername()), "intruder");
    EXPECT_EQ(MainLog(), AdminLine("Changed security preferences for domain \"shop.example\"."));

    // Without a posted name too.
    EXPECT_EQ(Content(Domain("page=LFSPJK",
                             "OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_AdminUsername=keeper&"
                             "OXAAdmin_AdminPassword1=&OXAAdmin_AdminPassword2=",
                             "www.shop.example")),
              kSaved);
    EXPECT_EQ(Text(Shop().GetDomainAdminUsername()), "keeper");
    EXPECT_EQ(Text(Shop().GetDomainAdminPassword()), "");
}

TEST_F(OXAAdministrationSecurityTest, TheHostIsShownAsText)
{
    // This host is on neither list, yet the form is still shown and repeats it. The name therefore
    // has to be escaped in both places, the heading, found by the <br> behind it, and the hidden
    // field's value.
    const std::string content = Content(Domain("page=IXWD3K", "", "<oxaStop>\"x"));
    EXPECT_EQ(content.find("<oxaStop>"), std::string::npos);
    EXPECT_NE(content.find("&lt;oxaStop&gt;&quot;x<br>"), std::string::npos);
    EXPECT_NE(content.find("value=\"&lt;oxaStop&gt;&quot;x\">"), std::string::npos);
}
