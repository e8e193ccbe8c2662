// oxaPHP and oxaPHPbeforeon, the PHP block of the preferences page, and the
// interpreter run behind them.
//
// The interpreter is started without a shell: fork and exec with an argument
// vector ("-u", the page owner's user id, "-c" and the region's ini file when
// one is set, the script file last), in its own process group, in the page's
// folder. Standard output and standard error are read through pipes until
// both end, the time limit passes or the output passes its bound
// (OXA_MAX_PROGRAM_OUTPUT_MB); at either limit the whole group is killed and
// the tag fails. A run that does not end with exit status 0 fails the tag.
// The interpreter gets Apache's environment without the OXA_* settings, which
// hold the module keys and other secrets of the server.
#include "AdvancedModule.h"

#include "OXAModuleAPIGlue.h"
#include "OXASettings.h"
#include "OXAStringUtility.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const OXAStringID kPHPParameter_before("oxabefore", kOXAIgnoreCase);
const OXAStringID kPHPParameter_after("oxaafter", kOXAIgnoreCase);

constexpr char kPHPPreferenceControl_PHPINI[] = "oxaPHPPref_PHPINI";
constexpr char kPHPPreference_PHPINI[] = "PHPINI";

constexpr char kTemporaryFileTemplate[] = "/tmp/TMPFILEPHPXXXXXX";
// The command text as it would be written for a shell is measured against
// this, so the pages that were refused before stay refused.
constexpr std::size_t kCommandLimit = 512;
constexpr std::size_t kReadBlock = 1024;
// PHP's standard error in the main log is cut to this many bytes.
constexpr std::size_t kErrorLogLimit = 2000;

constexpr char kBlanks[] = " \t\r\n";

// Set at 'MIni', which the host sends before any other message; only read
// afterwards.
std::string ourInterpreter;
unsigned ourTimeLimit = kPHPDefaultTimeLimit;

bool IsTrue(OXAModuleInfo* info_i, const OXAStringID& name_i)
{
    OXAString value;
    OXAGlueGetTagParameter(info_i, name_i, 0, value, OXAString("false"));
    return value.CompareTo("true", kOXAIgnoreCase) == kOXAEqual;
}

std::string Text(const OXAString& text_i)
{
    return std::string(text_i.GetCStringAccess(), text_i.GetLength());
}

OXAAPI_Status CouldNotBePassed(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The PHP input could not be passed to the PHP processor.",
                               "Double check filespace limitations on /tmp.");
    return kOXAStatusOperationFailed;
}

OXAAPI_Status CouldNotBeRead(OXAModuleInfo* info_i)
{
    OXAGlueSetErrorInformation(info_i, "The PHP input could not be read from the PHP processor.",
                               "Double check the PHP configuration.");
    return kOXAStatusOperationFailed;
}

// The temporary file of one run: removed on every path out.
class TemporaryScript
{
public:
    // mkstemp creates the file exclusively, mode 0600.
    TemporaryScript() : myPath(kTemporaryFileTemplate), myFile(mkstemp(&myPath[0])), myCreated(myFile >= 0) {}
    ~TemporaryScript()
    {
        if (myFile >= 0)
            close(myFile);
        if (myCreated)
            unlink(myPath.c_str());
    }
    TemporaryScript(const TemporaryScript&) = delete;
    TemporaryScript& operator=(const TemporaryScript&) = delete;

    bool IsCreated() const { return myCreated; }
    const std::string& Path() const { return myPath; }

    // Writes the whole text and closes the file; false on a short write.
    bool WriteAndClose(const OXAString& text_i)
    {
        const char* bytes = text_i.GetCStringAccess();
        std::size_t left = text_i.GetLength();
        while (left > 0) {
            const ssize_t written = write(myFile, bytes, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes += written;
            left -= static_cast<std::size_t>(written);
        }
        const int file = myFile;
        myFile = -1;
        return close(file) == 0;
    }

private:
    std::string myPath;
    int myFile;
    bool myCreated;
};

// What one interpreter run gave.
struct PHPRun
{
    bool started = false;
    bool timedOut = false;
    bool tooMuchOutput = false;
    int waitStatus = 0;
    std::string output;
    std::string errors;
};

void AppendBounded(std::string& text_io, const char* bytes_i, std::size_t count_i, std::size_t limit_i)
{
    if (text_io.size() < limit_i)
        text_io.append(bytes_i, std::min(count_i, limit_i - text_io.size()));
}

// The server's environment less its own settings ("OXA_..."): a script has
// no business reading the module keys.
std::vector<char*> InterpreterEnvironment()
{
    std::vector<char*> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "OXA_", 4) != 0)
            environment.push_back(*entry);
    environment.push_back(nullptr);
    return environment;
}

