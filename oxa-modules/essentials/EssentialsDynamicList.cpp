// oxaDynamicList and oxaDynamicPopup: items from a delimited text, the page
// variables, the URL path arguments, the posted form arguments or one field
// of every record of a database, gathered into one ordered list without
// duplicates and written as a delimited line or as a select element.
#include "EssentialsDynamicList.h"
#include "EssentialsModule.h"

#include "OXAModuleAPIGlue.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

namespace {

// "source" may occur several times in one tag: the tag functions read the first one and
// GatherItems the further ones.
const OXAStringID kSourceParameter("source", kOXAIgnoreCase);
const OXAStringID kOrderParameter("order", kOXAIgnoreCase);
const OXAStringID kListDelimiterParameter("ListDelimiter", kOXAIgnoreCase);
const OXAStringID kNameParameter("name", kOXAIgnoreCase);
const OXAStringID kSelectedItemParameter("selectedItem", kOXAIgnoreCase);
const OXAStringID kSelectedValueParameter("selectedValue", kOXAIgnoreCase);
const OXAStringID kStringParameter("string", kOXAIgnoreCase);
const OXAStringID kStringDelimiterParameter("stringDelimiter", kOXAIgnoreCase);
const OXAStringID kDatabaseNameParameter("databaseName", kOXAIgnoreCase);
const OXAStringID kFieldNameParameter("fieldName", kOXAIgnoreCase);
const OXAStringID kODBCDataSourceParameter("odbcDataSource", kOXAIgnoreCase);
const OXAStringID kODBCUsernameParameter("odbcUsername", kOXAIgnoreCase);
const OXAStringID kODBCPasswordParameter("odbcPassword", kOXAIgnoreCase);

// Plain character arrays, unlike the order words below, because the source is fetched as a string
// and compared through IsSource, which ignores case.
const char kSourceString[] = "string";
const char kSourcePageVariables[] = "pageVariables";
const char kSourcePathArguments[] = "pathArguments";
const char kSourcePostArguments[] = "postArguments";
const char kSourceDatabaseField[] = "databaseField";

const OXAStringID kOrderNone("none", kOXAIgnoreCase);
const OXAStringID kOrderNumerical("numerical", kOXAIgnoreCase);
const OXAStringID kOrderAlphabetical("alphabetical", kOXAIgnoreCase);

constexpr OXAUInt32 kOpenModeShared = 1;

bool IsSource(const OXAString& value_i, const char* source_i)
{
    return value_i.CompareTo(source_i, kOXAIgnoreCase) == kOXAEqual;
}

// A missing order and an unknown word both give alphabetical order, with no error.
OXADynamicListItemsList::OrderType ReadOrder(OXAModuleInfo* info_i)
{
    OXAStringID order;
    OXAGlueGetTagParameter(info_i, kOrderParameter, 0, order, kOrderAlphabetical);
    if (order == kOrderNone)
        return OXADynamicListItemsList::kOrderNone;
    if (order == kOrderNumerical)
        return OXADynamicListItemsList::kOrderNumerical;
    return OXADynamicListItemsList::kOrderAlphabetical;
}

// The pieces of "string"; the list's delimiter has its escapes resolved and
// defaults to ",", the pop-up's must be given and is taken as written.
OXAAPI_Status ProcessStringSource(OXAModuleInfo* info_i, OXADynamicListItemsList& list_io, bool popup_i)
{
    OXAString text;
    // Only the first "string" of the tag is read, so repeating source="string" reads the same text
    // again and its items drop out as duplicates.
    if (!OXAGlueGetRequiredTagParameter(info_i, kStringParameter, 0, text))
        return kOXAStatusMissingRequiredParameter;
    OXAString delimiter;
    if (popup_i) {
        if (!OXAGlueGetTagParameter(info_i, kStringDelimiterParameter, 0, delimiter, OXAString()))
            return kOXAStatusMissingRequiredParameter;
    } else {
        OXAGlueGetTagParameter(info_i, kStringDelimiterParameter, 0, delimiter, OXAString(","));
        OXAStringUtility::UnescapeString(delimiter, true);
    }
    const OXATokenizedString pieces(text, delimiter);
    for (OXAUInt32 index = 0; index < pieces.GetTokenCount(); ++index)
        list_io.AddItem(pieces.GetToken(index));
    return kOXAStatusSuccess;
}

// The common signature of the host's by-index getters, which lets one loop serve three sources. It
// must match them exactly, since function pointers of differing parameter types do not convert.
typedef bool (*EntryReader)(OXAModuleInfo*, unsigned int const&, OXAString&, OXAString&);

// Request data and records (which may hold what visitors wrote) are made
// inert for the list's plain text; the pop-up encodes its texts instead,
// which makes tags inert as well without showing entities for them.
void MakeInert(OXAString& item_io, bool popup_i)
{
    if (!popup_i)
        OXAStringUtility::NeutralizeEngineTags(item_io);
}

// The values of a host list by index.
OXAAPI_Status ProcessIndexedSource(OXAModuleInfo* info_i, OXADynamicListItemsList& list_io, EntryReader read_i,
                                   bool requestData_i, bool popup_i)
{
    // The name is filled in by the reader but not used; only values become items.
    OXAString name, value;
    for (OXAUInt32 index = 0; read_i(info_i, index, name, value); ++index) {
        // False for page variables, whose values go into the list as they are.
        if (requestData_i)
            MakeInert(value, popup_i);
        list_io.AddItem(value);
    }
    return kOXAStatusSuccess;
}

// Lists the field's value from each record found. The local field object closes the database in
// its destructor, so every return below cleans up.
OXAAPI_Status ProcessDatabaseFieldSource(OXAModuleInfo* info_i, OXADynamicListItemsList& list_io, bool popup_i)
{
    EssentialsDatabaseField field(info_i);
    if (OXAAPI_Status status = field.OpenAndFindAll())
        return status;
    // Success without being ready means that the database could not be opened; the source then
    // adds no items and reports no error.
    if (!field.IsReady())
        return kOXAStatusSuccess;
    const OXAUInt32 id = field.GetID();
    // Any status other than success ends the walk, whether the records have run out or a move
    // failed. It is not passed on, so the items read so far stay and the source counts as
    // successful.
    for (OXAAPI_Status moved = OXAGlueDBMoveFirstRecord(info_i, id); moved == kOXAStatusSuccess;
         moved = OXAGlueDBMoveNextRecord(info_i, id)) {
        OXAString value = field.GetValueByKind();
        MakeInert(value, popup_i);
        list_io.AddItem(value);
    }
    return kOXAStatusSuccess;
}

// Runs one source and adds to what the list already holds. An unknown name sets an error that
// quotes it, encoded because the message is HTML.
OXAAPI_Status ProcessSource(OXAModuleInfo* info_i, const OXAString& source_i, OXADynamicListItemsList& list_io,
                            bool popup_i)
{
    if (IsSource(source_i, kSourceString))
        return ProcessStringSource(info_i, list_io, popup_i);
    if (IsSource(source_i, kSourcePageVariables))
        return ProcessIndexedSource(info_i, list_io, OXAGlueGetPageVariableByIndex, false, popup_i);
    if (IsSource(source_i, kSourcePathArguments))
        return ProcessIndexedSource(info_i, list_io, OXAGlueGetPathArgumentByIndex, true, popup_i);
    if (IsSource(source_i, kSourcePostArguments))
        return ProcessIndexedSource(info_i, list_io, OXAGlueGetPostArgumentByIndex, true, popup_i);
    if (IsSource(source_i, kSourceDatabaseField))
        return ProcessDatabaseFieldSource(info_i, list_io, popup_i);
    OXAGlueSetErrorInformation(info_i,
                               "The value &quot;" + OXAStringUtility::GetHTMLEncodedString(source_i)
                                   + "&quot; is an invalid source value.",
                               "Please provide only valid source values.");
    return kOXAStatusInvalidValue;
}

// Runs the first source and every further occurrence of "source" into the
// list (a failing one does not stop the others): the last one's status.
OXAAPI_Status GatherItems(OXAModuleInfo* info_i, OXAString source_i, OXADynamicListItemsList& list_io, bool popup_i)
{
    // A working copy, overwritten with each further source name.
    OXAString source(source_i);
    OXAAPI_Status status = kOXAStatusSuccess;
    // Starts at 1 because the caller has already fetched occurrence 0 as source_i.
    for (OXAUInt32 occurrence = 1;; ++occurrence) {
        // All sources fill the same list, so duplicates are dropped and the order is applied
        // across sources, not just within one.
        status = ProcessSource(info_i, source, list_io, popup_i);
        if (!OXAGlueGetTagParameter(info_i, kSourceParameter, occurrence, source, OXAString()))
            break;
    }
    return status;
}

// A text of the select element, HTML-encoded since a value from the
// request may reach it ("<" and "{" as entities, so no tag in it runs).
OXAString Encoded(const OXAString& text_i)
{
    // Encoding comes first: in the other order, the ampersands of entities written by the second
    // step would be encoded once more.
    OXAString encoded = OXAStringUtility::GetHTMLAttributeSafeString(text_i);
    OXAStringUtility::NeutralizeEngineTags(encoded);
    return encoded;
}

// Encodes value and text itself, so callers must pass them raw; text encoded beforehand would show
// its entities on the page.
void AppendOption(OXAString& output_io, const OXAString& value_i, const OXAString& text_i, bool selected_i)
{
    output_io << (selected_i ? "\r\n<option selected value=\"" : "\r\n<option value=\"") << Encoded(value_i)
              << "\">" << Encoded(text_i) << "</option>";
}

} // namespace

