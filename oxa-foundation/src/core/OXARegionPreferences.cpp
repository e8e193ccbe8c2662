/*
 * Holds the settings of one region, a path inside a domain, as items of a preferences container.
 * Getters return a fixed default for an absent item, and text setters first bring their input into
 * a normal form, then store it and return it so that the caller can show what was kept. The
 * attaching constructor adds one item and joins the parent container, while the Detached one does
 * neither. Module settings of the region live in nested containers reached through
 * GetModulePreferences.
 */
#include "OXARegionPreferences.h"

#include "OXAPreferencesText.h"
#include "OXARegionPreferencesContainer.h"
#include "OXAStoredSecret.h"

#include <typeinfo>

namespace {

OXAStringID Key(const char* key_i)
{
    return OXAStringID(key_i, kOXAIgnoreCase);
}

// Spaces, then "/" off both ends: names that sit below the region.
OXAString TrimSpacesAndSlashes(const OXAString& text_i)
{
    OXAString text(text_i);
    text.Trim(' ', kOXAToEnd);
    text.Trim('/', kOXAToEnd);
    return text;
}

// Turns a list typed one entry per line into a single line with separators. "*.gif", CR LF,
// "*.jpg", LF first becomes "*.gif", CR, "*.jpg", CR, then loses the last CR, and ends as the two
// patterns with one separator between them.
OXAString NormaliseUploadList(const OXAString& list_i)
{
    OXAString list(list_i);
    list.ReplaceAll('\t', OXAString(' '));
    // Must run before the single LF is replaced: otherwise each CR LF would become two CRs and so
    // two separators.
    list.ReplaceAll("\r\n", OXAString('\r'));
    list.ReplaceAll('\n', OXAString('\r'));
    // Trimming before the separators go in keeps blank first and last lines from leaving a
    // separator at either end. Blank lines in the middle still give separators in a row.
    list.Trim(" \r", kOXAToEnd);
    list.ReplaceAll('\r', OXAString(OXARegionPreferences::kUploadListSeparator));
    return list;
}

} // namespace

OXARegionPreferences::OXARegionPreferences(OXARegionPreferencesContainer& parent_io, const OXAString& path_i)
    : OXAPreferencesContainer(kRegionPreferencesContainerName, GetAttributesList(path_i))
{
    // Added only for regions made by this constructor. ShowUnprocessedOXATags changes the item
    // only where it exists, so a region without it keeps reading as false.
    AddItem(kRegionPreferencesItemName_ShowUnprocessedTags, false);
    OXAPreferencesContainer* self = this;
    parent_io.AddContainer(self);
}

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

// Null is ruled out before typeid, which would throw on it. Only an object of exactly this class
// passes, so the cast is valid; the const is dropped, and the caller gets a changeable region even
// from a const container.
OXARegionPreferences* OXARegionPreferences::FromContainer(const OXAPreferencesContainer* container_i)
{
    if (!container_i || typeid(*container_i) != typeid(OXARegionPreferences))
        return nullptr;
    return static_cast<OXARegionPreferences*>(const_cast<OXAPreferencesContainer*>(container_i));
}

OXAString OXARegionPreferences::GetAttributesList(const OXAString& path_i)
{
    OXAString attributes("path=\"");
    attributes.Append(path_i).Append('"');
    return attributes;
}

// Reads the path back from the attribute that GetAttributesList wrote when the region was made.
OXAString OXARegionPreferences::GetRegionPath() const
{
    OXAString path;
    GetAttribute("path", path);
    return path;
}

OXAString OXARegionPreferences::GetText(const char* key_i) const
{
    OXAString text;
    if (const OXAPreferencesItem* item = FindItem(Key(key_i)))
        item->GetValue(text);
    return text;
}

// Returns the text just stored. Setters that normalise their input pass this on, so a caller sees
// the cleaned value and not what was typed.
OXAString OXARegionPreferences::SetText(const char* key_i, const OXAString& text_i)
{
    GetItem(Key(key_i), OXAString())->SetValue(text_i);
    return text_i;
}

bool OXARegionPreferences::GetSwitch(const char* key_i) const
{
    bool value = false;
    if (const OXAPreferencesItem* item = FindItem(Key(key_i)))
        item->GetValue(value);
    return value;
}

void OXARegionPreferences::SetSwitch(const char* key_i, bool value_i)
{
    GetItem(Key(key_i), false)->SetValue(value_i);
}

