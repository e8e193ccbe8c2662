// <oxaShoppingBasket mode="admin"> in the module test host, posted as a
// browser posts its forms, against the region's real SQLite file: the gate,
// the decoding of the pressed button, the basket list with its add and
// delete, the option groups with their defaulting, the option pages with
// their marks and the four saving rules, the passphrase that is never shown,
// failures that say so, and stored text shown as text.
#include "ShoppingBasketAdminTestSupport.h"

namespace {

using namespace oxatest;

// Each refused round posts a real change, an Add of the basket "shop", and not just a page view. A
// gate that answered 401 but still ran the module would leave a table behind, which the check
// after the loop would find.
TEST_F(OXAShoppingBasketAdminTest, OnlyTheAdministratorGetsInAndNothingIsReadOrChangedBefore)
{
    // A null user means that no credentials are sent at all. The others are a wrong password, a
    // user name that differs only in case, and the right name with an empty password, so neither a
    // loose comparison nor a blank password may pass.
    const struct
    {
        const char* user;
        const char* password;
    } refused[] = {{nullptr, nullptr}, {"boss", "wrong"}, {"Boss", "dpw"}, {"boss", ""}};
    for (const auto& credentials : refused) {
        myHost.ResetRequest();
        myHost.Request().method = "POST";
        if (credentials.user)
            myHost.Request().SetCredentials(credentials.user, credentials.password);
        myHost.Request().AddPostField(kHandle, "shop").AddPostField(kAddConfig, "Add");
        // The text "after" follows the module's tag in the template. Its absence below shows that
        // a refusal drops the rest of the page too, not only the module's own output.
        const OXAModuleTestPage page = myHost.RunPage(std::string(kAdmin) + "after", kPage);
        EXPECT_EQ(401, page.status) << (credentials.user ? credentials.user : "none");
        EXPECT_EQ("Basic realm=\"/shop/admin.oxa\"", page.Header("WWW-Authenticate"));
        EXPECT_FALSE(Holds(page.body, "<form")) << page.body;
        EXPECT_FALSE(Holds(page.body, "after"));
    }
    // Not even the tables were made.
    EXPECT_EQ("", myHost.RegionDatabase());

    // A domain without a password asks for none.
    Domain().SetDomainAdminPassword("");
    // This request carries no credentials. It has to come last, since once the password is empty
    // the refusals above could no longer be provoked.
    myHost.ResetRequest();
    const OXAModuleTestPage open = myHost.RunPage(kAdmin, kPage);
    EXPECT_EQ(200, open.status);
    EXPECT_TRUE(IsBasketList(open.body)) << open.body;
}

// Four posts that change something are each sent twice, once with a foreign Origin and once with a
// foreign Referer, and the stored rows are compared after each of the eight.
TEST_F(OXAShoppingBasketAdminTest, AChangePostedFromAnotherSiteChangesNothing)
{
    Press(kAddConfig, {{kHandle, "shop"}});
    // The stored "Cookie" gives each refused post something to spoil: defaulting would remove the
    // row, saving would turn it into "Both" and deleting would take it with the basket. Without
    // it, defaulting would have nothing to remove and could pass unnoticed.
    Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "general"}, {"7001", "Cookie"}});
    const struct
    {
        const char* button;
        Fields fields;
    } changes[] = {
        {kAddConfig, {{kHandle, "other"}}},
        {kDeleteConfig, {{kHandle, "shop"}}},
        {kDefaultOptions, {{kHandle, "shop"}, {kOptions, "configuration"}}},
        {kSaveOptions, {{kHandle, "shop"}, {kOptions, "general"}, {"7001", "Both"}, {"7002", "x"}}},
    };
    // One snapshot serves all eight posts because none of them may change a row; a change that
    // slips through also fails the rounds after it.
    const std::vector<std::string> before = Rows();
    for (const auto& change : changes) {
        // The headers are sent one at a time, so either of them alone must be enough to have the
        // change refused.
        for (const Fields& headers : {Fields{{"Origin", "http://elsewhere.example"}},
                                      Fields{{"Referer", "http://elsewhere.example/form.html"}}}) {
            const OXAModuleTestPage page = Answer(change.button, change.fields, headers);
            EXPECT_TRUE(Holds(page.body, "The change was posted from another site and was not made.")) << page.body;
            EXPECT_EQ(before, Rows()) << change.button;
        }
    }
    // The page's own site may change, and a page that only shows is shown.
    EXPECT_TRUE(IsBasketList(Answer(kListHandles, {}, {{"Origin", "http://elsewhere.example"}}).body));
    // This is the first change of the table again, now with the page's own origin. It shows that
    // the posts above were refused for their headers and not for their fields.
    Answer(kAddConfig, {{kHandle, "other"}}, {{"Origin", "http://www.example.test"}});
    EXPECT_EQ("other", Option("other", 7000));
}

