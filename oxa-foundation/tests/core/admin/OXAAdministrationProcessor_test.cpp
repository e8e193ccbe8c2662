/*
 * Checks the administration pages as a browser would receive them: the frame with its navigation,
 * the page codes in URLs, the error group, and what a posted form does to the preferences and the
 * main log. A test builds a request with Server() or Domain(), runs it through Page() or
 * Content(), and compares the HTML that comes back. Tests of posted changes then read the
 * preferences, the files on disk and the log of the same core. That core lives in a temporary
 * installation made anew for each test, so changes and log lines gather within a test but not
 * between tests.
 */
#include "OXAAdministrationTestSupport.h"

#include <filesystem>

using namespace oxatest;

namespace {

class OXAAdministrationProcessorTest : public AdministrationTest
{
protected:
    // The navigation images of a page, in order, as "name" or "name*" when depressed.
    static std::string Images(const std::string& page_i)
    {
        // Reduces a page to its navigation state, so a test can compare one short string. An image
        // named "AdminSettingsDepressed" becomes "AdminSettings*". The logo image is passed over,
        // because its name does not begin with "Admin".
        std::string images;
        const std::string marker = "<oxaImageServer name=\"Admin";
        for (size_t at = page_i.find(marker); at != std::string::npos; at = page_i.find(marker, at + 1)) {
            // The marker ends in the five letters "Admin", which belong to the name, so the name
            // starts five characters before the marker's end and runs to the closing quote.
            const size_t start = at + marker.size() - 5;
            std::string name = page_i.substr(start, page_i.find('"', start) - start);
            const size_t depressed = name.find("Depressed");
            if (depressed != std::string::npos)
                name = name.substr(0, depressed) + "*";
            // Names are joined by one blank with none at the ends, so a page without navigation
            // images gives an empty string.
            images += (images.empty() ? "" : " ") + name;
        }
        return images;
    }
};

// The whole page, byte for byte, including the \r\n that precedes most rows. Each of the four
// entries appears twice with the same page code: once as an image link in the left column and once
// as a text link in the bottom row. A change to the frame's markup has to be repeated here.
const std::string kServerHome =
    "<html>\r\n<head>\r\n<title>OXA Administration</title>\r\n</head>"
    "\r\n<body bgcolor=\"#FFFFFF\" text=\"#000000\" marginheight=\"0\" topmargin=\"0\" marginwidth=\"0\" "
    "leftmargin=\"0\">"
    "\r\n<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"
    "\r\n<tr><td align=\"left\" valign=\"top\" rowspan=\"3\">"
    "\r\n<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"
    "\r\n<tr><td align=\"left\" valign=\"top\"><a href=\"/serveradmin.oxa?page=IYHJ78\"><oxaImageServer "
    "name=\"AdminSettings\" border=\"0\" alt=\"Server Settings\"></a></td></tr>"
    "\r\n<tr><td align=\"left\" valign=\"top\"><a href=\"/serveradmin.oxa?page=IY93KC\"><oxaImageServer "
    "name=\"AdminModules\" border=\"0\" alt=\"Module Management\"></a></td></tr>"
    "\r\n<tr><td align=\"left\" valign=\"top\"><a href=\"/serveradmin.oxa?page=IZI3PO\"><oxaImageServer "
    "name=\"AdminDomains\" border=\"0\" alt=\"Domain Management\"></a></td></tr>"
    "\r\n<tr><td align=\"left\" valign=\"top\"><a href=\"/serveradmin.oxa?page=IY0KSW\"><oxaImageServer "
    "name=\"AdminSecurity\" border=\"0\" alt=\"Security\"></a></td></tr>"
    "\r\n</table></td><td align=\"left\" valign=\"top\"><a href=\"/serveradmin.oxa\"><oxaImageServer "
    "name=\"OXALogoBar\" border=\"0\" alt=\"OXA Logo\"></a></td></tr>"
    "\r\n<tr><td align=\"center\" valign=\"top\"></td></tr>"
    "\r\n<tr><td align=\"center\">\r\n<a href=\"/serveradmin.oxa?page=IYHJ78\">Settings</a> | "
    "<a href=\"/serveradmin.oxa?page=IY93KC\">Modules</a> | <a href=\"/serveradmin.oxa?page=IZI3PO\">Domains</a> | "
    "<a href=\"/serveradmin.oxa?page=IY0KSW\">Security</a></td></tr>"
    "\r\n</table>\r\n</body>\r\n</html>";

} // namespace