OXAUInt32 OXARegionPreferences::GetNumber(const char* key_i, OXAUInt32 default_i) const
{
    OXAUInt32 value = default_i;
    if (const OXAPreferencesItem* item = FindItem(Key(key_i)))
        item->GetValue(value);
    return value;
}

void OXARegionPreferences::SetNumber(const char* key_i, OXAUInt32 default_i, OXAUInt32 value_i)
{
    GetItem(Key(key_i), default_i)->SetValue(value_i);
}

bool OXARegionPreferences::ShowUnprocessedOXATags() const
{
    return GetSwitch(kRegionPreferencesItemName_ShowUnprocessedTags);
}

void OXARegionPreferences::ShowUnprocessedOXATags(const bool& show_i)
{
    // A region read from a file without the item keeps it absent.
    if (OXAPreferencesItem* item = FindItem(Key(kRegionPreferencesItemName_ShowUnprocessedTags)))
        item->SetValue(show_i);
}

// Unlike the plain getters this goes through GetItem, which takes a default, so it is not const.
bool OXARegionPreferences::DebugEmbeddedOXATags()
{
    bool debug = false;
    GetItem(Key(kRegionPreferencesItemName_DebugEmbeddedTags), false)->GetValue(debug);
    return debug;
}

void OXARegionPreferences::DebugEmbeddedOXATags(const bool& debug_i)
{
    SetSwitch(kRegionPreferencesItemName_DebugEmbeddedTags, debug_i);
}

// English is the default for reading and writing alike, so a region without the item behaves as an
// English one.
OXAUInt32 OXARegionPreferences::GetDefaultLanguage() const
{
    return GetNumber(kRegionPreferencesItemName_DefaultLanguage, kLanguageEnglish);
}

void OXARegionPreferences::SetDefaultLanguage(OXAUInt32 language_i)
{
    SetNumber(kRegionPreferencesItemName_DefaultLanguage, kLanguageEnglish, language_i);
}

OXAString OXARegionPreferences::GetDefaultWebPageList() const
{
    return GetText(kRegionPreferencesItemName_DefaultWebPageList);
}

// Line breaks and tabs count as blanks here, so a list typed one page per line is stored as names
// with single spaces between them.
OXAString OXARegionPreferences::SetDefaultWebPageList(const OXAString& list_i)
{
    return SetText(kRegionPreferencesItemName_DefaultWebPageList, OXAPreferencesText::NormaliseWordList(list_i));
}

bool OXARegionPreferences::UseDefaultWebPageList() const
{
    return GetSwitch(kRegionPreferencesItemName_UseDefaultWebPageList);
}

void OXARegionPreferences::UseDefaultWebPageList(bool use_i)
{
    SetSwitch(kRegionPreferencesItemName_UseDefaultWebPageList, use_i);
}

OXAString OXARegionPreferences::GetCustomErrorPage() const
{
    return GetText(kRegionPreferencesItemName_CustomErrorPage);
}

// The page name is kept without slashes at its ends because GetCustomErrorPageFullScriptName puts
// it straight behind the region path.
OXAString OXARegionPreferences::SetCustomErrorPage(const OXAString& page_i)
{
    return SetText(kRegionPreferencesItemName_CustomErrorPage, TrimSpacesAndSlashes(page_i));
}

bool OXARegionPreferences::UseCustomErrorPage() const
{
    return GetSwitch(kRegionPreferencesItemName_UseCustomErrorPage);
}

void OXARegionPreferences::UseCustomErrorPage(bool use_i)
{
    SetSwitch(kRegionPreferencesItemName_UseCustomErrorPage, use_i);
}

// Joins region path and page without adding a slash: "/shop/" and "error.html" give
// "/shop/error.html", so the path must bring its own closing slash. Without a stored page the
// result is empty, not the bare path.
OXAString OXARegionPreferences::GetCustomErrorPageFullScriptName() const
{
    const OXAPreferencesItem* item = FindItem(Key(kRegionPreferencesItemName_CustomErrorPage));
    if (!item)
        return OXAString();
    // Preset for a region that has no path attribute to read.
    OXAString scriptName(kDefaultRegionPath);
    GetAttribute("path", scriptName);
    OXAString page;
    item->GetValue(page);
    return scriptName.Append(page);
}

