// The personality, signature and skin pages and steps of the web mail client
// on a real account record: a test-only module (EmailClientListsTestModule)
// runs each function with the accounts database open and the account's
// record current, the fields are read back (and set up) with sqlite3.
#include "OXAModuleTestHost.h"
#include "OXATestSQLiteQuery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The seven lists that belong to a personality; adding or deleting one changes them together.
// Their order here is the order of the "|"-joined expectations in the tests below, so a reordering
// breaks those literals.
const char kPersonalityFields[] = "Names, EmailAddresses, POPUsernames, POPPasswords, POPServers, SMTPServers, "
                                  "AssignedSignatures";

// Each test gets its own object and so its own host. Call runs one function through a real page
// request, Fields reads the account's row from the region database, and Store writes that row
// directly, so a test can set up a state without going through the steps it checks. Store itself
// goes through Call first, so the module must already be installed.
class OXAEmailClientPersonalitiesTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without the module.
    void SetUp() override { ASSERT_TRUE(myHost.Install(OXA_WEBMAIL_LISTS_MODULE)); }

    // The function's page (or "status=..." of a step) for the account, with
    // the fields posted.
    std::string Call(const std::string& call_i, const OXAModuleTestRequest::Fields& posted_i = {},
                     const std::string& user_i = "ada")
    {
        // All calls of a test share one host. Without the reset, fields posted for one step could
        // still be there for the next, and the cases that rely on "nothing posted" would prove
        // nothing.
        myHost.ResetRequest();
        for (const auto& field : posted_i)
            myHost.Request().AddPostField(field.first, field.second);
        // With no fields the method stays as the reset left it, so a call without fields is also
        // not marked as a POST.
        if (!posted_i.empty())
            myHost.Request().method = "POST";
        // Both values go into the tag's attributes unescaped. The test of the name placeholder
        // uses this: it closes the quote inside call_i and adds attributes of its own.
        const OXAModuleTestPage page =
            myHost.RunPage("[<oxaTestWebMailLists call=\"" + call_i + "\" username=\"" + user_i + "\">]");
        const std::string& body = page.body;
        // The page must be "[|", the function's output and "]". The size is tested first because
        // back() must not be called on an empty string; the shortest page accepted is "[|]", which
        // yields an empty output.
        if (body.size() < 3 || body.compare(0, 2, "[|") != 0 || body.back() != ']') {
            // An ASSERT cannot be used in a function that returns a value. The raw body is
            // returned so that the caller's own comparison shows it as well.
            ADD_FAILURE() << call_i << "\n" << body;
            return body;
        }
        // Drops two characters in front and one at the end: "[|status=0]" has 11, so 8 are taken
        // from position 2, giving "status=0".
        return body.substr(2, body.size() - 3);
    }
    // Call for the default account, used for the functions that change the record and answer with
    // a status instead of a page.
    std::string Step(const std::string& call_i, const OXAModuleTestRequest::Fields& posted_i = {})
    {
        return Call(call_i, posted_i);
    }

    // The account's fields, joined by "|".
    std::string Fields(const std::string& fields_i, const std::string& user_i = "ada")
    {
        // Column list and user name become part of the SQL as they are, so pass column names and a
        // name without quotes.
        const std::vector<std::string> rows = OXATestSQLiteQuery(
            myHost.RegionDatabase(),
            "SELECT " + fields_i + " FROM __OXADB__Email_Client__ WHERE Username = '" + user_i + "'");
        // No row or several rows give a text that no expectation uses, so a missing account cannot
        // pass for one with empty fields.
        return rows.size() == 1 ? rows[0] : "(no single row)";
    }
    // Sets fields of the account straight in the file ("Names = '...'").
    void Store(const std::string& assignments_i, const std::string& user_i = "ada")
    {
        // An UPDATE that matches no row still returns SQLITE_OK. Without this call, a test that
        // starts with Store would silently go on without its setup.
        Call("Skin", {}, user_i); // the account exists
        sqlite3* database = nullptr;
        // A fatal failure leaves only Store, not the test that called it.
        ASSERT_EQ(SQLITE_OK, sqlite3_open(myHost.RegionDatabase().c_str(), &database));
        char* error = nullptr;
        const std::string sql =
            "UPDATE __OXADB__Email_Client__ SET " + assignments_i + " WHERE Username = '" + user_i + "'";
        // The assignments are raw SQL, so a single quote inside a value would have to be doubled.
        // The error pointer stays null on success, hence the guard when printing; sqlite3_free
        // accepts null.
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(database);
    }

    OXAModuleTestHost myHost;
};

