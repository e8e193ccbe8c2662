// The image-server module in the module test host: the data file it reads
// as it loads, its tag's three modes and its action, through the core's own
// roads. Each test writes its own data file into the Modules folder first.
#include "OXAModuleProxy.h"
#include "OXAModuleTestHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Must spell the same name as kOXAImageServerDataFileName, which LoadImagesAtStart appends to the
// module's parent folder path. If the two differ, the module finds no file and every test that
// supplies data sees an empty dictionary.
const char kDataFileName[] = "image-server-module-data";

// Googletest builds a new fixture, and so a new host, for each test. Load has to run before Body
// or Action, because the module reads its data file only while it is being installed; a file
// written later would not be seen.
class OXAImageServerModuleTest : public ::testing::Test
{
protected:
    // Installs the module over a data file holding data_i (none when null).
    void Load(const char* data_i)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Install makes the module read it. Binary mode keeps the CRs, LFs and
        // tabs of the data exactly as the test wrote them.
        if (data_i)
            std::ofstream(myHost.ModulesFolder() + "/" + kDataFileName, std::ios::binary) << data_i;
        // A failed ASSERT leaves only Load, not the test that called it: the failure is recorded
        // and the caller's later checks still run.
        ASSERT_TRUE(myHost.Install(OXA_MODULE_UNDER_TEST));
    }

    std::string Body(const std::string& page_i) { return myHost.RunPage(page_i).body; }

    // What the action sends for the name (query text as sent).
    std::string Action(const std::string& query_i, const std::string& url_i = "/ImageServer.oxamodule")
    {
        // The query has to be in the request before the action runs, and is reset afterwards so
        // that a later Body call in the same test does not run with it.
        myHost.Request().query = query_i;
        const std::string answer = myHost.RunAction(url_i);
        myHost.ResetRequest();
        return answer;
    }

    // The bytes after the header block; "(none)" without one.
    static std::string BodyOf(const std::string& answer_i)
    {
        // The first blank line ends the header block, so a CRLF pair inside the image bytes does
        // no harm. For "A: b\r\n\r\nGIF" the find gives 4, and the text from 8 on is "GIF".
        const std::size_t end = answer_i.find("\r\n\r\n");
        return end == std::string::npos ? "(none)" : answer_i.substr(end + 4);
    }

    OXAModuleTestHost myHost;
};

TEST_F(OXAImageServerModuleTest, RegistersItselfWithoutAPreferencesPage)
{
    Load(nullptr);
    OXAModuleProxy& module = myHost.Module();
    EXPECT_EQ("Image Server Module", std::string(module.GetName().GetCStringAccess()));
    EXPECT_EQ("3.2.3", std::string(module.GetVersionNumber().GetCStringAccess()));
    EXPECT_EQ("", myHost.GetPreferencesPage());
    // No per-region switch: a region preference named like the tag does nothing.
    myHost.SetPreference("oxaImageServer", "no");
    // The word "no" is the tag's own answer for an unknown image, so it shows that the tag still
    // ran after the preference was set.
    EXPECT_EQ("[no]", Body("[<oxaImageServer mode=\"hasImage\" name=\"x\">]"));
}