// The button's code travels in the name of the posted field, after the "=", and not in its value.
// The cases vary that name, the order of the fields and the handle, and tell the resulting page by
// one text and by the baskets it lists.
TEST_F(OXAShoppingBasketAdminTest, ThePressedButtonDecidesThePage)
{
    Press(kAddConfig, {{kHandle, "shop"}});
    // Added after "shop" but expected before it, so the list cannot simply be in the order of
    // adding.
    Press(kAddConfig, {{kHandle, "Apple"}});
    const std::string groups = "Configuration \"shop\"";
    // Where several action fields are posted the last one counts: Edit General followed by the
    // group list gives the group list. The code is read in any case and ends at a second "=", but
    // its prefix must match exactly. A page that needs a handle falls back to the basket list
    // without one, while an unknown code gives the list's heading with no baskets under it.
    const struct
    {
        const char* what;
        Fields fields;
        const char* expected; // a text of the page
        std::vector<std::string> baskets;
    } cases[] = {
        {"no action field", {{kHandle, "shop"}}, ">Shopping Basket Name</th>", {"Apple", "shop"}},
        {"one", {{kHandle, "shop"}, {kListOptions, "Edit"}}, groups.c_str(), {}},
        {"the later of two", {{kEditGeneral, "Edit"}, {kHandle, "shop"}, {kListOptions, "Edit"}}, groups.c_str(), {}},
        {"lower-case code", {{kHandle, "shop"}, {"1oxaShoppingBasketAction=l68q5v", "Edit"}}, groups.c_str(), {}},
        {"text after a second =", {{kHandle, "shop"}, {"1oxaShoppingBasketAction=L68Q5V=x", "Edit"}}, groups.c_str(),
         {}},
        {"prefix in another case", {{kHandle, "shop"}, {"1OXAShoppingBasketAction=L68Q5V", "Edit"}},
         ">Shopping Basket Name</th>", {"Apple", "shop"}},
        {"empty handle", {{kHandle, ""}, {kListOptions, "Edit"}}, ">Shopping Basket Name</th>", {"Apple", "shop"}},
        {"no handle", {{kEditGeneral, "Edit"}}, ">Shopping Basket Name</th>", {"Apple", "shop"}},
        {"a code no page posts", {{kHandle, "shop"}, {"1oxaShoppingBasketAction=ZZZ", "x"}},
         ">Shopping Basket Name</th>", {}},
    };
    for (const auto& c : cases) {
        // No button is passed here, so the action fields in the table are the ones that decide.
        const std::string page = Press(nullptr, c.fields);
        EXPECT_TRUE(Holds(page, c.expected)) << c.what << "\n" << page;
        EXPECT_EQ(c.baskets, Baskets(page)) << c.what;
    }
}