bool Holds(const std::string& page_i, const std::string& part_i)
{
    return page_i.find(part_i) != std::string::npos;
}

// Builds the whole table row, so a match also proves the checked state: for an unchecked button
// the ">" must follow the value's quote directly, and a row with " checked" does not match.
std::string Radio(const std::string& name_i, const std::string& value_i, bool checked_i, const std::string& label_i)
{
    return "<tr><td><input type=\"radio\" name=\"" + name_i + "\" value=\"" + value_i + "\"" +
           (checked_i ? " checked" : "") + "></td><td>" + label_i + "</td></tr>";
}

// Empty lists still show one entry, number 0, and it is the checked one. The absence of value "1"
// proves that no second entry is listed.
TEST_F(OXAEmailClientPersonalitiesTest, ANewAccountHasTheUnnamedDefaultsOnly)
{
    const std::string personalities = Call("ListPersonalities");
    EXPECT_TRUE(Holds(personalities, "<b><u>Available Personalities</u></b>")) << personalities;
    EXPECT_TRUE(Holds(personalities, Radio("Personality_oxaEmailClient", "0", true, "Default (currently unnamed)")))
        << personalities;
    EXPECT_TRUE(Holds(personalities,
                      Radio("Personality_oxaEmailClient", "new", false,
                            "New:&nbsp;<input type=\"text\" name=\"NewPersonality_oxaEmailClient\" size=\"30\">")))
        << personalities;
    EXPECT_FALSE(Holds(personalities, "value=\"1\""));
    for (const char* button : {"Add", "Delete", "Switch", "Exit"})
        EXPECT_TRUE(Holds(personalities, std::string("value=\"") + button + "\">")) << button;

    const std::string signatures = Call("ListSignatures");
    EXPECT_TRUE(Holds(signatures, "<b><u>Available Signatures</u></b>"));
    EXPECT_TRUE(Holds(signatures, Radio("SignatureName_oxaEmailClient", "0", true, "Default"))) << signatures;
    EXPECT_TRUE(Holds(signatures, "name=\"NewSignatureName_oxaEmailClient\" size=\"30\""));
    EXPECT_FALSE(Holds(signatures, "value=\"1\""));
}