// Files the item according to the order chosen at construction. The text map serves to detect
// duplicates, since its Add tells whether the key was new; the number map holds the sequence for
// the two orders that do not sort by text.
void OXADynamicListItemsList::AddItem(const OXAString& item_i)
{
    switch (myOrder) {
    case kOrderNone: {
        // The key is in lower case, so "Red" and "red" are one item, while the item itself keeps
        // its spelling.
        OXAString key(item_i);
        key.ConvertToLowercase();
        // Only a new key gets the next counter value. The rising numbers make the number map
        // return items in order of arrival: for b, a, B it gives b, then a.
        if (myItemsByText.Add(key, item_i))
            myItemsByNumber.Add(OXANumber(myCounter++), item_i);
        break;
    }
    case kOrderAlphabetical: {
        OXAString key(item_i);
        key.ConvertToLowercase();
        // The text map alone is enough here, as its keys already give the order; the number map
        // stays empty.
        myItemsByText.Add(key, item_i);
        break;
    }
    case kOrderNumerical: {
        const OXANumber number(item_i);
        // Items that are not numbers have no place in this order and are left out silently.
        if (number.IsNull())
            return;
        // Duplicates are judged by the number's own text form and not by the item's spelling; the
        // item is still listed as it was written.
        if (myItemsByText.Add(number.GetStringRepresentation(), item_i))
            myItemsByNumber.Add(number, item_i);
        break;
    }
    }
}

