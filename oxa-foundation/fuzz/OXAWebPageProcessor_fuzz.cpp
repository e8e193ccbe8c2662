// Whole page processing on any page: the page engine of a console core, with
// module tags that echo what they are given (parameters, bodies, processed
// or not) and one that fails. The engine must answer every page with a
// header block and a body; nothing else is checked but the sanitizers.
#include "OXAFuzzSupport.h"

#include "ConsoleOXACore.h"
#include "ConsoleWebPageProcessor.h"
#include "OXADomainPreferences.h"
#include "OXAFileSystemItem.h"
#include "OXARegionPreferences.h"
#include "OXAStringStream.h"
#include "OXATag.h"
#include "OXATagDispatcher.h"
#include "OXATagProcessingInfo.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace {

// Module tags looked up by name in any letter case.
class EchoTagDispatcher : public OXATagDispatcher
{
public:
    // The info gives a tag function its parameters and text, the string takes its output, and
    // ProcessTag passes the returned status on unchanged.
    typedef std::function<OXAAPI_Status(OXATagProcessingInfo&, OXAString&)> TagProc;

    // Fills the table once; FindTag and ProcessTag only read it afterwards.
    EchoTagDispatcher()
    {
        // Every parameter's value, in order.
        Define("oxaEcho", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            for (OXAUInt32 i = 0; i < info_i.GetTagParameterCount(); ++i) {
                OXAStringID name;
                OXAString value;
                // A parameter that cannot be fetched adds nothing. Values are joined without a
                // separator, so "a" and "b" come out as "ab".
                if (info_i.GetTagParameter(i, name, value))
                    output_o.Append(value);
            }
            return OXAAPI_Status(0);
        });
        // The body, processed first or as written, in brackets.
        const TagProc body = [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            output_o = OXAString("[") + info_i.GetTagText().GetSubstring(info_i.myTagBodyOffset, info_i.myTagBodyLength) +
                       "]";
            return OXAAPI_Status(0);
        };
        // One function serves four names. Only the option bits differ, so the engine's handling of
        // bodies and closing tags is what varies.
        Define("oxaBody", 0, body);
        Define("oxaRaw", kOXATagOptionUnprocessedBody, body);
        Define("oxaClosed", kOXATagOptionRequireClosingTag, body);
        Define("oxaAlone", kOXATagOptionProhibitClosingTag, body);
        // The whole tag as the module gets it.
        Define("oxaTag", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            output_o = info_i.GetTagText();
            return OXAAPI_Status(0);
        });
        // Leaves the output alone and sets the error texts before giving its status.
        Define("oxaFail", 0, [](OXATagProcessingInfo& info_i, OXAString&) {
            info_i.SetErrorInformation("The tag failed.", "Leave it out.");
            return OXAAPI_Status(OXA_FCC("MMRP"));
        });
    }

    // Ignores domain and region, so the same tags exist for every page. The registration is filled
    // in only when the answer is true.
    bool FindTag(const OXATag& tag_i, OXADomainPreferences&, OXARegionPreferences&,
                 Registration& registration_o) override
    {
        const auto found = myTags.find(tag_i.GetID());
        if (found == myTags.end())
            return false;
        // Any non-null value: this dispatcher never reads it.
        registration_o.module = this;
        registration_o.options = found->second.options;
        return true;
    }

    OXAAPI_Status ProcessTag(const Registration&, OXATagProcessingInfo& info_io, OXADomainPreferences&,
                             OXARegionPreferences&, OXAString& output_io) override
    {
        // The lookup throws std::out_of_range for an ID that is not in the table, so this may be
        // called only for a tag that FindTag accepts.
        return myTags.at(info_io.GetTag().GetID()).proc(info_io, output_io);
    }

private:
    struct Entry
    {
        OXAUInt32 options = 0;
        TagProc proc;
    };

    // Builds the key through OXATag, as the lookups do, so a name in a page and a name defined
    // here meet at the same ID. Defining a name again replaces its entry.
    void Define(const char* name_i, OXAUInt32 options_i, TagProc proc_i)
    {
        myTags[OXATag(name_i).GetID()] = Entry{options_i, std::move(proc_i)};
    }

    std::map<OXAUInt32, Entry> myTags;
};

// What outlives a single input. The core is given both output streams, so they are declared before
// it and destroyed after it.
struct Engine
{
    Engine()
    {
        const std::filesystem::path folder = OXAFuzzTemporaryFolder();
        // Also creates the folder above it, and does nothing when both exist.
        std::filesystem::create_directories(folder / "htdocs");
        webRoot = (folder / "htdocs").string();
        core = std::make_unique<ConsoleOXACore>(OXAFileSpecification((folder / "runtime").c_str()),
                                                OXAFolderSpecification((folder / "logs").c_str()), client, display);
    }

    std::ostringstream client;
    std::ostringstream display;
    std::string webRoot;
    std::unique_ptr<ConsoleOXACore> core;
    EchoTagDispatcher tags;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data_i, std::size_t size_i)
{
    // Built on the first input and kept for the whole run, so state held by the core carries over
    // between inputs.
    static Engine engine;
    const OXAString page = OXAFuzzBytes(data_i, size_i);
    const OXAString url("/page.oxa");
    const OXAFolderSpecification webRoot(engine.webRoot.c_str());

    ConsoleOXACore& core = *engine.core;
    OXAPreferences& preferences = core.myPreferences;
    OXADomainPreferences& domain = preferences.FindMatchingDomain("www.example.test");
    OXARegionPreferences& region = domain.GetRegionalPreferencesForScriptName(url);
    // The page text comes from the string stream; no page.oxa is written under the web root here.
    ConsoleWebPageProcessor processor(core, preferences, domain, region, core.myModuleManager,
                                      core.myInstallationFolder, webRoot,
                                      OXAFileSystemItem(ConsoleWebPageProcessor::MapBelow(webRoot, url)), url,
                                      std::make_unique<OXAStringStream>(page),
                                      OXAStringID("GET", kOXAIgnoreCase));
    // Must come before GetProcessedStream, which runs the page's tags. The processor gets only a
    // pointer, and the static engine outlives it.
    processor.SetTagDispatcher(&engine.tags);
    const OXAString response = processor.GetProcessedStream();
    OXAUInt32 headerEnd = 0;
    // The first blank line ends the headers. An empty body after it still passes.
    OXA_FUZZ_CHECK(response.Find("\r\n\r\n", 0, kOXAToEnd, 0, headerEnd));
    // Both streams live as long as the engine, so without this their text would pile up from input
    // to input.
    engine.display.str(std::string());
    engine.client.str(std::string());
    return 0;
}
