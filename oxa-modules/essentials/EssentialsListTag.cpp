// oxaList: a list of texts kept in one page or site variable (the storage of
// oxaGet and oxaSet), changed and read one plain operation per tag.
//
// Stored form: each item followed by ",", with "%" written "%25" and ","
// written "%2C" inside items, so any text is an item; a last item without
// its "," is read too, so a value set by oxaSet ("red,green") is a list.
// The empty value is the empty list.
#include "EssentialsModule.h"

#include "OXAModuleAPIGlue.h"
#include "OXANumber.h"
#include "OXARandomNumber.h"
#include "OXAStringUtility.h"
#include "OXATokenizedString.h"

#include <algorithm>
#include <vector>

namespace {

// "name" and "mode" are required of each tag, and "scope" and "defaultValue" are read for each.
// The others are read only by the modes that use them, so a stray one is ignored.
const OXAStringID kListParameter_Name("name", kOXAIgnoreCase);
const OXAStringID kListParameter_Scope("scope", kOXAIgnoreCase);
const OXAStringID kListParameter_Mode("mode", kOXAIgnoreCase);
const OXAStringID kListParameter_Index("index", kOXAIgnoreCase);
const OXAStringID kListParameter_Value("value", kOXAIgnoreCase);
const OXAStringID kListParameter_DefaultValue("defaultValue", kOXAIgnoreCase);
const OXAStringID kListParameter_Delimiter("delimiter", kOXAIgnoreCase);
const OXAStringID kListParameter_Order("order", kOXAIgnoreCase);
const OXAStringID kListParameter_Length("length", kOXAIgnoreCase);
const OXAStringID kListParameter_String("string", kOXAIgnoreCase);
const OXAStringID kListParameter_TableType("tableType", kOXAIgnoreCase);

const OXAStringID kListParameterValue_PageScope("page", kOXAIgnoreCase);
const OXAStringID kListParameterValue_SiteScope("site", kOXAIgnoreCase);

// A new mode needs three things: a name here, an entry in IsKnownMode and a branch in RunMode.
// Without the entry the tag refuses it; without the branch it succeeds and writes nothing.
const OXAStringID kListMode_GetLength("getLength", kOXAIgnoreCase);
const OXAStringID kListMode_Get("get", kOXAIgnoreCase);
const OXAStringID kListMode_Set("set", kOXAIgnoreCase);
const OXAStringID kListMode_FromString("fromString", kOXAIgnoreCase);
const OXAStringID kListMode_ToString("toString", kOXAIgnoreCase);
const OXAStringID kListMode_Push("push", kOXAIgnoreCase);
const OXAStringID kListMode_Pop("pop", kOXAIgnoreCase);
const OXAStringID kListMode_ToTable("toTable", kOXAIgnoreCase);
const OXAStringID kListMode_ToRow("toRow", kOXAIgnoreCase);
const OXAStringID kListMode_Search("search", kOXAIgnoreCase);

// Read by OrderItems, and so of effect in toString, toTable and toRow only. These orders shape the
// output and not the stored list.
const OXAStringID kListOrder_Default("default", kOXAIgnoreCase);
const OXAStringID kListOrder_Reverse("reverse", kOXAIgnoreCase);
const OXAStringID kListOrder_Random("random", kOXAIgnoreCase);
const OXAStringID kListOrder_Alphabetical("alphabetical", kOXAIgnoreCase);
const OXAStringID kListOrder_Numerical("numerical", kOXAIgnoreCase);

const OXAStringID kTableTypeData("td", kOXAIgnoreCase);
const OXAStringID kTableTypeHeader("th", kOXAIgnoreCase);

// A list in memory, with its items decoded. Tags count positions from 1, so position 1 is index 0.
typedef std::vector<OXAString> Items;

// A list may hold what visitors sent: what is written never runs as tags.
// Plain text is made inert; a cell is HTML-encoded ("<" and "{" as
// entities) and so needs no more than the parameter byte dropped.
OXAString Inert(const OXAString& item_i)
{
    // NeutralizeEngineTags changes its argument in place, so it is given a copy and the list keeps
    // the real text.
    OXAString item(item_i);
    OXAStringUtility::NeutralizeEngineTags(item);
    return item;
}

OXAString Cell(const OXAString& item_i)
{
    return Inert(OXAStringUtility::GetHTMLAttributeSafeString(item_i));
}

// Splits first and decodes after, so a "," that belongs to an item cannot be taken for a
// separator. "a,,b," gives "a", an empty item and "b"; only an empty last piece is dropped.
Items DecodeList(const OXAString& stored_i)
{
    Items items;
    const OXATokenizedString pieces(stored_i, ",");
    for (OXAUInt32 index = 0; index < pieces.GetTokenCount(); ++index) {
        OXAString item = pieces.GetToken(index);
        // The "," that ends the last item leaves an empty token behind it.
        if (index + 1 == pieces.GetTokenCount() && item.IsEmpty())
            break;
        // "%2C" must go before "%25". The text "%2C" is stored as "%252C", which this line leaves
        // alone and the next turns back into "%2C". In the other order it would come out as ",".
        item.ReplaceAll("%2C", OXAString(","), kOXAIgnoreCase);
        item.ReplaceAll("%25", OXAString("%"));
        items.push_back(item);
    }
    return items;
}

// The reverse of DecodeList: "a,b" and "5%" become "a%2Cb,5%25,". The "," after the last item also
// keeps a list of one empty item, stored as ",", apart from the empty list.
OXAString EncodeList(const Items& items_i)
{
    OXAString stored;
    // Each item is copied, as the replacing below works in place and the caller's list must stay
    // decoded.
    for (OXAString item : items_i) {
        // "%" first: done second, it would also escape the "%" that the next line writes, and ","
        // would end up as "%252C".
        item.ReplaceAll('%', OXAString("%25"));
        item.ReplaceAll(',', OXAString("%2C"));
        stored << item << ",";
    }
    return stored;
}

// Words for a value the tag cannot use; the value is shown HTML-encoded.
OXAAPI_Status RefuseValue(OXAModuleInfo* info_i, OXAAPI_Status status_i, const OXAString& value_i,
                          const char* what_i, const char* suggestion_i)
{
    // The sentence puts "is an" before what_i, so that text has to start with a vowel sound, as
    // "invalid position" does. Only the value is encoded; what_i and the suggestion are expected
    // to be fixed texts.
    OXAGlueSetErrorInformation(info_i,
                               "The value &quot;" + OXAStringUtility::GetHTMLEncodedString(value_i) + "&quot; is an "
                                   + what_i + ".",
                               suggestion_i);
    // Hands back the status it was given, so a caller can record the error and return in one
    // statement.
    return status_i;
}

// A whole number in plain digits (at most nine of them): true with it.
bool ReadWholeNumber(const OXAString& text_i, OXAUInt32& number_o)
{
    // Nine digits reach 999999999, which fits in 32 bits, while ten could overflow the sum below.
    // Empty text is refused as well, and so are signs and blanks, by the digit test.
    if (text_i.IsEmpty() || text_i.GetLength() > 9)
        return false;
    // number_o is untouched if the length was refused and half built if a later character is no
    // digit, so it may be used only after a true result.
    number_o = 0;
    for (OXAUInt32 at = 0; at < text_i.GetLength(); ++at) {
        if (text_i[at] < '0' || text_i[at] > '9')
            return false;
        // For "42" the number goes from 0 to 4 and then to 42.
        number_o = number_o * 10 + static_cast<OXAUInt32>(text_i[at] - '0');
    }
    return true;
}

// A position from 1, else 0.
OXAUInt32 ReadPosition(const OXAString& text_i)
{
    // Text that is no number and the number 0 give the same answer, which works because positions
    // start at 1. Leading zeros are accepted: "007" is 7.
    OXAUInt32 position = 0;
    return ReadWholeNumber(text_i, position) ? position : 0;
}

// The required parameter as a position from 1: 0 after recording why not.
OXAUInt32 RequirePosition(OXAModuleInfo* info_i, const OXAStringID& name_i, OXAAPI_Status& status_o)
{
    // status_o is written on failure only. The caller must set it to success beforehand and test
    // it afterwards, as RunMode does.
    OXAString text;
    if (!OXAGlueGetRequiredTagParameter(info_i, name_i, 0, text)) {
        status_o = kOXAStatusMissingRequiredParameter;
        return 0;
    }
    const OXAUInt32 position = ReadPosition(text);
    if (position == 0)
        status_o = RefuseValue(info_i, kOXAStatusInvalidParameterValue, text, "invalid position",
                               "Please give a whole number from 1.");
    return position;
}

// A number from 0 to count_i - 1. count_i must not be 0, as the remainder would divide by it; the
// shuffle in OrderItems passes 2 or more.
OXAUInt32 RandomBelow(OXAUInt32 count_i)
{
    OXAUInt32 number = 0;
    OXARandomNumber::GetRandomBytes(&number, sizeof number);
    return number % count_i;
}

// The items in the tag's order: 0, or 'MIPV' for an order it does not know.
OXAAPI_Status OrderItems(OXAModuleInfo* info_i, Items& items_io)
{
    OXAString orderText;
    // No "order" means list order, which the test below leaves without touching the items.
    OXAGlueGetTagParameter(info_i, kListParameter_Order, 0, orderText, OXAString("default"));
    const OXAStringID order(orderText.GetCStringAccess(), kOXAIgnoreCase);
    if (order == kListOrder_Default)
        return kOXAStatusSuccess;
    if (order == kListOrder_Reverse) {
        std::reverse(items_io.begin(), items_io.end());
    } else if (order == kListOrder_Random) {
        // Each round picks the item for the last open place from those not yet placed, the one
        // already there included. With three items it swaps index 2 with one of 0 to 2, then index
        // 1 with one of 0 to 1. Lists of none or one skip the loop.
        for (size_t index = items_io.size(); index > 1; --index)
            std::swap(items_io[index - 1], items_io[RandomBelow(static_cast<OXAUInt32>(index))]);
    } else if (order == kListOrder_Alphabetical) {
        // Stable, so items that differ only in case, such as "Red" and "red", keep their list
        // order.
        std::stable_sort(items_io.begin(), items_io.end(), [](const OXAString& left_i, const OXAString& right_i) {
            return left_i.CompareTo(right_i, kOXAIgnoreCase) == kOXALess;
        });
    } else if (order == kListOrder_Numerical) {
        // Numbers by value first, then whatever is no number, each kept in
        // list order among equals.
        std::vector<std::pair<OXANumber, OXAString>> keyed;
        // Each item is turned into a number once, here, and not again at each comparison of the
        // sort.
        for (const OXAString& item : items_io)
            keyed.emplace_back(OXANumber(item), item);
        // The null test comes first, so the comparison by value sees two real numbers only. A
        // number goes before a non-number, and two non-numbers count as equal, which keeps the
        // ordering consistent for the sort: "10", "x", "9" becomes "9", "10", "x".
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& left_i, const auto& right_i) {
            if (left_i.first.IsNull() || right_i.first.IsNull())
                return !left_i.first.IsNull() && right_i.first.IsNull();
            return left_i.first < right_i.first;
        });
        for (size_t index = 0; index < keyed.size(); ++index)
            items_io[index] = keyed[index].second;
    } else {
        // Reached before any item has moved, so a refused order leaves the list as it was.
        return RefuseValue(info_i, kOXAStatusInvalidParameterValue, orderText, "invalid order value",
                           "Please use default, reverse, random, alphabetical or numerical.");
    }
    return kOXAStatusSuccess;
}

