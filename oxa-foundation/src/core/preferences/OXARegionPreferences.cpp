/*
 * Reads and writes the preferences of one region, a container that carries its path in the "path"
 * attribute. Getters look items up under case-insensitive keys and supply a fixed default where an
 * item is missing. Text setters normalise their input, store it and return the normalised form, so
 * the caller can show what was really kept. Two settings read for every page are cached against
 * the container's change count, so any change to the tree has to move that count or the old answer
 * stays in use.
 */
#include "OXARegionPreferences.h"

#include "OXAPreferencesItemAccess.h"
#include "OXAPreferencesText.h"
#include "OXARegionPreferencesContainer.h"
#include "OXAStoredSecret.h"

#include <typeinfo>

namespace {

typedef OXAPreferencesItemAccess Access;

OXAStringID Key(const char* key_i)
{
    return OXAStringID(key_i, kOXAIgnoreCase);
}

// Stores the normalised text and gives it back.
OXAString Store(OXAPreferencesContainer& region_io, const char* key_i, const OXAString& text_i)
{
    // The item's own default is empty text, the same answer the text getters give when the item is
    // missing.
    Access::SetText(region_io, key_i, OXAString(), text_i);
    return text_i;
}

// Spaces, then "/" off both ends: names that sit below the region.
OXAString TrimSpacesAndSlashes(const OXAString& text_i)
{
    OXAString text(text_i);
    // Spaces go first because they would hide the slashes: " /orders/ " becomes "/orders/" and
    // then "orders". A space just inside a slash stays, as does a slash in the middle.
    text.Trim(' ', kOXAToEnd);
    text.Trim('/', kOXAToEnd);
    return text;
}

OXAString NormaliseUploadList(const OXAString& list_i)
{
    OXAString list(list_i);
    list.ReplaceAll('\t', OXAString(' '));
    // Must run before the lone "\n" is replaced, otherwise one CR LF would turn into two line ends
    // and leave an empty entry in the list.
    list.ReplaceAll("\r\n", OXAString('\r'));
    list.ReplaceAll('\n', OXAString('\r'));
    // Trimming comes before the separators are put in, so line ends at either end of the input
    // leave no empty entries. "*.gif\r\n*.png\n" ends up as "*.gif" and "*.png" with one separator
    // between them.
    list.Trim(" \r", kOXAToEnd);
    list.ReplaceAll('\r', OXAString(OXARegionPreferences::kUploadListSeparator));
    return list;
}

} // namespace

OXARegionPreferences::OXARegionPreferences(OXARegionPreferencesContainer& parent_io, const OXAString& path_i)
    : OXAPreferencesContainer(kRegionPreferencesContainerName, GetAttributesList(path_i))
{
    // ShowUnprocessedOXATags writes only to an item that exists, so a new region has to be given
    // this one here for the switch to work.
    AddItem(kRegionPreferencesItemName_ShowUnprocessedTags, false);
    OXAPreferencesContainer* self = this;
    // The region enters the parent's tree by itself; code that creates one this way must not add
    // it again.
    parent_io.AddContainer(self);
}

// Builds a region that belongs to no parent yet and has no items. The conversion of plain
// containers uses it, where a region that added itself would show up in the tree a second time.
OXARegionPreferences::OXARegionPreferences(Detached, const OXAString& name_i, const OXAString& attributes_i)
    : OXAPreferencesContainer(name_i, attributes_i)
{
}

OXARegionPreferences::~OXARegionPreferences() = default;

OXARegionPreferences& OXARegionPreferences::operator=(const OXARegionPreferences& other_i)
{
    OXAPreferencesContainer::operator=(other_i);
    return *this;
}

// Gives the container as a region, or null when it is null or of another class. The typeid test
// wants exactly this class, so an object of a derived class is turned down too. The result is not
// const even though the argument is.
OXARegionPreferences* OXARegionPreferences::FromContainer(const OXAPreferencesContainer* container_i)
{
    if (!container_i || typeid(*container_i) != typeid(OXARegionPreferences))
        return nullptr;
    return static_cast<OXARegionPreferences*>(const_cast<OXAPreferencesContainer*>(container_i));
}

OXAString OXARegionPreferences::GetAttributesList(const OXAString& path_i)
{
    // The path "/shop/" gives the attribute text path="/shop/".
    return OXAPreferencesText::GetAttributeText("path", path_i);
}

OXAString OXARegionPreferences::GetRegionPath() const
{
    OXAString path;
    GetAttribute("path", path);
    return path;
}

bool OXARegionPreferences::ShowUnprocessedOXATags() const
{
    return Access::GetSwitch(*this, kRegionPreferencesItemName_ShowUnprocessedTags, false);
}

void OXARegionPreferences::ShowUnprocessedOXATags(const bool& show_i)
{
    // A region read from a file without the item keeps it absent.
    if (OXAPreferencesItem* item = FindItem(Key(kRegionPreferencesItemName_ShowUnprocessedTags)))
        item->SetValue(show_i);
}

