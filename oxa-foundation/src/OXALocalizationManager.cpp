/*
 * Keeps translated texts in an unbalanced binary search tree keyed by string identifier, with one
 * node per identifier holding an English, a French and a Spanish text. Both RegisterString
 * overloads lead to AddNode, which fills an existing node or hangs a new one on the link where its
 * search ended; Find follows the same order to read one language back. GetString builds on Find:
 * it falls back to English if asked, puts the caller's texts in place of the numbered placeholders
 * and warns about those that remain. The manager owns the tree through myRoot, and deleting the
 * root frees the whole of it.
 */
#include "OXALocalizationManager.h"

#include "OXADebug.h"

#include <initializer_list>
#include <memory>

const char kStringPlaceholder1[] = "__1__";
const char kStringPlaceholder2[] = "__2__";
const char kStringPlaceholder3[] = "__3__";
const char kStringPlaceholder4[] = "__4__";
const char kStringPlaceholder5[] = "__5__";
const char kStringPlaceholder6[] = "__6__";
const char kStringPlaceholder7[] = "__7__";
const char kStringPlaceholder8[] = "__8__";
const char kStringPlaceholder9[] = "__9__";

namespace {

// Entry i belongs to text argument i + 1 of GetString and to the warning at the same index below,
// so the three orders must stay the same.
const char* const kPlaceholders[] = {kStringPlaceholder1, kStringPlaceholder2, kStringPlaceholder3,
                                     kStringPlaceholder4, kStringPlaceholder5, kStringPlaceholder6,
                                     kStringPlaceholder7, kStringPlaceholder8, kStringPlaceholder9};

const char* const kPlaceholderWarnings[] = {
    "localizedString.Contains(kStringPlaceholder1)", "localizedString.Contains(kStringPlaceholder2)",
    "localizedString.Contains(kStringPlaceholder3)", "localizedString.Contains(kStringPlaceholder4)",
    "localizedString.Contains(kStringPlaceholder5)", "localizedString.Contains(kStringPlaceholder6)",
    "localizedString.Contains(kStringPlaceholder7)", "localizedString.Contains(kStringPlaceholder8)",
    "localizedString.Contains(kStringPlaceholder9)"};

} // namespace

// ---------------------------------------------------------------------------
// OXALocalizedStringNode

OXALocalizedStringNode::OXALocalizedStringNode(OXAUInt32 stringID_i, OXALocalizedStringNode* parent_i,
                                               OXALocalizedStringNode* lowerChild_i,
                                               OXALocalizedStringNode* higherChild_i)
    : myStringID(stringID_i), myParent(parent_i), myLowerChild(lowerChild_i), myHigherChild(higherChild_i)
{
}

OXALocalizedStringNode::~OXALocalizedStringNode()
{
    // Lower subtree, then higher, without recursion (a table registered in
    // identifier order is one long chain): rotating each lower child up
    // flattens a subtree into a chain of higher children, freed one by one.
    for (OXALocalizedStringNode* node : {myLowerChild, myHigherChild}) {
        while (node != nullptr) {
            // Example: for node 5 with lower child 3, whose higher child is 4, the 4 moves under
            // 5, 5 becomes the higher child of 3, and the walk goes on from 3. Parent links are
            // not kept up, since nothing reads them during the teardown.
            if (OXALocalizedStringNode* lower = node->myLowerChild) {
                node->myLowerChild = lower->myHigherChild;
                lower->myHigherChild = node;
                node = lower;
            } else {
                OXALocalizedStringNode* higher = node->myHigherChild;
                // The node must have no children when it is deleted, or its own destructor would
                // free the chain this loop still walks.
                node->myHigherChild = nullptr;
                delete node;
                node = higher;
            }
        }
    }
}

// A language without a text member gives null, which SetString ignores and GetString answers with
// an empty string.
OXAString* OXALocalizedStringNode::GetSlot(unsigned long language_i)
{
    switch (language_i) {
    case kOXALanguageEnglish:
        return &myEnglishString;
    case kOXALanguageFrench:
        return &myFrenchString;
    case kOXALanguageSpanish:
        return &mySpanishString;
    default:
        return nullptr;
    }
}

void OXALocalizedStringNode::SetString(unsigned long language_i, const OXAString& text_i)
{
    if (OXAString* slot = GetSlot(language_i))
        *slot = text_i;
}

OXAString OXALocalizedStringNode::GetString(unsigned long language_i) const
{
    if (const OXAString* slot = const_cast<OXALocalizedStringNode*>(this)->GetSlot(language_i))
        return *slot;
    return OXAString();
}

// ---------------------------------------------------------------------------
// OXALocalizationManager