TEST_F(OXAAdministrationProcessorTest, TheServerHomePageIsTheFrameWithAnEmptyContentCell)
{
    // No query at all, an empty page value and an unrelated argument must all end at the same home
    // page, not at the error group.
    EXPECT_EQ(Page(Server("")), kServerHome);
    // An empty value counts as no argument.
    EXPECT_EQ(Page(Server("page=")), kServerHome);
    EXPECT_EQ(Page(Server("other=1")), kServerHome);
}

TEST_F(OXAAdministrationProcessorTest, TheDomainSideHasItsTwoEntries)
{
    AdministrationRequest request = Domain("");
    // The links must be built from the script name of the request. A path unlike the default
    // "/domainadmin.oxa" shows that no fixed address is used.
    request.scriptName = "/admin/OXADomainAdmin.html";
    const std::string page = Page(request);
    // Only the parts that differ from the server side are looked for: first the image column with
    // its two entries and the logo link, then the row of text links. The page is added to the
    // failure message because a failed find shows nothing by itself.
    EXPECT_NE(page.find("\r\n<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"
                        "\r\n<tr><td align=\"left\" valign=\"top\"><a href=\"/admin/OXADomainAdmin.html?page=MV3ZNW\">"
                        "<oxaImageServer name=\"AdminRegions\" border=\"0\" alt=\"Region Management\"></a></td></tr>"
                        "\r\n<tr><td align=\"left\" valign=\"top\"><a href=\"/admin/OXADomainAdmin.html?page=IXWD3K\">"
                        "<oxaImageServer name=\"AdminDomainSecurity\" border=\"0\" alt=\"Security\"></a></td></tr>"
                        "\r\n</table></td><td align=\"left\" valign=\"top\"><a href=\"/admin/OXADomainAdmin.html\">"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("\r\n<tr><td align=\"center\">\r\n<a href=\"/admin/OXADomainAdmin.html?page=MV3ZNW\">Regions</a>"
                        " | <a href=\"/admin/OXADomainAdmin.html?page=IXWD3K\">Security</a></td></tr>"),
              std::string::npos)
        << page;
}

TEST_F(OXAAdministrationProcessorTest, EveryCodeHasItsBase36Form)
{
    // Each code is four characters packed into 32 bits, first character highest, and its URL form
    // is that number in base 36. The literals pin the forms, so links to these pages keep their
    // addresses; a changed code needs a new form here.
    const struct
    {
        OXAAdministrationProcessor::PageCode code;
        const char* urlForm;
    } cases[] = {
        {OXA_FCC("Home"), "K3JA79"}, {OXA_FCC("DSet"), "IYHJ78"}, {OXA_FCC("MSet"), "LGDVN8"},
        {OXA_FCC("DMdL"), "IY93KC"}, {OXA_FCC("MMdS"), "LG5G0J"}, {OXA_FCC("MGlP"), "LFX26O"},
        {OXA_FCC("DMVT"), "IY90T0"}, {OXA_FCC("DGSP"), "IY0KSW"}, {OXA_FCC("MGSP"), "LFWX8W"},
        {OXA_FCC("DDSP"), "IXWD3K"}, {OXA_FCC("MDSP"), "LFSPJK"}, {OXA_FCC("DmnL"), "IZI3PO"},
        {OXA_FCC("MDmn"), "LFSUPA"}, {OXA_FCC("VDmD"), "NXP744"}, {OXA_FCC("MDmP"), "LFSUOG"},
        {OXA_FCC("MMDP"), "LG59OW"}, {OXA_FCC("RgnL"), "MV3ZNW"}, {OXA_FCC("MRgn"), "LGCHGU"},
        {OXA_FCC("VRgD"), "NY8TVO"}, {OXA_FCC("MRgP"), "LGCHG0"}, {OXA_FCC("MMRP"), "LG5CGG"},
        {OXA_FCC("MMPP"), "LG5C28"},
    };
    // Checks the packing by itself: 'D', 'S', 'e', 't' are 0x44, 0x53, 0x65, 0x74, and 0x44536574
    // is 1146316148. In base 36 that number is IYHJ78, as in the table.
    EXPECT_EQ(OXA_FCC("DSet"), 1146316148u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.urlForm);
        EXPECT_EQ(Text(OXAAdministrationProcessor::GetURLFormOfPageCode(c.code)), c.urlForm);
        // Starts at 0, which is none of the codes, so a call that answers true without storing a
        // code fails the comparison below.
        OXAAdministrationProcessor::PageCode read = 0;
        EXPECT_TRUE(OXAAdministrationProcessor::GetPageCodeFromURLForm(c.urlForm, read));
        EXPECT_EQ(read, c.code);
    }
}