TEST_F(OXAImageServerModuleTest, ReadsTheImageElementsOfTheDataFile)
{
    // Each element tries one rule of LoadImages. The elements with an empty name and with the
    // unclosed quote have no row in the table below; the list of names at the end of the test
    // covers them, since it must hold neither.
    Load("Text outside elements is ignored <b>and <IMAGE name=\"InBold\">41</IMAGE> here</b>\n"
         "<IMAGE name=\"Plain\">414243</IMAGE>\n"
         "<image NAME=\"lower\">\n  4a 4B\r\n\t4c\n</image>\n"
         "<IMAGE name=\"  Padded\t\">44</IMAGE>\n"
         "<IMAGE name=\"NonHex\">4GG4</IMAGE>\n"
         "<IMAGE name=\"Odd\">41424</IMAGE>\n"
         "<IMAGE  name=\"TwoBlanks\">41</IMAGE>\n"
         "<IMAGE\tname=\"Tab\">41</IMAGE>\n"
         "<IMAGE alt=\"x\" name=\"Later\">45</IMAGE>\n"
         "<IMAGE name=\"Logo\">46</IMAGE><IMAGE name=\"LOGO\">47</IMAGE>\n"
         "<IMAGE name=\"\">41</IMAGE>\n"
         "<IMAGE name=\"NoBytes\"> \n </IMAGE>\n"
         "<IMAGE name=\"Unquoted>41</IMAGE>\n"
         "<IMAGE name=\"Unpaired\">41\n"
         "<IMAGE name=\"WithTag\">41<br>42</IMAGE>\n"
         "<IMAGE name=\"Last\">5A</IMAGE>\n");
    const struct
    {
        const char* name;
        // A std::string, not a char pointer, because the bytes of WithTag include a zero: 41, then
        // "<B" as 0B, "R>" as 00, then 42.
        std::string bytes; // "(none)": not loaded
    } cases[] = {
        {"Plain", "ABC"},
        {"plain", "ABC"},          // any letter case
        {"lower", "JKL"},          // lower-case digits over indented lines
        {"Padded", "D"},           // the name trimmed
        {"NonHex", "\x40\x04"},    // a non-hex character counts as 0
        {"Odd", "AB"},             // an odd last digit is dropped
        {"TwoBlanks", "A"},        // the text begins "<IMAGE "; name= is searched after it
        {"Tab", "(none)"},         // a blank, not a tab, after the word
        {"Later", "E"},            // name= anywhere after the word
        {"Logo", "F"},             // of two names differing in case the first wins
        {"NoBytes", "(none)"},
        {"InBold", "(none)"},      // inside another element: skipped whole
        {"Unpaired", "(none)"},
        {"WithTag", std::string("A\x0B\0B", 4)}, // every token inside: "<BR>" gives 0x0B 0x00
        {"Last", "Z"},
    };
    // Every name is asked for by both roads, the action and hasImage, which must agree. An empty
    // answer can only mean "not loaded", since LoadImages stores no image without bytes.
    for (const auto& c : cases) {
        const std::string answer = Action(std::string("name=") + c.name);
        EXPECT_EQ(c.bytes, answer.empty() ? "(none)" : BodyOf(answer)) << c.name;
        EXPECT_EQ(c.bytes == "(none)" ? "[no]" : "[yes]",
                  Body(std::string("[<oxaImageServer mode=\"hasImage\" name=\"") + c.name + "\">]"))
            << c.name;
    }
    // Names come back as the data file spells them, sorted by character code, so "lower" follows
    // all the capitals. Logo appears once although LOGO was also in the file, and no delimiter
    // trails the last name.
    EXPECT_EQ("Last?Later?Logo?NonHex?Odd?Padded?Plain?TwoBlanks?WithTag?lower",
              Body("<oxaImageServer mode=\"getImageList\" delimiter=\"?\">"));
}

