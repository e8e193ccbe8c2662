// The list rules, the small helpers the client pages share, and the
// personality and signature pages and steps.
#include "EmailClientPersonalities.h"

#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"

#include <cmath>
#include <initializer_list>
#include <vector>

// Keeps personalities and signatures as parallel text lists in fields of the current database
// record, where one number picks the matching item in every list of a set. This separator divides
// the items: "a__,__b" is item 0 "a" and item 1 "b". Pages split a list into radio buttons that
// post an item number; the steps read that number back, change the lists that belong together,
// then update the record. Text bound for a list goes through EmailClient_ListItemText first, since
// a separator inside it would renumber the items after it.
const char kEmailClientListSeparator[] = "__,__";
const char kEmailClientSkinPlaceholder_Prefix[] = "&oxaEmailClient";
const char kEmailClientSkinPlaceholder_Suffix[] = ";";

namespace {

// The action code travels in the button's name because a browser posts only the submit button that
// was pressed, and its value is taken up by the visible label.
const char kButtonNamePrefix[] = "1oxaEmailClientAction=";
// sizeof counts the closing NUL, hence the 1 taken off: 5 bytes. This works only while the
// separator is declared as an array, not as a pointer.
constexpr OXAUInt32 kSeparatorLength = sizeof kEmailClientListSeparator - 1;


// Undoes EmailClient_SplitList, with one exception: a single empty item joins to an empty text,
// which splits into no items at all.
OXAString JoinList(const std::vector<OXAString>& items_i)
{
    OXAString list;
    for (size_t i = 0; i < items_i.size(); ++i) {
        if (i > 0)
            list << kEmailClientListSeparator;
        list << items_i[i];
    }
    return list;
}

} // namespace

// Empty items are kept, because an item's position is its number: "a__,____,__b" gives "a", "" and
// "b", found at offsets 1 and 6. An empty text gives no items rather than one empty item, so
// callers test for an empty vector before they use item 0.
std::vector<OXAString> EmailClient_SplitList(const OXAString& list_i)
{
    std::vector<OXAString> items;
    if (list_i.IsEmpty())
        return items;
    OXAUInt32 start = 0;
    OXAUInt32 found = 0;
    while (list_i.Find(kEmailClientListSeparator, start, kOXAToEnd, 0, found)) {
        items.push_back(list_i.GetSubstring(start, found - start));
        start = found + kSeparatorLength;
    }
    // The text after the last separator is an item too, even when empty: "x__,__" is "x" and "".
    items.push_back(list_i.GetSubstring(start, kOXAToEnd));
    return items;
}

OXAString EmailClient_ActionCodeText(OXAUInt32 code_i)
{
    return OXAStringUtility::GetStringRepresentation(code_i, 36);
}

OXAString EmailClient_SubmitButton(OXAUInt32 code_i, const OXAString& label_i)
{
    OXAString button("<input type=\"Submit\" name=\"");
    button << kButtonNamePrefix << EmailClient_ActionCodeText(code_i) << "\" value=\""
           << OXAStringUtility::GetHTMLAttributeSafeString(label_i) << "\">";
    return button;
}

// Makes a text fit to be one list item. The result can be empty, as for a text that is nothing but
// separators, so callers that need a name test it after this call and not before.
OXAString EmailClient_ListItemText(const OXAString& value_i)
{
    // Removing one separator can join two halves into another ("___,___,__"),
    // so remove until none is left; each pass shortens the text.
    OXAString item(value_i);
    while (item.ReplaceAll(kEmailClientListSeparator, OXAString()) > 0) {
    }
    // An item ending in "__," or "__,_" would let the separator after it be
    // found a byte or two early ("x__," + "__,__" + "b" reads as "x" and
    // ",__b"): those last bytes go.
    while (item.EndsWith("__,") || item.EndsWith("__,_"))
        item.RemoveSubstring(item.GetLength() - 1, 1);
    return item;
}

// A number past the end gives an empty text, the same as an item that is present but empty;
// callers cannot tell the two apart.
OXAString EmailClient_Personalities_GetPersonalityValue(const OXAString& list_i, OXAUInt32 n_i)
{
    const std::vector<OXAString> items = EmailClient_SplitList(list_i);
    return n_i < items.size() ? items[n_i] : OXAString();
}