// The steps build on each other: the three baskets added first are the ones that the later rows,
// questions and deletions count on, so a step moved or removed changes the expectations after it.
TEST_F(OXAShoppingBasketAdminTest, BasketsAreAddedListedAndDeletedWithAllTheirRows)
{
    const std::string empty = Press(nullptr);
    EXPECT_TRUE(Holds(empty, "<input type=\"text\" size=\"30\" name=\"oxaShoppingBasket_SBHandle\">")) << empty;
    EXPECT_TRUE(Holds(empty, std::string("<input type=\"submit\" name=\"") + kAddConfig + "\" value=\"Add\">"));
    EXPECT_TRUE(Baskets(empty).empty());
    // Every form posts back to the page.
    EXPECT_FALSE(Holds(empty, "action="));

    Press(kAddConfig, {{kHandle, "shop"}});
    Press(kAddConfig, {{kHandle, "SHOP"}});   // one basket with "shop": nothing added
    Press(kAddConfig, {{kHandle, "sh*"}});
    // This handle holds the four characters that matter in HTML. It must come out escaped both in
    // the list and in the hidden field, while the row below keeps it as typed.
    const std::string list = Press(kAddConfig, {{kHandle, "a<b>&\""}});
    EXPECT_EQ(std::vector<std::string>({"a&lt;b&gt;&amp;&quot;", "sh*", "shop"}), Baskets(list));
    EXPECT_TRUE(Holds(list, "<input type=\"hidden\" name=\"oxaShoppingBasket_SBHandle\" "
                            "value=\"a&lt;b&gt;&amp;&quot;\">"));
    // A new basket is a single row whose option 7000 holds the handle itself. "SHOP" left no row,
    // as "shop" was already there.
    EXPECT_EQ(std::vector<std::string>({"shop|7000|shop", "sh*|7000|sh*", "a<b>&\"|7000|a<b>&\""}), Rows());

    // A spelling stored by other means is the same basket, listed once in
    // the spelling stored first.
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES ('Shop', 7001, 'Both'), "
                        "('shop', 7067, 'yes')"));
    EXPECT_EQ(std::vector<std::string>({"a&lt;b&gt;&amp;&quot;", "sh*", "shop"}), Baskets(Press(kListHandles)));

    // The question changes nothing by itself. "Yes" posts the deletion and "No" posts the plain
    // list, so only a second press deletes.
    const std::string question = Press(kConfirmConfigDeletion, {{kHandle, "sh*"}});
    EXPECT_TRUE(Holds(question, "Are you sure you want to delete the \"sh*\" configuration?")) << question;
    EXPECT_TRUE(Holds(question, std::string("name=\"") + kDeleteConfig + "\" value=\"Yes\""));
    EXPECT_TRUE(Holds(question, std::string("name=\"") + kListHandles + "\" value=\"No\"><input type=\"hidden\" "
                                                                     "name=\"oxaShoppingBasket_SBHandle\" value=\"sh*\">"));
    // "*" is a character: deleting "sh*" leaves "shop".
    EXPECT_EQ(std::vector<std::string>({"a&lt;b&gt;&amp;&quot;", "shop"}),
              Baskets(Press(kDeleteConfig, {{kHandle, "sh*"}})));
    // Deleting under a third spelling must take all three rows of the basket: 7000 and 7067 stored
    // as "shop" and 7001 stored as "Shop". The row list below would show one left behind.
    EXPECT_EQ(std::vector<std::string>({"a&lt;b&gt;&amp;&quot;"}), Baskets(Press(kDeleteConfig, {{kHandle, "SHOP"}})));
    EXPECT_EQ(std::vector<std::string>({"a<b>&\"|7000|a<b>&\""}), Rows());
}

