// The web mail mailbox operations through the real host (the test module's
// <oxaMailboxTest>, see MailboxTestEntry.cpp): where the files lie, which
// names are refused, what cannot be created, adding and counting for an
// account of the accounts database.
#include "OXAEmailClientTestSupport.h"

#include <filesystem>

namespace {

using oxatest::EmailClientTest;
using oxatest::Exists;
using oxatest::WriteFile;

std::string ReadBytes(const std::string& path_i)
{
    std::ifstream in(path_i, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OXAEmailClientMailboxTest : public EmailClientTest
{
protected:
    // <oxaMailboxTest> with the operation and attributes; the page.
    OXAModuleTestPage Operation(const std::string& operation_i, const oxatest::TagAttributes& attributes_i)
    {
        std::string tag = "<oxaMailboxTest operation=\"" + operation_i + "\"";
        for (const auto& attribute : attributes_i)
            tag += " " + attribute.first + "=\"" + attribute.second + "\"";
        return myHost.RunPage(tag + ">");
    }
    static std::string Variable(const OXAModuleTestPage& page_i, const std::string& name_i)
    {
        const auto found = page_i.variables.find(name_i);
        return found == page_i.variables.end() ? "(unset)" : found->second;
    }
    std::string Status(const OXAModuleTestPage& page_i) { return Variable(page_i, "status"); }

    OXAModuleTestPage Add(const std::string& user_i, const std::string& message_i,
                          const std::string& mailbox_i = "Inbox")
    {
        myHost.ResetRequest();
        myHost.Request().AddPostField("message", message_i);
        const OXAModuleTestPage page = Operation("add", {{"username", user_i}, {"mailbox", mailbox_i}});
        myHost.ResetRequest();
        return page;
    }
    // "messages unread size", or the status when the count fails.
    std::string Count(const std::string& user_i, const std::string& mailbox_i = "Inbox")
    {
        const OXAModuleTestPage page = Operation("count", {{"username", user_i}, {"mailbox", mailbox_i}});
        return Status(page) == "0" ? Variable(page, "count") : Status(page);
    }
    std::string MailboxFolder(const std::string& user_i) { return DataFolder() + "/" + user_i + "/Mailboxes"; }
};

TEST_F(OXAEmailClientMailboxTest, TheFilesLieInTheUsersFolderAndAreMadeWhenMissing)
{
    const OXAModuleTestPage page = Operation("files", {{"username", "ada"}, {"mailbox", "Work"}});
    EXPECT_EQ("0", Status(page));
    const std::string folder = MailboxFolder("ada");
    EXPECT_EQ(std::filesystem::canonical(folder + "/Work.idx"), std::filesystem::path(Variable(page, "index")));
    EXPECT_EQ(std::filesystem::canonical(folder + "/Work.mbx"), std::filesystem::path(Variable(page, "mailbox")));
    EXPECT_EQ("", ReadBytes(folder + "/Work.idx"));
    EXPECT_EQ("", ReadBytes(folder + "/Work.mbx"));

    // Existing files are kept as they are.
    WriteFile(folder + "/Work.mbx", "kept");
    EXPECT_EQ("0", Status(Operation("files", {{"username", "ada"}, {"mailbox", "Work"}})));
    EXPECT_EQ("kept", ReadBytes(folder + "/Work.mbx"));
}

// A user or mailbox name that is not one path segment is refused before
// anything is made or read.
TEST_F(OXAEmailClientMailboxTest, NamesThatAreNotOnePathSegmentAreRefused)
{
    const struct
    {
        const char* user;
        const char* mailbox;
    } cases[] = {
        {"ada", "../x"}, {"ada", ".."}, {"ada", "."}, {"ada", ""}, {"ada", "x/y"}, {"ada", "x\\y"},
        {"..", "Inbox"}, {".", "Inbox"}, {"", "Inbox"}, {"a/b", "Inbox"}, {"a\\b", "Inbox"}, {"../..", "Inbox"},
    };
    for (const auto& c : cases) {
        const OXAModuleTestPage page = Operation("files", {{"username", c.user}, {"mailbox", c.mailbox}});
        EXPECT_EQ("MNAu", Status(page)) << c.user << " " << c.mailbox;
        EXPECT_EQ("null", Variable(page, "index")) << c.user << " " << c.mailbox;
        EXPECT_EQ("null", Variable(page, "mailbox")) << c.user << " " << c.mailbox;
        EXPECT_FALSE(Exists(DataFolder())) << c.user << " " << c.mailbox;
    }
    // Nothing beside the page either.
    EXPECT_FALSE(Exists(myHost.WebRoot() + "/x.idx"));
    EXPECT_FALSE(Exists(myHost.WebRoot() + "/Mailboxes"));
}

TEST_F(OXAEmailClientMailboxTest, WhatCannotBeCreatedIsReportedAndTheStepsGoOn)
{
    std::filesystem::create_directories(DataFolder());
    // A file where the user's folder should be.
    WriteFile(DataFolder() + "/ada");
    OXAModuleTestPage page = Operation("files", {{"username", "ada"}});
    EXPECT_EQ("MUnk", Status(page));
    EXPECT_NE("null", Variable(page, "index"));
    EXPECT_ERROR_PAGE(page, "could not be created due to an unknown error.", "Make sure the");

    // A folder where the index file should be.
    std::filesystem::create_directories(MailboxFolder("bob") + "/Inbox.idx");
    page = Operation("files", {{"username", "bob"}});
    EXPECT_EQ("MUnk", Status(page));
    EXPECT_ERROR_PAGE(page, "The file could not be created due to an unknown error.",
                      "Make sure the location is correct and try again.");
    EXPECT_EQ("", ReadBytes(MailboxFolder("bob") + "/Inbox.mbx"));
}

TEST_F(OXAEmailClientMailboxTest, AddingAndCountingWorkOnTheSignedInAccountsMailbox)
{
    AddUser("ada", "pw");
    const std::string first = "Subject: One\r\nDate: Mon\r\nFrom: Jane\r\n\r\nBody\r\n.\r\n";
    const std::string second = "Subject: Two\r\nDate: Mon\r\n\r\n";
    EXPECT_EQ("0 0 0", Count("ada"));
    EXPECT_EQ("0", Status(Add("ada", first)));
    EXPECT_EQ("0", Status(Add("ada", second)));
    // The same Subject and Date in other letters: nothing stored, no failure.
    EXPECT_EQ("0", Status(Add("ada", "subject: ONE\r\nDATE: mon\r\n\r\nelse")));
    const std::string folder = MailboxFolder("ada");
    EXPECT_EQ(first + second, ReadBytes(folder + "/Inbox.mbx"));
    EXPECT_EQ(512u, ReadBytes(folder + "/Inbox.idx").size());
    EXPECT_EQ("2 2 " + std::to_string(first.size() + second.size()), Count("ada"));

    // Another mailbox of the same user is a pair of files of its own.
    EXPECT_EQ("0", Status(Add("ada", first, "Saved")));
    EXPECT_EQ(first, ReadBytes(folder + "/Saved.mbx"));
    EXPECT_EQ("1 1 " + std::to_string(first.size()), Count("ada", "Saved"));
    EXPECT_EQ("MNAu", Count("ada", "../Saved"));
    EXPECT_EQ("MNAu", Status(Add("ada", first, "..")));

    // An account whose name is no path segment has no mailbox.
    AddUser("..", "pw");
    EXPECT_EQ("MNAu", Status(Add("..", first)));
    EXPECT_EQ("MNAu", Count(".."));
    EXPECT_FALSE(Exists(DataFolder() + "/Mailboxes"));
    EXPECT_FALSE(Exists(myHost.WebRoot() + "/Mailboxes"));
}

} // namespace