OXAString EmailClient_Personalities_SetPersonalityValue(const OXAString& list_i, const OXAString& value_i,
                                                        OXAUInt32 n_i)
{
    // A value holding the separator would add items to this list alone and
    // shift every later personality out of line with the other lists.
    const OXAString item = EmailClient_ListItemText(value_i);
    // An empty list splits into no items, so the range test below would refuse every number and a
    // first value could never be set. Here the value becomes item 0 whatever number was asked for.
    if (list_i.IsEmpty())
        return item;
    std::vector<OXAString> items = EmailClient_SplitList(list_i);
    // A number past the end leaves the list as it is; items are added by AppendItem, not here.
    if (n_i >= items.size())
        return list_i;
    items[n_i] = item;
    return JoinList(items);
}

// Items after the deleted one move down by one: deleting item 1 of "a__,__b__,__c" gives
// "a__,__c", so "c" is now item 1. Deleting item 0 gives "__,__b__,__c", where "b" is still item
// 1. The same number must therefore be deleted from every parallel list in the same step.
OXAString EmailClient_Personalities_DeletePersonalityValue(const OXAString& list_i, OXAUInt32 n_i)
{
    const std::vector<OXAString> items = EmailClient_SplitList(list_i);
    if (n_i >= items.size())
        return list_i;
    // Every item but item 0 keeps its separator: deleting item 0 leaves it
    // empty, so the other items keep their numbers.
    OXAString list;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i == n_i)
            continue;
        // Tests the item's old number, not whether something was written already: with item 0
        // deleted, item 1 still writes its separator and so leaves an empty item 0 in front.
        if (i > 0)
            list << kEmailClientListSeparator;
        list << items[i];
    }
    return list;
}

OXAString EmailClient_GetRecordListItem(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i, OXAUInt32 n_i)
{
    return EmailClient_Personalities_GetPersonalityValue(OXAGlueDBGetLongTextFieldValue(info_i, id_i, field_i), n_i);
}

OXAUInt32 EmailClient_GetPostedNumberText(const OXAString& text_i)
{
    // Cut to a whole number before the range test, so "2.9" is item 2 and "-0.5" becomes zero and
    // counts as item 0.
    const double value = std::trunc(OXAStringUtility::GetNumericalRepresentation(text_i));
    // NaN has to be caught first: it compares false with both limits below and would reach the
    // cast, which is undefined for a value that does not fit the target type. The limits keep
    // infinity and other large values from the cast for the same reason.
    if (std::isnan(value))
        return 0;
    // Below 0 or beyond 32 bits: a number past the end of every list.
    if (value < 0 || value > 4294967295.0)
        return kEmailClientNoItem;
    return static_cast<OXAUInt32>(value);
}

// "0" is passed as the default text, so a form without the field picks item 0, the default
// personality or signature.
OXAUInt32 EmailClient_GetPostedNumber(OXAModuleInfo* info_i, const char* field_i)
{
    OXAString text;
    OXAGlueGetPostArgument(info_i, field_i, 0, text, OXAString("0"));
    return EmailClient_GetPostedNumberText(text);
}

// ---------------------------------------------------------------------------
// Personality and signature pages and steps