// Each round fills the table anew, asks the question, defaults one group and then reduces the IDs
// left to ranges, so a row too many or too few shows as a different range.
TEST_F(OXAShoppingBasketAdminTest, DefaultingRemovesExactlyTheGroupsRows)
{
    std::string values;
    // This makes 74 rows, 7000 to 7073, for "shop". The row of "other" makes 75, the number
    // expected after the question.
    for (int id = 7000; id <= 7073; ++id)
        values += (id > 7000 ? "," : "") + std::string("('shop', ") + std::to_string(id) + (id > 7000 ? ", 'v')" : ", 'shop')");
    values += ",('other', 7001, 'v')";
    // "General" takes 7001 and 7002, which leaves 7000 alone and 7003 to 7073. "configuration"
    // takes all but 7000, because that row holds the handle and keeps the basket in existence.
    // Group names count in any case; groups without options here and unknown ones remove nothing.
    const struct
    {
        const char* group;
        std::vector<std::string> remaining; // the first and last IDs of each range left
    } cases[] = {
        {"General", {"7000-7000", "7003-7073"}},
        {"customer information", {"7000-7002", "7067-7073"}},
        {"inventory", {"7000-7066", "7069-7073"}},
        {"SEND ORDER", {"7000-7068"}},
        {"pricing", {"7000-7073"}},
        {"tax", {"7000-7073"}},
        {"unknown", {"7000-7073"}},
        {"configuration", {"7000-7000"}},
    };
    // Press(nullptr) builds the table.
    Press(nullptr);
    for (const auto& c : cases) {
        // The table is refilled for each case, as the case before has removed rows from it.
        ASSERT_TRUE(Execute("DELETE FROM __OXADB__SB_Configs__; INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, "
                            "Value) VALUES " + values));
        const std::string question = Press(kConfirmDefaulting, {{kHandle, "shop"}, {kOptions, c.group}});
        EXPECT_TRUE(Holds(question, std::string("Are you sure you want to default the ") + c.group + " options?"))
            << question;
        EXPECT_EQ(75u, Rows().size());
        const std::string defaulted = Press(kDefaultOptions, {{kHandle, "shop"}, {kOptions, c.group}});
        EXPECT_TRUE(Holds(defaulted, "Configuration \"shop\"")) << defaulted;
        const std::vector<std::string> ids = Query("SELECT Name FROM __OXADB__SB_Configs__ WHERE SB_Handle = 'shop' "
                                                   "ORDER BY Name");
        std::vector<std::string> ranges;
        // An ID that does not follow its predecessor opens a new range; otherwise the last four
        // characters of the current range are overwritten. IDs 7000, 7003, 7004 become "7000-7000"
        // and "7003-7004". This relies on four-digit IDs in ascending order, hence the ORDER BY.
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (i == 0 || std::stoi(ids[i]) != std::stoi(ids[i - 1]) + 1)
                ranges.push_back(ids[i] + "-" + ids[i]);
            else
                ranges.back().replace(5, 4, ids[i]);
        EXPECT_EQ(c.remaining, ranges) << c.group;
        // The other basket has a row with an ID of the General group, so a deletion that forgot
        // the handle would show here.
        EXPECT_EQ("v", Option("other", 7001)) << c.group;
    }
    // Without a group the list comes back and nothing changes.
    EXPECT_TRUE(Holds(Press(kConfirmDefaulting, {{kHandle, "shop"}}), "Configuration \"shop\""));
    Press(kDefaultOptions, {{kHandle, "shop"}, {kOptions, ""}});
    // The two rows are what the last case, "configuration", left: 7000 of "shop" and 7001 of
    // "other". A case added after it would change this number.
    EXPECT_EQ(2u, Rows().size());
    // "Default All" of a basket without rows gives it its own row.
    Press(kDefaultOptions, {{kHandle, "new"}, {kOptions, "Configuration"}});
    EXPECT_EQ("new", Option("new", 7000));
}

TEST_F(OXAShoppingBasketAdminTest, TheGroupListAndThePagesTakeTheHandleFromTheStoredConfiguration)
{
    // The plain visit makes the table, which the INSERT needs.
    Press(nullptr);
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES ('Shop', 7000, 'Shop'), "
                        "('orphan', 7001, 'Cookie')"));
    const std::string groups = Press(kListOptions, {{kHandle, "SHOP"}});
    EXPECT_TRUE(Holds(groups, "Configuration \"Shop\"")) << groups;
    for (const char* code : {"J805F4", "J7UJ5C", "J8CSJ4", "J8H08G", "J8IESW", "J82YK0", "J8BDYO"})
        EXPECT_TRUE(Holds(groups, std::string("name=\"1oxaShoppingBasketAction=") + code + "\" value=\"Edit\""))
            << code;
    // The request said "SHOP", yet the forms must carry "Shop", the value of row 7000. The pattern
    // accepts only lower-case group names.
    EXPECT_EQ(8, Count(groups, "value=\"Shop\"><input type=\"hidden\" name=\"oxaShoppingBasket_Options\" "
                               "value=\"[a-z ]+\">"));
    // No 7000 row: an empty handle, so the next button leads to the list.
    const std::string orphan = Press(kEditGeneral, {{kHandle, "orphan"}});
    // The options are still found by the posted handle, so the stored "Cookie" is marked even
    // though the form's own handle is empty.
    EXPECT_TRUE(Holds(orphan, "name=\"7001\" value=\"Cookie\" checked>")) << orphan;
    EXPECT_TRUE(Holds(orphan, "<input type=\"hidden\" name=\"oxaShoppingBasket_SBHandle\" value=\"\">"));
}