// The ordered items to write, at most "length" of them.
OXAAPI_Status ItemsToWrite(OXAModuleInfo* info_i, Items& items_io)
{
    // Ordering comes before the cut, so "length" takes the first items of the new order: "a", "b",
    // "c" reversed with length 2 gives "c", "b". With order random it draws a random selection.
    if (OXAAPI_Status status = OrderItems(info_i, items_io))
        return status;
    OXAString lengthText;
    // A missing "length" means no limit. One given empty is not the same: it fails the number test
    // and is refused.
    if (OXAGlueGetTagParameter(info_i, kListParameter_Length, 0, lengthText, OXAString())) {
        OXAUInt32 length = 0;
        if (!ReadWholeNumber(lengthText, length))
            return RefuseValue(info_i, kOXAStatusInvalidParameterValue, lengthText, "invalid length",
                               "Please give a whole number from 0.");
        // Shrinks only. Without the test, a length above the item count would make resize add
        // empty items.
        if (length < items_io.size())
            items_io.resize(length);
    }
    return kOXAStatusSuccess;
}

// Shared by fromString and toString, so the same "delimiter" text means the same thing in both. It
// may come back empty: toString then joins the items directly, while fromString refuses it.
OXAString Delimiter(OXAModuleInfo* info_i)
{
    OXAString delimiter;
    OXAGlueGetTagParameter(info_i, kListParameter_Delimiter, 0, delimiter, OXAString(","));
    OXAStringUtility::UnescapeString(delimiter, true);
    return delimiter;
}