namespace {

const char kNamesField[] = "Names";
const char kActivePersonalityField[] = "ActivePersonality";
const char kSignatureNamesField[] = "SignatureNames";
const char kSignaturesField[] = "Signatures";
// The seven parallel lists of the personalities, in the order they change.
const char* const kPersonalityFields[] = {kNamesField,  "EmailAddresses", "POPUsernames",      "POPPasswords",
                                          "POPServers", "SMTPServers",    "AssignedSignatures"};

const char kPersonalityPosted[] = "Personality_oxaEmailClient";
const char kNewPersonalityPosted[] = "NewPersonality_oxaEmailClient";
const char kSignatureNamePosted[] = "SignatureName_oxaEmailClient";
const char kNewSignatureNamePosted[] = "NewSignatureName_oxaEmailClient";
const char kSignaturePosted[] = "Signature_oxaEmailClient";

const char kPageTable[] = "\r\n<table width=\"100%\" border=\"0\" bgcolor=\"#ffffff\">";
const char kSpacerRow[] = "\r\n<tr><td colspan=\"2\">&nbsp;</td></tr>";

// Stored or posted text inside a form control: it posts back unchanged and
// can neither end the control nor run as an engine tag.
OXAString Encoded(const OXAString& text_i)
{
    return OXAStringUtility::GetHTMLAttributeSafeString(text_i);
}

OXAString List(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i)
{
    return OXAGlueDBGetLongTextFieldValue(info_i, id_i, field_i);
}

void SetList(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i, const OXAString& list_i)
{
    OXAGlueDBSetLongTextFieldValue(info_i, id_i, field_i, list_i);
}

OXAUInt32 ActivePersonality(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    // A negative stored value turns into a very large number here, which lies past the end of the
    // list: no radio button is checked for it and item look-ups give an empty text.
    return static_cast<OXAUInt32>(OXAGlueDBGetIntegerFieldValue(info_i, id_i, kActivePersonalityField));
}

OXAString PostedText(OXAModuleInfo* info_i, const char* field_i, const char* default_i)
{
    OXAString text;
    OXAGlueGetPostArgument(info_i, field_i, 0, text, OXAString(default_i));
    return text;
}

struct Button
{
    OXAUInt32 code;
    const char* label;
};

// The labels are plain text and are encoded by EmailClient_SubmitButton; the non-breaking space
// goes between buttons, not before the first.
OXAString ButtonRow(std::initializer_list<Button> buttons_i)
{
    OXAString row("\r\n<tr><td colspan=\"2\" align=\"center\">");
    bool first = true;
    for (const Button& button : buttons_i) {
        if (!first)
            row << "&nbsp;";
        first = false;
        row << EmailClient_SubmitButton(button.code, button.label);
    }
    row << "</td></tr>";
    return row;
}

// Name, value and label go into the page as they are, since a label may hold markup such as the
// input for a new item. Stored text has to be passed through Encoded by the caller.
OXAString RadioRow(const char* name_i, const OXAString& value_i, bool checked_i, const OXAString& label_i)
{
    OXAString row("\r\n<tr><td><input type=\"radio\" name=\"");
    row << name_i << "\" value=\"" << value_i << "\"" << (checked_i ? " checked" : "") << "></td><td>" << label_i
        << "</td></tr>";
    return row;
}

// The personality or signature list: a radio button per item, item 0 first
// under its own label, then the row for a new one and the buttons.
OXAString ListPage(const char* heading_i, const char* radioName_i, const std::vector<OXAString>& items_i,
                   const OXAString& firstLabel_i, OXAUInt32 checked_i, const char* newField_i,
                   std::initializer_list<Button> buttons_i)
{
    OXAString page(kPageTable);
    page << kSpacerRow << "\r\n<tr>\r\n<td width=\"50%\">\r\n<table border=\"0\">"
         << "\r\n<tr><td>&nbsp;</td><td><b><u>" << heading_i << "</u></b></td></tr>";
    page << RadioRow(radioName_i, "0", checked_i == 0, firstLabel_i);
    // Starts at 1 because item 0 has its row above, which is shown even when the list is empty.
    // The value posted is the item's number in the list, so the numbers hold only until the next
    // deletion.
    for (OXAUInt32 i = 1; i < items_i.size(); ++i)
        page << RadioRow(radioName_i, OXAStringUtility::GetStringRepresentation(i), checked_i == i,
                         Encoded(items_i[i]));
    OXAString newLabel("New:&nbsp;<input type=\"text\" name=\"");
    newLabel << newField_i << "\" size=\"30\">";
    page << RadioRow(radioName_i, "new", false, newLabel);
    page << "\r\n</table>\r\n</td>\r\n<td width=\"50%\">&nbsp;</td>\r\n</tr>" << kSpacerRow << ButtonRow(buttons_i)
         << kSpacerRow << "\r\n</table>";
    return page;
}

// The question before a deletion, with the posted number carried along.
OXAString ConfirmationPage(const OXAString& name_i, const char* what_i, const char* field_i,
                           const OXAString& posted_i, std::initializer_list<Button> buttons_i)
{
    // The hidden input has the same name as the radio buttons of the list page, so the deletion
    // step reads its number in the same way whether it comes from there or from here. The text is
    // carried as it was posted, not as a parsed number.
    OXAString page(kPageTable);
    page << kSpacerRow << "\r\n<tr><td colspan=\"2\" align=\"center\">Are you sure you want to delete your &quot;"
         << Encoded(name_i) << "&quot; " << what_i << "?</td></tr>" << kSpacerRow << ButtonRow(buttons_i)
         << kSpacerRow << "\r\n</table>"
         << "\r\n<input type=\"hidden\" name=\"" << field_i << "\" value=\"" << Encoded(posted_i) << "\">";
    return page;
}

// Appends the separator and the item to a list. On an empty list the item
// follows an empty item 0, so item 0 stays the default.
void AppendItem(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i, const OXAString& item_i)
{
    // An empty list and a list of one item both end up with the new item as number 1: "" becomes
    // "__,__Work" and "Home" becomes "Home__,__Work". Parallel lists thus stay in line even when
    // some of them were never filled.
    OXAString list = List(info_i, id_i, field_i);
    list << kEmailClientListSeparator << item_i;
    SetList(info_i, id_i, field_i, list);
}

void DeleteItem(OXAModuleInfo* info_i, OXAUInt32 id_i, const char* field_i, OXAUInt32 n_i)
{
    SetList(info_i, id_i, field_i,
            EmailClient_Personalities_DeletePersonalityValue(List(info_i, id_i, field_i), n_i));
}

} // namespace

