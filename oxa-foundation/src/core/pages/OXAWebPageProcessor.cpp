/*
 * Turns one page stream into a response body, with an HTTP head in front when wanted, and holds
 * the page's variables while it is processed. Work enters through GetProcessedStream or
 * GetProcessedBody, runs through a tag processor that calls back into this object, and may run a
 * second time to produce an error page. Each processor borrows its variable room and response
 * object from per-thread spares and gives them back on destruction, so it must be created and
 * destroyed on the same thread. Variables sit in an array in the order they were added, found by
 * id through a hash table, with their names packed into one shared buffer.
 */
#include "OXAWebPageProcessor.h"

#include "OXACore.h"
#include "OXACRC32.h"
#include "OXADebug.h"
#include "OXAInertText.h"
#include "OXAModuleAPI.h"
#include "OXAModuleHost.h"
#include "OXARegionPreferences.h"
#include "OXAStringUtility.h"
#include "OXATagProcessor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

const char kNotAuthorizedExplanation[] = "Sorry, but you are not authorized to access this information.";
const char kNotAuthorizedCorrectiveAction[] =
    "Usernames and passwords are case-sensitive.  Check to make sure that the \"CAPS LOCK\" key is off.  If all "
    "else fails, try re-entering your username and password just in case there was a typo.";
const char kNotFoundCorrectiveAction[] = "Check to see if the URL is spelled correctly.";

// ProcessPage answers these two statuses with a second, error pass; with other statuses the first
// result stands.
constexpr OXAHTTPResponse::StatusCode kNotAuthorizedStatus = 401;
constexpr OXAHTTPResponse::StatusCode kNotFoundStatus = 404;

} // namespace

// What one thread keeps between pages. A live processor holds a reference to it, not a copy, so
// the spares must outlive that processor.
struct OXAWebPageProcessor::ThreadSpares
{
    PageVariableRoom room;
    // Null while a page on this thread has it, and before the first page has ended.
    std::unique_ptr<OXAHTTPResponse> response;
    // Request after request asks for the same page: the thread's last
    // page's folder is given again without a new search for its parent.
    OXAString lastPagePath;
    // Parent folder of lastPagePath; the two are valid only as a pair and are replaced together.
    OXAFolderSpecification lastPageFolder;
};

// The folder has three sources: an empty path gives an empty folder, a path known to be a file
// goes through the thread's cache, and other paths are looked up afresh. Members are initialised
// in the order of their declaration, so mySpares has to be declared before myPageFolder and
// myHTTPResponse, which both read it.
OXAWebPageProcessor::OXAWebPageProcessor(OXACore& core_i, OXAPreferences& preferences_i,
                                         OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                                         OXAModuleHost& moduleHost_i,
                                         const OXAFolderSpecification& engineFolder_i,
                                         const OXAFolderSpecification& webServerRoot_i,
                                         const OXAFileSystemItem& pageFile_i, const OXAString& url_i,
                                         std::unique_ptr<OXADataStream> pageStream_i,
                                         const OXAStringID& requestMethod_i, bool pageFileIsAFile_i)
    : OXAProcessorBase(core_i, preferences_i, domain_i, region_i, moduleHost_i, engineFolder_i, webServerRoot_i,
                       requestMethod_i, region_i.GetDefaultLanguage()),
      mySpares(GetThreadSpares()), myPageStream(std::move(pageStream_i)), myPageID(core_i.GetNextPageID()),
      myPageFile(pageFile_i),
      myPageFolder(pageFile_i.GetPath().IsEmpty() ? OXAFolderSpecification()
                   : pageFileIsAFile_i           ? KnownPageFolder(mySpares, pageFile_i)
                                                 : pageFile_i.GetParentFolder(1)),
      myURL(url_i), myHTTPResponse(TakeSpareResponse(mySpares, GetLanguageCode()))
{
    // A page inside another page's processing finds the room taken and
    // makes its own.
    SwapRooms(myPageVariables, mySpares.room);
}