// Runs argv_i in folder_i; reads its output until it ends or a limit.
void RunInterpreter(const std::vector<std::string>& arguments_i, const std::string& folder_i, unsigned limit_i,
                    std::size_t outputLimit_i, PHPRun& run_o)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments_i)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Made before the fork: the child only calls what is safe there.
    std::vector<char*> environment = InterpreterEnvironment();

    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        setpgid(0, 0);
        if (chdir(folder_i.c_str()) != 0)
            _exit(126);
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0)
            _exit(126);
        closefrom(3);
        execve(argv[0], argv.data(), environment.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return;
    }
    setpgid(child, child);
    run_o.started = true;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_i);
    const auto remaining = [&]() {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), 60000)) : 0;
    };
    pollfd streams[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    char block[kReadBlock];
    while (open > 0 && !run_o.tooMuchOutput) {
        const int wait = remaining();
        if (wait == 0) {
            run_o.timedOut = true;
            break;
        }
        const int ready = poll(streams, 2, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0)
                continue;
            const ssize_t count = read(streams[i].fd, block, sizeof block);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                close(streams[i].fd);
                streams[i].fd = -1;
                --open;
            } else if (i == 0) {
                if (static_cast<std::size_t>(count) > outputLimit_i - run_o.output.size()) {
                    run_o.tooMuchOutput = true;
                    break;
                }
                run_o.output.append(block, static_cast<std::size_t>(count));
            } else {
                AppendBounded(run_o.errors, block, static_cast<std::size_t>(count), kErrorLogLimit + 1);
            }
        }
    }
    // Both streams ended: the interpreter has ended or is about to.
    while (!run_o.timedOut && !run_o.tooMuchOutput) {
        const pid_t done = waitpid(child, &run_o.waitStatus, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            break;
        if (remaining() == 0)
            run_o.timedOut = true;
        else
            usleep(1000);
    }
    if (run_o.timedOut || run_o.tooMuchOutput) {
        kill(-child, SIGKILL);
        kill(child, SIGKILL);
        while (waitpid(child, &run_o.waitStatus, 0) < 0 && errno == EINTR) {
        }
    }
    for (const pollfd& stream : streams)
        if (stream.fd >= 0)
            close(stream.fd);
}

// The installation folder's "php/bin/php": the Modules folder is
// "<installation folder>/OXA-Files/Modules/".
std::string DefaultInterpreter(OXAModuleInfo* info_i)
{
    OXAString modules;
    std::string folder;
    if (OXAGlueGetModuleParentFolderPath(info_i, modules))
        folder = Text(modules);
    for (int level = 0; level < 2 && !folder.empty(); ++level) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const std::size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    if (folder.empty())
        folder = "/etc/oxa";
    return folder + "/php/bin/php";
}

} // namespace

bool AdvancedLoadSettings(OXAModuleInfo* info_i)
{
    const std::string fallback = DefaultInterpreter(info_i);
    ourInterpreter = Text(OXASettings::ReadSetting(kPHPInterpreterSetting, fallback.c_str()));

    const std::string limit = Text(OXASettings::ReadSetting(kPHPTimeLimitSetting, ""));
    ourTimeLimit = kPHPDefaultTimeLimit;
    if (!limit.empty()) {
        char* end = nullptr;
        const unsigned long seconds = std::strtoul(limit.c_str(), &end, 10);
        if (limit.find_first_not_of("0123456789") == std::string::npos && seconds > 0 && seconds <= 86400)
            ourTimeLimit = static_cast<unsigned>(seconds);
        else
            // The glue's log calls are not answered while the module loads.
            std::fprintf(stderr, "%s is refused: it must be a number of seconds from 1 to 86400; %u is used.\n",
                         kPHPTimeLimitSetting, kPHPDefaultTimeLimit);
    }
    return true;
}