// toTable and toRow: the cell kind of "tableType", "td" or "th".
OXAAPI_Status Cells(OXAModuleInfo* info_i, const Items& items_i, bool row_i, OXAString& output_o)
{
    // Writes the items in the order given, so ItemsToWrite must have run first. An empty list
    // gives an empty row or table.
    OXAString typeText;
    OXAGlueGetTagParameter(info_i, kListParameter_TableType, 0, typeText, OXAString("td"));
    const OXAStringID type(typeText.GetCStringAccess(), kOXAIgnoreCase);
    if (type != kTableTypeData && type != kTableTypeHeader)
        return RefuseValue(info_i, kOXAStatusInvalidParameterValue, typeText, "invalid table type",
                           "Please use td or th.");
    const char* open = type == kTableTypeHeader ? "<th>" : "<td>";
    const char* close = type == kTableTypeHeader ? "</th>" : "</td>";
    // toRow puts the items side by side as cells of one row; toTable, below, gives each item a row
    // of its own and so makes a single column.
    if (row_i) {
        output_o = "<tr>";
        for (const OXAString& item : items_i)
            output_o << open << Cell(item) << close;
        output_o << "</tr>";
        return kOXAStatusSuccess;
    }
    output_o = "<table>\r\n";
    for (const OXAString& item : items_i)
        output_o << "<tr>" << open << Cell(item) << close << "</tr>\r\n";
    output_o << "</table>";
    return kOXAStatusSuccess;
}

