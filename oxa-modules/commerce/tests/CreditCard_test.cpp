// <oxaCreditCard>: the cleaning, the length rule and the mod-10 check,
// through pages in the module test host.
#include "OXAModuleTestFixture.h"

namespace {

using CreditCardTest = OXAModuleTest;

TEST_F(CreditCardTest, NumbersGiveTheExpectedAnswers)
{
    const struct
    {
        const char* number;
        const char* answer;
    } cases[] = {
        {"4111111111111111", "Yes"},       // 16 digits passing the check
        {"4111111111111112", "No"},        // last digit changed
        {"4111 1111 1111 1111", "Yes"},    // grouped by blanks
        {"4111-1111-1111-1111", "Yes"},    // grouped by hyphens
        {"  4111111111111111  ", "Yes"},   // blanks around
        {"\t4111111111111111\r\n", "Yes"}, // cut at both ends
        {"4111\t1111 1111 1111", "No"},    // a tab inside stays
        {"378282246310005", "Yes"},        // 15 digits
        {"4222222222222", "Yes"},          // 13 digits
        {"0000000000000", "No"},           // passes the check, sum 0
        {"000000000000000018", "No"},      // 18 digits whose sum passes
        {"424242424242", "No"},            // 12 digits
        {"42424242424242424", "No"},       // 17 digits
        {"4111111111111a11", "No"},        // a letter
        {"4111111111111.11", "No"},        // a point
        {"411111111111\xb9" "111", "No"},  // a byte from 0x80 up
        {"", "No"},
        {"5500 0000 0000 0004", "Yes"},    // a doubled digit of two figures
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.answer, Output(std::string("<oxaCreditCard cardNumber=\"") + c.number + "\">")) << c.number;
}

TEST_F(CreditCardTest, AMissingNumberShowsTheGluesTexts)
{
    const OXAModuleTestPage page = myHost.RunPage("<oxaCreditCard number=\"4111111111111111\">after");
    EXPECT_TRUE(Holds(page.body, "An &lt;oxaCreditCard&gt; tag was found but it is missing its "
                                 "&quot;cardNumber&quot; parameter."))
        << page.body;
    EXPECT_FALSE(Holds(page.body, "after"));
    EXPECT_FALSE(Holds(page.body, "Yes"));
}

} // namespace
