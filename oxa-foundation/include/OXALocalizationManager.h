// OXALocalizationManager: an in-memory table from a 32-bit string identifier
// to up to three texts, one per language (English, French, Spanish), with an
// English fallback and nine placeholders "__1__" to "__9__" filled on read.
//
// The table is an unbalanced binary search tree of OXALocalizedStringNode,
// ordered by identifier as an unsigned number; its shape follows the order of
// registration. It is filled when its owner loads and only read afterwards.
//
// Languages are the numbers a region's "defaultLanguage" preference holds;
// any other number has no slot: a text stored under it is dropped and a text
// read under it is empty.
//
// Failures: nothing is reported. A missing identifier or an unset slot reads
// as the empty text; a placeholder left in a returned text writes one state
// warning per placeholder to standard error and the text is returned anyway.
//
// Thread safety: none; write only while nothing reads (load and unload).
#ifndef OXALOCALIZATIONMANAGER_H
#define OXALOCALIZATIONMANAGER_H

#include "OXAObject.h"
#include "OXAString.h"
#include "OXAStringID.h"
#include "OXATypes.h"

constexpr unsigned long kOXALanguageEnglish = 0x01000000u;
constexpr unsigned long kOXALanguageFrench = 0x02000000u;
constexpr unsigned long kOXALanguageSpanish = 0x03000000u;

// The placeholders of a localized text, in the order of GetString's texts.
extern const char kStringPlaceholder1[]; // "__1__"
extern const char kStringPlaceholder2[];
extern const char kStringPlaceholder3[];
extern const char kStringPlaceholder4[];
extern const char kStringPlaceholder5[];
extern const char kStringPlaceholder6[];
extern const char kStringPlaceholder7[];
extern const char kStringPlaceholder8[];
extern const char kStringPlaceholder9[]; // "__9__"

class OXALocalizedStringNode : public OXAObject
{
public:
    // The three texts start empty. The node owns its children.
    OXALocalizedStringNode(OXAUInt32 stringID_i, OXALocalizedStringNode* parent_i,
                           OXALocalizedStringNode* lowerChild_i, OXALocalizedStringNode* higherChild_i);
    // Destroys the lower subtree, then the higher one.
    ~OXALocalizedStringNode() override;
    OXALocalizedStringNode(const OXALocalizedStringNode&) = delete;
    OXALocalizedStringNode& operator=(const OXALocalizedStringNode&) = delete;

    OXAUInt32 GetStringID() const { return myStringID; }
    // The node this one hangs from; null for the root.
    const OXALocalizedStringNode* GetParent() const { return myParent; }
    // A language without a slot changes nothing / reads empty.
    void SetString(unsigned long language_i, const OXAString& text_i);
    OXAString GetString(unsigned long language_i) const;

private:
    friend class OXALocalizationManager;

    OXAString* GetSlot(unsigned long language_i);

    OXAUInt32 myStringID;
    OXAString myEnglishString;
    OXAString myFrenchString;
    OXAString mySpanishString;
    OXALocalizedStringNode* myParent;
    OXALocalizedStringNode* myLowerChild;
    OXALocalizedStringNode* myHigherChild;
};

class OXALocalizationManager : public OXAObject
{
public:
    OXALocalizationManager() = default;
    ~OXALocalizationManager() override;
    OXALocalizationManager(const OXALocalizationManager&) = delete;
    OXALocalizationManager& operator=(const OXALocalizationManager&) = delete;

    // The number of distinct identifiers registered.
    OXAUInt32 GetStringCount() const { return myStringCount; }
    // Empties the table; true.
    bool UnregisterAllStrings();

    OXALocalizedStringNode* FindNode(OXAUInt32 stringID_i) const;
    // Stores the text in the identifier's slot for the language, making the
    // node when the identifier is new (even for a language without a slot);
    // true.
    bool AddNode(OXAUInt32 stringID_i, unsigned long language_i, const OXAString& text_i);
    bool RegisterString(const OXAStringID& stringID_i, unsigned long language_i, const OXAString& text_i);
    bool RegisterString(OXAUInt32 stringID_i, unsigned long language_i, const OXAString& text_i);

    // The stored text; empty when the identifier, the slot or the text is
    // missing.
    OXAString Find(OXAUInt32 stringID_i, unsigned long language_i) const;

    // The text for the language (English when it is empty and the fallback is
    // asked for), each placeholder "__N__" (any letter case) replaced by the
    // non-null text N, in order 1 to 9. An empty table gives the empty text
    // at once.
    OXAString GetString(OXAUInt32 stringID_i, unsigned long language_i, bool englishFallback_i,
                        const char* text1_i = nullptr, const char* text2_i = nullptr,
                        const char* text3_i = nullptr, const char* text4_i = nullptr,
                        const char* text5_i = nullptr, const char* text6_i = nullptr,
                        const char* text7_i = nullptr, const char* text8_i = nullptr,
                        const char* text9_i = nullptr) const;
    OXAString GetString(const OXAStringID& stringID_i, unsigned long language_i, bool englishFallback_i,
                        const char* text1_i = nullptr, const char* text2_i = nullptr,
                        const char* text3_i = nullptr, const char* text4_i = nullptr,
                        const char* text5_i = nullptr, const char* text6_i = nullptr,
                        const char* text7_i = nullptr, const char* text8_i = nullptr,
                        const char* text9_i = nullptr) const;

private:
    OXALocalizedStringNode* myRoot = nullptr;
    OXAUInt32 myStringCount = 0;
};

#endif