// Cleans the room first and only then compares it with the spare one, because the spare room must
// always be empty of variables. The variable arrays, the name buffer and the order list are
// compared separately, and the larger of each is kept. After a nested page, for example, the spare
// may already hold that page's room, and the outer page replaces just the parts where its own is
// bigger.
OXAWebPageProcessor::~OXAWebPageProcessor()
{
    // The variables go with the request; their room stays for the next one.
    // A page that set none leaves it as it found it.
    PageVariableRoom& mine = myPageVariables;
    if (mine.count != 0) {
        // Only a value on the heap holds anything: an inline one is left to
        // be assigned over.
        for (OXAUInt32 index = 0; index < mine.count; ++index) {
            OXAString& value = mine.variables[index].value;
            if (!value.IsValueInline())
                value.Empty();
        }
        mine.count = 0;
        mine.namesLength = 0;
        // GetPageVariable by index treats the order as current when its size equals the count.
        // Left uncleared, an order of 5 entries would be taken as valid by the next page that sets
        // 5 variables.
        mine.order.clear();
        // All zero is every slot free; one memset rather than a store per slot.
        static_assert(std::is_trivially_copyable<PageVariableSlot>::value, "slots are cleared as bytes");
        // Has to run before the swaps below, while slotMask still describes this table.
        std::memset(mine.slotTable.get(), 0, (mine.slotMask + 1) * sizeof(PageVariableSlot));
    }
    PageVariableRoom& spare = mySpares.room;
    // The variables and the slot table change hands under one test because the table is sized from
    // the capacity; mixing parts of two rooms would break the half-full rule.
    if (spare.capacity < mine.capacity) {
        spare.variables.swap(mine.variables);
        std::swap(spare.capacity, mine.capacity);
        spare.slotTable.swap(mine.slotTable);
        std::swap(spare.slots, mine.slots);
        std::swap(spare.slotMask, mine.slotMask);
    }
    if (spare.namesCapacity < mine.namesCapacity) {
        spare.names.swap(mine.names);
        std::swap(spare.namesCapacity, mine.namesCapacity);
        spare.namesLength = 0;
    }
    if (spare.order.capacity() < mine.order.capacity())
        spare.order.swap(mine.order);
    // The spare may now combine arrays from two rooms, so its old count of short adds no longer
    // fits.
    CountShortAdds(spare);
    // A nested page may have left its response here already; this page's own is then freed with
    // the processor.
    if (!mySpares.response)
        mySpares.response = std::move(myHTTPResponse);
}

// One set of spares per thread, built on the first call there, so no locking is needed.
OXAWebPageProcessor::ThreadSpares& OXAWebPageProcessor::GetThreadSpares()
{
    thread_local ThreadSpares spares;
    return spares;
}

OXAFolderSpecification OXAWebPageProcessor::KnownPageFolder(ThreadSpares& spares_io,
                                                            const OXAFileSystemItem& pageFile_i)
{
    OXAString& lastPath = spares_io.lastPagePath;
    const OXAString& path = pageFile_i.GetPath();
    // An empty last path means nothing has been remembered yet. Lengths are compared first, which
    // keeps memcmp within both strings.
    if (lastPath.IsEmpty() || lastPath.GetLength() != path.GetLength()
        || std::memcmp(lastPath.GetCStringAccess(), path.GetCStringAccess(), path.GetLength()) != 0) {
        // The folder is worked out before the path is stored: if finding the parent throws, the
        // old path still stands beside its old folder.
        spares_io.lastPageFolder = OXAFolderSpecification::Known(pageFile_i.GetParentPath(1));
        lastPath = path;
    }
    return spares_io.lastPageFolder;
}

std::unique_ptr<OXAHTTPResponse> OXAWebPageProcessor::TakeSpareResponse(ThreadSpares& spares_io,
                                                                        OXAUInt32 languageCode_i)
{
    // A page inside another page's processing finds none and makes its own.
    std::unique_ptr<OXAHTTPResponse> response = std::move(spares_io.response);
    if (!response)
        return std::make_unique<OXAHTTPResponse>(languageCode_i);
    // The spare last answered another request; a 404 left over in it would send ProcessPage into
    // its error pass.
    response->Reset();
    return response;
}

// Exchanges whole rooms by swapping pointers and numbers, without copying variables. The raw slots
// pointer must travel with slotTable and slotMask, and a field added to the room has to be swapped
// here too.
void OXAWebPageProcessor::SwapRooms(PageVariableRoom& one_io, PageVariableRoom& other_io)
{
    one_io.variables.swap(other_io.variables);
    std::swap(one_io.count, other_io.count);
    std::swap(one_io.capacity, other_io.capacity);
    one_io.slotTable.swap(other_io.slotTable);
    std::swap(one_io.slots, other_io.slots);
    std::swap(one_io.slotMask, other_io.slotMask);
    one_io.names.swap(other_io.names);
    std::swap(one_io.namesLength, other_io.namesLength);
    std::swap(one_io.namesCapacity, other_io.namesCapacity);
    std::swap(one_io.shortAddsLeft, other_io.shortAddsLeft);
    one_io.order.swap(other_io.order);
}

