/*
 * Finds the key behind a named setting and uses it to encrypt texts and to check that they came
 * back unchanged. A key is the setting's own value or, when the setting is empty, the
 * installation's key file, made on first need; Key caches either under one lock. The functions
 * that take a key directly do the cipher and check work, and those that take a key name fetch the
 * key and call them. Sealed text carries its check inside the cipher, while checked text carries
 * it in hexadecimal behind a dot. The check also covers the setting's name, so text made for one
 * setting does not open under another.
 */
#include "OXAModuleKeys.h"

#include "OXABuffer.h"
#include "OXACryptor.h"
#include "OXAInterProcessLock.h"
#include "OXAModuleAPIGlue.h"
#include "OXARandomNumber.h"
#include "OXASHA1.h"
#include "OXASettings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One setting's outcome. A refused value is remembered as refused and its key stays empty, so the
// setting is not read again at each use.
struct KeyState
{
    OXAString key;
    bool refused = false;
    // The refusal reached the main log (which takes lines during tags and
    // actions only).
    bool logged = false;
};

// What the module read: each setting once, the installation's key once it
// was read or made.
struct KeyCache
{
    // Guards both members below. Key holds it while it reads or makes the key file, so threads
    // that ask at the same time wait for one result.
    std::mutex lock;
    std::map<std::string, KeyState> settings;
    OXAString installationKey;
};

// The cache is built at the first call, and the language makes that construction happen once even
// when threads race for it.
KeyCache& Cache()
{
    static KeyCache ourCache;
    return ourCache;
}

// Missing and failed are kept apart because only a missing file may be made anew; a key file that
// is unreadable or has the wrong length is never replaced by a fresh key, which would make earlier
// texts unreadable.
enum class FileRead { kRead, kMissing, kFailed };