OXAString EmailClient_RunClient_ListPersonalities(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const std::vector<OXAString> names = EmailClient_SplitList(List(info_i, id_i, kNamesField));
    OXAString first;
    // Covers both a list that was never filled and one such as "__,__Work", where only later items
    // have names.
    if (names.empty() || names[0].IsEmpty())
        first = "Default (currently unnamed)";
    else
        first << Encoded(names[0]) << " (Default)";
    return ListPage("Available Personalities", kPersonalityPosted, names, first, ActivePersonality(info_i, id_i),
                    kNewPersonalityPosted,
                    {{OXA_FCC("Inch"), "Add"}, {OXA_FCC("Jana"), "Delete"}, {OXA_FCC("Looz"), "Switch"},
                     {OXA_FCC("Apse"), "Exit"}});
}

OXAAPI_Status EmailClient_RunClient_AddPersonality(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAString name = EmailClient_ListItemText(PostedText(info_i, kNewPersonalityPosted, ""));
    if (name.IsEmpty())
        return kOXAStatusSuccess;
    // Each of the seven lists gets an item, an empty one where nothing is known yet, so that the
    // new number means the same personality in all of them. The comparison is between pointers,
    // not texts: it holds because the array was built from kNamesField itself, and a separate
    // literal "Names" in the array need not match.
    for (const char* field : kPersonalityFields)
        AppendItem(info_i, id_i, field, field == kNamesField ? name : OXAString());
    return OXAGlueDBUpdateRecord(info_i, id_i);
}

OXAAPI_Status EmailClient_RunClient_SwitchPersonality(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    OXAGlueDBSetIntegerFieldValue(info_i, id_i, kActivePersonalityField,
                                  EmailClient_GetPostedNumber(info_i, kPersonalityPosted));
    return OXAGlueDBUpdateRecord(info_i, id_i);
}

OXAString EmailClient_RunClient_ConfirmPersonalityDeletion(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAUInt32 n = EmailClient_GetPostedNumber(info_i, kPersonalityPosted);
    return ConfirmationPage(EmailClient_GetRecordListItem(info_i, id_i, kNamesField, n), "personality",
                            kPersonalityPosted, PostedText(info_i, kPersonalityPosted, "0"),
                            {{OXA_FCC("Krap"), "Yes"}, {OXA_FCC("Grub"), "No"}});
}

// Deletes the same number from all seven lists before the one update of the record. A number past
// the end of a list leaves that list unchanged.
OXAAPI_Status EmailClient_RunClient_DeletePersonality(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAUInt32 active = ActivePersonality(info_i, id_i);
    const OXAUInt32 n = EmailClient_GetPostedNumber(info_i, kPersonalityPosted);
    for (const char* field : kPersonalityFields)
        DeleteItem(info_i, id_i, field, n);
    // The active personality is gone and its number may now belong to the item that moved down, so
    // item 0 becomes active instead.
    if (n == active)
        OXAGlueDBSetIntegerFieldValue(info_i, id_i, kActivePersonalityField, 0);
    return OXAGlueDBUpdateRecord(info_i, id_i);
}

