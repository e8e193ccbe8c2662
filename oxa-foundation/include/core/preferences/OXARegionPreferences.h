// One region of a domain: the container "region" with the attribute
// path="<path>", holding the region's page-processing, upload and ODBC
// settings and its modules' containers.
//
// Every item is looked up by key with letter case ignored; an absent item
// reads as the default noted below and is created by its setter. Text setters
// normalise a copy, store it and give it back.
//
// The ODBC password is stored through the text cipher (OXAStoredSecret); a
// stored text that does not decipher is an older file's plain password and
// reads as it is.
//
// The region's database folder is kept in memory only (the container's
// memory-only text): never written, never copied.
//
// Owned by its domain's regions container (OXARegionPreferencesContainer);
// references stay valid until the region is removed or its domain goes.
// Thread safety: as for the tree (see OXAPreferencesContainer).
#ifndef OXAREGIONPREFERENCES_H
#define OXAREGIONPREFERENCES_H

#include "OXAModuleRegionPreferences.h"
#include "OXAPreferencesContainer.h"

#include <atomic>

class OXARegionPreferencesContainer;

class OXARegionPreferences : private OXAPreferencesContainer
{
public:
    static constexpr char kRegionPreferencesContainerName[] = "region";
    static constexpr char kRegionPathDelimiter[] = "/";
    static constexpr char kDefaultRegionPath[] = "/";

    static constexpr char kRegionPreferencesItemName_ShowUnprocessedTags[] = "showUnprocessedTags";
    static constexpr char kRegionPreferencesItemName_DebugEmbeddedTags[] = "debugEmbeddedTags";
    static constexpr char kRegionPreferencesItemName_DefaultLanguage[] = "defaultLanguage";
    static constexpr char kRegionPreferencesItemName_DefaultWebPageList[] = "defaultWebPageList";
    static constexpr char kRegionPreferencesItemName_UseDefaultWebPageList[] = "useDefaultWebPageList";
    static constexpr char kRegionPreferencesItemName_CustomErrorPage[] = "customErrorPage";
    static constexpr char kRegionPreferencesItemName_UseCustomErrorPage[] = "useCustomErrorPage";
    static constexpr char kRegionPreferencesItemName_FileUploadMaxSize[] = "fileUploadMaxSize";
    static constexpr char kRegionPreferencesItemName_FileUploadPath[] = "fileUploadPath";
    static constexpr char kRegionPreferencesItemName_FileUploadPatternList[] = "fileUploadPatterns";
    static constexpr char kRegionPreferencesItemName_FileUploadIPList[] = "fileUploadIPs";
    static constexpr char kRegionPreferencesItemName_ODBCDatabaseName[] = "ODBCDatabaseName";
    static constexpr char kRegionPreferencesItemName_ODBCUsername[] = "ODBCUsername";
    static constexpr char kRegionPreferencesItemName_ODBCPassword[] = "ODBCPassword";
    static constexpr char kRegionPreferencesItemName_UseODBC[] = "useODBC";

    // Language codes of "defaultLanguage".
    static constexpr OXAUInt32 kLanguageEnglish = 0x1000000;
    static constexpr OXAUInt32 kLanguageFrench = 0x2000000;
    static constexpr OXAUInt32 kLanguageSpanish = 0x3000000;

    // The separator that joins the entries of the two upload lists.
    static constexpr char kUploadListSeparator[] = " ||| ";

    // Builds the region with "showUnprocessedTags" ("no") and appends it to
    // the regions container (which does not map it: AddRegion does).
    OXARegionPreferences(OXARegionPreferencesContainer& parent_io, const OXAString& path_i);
    ~OXARegionPreferences() override;

    // Deep copy of items and module containers; the target keeps its path and
    // its database folder.
    OXARegionPreferences& operator=(const OXARegionPreferences& other_i);

    // path="<path>"
    static OXAString GetAttributesList(const OXAString& path_i);
    // The "path" attribute; empty when it cannot be read.
    OXAString GetRegionPath() const;