TEST_F(OXAEmailClientPersonalitiesTest, TheButtonsCarryTheirActionCodes)
{
    const struct
    {
        const char* call;
        // The first four characters are the code, the fifth is the "=", and the label starts at
        // position 5.
        std::vector<std::string> buttons; // code in base 36 = label, in order
    } pages[] = {
        {"ListPersonalities", {"Inch=Add", "Jana=Delete", "Looz=Switch", "Apse=Exit"}},
        {"ConfirmPersonalityDeletion", {"Krap=Yes", "Grub=No"}},
        {"ListSignatures", {"Nood=Add", "Oboe=Delete", "Quik=Edit", "Apse=Exit"}},
        {"EditSignature", {"Risa=Save", "Mynx=Exit"}},
        {"ConfirmSignatureDeletion", {"Putz=Yes", "Mynx=No"}},
        {"DisplaySkinOptions", {"Eels=Edit Custom Skin", "Trap=Save", "Apse=Exit"}},
        {"EditCustomSkin", {"Fire=Save", "Sock=Exit"}},
    };
    // Reads the characters as one big-endian number, 8 bits each, and writes it in base 36 with
    // capital letters. "Inch" is 0x496E6368, or 1231971176, which becomes "KDHF1K".
    const auto base36 = [](const std::string& code_i) {
        unsigned long value = 0;
        for (const char c : code_i)
            value = value * 256 + static_cast<unsigned char>(c);
        std::string digits;
        do {
            // Remainders come out lowest digit first, so each one goes in front. The do loop gives
            // "0" for the value 0 instead of an empty text.
            digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % 36]);
            value /= 36;
        } while (value);
        return digits;
    };
    for (const auto& page : pages) {
        const std::string text = Call(page.call);
        size_t at = 0;
        for (const std::string& button : page.buttons) {
            const std::string code = button.substr(0, 4);
            const std::string label = button.substr(5);
            // The action code is part of the input's name; the value is only the label the user
            // sees.
            const std::string input = "<input type=\"Submit\" name=\"1oxaEmailClientAction=" + base36(code) +
                                      "\" value=\"" + label + "\">";
            // Searching from the end of the previous button checks the order as well as the
            // presence. A missing button leaves the position alone, so the ones after it are still
            // looked for.
            const size_t found = text.find(input, at);
            EXPECT_NE(std::string::npos, found) << page.call << " " << button << "\n" << text;
            if (found != std::string::npos)
                at = found + input.size();
        }
    }
}

TEST_F(OXAEmailClientPersonalitiesTest, AddingAPersonalityAppendsToAllSevenLists)
{
    EXPECT_EQ("status=0", Step("AddPersonality", {{"NewPersonality_oxaEmailClient", "Work"}}));
    // "__,__" separates the items, and an empty list counts as one empty item 0. The first
    // addition therefore becomes item 1: "__,__Work" is an empty name followed by "Work", and each
    // of the other lists gains an empty item to match.
    EXPECT_EQ("__,__Work|__,__|__,__|__,__|__,__|__,__|__,__", Fields(kPersonalityFields));
    const std::string page = Call("ListPersonalities");
    EXPECT_TRUE(Holds(page, Radio("Personality_oxaEmailClient", "0", true, "Default (currently unnamed)"))) << page;
    EXPECT_TRUE(Holds(page, Radio("Personality_oxaEmailClient", "1", false, "Work"))) << page;

    // Two separators side by side enclose an empty item, so "__,____,__" is three empty items, the
    // same count as in Names.
    EXPECT_EQ("status=0", Step("AddPersonality", {{"NewPersonality_oxaEmailClient", "Home"}}));
    EXPECT_EQ("__,__Work__,__Home|__,____,__|__,____,__|__,____,__|__,____,__|__,____,__|__,____,__",
              Fields(kPersonalityFields));

    // No name, or one that is only separators: nothing is written.
    Store("EmailAddresses = 'kept'");
    // The marker shows a write to any item of the addresses: had an empty personality been added,
    // the field would read "kept__,__". A name made only of a separator has nothing left once that
    // is removed, so it counts as no name.
    for (const OXAModuleTestRequest::Fields& posted :
         {OXAModuleTestRequest::Fields{}, OXAModuleTestRequest::Fields{{"NewPersonality_oxaEmailClient", ""}},
          OXAModuleTestRequest::Fields{{"NewPersonality_oxaEmailClient", "__,__"}}}) {
        EXPECT_EQ("status=0", Step("AddPersonality", posted));
        EXPECT_EQ("__,__Work__,__Home|kept", Fields("Names, EmailAddresses"));
    }
    // A name never brings a separator into the list.
    EXPECT_EQ("status=0", Step("AddPersonality", {{"NewPersonality_oxaEmailClient", "A__,__B"}}));
    EXPECT_EQ("__,__Work__,__Home__,__AB", Fields("Names"));
}

