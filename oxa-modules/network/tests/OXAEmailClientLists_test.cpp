// The web mail list rules, the action buttons, posted numbers, the default
// skin and the placeholder replacement, called directly (posted fields and
// failing database reads through the fake host).
#include "EmailClientPersonalities.h"
#include "OXAFakeModuleHost.h"
#include "OXAInertText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Takes the length from the string and does not stop at a zero byte, so a comparison covers the
// whole text.
std::string S(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

std::string Get(const char* list_i, OXAUInt32 n_i)
{
    return S(EmailClient_Personalities_GetPersonalityValue(list_i, n_i));
}
std::string Set(const char* list_i, const char* value_i, OXAUInt32 n_i)
{
    return S(EmailClient_Personalities_SetPersonalityValue(list_i, value_i, n_i));
}
std::string Delete(const char* list_i, OXAUInt32 n_i)
{
    return S(EmailClient_Personalities_DeletePersonalityValue(list_i, n_i));
}

TEST(OXAEmailClientListsTest, GetGivesTheItemOrTheEmptyTextPastTheEnd)
{
    // Items are counted from 0 and separated by "__,__", so a__,____,__c is a, an empty item and
    // c. An empty result can mean an empty item or a number past the end; the two look the same to
    // a caller.
    const struct
    {
        const char* list;
        OXAUInt32 n;
        const char* item;
    } cases[] = {
        {"", 0, ""},
        {"", 5, ""},
        {"a", 0, "a"},
        {"a", 1, ""},
        {"a__,__b__,__c", 0, "a"},
        {"a__,__b__,__c", 2, "c"},
        {"a__,__b__,__c", 3, ""},
        {"__,__Work", 0, ""},
        {"__,__Work", 1, "Work"},
        {"a__,____,__c", 1, ""},
        {"a__,__", 1, ""},
        {"a__,__b", kEmailClientNoItem, ""},
        // The separator is found left to right: "___,__x" is "_" and "x".
        {"___,__x", 0, "_"},
        {"___,__x", 1, "x"},
        {"a_,_b", 0, "a_,_b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.item, Get(c.list, c.n)) << c.list << " " << c.n;
}

TEST(OXAEmailClientListsTest, SetNeverAddsItemsAndAnEmptyListBecomesTheValue)
{
    // A number past the end leaves the list alone, but an empty list takes the value whatever the
    // number is. Put in whole, "x__," would give x__,____,__b, whose first separator starts right
    // after x and cuts the item short. So its comma is dropped and the item reads x__. "x_," can
    // complete no separator early and stays whole. In "___,_____,__" both separators are removed,
    // which leaves two underscores.
    const struct
    {
        const char* list;
        const char* value;
        OXAUInt32 n;
        const char* result;
    } cases[] = {
        {"", "x", 0, "x"},
        {"", "x", 7, "x"},
        {"a", "x", 0, "x"},
        {"a", "x", 1, "a"},
        {"a__,__b", "x", 1, "a__,__x"},
        {"a__,__b", "x", 2, "a__,__b"},
        {"a__,__b__,__c", "", 1, "a__,____,__c"},
        {"__,__", "x", 0, "x__,__"},
        {"__,__", "x", 1, "__,__x"},
        {"a__,__b", "x", kEmailClientNoItem, "a__,__b"},
        // A value never brings a separator of its own into the list.
        {"a__,__b", "x__,__y", 0, "xy__,__b"},
        {"", "x__,__y", 0, "xy"},
        {"a__,__b", "___,_____,__", 1, "a__,____"},
        // Nor an end that the separator after it would complete earlier.
        {"a__,__b", "x__,", 0, "x____,__b"},
        {"a__,__b", "x__,_", 0, "x____,__b"},
        {"a__,__b", "x__,__,", 0, "x,__,__b"},
        {"a__,__b", "__,", 1, "a__,____"},
        {"a__,__b", "x_,", 0, "x_,__,__b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result, Set(c.list, c.value, c.n)) << c.list << " " << c.value << " " << c.n;
        // Every other item reads back as it was.
        for (OXAUInt32 other = 0; other < 3; ++other) {
            // Empty lists are left out because there the value becomes item 0 even when another
            // number was given: setting item 7 of an empty list to x makes item 0 read x.
            if (other != c.n && *c.list) {
                EXPECT_EQ(Get(c.list, other), Get(c.result, other)) << c.list << " " << c.value << " " << other;
            }
        }
    }
}

TEST(OXAEmailClientListsTest, DeletingItemZeroEmptiesItAndOtherItemsMoveDown)
{
    // Taking out item 1 of a__,__b__,__c gives a__,__c, so c moves from number 2 to 1. Any number
    // a caller has stored for a later item must be adjusted after a deletion, except after
    // deleting item 0. A number past the end changes nothing.
    const struct
    {
        const char* list;
        OXAUInt32 n;
        const char* result;
    } cases[] = {
        {"", 0, ""},
        {"", 3, ""},
        {"a", 0, ""},
        {"a", 1, "a"},
        {"a__,__b", 0, "__,__b"},
        {"a__,__b__,__c", 0, "__,__b__,__c"},
        {"a__,__b__,__c", 1, "a__,__c"},
        {"a__,__b__,__c", 2, "a__,__b"},
        {"a__,__b__,__c", 3, "a__,__b__,__c"},
        {"__,__Work", 1, ""},
        {"__,__Work", 0, "__,__Work"},
        {"a__,____,__c", 1, "a__,__c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, Delete(c.list, c.n)) << c.list << " " << c.n;
    // Personality 0 is emptied, never removed: the later ones keep their
    // numbers.
    const std::string emptied = Delete("a__,__b__,__c", 0);
    // Reading the items back shows that the leading separator still holds the place of item 0, so
    // b and c are found under 1 and 2 as before.
    EXPECT_EQ("", Get(emptied.c_str(), 0));
    EXPECT_EQ("b", Get(emptied.c_str(), 1));
    EXPECT_EQ("c", Get(emptied.c_str(), 2));
}

TEST(OXAEmailClientListsTest, ActionCodesAndButtons)
{
    EXPECT_EQ("I5NK9X", S(EmailClient_ActionCodeText(OXA_FCC("Apse"))));
    // The four letters are packed with the first one highest: A, p, s, e are 41, 70, 73, 65 in
    // hexadecimal. The text form is that number in base 36 with capital letters as digits.
    EXPECT_EQ(OXA_FCC("Apse"), 0x41707365u);
    EXPECT_EQ("0", S(EmailClient_ActionCodeText(0)));
    // The largest 32-bit number takes seven digits and zero takes one, so the text is not padded
    // and its length varies with the code.
    EXPECT_EQ("1Z141Z3", S(EmailClient_ActionCodeText(0xFFFFFFFF)));
    EXPECT_EQ("<input type=\"Submit\" name=\"1oxaEmailClientAction=I5NK9X\" value=\"Menu\">",
              S(EmailClient_SubmitButton(OXA_FCC("Apse"), "Menu")));
    // A label never ends its attribute.
    EXPECT_EQ("<input type=\"Submit\" name=\"1oxaEmailClientAction=0\" value=\"&quot;&gt;&#123;oxa\">",
              S(EmailClient_SubmitButton(0, "\">{oxa")));
}

TEST(OXAEmailClientListsTest, PostedNumbersAreDecimalCutTowardZero)
{
    // The number is read from the start of the text: 7abc gives 7, and a text without a number
    // gives 0. The fraction is cut off before the range counts, so -0.5 is a valid 0. -1 and
    // 4294967296 lie outside 32 bits and give kEmailClientNoItem, a number under which the list
    // functions find no item and change none.
    const struct
    {
        const char* posted; // nullptr: not posted
        OXAUInt32 number;
    } cases[] = {
        {nullptr, 0},  {"", 0},        {"new", 0},    {"0", 0},     {"2", 2},
        {" 3", 3},     {"2.9", 2},     {"7abc", 7},   {"-0.5", 0},  {"-1", kEmailClientNoItem},
        {"4294967295", 4294967295u},   {"4294967296", kEmailClientNoItem},
        {"1e30", kEmailClientNoItem},  {"nan", 0},
    };
    for (const auto& c : cases) {
        // Each case gets a new host, so that the field posted by one case is not still there for
        // the next.
        OXAFakeModuleHost host;
        if (c.posted)
            host.postArguments.push_back({"Personality_oxaEmailClient", c.posted});
        EXPECT_EQ(c.number, EmailClient_GetPostedNumber(host.Info(), "Personality_oxaEmailClient"))
            << (c.posted ? c.posted : "(none)");
    }
    // Field names are matched in any letter case.
    OXAFakeModuleHost host;
    host.postArguments.push_back({"personality_oxaemailclient", "4"});
    EXPECT_EQ(4u, EmailClient_GetPostedNumber(host.Info(), "Personality_oxaEmailClient"));
}

TEST(OXAEmailClientListsTest, AFailedReadOfARecordListGivesTheEmptyItem)
{
    OXAFakeModuleHost host; // its database services fail
    // A failed read looks the same as an empty item, so a caller cannot learn of the failure from
    // this result.
    EXPECT_EQ("", S(EmailClient_GetRecordListItem(host.Info(), 1, "Names", 0)));
}

TEST(OXAEmailClientListsTest, TheDefaultSkinOpensAndClosesTheForm)
{
    const std::string skin = S(EmailClient_DefaultSkin());
    EXPECT_EQ(0u, skin.find("\r\n<form method=\"post\">\r\n<center>\r\n\t<table width=\"620\" border=\"4\""));
    const std::string end = "</center>\r\n</form>";
    ASSERT_GE(skin.size(), end.size());
    EXPECT_EQ(end, skin.substr(skin.size() - end.size()));
    // Comparing addresses shows that a reference to one kept object comes back, not a text built
    // anew for each call.
    EXPECT_EQ(&EmailClient_DefaultSkin(), &EmailClient_DefaultSkin());
    // Each placeholder once; the buttons in their order with nothing between.
    for (const char* name : {"Name", "Main", "MenuButton", "CheckButton", "OptionsButton"}) {
        const std::string placeholder = std::string("&oxaEmailClient") + name + ";";
        const size_t at = skin.find(placeholder);
        EXPECT_NE(std::string::npos, at) << name;
        // The second search starts one character behind the first hit, so finding nothing means
        // that the placeholder occurs exactly once.
        EXPECT_EQ(std::string::npos, skin.find(placeholder, at + 1)) << name;
    }
    EXPECT_NE(std::string::npos,
              skin.find("<td width=\"60%\" align=\"left\">&oxaEmailClientMenuButton;&oxaEmailClientCheckButton;"
                        "&oxaEmailClientOptionsButton;</td>"));
    EXPECT_NE(std::string::npos, skin.find("<font face=\"Arial,Helv\" size=\"3\" color=\"white\"><b>"
                                           "&oxaEmailClientName;</b></font>"));
    // Lines are CR LF separated: no bare LF.
    for (size_t at = skin.find('\n'); at != std::string::npos; at = skin.find('\n', at + 1))
        EXPECT_EQ('\r', skin[at - 1]) << at;
}

// The replacement works in place on its third argument, so a local copy is handed in and returned.
// With the default page and name, a case needs to give only the text it is about.
std::string Replace(const std::string& output_i, const char* page_i = "PAGE", const char* name_i = "Ada")
{
    OXAString output(output_i.c_str());
    EmailClient_ReplacePlaceholders(page_i, name_i, output);
    return S(output);
}

TEST(OXAEmailClientListsTest, PlaceholdersIgnoreCaseAndUnknownNamesStay)
{
    // Menu and Check carry the same action code and differ only in their labels, so both lead to
    // the same action.
    const std::string menu = "<input type=\"Submit\" name=\"1oxaEmailClientAction=I5NK9X\" value=\"Menu\">";
    const std::string check = "<input type=\"Submit\" name=\"1oxaEmailClientAction=I5NK9X\" value=\"Check\">";
    const std::string options = "<input type=\"Submit\" name=\"1oxaEmailClientAction=" +
                                S(EmailClient_ActionCodeText(OXA_FCC("Bull"))) + "\" value=\"Options\">";
    // A name is whatever stands between the prefix and the next ";". An unknown one is left as it
    // is and the scan goes on behind it, so Main after Other is still replaced. With no ";" left
    // the scan stops, but what was replaced before it stays replaced.
    const struct
    {
        std::string output;
        std::string result;
    } cases[] = {
        {"", ""},
        {"[&oxaEmailClientMain;]", "[PAGE]"},
        {"[&OXAEMAILCLIENTMAIN;]", "[PAGE]"},
        {"[&oxaemailclientmain;|&oxaEmailClientNAME;]", "[PAGE|Ada]"},
        {"&oxaEmailClientMenuButton;&oxaEmailClientCheckButton;&oxaEmailClientOptionsButton;",
         menu + check + options},
        {"[&oxaEmailClientOther;|&oxaEmailClientMain;]", "[&oxaEmailClientOther;|PAGE]"},
        {"[&oxaEmailClient;]", "[&oxaEmailClient;]"},
        {"[&oxaEmailClient Main;]", "[&oxaEmailClient Main;]"},
        // A prefix without ";" after it ends the replacement.
        {"[&oxaEmailClientMain;|&oxaEmailClientMain", "[PAGE|&oxaEmailClientMain"},
        // The name runs to the first ";": the later placeholder is swallowed.
        {"[&oxaEmailClientX &oxaEmailClientMain;]", "[&oxaEmailClientX &oxaEmailClientMain;]"},
        {"[&oxaEmailClientMain;&oxaEmailClientMain;]", "[PAGEPAGE]"},
        {"&oxaEmailClientMain;&oxaEmailClientMain", "PAGE&oxaEmailClientMain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, Replace(c.output)) << c.output;
}

TEST(OXAEmailClientListsTest, InsertedTextIsNeverScanned)
{
    // The inserted page brings a placeholder for the name, which stays as text, while the skin's
    // own one behind it becomes Ada. The scan has to go on after the inserted text and not at its
    // start.
    EXPECT_EQ("[&oxaEmailClientName;|Ada]", Replace("[&oxaEmailClientMain;|&oxaEmailClientName;]",
                                                     "&oxaEmailClientName;"));
    // The same rule the other way round: a personality named like the page's placeholder must not
    // pull the page in. The name is marked as inert text on its way.
    EXPECT_EQ("[" + S(OXAInertText::Marked("&oxaEmailClientMain;")) + "]",
              Replace("[&oxaEmailClientName;]", "PAGE", "&oxaEmailClientMain;"));
    // An inserted page holding a prefix without ";" ends nothing.
    EXPECT_EQ("&oxaEmailClient|Ada", Replace("&oxaEmailClientMain;|&oxaEmailClientName;", "&oxaEmailClient"));
}

TEST(OXAEmailClientListsTest, ThePersonalityNameIsMadeInertAsEngineTags)
{
    // Marked as request text: the page shows it as typed and runs nothing.
    const OXAString name("<b></oxaDoNotProcess><oxaGet name=\"x\">{oxaGet}</b>");
    // The expected text comes from the same marking function, so this checks that the name passes
    // through it and not what the marks look like.
    EXPECT_EQ(S(OXAInertText::Marked(name)), Replace("&oxaEmailClientName;", "PAGE", name.GetCStringAccess()));
    // The page is inserted as built.
    EXPECT_EQ("<oxaX>", Replace("&oxaEmailClientMain;", "<oxaX>"));
}

// The steps share this signature, which lets the table below hold them as pointers and run them in
// one loop.
typedef OXAAPI_Status (*Step)(OXAModuleInfo*, OXAUInt32);

TEST(OXAEmailClientListsTest, AStepGivesTheStatusOfItsRecordUpdate)
{
    // The fake's database services refuse every call: each step that writes
    // reports the refused update.
    const struct
    {
        const char* name;
        Step step;
        // Only the two adds need a posted field. Without a name they return success before any
        // write, as the checks after the loop show, and the refused update would not be reached.
        std::vector<std::pair<std::string, std::string>> posted;
    } steps[] = {
        {"AddPersonality", EmailClient_RunClient_AddPersonality, {{"NewPersonality_oxaEmailClient", "Work"}}},
        {"SwitchPersonality", EmailClient_RunClient_SwitchPersonality, {}},
        {"DeletePersonality", EmailClient_RunClient_DeletePersonality, {}},
        {"AddSignature", EmailClient_RunClient_AddSignature, {{"NewSignatureName_oxaEmailClient", "Formal"}}},
        {"SaveSignature", EmailClient_RunClient_SaveSignature, {}},
        {"DeleteSignature", EmailClient_RunClient_DeleteSignature, {}},
        {"SaveSkinOptions", EmailClient_RunClient_SaveSkinOptions, {}},
        {"SaveCustomSkin", EmailClient_RunClient_SaveCustomSkin, {}},
    };
    for (const auto& s : steps) {
        OXAFakeModuleHost host;
        host.postArguments = s.posted;
        // The same code from each step shows that the refusal is passed on and not turned into
        // success. A step that dropped it would let a page follow a change that was not made.
        EXPECT_EQ("MUnF", OXAFakeHostCode(s.step(host.Info(), 1))) << s.name;
    }
    // An add without a name writes nothing and succeeds.
    OXAFakeModuleHost host;
    EXPECT_EQ(kOXAStatusSuccess, EmailClient_RunClient_AddPersonality(host.Info(), 1));
    EXPECT_EQ(kOXAStatusSuccess, EmailClient_RunClient_AddSignature(host.Info(), 1));
    // Failed reads show as empty items and the default choices.
    const std::string page = S(EmailClient_RunClient_ListPersonalities(host.Info(), 1));
    // With the reads failing, the active personality counts as number 0 and has no name, so choice
    // 0 is checked and shown as unnamed.
    EXPECT_NE(std::string::npos, page.find("value=\"0\" checked></td><td>Default (currently unnamed)</td>")) << page;
    OXAString output("&oxaEmailClientName;|&oxaEmailClientMain;");
    EXPECT_EQ(kOXAStatusSuccess, EmailClient_RunClient_ReplaceSkinPlaceholders(host.Info(), 1, "PAGE", output));
    // The name that could not be read is put in as the empty text. Its placeholder still goes
    // away, and the page behind it is inserted as usual.
    EXPECT_EQ("|PAGE", S(output));
    // When the user's skin cannot be read the default one is used, so the page still has a form
    // around it.
    EXPECT_EQ(S(EmailClient_DefaultSkin()), S(EmailClient_RunClient_GetSkin(host.Info(), 1)));
}

} // namespace