    // "showUnprocessedTags": no. The setter changes only an existing item.
    bool ShowUnprocessedOXATags() const;
    void ShowUnprocessedOXATags(const bool& show_i);
    // "debugEmbeddedTags": no; reading creates the item.
    bool DebugEmbeddedOXATags();
    // The same value, read without adding the item.
    bool IsDebuggingEmbeddedOXATags() const;
    void DebugEmbeddedOXATags(const bool& debug_i);

    // "defaultLanguage": English.
    OXAUInt32 GetDefaultLanguage() const;
    void SetDefaultLanguage(OXAUInt32 language_i);

    // "defaultWebPageList": page names separated by single spaces (TAB, CR and
    // LF become spaces, runs of spaces one).
    OXAString GetDefaultWebPageList() const;
    OXAString SetDefaultWebPageList(const OXAString& list_i);
    bool UseDefaultWebPageList() const;
    void UseDefaultWebPageList(bool use_i);

    // "customErrorPage", relative to the region: spaces, then "/" trimmed from
    // both ends.
    OXAString GetCustomErrorPage() const;
    OXAString SetCustomErrorPage(const OXAString& page_i);
    bool UseCustomErrorPage() const;
    void UseCustomErrorPage(bool use_i);
    // The region's path followed by the page; empty when no page was set.
    OXAString GetCustomErrorPageFullScriptName() const;

    // "fileUploadMaxSize": 0.
    OXAUInt32 GetFileUploadMaxSize() const;
    void SetFileUploadMaxSize(OXAUInt32 size_i);
    // "fileUploadPath", a folder within the region: spaces trimmed from both
    // ends and "/" from the start; a non-empty path ends with "/"; every run
    // of dots becomes one dot, so no ".." segment is ever stored.
    OXAString GetFileUploadPath() const;
    OXAString SetFileUploadPath(const OXAString& path_i);
    // "fileUploadPatterns" and "fileUploadIPs": one entry per line of the
    // text (CR LF, CR or LF), TAB read as a space, blank lines at either end
    // dropped, entries joined by kUploadListSeparator.
    OXAString GetFileUploadPatternList() const;
    OXAString SetFileUploadPatternList(const OXAString& list_i);
    OXAString GetFileUploadIPList() const;
    OXAString SetFileUploadIPList(const OXAString& list_i);

    // ODBC connection data: spaces, then "/" trimmed from both ends.
    OXAString GetODBCDatabaseName() const;
    OXAString SetODBCDatabaseName(const OXAString& name_i);
    OXAString GetODBCUsername() const;
    OXAString SetODBCUsername(const OXAString& name_i);
    // Stored enciphered; gives the normalised password in clear.
    OXAString GetODBCPassword() const;
    OXAString SetODBCPassword(const OXAString& password_i);
    bool UseODBC() const;
    void UseODBC(bool use_i);

    // The region's database folder, in memory only (empty until set).
    OXAString GetRegionDatabasePath() const { return GetMemoryOnlyText(); }
    void SetRegionDatabasePath(const OXAString& path_i) { SetMemoryOnlyText(path_i); }

    // The module's container in this region, made on first use.
    OXAModuleRegionPreferences GetModulePreferences(const OXAString& moduleName_i);
    // The same with the lookup's identifiers made once.
    OXAModuleRegionPreferences GetModulePreferences(const OXAModuleDomainPreferences::Key& key_i);

private:
    friend class OXARegionPreferencesContainer;

    struct Detached {};
    // Not yet in a parent and without items; for converting a plain container.
    OXARegionPreferences(Detached, const OXAString& name_i, const OXAString& attributes_i);

    // The container as this class, or null when it is another class.
    static OXARegionPreferences* FromContainer(const OXAPreferencesContainer* container_i);
    OXAPreferencesContainer& AsContainer() { return *this; }
    const OXAPreferencesContainer& AsContainer() const { return *this; }

    // IsDebuggingEmbeddedOXATags's answer in bit 0, above it the tree's
    // change count it was read at, plus one (0: none yet): one word that
    // every thread reads and replaces whole.
    mutable std::atomic<OXAUInt64> myDebuggingEmbeddedTags{0};
};

#endif