TEST_F(OXAEmailClientPersonalitiesTest, NamedDefaultAndCheckedActivePersonality)
{
    // Only Names is filled; the list is built without entries in the other six. Item 0 gets the
    // "(Default)" suffix whether or not it is the active one.
    Store("Names = 'Ada__,__Work__,__Home', ActivePersonality = 2");
    const std::string page = Call("ListPersonalities");
    EXPECT_TRUE(Holds(page, Radio("Personality_oxaEmailClient", "0", false, "Ada (Default)"))) << page;
    EXPECT_TRUE(Holds(page, Radio("Personality_oxaEmailClient", "1", false, "Work"))) << page;
    EXPECT_TRUE(Holds(page, Radio("Personality_oxaEmailClient", "2", true, "Home"))) << page;
}

TEST_F(OXAEmailClientPersonalitiesTest, SwitchingTakesThePostedNumber)
{
    // Posted text is turned into a whole number: "1.8" gives 1, and "new" or a missing field gives
    // 0. Each expected number differs from the one before it, so a step that wrote nothing would
    // be noticed.
    const struct
    {
        OXAModuleTestRequest::Fields posted;
        const char* active;
    } cases[] = {
        {{{"Personality_oxaEmailClient", "2"}}, "2"},
        {{{"Personality_oxaEmailClient", "new"}}, "0"},
        {{{"Personality_oxaEmailClient", "7"}}, "7"}, // not compared with the lists
        {{}, "0"},
        {{{"Personality_oxaEmailClient", "1.8"}}, "1"},
    };
    Store("Names = 'Ada__,__Work__,__Home'");
    for (const auto& c : cases) {
        EXPECT_EQ("status=0", Step("SwitchPersonality", c.posted));
        EXPECT_EQ(c.active, Fields("ActivePersonality"));
    }
}

TEST_F(OXAEmailClientPersonalitiesTest, DeletingAPersonalityKeepsTheListsParallel)
{
    // The letter names the list and the digit the position, so an item removed from the wrong
    // place in any one list shows up in the comparison.
    const char kThree[] = "Names = 'a0__,__a1__,__a2', EmailAddresses = 'e0__,__e1__,__e2', "
                          "POPUsernames = 'u0__,__u1__,__u2', POPPasswords = 'p0__,__p1__,__p2', "
                          "POPServers = 's0__,__s1__,__s2', SMTPServers = 't0__,__t1__,__t2', "
                          "AssignedSignatures = '0__,__1__,__2'";
    const struct
    {
        int active;
        const char* posted; // nullptr: not posted
        const char* lists;
        const char* activeAfter;
    } cases[] = {
        // Personality 0 is emptied; 1 and 2 keep their numbers.
        {2, "0", "__,__a1__,__a2|__,__e1__,__e2|__,__u1__,__u2|__,__p1__,__p2|__,__s1__,__s2|__,__t1__,__t2|__,__1__,__2",
         "2"},
        {2, nullptr, "__,__a1__,__a2|__,__e1__,__e2|__,__u1__,__u2|__,__p1__,__p2|__,__s1__,__s2|__,__t1__,__t2|__,__1__,__2",
         "2"},
        // The later ones move down; the active number stays where it was.
        {2, "1", "a0__,__a2|e0__,__e2|u0__,__u2|p0__,__p2|s0__,__s2|t0__,__t2|0__,__2", "2"},
        // Deleting the active one makes personality 0 active.
        {2, "2", "a0__,__a1|e0__,__e1|u0__,__u1|p0__,__p1|s0__,__s1|t0__,__t1|0__,__1", "0"},
        // Past the end: nothing changes but the active number when equal.
        {3, "3", "a0__,__a1__,__a2|e0__,__e1__,__e2|u0__,__u1__,__u2|p0__,__p1__,__p2|s0__,__s1__,__s2|"
                 "t0__,__t1__,__t2|0__,__1__,__2",
         "0"},
        {1, "-1", "a0__,__a1__,__a2|e0__,__e1__,__e2|u0__,__u1__,__u2|p0__,__p1__,__p2|s0__,__s1__,__s2|"
                  "t0__,__t1__,__t2|0__,__1__,__2",
         "1"},
    };
    for (const auto& c : cases) {
        // Every case rewrites all seven lists and the active number, so the cases do not depend on
        // one another's results.
        Store(std::string(kThree) + ", ActivePersonality = " + std::to_string(c.active));
        OXAModuleTestRequest::Fields posted;
        if (c.posted)
            posted.push_back({"Personality_oxaEmailClient", c.posted});
        // A step that finds nothing to delete still answers with status 0; only the fields tell
        // the cases apart.
        EXPECT_EQ("status=0", Step("DeletePersonality", posted)) << (c.posted ? c.posted : "-");
        EXPECT_EQ(c.lists, Fields(kPersonalityFields)) << (c.posted ? c.posted : "-");
        EXPECT_EQ(c.activeAfter, Fields("ActivePersonality")) << (c.posted ? c.posted : "-");
    }
}

