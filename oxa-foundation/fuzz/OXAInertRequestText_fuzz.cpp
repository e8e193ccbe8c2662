// Request text in a page of joins: the input is split into request values
// (at NUL bytes), which a fixed page takes (marked, as the argument tags do),
// joins, splits, replaces, cuts, keeps in variables and embeds in an HTML
// tag. No tag the values could form may run: the module tag "oxaRan" aborts,
// and the page must reach its last tag (an "oxaStop" or "oxaAbort" formed on
// the way would end it early).
#include "OXAFuzzSupport.h"

#include "ConsoleOXACore.h"
#include "ConsoleWebPageProcessor.h"
#include "OXADomainPreferences.h"
#include "OXAFileSystemItem.h"
#include "OXARegionPreferences.h"
#include "OXAStringStream.h"
#include "OXAStringUtility.h"
#include "OXATag.h"
#include "OXATagDispatcher.h"
#include "OXATagProcessingInfo.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Each line puts request values side by side in a different way, so that pieces harmless alone
// could form a tag. With value 6 as "<oxa-" and value 7 as "Ran>", the join gives "<oxa-Ran>", and
// removing "-" leaves "<oxaRan>". In variable c, the page itself supplies "oxaRan>", so value 19
// only has to end in "<". The last line writes END and x from separate places: the page source
// does not contain "ENDx", which appears only once the final oxaSet and oxaGet have run.
const char kPage[] =
    "<oxaSet name=\"a\"><oxaArg n=\"0\"><oxaArg n=\"1\"></oxaSet><oxaGet name=\"a\">\n"
    "<oxaJoin s={oxaArg n=\"2\"} t={oxaArg n=\"3\"} u={oxaGet name=\"a\"}>\n"
    "<oxaReplace string={oxaArg n=\"4\"} find={oxaArg n=\"5\"} with=\"\">\n"
    "<oxaReplace string={oxaJoin a={oxaArg n=\"6\"} b={oxaArg n=\"7\"}} find=\"-\" with=\"\">\n"
    "<oxaEach list={oxaArg n=\"8\"} delimiter={oxaArg n=\"9\"}>\n"
    "<oxaEach list={oxaArg n=\"10\"} delimiter=\",\">&oxaItem;</oxaEach>\n"
    "<oxaCut string={oxaArg n=\"11\"} from={oxaArg n=\"12\"}><oxaArg n=\"13\">\n"
    "<a href={oxaArg n=\"14\"} title={oxaJoin a={oxaArg n=\"15\"} b={oxaArg n=\"16\"}}>\n"
    "<oxaSet name=\"b\"><a title=<oxaArg n=\"17\"><oxaArg n=\"18\">></oxaSet><oxaGet name=\"b\">\n"
    "<oxaSet name=\"c\"><oxaArg n=\"19\">oxaRan><oxaArg n=\"20\"></oxaSet><oxaGet name=\"c\">\n"
    "<oxaSet name=\"z\">x</oxaSet>END<oxaGet name=\"z\">";

// The page asks for n="0" to n="20", hence 21. Raise this with any new oxaArg number, since an
// index past the stored values gives an empty text.
constexpr unsigned int kValueCount = 21;

// The tag procedures capture nothing and reach the current input through these two globals. Both
// are emptied for each input, so a finding depends on that input alone.
std::vector<OXAString> ourValues;
std::map<std::string, OXAString> ourVariables;

// The lookup's result is ignored, so callers cannot tell an absent parameter from an empty one.
OXAString Parameter(OXATagProcessingInfo& info_i, const char* name_i)
{
    OXAString value;
    info_i.GetTagParameter(OXAStringID(name_i, kOXAIgnoreCase), 0, value);
    return value;
}

OXAString Body(OXATagProcessingInfo& info_i)
{
    return info_i.GetTagText().GetSubstring(info_i.myTagBodyOffset, info_i.myTagBodyLength);
}

// Keeps a table from tag ID to procedure, filled in the constructor. The processor asks FindTag
// first, then ProcessTag runs the procedure.
class JoinTagDispatcher : public OXATagDispatcher
{
public:
    typedef std::function<OXAAPI_Status(OXATagProcessingInfo&, OXAString&)> TagProc;