// Returns false once index_i is past the last item, which is how the callers' loops end.
bool OXADynamicListItemsList::GetItem(OXAUInt32 index_i, OXAString& item_o) const
{
    // These only receive the map's key, which the caller does not need.
    OXANumber number;
    OXAString text;
    const bool found = myOrder == kOrderAlphabetical ? myItemsByText.GetElement(index_i, text, item_o)
                                                     : myItemsByNumber.GetElement(index_i, number, item_o);
    // Clears the result so that a caller reusing one string in a loop is not left with the
    // previous item.
    if (!found)
        item_o.Empty();
    return found;
}

// Has to choose the same map as GetItem, or the count and the valid indexes would differ.
OXAUInt32 OXADynamicListItemsList::GetItemCount() const
{
    return myOrder == kOrderAlphabetical ? myItemsByText.GetElementCount() : myItemsByNumber.GetElementCount();
}

// Undoes Open in reverse order, the database before the database system. Each step has its own
// mark, so an Open that stopped halfway is undone only as far as it got.
EssentialsDatabaseField::~EssentialsDatabaseField()
{
    if (myID != 0)
        OXAGlueDBCloseDatabase(myInfo, myID);
    if (myInitialized)
        OXAGlueDBTerminate(myInfo);
}

// Has three outcomes: an error status; success with myReady false, when the database cannot be
// opened; and success with myReady true, when the field was found. Callers must test IsReady as
// well as the status.
OXAAPI_Status EssentialsDatabaseField::Open()
{
    OXAString databaseName;
    if (!OXAGlueGetRequiredTagParameter(myInfo, kDatabaseNameParameter, 0, databaseName)
        || !OXAGlueGetRequiredTagParameter(myInfo, kFieldNameParameter, 0, myFieldName))
        return kOXAStatusMissingRequiredParameter;
    OXAString source, user, password;
    // The three ODBC parameters are optional and reach the host as empty strings when not given.
    OXAGlueGetTagParameter(myInfo, kODBCDataSourceParameter, 0, source, OXAString());
    OXAGlueGetTagParameter(myInfo, kODBCUsernameParameter, 0, user, OXAString());
    OXAGlueGetTagParameter(myInfo, kODBCPasswordParameter, 0, password, OXAString());
    if (OXAGlueDBInitialize(myInfo, source, user, password) != kOXAStatusSuccess) {
        OXAGlueSetErrorInformation(myInfo, "The database system could not be initialized.",
                                   "Please contact the webmaster to report this problem.");
        return kOXAStatusGeneralError;
    }
    // Set at once after the initialization, so that the destructor terminates the system on each
    // later return, failed or not.
    myInitialized = true;
    OXAUInt32 id = 0;
    // The ID goes into a local first, so myID stays as it was after a failed open and the
    // destructor has nothing to close.
    if (OXAGlueDBOpenDatabase(myInfo, databaseName, kOpenModeShared, id) != kOXAStatusSuccess)
        return kOXAStatusSuccess;
    myID = id;
    const OXAUInt32 count = OXAGlueDBGetFieldCount(myInfo, myID);
    // The host describes fields by index, so the name has to be searched for. The search also
    // yields the descriptor that GetValueByKind needs.
    for (OXAUInt32 index = 0; index < count; ++index) {
        OXAString name;
        OXAUInt32 descriptor = 0;
        // A failing field query ends the search and is reported as an unknown field below.
        if (OXAGlueDBGetFieldInfo(myInfo, myID, index, name, descriptor) != kOXAStatusSuccess)
            break;
        if (name == myFieldName) {
            myDescriptor = descriptor;
            myReady = true;
            return kOXAStatusSuccess;
        }
    }
    OXAGlueSetErrorInformation(myInfo,
                               "The \"" + OXAStringUtility::GetHTMLEncodedString(myFieldName)
                                   + "\" value is an unknown field in the "
                                   + OXAStringUtility::GetHTMLEncodedString(databaseName) + " database.",
                               "Please verify the names of the targeted database and field.");
    return kOXAStatusInvalidParameterValue;
}

