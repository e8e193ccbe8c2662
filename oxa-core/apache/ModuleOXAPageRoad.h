// ModuleOXAPageRoad: one page request through the engine. The domain comes
// from the request's host and the region from its script name. An
// administration URL (server or domain side) runs the administration
// processor once the administrator's credentials pass, and answers 401
// without running it otherwise (each failed login with credentials is one
// line in Apache's error log: client address and user name); while the
// password is the built-in default, a client off the loopback interface
// gets 403 and a page that says how to set one. Any other URL reads the page file (for a
// folder, its default page), and answers 404 when there is none. The web
// page processor then processes that source and writes the answer: the
// header block into Apache's response, the body to the client.
//
// Exceptions pass to the caller (ModuleOXACore::ProcessOXAAction logs them;
// what was written to the client stays). Built on the stack for one request;
// the core and the request data outlive it. One thread.
#ifndef MODULEOXAPAGEROAD_H
#define MODULEOXAPAGEROAD_H

#include "OXAFileSystemItem.h"
#include "OXAFolderSpecification.h"
#include "OXAPageCache.h"
#include "OXAString.h"
#include "OXAStringID.h"

class ModuleOXACore;
class ModuleOXARequestData;
class OXADomainPreferences;
class OXARegionPreferences;

class ModuleOXAPageRoad
{
public:
    ModuleOXAPageRoad(ModuleOXACore& core_i, const ModuleOXARequestData& request_i);
    ModuleOXAPageRoad(const ModuleOXAPageRoad&) = delete;
    ModuleOXAPageRoad& operator=(const ModuleOXAPageRoad&) = delete;

    // Serves the request.
    void Run();

private:
    // The administration page that the request asks for, and 0; or, when
    // the login does not pass, the refusal's page source and status.
    int ReadAdministrationPage(bool serverAdministration_i, OXAString& source_o);
    // 0 when the request's Basic credentials match the administrator of
    // that side (the server's, or that of the domain the Host header names;
    // an empty configured password lets every request through); 403 for
    // the built-in default password from a client that is not local; 401
    // otherwise, never when the stored password does not decipher.
    int CheckAdministratorLogin(bool serverAdministration_i) const;
    // The page file's source, and 0; "File not found" and 404 when there is
    // no such file or it cannot be read. A folder becomes its default page;
    // 403 when that is a symbolic link that the folder's Options do not let
    // Apache follow. isAFile_o: the page was read as the regular file that
    // Apache found. A page of the process's page cache whose file Apache
    // found unchanged is taken from there, with its tokens (myPageImage).
    int ReadPage(OXAFileSystemItem& pageItem_io, OXAString& source_o, bool& isAFile_o);

    ModuleOXACore& myCore;
    const ModuleOXARequestData& myRequest;
    const OXAString myScriptName;
    const OXAString myHost;
    OXADomainPreferences& myDomain;
    OXARegionPreferences& myRegion;
    const OXAStringID myMethod;
    const OXAFolderSpecification myDocumentRoot;
    // The page file as Apache found it, when it may go through the page
    // cache, and its tokens: those kept, or those its processing leaves.
    bool myPageIsCacheable = false;
    OXAPageCache::FileState myPageState;
    OXAPageCache::Image myPageImage;
};

#endif