TEST_F(OXAShoppingBasketAdminTest, TheOptionPagesMarkTheStoredValues)
{
    // Stored text is compared without regard to case but as a whole: "BOTH" marks Both, while
    // "Bothx" matches nothing and falls back to Token, just as a missing row does. The fallback
    // differs by option, for example Automatic for 7012 and DateTime for 7072.
    const struct
    {
        const char* button;
        int id;
        const char* stored; // nullptr: no row
        const char* marked; // the value attribute of the one marked button of the group
    } cases[] = {
        {kEditGeneral, 7001, nullptr, "Token"},    {kEditGeneral, 7001, "cookie", "Cookie"},
        {kEditGeneral, 7001, "BOTH", "Both"},      {kEditGeneral, 7001, "Bothx", "Token"},
        {kEditCustomerInfo, 7012, "SELECTIVE", "Selective"}, {kEditCustomerInfo, 7012, "manual", "Manual"},
        {kEditCustomerInfo, 7012, "other", "Automatic"},     {kEditCustomerInfo, 7003, "authorize.net", "Authorize.Net"},
        {kEditCustomerInfo, 7003, nullptr, "Access Point"},  {kEditInventory, 7067, "YES", "yes"},
        {kEditInventory, 7067, nullptr, "no"},     {kEditSendOrder, 7069, "Yes", "yes"},
        {kEditSendOrder, 7071, "maybe", "no"},     {kEditSendOrder, 7072, "token", "Token"},
        {kEditSendOrder, 7072, "DateTime", "DateTime"}, {kEditSendOrder, 7072, nullptr, "DateTime"},
    };
    Press(nullptr);
    for (const auto& c : cases) {
        const std::string id = std::to_string(c.id);
        // Row 7000 is written in each round because the page takes its hidden handle from it, and
        // that field is checked below.
        std::string sql = "DELETE FROM __OXADB__SB_Configs__; INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, "
                          "Value) VALUES ('shop', 7000, 'shop')";
        if (c.stored)
            sql += std::string(", ('shop', ") + id + ", '" + c.stored + "')";
        ASSERT_TRUE(Execute(sql));
        const std::string page = Press(c.button, {{kHandle, "shop"}});
        const std::regex marked("<input type=\"radio\" name=\"" + id + "\" value=\"([^\"]*)\" checked>");
        std::vector<std::string> found;
        // All marked buttons of the group are collected, so a page that marks none or two fails as
        // well as one that marks the wrong one.
        for (std::sregex_iterator it(page.begin(), page.end(), marked), end; it != end; ++it)
            found.push_back((*it)[1].str());
        EXPECT_EQ(std::vector<std::string>({c.marked}), found) << id << " " << (c.stored ? c.stored : "none");
        EXPECT_FALSE(Holds(page, "action=")) << page;
        EXPECT_TRUE(Holds(page, "<input type=\"hidden\" name=\"oxaShoppingBasket_SBHandle\" value=\"shop\">"));
    }

    // A checkbox carries " checked" after its value when its option holds
    // the word; other stored text is not written into the tag.
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES ('shop', 7004, ' checked'), "
                        "('shop', 7005, '\"><script>x</script>'), ('shop', 7066, ' checked')"));
    const std::string customer = Press(kEditCustomerInfo, {{kHandle, "shop"}});
    EXPECT_TRUE(Holds(customer, "<input type=\"checkbox\" name=\"7004\" value=\" checked\" checked>Visa<br>"))
        << customer;
    EXPECT_TRUE(Holds(customer, "<input type=\"checkbox\" name=\"7005\" value=\" checked\">Mastercard<br>"));
    EXPECT_TRUE(Holds(customer, "<input type=\"checkbox\" name=\"7044\" value=\" checked\">"
                                "<input type=\"checkbox\" name=\"7066\" value=\" checked\" checked>Email"));
    EXPECT_FALSE(Holds(customer, "<script>"));
    // The customer information group spans 7003 to 7066, which is 64 options. Two of them, 7003
    // and 7012, are radio groups, which leaves 62 boxes.
    EXPECT_EQ(62, Count(customer, "type=\"checkbox\""));
}