TEST_F(OXAEmailClientPersonalitiesTest, ConfirmationsNameTheItemAndCarryThePostedText)
{
    // The name contains quotes and markup, so the question can only match if the page encodes it
    // before showing it.
    Store("Names = 'Ada__,__<b>\"Work\"</b>', SignatureNames = '__,__Formal'");
    std::string page = Call("ConfirmPersonalityDeletion", {{"Personality_oxaEmailClient", "1"}});
    EXPECT_TRUE(Holds(page, "Are you sure you want to delete your &quot;&lt;b&gt;&quot;Work&quot;&lt;/b&gt;&quot; "
                            "personality?"))
        << page;
    EXPECT_TRUE(Holds(page, "<input type=\"hidden\" name=\"Personality_oxaEmailClient\" value=\"1\">")) << page;

    // The hidden field repeats the posted text, encoded, and not the number read from it. It has
    // the same name as the field that DeletePersonality reads, which is how the choice reaches the
    // next step.
    page = Call("ConfirmPersonalityDeletion", {{"Personality_oxaEmailClient", "1 \"><oxaGet"}});
    EXPECT_TRUE(Holds(page, "value=\"1 &quot;&gt;&lt;oxaGet\">")) << page;
    // With nothing posted the page asks about item 0, and the hidden field carries an explicit
    // "0".
    page = Call("ConfirmPersonalityDeletion");
    EXPECT_TRUE(Holds(page, "your &quot;Ada&quot; personality?")) << page;
    EXPECT_TRUE(Holds(page, "name=\"Personality_oxaEmailClient\" value=\"0\">")) << page;

    page = Call("ConfirmSignatureDeletion", {{"SignatureName_oxaEmailClient", "1"}});
    EXPECT_TRUE(Holds(page, "Are you sure you want to delete your &quot;Formal&quot; signature?")) << page;
    EXPECT_TRUE(Holds(page, "<input type=\"hidden\" name=\"SignatureName_oxaEmailClient\" value=\"1\">")) << page;
}