OXAString EmailClient_RunClient_ListSignatures(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const std::vector<OXAString> names = EmailClient_SplitList(List(info_i, id_i, kSignatureNamesField));
    OXAString first;
    if (names.empty() || names[0].IsEmpty())
        first = "Default";
    else
        first << Encoded(names[0]) << " (Default)";
    // Signature 0 is always the one checked.
    return ListPage("Available Signatures", kSignatureNamePosted, names, first, 0, kNewSignatureNamePosted,
                    {{OXA_FCC("Nood"), "Add"}, {OXA_FCC("Oboe"), "Delete"}, {OXA_FCC("Quik"), "Edit"},
                     {OXA_FCC("Apse"), "Exit"}});
}

OXAAPI_Status EmailClient_RunClient_AddSignature(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAString name = EmailClient_ListItemText(PostedText(info_i, kNewSignatureNamePosted, ""));
    if (name.IsEmpty())
        return kOXAStatusSuccess;
    // Name and text are appended together so that both lists give the new signature the same
    // number; the text stays empty until it is saved from the edit page.
    AppendItem(info_i, id_i, kSignatureNamesField, name);
    AppendItem(info_i, id_i, kSignaturesField, OXAString());
    return OXAGlueDBUpdateRecord(info_i, id_i);
}

OXAString EmailClient_RunClient_EditSignature(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    // The number picks the text to show and goes along in a hidden input, because the list's radio
    // buttons are not on this page and EmailClient_RunClient_SaveSignature needs it to find the
    // item again.
    const OXAUInt32 n = EmailClient_GetPostedNumber(info_i, kSignatureNamePosted);
    OXAString text = EmailClient_GetRecordListItem(info_i, id_i, kSignaturesField, n);
    text << "\r\n";
    OXAString page(kPageTable);
    page << kSpacerRow << "\r\n<tr><td colspan=\"2\" align=\"center\"><textarea name=\"" << kSignaturePosted
         << "\" rows=\"15\" cols=\"60\" wrap=\"soft\">" << Encoded(text) << "</textarea></td></tr>" << kSpacerRow
         << ButtonRow({{OXA_FCC("Risa"), "Save"}, {OXA_FCC("Mynx"), "Exit"}}) << kSpacerRow << "\r\n</table>"
         << "\r\n<input type=\"hidden\" name=\"" << kSignatureNamePosted << "\" value=\""
         << Encoded(PostedText(info_i, kSignatureNamePosted, "0")) << "\">";
    return page;
}

OXAAPI_Status EmailClient_RunClient_SaveSignature(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAUInt32 n = EmailClient_GetPostedNumber(info_i, kSignatureNamePosted);
    // The posted text loses any separators on its way through
    // EmailClient_Personalities_SetPersonalityValue, so it stays one item however it was typed.
    // With a number past the end of a filled list, the same list is written back.
    SetList(info_i, id_i, kSignaturesField,
            EmailClient_Personalities_SetPersonalityValue(List(info_i, id_i, kSignaturesField),
                                                          PostedText(info_i, kSignaturePosted, ""), n));
    return OXAGlueDBUpdateRecord(info_i, id_i);
}

OXAString EmailClient_RunClient_ConfirmSignatureDeletion(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAUInt32 n = EmailClient_GetPostedNumber(info_i, kSignatureNamePosted);
    return ConfirmationPage(EmailClient_GetRecordListItem(info_i, id_i, kSignatureNamesField, n), "signature",
                            kSignatureNamePosted, PostedText(info_i, kSignatureNamePosted, "0"),
                            {{OXA_FCC("Putz"), "Yes"}, {OXA_FCC("Mynx"), "No"}});
}

OXAAPI_Status EmailClient_RunClient_DeleteSignature(OXAModuleInfo* info_i, OXAUInt32 id_i)
{
    const OXAUInt32 n = EmailClient_GetPostedNumber(info_i, kSignatureNamePosted);
    // Names and texts share their numbers, so both lists lose the same item before the record is
    // updated.
    DeleteItem(info_i, id_i, kSignatureNamesField, n);
    DeleteItem(info_i, id_i, kSignaturesField, n);
    return OXAGlueDBUpdateRecord(info_i, id_i);
}