bool OXARegionPreferences::DebugEmbeddedOXATags()
{
    bool debug = false;
    // Uses GetItem with a default of false where the const reader IsDebuggingEmbeddedOXATags uses
    // FindItem, which is why this method cannot be const.
    GetItem(Key(kRegionPreferencesItemName_DebugEmbeddedTags), false)->GetValue(debug);
    return debug;
}

bool OXARegionPreferences::IsDebuggingEmbeddedOXATags() const
{
    // Read for every page: the answer stands while the tree is unchanged.
    const OXAUInt64 stamp = (GetChangeCount() + 1) << 1;
    // One atomic word holds both the stamp and the answer, so a thread cannot pair the stamp of
    // one write with the answer of another. Relaxed order is enough because no other data is
    // published through it.
    const OXAUInt64 kept = myDebuggingEmbeddedTags.load(std::memory_order_relaxed);
    // The lowest bit is the answer and the rest is the stamp. With a change count of 5 the stamp
    // is 12; a setting that is on is kept as 13, which masks back to 12 and yields true. The added
    // 1 keeps the stamp of count 0 at 2, so a word of zero does not pass for an answer.
    if ((kept & ~OXAUInt64(1)) == stamp)
        return (kept & 1) != 0;
    static const OXAStringID key(kRegionPreferencesItemName_DebugEmbeddedTags, kOXAIgnoreCase);
    const bool debugging = Access::GetSwitch(*this, key, false);
    // The stamp was taken before the setting was read. If the tree changes in between, the kept
    // stamp is already behind the count and the next call reads again.
    myDebuggingEmbeddedTags.store(stamp | (debugging ? 1 : 0), std::memory_order_relaxed);
    return debugging;
}

void OXARegionPreferences::DebugEmbeddedOXATags(const bool& debug_i)
{
    Access::SetSwitch(*this, kRegionPreferencesItemName_DebugEmbeddedTags, false, debug_i);
}

OXAUInt32 OXARegionPreferences::GetDefaultLanguage() const
{
    // Read for every page: the thread's last answer stands while the tree is
    // unchanged.
    struct LastLanguage
    {
        // Null matches no region, so the first call on each thread always does the lookup.
        const OXARegionPreferences* region = nullptr;
        OXAUInt64 changeCount = 0;
        OXAUInt32 language = 0;
    };
    // One entry per thread needs no lock, but it remembers a single region: a thread that
    // alternates between two regions looks the language up each time.
    thread_local LastLanguage last;
    // Taken before the lookup, so a change made meanwhile leaves an older count in the entry and
    // the next call misses.
    const OXAUInt64 changeCount = GetChangeCount();
    if (last.region == this && last.changeCount == changeCount)
        return last.language;
    static const OXAStringID key(kRegionPreferencesItemName_DefaultLanguage, kOXAIgnoreCase);
    last.language = Access::GetNumber(*this, key, kLanguageEnglish);
    last.region = this;
    last.changeCount = changeCount;
    return last.language;
}

void OXARegionPreferences::SetDefaultLanguage(OXAUInt32 language_i)
{
    Access::SetNumber(*this, kRegionPreferencesItemName_DefaultLanguage, kLanguageEnglish, language_i);
}

OXAString OXARegionPreferences::GetDefaultWebPageList() const
{
    return Access::GetText(*this, kRegionPreferencesItemName_DefaultWebPageList, OXAString());
}

OXAString OXARegionPreferences::SetDefaultWebPageList(const OXAString& list_i)
{
    // Tabs and line ends count as blanks here: "index.html\r\ndefault.html" is stored as
    // "index.html default.html".
    return Store(*this, kRegionPreferencesItemName_DefaultWebPageList, OXAPreferencesText::NormaliseWordList(list_i));
}

bool OXARegionPreferences::UseDefaultWebPageList() const
{
    return Access::GetSwitch(*this, kRegionPreferencesItemName_UseDefaultWebPageList, false);
}

void OXARegionPreferences::UseDefaultWebPageList(bool use_i)
{
    Access::SetSwitch(*this, kRegionPreferencesItemName_UseDefaultWebPageList, false, use_i);
}

OXAString OXARegionPreferences::GetCustomErrorPage() const
{
    return Access::GetText(*this, kRegionPreferencesItemName_CustomErrorPage, OXAString());
}

OXAString OXARegionPreferences::SetCustomErrorPage(const OXAString& page_i)
{
    // Slashes at the ends are dropped because GetCustomErrorPageFullScriptName puts the region
    // path directly in front of the page.
    return Store(*this, kRegionPreferencesItemName_CustomErrorPage, TrimSpacesAndSlashes(page_i));
}

bool OXARegionPreferences::UseCustomErrorPage() const
{
    return Access::GetSwitch(*this, kRegionPreferencesItemName_UseCustomErrorPage, false);
}

void OXARegionPreferences::UseCustomErrorPage(bool use_i)
{
    Access::SetSwitch(*this, kRegionPreferencesItemName_UseCustomErrorPage, false, use_i);
}