OXAFileSpecification OXAWebPageProcessor::GetURLFileSpecificationInFileSystem() const
{
    // The path as given: a missing page (404) is still named by it.
    return OXAFileSpecification(myPageFile.GetPath());
}

OXAString OXAWebPageProcessor::GetProcessedStream()
{
    // The body comes first: processing can still change the status and headers, and the head needs
    // the finished body's length.
    OXAString result = GetProcessedBody();
    // The processor left room in front: no second copy of the page.
    result.Prepend(myHTTPResponse->GetResponse(result.GetLength()));
    return result;
}

OXAString OXAWebPageProcessor::GetProcessedBody()
{
    OXAString result;
    try {
        result = ProcessPage();
        // Request text stays marked inside the engine only.
        OXAInertText::UnmarkForPage(result);
    } catch (const OXAException&) {
        // Whatever had been produced is dropped for the fixed body. Exceptions of other types pass
        // through to the caller.
        result = kExceptionBody;
    }
    return result;
}

OXAString OXAWebPageProcessor::ProcessPage()
{
    // A dispatcher set on this object takes precedence over the module host.
    OXATagDispatcher& dispatcher = myTagDispatcher ? *myTagDispatcher : GetModuleHost();
    OXATagProcessor processor(GetCore(), dispatcher, *this, GetPreferences(), GetDomainPreferences(),
                              GetRegionPreferences());
    OXA_ASSERT_POINTER(myPageStream.get());
    if (myPageImage)
        processor.UsePageImage(*myPageImage);
    OXAString result = processor.Process(*myPageStream, false, 0, nullptr);
    // Read only after the first pass, since tags may set the status while they run. The status is
    // not looked at again after the second pass, so there are at most two.
    const OXAHTTPResponse::StatusCode status = myHTTPResponse->GetStatusCode();
    if (status == kNotAuthorizedStatus) {
        // The error data must be saved before the second pass, which uses the same processor and
        // replaces the first result.
        processor.SaveErrorData(kOXAStatusNotAuthorized, kNotAuthorizedExplanation, kNotAuthorizedCorrectiveAction,
                                OXAString(), OXAString(), OXAString());
        result = processor.Process(*myPageStream, true, 0, nullptr);
    } else if (status == kNotFoundStatus) {
        // The URL comes from the request: encoded, it cannot put markup into
        // the page.
        OXAString explanation("The file \"");
        explanation << OXAStringUtility::GetHTMLEncodedString(myURL) << "\" could not be found.";
        processor.SaveErrorData(kOXAStatusFileNotFound, explanation, kNotFoundCorrectiveAction, OXAString(),
                                OXAString(), OXAString());
        result = processor.Process(*myPageStream, true, 0, nullptr);
    }
    return result;
}

// Page variables --------------------------------------------------------------------

namespace {

// Precomputes the CRC step from state 0 for each possible first byte of a name, after lowercasing.
// Where the map turns "A" into "a", entries 65 and 97 are equal, so the case of the first letter
// does not affect the id.
std::array<OXAUInt32, 256> FirstNameSteps()
{
    std::array<OXAUInt32, 256> steps{};
    for (unsigned byte = 0; byte < steps.size(); ++byte)
        steps[byte] = OXACRC32::Step(0, OXAString::ourLowercaseCharacterMap[byte]);
    return steps;
}

} // namespace

const std::array<OXAUInt32, 256> OXAWebPageProcessor::ourFirstNameSteps = FirstNameSteps();

// A single free slot: stored indexes start at 1, so zero marks a slot as unused.
const OXAWebPageProcessor::PageVariableSlot OXAWebPageProcessor::ourNoSlots[1] = {{0, 0}};

bool OXAWebPageProcessor::SetPageVariable(const OXAString& name_i, const OXAString& value_i, OXAUInt32 flags_i)
{
    return SetPageVariable(name_i.GetCStringAccess(), name_i.GetLength(), value_i, flags_i);
}