// What RunMode and Store need from the tag apart from the list. "info" is borrowed from
// ProcessList's caller, "site" is false for page scope, and "defaultValue" serves get, pop and
// toString.
struct ListCall
{
    OXAModuleInfo* info;
    bool site;
    OXAString name;
    OXAString defaultValue;
};

// Replaces the whole variable with the encoded list. There is no partial update, so the items
// passed must be the complete list.
OXAAPI_Status Store(const ListCall& call_i, const Items& items_i)
{
    return Variables_SetValue(call_i.info, OXATag(kOXATagList), call_i.site, call_i.name, EncodeList(items_i));
}

// Carries out one mode on the list; changed_o says whether it is to be stored.
OXAAPI_Status RunMode(const ListCall& call_i, const OXAStringID& mode_i, Items& items_io, bool& changed_o,
                      OXAString& output_o)
{
    // The caller passes changed_o as false and output_o empty: changed_o is only ever set to true
    // here, and toString appends to output_o. The list is changed in memory only; storing it is
    // left to ProcessList.
    OXAModuleInfo* info = call_i.info;
    OXAAPI_Status status = kOXAStatusSuccess;
    if (mode_i == kListMode_GetLength) {
        output_o = OXAStringUtility::GetStringRepresentation(static_cast<OXAUInt32>(items_io.size()));
    } else if (mode_i == kListMode_Get) {
        const OXAUInt32 position = RequirePosition(info, kListParameter_Index, status);
        if (status)
            return status;
        // A position past the end is no error and gives the default value. RequirePosition has
        // ruled out 0, so the subtraction cannot wrap.
        output_o = position <= items_io.size() ? items_io[position - 1] : call_i.defaultValue;
        // Covers the stored item and the default value alike.
        OXAStringUtility::NeutralizeEngineTags(output_o);
    } else if (mode_i == kListMode_Set) {
        const OXAUInt32 position = RequirePosition(info, kListParameter_Index, status);
        if (status)
            return status;
        OXAString value;
        if (!OXAGlueGetRequiredTagParameter(info, kListParameter_Value, 0, value))
            return kOXAStatusMissingRequiredParameter;
        // One past the end is allowed and appends. A list of two takes positions 1 to 3, and 4 is
        // refused, so no gap can arise.
        if (position > items_io.size() + 1)
            return RefuseValue(info, kOXAStatusInvalidParameterValue,
                               OXAStringUtility::GetStringRepresentation(position), "invalid position",
                               "Please give a position from 1 to one past the list's length.");
        if (position == items_io.size() + 1)
            items_io.push_back(value);
        else
            items_io[position - 1] = value;
        changed_o = true;
    } else if (mode_i == kListMode_FromString) {
        OXAString text;
        if (!OXAGlueGetRequiredTagParameter(info, kListParameter_String, 0, text))
            return kOXAStatusMissingRequiredParameter;
        // Tested before the list is cleared, as an empty delimiter gives nothing to split on.
        const OXAString delimiter = Delimiter(info);
        if (delimiter.IsEmpty())
            return RefuseValue(info, kOXAStatusInvalidParameterValue, delimiter, "invalid delimiter",
                               "Please give a delimiter that is not empty.");
        // fromString replaces the old list and does not add to it.
        items_io.clear();
        const OXATokenizedString pieces(text, delimiter);
        // The pieces are taken as they are: "%2C" in the text stays "%2C", and an empty last piece
        // is kept as an item, unlike in DecodeList.
        for (OXAUInt32 index = 0; index < pieces.GetTokenCount(); ++index)
            items_io.push_back(pieces.GetToken(index));
        changed_o = true;
    } else if (mode_i == kListMode_Push) {
        OXAString value;
        if (!OXAGlueGetRequiredTagParameter(info, kListParameter_Value, 0, value))
            return kOXAStatusMissingRequiredParameter;
        items_io.push_back(value);
        changed_o = true;
    } else if (mode_i == kListMode_Pop) {
        // Popping an empty list gives the default value and leaves changed_o false, so nothing is
        // stored.
        if (items_io.empty()) {
            output_o = call_i.defaultValue;
        } else {
            // The item is copied out before pop_back destroys it.
            output_o = items_io.back();
            items_io.pop_back();
            changed_o = true;
        }
        OXAStringUtility::NeutralizeEngineTags(output_o);
    } else if (mode_i == kListMode_Search) {
        OXAString value;
        if (!OXAGlueGetRequiredTagParameter(info, kListParameter_Value, 0, value))
            return kOXAStatusMissingRequiredParameter;
        // 0 means not found and also keeps the loop going, so it stops at the first match.
        // Searching "red", "green", "green" for "green" gives 2.
        OXAUInt32 found = 0;
        for (OXAUInt32 index = 0; found == 0 && index < items_io.size(); ++index)
            if (items_io[index] == value)
                found = index + 1;
        output_o = OXAStringUtility::GetStringRepresentation(found);
    } else if (mode_i == kListMode_ToString || mode_i == kListMode_ToTable || mode_i == kListMode_ToRow) {
        // A copy, so that ordering and cutting for the output leave the caller's list whole.
        Items items(items_io);
        if ((status = ItemsToWrite(info, items)))
            return status;
        // The table modes return here, so "defaultValue" and "delimiter" have no effect on them.
        if (mode_i != kListMode_ToString)
            return Cells(info, items, mode_i == kListMode_ToRow, output_o);
        const OXAString delimiter = Delimiter(info);
        for (size_t index = 0; index < items.size(); ++index) {
            if (index > 0)
                output_o << delimiter;
            output_o << Inert(items[index]);
        }
        // Tests the text written, not the item count, so a list holding a single empty item gives
        // the default value too.
        if (output_o.IsEmpty())
            output_o = call_i.defaultValue;
    }
    return status;
}