OXAAPI_Status ProcessPHP(OXAModuleInfo* info_i, OXAString& output_io)
{
    output_io.Empty();
    OXAString body = OXAGlueGetTagBody(info_i);
    body.Trim(kBlanks, kOXAToEnd);
    const bool before = IsTrue(info_i, kPHPParameter_before);
    const bool after = IsTrue(info_i, kPHPParameter_after);
    if (body.IsEmpty())
        return kOXAStatusSuccess;

    if (before) {
        // The engine runs the body's tags, then calls us again for this tag.
        output_io << "<" << kOXATagPHPBeforeOn;
        if (after)
            output_io << " oxaafter=\"true\"";
        output_io << ">" << body << "</" << kOXATagPHPBeforeOn << ">";
        return kOXAStatusSuccess;
    }

    TemporaryScript script;
    if (!script.IsCreated() || !script.WriteAndClose(body))
        return CouldNotBePassed(info_i);

    OXAString ini;
    OXAGlueGetPreference(info_i, kPHPPreference_PHPINI, ini, OXAString());
    const std::string iniPath = Text(ini);
    if (iniPath.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        OXAGlueSetErrorInformation(info_i, "The PHP ini file named for this region is not a usable file name.",
                                   "Check the PHP ini path on the module's preferences page of the region.");
        return kOXAStatusOperationFailed;
    }

    const std::string folder = Text(OXAGlueGetURLParentFolderPath(info_i));
    struct stat page;
    const std::string pagePath = Text(OXAGlueGetURLPath(info_i));
    // A page whose status cannot be read runs as the server's own user.
    const long owner = stat(pagePath.c_str(), &page) == 0 ? static_cast<long>(page.st_uid) : static_cast<long>(getuid());
    const std::string user = std::to_string(owner);

    std::vector<std::string> arguments = {ourInterpreter, "-u", user};
    if (!iniPath.empty()) {
        arguments.push_back("-c");
        arguments.push_back(iniPath);
    }
    arguments.push_back(script.Path());

    // The command text the page would have made, measured as before.
    std::string command = "cd " + folder + " ;";
    for (const std::string& argument : arguments)
        command += " " + argument;
    if (command.size() >= kCommandLimit || folder.empty() || access(ourInterpreter.c_str(), X_OK) != 0)
        return CouldNotBeRead(info_i);

    PHPRun run;
    RunInterpreter(arguments, folder, ourTimeLimit, OXASettings::ReadByteBound(kOXAProgramOutputBound), run);
    if (!run.started)
        return CouldNotBeRead(info_i);

    if (!run.errors.empty()) {
        std::string note = "PHP: " + run.errors.substr(0, kErrorLogLimit);
        if (run.errors.size() > kErrorLogLimit)
            note += " ...";
        OXAGlueAddErrorToServerLog(info_i, OXAString(note.data(), static_cast<OXAUInt32>(note.size())));
    }
    if (run.timedOut) {
        OXAGlueSetErrorInformation(info_i,
                                   "The PHP processor did not finish within " + OXAString(std::to_string(ourTimeLimit).c_str())
                                       + " seconds and was stopped.",
                                   "Check the script for a loop that never ends, or raise OXA_PHP_TIME_LIMIT.");
        return kOXAStatusOperationFailed;
    }
    if (run.tooMuchOutput) {
        run.output.clear();
        OXAGlueSetErrorInformation(info_i, "The PHP processor wrote more output than allowed and was stopped.",
                                   "Check the script for a loop that never ends, or raise OXA_MAX_PROGRAM_OUTPUT_MB.");
        return kOXAStatusOperationFailed;
    }
    if (!WIFEXITED(run.waitStatus) || WEXITSTATUS(run.waitStatus) != 0) {
        const std::string what = WIFEXITED(run.waitStatus)
                                     ? "ended with exit status " + std::to_string(WEXITSTATUS(run.waitStatus))
                                     : "was stopped by signal " + std::to_string(WTERMSIG(run.waitStatus));
        OXAGlueSetErrorInformation(info_i, OXAString(("The PHP processor " + what + ".").c_str()),
                                   "Check the script; PHP's messages are in the main log.");
        return kOXAStatusOperationFailed;
    }

    OXAString result(run.output.data(), static_cast<OXAUInt32>(run.output.size()));
    if (!after) {
        // PHP's output stays text: it cannot end the wrapper early.
        result.ReplaceAll("</oxaDoNotProcess", OXAString("&lt;/oxaDoNotProcess"), kOXAIgnoreCase);
        result.ReplaceAll("<oxaDoNotProcess", OXAString("&lt;oxaDoNotProcess"), kOXAIgnoreCase);
        output_io << "<oxaDoNotProcess>" << result << "</oxaDoNotProcess>";
    } else {
        output_io = result;
    }
    return kOXAStatusSuccess;
}

OXAAPI_Status GetPHPPreferencesHTMLStream(OXAModuleInfo* info_i, OXAString& output_io)
{
    OXAString ini;
    OXAGlueGetPreference(info_i, kPHPPreference_PHPINI, ini, OXAString());
    OXAString example;
    OXAGlueGetPHPExample(info_i, example, OXAString());
    output_io << "<table width=\"95%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\" align=\"center\">"
              << "\r\n<tr>"
              << "\r\n<td valign=\"top\" align=\"left\" colspan=\"2\">"
              << "Specify an alternate PHP ini file for use with the oxaPHP tag. ";
    if (example.IsNotEmpty())
        output_io << "</br>On this server, use the following path syntax: " << example << " ";
    // The stored path is a domain administrator's text: it stays inside the
    // attribute.
    output_io << "</br><input type=\"text\" name=\"" << kPHPPreferenceControl_PHPINI << "\" value=\""
              << OXAStringUtility::GetHTMLEncodedString(ini) << "\" size=\"60\"></td>"
              << "\r\n</tr>"
              << "\r\n</table>";
    return kOXAStatusSuccess;
}

OXAAPI_Status SetPHPPreferences(OXAModuleInfo* info_i, OXAString& /*output_io*/)
{
    OXAString ini;
    OXAGlueGetPostArgument(info_i, kPHPPreferenceControl_PHPINI, 0, ini, OXAString());
    // An empty field keeps the stored path.
    if (ini.IsNotEmpty())
        OXAGlueSetPreference(info_i, kPHPPreference_PHPINI, ini);
    return kOXAStatusSuccess;
}