// What a missing field means depends on the kind of option: a radio group keeps its value and a
// box is cleared. An unticked box is not posted by a browser, so its absence is the only sign that
// it was cleared.
TEST_F(OXAShoppingBasketAdminTest, SavingFollowsEachOptionsRule)
{
    Press(kAddConfig, {{kHandle, "shop"}});
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES ('shop', 7001, 'Cookie'), "
                        "('shop', 7003, 'Authorize.Net'), ('shop', 7004, ' checked'), ('shop', 7012, 'Manual')"));

    // A radio group not posted keeps its option; a text is written, its TAB
    // made a blank.
    EXPECT_TRUE(Holds(Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "GENERAL"}, {"7002", "a\tb\r\nc"}}),
                      "Configuration \"shop\""));
    EXPECT_EQ("Cookie", Option("shop", 7001));
    // Only the TAB is replaced; the line break stays. The export puts values between TABs, so one
    // inside a value would shift the fields after it.
    EXPECT_EQ("a b\r\nc", Option("shop", 7002));
    Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "general"}, {"7001", "Both"}, {"7002", ""}});
    EXPECT_EQ("Both", Option("shop", 7001));
    // An empty text is a value like any other and overwrites what was stored, unlike the
    // passphrase in the next test.
    EXPECT_EQ("", Option("shop", 7002));

    // Boxes not posted are written empty, posted ones " checked".
    Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "customer information"}, {"7005", " checked"},
                         {"7066", " checked"}, {"7012", "Selective"}});
    EXPECT_EQ("Authorize.Net", Option("shop", 7003));
    EXPECT_EQ("", Option("shop", 7004));
    EXPECT_EQ(" checked", Option("shop", 7005));
    EXPECT_EQ("Selective", Option("shop", 7012));
    // Option 7013 had no row before, so an unposted box is not only cleared but also gets a row.
    // 7067 belongs to another group and gets none.
    EXPECT_EQ("", Option("shop", 7013));
    EXPECT_EQ(" checked", Option("shop", 7066));
    EXPECT_EQ("<none>", Option("shop", 7067));

    // A group without options writes nothing.
    const std::size_t rows = Rows().size();
    // The posted IDs belong to other groups. The named group decides which options are written,
    // not the fields that happen to be posted.
    Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "Pricing"}, {"7001", "Token"}, {"7067", "yes"}});
    EXPECT_EQ(rows, Rows().size());
    EXPECT_EQ("Both", Option("shop", 7001));

    // Of two rows of one option only the first found is updated.
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Configs__ (SB_Handle, Name, Value) VALUES ('shop', 7068, 'one'), "
                        "('shop', 7068, 'two')"));
    // The row with the lower OXAIDFIELD, "one", takes the new text and "two" stays as it was.
    Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "inventory"}, {"7067", "yes"}, {"7068", "http://x/"}});
    EXPECT_EQ(std::vector<std::string>({"http://x/", "two"}),
              Query("SELECT Value FROM __OXADB__SB_Configs__ WHERE Name = 7068 ORDER BY OXAIDFIELD"));
    EXPECT_EQ("yes", Option("shop", 7067));
}