// Prepares the records that the caller then walks with the host's move functions.
OXAAPI_Status EssentialsDatabaseField::OpenAndFindAll()
{
    if (OXAAPI_Status status = Open())
        return status;
    // No search is run without an open database and a known field; the caller sees this through
    // IsReady.
    if (!myReady)
        return kOXAStatusSuccess;
    // Removes the results of any earlier search before the new one runs.
    OXAGlueDBClearSearchResults(myInfo, myID);
    return OXAGlueDBExecuteSearch(myInfo, myID, OXAString());
}

// Reads the current record's field with the getter that fits its kind and turns the result into
// text. It relies on the descriptor found by Open and on a move to a record having succeeded.
OXAString EssentialsDatabaseField::GetValueByKind() const
{
    switch (RealType(myDescriptor)) {
    case 0x10000:
        // Booleans become the words "true" and "false", which are then what the list shows and
        // sorts by.
        return OXAString(OXAGlueDBGetBooleanFieldValue(myInfo, myID, myFieldName) ? "true" : "false");
    case 0x20000:
        return OXAStringUtility::GetStringRepresentation(
            static_cast<OXASInt32>(OXAGlueDBGetIntegerFieldValue(myInfo, myID, myFieldName)));
    case 0x30000:
        // The unsigned cast selects the unsigned conversion, so 4000000000 is not shown as a
        // negative number.
        return OXAStringUtility::GetStringRepresentation(
            static_cast<OXAUInt32>(OXAGlueDBGetUIntegerFieldValue(myInfo, myID, myFieldName)));
    case 0x40000:
        return OXAStringUtility::GetStringRepresentation(OXAGlueDBGetFloatFieldValue(myInfo, myID, myFieldName),
                                                         OXAUInt8(1));
    case 0x50000:
        return OXAGlueDBGetNumberFieldValue(myInfo, myID, myFieldName).GetStringRepresentation();
    case 0x60000:
        return OXAGlueDBGetTextFieldValue(myInfo, myID, myFieldName);
    case 0x70000:
        return OXAGlueDBGetLongTextFieldValue(myInfo, myID, myFieldName);
    default:
        // A kind without a case above gives an empty text rather than an error.
        return OXAString();
    }
}

