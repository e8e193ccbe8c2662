/*
 * Builds a page processor from a host name and a URL, and gives it the core as its output. Load
 * picks the preferences, maps the URL to a path, opens a source stream and constructs the
 * processor. MapBelow does the path work for Load, for the mapping override and for
 * ConsoleActionProcessor.
 */
#include "ConsoleWebPageProcessor.h"

#include "OXAHostCore.h"
#include "OXADomainPreferences.h"
#include "OXAFileStream.h"
#include "OXAPreferences.h"
#include "OXARegionPreferences.h"
#include "OXAStringStream.h"

ConsoleWebPageProcessor::ConsoleWebPageProcessor(OXACore& core_i, OXAPreferences& preferences_i,
                                                 OXADomainPreferences& domain_i, OXARegionPreferences& region_i,
                                                 OXAModuleHost& moduleHost_i,
                                                 const OXAFolderSpecification& engineFolder_i,
                                                 const OXAFolderSpecification& webServerRoot_i,
                                                 const OXAFileSystemItem& pageFile_i, const OXAString& url_i,
                                                 std::unique_ptr<OXADataStream> pageStream_i,
                                                 const OXAStringID& requestMethod_i)
    : OXAWebPageProcessor(core_i, preferences_i, domain_i, region_i, moduleHost_i, engineFolder_i,
                          webServerRoot_i, pageFile_i, url_i, std::move(pageStream_i), requestMethod_i)
{
}

ConsoleWebPageProcessor::~ConsoleWebPageProcessor() = default;

std::unique_ptr<ConsoleWebPageProcessor> ConsoleWebPageProcessor::Load(OXAHostCore& core_i,
                                                                       const OXAFolderSpecification& webServerRoot_i,
                                                                       const OXAString& host_i, const OXAString& url_i)
{
    // These are references into the preferences, not copies. The order matters: the host selects
    // the domain, and the region is then looked up within that domain.
    OXAPreferences& preferences = core_i.myPreferences;
    OXADomainPreferences& domain = preferences.FindMatchingDomain(host_i);
    OXARegionPreferences& region = domain.GetRegionalPreferencesForScriptName(url_i);
    const OXAString path = MapBelow(webServerRoot_i, url_i);
    const OXAFileSystemItem pageFile(path);
    // Kept in a variable because it decides both the source stream here and the status below. A
    // path that is not a file, such as the root folder itself for the URL "/", takes the not-found
    // branch.
    const bool found = pageFile.IsAFile();
    std::unique_ptr<OXADataStream> stream;
    if (found)
        stream = std::make_unique<OXAFileStream>(OXAFileSpecification(path), kPageBufferSize);
    else
        stream = std::make_unique<OXAStringStream>(kFileNotFoundText);
    // The processor takes over the stream, which is empty in this function afterwards.
    std::unique_ptr<ConsoleWebPageProcessor> processor(new ConsoleWebPageProcessor(
        core_i, preferences, domain, region, core_i.myModuleManager, core_i.myInstallationFolder, webServerRoot_i,
        pageFile, url_i, std::move(stream), OXAStringID("GET", kOXAIgnoreCase)));
    // The status can only be set once the processor exists. The substitute text alone would not
    // mark the page as missing.
    if (!found)
        processor->SetHTTPResponseStatus(404, nullptr);
    return processor;
}

bool ConsoleWebPageProcessor::SendStreamToDestination(const OXAString& stream_i)
{
    // There is no request handle here, so null is passed; ConsoleOXACore ignores that argument.
    return GetCore().SendDataStreamToClient(stream_i, nullptr);
}

OXAString ConsoleWebPageProcessor::MapURLToOSSpecificPhysicalPath(const OXAString& url_i)
{
    return MapBelow(GetWebServerRootFolderSpecification(), url_i);
}

OXAString ConsoleWebPageProcessor::MapBelow(const OXAFolderSpecification& root_i, const OXAString& url_i)
{
    OXAString folder = root_i.GetPath();
    // The delimiter is added only when absent. With "/" as delimiter, the roots "/srv/www" and
    // "/srv/www/" both give "/srv/www/".
    if (!folder.EndsWith(OXAFileSystemItem::kPlatformPathDelimiter))
        folder += OXAFileSystemItem::kPlatformPathDelimiter;
    OXAString path = OXAFileSystemItem::FileSystemPathnameFromURLPathname(url_i);
    // The folder already ends in a delimiter, so a leading one is removed here: "/a/b.html"
    // becomes "a/b.html" and the result is "/srv/www/a/b.html".
    path.TrimLeft(OXAFileSystemItem::kPlatformPathDelimiter, kOXAToEnd);
    return folder + path;
}