TEST_F(OXAShoppingBasketAdminTest, ThePassphraseIsStoredSealedAndNeverShown)
{
    Press(kAddConfig, {{kHandle, "shop"}});
    Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "send order"}, {"7069", "yes"}, {"7070", "open sesame"},
                         {"7073", "Orders"}});
    const std::string stored = Option("shop", 7070);
    EXPECT_NE("open sesame", stored);
    OXAString opened;
    // Opening the stored text with the key and the setting's name must give back the passphrase. A
    // value that merely differs from the typed one would pass the check above without being
    // recoverable.
    EXPECT_TRUE(OXAModuleOpenWithKey(kKey, kSBEncryptionKey.setting, stored.c_str(), opened));
    EXPECT_EQ("open sesame", std::string(opened.GetCStringAccess(), opened.GetLength()));

    const std::string page = Press(kEditSendOrder, {{kHandle, "shop"}});
    EXPECT_TRUE(Holds(page, "<input type=\"password\" name=\"7070\" value=\"\"")) << page;
    EXPECT_TRUE(Holds(page, "A passphrase is stored; leave the field empty to keep it."));
    EXPECT_FALSE(Holds(page, "open sesame"));
    // The sealed form must not reach the page either, not just the plain one.
    EXPECT_FALSE(Holds(page, stored));

    // An empty field keeps it; the export still carries it sealed.
    Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "send order"}, {"7070", ""}, {"7071", "yes"}});
    EXPECT_EQ(stored, Option("shop", 7070));
    EXPECT_EQ("yes", Option("shop", 7071));
    myHost.ResetRequest();
    myHost.Request().query = "handle=shop";
    const std::string exported = myHost.RunAction("/ShoppingBasketConfigs.oxamodule");
    // Options 7069, 7070 and 7071 stand next to each other in the export, so the sealed text is
    // expected between two "yes" values.
    EXPECT_TRUE(Holds(exported, "\tyes\t" + stored + "\tyes\t")) << exported;
}

TEST_F(OXAShoppingBasketAdminTest, StoredTextIsShownAsText)
{
    Press(kAddConfig, {{kHandle, "shop"}});
    // Written raw, this text would close the textarea and let the rest act as markup. The one for
    // 7068 starts with a quote instead, since that option is shown inside an attribute.
    Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "general"},
                         {"7002", "</textarea><script>alert(1)</script><oxaStop>"}});
    Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "inventory"}, {"7068", "\"><oxaStop>"}});
    const std::string general = Press(kEditGeneral, {{kHandle, "shop"}});
    EXPECT_TRUE(Holds(general, "wrap=\"virtual\">&lt;/textarea&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;oxaStop&gt;"
                               "</textarea>"))
        << general;
    const std::string inventory = Press(kEditInventory, {{kHandle, "shop"}});
    EXPECT_TRUE(Holds(inventory, "name=\"7068\" value=\"&quot;&gt;&lt;oxaStop&gt;\"")) << inventory;
}

TEST_F(OXAShoppingBasketAdminTest, TheRuleListsShowEveryRuleByName)
{
    Press(kAddConfig, {{kHandle, "shop"}});
    // The first visit builds the price table with its six rules.
    const std::string prices = Press(kEditPriceRules, {{kHandle, "shop"}});
    // The second group captures the rule's name from its cell, and either of the two background
    // colours is accepted. Comparing the whole list below also fixes the order of the names.
    const std::regex row("<td bgcolor=\"#(cccccc|aaaaaa)\" width=\"264\">([^<]*)</td>");
    std::vector<std::string> names;
    for (std::sregex_iterator it(prices.begin(), prices.end(), row), end; it != end; ++it)
        names.push_back((*it)[2].str());
    EXPECT_EQ(std::vector<std::string>({"buyOneGetAnotherAt25PercentOff", "buyOneGetAnotherAt33PercentOff",
                                        "buyOneGetAnotherAt50PercentOff", "buyOneGetOneFree", "buyThreeGetOneFree",
                                        "buyTwoGetOneFree"}),
              names)
        << prices;
    EXPECT_TRUE(Holds(prices, "<th bgcolor=\"#999999\" colspan=\"2\">Price Rules</th>"));
    EXPECT_TRUE(Holds(prices, "<input type=\"hidden\" name=\"oxaShoppingBasket_RuleName\" value=\"buyOneGetOneFree\">"));
    EXPECT_TRUE(Holds(prices, "name=\"1oxaShoppingBasketAction=I4EFLH\" value=\"Add Rule\""));

    const std::string shipping = Press(kEditShippingRules, {{kHandle, "shop"}});
    EXPECT_TRUE(Holds(shipping, "Shipping Rules")) << shipping;
    // No hidden rule name may appear yet: unlike the price rules, the shipping rules start out
    // empty.
    EXPECT_FALSE(Holds(shipping, "oxaShoppingBasket_RuleName\" value="));
    // The INSERT relies on the shipping table having been made by the steps above.
    ASSERT_TRUE(Execute("INSERT INTO __OXADB__SB_Ship_Rules__ (Name, SegmentCount) VALUES ('<script>x</script>', 1)"));
    EXPECT_TRUE(Holds(Press(kEditShippingRules, {{kHandle, "shop"}}), ">&lt;script&gt;x&lt;/script&gt;</td>"));
}