void OXAWebPageProcessor::GrowVariables()
{
    // Room for a page's usual few variables from the start.
    constexpr OXAUInt32 kFirstCapacity = 32;
    PageVariableRoom& room = myPageVariables;
    // Doubling from 32 keeps the slot count a power of two: 32 variables get 64 slots and a
    // slotMask of 63, with all its low bits set.
    const OXAUInt32 capacity = room.capacity ? room.capacity * 2 : kFirstCapacity;
    std::unique_ptr<PageVariableData[]> variables(new PageVariableData[capacity]);
    for (OXAUInt32 index = 0; index < room.count; ++index)
        variables[index] = std::move(room.variables[index]);
    room.variables = std::move(variables);
    room.capacity = capacity;
    // The trailing parentheses zero the new slots, which marks them free. Table, pointer and mask
    // must all be in place before FindSlot is called below.
    room.slotTable.reset(new PageVariableSlot[capacity * 2]());
    room.slots = room.slotTable.get();
    room.slotMask = capacity * 2 - 1;
    for (OXAUInt32 index = 0; index < room.count; ++index) {
        const OXAUInt32 id = room.variables[index].id;
        // The index is stored plus one, so variable 0 is written as 1 and cannot be mistaken for a
        // free slot.
        room.slotTable[FindSlot(id)] = PageVariableSlot{id, index + 1};
    }
}

void OXAWebPageProcessor::GrowNames(OXAUInt32 nameLength_i)
{
    // Room for a page's usual few names from the start, doubled after.
    constexpr OXAUInt32 kFirstNames = 256;
    PageVariableRoom& room = myPageVariables;
    OXAUInt32 capacity = room.namesCapacity ? room.namesCapacity * 2 : kFirstNames;
    // Doubling may not be enough for a long name. With 250 of 256 bytes used and 300 wanted, 512
    // leaves only 262, so the capacity becomes exactly 550.
    if (capacity - room.namesLength < nameLength_i)
        capacity = room.namesLength + nameLength_i;
    std::unique_ptr<char[]> names(new char[capacity]);
    if (room.namesLength != 0)
        std::memcpy(names.get(), room.names.get(), room.namesLength);
    // Variables refer to their names by offset, so moving the buffer leaves them valid.
    room.names = std::move(names);
    room.namesCapacity = capacity;
}

// Adds a variable at a slot already found for its id, growing the room first if necessary. The
// returned pointer lasts only until the variable array next grows, as that moves the variables to
// a new array.
OXAWebPageProcessor::PageVariableData* OXAWebPageProcessor::AddPageVariable(OXAUInt32 at_i, const char* name_i,
                                                                          OXAUInt32 nameLength_i, OXAUInt32 id_i,
                                                                          OXAUInt32 flags_i)
{
    PageVariableRoom& room = myPageVariables;
    // The table is kept at most half full, so that a search ends soon at a
    // free slot.
    if (room.count == room.capacity) {
        GrowVariables();
        // The caller's slot belonged to the old table; the id has to be looked up again in the new
        // one.
        at_i = FindSlot(id_i);
    }
    // Room for a short name after this one, so that the next adds need no
    // call.
    if (room.namesCapacity - room.namesLength < nameLength_i + kShortName)
        GrowNames(nameLength_i + kShortName);
    PageVariableData* variable = PlacePageVariable(at_i, name_i, nameLength_i, id_i, flags_i);
    CountShortAdds(room);
    return variable;
}

bool OXAWebPageProcessor::AddPageVariable(OXAUInt32 at_i, const char* name_i, OXAUInt32 nameLength_i, OXAUInt32 id_i,
                                          const char* value_i, OXAUInt32 valueLength_i, OXAUInt32 flags_i)
{
    AddPageVariable(at_i, name_i, nameLength_i, id_i, flags_i)->value.Assign(value_i, valueLength_i);
    return true;
}

// Works out how many names of up to kShortName bytes can be added before either array must grow.
// With 30 of 32 variables used and name space for 5 short names, the answer is 2.
void OXAWebPageProcessor::CountShortAdds(PageVariableRoom& room_io)
{
    room_io.shortAddsLeft =
        std::min(room_io.capacity - room_io.count, (room_io.namesCapacity - room_io.namesLength) / kShortName);
}