TEST_F(OXAEmailClientPersonalitiesTest, SignaturesAreAddedEditedSavedAndDeleted)
{
    EXPECT_EQ("status=0", Step("AddSignature", {{"NewSignatureName_oxaEmailClient", "Formal"}}));
    // Adding a signature appends its name and an empty text, so both lists keep the same number of
    // items.
    EXPECT_EQ("__,__Formal|__,__", Fields("SignatureNames, Signatures"));
    EXPECT_EQ("status=0", Step("AddSignature", {{"NewSignatureName_oxaEmailClient", ""}}));
    EXPECT_EQ("status=0", Step("AddSignature", {{"NewSignatureName_oxaEmailClient", "Short"}}));
    // Three items and not four: the addition with an empty name in between wrote to neither list.
    EXPECT_EQ("__,__Formal__,__Short|__,____,__", Fields("SignatureNames, Signatures"));

    std::string page = Call("ListSignatures");
    EXPECT_TRUE(Holds(page, Radio("SignatureName_oxaEmailClient", "0", true, "Default"))) << page;
    EXPECT_TRUE(Holds(page, Radio("SignatureName_oxaEmailClient", "1", false, "Formal"))) << page;
    EXPECT_TRUE(Holds(page, Radio("SignatureName_oxaEmailClient", "2", false, "Short"))) << page;

    // Line breaks, markup, a brace tag and closing tags for both the textarea and the wrapper. The
    // text is stored exactly as posted and encoded only when the edit page shows it.
    const std::string text = "Yours,\r\n<i>Ada</i> & {oxaGet} </textarea></oxaDoNotProcess>";
    EXPECT_EQ("status=0", Step("SaveSignature", {{"SignatureName_oxaEmailClient", "1"},
                                                 {"Signature_oxaEmailClient", text}}));
    // The text replaces item 1 alone; items 0 and 2 on either side of it stay empty.
    EXPECT_EQ("__,__" + text + "__,__", Fields("Signatures"));

    page = Call("EditSignature", {{"SignatureName_oxaEmailClient", "1"}});
    // The opening brace is encoded too, so a tag written with braces is shown as text; the closing
    // brace stays as it is.
    EXPECT_TRUE(Holds(page, "<textarea name=\"Signature_oxaEmailClient\" rows=\"15\" cols=\"60\" wrap=\"soft\">"
                            "Yours,\r\n&lt;i&gt;Ada&lt;/i&gt; &amp; &#123;oxaGet} &lt;/textarea&gt;"
                            "&lt;/oxaDoNotProcess&gt;\r\n</textarea>"))
        << page;
    EXPECT_TRUE(Holds(page, "<input type=\"hidden\" name=\"SignatureName_oxaEmailClient\" value=\"1\">")) << page;
    // Signature 0, and one past the end, are empty.
    page = Call("EditSignature");
    EXPECT_TRUE(Holds(page, "wrap=\"soft\">\r\n</textarea>")) << page;
    page = Call("EditSignature", {{"SignatureName_oxaEmailClient", "9"}});
    EXPECT_TRUE(Holds(page, "wrap=\"soft\">\r\n</textarea>")) << page;

    // Saving past the end changes nothing; no posted text empties the item.
    EXPECT_EQ("status=0", Step("SaveSignature", {{"SignatureName_oxaEmailClient", "9"},
                                                 {"Signature_oxaEmailClient", "lost"}}));
    // Number 9 is past the three items, and the list is not extended to reach it.
    EXPECT_EQ("__,__" + text + "__,__", Fields("Signatures"));
    EXPECT_EQ("status=0", Step("SaveSignature", {{"SignatureName_oxaEmailClient", "1"}}));
    EXPECT_EQ("__,____,__", Fields("Signatures"));

    // Deleting signature 0 empties it; deleting 1 moves 2 down. The
    // personalities' assignments stay.
    Store("SignatureNames = 'Main__,__Formal__,__Short', Signatures = 's0__,__s1__,__s2', "
          "AssignedSignatures = '2'");
    EXPECT_EQ("status=0", Step("DeleteSignature", {{"SignatureName_oxaEmailClient", "1"}}));
    // "Short" moves from 2 to 1 in both lists, while the assignment still reads 2.
    EXPECT_EQ("Main__,__Short|s0__,__s2|2", Fields("SignatureNames, Signatures, AssignedSignatures"));
    // Without a posted number item 0 is meant. It is emptied and its separator kept, so "Short"
    // remains number 1.
    EXPECT_EQ("status=0", Step("DeleteSignature"));
    EXPECT_EQ("__,__Short|__,__s2", Fields("SignatureNames, Signatures"));
    // Text that is not a number must not remove "Short". Item 0 is already empty here, so both
    // lists read the same afterwards.
    EXPECT_EQ("status=0", Step("DeleteSignature", {{"SignatureName_oxaEmailClient", "new"}}));
    EXPECT_EQ("__,__Short|__,__s2", Fields("SignatureNames, Signatures"));
}

