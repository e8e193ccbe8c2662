// <oxaGuestbookDB> through the module test host, with the region's SQLite
// file read back: entries stored and shown newest first, the paging figures
// as page variables, books that never mix, entries shown inert, and the
// refusals.
#include "OXAModuleTestFixture.h"

namespace {

// The helpers only build the tag text and run it; the tests do the checking. Names and entries go
// into the tag as they are, so a double quote in a book's name would end the attribute early.
class GuestbookTest : public OXAModuleTest
{
protected:
    // A successful submit prints nothing, so callers compare the result with an empty string and
    // an error text shows up as the difference.
    std::string Submit(const std::string& book_i, const std::string& entry_i)
    {
        return Output("<oxaGuestbookDB name=\"" + book_i + "\" mode=\"submit\">" + entry_i + "</oxaGuestbookDB>");
    }
    // The display's page, its output between brackets.
    OXAModuleTestPage Display(const std::string& book_i, const std::string& attributes_i = "",
                              const std::string& variables_i = "gb")
    {
        return myHost.RunPage("[<oxaGuestbookDB name=\"" + book_i + "\" resultVariableName=\"" + variables_i + "\" " +
                              attributes_i + "></oxaGuestbookDB>]");
    }
    // The six figures in the order of their table.
    static std::string Figures(const OXAModuleTestPage& page_i)
    {
        std::string figures;
        for (const char* suffix : {"_ResultCount", "_FirstIndex", "_LastIndex", "_PrevPage", "_Page", "_NextPage"}) {
            const auto found = page_i.variables.find(std::string("gb") + suffix);
            // A figure that was not set becomes "-", which keeps it apart from one set to 0.
            figures += (figures.empty() ? "" : " ") + (found == page_i.variables.end() ? "-" : found->second);
        }
        return figures;
    }
};

TEST_F(GuestbookTest, EntriesShowNewestFirstPageByPageWithTheirFigures)
{
    for (int i = 1; i <= 25; ++i)
        ASSERT_EQ("", Submit("book", "e" + std::to_string(i)));
    // Counts down with both ends included: entries(25, 16) gives ten lines, e25 to e16.
    const auto entries = [](int from_i, int to_i) {
        std::string text;
        for (int i = from_i; i >= to_i; --i)
            text += "e" + std::to_string(i) + "\r\n";
        return text;
    };
    // Page 3 by tens starts at 2 * 10 + 1 = 21 and its last index is cut from 30 to 25. Page 4
    // lies past the end: no entries, but a first index of 31. Page 0 shows the entries of page 1
    // and keeps 0 as its number. Without resultsPerPage all 25 entries show, with a last index of
    // 0 and a next page of 2.
    const struct
    {
        const char* attributes;
        std::string body;
        const char* figures;
    } cases[] = {
        {"resultsPerPage=\"10\"", entries(25, 16), "25 1 10 0 1 2"},
        {"resultsPerPage=\"10\" page=\"2\"", entries(15, 6), "25 11 20 1 2 3"},
        {"resultsPerPage=\"10\" page=\"3\"", entries(5, 1), "25 21 25 2 3 0"},
        {"resultsPerPage=\"10\" page=\"4\"", "", "25 31 25 3 4 0"},
        {"resultsPerPage=\"10\" page=\"0\"", entries(25, 16), "25 1 10 0 0 1"},
        {"", entries(25, 1), "25 1 0 0 1 2"},
        {"resultsPerPage=\"25\"", entries(25, 1), "25 1 25 0 1 0"},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Display("book", c.attributes);
        EXPECT_EQ("[" + c.body + "]", page.body) << c.attributes;
        EXPECT_EQ(c.figures, Figures(page)) << c.attributes;
    }
    // A book without entries, and a failed search, still set the figures.
    EXPECT_EQ("0 1 0 0 1 0", Figures(Display("empty")));
    EXPECT_EQ(0u, Display("empty", "", "").variables.count("gb_ResultCount"));
}

TEST_F(GuestbookTest, BooksNeverMixAndHiddenEntriesAreNeitherShownNorCounted)
{
    // The names differ in letter case, hold a wildcard or a quote, or are the start of another
    // name, so a loose comparison would find more than one book.
    const char* const books[] = {"book", "Book", "b*", "*", "o'brien", "bo"};
    for (const char* book : books)
        ASSERT_EQ("", Submit(book, std::string("in ") + book)) << book;
    // Displaying waits until every book has its entry; otherwise a mix-up with a later book would
    // go unnoticed.
    for (const char* book : books) {
        const OXAModuleTestPage page = Display(book);
        EXPECT_EQ(std::string("[in ") + book + "\r\n]", page.body) << book;
        EXPECT_EQ("1", page.variables.at("gb_ResultCount")) << book;
    }
    ASSERT_EQ("", Submit("book", "second"));
    // The row stays in the table and only its flag changes, so the count of 1 below shows that
    // hidden rows are left out of the figures too.
    Execute("UPDATE __OXADB__GuestbookDB__ SET Display = 0 WHERE Entry = 'second'");
    const OXAModuleTestPage page = Display("book");
    EXPECT_EQ("[in book\r\n]", page.body);
    EXPECT_EQ("1", page.variables.at("gb_ResultCount"));
}

TEST_F(GuestbookTest, TheProcessedBodyIsStoredAsSubmittedAndShownInert)
{
    // The engine leaves tags of no module in the body as text.
    myHost.Region("/").ShowUnprocessedOXATags(true);
    // On display "<" becomes "&lt;" and "{" becomes "&#123;", so neither can start a tag, while
    // ">", "}", the quotes and the existing "&amp;" stay as they are.
    const OXAModuleTestPage submitted = myHost.RunPage(
        "<oxaGuestbookDB name=\"b\" mode=\"submitAndDisplay\">Hi <oxaUnknown>{oxaGet name=\"x\"} &amp;"
        "</oxaGuestbookDB>after");
    EXPECT_EQ("Hi &lt;oxaUnknown>&#123;oxaGet name=\"x\"} &amp;\r\nafter", submitted.body);
    // The stored day differs from run to run, so the query only compares it with a lower bound and
    // yields 1 when it is greater.
    const std::vector<std::string> stored =
        Query("SELECT GuestbookName, Entry, Display, CAST(JulianDay AS REAL) > 2451544 FROM __OXADB__GuestbookDB__");
    EXPECT_EQ(std::vector<std::string>({"b|Hi <oxaUnknown>{oxaGet name=\"x\"} &amp;|1|1"}), stored);

    // A body that processes to nothing stores nothing.
    EXPECT_EQ("", Submit("b", ""));
    EXPECT_EQ(1u, Query("SELECT * FROM __OXADB__GuestbookDB__").size());
}

TEST_F(GuestbookTest, ANameIsRequiredAndOnlyTheThreeModesRun)
{
    const std::string missing = myHost.RunPage("<oxaGuestbookDB mode=\"display\">x</oxaGuestbookDB>after").body;
    EXPECT_TRUE(Holds(missing, "An &lt;oxaGuestbookDB&gt; tag was found but it is missing its &quot;name&quot; "
                               "parameter."))
        << missing;
    // The mode holds markup so that the message, which may quote the value, can be checked for not
    // returning it raw.
    const std::string invalid = myHost.RunPage("<oxaGuestbookDB name=\"b\" mode=\"<i>sign\">x</oxaGuestbookDB>").body;
    EXPECT_TRUE(Holds(invalid, "is an invalid oxaGuestbookDB mode value.")) << invalid;
    EXPECT_FALSE(Holds(invalid, "<i>sign")) << invalid;
    EXPECT_TRUE(Holds(invalid, "Valid modes include")) << invalid;
    EXPECT_EQ("[]", myHost.RunPage("[<oxaGuestbookDB name=\"b\" MODE=\"SUBMIT\">x</oxaGuestbookDB>]").body);
    // The entry comes from the upper-case submit just before. A second "x" here would mean that
    // the post with the invalid mode had been stored as well.
    EXPECT_EQ("x\r\n", myHost.RunPage("<oxaGuestbookDB name=\"b\" mode=\"Display\"></oxaGuestbookDB>").body);
}

} // namespace