FileRead ReadKeyFile(const std::string& path_i, OXAString& key_o)
{
    // A link in place of the key file makes open fail with an error other than ENOENT, so it
    // counts as failed and not as missing.
    const int descriptor = open(path_i.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
    // One byte more than a key, so that a file that is too long shows up as a wrong count instead
    // of passing as its first bytes.
    char bytes[kOXAModuleKeyLength + 1];
    OXAUInt32 count = 0;
    while (count < sizeof bytes) {
        const ssize_t got = read(descriptor, bytes + count, sizeof bytes - count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        count += static_cast<OXAUInt32>(got);
    }
    close(descriptor);
    if (count != kOXAModuleKeyLength)
        return FileRead::kFailed;
    // The length is passed along because the random bytes may include zeros.
    key_o = OXAString(bytes, count);
    return FileRead::kRead;
}

// A new key file, written beside the target and renamed over it, so a reader
// finds either no file or the whole key.
bool WriteKeyFile(const std::string& path_i, OXAString& key_o)
{
    char bytes[kOXAModuleKeyLength];
    OXARandomNumber::GetRandomBytes(bytes, sizeof bytes);
    // The temporary file stands in the same folder as the target, which keeps the rename within
    // one file system, where it replaces the name in one step.
    std::string temporary = path_i + ".XXXXXX";
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0)
        return false;
    bool written = fchmod(descriptor, S_IRUSR | S_IWUSR) == 0;
    for (std::size_t done = 0; written && done < sizeof bytes;) {
        const ssize_t count = write(descriptor, bytes + done, sizeof bytes - done);
        if (count < 0 && errno == EINTR)
            continue;
        // A write that returns zero counts as a failure, so the loop cannot go round without
        // progress.
        written = count > 0;
        if (written)
            done += static_cast<std::size_t>(count);
    }
    // The bytes must reach the disk before the rename; otherwise a crash could leave the final
    // name on an empty or partial file.
    written = written && fsync(descriptor) == 0;
    // close stands first in the expression so that the descriptor is closed after a failed write
    // as well.
    written = close(descriptor) == 0 && written;
    if (!written || rename(temporary.c_str(), path_i.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    key_o = OXAString(bytes, sizeof bytes);
    return true;
}

// The installation's key, read or made; false (logged) when neither works.
bool InstallationKey(OXAModuleInfo* info_i, OXAString& key_o)
{
    const OXAString folder = OXAModuleSupportFolderPath(info_i);
    if (folder.IsEmpty()) {
        OXAGlueAddFailureToServerLog(info_i, "The installation's module key could not be found: no \"OXA-Files\".");
        return false;
    }
    const std::string path = std::string(folder.GetCStringAccess(), folder.GetLength()) + "/" +
                             kOXAModuleInstallationKeyFile;
    FileRead outcome = ReadKeyFile(path, key_o);
    // The first read takes no lock, so the usual case of an existing key costs one file read. Only
    // a missing file leads to the lock that lets one process make the key.
    if (outcome == FileRead::kMissing) {
        OXAInterProcessLock lock(OXAString(path.c_str()) + ".lock");
        if (!lock.IsHeld()) {
            outcome = FileRead::kFailed;
        } else {
            // Another process may have made it while this one waited.
            outcome = ReadKeyFile(path, key_o);
            if (outcome == FileRead::kMissing)
                outcome = WriteKeyFile(path, key_o) ? FileRead::kRead : FileRead::kFailed;
        }
    }
    if (outcome == FileRead::kRead)
        return true;
    OXAGlueAddFailureToServerLog(info_i, OXAString("The installation's module key \"") + path.c_str() +
                                             "\" could not be read or made: what needs it fails.");
    return false;
}

// The key named by the setting; false (logged) when it is unusable.
bool Key(OXAModuleInfo* info_i, const OXAModuleKeyName& name_i, OXAString& key_o)
{
    KeyCache& cache = Cache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    // Settings are found again by name, so a setting changed later is not noticed until
    // OXAModuleReleaseKeys has emptied the cache.
    auto known = cache.settings.find(name_i.setting);
    if (known == cache.settings.end()) {
        KeyState state;
        const OXAString value = OXASettings::ReadSetting(name_i.setting, "");
        if (value.IsNotEmpty()) {
            state.refused = !OXAModuleIsKeyValue(value);
            if (!state.refused)
                state.key = value;
        } else {
            // A failure returns before anything is stored for the setting, and installationKey
            // stays empty, so the next call tries the file again.
            if (cache.installationKey.IsEmpty() && !InstallationKey(info_i, cache.installationKey))
                return false;
            state.key = cache.installationKey;
        }
        known = cache.settings.emplace(name_i.setting, state).first;
    }
    KeyState& state = known->second;
    // The line is tried again at each use until the log takes it, and is then not repeated for
    // this setting.
    if (state.refused && !state.logged)
        state.logged = OXAGlueAddFailureToServerLog(info_i, OXAString(name_i.setting) +
                                                                " is refused: a module key is 1 to 16 printable ASCII"
                                                                " characters. What needs it fails until it is mended.");
    key_o = state.key;
    return !state.refused;
}

// The cipher gets at most kOXAModuleKeyLength bytes of a key, while the MAC below takes the key in
// full length.
OXAUInt16 KeyLength(const OXAString& key_i)
{
    return static_cast<OXAUInt16>(key_i.GetLength() < kOXAModuleKeyLength ? key_i.GetLength() : kOXAModuleKeyLength);
}

// The text cipher's bytes under the key (with the zero fill of the last
// block); false when its check fails.
bool Decipher(const OXAString& key_i, const OXAString& cipher_i, OXABuffer& data_o)
{
    // An empty key is turned away before the cipher is called.
    return key_i.IsNotEmpty() && OXACryptor::CRDecrypt(cipher_i, data_o, key_i.GetCStringAccess(), KeyLength(key_i));
}

// Returns the raw HMAC-SHA1 over the setting's name, a zero byte and the text. The zero byte marks
// where the name ends: name "ab" with text "c" and name "a" with text "bc" would otherwise be the
// same data.
std::string MAC(const OXAString& key_i, const char* setting_i, const char* text_i, OXAUInt32 length_i)
{
    std::string data(setting_i);
    data.push_back('\0');
    data.append(text_i, length_i);
    OXAUInt8 mac[kOXASHA1DigestSize];
    OXAHMACSHA1Compute(key_i.GetCStringAccess(), key_i.GetLength(), data.data(),
                       static_cast<OXAUInt32>(data.size()), mac);
    return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

// Compares every byte, wherever the first difference lies.
bool SameMAC(const char* left_i, const std::string& right_i)
{
    // The left side must hold at least as many bytes as right_i; callers check the length before
    // they come here. Differences are gathered with OR, so the loop has no early exit.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < right_i.size(); ++i)
        difference |= static_cast<unsigned char>(left_i[i] ^ right_i[i]);
    return difference == 0;
}

constexpr char kHexDigits[] = "0123456789abcdef";
// Two hexadecimal digits for each digest byte: 40 for the 20 bytes of SHA-1.
constexpr OXAUInt32 kCheckLength = 2 * kOXASHA1DigestSize;

std::string Hex(const std::string& bytes_i)
{
    std::string hex;
    for (const char byte : bytes_i) {
        // The cast comes before the shift because char may be signed. The byte 0xAF gives "a" and
        // then "f".
        hex.push_back(kHexDigits[(static_cast<unsigned char>(byte) >> 4) & 0xF]);
        hex.push_back(kHexDigits[static_cast<unsigned char>(byte) & 0xF]);
    }
    return hex;
}

} // namespace

// Accepts 1 to kOXAModuleKeyLength characters from space (0x20) to tilde (0x7E). Control
// characters, zero bytes and anything beyond ASCII are refused.
bool OXAModuleIsKeyValue(const OXAString& value_i)
{
    if (value_i.IsEmpty() || value_i.GetLength() > kOXAModuleKeyLength)
        return false;
    for (OXAUInt32 i = 0; i < value_i.GetLength(); ++i)
        if (value_i[i] < 0x20 || value_i[i] > 0x7E)
            return false;
    return true;
}

OXAString OXAModuleSealWithKey(const OXAString& key_i, const char* setting_i, const OXAString& text_i)
{
    // The MAC goes in front, where its fixed length lets OXAModuleOpenWithKey split it off without
    // a separator.
    const std::string plain = MAC(key_i, setting_i, text_i.GetCStringAccess(), text_i.GetLength()) +
                              std::string(text_i.GetCStringAccess(), text_i.GetLength());
    OXAString sealed =
        OXACryptor::CREncrypt(static_cast<OXABuffer>(OXAString(plain.data(), static_cast<OXAUInt32>(plain.size()))),
                              key_i.GetCStringAccess(), KeyLength(key_i));
    // Line breaks in the cipher's text form are taken out, so that the sealed text is a single
    // line.
    sealed.ReplaceAll('\r', OXAString());
    sealed.ReplaceAll('\n', OXAString());
    return sealed;
}

bool OXAModuleOpenWithKey(const OXAString& key_i, const char* setting_i, const OXAString& sealed_i,
                          OXAString& text_o)
{
    // Emptied first, so text_o holds something only after the check has matched.
    text_o.Empty();
    OXABuffer data;
    if (!Decipher(key_i, sealed_i, data))
        return false;
    const char* bytes = static_cast<const char*>(data.GetAddress());
    OXAUInt32 length = data.GetSize();
    // The cipher fills the last block with up to seven zero bytes; the text
    // may end in zero bytes of its own, so each length the fill allows is
    // tried.
    for (OXAUInt32 fill = 0; fill < 8 && length >= kOXASHA1DigestSize; ++fill) {
        // Example: the text "abc" behind a 20-byte MAC makes 23 bytes, filled to 24. The first
        // round checks a 4-byte text and fails, the second drops one zero, checks "abc" and
        // matches.
        const std::string expected =
            MAC(key_i, setting_i, bytes + kOXASHA1DigestSize, length - kOXASHA1DigestSize);
        if (SameMAC(bytes, expected)) {
            text_o = OXAString(bytes + kOXASHA1DigestSize, length - kOXASHA1DigestSize);
            return true;
        }
        // Only zero bytes can be fill, so the first other byte at the end means that no shorter
        // length is possible.
        if (length == 0 || bytes[length - 1] != '\0')
            break;
        --length;
    }
    return false;
}

bool OXAModuleDecipherUnsealed(const OXAString& key_i, const OXAString& cipher_i, OXAString& text_o)
{
    text_o.Empty();
    OXABuffer data;
    if (!Decipher(key_i, cipher_i, data))
        return false;
    const char* bytes = static_cast<const char*>(data.GetAddress());
    OXAUInt32 length = data.GetSize();
    // Without a MAC nothing tells fill from content, so all zero bytes at the end go. A result
    // with nothing left counts as not deciphered.
    while (length > 0 && bytes[length - 1] == '\0')
        --length;
    if (length == 0)
        return false;
    text_o = OXAString(bytes, length);
    return true;
}

bool OXAModuleSeal(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i, const OXAString& text_i,
                   OXAString& sealed_o)
{
    sealed_o.Empty();
    OXAString key;
    if (!Key(info_i, key_i, key))
        return false;
    sealed_o = OXAModuleSealWithKey(key, key_i.setting, text_i);
    return true;
}

bool OXAModuleGetKey(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i, OXAString& key_o)
{
    if (Key(info_i, key_i, key_o))
        return true;
    // Key can fail without touching key_o, so it is emptied here and a caller never keeps an older
    // key by mistake.
    key_o.Empty();
    return false;
}

OXAModuleOpening OXAModuleOpenVisitorText(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i,
                                          const OXAString& sealed_i, OXAString& text_o)
{
    text_o.Empty();
    OXAString key;
    // An unusable key is reported apart from a text that does not open, so the caller can tell a
    // setup problem from a bad text.
    if (!Key(info_i, key_i, key))
        return kOXAModuleKeyUnusable;
    return OXAModuleOpenWithKey(key, key_i.setting, sealed_i, text_o) ? kOXAModuleTextOpened : kOXAModuleTextNone;
}

OXAModuleOpening OXAModuleOpenStoredText(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i,
                                         const OXAString& sealed_i, OXAString& text_o)
{
    const OXAModuleOpening opening = OXAModuleOpenVisitorText(info_i, key_i, sealed_i, text_o);
    // The second attempt is made only when the key itself worked, the text did not open under it,
    // and the key name brings a published value. It has no check: any cipher text that deciphers
    // to something is accepted.
    if (opening != kOXAModuleTextNone || !key_i.publishedValue)
        return opening;
    return OXAModuleDecipherUnsealed(OXAString(key_i.publishedValue), sealed_i, text_o) ? kOXAModuleTextOpened
                                                                                          : kOXAModuleTextNone;
}

OXAString OXAModuleEncipherCheckedWithKey(const OXAString& key_i, const char* setting_i, const OXAString& text_i)
{
    OXAString cipher = OXACryptor::CREncrypt(static_cast<OXABuffer>(text_i), key_i.GetCStringAccess(), KeyLength(key_i));
    // The check is taken over the cipher text and not over the plain text, so the opening side can
    // verify it before it deciphers anything.
    const std::string check = Hex(MAC(key_i, setting_i, cipher.GetCStringAccess(), cipher.GetLength()));
    cipher << "." << OXAString(check.data(), static_cast<OXAUInt32>(check.size()));
    return cipher;
}

bool OXAModuleOpenCheckedWithKey(const OXAString& key_i, const char* setting_i, const OXAString& checked_i,
                                 OXAString& text_o)
{
    text_o.Empty();
    const OXAUInt32 length = checked_i.GetLength();
    // At least one cipher character, the dot and a full check are needed. With a 40-digit check
    // and 65 characters, the dot is at index 24, the cipher is the first 24 characters and the
    // check starts at 25.
    if (key_i.IsEmpty() || length <= kCheckLength + 1 || checked_i[length - kCheckLength - 1] != '.')
        return false;
    const OXAUInt32 cipherLength = length - kCheckLength - 1;
    const std::string expected = Hex(MAC(key_i, setting_i, checked_i.GetCStringAccess(), cipherLength));
    // Lowercase digits only: one MAC has one spelling.
    if (!SameMAC(checked_i.GetCStringAccess() + cipherLength + 1, expected))
        return false;
    OXABuffer data;
    if (!Decipher(key_i, OXAString(checked_i.GetCStringAccess(), cipherLength), data))
        return false;
    const char* bytes = static_cast<const char*>(data.GetAddress());
    OXAUInt32 kept = data.GetSize();
    // Zero bytes at the end are taken as fill, so a text that ended in zeros of its own comes back
    // without them. An empty text is a valid result here, unlike in OXAModuleDecipherUnsealed.
    while (kept > 0 && bytes[kept - 1] == '\0')
        --kept;
    text_o = OXAString(bytes, kept);
    return true;
}

bool OXAModuleEncipherChecked(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i, const OXAString& text_i,
                              OXAString& checked_o)
{
    checked_o.Empty();
    OXAString key;
    if (!Key(info_i, key_i, key))
        return false;
    checked_o = OXAModuleEncipherCheckedWithKey(key, key_i.setting, text_i);
    return true;
}

OXAModuleOpening OXAModuleOpenChecked(OXAModuleInfo* info_i, const OXAModuleKeyName& key_i,
                                      const OXAString& checked_i, OXAString& text_o)
{
    text_o.Empty();
    OXAString key;
    if (!Key(info_i, key_i, key))
        return kOXAModuleKeyUnusable;
    return OXAModuleOpenCheckedWithKey(key, key_i.setting, checked_i, text_o) ? kOXAModuleTextOpened
                                                                                 : kOXAModuleTextNone;
}

// Gives only the check and leaves the text readable; the caller must keep the two together for
// OXAModuleTextCheckMatchesWithKey.
OXAString OXAModuleTextCheckWithKey(const OXAString& key_i, const char* setting_i, const OXAString& text_i)
{
    const std::string check = Hex(MAC(key_i, setting_i, text_i.GetCStringAccess(), text_i.GetLength()));
    return OXAString(check.data(), static_cast<OXAUInt32>(check.size()));
}

bool OXAModuleTextCheckMatchesWithKey(const OXAString& key_i, const char* setting_i, const OXAString& text_i,
                                      const OXAString& check_i)
{
    // The length is tested first because SameMAC reads kCheckLength characters from check_i.
    if (key_i.IsEmpty() || check_i.GetLength() != kCheckLength)
        return false;
    return SameMAC(check_i.GetCStringAccess(),
                   Hex(MAC(key_i, setting_i, text_i.GetCStringAccess(), text_i.GetLength())));
}

void OXAModuleReleaseKeys()
{
    // After this the next use reads the settings and the key file again, and a refused setting is
    // logged once more. Waits for a running Key call, which holds the same lock.
    KeyCache& cache = Cache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    cache.settings.clear();
    cache.installationKey.Empty();
}
