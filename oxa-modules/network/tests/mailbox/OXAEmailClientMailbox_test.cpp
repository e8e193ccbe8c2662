// The web mail mailbox operations through the real host (the test module's
// <oxaMailboxTest>, see MailboxTestEntry.cpp): where the files lie, which
// names are refused, what cannot be created, adding and counting for an
// account of the accounts database, and the mail check against scripted
// POP3 servers on 127.0.0.1.
#include "OXAEmailClientTestSupport.h"
#include "OXANetworkCipherTest.h"
#include "OXAScriptedServer.h"

#include <filesystem>
#include <set>

namespace {

using oxatest::EmailClientTest;
using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;
using oxatest::Exists;
using oxatest::WriteFile;

std::string ReadBytes(const std::string& path_i)
{
    std::ifstream in(path_i, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct POPMessage
{
    std::string text;      // as the mailbox holds it (CR LF lines)
    int refusals = 0;      // RETR answered -ERR this many times
    bool cutShort = false; // RETR sends the first line, then closes
};

// A POP3 mailbox for user "anna", password "s3cret": UIDL, LIST, RETR (dot
// stuffing), DELE and QUIT, one command per line. Deletions are refused:
// the check must never ask for one.
class POPMailbox
{
public:
    explicit POPMailbox(std::vector<POPMessage> messages_i) : myMessages(std::move(messages_i)) {}

    ScriptedServer::Script Script()
    {
        return [this](ScriptedPeer& peer_i, int) { Serve(peer_i); };
    }
    // The reply to RETR without its status line: what the mailbox file
    // should receive.
    static std::string Stored(const std::string& text_i)
    {
        std::string stuffed;
        for (size_t start = 0; start < text_i.size();) {
            const size_t end = text_i.find("\r\n", start);
            const std::string line = text_i.substr(start, end - start);
            stuffed += (line.rfind(".", 0) == 0 ? "." : "") + line + "\r\n";
            start = end == std::string::npos ? text_i.size() : end + 2;
        }
        return stuffed + ".\r\n";
    }

private:
    void Serve(ScriptedPeer& peer_i)
    {
        peer_i.Send("+OK POP3 ready\r\n");
        for (size_t done = 0;;) {
            std::string line;
            if (!peer_i.ReadLine(done, line))
                return;
            const std::string command = line.substr(0, line.find(' '));
            const size_t number = std::strtoul(line.c_str() + command.size(), nullptr, 10);
            const bool known = number >= 1 && number <= myMessages.size();
            if (command == "USER") {
                peer_i.Send(line == "USER anna" ? "+OK\r\n" : "-ERR unknown user\r\n");
            } else if (command == "PASS") {
                peer_i.Send(line == "PASS s3cret" ? "+OK logged in\r\n" : "-ERR authentication failed\r\n");
            } else if (command == "UIDL") {
                std::string reply = "+OK\r\n";
                for (size_t i = 0; i < myMessages.size(); ++i)
                    reply += std::to_string(i + 1) + " uid" + std::to_string(i + 1) + "\r\n";
                peer_i.Send(reply + ".\r\n");
            } else if (command == "LIST" && known) {
                peer_i.Send("+OK " + std::to_string(number) + " " +
                            std::to_string(myMessages[number - 1].text.size()) + "\r\n");
            } else if (command == "RETR" && known) {
                POPMessage& message = myMessages[number - 1];
                if (message.refusals > 0) {
                    --message.refusals;
                    peer_i.Send("-ERR message locked\r\n");
                } else if (message.cutShort) {
                    message.cutShort = false;
                    peer_i.Send("+OK message follows\r\n" + message.text.substr(0, message.text.find("\r\n") + 2));
                    return;
                } else {
                    peer_i.Send("+OK message follows\r\n" + Stored(message.text));
                }
            } else if (command == "QUIT") {
                peer_i.Send("+OK bye\r\n");
                return;
            } else {
                peer_i.Send("-ERR no\r\n");
            }
        }
    }

    std::vector<POPMessage> myMessages;
};

std::string ServerText(unsigned short port_i)
{
    return "127.0.0.1:" + std::to_string(port_i);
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

    // Changes the accounts database beside the engine.
    void Execute(const std::string& sql_i)
    {
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(myHost.RegionDatabase().c_str(), &database, SQLITE_OPEN_READWRITE,
                                             nullptr));
        char* error = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, sql_i.c_str(), nullptr, nullptr, &error)) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(database);
    }
    // The account's personality lists and active number.
    void SetPersonalities(const std::string& user_i, int active_i, const std::string& servers_i,
                          const std::string& users_i, const std::string& passwords_i)
    {
        Execute("UPDATE __OXADB__Email_Client__ SET ActivePersonality = " + std::to_string(active_i) +
                ", POPServers = '" + servers_i + "', POPUsernames = '" + users_i + "', POPPasswords = '" +
                passwords_i + "' WHERE Username = '" + user_i + "'");
    }
    OXAModuleTestPage Check(const std::string& user_i) { return Operation("check", {{"username", user_i}}); }
    std::string Inbox(const std::string& user_i) { return ReadBytes(MailboxFolder(user_i) + "/Inbox.mbx"); }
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

// Older installations kept the folders beside the page, where anyone could
// fetch the mail: the first use moves the user's folder whole into the
// region's data folder. A folder already there wins; a link is not followed.
TEST_F(OXAEmailClientMailboxTest, AnOlderFolderBesideThePageIsMovedOnFirstUse)
{
    const std::string older = myHost.WebRoot() + "/oxaEmailClient Data";
    std::filesystem::create_directories(older + "/ada/Mailboxes");
    WriteFile(older + "/ada/Mailboxes/Inbox.mbx", "ada's mail");
    WriteFile(older + "/ada/notes", "kept");
    std::filesystem::create_directories(older + "/bob/Mailboxes");
    WriteFile(older + "/bob/Mailboxes/Inbox.mbx", "bob's mail");

    EXPECT_EQ("0", Status(Operation("files", {{"username", "ada"}})));
    EXPECT_EQ("ada's mail", ReadBytes(MailboxFolder("ada") + "/Inbox.mbx"));
    EXPECT_EQ("kept", ReadBytes(DataFolder() + "/ada/notes"));
    EXPECT_FALSE(Exists(older + "/ada"));
    EXPECT_TRUE(Exists(older + "/bob/Mailboxes/Inbox.mbx"));
    EXPECT_EQ("0", Status(Operation("files", {{"username", "bob"}})));
    EXPECT_EQ("bob's mail", ReadBytes(MailboxFolder("bob") + "/Inbox.mbx"));
    // The last user's move takes the older folder with it.
    EXPECT_FALSE(Exists(older));

    // A folder of the user already in the data folder stays as it is.
    std::filesystem::create_directories(older + "/ada/Mailboxes");
    WriteFile(older + "/ada/Mailboxes/Inbox.mbx", "stale");
    EXPECT_EQ("0", Status(Operation("files", {{"username", "ada"}})));
    EXPECT_EQ("ada's mail", ReadBytes(MailboxFolder("ada") + "/Inbox.mbx"));
    EXPECT_EQ("stale", ReadBytes(older + "/ada/Mailboxes/Inbox.mbx"));

    // A link beside the page is no folder of the user's.
    const std::string elsewhere = myHost.Folder() + "/elsewhere";
    std::filesystem::create_directories(elsewhere + "/Mailboxes");
    WriteFile(elsewhere + "/Mailboxes/Inbox.mbx", "not the user's");
    std::filesystem::create_directory_symlink(elsewhere, older + "/cy");
    EXPECT_EQ("0", Status(Operation("files", {{"username", "cy"}})));
    EXPECT_EQ("", ReadBytes(MailboxFolder("cy") + "/Inbox.mbx"));
    EXPECT_EQ("not the user's", ReadBytes(elsewhere + "/Mailboxes/Inbox.mbx"));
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

// Each check sends UIDL and LIST 1, then retrieves every listed message
// again (nothing is deleted); a refused retrieval, or one cut short, is
// passed over and comes in at a later check; a stored message is not
// stored twice.
TEST_F(OXAEmailClientMailboxTest, TheCheckRetrievesEveryListedMessageIntoTheInbox)
{
    const std::string first = "Subject: One\r\nDate: Mon\r\nFrom: Jane\r\n\r\nHello\r\n.dot line\r\n";
    const std::string second = "Subject: Two\r\nDate: Tue\r\n\r\nBye\r\n";
    const std::string third = "Subject: Three\r\nDate: Wed\r\n\r\nLate\r\n";
    POPMailbox mailbox({{first}, {second, 1}, {third, 0, true}});
    ScriptedServer server(3, mailbox.Script());
    AddUser("ada", "pw");
    SetPersonalities("ada", 0, ServerText(server.GetPort()), "anna", "s3cret");

    EXPECT_EQ("0", Status(Check("ada")));
    EXPECT_EQ(POPMailbox::Stored(first), Inbox("ada"));
    EXPECT_EQ("1 1 " + std::to_string(Inbox("ada").size()), Count("ada"));
    EXPECT_EQ("0", Status(Check("ada")));
    EXPECT_EQ(POPMailbox::Stored(first) + POPMailbox::Stored(second) + POPMailbox::Stored(third), Inbox("ada"));
    EXPECT_EQ("0", Status(Check("ada")));
    EXPECT_EQ("3 3 " + std::to_string(Inbox("ada").size()), Count("ada"));
    EXPECT_EQ(768u, ReadBytes(MailboxFolder("ada") + "/Inbox.idx").size());

    const std::vector<std::string> received = server.Finish();
    ASSERT_EQ(3u, received.size());
    const std::string login = "USER anna\r\nPASS s3cret\r\nUIDL\r\nLIST 1\r\n";
    // The third retrieval of the first check ended the connection.
    EXPECT_EQ(login + "RETR 1\r\nRETR 2\r\nRETR 3\r\n", received[0].substr(0, login.size() + 24));
    EXPECT_EQ(login + "RETR 1\r\nRETR 2\r\nRETR 3\r\nQUIT\r\n", received[1]);
    EXPECT_EQ(login + "RETR 1\r\nRETR 2\r\nRETR 3\r\nQUIT\r\n", received[2]);
}

// The active personality's items; the region's POP server before the
// personality's own.
TEST_F(OXAEmailClientMailboxTest, TheCheckUsesTheActivePersonalityAndTheRegionsServer)
{
    const std::string message = "Subject: One\r\nDate: Mon\r\n\r\nHello\r\n";
    POPMailbox mailbox({{message}});
    ScriptedServer server(2, mailbox.Script());
    const std::string closed = ServerText(oxatest::GetClosedPort());
    AddUser("ada", "pw");
    SetPersonalities("ada", 1, closed + "__,__" + ServerText(server.GetPort()), "bob__,__anna", "x__,__s3cret");
    EXPECT_EQ("0", Status(Check("ada")));
    EXPECT_EQ(POPMailbox::Stored(message), Inbox("ada"));

    SetPersonalities("ada", 1, closed + "__,__" + closed, "bob__,__anna", "x__,__s3cret");
    myHost.SetPreference("EmailClient_POPServer", ServerText(server.GetPort()));
    EXPECT_EQ("0", Status(Check("ada")));
    const std::vector<std::string> received = server.Finish();
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ(0u, received[1].find("USER anna\r\nPASS s3cret\r\n")) << received[1];
}

// POP passwords are stored sealed; an older installation's clear ones still
// log in and are sealed by the check, the other items keeping their places.
TEST_F(OXAEmailClientMailboxTest, POPPasswordsAreReadSealedOrClearAndLeaveTheCheckSealed)
{
    AddUser("ada", "pw");
    const std::string key = oxatest::InstallationKey(myHost);
    ASSERT_EQ(16u, key.size());
    const std::string sealed = oxatest::Seal("s3cret", key);
    const struct
    {
        const char* name;
        std::string stored;
    } cases[] = {
        {"sealed", "__,__" + sealed},
        {"clear", "x__,__s3cret__,__"},
    };
    for (const auto& c : cases) {
        POPMailbox mailbox({{"Subject: One\r\n\r\nx\r\n"}});
        ScriptedServer server(1, mailbox.Script());
        SetPersonalities("ada", 1, "__,__" + ServerText(server.GetPort()), "__,__anna", c.stored);
        EXPECT_EQ("0", Status(Check("ada"))) << c.name;
        EXPECT_EQ(0u, server.Finish().at(0).find("USER anna\r\nPASS s3cret\r\nUIDL")) << c.name;
        const std::vector<std::string> after =
            Query("SELECT POPPasswords FROM __OXADB__Email_Client__ WHERE Username = 'ada'");
        ASSERT_EQ(1u, after.size()) << c.name;
        EXPECT_EQ(std::string::npos, after[0].find("s3cret")) << c.name;
        const std::string& list = after[0];
        const std::size_t first = list.find("__,__");
        const std::size_t second = list.find("__,__", first + 5);
        if (c.name == std::string("sealed")) {
            EXPECT_EQ(c.stored, list);
        } else {
            ASSERT_NE(std::string::npos, second) << list;
            EXPECT_EQ("x", oxatest::Unseal(list.substr(0, first), key));
            EXPECT_EQ("s3cret", oxatest::Unseal(list.substr(first + 5, second - first - 5), key));
            EXPECT_EQ("", list.substr(second + 5));
        }
    }
}

TEST_F(OXAEmailClientMailboxTest, AFailedLoginReportsWhyAndLeavesTheMailboxAlone)
{
    const struct
    {
        const char* name;
        std::string user, password;
        bool serverListens;
        const char* error;
        const char* advice;
    } cases[] = {
        {"wrong password", "anna", "other", true, "The password was invalid",
         "Please set the proper POP password in the user options."},
        {"unknown user", "bert", "s3cret", true, "The username was invalid",
         "Please set the proper POP username in the user options."},
        {"no server", "anna", "s3cret", false, "The client was unable to connect to the POP server.",
         "Please try again in a few minutes."},
    };
    AddUser("ada", "pw");
    for (const auto& c : cases) {
        POPMailbox mailbox({{"Subject: One\r\n\r\nx\r\n"}});
        ScriptedServer server(c.serverListens ? 1 : 0, mailbox.Script());
        const unsigned short port = c.serverListens ? server.GetPort() : oxatest::GetClosedPort();
        SetPersonalities("ada", 0, ServerText(port), c.user, c.password);
        const OXAModuleTestPage page = Check("ada");
        EXPECT_EQ("MGen", Status(page)) << c.name;
        EXPECT_ERROR_PAGE(page, c.error, c.advice);
        // The secret does not show.
        EXPECT_EQ(std::string::npos, page.body.find(c.password)) << c.name;
        EXPECT_FALSE(Exists(DataFolder())) << c.name;
        if (c.serverListens) {
            const std::vector<std::string> received = server.Finish();
            // No QUIT after a failed login.
            EXPECT_EQ(std::string::npos, received.at(0).find("QUIT")) << c.name;
        }
    }
}

// An account without messages answers LIST 1 with an error; a refused
// UIDL fetches nothing either. The check still succeeds.
TEST_F(OXAEmailClientMailboxTest, ARefusedListFetchesNothing)
{
    const struct
    {
        const char* name;
        const char* uidl;
        const char* list;
    } cases[] = {
        {"empty account", "+OK\r\n.\r\n", "-ERR no such message\r\n"},
        {"list refused", "+OK\r\n1 uid1\r\n.\r\n", "-ERR not now\r\n"},
        {"uidl refused", "-ERR not supported\r\n", "+OK 1 20\r\n"},
    };
    AddUser("ada", "pw");
    for (const auto& c : cases) {
        const std::string uidl = c.uidl, list = c.list;
        ScriptedServer server(1, [&uidl, &list](ScriptedPeer& peer_i, int) {
            peer_i.Send("+OK\r\n");
            const char* const replies[][2] = {{"USER anna\r\n", "+OK\r\n"},
                                              {"PASS s3cret\r\n", "+OK\r\n"},
                                              {"UIDL\r\n", uidl.c_str()},
                                              {"LIST 1\r\n", list.c_str()},
                                              {"QUIT\r\n", "+OK bye\r\n"}};
            for (const auto& reply : replies) {
                if (!peer_i.ReadUntil(reply[0]))
                    return;
                peer_i.Send(reply[1]);
            }
            peer_i.WaitForClose();
        });
        SetPersonalities("ada", 0, ServerText(server.GetPort()), "anna", "s3cret");
        EXPECT_EQ("0", Status(Check("ada"))) << c.name;
        EXPECT_EQ("USER anna\r\nPASS s3cret\r\nUIDL\r\nLIST 1\r\nQUIT\r\n", server.Finish().at(0)) << c.name;
        EXPECT_EQ("", Inbox("ada")) << c.name;
    }
}

} // namespace