TEST_F(OXAImageServerModuleTest, ServeWritesAnImageElementForTheAction)
{
    Load("<IMAGE name=\"Logo\">474946</IMAGE>");
    // The name is encoded twice in different ways: for HTML in the name attribute and for a URL in
    // src, so "x&y" becomes "x&amp;y" and "x%26y". Rows without a mode rely on serve being the
    // default.
    const struct
    {
        const char* tag;
        const char* body;
    } cases[] = {
        {"<oxaImageServer name=\"Logo\">", "<img name=\"Logo\" src=\"ImageServer.oxamodule?name=Logo\">"},
        {"<oxaImageServer name=\"My Logo\" alt=\"Logo\">",
         "<img name=\"My Logo\" src=\"ImageServer.oxamodule?name=My%20Logo\" alt=\"Logo\">"},
        // Not looked up; the attributes given and not empty, in their own order.
        {"<oxaImageServer alt=\"A\" align=\"left\" height=\"\" width=\"3\" border=\"0\" name=\"a/b:c~\" mode=\"SERVE\">",
         "<img name=\"a/b:c~\" src=\"ImageServer.oxamodule?name=a/b:c~\" border=\"0\" width=\"3\" align=\"left\" "
         "alt=\"A\">"},
        {"<oxaImageServer name=\"\">", "<img name=\"\" src=\"ImageServer.oxamodule?name=\">"},
        // Values are written encoded: none can leave its attribute.
        {"<oxaImageServer name=\"x&y\">", "<img name=\"x&amp;y\" src=\"ImageServer.oxamodule?name=x%26y\">"},
        {"<oxaImageServer name=\"a\" alt=\"</p><script>&{x\">",
         "<img name=\"a\" src=\"ImageServer.oxamodule?name=a\" alt=\"&lt;/p&gt;&lt;script&gt;&amp;&#123;x\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.body, Body(c.tag)) << c.tag;

    // Leaving the name out is an error, while name="" in the table above is accepted. The error
    // also ends the page, so the text after the tag must not appear.
    const std::string missing = Body("<oxaImageServer alt=\"x\">after");
    EXPECT_NE(std::string::npos,
              missing.find("An &lt;oxaImageServer&gt; tag was found but it is missing its &quot;name&quot; parameter."))
        << missing;
    EXPECT_EQ(std::string::npos, missing.find("after"));
}

TEST_F(OXAImageServerModuleTest, HasImageAndTheListOfNames)
{
    // The names are stored out of order on purpose: the list is sorted by name through a second
    // dictionary, not by the order of the file.
    Load("<IMAGE name=\"b\">01</IMAGE><IMAGE name=\"A\">01</IMAGE><IMAGE name=\"a2\">01</IMAGE>");
    const struct
    {
        const char* tag;
        const char* body;
    } cases[] = {
        {"<oxaImageServer mode=\"hasImage\" name=\"A\">", "yes"},
        {"<oxaImageServer mode=\"HASIMAGE\" name=\"B\">", "yes"},
        {"<oxaImageServer mode=\"hasImage\" name=\"c\">", "no"},
        {"<oxaImageServer mode=\"hasImage\">", "no"},
        {"<oxaImageServer mode=\"getImageList\">", "A\r\na2\r\nb"},
        {"<oxaImageServer mode=\"getimagelist\" delimiter=\",\">", "A,a2,b"},
        {"<oxaImageServer mode=\"getImageList\" delimiter=\"\">", "Aa2b"},
        {"<oxaImageServer mode=\"getImageList\" delimiter=\" -- \">", "A -- a2 -- b"},
    };
    // Without a name, hasImage looks up the empty name, which LoadImages never stores, hence "no".
    // For the list, as many characters as the delimiter has are cut from the end: four for " -- ",
    // none for an empty one.
    for (const auto& c : cases)
        EXPECT_EQ(c.body, Body(c.tag)) << c.tag;

    // "list" matches none of the three modes, so the handler empties its output and sets the two
    // error texts checked here.
    const std::string wrong = Body("[<oxaImageServer mode=\"list\" name=\"A\">]after");
    EXPECT_NE(std::string::npos, wrong.find("The specified mode is invalid.")) << wrong;
    EXPECT_NE(std::string::npos, wrong.find("Please specify a valid value for the mode parameter."));
    EXPECT_EQ(std::string::npos, wrong.find("after"));
}

TEST_F(OXAImageServerModuleTest, WithoutADataFileThereAreNoImages)
{
    Load(nullptr);
    // A missing data file does not fail the start: LoadImagesAtStart returns whether the folder
    // path was found, not whether images were read.
    EXPECT_TRUE(myHost.Module().IsEnabled());
    EXPECT_EQ("[no][]", Body("[<oxaImageServer mode=\"hasImage\" name=\"x\">][<oxaImageServer mode=\"getImageList\">]"));
    EXPECT_EQ("", Action("name=x"));
}

TEST_F(OXAImageServerModuleTest, TheActionSendsTheBytesWithTheirType)
{
    // The data sits on the edges of the signature checks. Gi has two bytes where "GIF" needs
    // three, ShortJpeg has nine where the JFIF signature needs ten, and Exif differs from it in
    // the fourth byte, E1 instead of E0.
    Load("<IMAGE name=\"AdminServer\">47494638396101</IMAGE>\n"
         "<IMAGE name=\"Gi\">4749</IMAGE>\n"
         "<IMAGE name=\"Photo\">FFD8FFE000104A46494600FF</IMAGE>\n"
         "<IMAGE name=\"Exif\">FFD8FFE1001045786966</IMAGE>\n"
         "<IMAGE name=\"ShortJpeg\">FFD8FFE000104A4649</IMAGE>\n"
         "<IMAGE name=\"Zeros\">00000000</IMAGE>\n"
         "<IMAGE name=\"My Logo\">47494600</IMAGE>\n");
    const struct
    {
        const char* query;
        const char* url;
        const char* type;
        // Lengths are passed explicitly where the bytes contain zeros, which would otherwise end
        // the string early. The Exif literal is split after \x10 because the E that follows is a
        // hex digit and would be read as part of the escape.
        std::string bytes;
    } cases[] = {
        {"name=adminserver", "/ImageServer.oxamodule", "image/gif", std::string("GIF89a\x01")},
        {"name=AdminServer", "/any/folder/imageserver.OXAMODULE", "image/gif", std::string("GIF89a\x01")},
        {"name=Gi", "/ImageServer.oxamodule", "application/octet-stream", "GI"},
        {"name=Photo", "/ImageServer.oxamodule", "image/jpeg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\xFF", 12)},
        {"name=Exif", "/ImageServer.oxamodule", "application/octet-stream",
         std::string("\xFF\xD8\xFF\xE1\x00\x10" "Exif", 10)},
        {"name=ShortJpeg", "/ImageServer.oxamodule", "application/octet-stream",
         std::string("\xFF\xD8\xFF\xE0\x00\x10JFI", 9)},
        {"name=Zeros", "/ImageServer.oxamodule", "application/octet-stream", std::string(4, '\0')},
        {"name=My%20Logo", "/ImageServer.oxamodule", "image/gif", std::string("GIF\0", 4)},
    };
    for (const auto& c : cases) {
        const std::string answer = Action(c.query, c.url);
        const std::size_t end = answer.find("\r\n\r\n");
        ASSERT_NE(std::string::npos, end) << c.query;
        // Keeps the CRLF of the last header line, so the search below, which ends in CRLF, matches
        // even if Content-Length is the last line.
        const std::string header = answer.substr(0, end + 2);
        EXPECT_EQ(0u, header.find("Last-Modified: ")) << header;
        // Starting and ending the text with CRLF makes it match whole lines: a length of 7 cannot
        // pass as the start of 70.
        EXPECT_NE(std::string::npos,
                  header.find(std::string("\r\nMIME-Version: 1.0\r\nContent-Type: ") + c.type
                              + "\r\nContent-Length: " + std::to_string(c.bytes.size()) + "\r\n"))
            << c.query << ": " << header;
        EXPECT_EQ(std::string::npos, header.find("Status:")) << header;
        EXPECT_EQ(c.bytes, answer.substr(end + 4)) << c.query;
    }
    // An unknown or missing name: nothing is sent.
    for (const char* query : {"name=Nothing", "", "other=AdminServer", "name="})
        EXPECT_EQ("", Action(query)) << query;
}

TEST_F(OXAImageServerModuleTest, TheBuiltDataFileHoldsEveryImageThatIsNamedElsewhere)
{
    std::ifstream built(OXA_IMAGE_DATA_FILE, std::ios::binary);
    ASSERT_TRUE(built.good());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string data((std::istreambuf_iterator<char>(built)), std::istreambuf_iterator<char>());
    Load(data.c_str());
    std::vector<std::string> names = {"OXALogoBar", "errorCautionIcon", "errorBugIcon", "errorNoteIcon",
                                      "Basket", "BasketAdd", "BasketRemove", "ShoppingBasketTrashcan"};
    // Two names per area, for example AdminSettings and AdminSettingsDepressed, twelve in all.
    for (const char* area : {"Settings", "Modules", "Domains", "Security", "Regions", "DomainSecurity"}) {
        names.push_back(std::string("Admin") + area);
        names.push_back(std::string("Admin") + area + "Depressed");
    }
    // Ten names per font, odometerDigit0 to odometerDigit9 and so on, which brings the total to 8
    // + 12 + 60 = 80.
    for (const char* font : {"odometer", "digitBlueGlow", "greeny", "redDigital", "smallBlue", "saintFrancis"})
        for (int digit = 0; digit < 10; ++digit)
            names.push_back(std::string(font) + "Digit" + std::to_string(digit));
    for (const std::string& name : names) {
        // The names consist of letters and digits only, so they can go into the query without URL
        // encoding.
        const std::string answer = Action("name=" + name);
        EXPECT_NE(std::string::npos, answer.find("Content-Type: image/gif\r\n")) << name;
        // Stricter than the type check, which needs only "GIF" at the start. A missing image gives
        // "(none)" here and fails under its own name, and the loop goes on to the rest.
        EXPECT_EQ(0u, BodyOf(answer).find("GIF89a")) << name;
    }
}

TEST_F(OXAImageServerModuleTest, TerminateFreesTheImages)
{
    Load("<IMAGE name=\"Logo\">474946</IMAGE>");
    // Termination runs FreeImages, which empties the dictionary. That dictionary is a static
    // inside Images(), so its entries do not go away with any single request.
    EXPECT_TRUE(myHost.Terminate());
    EXPECT_FALSE(myHost.Module().IsLoaded());
    EXPECT_EQ("", Action("name=Logo"));
}

} // namespace
