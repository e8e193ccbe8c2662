/*
 * Looks up tags through a dispatcher on a bare console core and checks that a miss reports false
 * and keeps its hands off the caller's registration.
 */
#include "ConsoleOXACore.h"

#include "OXATemporaryFolder.h"
#include "OXAModuleTagDispatcher.h"
#include "OXATag.h"
#include "OXATagProcessingInfo.h"
#include "OXATagProcessor.h"

#include <gtest/gtest.h>

#include <sstream>

// Until modules are loaded, the core's dispatcher finds no tag, built-in
// names included, and leaves the registration as it was.
TEST(OXAModuleTagDispatcherTest, FindsNoModuleWithoutTheHost)
{
    // Declared before the core, the folder is destroyed after it, so the paths given to the core
    // stay valid for its whole life.
    OXATemporaryFolder installation;
    std::ostringstream client, display;
    ConsoleOXACore core(OXAFileSpecification((installation / "runtime").c_str()),
                        OXAFolderSpecification((installation / "logs").c_str()), client, display);
    OXADomainPreferences& domain = core.myPreferences.FindMatchingDomain("example.test");
    OXARegionPreferences& region = domain.GetRegionalPreferencesForScriptName("/index.oxa");
    OXAModuleTagDispatcher dispatcher(core.myModuleManager);

    for (const char* name : {"oxaGet", "oxaStop", "OXAINCLUDEFILE"}) {
        OXATagDispatcher::Registration registration;
        // A value other than zero, so that a miss which cleared the options would be noticed.
        registration.options = 0x12;
        EXPECT_FALSE(dispatcher.FindTag(OXATag(name), domain, region, registration)) << name;
        EXPECT_EQ(registration.moduleProxy, nullptr);
        EXPECT_EQ(registration.options, 0x12u);
    }
}