// Lets ProcessList refuse a wrong mode before it reads the variable. RunMode has no branch for
// unknown modes and relies on this check.
bool IsKnownMode(const OXAStringID& mode_i)
{
    const OXAStringID* const modes[] = {&kListMode_GetLength, &kListMode_Get,     &kListMode_Set,
                                        &kListMode_FromString, &kListMode_ToString, &kListMode_Push,
                                        &kListMode_Pop,       &kListMode_ToTable,  &kListMode_ToRow,
                                        &kListMode_Search};
    for (const OXAStringID* mode : modes)
        if (mode_i == *mode)
            return true;
    return false;
}

} // namespace

// Checks the tag's name, mode and scope, loads and decodes the variable, lets RunMode work on the
// items, and stores them if they changed. The early returns leave output_io untouched.
OXAAPI_Status ProcessList(OXAModuleInfo* info_i, OXAString& output_io)
{
    // Starts as page scope with empty texts; the name, the default value and the scope are filled
    // in below.
    ListCall call{info_i, false, OXAString(), OXAString()};
    OXAString scopeText;
    OXAGlueGetTagParameter(info_i, kListParameter_Scope, 0, scopeText, OXAString("page"));
    const OXAStringID scope(scopeText.GetCStringAccess(), kOXAIgnoreCase);
    OXAGlueGetTagParameter(info_i, kListParameter_DefaultValue, 0, call.defaultValue, OXAString());
    if (!OXAGlueGetRequiredTagParameter(info_i, kListParameter_Name, 0, call.name))
        return kOXAStatusMissingRequiredParameter;
    OXAString modeText;
    if (!OXAGlueGetRequiredTagParameter(info_i, kListParameter_Mode, 0, modeText))
        return kOXAStatusMissingRequiredParameter;
    const OXAStringID mode(modeText.GetCStringAccess(), kOXAIgnoreCase);
    if (!IsKnownMode(mode))
        return RefuseValue(info_i, kOXAStatusInvalidMode, modeText, "invalid mode value",
                           "Please use getLength, get, set, fromString, toString, push, pop, toTable, toRow or "
                           "search.");
    if (scope != kListParameterValue_PageScope && scope != kListParameterValue_SiteScope)
        return RefuseValue(info_i, kOXAStatusInvalidParameterValue, scopeText, "invalid scope value",
                           "Please use page or site.");
    // The scope is one of the two by now, so anything but "site" is "page".
    call.site = scope == kListParameterValue_SiteScope;

    OXAString stored;
    // A failed read ends the tag here, so no list built on a missing value can be stored over the
    // variable.
    if (OXAAPI_Status status = Variables_GetValue(info_i, OXATag(kOXATagList), call.site, call.name, stored))
        return status;
    Items items = DecodeList(stored);
    bool changed = false;
    OXAString output;
    OXAAPI_Status status = RunMode(call, mode, items, changed, output);
    // Modes that only read never write the variable, and neither does one that failed half way. If
    // storing fails, its status becomes the tag's result.
    if (status == kOXAStatusSuccess && changed)
        status = Store(call, items);
    // Set whatever the status is, so after a failed store the output still holds what the mode
    // produced, such as the item popped.
    output_io = output;
    return status;
}