TEST_F(OXAAdministrationProcessorTest, PageValuesAreReadIgnoringCaseAndBlanks)
{
    const std::string settings = Content(Server("page=IYHJ78"));
    // The reference must be the real settings page. Otherwise the comparisons below would also
    // hold if every spelling gave the same error group.
    ASSERT_NE(settings.find("Server Settings"), std::string::npos);
    // After URL decoding these hold leading and trailing blanks, a tab and line ends around the
    // code; "+" decodes to a blank. Blanks inside a code are another matter and are tested as an
    // error below.
    for (const char* value : {"iyhj78", "IyHj78", "%20IYHJ78%09", "+iyhj78+", "%0D%0AIYHJ78%0D%0A"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Content(Server(std::string("page=") + value)), settings);
    }
    // Only the first "page" argument counts, whatever its letter case.
    EXPECT_EQ(Content(Server("PAGE=IYHJ78&page=ZZZ")), settings);
}

TEST_F(OXAAdministrationProcessorTest, ValuesThatNameNoCodeGiveTheErrorGroup)
{
    // 2HZLL6C is the value of DSet plus 2^32: no wrapping onto a code.
    for (const char* value : {"ZZZ", "12", "IYHJ78!", "-IYHJ78", "IY%20HJ78", "2HZLL6C", "ZZZZZZZZZZ", "%00"}) {
        SCOPED_TRACE(value);
        const std::string page = Page(Server(std::string("page=") + value));
        // The error group fills the content cell and the frame stays around it, so the user can
        // still reach the other pages.
        EXPECT_NE(page.find("\r\n<tr><td align=\"center\" valign=\"top\">" + ErrorGroup(true) + "</td></tr>"),
                  std::string::npos)
            << page;
        // Outside the table: no rule above the links, nothing depressed.
        EXPECT_NE(page.find("<tr><td align=\"center\">\r\n<a href"), std::string::npos);
        EXPECT_EQ(Images(page), "AdminSettings AdminModules AdminDomains AdminSecurity");
    }
    // The domain side gives its own variant of the group, with the link back to its own main page.
    EXPECT_EQ(Content(Domain("page=ZZZ")), ErrorGroup(false));
}