// The exception to the rule that saving past the end changes nothing: when the list is empty, the
// text is stored without any separator, whatever number was posted.
TEST_F(OXAEmailClientPersonalitiesTest, ASignatureSavedOnAnEmptyListBecomesItemZero)
{
    EXPECT_EQ("status=0", Step("SaveSignature", {{"SignatureName_oxaEmailClient", "3"},
                                                 {"Signature_oxaEmailClient", "Cheers"}}));
    EXPECT_EQ("Cheers", Fields("Signatures"));
}

TEST_F(OXAEmailClientPersonalitiesTest, StoredLabelsAreEncodedInTheLists)
{
    Store("Names = '<oxaGet>__,__</oxaDoNotProcess>&\"'");
    const std::string page = Call("ListPersonalities");
    EXPECT_TRUE(Holds(page, "<td>&lt;oxaGet&gt; (Default)</td>")) << page;
    EXPECT_TRUE(Holds(page, "<td>&lt;/oxaDoNotProcess&gt;&amp;&quot;</td>")) << page;
    // Covers the whole page, so a stored tag that came through unencoded anywhere else would fail
    // here too.
    EXPECT_FALSE(Holds(page, "<oxa"));
}

TEST_F(OXAEmailClientPersonalitiesTest, SkinOptionsShowAndStoreTheChoice)
{
    std::string page = Call("DisplaySkinOptions");
    EXPECT_TRUE(Holds(page, "<table width=\"100%\" border=\"0\" cellspacing=\"2\" cellpadding=\"2\" "
                            "bgcolor=\"#ffffff\">"))
        << page;
    EXPECT_TRUE(Holds(page, "<td width=\"50%\"><b>Skin:</b></td><td width=\"50%\"><select "
                            "name=\"SkinNumber_oxaEmailClient\"><option value=\"0\" selected>Default Skin</option>"
                            "<option value=\"1\">Custom Skin</option></select>&nbsp;<input type=\"Submit\""))
        << page;
    EXPECT_EQ("status=0", Step("SaveSkinOptions", {{"SkinNumber_oxaEmailClient", "1"}}));
    EXPECT_EQ("1", Fields("SkinNumber"));
    page = Call("DisplaySkinOptions");
    EXPECT_TRUE(Holds(page, "<option value=\"0\">Default Skin</option><option value=\"1\" selected>Custom Skin"))
        << page;
    // Any number is stored, but only 0 and 1 have an option. With 2 neither is marked as selected.
    EXPECT_EQ("status=0", Step("SaveSkinOptions", {{"SkinNumber_oxaEmailClient", "2"}}));
    page = Call("DisplaySkinOptions");
    EXPECT_TRUE(Holds(page, "<option value=\"0\">Default Skin</option><option value=\"1\">Custom Skin")) << page;
    // No posted choice stores 0, which is the default skin again.
    EXPECT_EQ("status=0", Step("SaveSkinOptions"));
    EXPECT_EQ("0", Fields("SkinNumber"));
}