OXAString OXARegionPreferences::GetCustomErrorPageFullScriptName() const
{
    // A missing item gives an empty name, while an item with empty text gives the bare region
    // path. Callers should not take a non-empty result as proof that a page was set.
    const OXAPreferencesItem* item = FindItem(Key(kRegionPreferencesItemName_CustomErrorPage));
    if (!item)
        return OXAString();
    OXAString scriptName(kDefaultRegionPath);
    GetAttribute("path", scriptName);
    OXAString page;
    item->GetValue(page);
    // Joined without a separator: path "/shop/" and page "error.html" give "/shop/error.html".
    return scriptName.Append(page);
}

OXAUInt32 OXARegionPreferences::GetFileUploadMaxSize() const
{
    return Access::GetNumber(*this, kRegionPreferencesItemName_FileUploadMaxSize, 0);
}

void OXARegionPreferences::SetFileUploadMaxSize(OXAUInt32 size_i)
{
    Access::SetNumber(*this, kRegionPreferencesItemName_FileUploadMaxSize, 0, size_i);
}

OXAString OXARegionPreferences::GetFileUploadPath() const
{
    return Access::GetText(*this, kRegionPreferencesItemName_FileUploadPath, OXAString());
}

OXAString OXARegionPreferences::SetFileUploadPath(const OXAString& path_i)
{
    OXAString path(path_i);
    // Brings the path into a form relative to its start and closed by a slash: " /files/in "
    // becomes "files/in/". An empty path, or one of slashes only, stays empty and gets no slash.
    path.Trim(' ', kOXAToEnd);
    path.TrimLeft('/', kOXAToEnd);
    if (path.IsNotEmpty() && !path.EndsWith('/'))
        path.Append('/');
    // One pass would leave ".." of a run of four dots; repeat until none is left.
    while (path.ReplaceAll("..", OXAString('.')) != 0) {
    }
    return Store(*this, kRegionPreferencesItemName_FileUploadPath, path);
}

OXAString OXARegionPreferences::GetFileUploadPatternList() const
{
    return Access::GetText(*this, kRegionPreferencesItemName_FileUploadPatternList, OXAString());
}

OXAString OXARegionPreferences::SetFileUploadPatternList(const OXAString& list_i)
{
    return Store(*this, kRegionPreferencesItemName_FileUploadPatternList, NormaliseUploadList(list_i));
}

OXAString OXARegionPreferences::GetFileUploadIPList() const
{
    return Access::GetText(*this, kRegionPreferencesItemName_FileUploadIPList, OXAString());
}

OXAString OXARegionPreferences::SetFileUploadIPList(const OXAString& list_i)
{
    return Store(*this, kRegionPreferencesItemName_FileUploadIPList, NormaliseUploadList(list_i));
}

OXAString OXARegionPreferences::GetODBCDatabaseName() const
{
    return Access::GetText(*this, kRegionPreferencesItemName_ODBCDatabaseName, OXAString());
}

OXAString OXARegionPreferences::SetODBCDatabaseName(const OXAString& name_i)
{
    return Store(*this, kRegionPreferencesItemName_ODBCDatabaseName, TrimSpacesAndSlashes(name_i));
}

OXAString OXARegionPreferences::GetODBCUsername() const
{
    return Access::GetText(*this, kRegionPreferencesItemName_ODBCUsername, OXAString());
}

OXAString OXARegionPreferences::SetODBCUsername(const OXAString& name_i)
{
    return Store(*this, kRegionPreferencesItemName_ODBCUsername, TrimSpacesAndSlashes(name_i));
}

OXAString OXARegionPreferences::GetODBCPassword() const
{
    const OXAString stored = Access::GetText(*this, kRegionPreferencesItemName_ODBCPassword, OXAString());
    OXAString password(stored);
    // Decipher writes to its output only on success. Stored text that it does not accept, such as
    // an empty one, is therefore returned unchanged.
    OXAStoredSecret::Decipher(stored, password);
    return password;
}

OXAString OXARegionPreferences::SetODBCPassword(const OXAString& password_i)
{
    // Unlike the other text setters this one returns something different from what it stored: the
    // trimmed password in clear, while the item holds the enciphered text.
    const OXAString password = TrimSpacesAndSlashes(password_i);
    Access::SetText(*this, kRegionPreferencesItemName_ODBCPassword, OXAString(), OXAStoredSecret::Encipher(password));
    return password;
}

bool OXARegionPreferences::UseODBC() const
{
    return Access::GetSwitch(*this, kRegionPreferencesItemName_UseODBC, false);
}

void OXARegionPreferences::UseODBC(bool use_i)
{
    Access::SetSwitch(*this, kRegionPreferencesItemName_UseODBC, false, use_i);
}

OXAModuleRegionPreferences OXARegionPreferences::GetModulePreferences(const OXAString& moduleName_i)
{
    // The container is dereferenced without a test, so GetModuleContainer has to deliver one for
    // the given module; the overload with a key relies on the same.
    return OXAModuleRegionPreferences(*OXAModuleDomainPreferences::GetModuleContainer(*this, moduleName_i));
}

OXAModuleRegionPreferences OXARegionPreferences::GetModulePreferences(const OXAModuleDomainPreferences::Key& key_i)
{
    return OXAModuleRegionPreferences(*OXAModuleDomainPreferences::GetModuleContainer(*this, key_i));
}