bool OXAWebPageProcessor::SetPageVariable(const char* name_i, OXAUInt32 nameLength_i, const OXAString& value_i,
                                          OXAUInt32 flags_i)
{
    PageVariableData* variable =
        SettablePageVariable(name_i, nameLength_i, PageVariableID(name_i, nameLength_i), flags_i);
    // Null means the variable may not be set with these flags; nothing is stored and the caller
    // gets false.
    if (!variable)
        return false;
    variable->value = value_i;
    return true;
}

bool OXAWebPageProcessor::GetPageVariable(const OXAString& name_i, OXAString& value_o) const
{
    // Emptied before the search, so a failed lookup leaves no old value behind. For the same
    // reason value_o must not be the same object as name_i.
    value_o.Empty();
    const OXAString* value = FindPageVariable(name_i.GetCStringAccess(), name_i.GetLength());
    if (!value)
        return false;
    value_o = *value;
    return true;
}

// Lists variables by ascending id, not in the order they were set. Past the end it returns false
// with value_o empty and name_o untouched. Adding a variable during a walk can shift the
// positions.
bool OXAWebPageProcessor::GetPageVariable(OXAUInt16 index_i, OXAString& name_o, OXAString& value_o) const
{
    value_o.Empty();
    const PageVariableRoom& room = myPageVariables;
    if (index_i >= room.count)
        return false;
    std::vector<PageVariableKey>& order = room.order;
    // Sorting waits until someone asks for a variable by index, and is repeated only when the
    // count has changed. Variables added with ids 70, 20 and 50 give the order 1, 2, 0, so index 0
    // returns the second one added.
    if (order.size() != room.count) {
        order.clear();
        for (OXAUInt32 index = 0; index < room.count; ++index)
            order.push_back(PageVariableKey{room.variables[index].id, index});
        std::sort(order.begin(), order.end(),
                  [](const PageVariableKey& one_i, const PageVariableKey& other_i) { return one_i.id < other_i.id; });
    }
    const PageVariableData& variable = room.variables[order[index_i].index];
    name_o.Assign(myPageVariables.names.get() + variable.nameOffset, variable.nameLength);
    value_o = variable.value;
    return true;
}

OXAUInt16 OXAWebPageProcessor::GetPageVariableCount() const
{
    return static_cast<OXAUInt16>(myPageVariables.count);
}

// Cookies and the response ------------------------------------------------------------

OXAString OXAWebPageProcessor::GetCookie(const OXAString& name_i) const
{
    if (name_i.IsEmpty())
        return OXAString();
    // Including the equals sign keeps a search for "user" from matching "username=x".
    const OXAString key = name_i + "=";
    const OXAString header = GetHTMLRequestFieldValue(kCookieField);
    // Pieces between "; "; the last one that carries the name wins.
    OXAString value;
    bool found = false;
    OXAUInt32 start = 0;
    const OXAUInt32 length = header.GetLength();
    // For the header "a=1; b=2; a=3" and the name "a", start goes 0, 5, 10 and the result is "3".
    // After the last piece start becomes length + 2, here 15, which ends the loop; an empty header
    // takes one harmless turn.
    while (start <= length) {
        OXAUInt32 separator = length;
        if (!header.Find("; ", start, length - start, 0, separator))
            separator = length;
        const OXAString piece = header.GetSubstring(start, separator - start);
        if (piece.BeginsWith(key)) {
            value = piece.GetSubstring(key.GetLength(), kOXAToEnd);
            found = true;
        }
        start = separator + 2;
    }
    // A cookie that is absent and one with an empty value both come back as an empty string.
    return found ? value : OXAString();
}

// Setting 401 or 404 during the first pass makes ProcessPage discard that pass's output and run
// the error pass.
void OXAWebPageProcessor::SetHTTPResponseStatus(OXAHTTPResponse::StatusCode code_i, const OXAString* text_i)
{
    myHTTPResponse->SetStatusCode(code_i, text_i);
}

// Must be called before GetProcessedStream builds the head for the header to appear in it.
void OXAWebPageProcessor::SetHTTPResponseHeader(const OXAString& name_i, const OXAString& value_i)
{
    myHTTPResponse->SetResponseHeader(name_i, value_i);
}

void OXAWebPageProcessor::SetHTTPResponseURI(const OXAString& uri_i)
{
    myHTTPResponse->SetURI(uri_i);
}