TEST_F(OXAEmailClientPersonalitiesTest, TheCustomSkinIsEditedSavedAndSelected)
{
    // The edit page must encode all of this, while the skin page must leave the ordinary markup
    // working; the same text is used to check both.
    const std::string skin = "<div class=\"s\">&oxaEmailClientName; {oxaGet name=\"x\"} </textarea>";
    EXPECT_EQ("status=0", Step("SaveCustomSkin", {{"CustomSkin_oxaEmailClient", skin}}));
    EXPECT_EQ(skin, Fields("CustomSkin"));
    const std::string page = Call("EditCustomSkin");
    EXPECT_TRUE(Holds(page, "<textarea name=\"CustomSkin_oxaEmailClient\" rows=\"30\" cols=\"60\" wrap=\"soft\">"
                            "&lt;div class=&quot;s&quot;&gt;&amp;oxaEmailClientName; &#123;oxaGet "
                            "name=&quot;x&quot;} &lt;/textarea&gt;\r\n\t\t\t</textarea>"))
        << page;

    // The default skin until "SkinNumber" is 1.
    const std::string defaultSkin = Call("Skin");
    EXPECT_EQ(0u, defaultSkin.find("\r\n<form method=\"post\">\r\n<center>")) << defaultSkin;
    Store("SkinNumber = 2");
    // A number other than 1 gives exactly the default page, even though a custom skin is stored by
    // now.
    EXPECT_EQ(defaultSkin, Call("Skin"));
    Store("SkinNumber = 1");
    // Without "Main" the page follows the skin, inside the form lines; the
    // skin cannot run tags or end the tag's wrapper.
    EXPECT_EQ("\r\n<form method=\"post\">\r\n<div class=\"s\">&oxaEmailClientName; &#123;oxaGet name=\"x\"} "
              "</textarea>&oxaEmailClientMain;\r\n</form>",
              Call("Skin"));
    Store("CustomSkin = '<p>&OXAEMAILCLIENTMAIN;</p></oxaDoNotProcess><oxaGet>'");
    // Only the opening bracket of the oxa tags is encoded, so "<p>" still works as markup. The
    // placeholder is recognised in capitals, and therefore no second one is added at the end.
    EXPECT_EQ("\r\n<form method=\"post\">\r\n<p>&OXAEMAILCLIENTMAIN;</p>&lt;/oxaDoNotProcess>&lt;oxaGet>\r\n</form>",
              Call("Skin"));
    // An empty skin leaves the page alone inside the form.
    EXPECT_EQ("status=0", Step("SaveCustomSkin"));
    EXPECT_EQ("", Fields("CustomSkin"));
    EXPECT_EQ("\r\n<form method=\"post\">\r\n&oxaEmailClientMain;\r\n</form>", Call("Skin"));
}

TEST_F(OXAEmailClientPersonalitiesTest, TheNamePlaceholderShowsTheActivePersonality)
{
    // The text closes the call attribute and adds two more, so the tag reads call="Replace"
    // text="..." page="PAGE". The closing quote of the last one comes from Call, and text_i must
    // not contain a double quote.
    const auto replace = [this](const std::string& text_i) {
        return Call("Replace\" text=\"" + text_i + "\" page=\"PAGE");
    };
    EXPECT_EQ("[|PAGE]", replace("[&oxaEmailClientName;|&oxaEmailClientMain;]"));
    Store("Names = 'Ada__,__<i>Work</i>', ActivePersonality = 1");
    EXPECT_EQ("[<i>Work</i>|PAGE]", replace("[&oxaEmailClientName;|&oxaEmailClientMain;]"));
    // The number is past the two names, so the placeholder is replaced by nothing instead of
    // falling back to item 0.
    Store("ActivePersonality = 5");
    EXPECT_EQ("[]", replace("[&oxaEmailClientName;]"));
    Store("ActivePersonality = 0");
    // The placeholder is found in any letter case.
    EXPECT_EQ("[Ada]", replace("[&oxaEmailClientNAME;]"));
}

TEST_F(OXAEmailClientPersonalitiesTest, EachAccountKeepsItsOwnLists)
{
    EXPECT_EQ("status=0", Step("AddPersonality", {{"NewPersonality_oxaEmailClient", "Work"}}));
    // Run only so that the second account has a row; without it Fields would return its "(no
    // single row)" text instead of an empty value.
    Call("ListPersonalities", {}, "bob");
    EXPECT_EQ("__,__Work", Fields("Names"));
    EXPECT_EQ("", Fields("Names", "bob"));
}

} // namespace