OXAUInt32 OXARegionPreferences::GetFileUploadMaxSize() const
{
    return GetNumber(kRegionPreferencesItemName_FileUploadMaxSize, 0);
}

void OXARegionPreferences::SetFileUploadMaxSize(OXAUInt32 size_i)
{
    SetNumber(kRegionPreferencesItemName_FileUploadMaxSize, 0, size_i);
}

OXAString OXARegionPreferences::GetFileUploadPath() const
{
    return GetText(kRegionPreferencesItemName_FileUploadPath);
}

// Stores a relative folder that ends in a slash. "/uploads" becomes "uploads/", and "/a/../b"
// becomes "a/./b/" once the double dots are reduced. An input of only spaces or slashes ends up
// empty and gets no slash, so it stays recognisable as not set.
OXAString OXARegionPreferences::SetFileUploadPath(const OXAString& path_i)
{
    OXAString path(path_i);
    path.Trim(' ', kOXAToEnd);
    path.TrimLeft('/', kOXAToEnd);
    if (path.IsNotEmpty() && !path.EndsWith('/'))
        path.Append('/');
    // One pass would leave ".." of a run of four dots; repeat until none is left.
    while (path.ReplaceAll("..", OXAString('.')) != 0) {
    }
    return SetText(kRegionPreferencesItemName_FileUploadPath, path);
}

OXAString OXARegionPreferences::GetFileUploadPatternList() const
{
    return GetText(kRegionPreferencesItemName_FileUploadPatternList);
}

OXAString OXARegionPreferences::SetFileUploadPatternList(const OXAString& list_i)
{
    return SetText(kRegionPreferencesItemName_FileUploadPatternList, NormaliseUploadList(list_i));
}

OXAString OXARegionPreferences::GetFileUploadIPList() const
{
    return GetText(kRegionPreferencesItemName_FileUploadIPList);
}

// Follows the same line-to-separator rules as the pattern list.
OXAString OXARegionPreferences::SetFileUploadIPList(const OXAString& list_i)
{
    return SetText(kRegionPreferencesItemName_FileUploadIPList, NormaliseUploadList(list_i));
}

OXAString OXARegionPreferences::GetODBCDatabaseName() const
{
    return GetText(kRegionPreferencesItemName_ODBCDatabaseName);
}

OXAString OXARegionPreferences::SetODBCDatabaseName(const OXAString& name_i)
{
    return SetText(kRegionPreferencesItemName_ODBCDatabaseName, TrimSpacesAndSlashes(name_i));
}

OXAString OXARegionPreferences::GetODBCUsername() const
{
    return GetText(kRegionPreferencesItemName_ODBCUsername);
}

OXAString OXARegionPreferences::SetODBCUsername(const OXAString& name_i)
{
    return SetText(kRegionPreferencesItemName_ODBCUsername, TrimSpacesAndSlashes(name_i));
}

// Starts from the stored text, so if Decipher leaves the output alone, the caller gets the value
// as it was stored. The result of Decipher is not looked at, so a caller cannot tell that case
// apart.
OXAString OXARegionPreferences::GetODBCPassword() const
{
    const OXAString stored = GetText(kRegionPreferencesItemName_ODBCPassword);
    OXAString password(stored);
    OXAStoredSecret::Decipher(stored, password);
    return password;
}

// Returns the trimmed plain password, unlike the other text setters, because the return value of
// SetText would be the enciphered form. Spaces and slashes at the ends are not kept: "/abc/" is
// stored as "abc".
OXAString OXARegionPreferences::SetODBCPassword(const OXAString& password_i)
{
    const OXAString password = TrimSpacesAndSlashes(password_i);
    SetText(kRegionPreferencesItemName_ODBCPassword, OXAStoredSecret::Encipher(password));
    return password;
}

bool OXARegionPreferences::UseODBC() const
{
    return GetSwitch(kRegionPreferencesItemName_UseODBC);
}

void OXARegionPreferences::UseODBC(bool use_i)
{
    SetSwitch(kRegionPreferencesItemName_UseODBC, use_i);
}

// Looks up the module's container below this region and makes it if needed, so even a call meant
// only for reading can add an empty container to the preferences.
OXAModuleRegionPreferences OXARegionPreferences::GetModulePreferences(const OXAString& moduleName_i)
{
    return OXAModuleRegionPreferences(*OXAModuleDomainPreferences::GetModuleContainer(*this, moduleName_i));
}