TEST_F(OXAShoppingBasketAdminTest, AChangeTheDatabaseRefusesSaysSoAndLosesNothing)
{
    Press(kAddConfig, {{kHandle, "shop"}});
    Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "general"}, {"7001", "Cookie"}, {"7002", "kept"}});
    // The triggers abort each update, insert and delete but leave reading alone, so pages can
    // still be built while changes fail. Saving meets the update trigger because both options
    // already have rows, adding meets the insert trigger, and deleting and defaulting meet the
    // delete trigger.
    ASSERT_TRUE(Execute("CREATE TRIGGER no_update BEFORE UPDATE ON __OXADB__SB_Configs__ BEGIN SELECT RAISE(ABORT, "
                        "'refused'); END; CREATE TRIGGER no_insert BEFORE INSERT ON __OXADB__SB_Configs__ BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END; CREATE TRIGGER no_delete BEFORE DELETE ON "
                        "__OXADB__SB_Configs__ BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    const std::vector<std::string> before = Rows();

    const std::string saved = Press(kSaveOptions, {{kHandle, "shop"}, {kOptions, "general"}, {"7001", "Both"},
                                                   {"7002", "new"}});
    EXPECT_TRUE(Holds(saved, "Some options could not be saved: the database refused the change.")) << saved;
    // The page again, as stored, not the group list.
    EXPECT_TRUE(Holds(saved, "General Options"));
    // The mark shows the stored "Cookie" and not the posted "Both", so the administrator sees what
    // is really in force.
    EXPECT_TRUE(Holds(saved, "name=\"7001\" value=\"Cookie\" checked>"));
    EXPECT_FALSE(Holds(saved, "Configuration \"shop\""));

    EXPECT_TRUE(Holds(Press(kAddConfig, {{kHandle, "other"}}),
                      "The basket could not be added: the database refused the change."));
    EXPECT_TRUE(Holds(Press(kDeleteConfig, {{kHandle, "shop"}}), "The basket could not be deleted completely"));
    EXPECT_TRUE(Holds(Press(kDefaultOptions, {{kHandle, "shop"}, {kOptions, "general"}}),
                      "The options could not be defaulted"));
    // One comparison after all four refused changes covers them together, partial changes
    // included.
    EXPECT_EQ(before, Rows());
}

TEST_F(OXAShoppingBasketAdminTest, AConfigurationTableThatCannotBeMadeIsReported)
{
    // A table of the name that cannot take the fields: a view.
    Press(nullptr);
    // The view occupies the table's name, so the table cannot be created, and SQLite cannot add
    // columns to a view. The visit before is needed because DROP TABLE fails when there is no
    // table.
    ASSERT_TRUE(Execute("DROP TABLE __OXADB__SB_Configs__; CREATE VIEW __OXADB__SB_Configs__ AS SELECT 1 AS OXAIDFIELD"));
    const OXAModuleTestPage page = Answer(kListHandles, {});
    EXPECT_TRUE(Holds(page.body, "The database could not be")) << page.body;
    EXPECT_TRUE(Holds(page.body, "Please contact the webmaster to report this problem.")) << page.body;
    // The message must replace the list; an empty list would look like a region without baskets.
    EXPECT_FALSE(IsBasketList(page.body));
}

} // namespace