OXALocalizationManager::~OXALocalizationManager()
{
    UnregisterAllStrings();
}

bool OXALocalizationManager::UnregisterAllStrings()
{
    // Deleting a null root does nothing, so an empty tree needs no test. The reset keeps the
    // destructor from freeing the same tree again after an explicit call.
    delete myRoot;
    myRoot = nullptr;
    myStringCount = 0;
    return true;
}

OXALocalizedStringNode* OXALocalizationManager::FindNode(OXAUInt32 stringID_i) const
{
    OXALocalizedStringNode* node = myRoot;
    while (node != nullptr && node->myStringID != stringID_i)
        node = stringID_i < node->myStringID ? node->myLowerChild : node->myHigherChild;
    return node;
}

bool OXALocalizationManager::AddNode(OXAUInt32 stringID_i, unsigned long language_i, const OXAString& text_i)
{
    OXALocalizedStringNode* parent = nullptr;
    // link points at the pointer to be filled, be it myRoot or a child member, so the first node
    // needs no case of its own.
    OXALocalizedStringNode** link = &myRoot;
    while (*link != nullptr) {
        if ((*link)->myStringID == stringID_i) {
            (*link)->SetString(language_i, text_i);
            return true;
        }
        parent = *link;
        link = stringID_i < parent->myStringID ? &parent->myLowerChild : &parent->myHigherChild;
    }
    // Linked only once complete: an allocation failure leaves the tree as it was.
    std::unique_ptr<OXALocalizedStringNode> node(new OXALocalizedStringNode(stringID_i, parent, nullptr, nullptr));
    node->SetString(language_i, text_i);
    *link = node.release();
    // Counts identifiers, not texts: adding French to an identifier that already has English
    // returns earlier and leaves the count alone.
    ++myStringCount;
    return true;
}

bool OXALocalizationManager::RegisterString(const OXAStringID& stringID_i, unsigned long language_i,
                                            const OXAString& text_i)
{
    return AddNode(stringID_i.GetID(), language_i, text_i);
}

bool OXALocalizationManager::RegisterString(OXAUInt32 stringID_i, unsigned long language_i, const OXAString& text_i)
{
    return AddNode(stringID_i, language_i, text_i);
}

OXAString OXALocalizationManager::Find(OXAUInt32 stringID_i, unsigned long language_i) const
{
    const OXALocalizedStringNode* node = FindNode(stringID_i);
    return node != nullptr ? node->GetString(language_i) : OXAString();
}

OXAString OXALocalizationManager::GetString(OXAUInt32 stringID_i, unsigned long language_i, bool englishFallback_i,
                                            const char* text1_i, const char* text2_i, const char* text3_i,
                                            const char* text4_i, const char* text5_i, const char* text6_i,
                                            const char* text7_i, const char* text8_i, const char* text9_i) const
{
    if (myRoot == nullptr)
        return OXAString();
    OXAString localizedString = Find(stringID_i, language_i);
    // An empty result may mean an unknown identifier, a language without a text or a text
    // registered as empty; all of these take the English text when the fallback is asked for.
    if (localizedString.IsEmpty() && englishFallback_i)
        localizedString = Find(stringID_i, kOXALanguageEnglish);

    const char* const texts[] = {text1_i, text2_i, text3_i, text4_i, text5_i, text6_i, text7_i, text8_i, text9_i};
    // The replacements run in ascending order on the same string, so a text put in for __1__ that
    // itself contains __2__ has that part replaced in the next round. A null text leaves its
    // placeholder standing.
    for (int index = 0; index < 9; ++index) {
        if (texts[index] != nullptr)
            localizedString.ReplaceAll(kPlaceholders[index], OXAString(texts[index]), kOXAIgnoreCase);
    }
    // Done after all replacements, so it also reports a placeholder brought in by a later text,
    // such as __1__ inside the text for __5__.
    for (int index = 0; index < 9; ++index) {
        if (localizedString.Contains(kPlaceholders[index], kOXAIgnoreCase))
            OXA_STATE_WARNING(kPlaceholderWarnings[index]);
    }
    return localizedString;
}

OXAString OXALocalizationManager::GetString(const OXAStringID& stringID_i, unsigned long language_i,
                                            bool englishFallback_i, const char* text1_i, const char* text2_i,
                                            const char* text3_i, const char* text4_i, const char* text5_i,
                                            const char* text6_i, const char* text7_i, const char* text8_i,
                                            const char* text9_i) const
{
    return GetString(stringID_i.GetID(), language_i, englishFallback_i, text1_i, text2_i, text3_i, text4_i,
                     text5_i, text6_i, text7_i, text8_i, text9_i);
}
