// What the basket administration's tests share beside the module test
// fixture: the module key, a domain administrator, a button of the basket
// administration pressed, and the region's SQLite file changed with sqlite3.
#ifndef SHOPPINGBASKETADMINTESTSUPPORT_H
#define SHOPPINGBASKETADMINTESTSUPPORT_H

#include "OXAModuleKeys.h"
#include "OXAModuleTestFixture.h"
#include "ShoppingBasketModule.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace oxatest {

const char kKey[] = "Basket-Admin-Key";
const char kAdmin[] = "<oxaShoppingBasket mode=\"admin\"></oxaShoppingBasket>";
const char kPage[] = "/shop/admin.oxa";

// The buttons: the prefix and each code in base 36.
const char kListHandles[] = "1oxaShoppingBasketAction=L7NBD4";
const char kAddConfig[] = "1oxaShoppingBasketAction=I3WA5J";
const char kListOptions[] = "1oxaShoppingBasketAction=L68Q5V";
const char kConfirmConfigDeletion[] = "1oxaShoppingBasketAction=IXUVE7";
const char kDeleteConfig[] = "1oxaShoppingBasketAction=IXV2AV";
const char kConfirmDefaulting[] = "1oxaShoppingBasketAction=IYBZ2B";
const char kDefaultOptions[] = "1oxaShoppingBasketAction=IYBZ3N";
const char kSaveOptions[] = "1oxaShoppingBasketAction=N45VUB";
const char kEditGeneral[] = "1oxaShoppingBasketAction=J805F4";
const char kEditCustomerInfo[] = "1oxaShoppingBasketAction=J7UJ5C";
const char kEditPriceRules[] = "1oxaShoppingBasketAction=J8CSJ4";
const char kEditShippingRules[] = "1oxaShoppingBasketAction=J8H08G";
const char kEditInventory[] = "1oxaShoppingBasketAction=J82YK0";
const char kEditSendOrder[] = "1oxaShoppingBasketAction=J8BDYO";

const char kHandle[] = "oxaShoppingBasket_SBHandle";
const char kOptions[] = "oxaShoppingBasket_Options";

typedef OXAModuleTestRequest::Fields Fields;

class OXAShoppingBasketAdminTest : public OXAModuleTest
{
protected:
    void SetUp() override
    {
        setenv(kSBEncryptionKey.setting, kKey, 1);
        OXAModuleTest::SetUp();
        SetDomainAdministrator();
    }
    void TearDown() override { unsetenv(kSBEncryptionKey.setting); }

    OXADomainPreferences& Domain() { return myHost.Core().myPreferences.FindMatchingDomain("www.example.test"); }

    // The page after pressing the button (none: a first visit) with the
    // fields, as the domain's administrator.
    OXAModuleTestPage Answer(const char* button_i, const Fields& fields_i, const Fields& headers_i = {})
    {
        myHost.ResetRequest();
        for (const auto& header : headers_i)
            myHost.Request().AddHeader(header.first, header.second);
        return PostAdministration(kAdmin, kPage, fields_i, button_i);
    }
    std::string Press(const char* button_i, const Fields& fields_i = {})
    {
        const OXAModuleTestPage page = Answer(button_i, fields_i);
        EXPECT_EQ(200, page.status) << page.body;
        return page.body;
    }
    // True when the statement ran; no failure of the test otherwise.
    bool Execute(const std::string& sql_i)
    {
        return OXATestSQLiteExecute(myHost.RegionDatabase(), sql_i);
    }
    // "handle|ID|value" of every configuration row, in the order stored.
    std::vector<std::string> Rows()
    {
        return Query("SELECT SB_Handle || '|' || Name || '|' || ifnull(Value, '') FROM __OXADB__SB_Configs__ "
                     "ORDER BY OXAIDFIELD");
    }
    std::string Option(const std::string& handle_i, int id_i)
    {
        const std::vector<std::string> values =
            Query("SELECT ifnull(Value, '') FROM __OXADB__SB_Configs__ WHERE SB_Handle = '" + handle_i +
                  "' AND Name = " + std::to_string(id_i) + " ORDER BY OXAIDFIELD");
        return values.empty() ? "<none>" : values[0];
    }
    // The handles of the basket list's rows, as written.
    static std::vector<std::string> Baskets(const std::string& page_i)
    {
        return Matches(page_i, "<input type=\"hidden\" name=\"oxaShoppingBasket_SBHandle\" value=\"[^\"]*\">"
                               "([^<]*)</td>");
    }
    static int Count(const std::string& text_i, const std::string& pattern_i)
    {
        const std::regex pattern(pattern_i);
        return static_cast<int>(
            std::distance(std::sregex_iterator(text_i.begin(), text_i.end(), pattern), std::sregex_iterator()));
    }
    static bool IsBasketList(const std::string& page_i) { return Holds(page_i, ">Shopping Basket Name</th>"); }
};

} // namespace oxatest

#endif