// Asks the host for text whatever the field's kind is, so the result can differ from that of
// GetValueByKind.
OXAString EssentialsDatabaseField::GetValueAsText() const
{
    return OXAGlueDBGetTextFieldValue(myInfo, myID, myFieldName);
}

// Writes the items as one line. A failing source does not suppress the output: the items of the
// others are written and the status is returned with them.
OXAAPI_Status ProcessDynamicList(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString source;
    if (!OXAGlueGetRequiredTagParameter(info_i, kSourceParameter, 0, source))
        return kOXAStatusMissingRequiredParameter;
    // The order has to be known before the first item, because AddItem files each one by it.
    OXADynamicListItemsList list(ReadOrder(info_i));
    OXAString delimiter;
    OXAGlueGetTagParameter(info_i, kListDelimiterParameter, 0, delimiter, OXAString(","));
    OXAStringUtility::UnescapeString(delimiter, true);
    const OXAAPI_Status status = GatherItems(info_i, source, list, false);

    OXAString output;
    OXAString item;
    // The delimiter follows every item, the last one included; the surplus is cut off below.
    for (OXAUInt32 index = 0; list.GetItem(index, item); ++index)
        output << item << delimiter;
    // Every trailing byte that occurs in the delimiter goes, the last item's
    // own ones too.
    OXAUInt32 length = output.GetLength();
    // With the delimiter ", " the text "a, b, " loses its last two bytes and becomes "a, b". The
    // test for 0 comes first, so an empty list, or one made up wholly of delimiter bytes, ends at
    // length 0 without reading before the start.
    while (length > 0 && delimiter.Contains(output.GetAt(length - 1)))
        --length;
    output_io = output.GetSubstring(0, length);
    return status;
}

// Writes the items as a select element. The result is built in a local string and assigned at the
// end, so a missing parameter leaves output_io untouched.
OXAAPI_Status ProcessDynamicPopup(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString source, name;
    if (!OXAGlueGetRequiredTagParameter(info_i, kSourceParameter, 0, source)
        || !OXAGlueGetRequiredTagParameter(info_i, kNameParameter, 0, name))
        return kOXAStatusMissingRequiredParameter;
    OXADynamicPopupItemsList list(ReadOrder(info_i));
    OXAString selectedItem, selectedValue;
    OXAGlueGetTagParameter(info_i, kSelectedItemParameter, 0, selectedItem, OXAString());
    OXAGlueGetTagParameter(info_i, kSelectedValueParameter, 0, selectedValue, OXAString());
    const OXAAPI_Status status = GatherItems(info_i, source, list, true);

    // An empty selectedItem means that no option is marked; selectedValue is then not used.
    const bool selecting = selectedItem.IsNotEmpty();
    bool listed = false;
    OXAString item;
    // A first pass only finds out whether the selected item is among the gathered ones, because an
    // unlisted one has to be written ahead of all options. It stops at the first match.
    for (OXAUInt32 index = 0; selecting && !listed && list.GetItem(index, item); ++index)
        listed = item == selectedItem;

    OXAString output("<select name=\"");
    output << Encoded(name) << "\">";
    // An unlisted selected item becomes an extra first option.
    if (selecting && !listed)
        AppendOption(output, selectedValue, selectedItem, true);
    for (OXAUInt32 index = 0; list.GetItem(index, item); ++index) {
        // A listed one keeps its place but posts selectedValue: with selectedItem="Red" and
        // selectedValue="r" the option shows Red and posts r, while the other options post their
        // own text.
        if (selecting && item == selectedItem)
            AppendOption(output, selectedValue, selectedItem, true);
        else
            AppendOption(output, item, item, false);
    }
    output << "\r\n</select>";
    output_io = output;
    return status;
}