    JoinTagDispatcher()
    {
        // A request value, marked as the argument tags give it.
        Define("oxaArg", [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            const unsigned long index = std::strtoul(Parameter(info_i, "n").GetCStringAccess(), nullptr, 10);
            output_o = index < ourValues.size() ? ourValues[index] : OXAString();
            // This is the only place where values are marked. The other tags pass on what they get
            // without marking it again, so the marks have to survive every join, cut and
            // replacement.
            OXAStringUtility::NeutralizeEngineTags(output_o);
            return OXAAPI_Status(0);
        });
        // Every parameter's value, then the body.
        Define("oxaJoin", [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            // Values are appended with nothing between them, so the end of one directly meets the
            // start of the next.
            for (OXAUInt32 i = 0; i < info_i.GetTagParameterCount(); ++i) {
                OXAStringID name;
                OXAString value;
                if (info_i.GetTagParameter(i, name, value))
                    output_o.Append(value);
            }
            output_o.Append(Body(info_i));
            return OXAAPI_Status(0);
        });
        Define("oxaReplace", [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            output_o = Parameter(info_i, "string");
            const OXAString find = Parameter(info_i, "find");
            // The search text can be a request value and so may be empty; the string then passes
            // through unchanged.
            if (find.IsNotEmpty())
                output_o.ReplaceAll(find, Parameter(info_i, "with"));
            return OXAAPI_Status(0);
        });
        // The items of the list, each followed by the body with "&oxaItem;"
        // as the item (the list alone without a body).
        Define("oxaEach", [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            const OXAString list = Parameter(info_i, "list");
            const OXAString delimiter = Parameter(info_i, "delimiter");
            const OXAString body = Body(info_i);
            OXAUInt32 start = 0;
            OXAUInt32 found = 0;
            // For "a,b" with ",", the first pass takes bytes 0 to 1 and sets start to 2, and the
            // second finds no delimiter and takes "b". The test is <= so that a list ending in its
            // delimiter still gives a final empty item, and an empty list gives one empty item.
            for (bool last = false; !last && start <= list.GetLength();) {
                // An empty delimiter makes the whole list one item; start would otherwise have no
                // delimiter length to advance by.
                last = delimiter.IsEmpty() || !list.Find(delimiter, start, kOXAToEnd, 0, found);
                const OXAUInt32 end = last ? list.GetLength() : found;
                const OXAString item = list.GetSubstring(start, end - start);
                if (body.IsEmpty()) {
                    output_o.Append(item);
                } else {
                    // ReplaceAll changes the text in place, so each item works on a fresh copy of
                    // the body.
                    OXAString expanded(body);
                    expanded.ReplaceAll("&oxaItem;", item);
                    output_o.Append(expanded);
                }
                start = end + delimiter.GetLength();
            }
            return OXAAPI_Status(0);
        });
        // The string from a byte offset on: cuts where the request says.
        Define("oxaCut", [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            const OXAString text = Parameter(info_i, "string");
            const unsigned long from = std::strtoul(Parameter(info_i, "from").GetCStringAccess(), nullptr, 10);
            // The offset comes from the request: text without a leading number reads as 0 and
            // keeps the whole string, while an offset at or past the end gives no output.
            // Comparing before the cast keeps a large offset from being truncated into range.
            if (from < text.GetLength())
                output_o = text.GetSubstring(static_cast<OXAUInt32>(from), kOXAToEnd);
            return OXAAPI_Status(0);
        });
        Define("oxaSet", [](OXATagProcessingInfo& info_i, OXAString&) {
            const OXAString name = Parameter(info_i, "name");
            ourVariables[std::string(name.GetCStringAccess(), name.GetLength())] = Body(info_i);
            return OXAAPI_Status(0);
        });
        Define("oxaGet", [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            const OXAString name = Parameter(info_i, "name");
            const auto found = ourVariables.find(std::string(name.GetCStringAccess(), name.GetLength()));
            if (found != ourVariables.end())
                output_o = found->second;
            return OXAAPI_Status(0);
        });
        Define("oxaRan", [](OXATagProcessingInfo&, OXAString&) -> OXAAPI_Status {
            // The negated string literal is false, so running this tag always aborts, with the
            // text in the message.
            OXA_FUZZ_CHECK(!"a tag formed from request text ran");
            return 0;
        });
    }

