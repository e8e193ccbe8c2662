// The front end's start-up: the folders and the core built in the real
// configuration pass, the record updated after the directives, what the
// parent made handed to the children's user, the core's shutdown.
#include "ModuleOXAStartUp.h"

#include "ModuleOXACore.h"
#include "OXADebug.h"
#include "OXAFileSpecification.h"
#include "OXAFileSystemItem.h"
#include "OXAFolderSpecification.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kSupportFolderName[] = "OXA-Files";
constexpr char kLogsFolderName[] = "oxa-logs";
constexpr char kModulesFolderName[] = "Modules";
constexpr char kKeepAliveProgramName[] = "tickwarden";

// The folder that the path names: made (with its parents) when missing,
// then given the mode when asked (0: the system's folder mode).
bool MakeFolder(const OXAString& path_i, mode_t mode_i = 0)
{
    const OXAFileSystemItem item(path_i);
    if (!item.Exists()) {
        try {
            if (OXAFolderSpecification(path_i).Create() && mode_i != 0)
                chmod(path_i.GetCStringAccess(), mode_i);
        } catch (const OXAException&) {
            return false;
        }
    }
    return item.IsAFolder();
}

// Hands one item (not following links) and, for a folder, what it holds to
// the user and group.
void HandOver(const OXAString& path_i, uid_t user_i, gid_t group_i)
{
    struct stat status;
    if (lstat(path_i.GetCStringAccess(), &status) != 0)
        return;
    if (lchown(path_i.GetCStringAccess(), user_i, group_i) != 0)
        return;
    if (!S_ISDIR(status.st_mode))
        return;
    DIR* folder = opendir(path_i.GetCStringAccess());
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        const OXAString name(entry->d_name);
        if (name != "." && name != "..")
            HandOver(path_i + "/" + name, user_i, group_i);
    }
    closedir(folder);
}

// The support folder stays root's, but the server's group may add to it;
// what is already there other than the modules and the keep-alive program
// becomes the server's. The sticky bit keeps the group from renaming or
// removing what root owns (the modules, the keep-alive program).
void HandOverSupportFolder(const OXAString& supportPath_i, uid_t user_i, gid_t group_i)
{
    struct stat status;
    if (lstat(supportPath_i.GetCStringAccess(), &status) != 0 || !S_ISDIR(status.st_mode))
        return;
    if (lchown(supportPath_i.GetCStringAccess(), status.st_uid, group_i) != 0)
        return;
    chmod(supportPath_i.GetCStringAccess(), (status.st_mode & 07777) | S_ISVTX | S_IRWXG);
    DIR* folder = opendir(supportPath_i.GetCStringAccess());
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        const OXAString name(entry->d_name);
        if (name != "." && name != ".." && name != kModulesFolderName && name != kKeepAliveProgramName)
            HandOver(supportPath_i + "/" + name, user_i, group_i);
    }
    closedir(folder);
}

// A state warning on standard error; it names the front end's core unit,
// "src/ModuleOXACore", as the source, whichever file the step lives in.
void WarnOfState(const char* text_i)
{
    OXAReportInvariant("ModuleOXACore.cpp", "STATE WARNING: ", text_i, false);
}

// Runs a configuration step; an exception becomes a state warning on
// standard error (nothing is logged yet) and a null answer.
template <class Step>
ModuleOXAServerConfig* RunConfigurationStep(Step step_i)
{
    try {
        return step_i();
    } catch (const OXAException&) {
        WarnOfState("\"unhandled OXAException\"");
    } catch (...) {
        WarnOfState("\"unhandled exception\"");
    }
    return nullptr;
}

} // namespace

OXAString ModuleOXACore::GetKeepAliveProgramPath()
{
    return GetParentPath(GetDefaultRootPath()) + "/" + kSupportFolderName + "/" + kKeepAliveProgramName;
}

void ModuleOXACore::HandOverSupportFiles(uid_t user_i, gid_t group_i)
{
    if (geteuid() != 0)
        return;
    const OXAString defaultSupport = GetParentPath(GetDefaultRootPath()) + "/" + kSupportFolderName;
    HandOverSupportFolder(defaultSupport, user_i, group_i);
    OXAString installation = myInstallationFolder.GetPath();
    installation.TrimRight('/', kOXAToEnd);
    const OXAString support = installation + "/" + kSupportFolderName;
    if (support != defaultSupport)
        HandOverSupportFolder(support, user_i, group_i);
}

ModuleOXAServerConfig* oxa_module_init_sconfig(ModuleOXAServerConfig* config_io)
{
    return RunConfigurationStep([config_io]() -> ModuleOXAServerConfig* {
        const OXAString rootPath(config_io->rootPath);
        const OXAString installationPath = ModuleOXACore::GetParentPath(rootPath);
        const OXAString supportPath = installationPath + "/" + kSupportFolderName;
        const OXAString logsPath = supportPath + "/" + kLogsFolderName;
        // The children pass through the installation folder to theirs.
        if (installationPath.IsEmpty() || !MakeFolder(installationPath, 0755) || !MakeFolder(supportPath)
            || !MakeFolder(logsPath))
            return nullptr;

        config_io->core = new ModuleOXACore(OXAFileSpecification(rootPath), OXAFolderSpecification(logsPath));
        if (config_io->odbcDriver)
            config_io->core->SetODBCDriverString(config_io->odbcDriver);
        config_io->core->Startup();
        return config_io;
    });
}

ModuleOXAServerConfig* oxa_module_update_config(ModuleOXAServerConfig* config_io)
{
    return RunConfigurationStep([config_io]() {
        config_io->core->UpdateCoreFile(OXAFileSpecification(OXAString(config_io->rootPath)));
        if (config_io->odbcDriver)
            config_io->core->SetODBCDriverString(config_io->odbcDriver);
        config_io->core->LoadPreferencesFromDisk();
        return config_io;
    });
}

void oxa_shutdown_handler(ModuleOXAServerConfig* config_io)
{
    config_io->core->Shutdown();
}
