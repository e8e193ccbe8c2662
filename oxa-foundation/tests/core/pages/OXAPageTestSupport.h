// Test support for the page engine: a console core in a temporary
// installation folder, a web-server root beside it, page files written
// there, and a tag dispatcher whose module tags the test defines.
#ifndef OXAPAGETESTSUPPORT_H
#define OXAPAGETESTSUPPORT_H

#include "ConsoleOXACore.h"
#include "ConsoleWebPageProcessor.h"

#include "OXATemporaryFolder.h"
#include "OXADomainPreferences.h"
#include "OXAPreferencesBaseObject.h"
#include "OXARegionPreferences.h"
#include "OXATag.h"
#include "OXATagDispatcher.h"
#include "OXATagProcessingInfo.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

inline std::string Str(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

// Module tags defined by the test, looked up by name in any letter case.
class TestTagDispatcher : public OXATagDispatcher
{
public:
    typedef std::function<OXAAPI_Status(OXATagProcessingInfo&, OXAString&)> TagProc;

    // byChangeCount_i: stamped by the preferences' change count, as the
    // module host is, rather than by a count of its own.
    explicit TestTagDispatcher(bool byChangeCount_i = false) { myStampIsChangeCount = byChangeCount_i; }

    void Define(const std::string& name_i, OXAUInt32 options_i, TagProc proc_i)
    {
        myTags[OXATag(name_i.c_str()).GetID()] = Entry{options_i, std::move(proc_i)};
        ++myDefinitions;
        if (myStampIsChangeCount)
            OXAPreferencesBaseObject::NoteChange();
    }
    // A tag that always outputs the same text.
    void DefineOutput(const std::string& name_i, const std::string& output_i, OXAUInt32 options_i = 0)
    {
        Define(name_i, options_i, [output_i](OXATagProcessingInfo&, OXAString& output_o) {
            output_o = output_i.c_str();
            return OXAAPI_Status(0);
        });
    }

    bool FindTag(const OXATag& tag_i, OXADomainPreferences&, OXARegionPreferences&,
                 Registration& registration_o) override
    {
        const auto found = myTags.find(tag_i.GetID());
        if (found == myTags.end())
            return false;
        // Any non-null value: the test's dispatcher never reads it.
        registration_o.module = this;
        registration_o.options = found->second.options;
        return true;
    }

    // A definition, even during a page, shows in the next lookup.
    OXAUInt64 GetFindTagStamp() override
    {
        return myStampIsChangeCount ? OXAPreferencesBaseObject::GetChangeCount() : myDefinitions;
    }

    OXAAPI_Status ProcessTag(const Registration&, OXATagProcessingInfo& info_io, OXADomainPreferences&,
                             OXARegionPreferences&, OXAString& output_io) override
    {
        ++myCalls;
        return myTags.at(info_io.GetTag().GetID()).proc(info_io, output_io);
    }

    int myCalls = 0;

private:
    struct Entry
    {
        OXAUInt32 options = 0;
        TagProc proc;
    };
    std::map<OXAUInt32, Entry> myTags;
    OXAUInt64 myDefinitions = 0;
};

// A response split at its first empty line.
struct PageResponse
{
    std::string header;
    std::string body;
};

class PageFixture
{
public:
    PageFixture()
    {
        std::filesystem::create_directories(WebRoot());
        myCore = std::make_unique<ConsoleOXACore>(OXAFileSpecification((myFolder / "runtime").c_str()),
                                                  OXAFolderSpecification((myFolder / "logs").c_str()), myClient,
                                                  myDisplay);
    }

    std::string WebRoot() const { return myFolder / "htdocs"; }
    std::string LogsFolder() const { return myFolder / "logs"; }

    void WritePage(const std::string& url_i, const std::string& text_i)
    {
        const std::filesystem::path path = WebRoot() + url_i;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text_i;
    }

    OXADomainPreferences& Domain() { return myCore->myPreferences.FindMatchingDomain("www.example.test"); }
    OXARegionPreferences& Region() { return Domain().GetRegionalPreferencesForScriptName("/"); }

    std::unique_ptr<ConsoleWebPageProcessor> Load(const std::string& url_i)
    {
        std::unique_ptr<ConsoleWebPageProcessor> processor = ConsoleWebPageProcessor::Load(
            *myCore, OXAFolderSpecification(WebRoot().c_str()), "www.example.test", url_i.c_str());
        processor->SetTagDispatcher(&myTags);
        return processor;
    }

    static PageResponse Split(const OXAString& stream_i)
    {
        const std::string text = Str(stream_i);
        const std::size_t end = text.find("\r\n\r\n");
        if (end == std::string::npos)
            return PageResponse{text, std::string()};
        return PageResponse{text.substr(0, end + 4), text.substr(end + 4)};
    }

    // The whole response of a page.
    PageResponse Respond(const std::string& url_i)
    {
        return Split(Load(url_i)->GetProcessedStream());
    }

    // The body of the page text_i, served as url_i.
    std::string Body(const std::string& text_i, const std::string& url_i = "/page.oxa")
    {
        WritePage(url_i, text_i);
        return Respond(url_i).body;
    }

    // Module tags most tests use: oxaEcho writes its "text" parameter,
    // oxaUpper the same upper-cased, oxaWrap "[" + body + "]", oxaQuote a
    // text with double quotes, oxaFail fails with 'MMRP', oxaCount the
    // number of parameters it sees.
    void DefineCommonTags()
    {
        myTags.Define("oxaEcho", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            info_i.GetTagParameter(OXAStringID("text", kOXAIgnoreCase), output_o);
            return OXAAPI_Status(0);
        });
        myTags.Define("oxaUpper", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            info_i.GetTagParameter(OXAStringID("text", kOXAIgnoreCase), output_o);
            output_o.ConvertToUppercase();
            return OXAAPI_Status(0);
        });
        myTags.Define("oxaWrap", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            output_o = OXAString("[") + info_i.GetTagText().GetSubstring(info_i.myTagBodyOffset, info_i.myTagBodyLength) + "]";
            return OXAAPI_Status(0);
        });
        myTags.DefineOutput("oxaQuote", "say \"hi\"");
        myTags.Define("oxaFail", 0, [](OXATagProcessingInfo& info_i, OXAString&) {
            info_i.SetErrorInformation("The tag needs a name.", "Add name=\"...\".");
            return OXAAPI_Status(OXA_FCC("MMRP"));
        });
        myTags.Define("oxaCount", 0, [](OXATagProcessingInfo& info_i, OXAString& output_o) {
            output_o = OXAString(std::to_string(info_i.GetTagParameterCount()).c_str());
            return OXAAPI_Status(0);
        });
    }

    // A region of its own, made with all its items, for pages below path_i.
    OXARegionPreferences& AddRegion(const char* path_i)
    {
        Domain().AddRegion(path_i);
        return Domain().GetRegionPathPreferences(path_i);
    }

    OXATemporaryFolder myFolder;
    std::ostringstream myClient;
    std::ostringstream myDisplay;
    std::unique_ptr<ConsoleOXACore> myCore;
    TestTagDispatcher myTags;
};

#endif