    bool FindTag(const OXATag& tag_i, OXADomainPreferences&, OXARegionPreferences&,
                 Registration& registration_o) override
    {
        // oxaStop and oxaAbort have no entry in the table, so they are reported as not found here.
        const auto found = myTags.find(tag_i.GetID());
        if (found == myTags.end())
            return false;
        registration_o.module = this;
        registration_o.options = 0;
        return true;
    }

    OXAAPI_Status ProcessTag(const Registration&, OXATagProcessingInfo& info_io, OXADomainPreferences&,
                             OXARegionPreferences&, OXAString& output_io) override
    {
        // The at call throws for an unknown ID, so this relies on FindTag having accepted the tag.
        return myTags.at(info_io.GetTag().GetID())(info_io, output_io);
    }

private:
    // Keys are made through OXATag, so they match the IDs that FindTag and ProcessTag look up.
    void Define(const char* name_i, TagProc proc_i) { myTags[OXATag(name_i).GetID()] = std::move(proc_i); }

    std::map<OXAUInt32, TagProc> myTags;
};

// Built once and kept for all inputs. The temporary folder's removal is registered during the
// constructor, before the engine's own destructor is, so at exit the engine is destroyed before
// its folder is removed.
struct Engine
{
    Engine()
    {
        const std::filesystem::path folder = OXAFuzzTemporaryFolder();
        std::filesystem::create_directories(folder / "htdocs");
        webRoot = (folder / "htdocs").string();
        core = std::make_unique<ConsoleOXACore>(OXAFileSpecification((folder / "runtime").c_str()),
                                                OXAFolderSpecification((folder / "logs").c_str()), client, display);
    }

    // The streams are declared before the core that receives them, so they outlive it on
    // destruction.
    std::ostringstream client;
    std::ostringstream display;
    std::string webRoot;
    std::unique_ptr<ConsoleOXACore> core;
    JoinTagDispatcher tags;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_i, std::size_t size_i)
{
    static Engine engine;
    OXAFuzzInput input(data_i, size_i);
    ourValues.clear();
    ourVariables.clear();
    // Always stores 21 values: the input "a", NUL, "b" gives "a", "b" and 19 empty ones. Bytes
    // after the twenty-first piece are not used.
    for (unsigned int index = 0; index < kValueCount; ++index)
        ourValues.push_back(input.TakePiece('\0'));
    const OXAString url("/page.oxa");
    const OXAFolderSpecification webRoot(engine.webRoot.c_str());

    ConsoleOXACore& core = *engine.core;
    OXAPreferences& preferences = core.myPreferences;
    OXADomainPreferences& domain = preferences.FindMatchingDomain("www.example.test");
    OXARegionPreferences& region = domain.GetRegionalPreferencesForScriptName(url);
    // The page text comes from the stream built on kPage; the URL and the mapped path only give it
    // a place below the web root.
    ConsoleWebPageProcessor processor(core, preferences, domain, region, core.myModuleManager,
                                      core.myInstallationFolder, webRoot,
                                      OXAFileSystemItem(ConsoleWebPageProcessor::MapBelow(webRoot, url)), url,
                                      std::make_unique<OXAStringStream>(OXAString(kPage)),
                                      OXAStringID("GET", kOXAIgnoreCase));
    // Must come before GetProcessedStream, which runs the page and needs these tags.
    processor.SetTagDispatcher(&engine.tags);
    const OXAString response = processor.GetProcessedStream();
    OXA_FUZZ_CHECK(response.Contains("ENDx"));
    // The streams live as long as the engine, so they are emptied here to keep output from piling
    // up across inputs.
    engine.display.str(std::string());
    engine.client.str(std::string());
    return 0;
}