TEST_F(OXAAdministrationProcessorTest, TheCodeDepressesTheEntryOfItsArea)
{
    // Several codes belong to one area, and the same code can light up different entries on the
    // two sides. MV3ZNW, the region list, falls under AdminDomains on the server side but under
    // AdminRegions on the domain side. K3JA79 is the home page and depresses nothing.
    const struct
    {
        bool server;
        const char* page;
        const char* images;
    } cases[] = {
        {true, "IYHJ78", "AdminSettings* AdminModules AdminDomains AdminSecurity"},
        {true, "LGDVN8", "AdminSettings* AdminModules AdminDomains AdminSecurity"},
        {true, "IY90T0", "AdminSettings AdminModules* AdminDomains AdminSecurity"},
        {true, "IY0KSW", "AdminSettings AdminModules AdminDomains AdminSecurity*"},
        {true, "IZI3PO", "AdminSettings AdminModules AdminDomains* AdminSecurity"},
        {true, "MV3ZNW", "AdminSettings AdminModules AdminDomains* AdminSecurity"},
        {true, "IXWD3K", "AdminSettings AdminModules AdminDomains* AdminSecurity"},
        {true, "LFSPJK", "AdminSettings AdminModules AdminDomains* AdminSecurity"},
        {false, "MV3ZNW", "AdminRegions* AdminDomainSecurity"},
        {false, "LG5C28", "AdminRegions* AdminDomainSecurity"},
        {false, "IXWD3K", "AdminRegions AdminDomainSecurity*"},
        {false, "K3JA79", "AdminRegions AdminDomainSecurity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string query = std::string("page=") + c.page;
        const std::string page = Page(c.server ? Server(query) : Domain(query));
        EXPECT_EQ(Images(page), c.images);
        // The rule above the text links comes with every page of the table except home, so its
        // presence is compared with the code itself.
        const bool rule = page.find("<tr><td align=\"center\">\r\n<hr width=\"95%\"><a href") != std::string::npos;
        EXPECT_EQ(rule, std::string(c.page) != "K3JA79");
    }
}

TEST_F(OXAAdministrationProcessorTest, TheDomainSideServesNoServerCode)
{
    // All seven are real codes that the server side knows; here they must be treated like unknown
    // values, with the error group shown and no entry depressed.
    for (const char* value : {"IYHJ78", "LGDVN8", "IY93KC", "IY90T0", "IY0KSW", "LFWX8W", "IZI3PO"}) {
        SCOPED_TRACE(value);
        const std::string page = Page(Domain(std::string("page=") + value));
        EXPECT_NE(page.find(ErrorGroup(false)), std::string::npos);
        EXPECT_EQ(Images(page), "AdminRegions AdminDomainSecurity");
    }
    // A posted change of a server page changes nothing there.
    EXPECT_EQ(Content(Domain("page=LGDVN8", "OXAAdmin_SrvSet_Function=Save&OXAAdmin_LogLevelNote=on")),
              ErrorGroup(false));
    // The answer is not compared here; what counts is the state afterwards.
    Content(Domain("page=LFWX8W", "OXAAdmin_DmnMgmt_Function=Save&OXAAdmin_AdminUsername=x"));
    // Logging levels and administrator name still have their starting values, no preferences file
    // was written and nothing was logged.
    EXPECT_EQ(Text(Preferences().GetLoggingLevels()), "Error Failure Admin");
    EXPECT_EQ(Text(Preferences().GetAdminUsername()), "admin");
    EXPECT_FALSE(std::filesystem::exists(Primary()));
    EXPECT_EQ(MainLog(), "");
}

TEST_F(OXAAdministrationProcessorTest, TheScriptNameIsEscapedInLinks)
{
    AdministrationRequest request = Server("");
    // The quote would end the href attribute early and the angle brackets would open a tag of
    // their own. Both must come out as entities, and the raw tag must appear nowhere in the page.
    request.scriptName = "/a\"b/<oxaStop>/serveradmin.oxa";
    const std::string page = Page(request);
    EXPECT_EQ(page.find("<oxaStop>"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"/a&quot;b/&lt;oxaStop&gt;/serveradmin.oxa?page=IYHJ78\">Settings</a>"),
              std::string::npos);
}

TEST_F(OXAAdministrationProcessorTest, TheQuestionFormPutsTheNegativeButtonFirst)
{
    const auto processorPointer = NewProcessor();
    OXAAdministrationProcessor& processor = *processorPointer;
    // The text already in the container must survive: the form is appended, not stored over it.
    OXAString container("before");
    // Both buttons carry the same field name here, so the posted value, "Yes" or "No", is what
    // tells them apart. The call passes the positive button first, yet the page shows "No" first,
    // with a spacer between them.
    processor.AddQuestionFormToContainer(container, "/x?page=NXP744", "Delete it?", "Yes", "OXAAdmin_DmnMgmt_Delete",
                                         "No", "OXAAdmin_DmnMgmt_Delete");
    EXPECT_EQ(Text(container),
              "before"
              "\r\n<table width=\"95%\" align=\"center\">"
              "\r\n<tr><td>"
              "\r\n<form action=\"/x?page=NXP744\" method=\"post\">"
              "\r\n<table width=\"100%\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">"
              "\r\n<tr><td valign=\"top\" align=\"center\">Delete it?</td></tr>"
              "\r\n<tr><td valign=\"top\" align=\"center\">"
              "<input type=\"submit\" name=\"OXAAdmin_DmnMgmt_Delete\" value=\"No\"> "
              "<spacer type=\"horizontal\" size=\"32\">"
              "<input type=\"submit\" name=\"OXAAdmin_DmnMgmt_Delete\" value=\"Yes\">"
              "</td></tr>\r\n</table>\r\n</form></td></tr>\r\n</table>");
    EXPECT_FALSE(processor.SendStreamToDestination("page"));
}

TEST_F(OXAAdministrationProcessorTest, AChangeIsSavedBackupFirstAndLoggedWithTheClientAddress)
{
    // A complete save through the public path: the page code picks the area, the function field
    // asks for the save, and a ticked checkbox arrives as "on".
    Content(Server("page=LGDVN8", "OXAAdmin_SrvSet_Function=Save&OXAAdmin_LogLevelAdmin=on"));
    EXPECT_TRUE(std::filesystem::exists(Primary()));
    EXPECT_TRUE(std::filesystem::exists(Primary() + "-Backup"));
    // The core has to learn that its configuration changed. Reading the flag also resets it, so it
    // can be asked only once per change.
    EXPECT_TRUE(Core().GetAndResetChangedConfig());
    // The log is compared as a whole, so a second line, such as a failure message, would fail the
    // test too.
    EXPECT_EQ(MainLog(), AdminLine("Changed server settings."));
}

TEST_F(OXAAdministrationProcessorTest, AFailedSaveIsLoggedInPlaceOfTheChangeAndTheChangeStays)
{
    // From here on the test core answers false for each preference write without touching the
    // disk.
    Core().myFailWrites = true;
    const std::string content =
        Content(Server("page=LGDVN8", "OXAAdmin_SrvSet_Function=Save&OXAAdmin_LogLevelAdmin=on&"
                                      "OXAAdmin_LogLevelNote=on"));
    // The next page is shown, with the values now in effect.
    EXPECT_NE(content.find("<input type=\"checkbox\" name=\"OXAAdmin_LogLevelNote\" checked>"), std::string::npos);
    // The change stays in memory although it could not be saved. The form posts Admin before Note,
    // but the text reads "Note Admin ", so the order and the trailing blank come from the
    // processor, not from the form.
    EXPECT_EQ(Text(Preferences().GetLoggingLevels()), "Note Admin ");
    // The failure line replaces the success line: the whole log must be this one entry.
    EXPECT_EQ(MainLog(), AdminLine("An attempt to save the current preferences to disk has failed."));
    EXPECT_FALSE(std::filesystem::exists(Primary()));
}

TEST_F(OXAAdministrationProcessorTest, ALogEntryStaysOneLine)
{
    const auto processorPointer = NewProcessor();
    OXAAdministrationProcessor& processor = *processorPointer;
    OXACGIEnvironmentVariables variables;
    // The address that LogChanges() appends comes from these variables, so they must be set before
    // the call.
    variables.Set(OXACGIEnvironmentVariables::kRemoteAddress, "192.0.2.7");
    processor.SetCGIEnvironmentVariables(variables);
    // Log lines end in \r\n and use tabs between their fields, so such characters inside a message
    // could pass for a new entry. Each one becomes a blank: \r\n gives two blanks and the tab
    // gives one.
    processor.LogChanges("Changed \"a\r\nWednesday\tforged\".");
    EXPECT_EQ(MainLog(), AdminLine("Changed \"a  Wednesday forged\"."));
}

TEST_F(OXAAdministrationProcessorTest, AChangePostedFromAnotherSiteIsRefused)
{
    const struct
    {
        const char* origin;
        const char* referer;
        bool refused;
    } cases[] = {
        {"", "", false},
        {"http://www.example.com", "", false},
        {"HTTPS://WWW.Example.com", "", false},
        {"http://evil.example", "", true},
        {"http://www.example.com:8080", "", true},
        {"http://www.example.com.evil.example", "", true},
        {"null", "", true},
        // Without an Origin, the Referer names the site.
        {"", "http://www.example.com/serveradmin.oxa?page=IYHJ78", false},
        {"", "http://evil.example/form.html", true},
        {"http://www.example.com", "http://evil.example/form.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.origin) + " " + c.referer);
        // An accepted case leaves "Note Admin " behind. Setting the levels back gives each case
        // the same start, so a refusal can be recognised by the unchanged "Admin".
        Preferences().SetLoggingLevels("Admin");
        AdministrationRequest request = Server("page=LGDVN8", "OXAAdmin_SrvSet_Function=Save&OXAAdmin_LogLevelAdmin=on&"
                                                              "OXAAdmin_LogLevelNote=on");
        request.origin = c.origin;
        request.referer = c.referer;
        const std::string content = Content(request);
        // A refusal shows up in three places that must agree: the page is the error group, the
        // levels stay as they were, and the log names the refusal instead of the change.
        EXPECT_EQ(content == ErrorGroup(true), c.refused);
        EXPECT_EQ(Text(Preferences().GetLoggingLevels()), c.refused ? "Admin" : "Note Admin ");
        EXPECT_NE(MainLog().find(c.refused ? AdminLine("Refused a change posted from another site.")
                                           : AdminLine("Changed server settings.")),
                  std::string::npos);
        // The log is searched, not compared as a whole, so a line left from an earlier case could
        // satisfy a later one. Removing the file prevents that.
        std::filesystem::remove(Logs() + "/OXA.2000.01.M.log");
    }
    // Pages that change nothing are shown whatever the origin.
    AdministrationRequest request = Server("page=IYHJ78");
    // Same foreign origin as in the refused case, but on a request without a body, which must
    // still get its page.
    request.origin = "http://evil.example";
    EXPECT_NE(Content(request).find("Server Settings"), std::string::npos);
}
