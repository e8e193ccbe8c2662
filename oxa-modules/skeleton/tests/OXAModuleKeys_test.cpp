// Module keys: the setting's rule, the installation's own key (made once,
// 0600, the same in every process and after the keys are released), the
// sealed texts, and the second try of stored text under a published value.
#include "OXAModuleKeys.h"

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAFakeModuleHost.h"
#include "OXASHA1.h"
#include "OXATemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks which key a module uses, and that sealed text opens only under the key and setting name
// it was sealed with. A key comes from the environment variable named by its setting or, when that
// is unset, from a file in the installation folder. The fixture supplies the folder and a fake
// host, and its Seal and Open go through that host. The functions that take a key directly then
// prove which bytes were really used. Environment variables and loaded keys belong to the whole
// process, so both must be cleared between tests.
const OXAModuleKeyName kKey = {"OXA_TEST_MODULE_KEY", "Published-Value!"};
// Has no published value, so stored text gets no second try under it. It also serves as the second
// setting name where a text must not cross from one setting to another.
const OXAModuleKeyName kOtherKey = {"OXA_TEST_OTHER_MODULE_KEY", nullptr};

// Passes the length explicitly, so text with NUL bytes inside or at its end is kept whole; Text
// does the same on the way back.
OXAString Make(const std::string& text_i)
{
    return OXAString(text_i.data(), static_cast<OXAUInt32>(text_i.size()));
}

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// A file that cannot be opened reads as an empty string, which the callers' comparisons then
// report.
std::string ReadFile(const std::string& path_i)
{
    std::ifstream file(path_i, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A fake host whose module lies in <folder>/OXA-Files/Modules, with the
// settings unset and nothing kept from an earlier test.
class OXAModuleKeysTest : public ::testing::Test
{
protected:
    // Also called by hand between the cases of a test. The settings are cleared before the keys
    // are released, so the next use looks the key up afresh.
    void SetUp() override
    {
        unsetenv(kKey.setting);
        unsetenv(kOtherKey.setting);
        OXAModuleReleaseKeys();
        std::filesystem::create_directories(myFolder / "OXA-Files/Modules");
        // The installation folder is found from the module's own path, so the key file is expected
        // one level above Modules.
        myHost.modulePath = myFolder / "OXA-Files/Modules/probe.so";
    }
    // The environment outlives the fixture, so a setting left behind would reach whichever test
    // runs next.
    void TearDown() override
    {
        unsetenv(kKey.setting);
        unsetenv(kOtherKey.setting);
        OXAModuleReleaseKeys();
    }

    std::string KeyFile() const { return myFolder / "OXA-Files/OXA-Module-Key"; }

    std::string Seal(const std::string& text_i, const OXAModuleKeyName& key_i = kKey)
    {
        OXAString sealed;
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns one.
        EXPECT_TRUE(OXAModuleSeal(myHost.Info(), key_i, Make(text_i), sealed));
        return Text(sealed);
    }
    // "none", "unusable" or the text.
    std::string Open(const std::string& sealed_i, bool stored_i, const OXAModuleKeyName& key_i = kKey)
    {
        // Filled beforehand, so that a failed opening has to empty the text and cannot merely
        // leave it untouched.
        OXAString text("left over");
        const OXAModuleOpening opening =
            stored_i ? OXAModuleOpenStoredText(myHost.Info(), key_i, Make(sealed_i), text)
                     : OXAModuleOpenVisitorText(myHost.Info(), key_i, Make(sealed_i), text);
        if (opening != kOXAModuleTextOpened) {
            EXPECT_TRUE(text.IsEmpty());
        }
        return opening == kOXAModuleTextOpened ? Text(text) : opening == kOXAModuleTextNone ? "none" : "unusable";
    }

    OXATemporaryFolder myFolder;
    OXAFakeModuleHost myHost;
};

TEST_F(OXAModuleKeysTest, UnsetTheInstallationsKeyIsMadeOnceAndKept)
{
    ASSERT_FALSE(std::filesystem::exists(KeyFile()));
    const std::string sealed = Seal("a buy field");
    const std::string key = ReadFile(KeyFile());
    // Checked before the bytes are used as a key further down.
    ASSERT_EQ(16u, key.size());
    struct stat status;
    ASSERT_EQ(0, stat(KeyFile().c_str(), &status));
    // The mask takes in the set-id and sticky bits too, so the mode must be exactly read and write
    // for the owner.
    EXPECT_EQ(0600u, status.st_mode & 07777);
    // The file's bytes are the key, never a published value.
    EXPECT_EQ("a buy field", Open(sealed, false));
    OXAString opened;
    // Opening with the file's bytes given directly shows that they are the key itself, with
    // nothing derived in between.
    EXPECT_TRUE(OXAModuleOpenWithKey(Make(key), kKey.setting, Make(sealed), opened));
    EXPECT_FALSE(OXAModuleOpenWithKey(Make(kKey.publishedValue), kKey.setting, Make(sealed), opened));
    // Released (as at 'MTrm', or a new process after a restart): read again,
    // not made again.
    OXAModuleReleaseKeys();
    EXPECT_EQ("a buy field", Open(sealed, false));
    EXPECT_EQ(key, ReadFile(KeyFile()));
    // Every key left unset is the installation's.
    OXAModuleReleaseKeys();
    const std::string other = Seal("a link", kOtherKey);
    EXPECT_EQ(key, ReadFile(KeyFile()));
    EXPECT_TRUE(OXAModuleOpenWithKey(Make(key), kOtherKey.setting, Make(other), opened));
    // Making and reading the installation's key is normal operation and logs nothing.
    EXPECT_EQ(std::vector<std::string>{}, myHost.log);
}

TEST_F(OXAModuleKeysTest, ProcessesStartingTogetherAllUseTheOneKeyMade)
{
    constexpr int kProcesses = 6;
    int pipes[kProcesses][2];
    std::vector<pid_t> children;
    for (int child = 0; child < kProcesses; ++child) {
        ASSERT_EQ(0, pipe(pipes[child]));
        // SetUp has released the keys and the parent has not used one yet, so each child starts
        // without a key and has to find or make the file itself.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            OXAString sealed;
            const bool made = OXAModuleSeal(myHost.Info(), kKey, Make("child " + std::to_string(child)), sealed);
            if (made)
                (void)!write(pipes[child][1], sealed.GetCStringAccess(), sealed.GetLength());
            // Leaves at once, without running the rest of the test, the fixture's destructors or
            // the test runner's exit code in the child.
            _exit(made ? 0 : 1);
        }
        // The parent's copy of the write end has to go, or the read loop below would never see the
        // end of the pipe. Closing it before the next fork also keeps it out of later children.
        close(pipes[child][1]);
        children.push_back(pid);
    }
    std::vector<std::string> sealed(kProcesses);
    for (int child = 0; child < kProcesses; ++child) {
        char bytes[512];
        // The pipe is drained before the child is waited for, so a child cannot hang on a full
        // pipe while the parent waits for it.
        for (ssize_t count; (count = read(pipes[child][0], bytes, sizeof bytes)) > 0;)
            sealed[child].append(bytes, static_cast<std::size_t>(count));
        close(pipes[child][0]);
        int status = 0;
        ASSERT_EQ(children[child], waitpid(children[child], &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child;
    }
    // The parent loads the key only now, from the file. Had two children used different keys, the
    // texts of at least one would open as "none".
    for (int child = 0; child < kProcesses; ++child)
        EXPECT_EQ("child " + std::to_string(child), Open(sealed[child], false)) << child;
    // One key file, nothing half-written beside it.
    for (const auto& entry : std::filesystem::directory_iterator(myFolder / "OXA-Files")) {
        // The lock file may remain; another name, such as a temporary file's, fails the test.
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Modules" || name == "OXA-Module-Key" || name == "OXA-Module-Key.lock") << name;
    }
}

TEST_F(OXAModuleKeysTest, ASettingIsOneToSixteenPrintableBytesOrItIsRefused)
{
    const struct
    {
        std::string value;
        bool usable;
    } cases[] = {
        {"k", true},
        {"0123456789abcdef", true},
        {" ~!\"#$%&'()*+,-.", true},
        {"0123456789abcdefg", false},
        {"tab\there", false},
        {"line\nend", false},
        {"del\x7f", false},
        {"caf\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        // Drops the key kept from the previous case, so that the new value is the one tested.
        SetUp();
        // The host is shared by all cases, and the count of log lines below must cover one case
        // only.
        myHost.log.clear();
        setenv(kKey.setting, c.value.c_str(), 1);
        EXPECT_EQ(c.usable, OXAModuleIsKeyValue(Make(c.value))) << c.value;
        OXAString sealed;
        EXPECT_EQ(c.usable, OXAModuleSeal(myHost.Info(), kKey, Make("text"), sealed)) << c.value;
        OXAString key("left over");
        EXPECT_EQ(c.usable, OXAModuleGetKey(myHost.Info(), kKey, key)) << c.value;
        // A refused setting must also clear the output, so no caller goes on with an old key.
        EXPECT_EQ(c.usable ? c.value : "", Text(key));
        if (c.usable) {
            // The setting's bytes are the key; no installation key is made.
            OXAString opened;
            EXPECT_TRUE(OXAModuleOpenWithKey(Make(c.value), kKey.setting, sealed, opened)) << c.value;
            EXPECT_EQ(std::vector<std::string>{}, myHost.log) << c.value;
        } else {
            EXPECT_TRUE(sealed.IsEmpty());
            // Refused once, logged without the value; opening fails too,
            // never falling back to another key.
            EXPECT_EQ("unusable", Open("anything", true)) << c.value;
            // By now sealing, fetching the key and opening have all met the refused setting, yet
            // only one line is logged.
            ASSERT_EQ(1u, myHost.log.size()) << c.value;
            EXPECT_EQ("MLgF OXA_TEST_MODULE_KEY is refused: a module key is 1 to 16 printable ASCII characters. "
                      "What needs it fails until it is mended.",
                      myHost.log[0]);
            EXPECT_EQ(std::string::npos, myHost.log[0].find(c.value)) << c.value;
        }
        EXPECT_FALSE(std::filesystem::exists(KeyFile())) << "no installation key for a set key";
    }
}

TEST_F(OXAModuleKeysTest, ATextSealedElsewhereOrChangedOpensAsNothing)
{
    setenv(kKey.setting, "Sixteen-byte-key", 1);
    const std::string sealed = Seal("ada|9.99|Widget");
    EXPECT_EQ(std::string::npos, sealed.find_first_of("\r\n")) << "one line";
    EXPECT_NE(sealed, Seal("ada|9.99|Widget")) << "a new prefix each time";
    EXPECT_EQ("ada|9.99|Widget", Open(sealed, false));

    const struct
    {
        const char* name;
        std::string text;
    } foreign[] = {
        {"another key", Text(OXAModuleSealWithKey("Another-key-1234", kKey.setting, "ada|9.99|Widget"))},
        {"another setting", Text(OXAModuleSealWithKey("Sixteen-byte-key", kOtherKey.setting, "ada|9.99|Widget"))},
        {"the cipher alone", Text(OXACryptor::CREncrypt(static_cast<OXABuffer>(OXAString("ada|9.99|Widget")),
                                                        "Sixteen-byte-key", 16))},
        {"not a cipher", "bm90IGEgY2lwaGVyIGF0IGFsbA=="},
        {"empty", ""},
    };
    for (const auto& c : foreign)
        EXPECT_EQ("none", Open(c.text, false)) << c.name;

    // Any character changed, so every byte of the cipher text in turn:
    // nothing, never other bytes.
    for (std::size_t at = 0; at < sealed.size() && sealed[at] != '='; ++at) {
        // The character's highest bit, which always carries data.
        static const std::string kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string changed = sealed;
        // Flipping the value 32 of the six bits turns "A" (0) into "g" (32). The low bits of the
        // last character before "=" may be unused, and changing only those could decode to the
        // same bytes. The lookup finds every character because the sealed text has no line breaks,
        // as checked above.
        changed[at] = kBase64[kBase64.find(changed[at]) ^ 32];
        EXPECT_EQ("none", Open(changed, false)) << at;
    }
}

TEST_F(OXAModuleKeysTest, TextsOfEveryLengthComeBackByteForByte)
{
    setenv(kKey.setting, "k", 1);
    // An empty text must come back as opened and empty, which Open keeps apart from "none". Zero
    // bytes at the end must survive as well, so the text's length cannot be found by stripping
    // zeros after deciphering.
    for (const std::string& text : {std::string(), std::string("a"), std::string(7, 'x'), std::string(8, 'y'),
                                    std::string("ends in zero\0\0", 14), std::string(1, '\0'),
                                    std::string(300, '\xff')})
        EXPECT_EQ(text, Open(Seal(text), false)) << text.size();
}

TEST_F(OXAModuleKeysTest, StoredTextUnderThePublishedValueOpensButAVisitorsDoesNot)
{
    // Makes a bare cipher without a seal. It reads 16 bytes of the key, so the values passed in
    // must be that long.
    const auto legacy = [](const std::string& plain_i, const char* key_i) {
        return Text(OXACryptor::CREncrypt(static_cast<OXABuffer>(Make(plain_i)), key_i, 16));
    };
    // The setting is unset, so the key in force is the installation's own and this text opens only
    // through the second try, which is made for stored text and not for a visitor's.
    const std::string published = legacy("old password", kKey.publishedValue);
    EXPECT_EQ("old password", Open(published, true));
    EXPECT_EQ("none", Open(published, false));
    // Under another value, or for a key without one: nothing.
    EXPECT_EQ("none", Open(legacy("old password", "Not-the-value-!!"), true));
    EXPECT_EQ("none", Open(legacy("old password", kKey.publishedValue), true, kOtherKey));
    // A sealed text opens as itself, stored or not.
    EXPECT_EQ("new", Open(Seal("new"), true));
    OXAString text;
    // A bare cipher of an empty text is not taken as opened, even under the right key.
    EXPECT_FALSE(OXAModuleDecipherUnsealed(Make(kKey.publishedValue), Make(legacy("", kKey.publishedValue)), text));
}

TEST_F(OXAModuleKeysTest, ACheckedCipherKeepsTheCiphersFormAndOpensOnlyWhole)
{
    setenv(kKey.setting, "Sixteen-byte-key", 1);
    // Long enough for the cipher text to be broken into lines, which the check for CR LF below
    // needs.
    const std::string plain(100, 'p');
    OXAString made;
    ASSERT_TRUE(OXAModuleEncipherChecked(myHost.Info(), kKey, Make(plain), made));
    const std::string checked = Text(made);
    // The cipher as it stands (its line breaks kept), a point, 40 hex digits.
    const std::size_t point = checked.rfind('.');
    // 41 is the point and the 40 hex digits of a 20-byte SHA-1 value.
    ASSERT_EQ(checked.size() - 41, point) << checked;
    EXPECT_EQ(std::string::npos, checked.find_first_not_of("0123456789abcdef", point + 1)) << checked;
    EXPECT_NE(std::string::npos, checked.find("\r\n")) << checked;
    OXABuffer data;
    // The part before the point is an ordinary cipher text that the cipher alone can open with the
    // same key.
    ASSERT_TRUE(OXACryptor::CRDecrypt(Make(checked.substr(0, point)), data, "Sixteen-byte-key", 16));
    // Compares only the length of the plain text, so bytes following it in the buffer do not
    // count.
    EXPECT_EQ(0, plain.compare(0, plain.size(), static_cast<const char*>(data.GetAddress()), plain.size()));

    const auto open = [&](const std::string& text_i) {
        OXAString text("left over");
        const OXAModuleOpening opening = OXAModuleOpenChecked(myHost.Info(), kKey, Make(text_i), text);
        return opening == kOXAModuleTextOpened ? Text(text) : text.IsEmpty() ? "none" : "not emptied";
    };
    EXPECT_EQ(plain, open(checked));

    std::string upper = checked;
    // Starts after the point, so the cipher stays as it was and only the check's letter case
    // differs.
    for (std::size_t at = point + 1; at < upper.size(); ++at)
        upper[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[at])));
    std::string changed = checked;
    // Picks whichever of the two letters is not there already, so the text really changes.
    changed[5] = changed[5] == 'A' ? 'B' : 'A';
    // The same text and key enciphered a second time. The case that joins it to the first cipher's
    // check relies on the two runs giving different cipher texts.
    const std::string cipher =
        Text(OXACryptor::CREncrypt(static_cast<OXABuffer>(Make(plain)), "Sixteen-byte-key", 16));
    const struct
    {
        const char* name;
        std::string text;
    } refused[] = {
        {"another key", Text(OXAModuleEncipherCheckedWithKey("Another-key-1234", kKey.setting, Make(plain)))},
        {"another setting", Text(OXAModuleEncipherCheckedWithKey("Sixteen-byte-key", kOtherKey.setting, Make(plain)))},
        {"the published value", Text(OXAModuleEncipherCheckedWithKey(kKey.publishedValue, kKey.setting, Make(plain)))},
        {"the cipher alone", cipher},
        {"another cipher's check", cipher + checked.substr(point)},
        {"cut", checked.substr(0, point - 4) + checked.substr(point)},
        {"the check cut", checked.substr(0, checked.size() - 1)},
        {"a character changed", changed},
        {"the check in capitals", upper},
        {"empty", ""},
    };
    for (const auto& c : refused)
        EXPECT_EQ("none", open(c.text)) << c.name;
}

TEST_F(OXAModuleKeysTest, ATextCheckIsTheKeysHMACInLowercaseHexAndMatchesOnlyItsText)
{
    const OXAString key("Sixteen-byte-key");
    const OXAString text("id=7&url=%2Fa");
    const std::string check = Text(OXAModuleTextCheckWithKey(key, kKey.setting, text));
    // HMAC-SHA1 of the setting's name, a NUL and the text.
    const std::string data = std::string(kKey.setting) + '\0' + Text(text);
    OXAUInt8 mac[kOXASHA1DigestSize];
    OXAHMACSHA1Compute("Sixteen-byte-key", 16, data.data(), static_cast<OXAUInt32>(data.size()), mac);
    std::string expected;
    // The high half of the byte comes first: 0xA7 adds "a" and then "7".
    for (const OXAUInt8 byte : mac)
        expected += "0123456789abcdef"[byte >> 4], expected += "0123456789abcdef"[byte & 0xF];
    EXPECT_EQ(expected, check);
    EXPECT_TRUE(OXAModuleTextCheckMatchesWithKey(key, kKey.setting, text, Make(check)));

    std::string upper = check;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct
    {
        const char* name;
        OXAString key;
        const char* setting;
        OXAString text;
        std::string check;
    } refused[] = {
        {"another text", key, kKey.setting, OXAString("id=8&url=%2Fa"), check},
        {"another key", OXAString("Another-key-1234"), kKey.setting, text, check},
        {"another setting", key, kOtherKey.setting, text, check},
        {"no key", OXAString(), kKey.setting, text, check},
        {"in capitals", key, kKey.setting, text, upper},
        {"cut", key, kKey.setting, text, check.substr(1)},
        {"empty", key, kKey.setting, text, ""},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(OXAModuleTextCheckMatchesWithKey(c.key, c.setting, c.text, Make(c.check))) << c.name;
}

TEST_F(OXAModuleKeysTest, WithoutAnInstallationFolderTheKeyIsUnusable)
{
    // No OXA-Files folder lies above this path, so there is nowhere to read or make a key.
    myHost.modulePath = "/probe.so";
    EXPECT_EQ("unusable", Open("anything", false));
    ASSERT_EQ(1u, myHost.log.size());
    // Only the start of the message is fixed here; what follows it is left open.
    EXPECT_EQ(0u, myHost.log[0].find("MLgF The installation's module key could not be found")) << myHost.log[0];
    // A key file that is not 16 bytes is never taken, nor replaced.
    myHost.modulePath = myFolder / "OXA-Files/Modules/probe.so";
    // The temporary stream closes at the end of this statement, so the five bytes are in the file
    // before it is read.
    std::ofstream(KeyFile()) << "short";
    EXPECT_EQ("unusable", Open("anything", false));
    // Replacing the file would make everything sealed under a restored key unreadable, so it must
    // be left exactly as found.
    EXPECT_EQ("short", ReadFile(KeyFile()));
}

} // namespace
