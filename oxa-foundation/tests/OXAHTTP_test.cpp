#include "OXAHTTP.h"

#include "OXAScriptedServer.h"
#include "OXASettings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

using oxatest::ScriptedPeer;
using oxatest::ScriptedServer;

namespace {

std::string Bytes(const OXAString& string_i)
{
    return std::string(string_i.GetCStringAccess(), string_i.GetLength());
}

OXAString Text(const std::string& bytes_i)
{
    return OXAString(bytes_i.data(), static_cast<OXAUInt32>(bytes_i.size()));
}

std::string HostOf(const ScriptedServer& server_i)
{
    return "127.0.0.1:" + std::to_string(server_i.GetPort());
}

// A server whose connections each read one request and send the next reply
// of the list (the last one again when the list runs out), then close.
ScriptedServer::Script Replies(std::vector<std::string> replies_i)
{
    return [replies_i](ScriptedPeer& peer_i, int index_i) {
        peer_i.ReadHTTPRequest();
        peer_i.Send(replies_i[std::min<size_t>(static_cast<size_t>(index_i), replies_i.size() - 1)]);
    };
}

const char kOKReply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nbody";

} // namespace

TEST(OXAHTTP, SetURLSplitsHostAndPath)
{
    struct Case {
        const char* url;
        const char* host;
        const char* path;
    } const cases[] = {
        {"HTTP://Backend", "Backend", "/"},
        {"backend:8080/a/b?x=1", "backend:8080", "/a/b?x=1"},
        {"hTtP://h/x/", "h", "/x/"},
        {"http://http://h/", "http:", "//h/"}, // removed once only
        {"https://secure/y", "https:", "//secure/y"},
        {"http://", "", "/"},
        {"/only/path", "", "/only/path"},
    };
    for (const Case& c : cases) {
        OXAHTTP http;
        http.SetURL(c.url);
        EXPECT_EQ(c.host, Bytes(http.GetHost())) << c.url;
        EXPECT_EQ(c.path, Bytes(http.GetPath())) << c.url;
    }
}

// The bytes the server receives, for each method and header combination.
TEST(OXAHTTP, RequestBytes)
{
    struct Case {
        const char* name;
        std::function<void(OXAHTTP&)> configure;
        std::string expected; // "HOST" stands for the server's host and port
    };
    const std::vector<Case> cases = {
        {"plain GET", [](OXAHTTP&) {}, "GET /p?q=1 HTTP/1.0\r\nHost: HOST\r\n\r\n"},
        {"GET with every header",
         [](OXAHTTP& h) {
             h.SetUserAgent("agent/1.0");
             h.SetReferer("http://from/");
             h.SetAuthorization(OXAHTTP::kBasicAuthorization, "Aladdin", "open sesame");
         },
         "GET /p?q=1 HTTP/1.0\r\nHost: HOST\r\nReferer: http://from/\r\nUser-Agent: agent/1.0\r\n"
         "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n"},
        {"HEAD",
         [](OXAHTTP& h) {
             h.SetMethod(OXAHTTP::kHEADMethod);
             h.SetUserAgent("a");
         },
         "HEAD /p?q=1 HTTP/1.0\r\nHost: HOST\r\nUser-Agent: a\r\n\r\n"},
        {"POST",
         [](OXAHTTP& h) {
             h.SetMethod(OXAHTTP::kPOSTMethod);
             h.SetReferer("r");
             h.SetAuthorization(OXAHTTP::kBasicAuthorization, "Aladdin", "open sesame");
             h.AddPostArgument("a", "1");
             h.AddPostArgument("b", "x y");
         },
         "POST /p?q=1 HTTP/1.0\r\nHost: HOST\r\nReferer: r\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 11\r\n\r\na=1&b=x%20y"},
        {"POST arguments with the path flag",
         [](OXAHTTP& h) {
             h.SetMethod(OXAHTTP::kPOSTMethod);
             h.AddPostArgument("p/q", "a:b~c&d=e");
             h.ClearPostArguments();
             h.AddPostArgument("p/q", "a:b~c&d=e");
         },
         "POST /p?q=1 HTTP/1.0\r\nHost: HOST\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 23\r\n\r\np%2Fq=a%3Ab%7Ec%26d%3De"},
        {"POST without arguments",
         [](OXAHTTP& h) { h.SetMethod(OXAHTTP::kPOSTMethod); },
         "POST /p?q=1 HTTP/1.0\r\nHost: HOST\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 0\r\n\r\n"},
        {"long credentials stay on one line",
         [](OXAHTTP& h) { h.SetAuthorization(OXAHTTP::kBasicAuthorization, std::string(60, 'u').c_str(),
                                             std::string(40, 'p').c_str()); },
         "GET /p?q=1 HTTP/1.0\r\nHost: HOST\r\nAuthorization: Basic "
         "dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1dXV1OnBwcHBwcHBwcHBwcHBwcHBw"
         "cHBwcHBwcHBwcHBwcHBwcHBwcHBwcHA=\r\n\r\n"},
        {"no user, no authorization",
         [](OXAHTTP& h) {
             h.SetAuthorization(OXAHTTP::kBasicAuthorization, "Aladdin", "x");
             h.SetAuthorization(OXAHTTP::kBasicAuthorization, "", "secret");
         },
         "GET /p?q=1 HTTP/1.0\r\nHost: HOST\r\n\r\n"},
        {"unknown scheme, no authorization",
         [](OXAHTTP& h) {
             h.SetAuthorization(static_cast<OXAHTTP::OXAHTTPAuthorization>(1), "Aladdin", "x");
         },
         "GET /p?q=1 HTTP/1.0\r\nHost: HOST\r\n\r\n"},
        {"line ends cannot add headers",
         [](OXAHTTP& h) {
             h.SetReferer(Text(std::string("a\r\nX-Injected: 1\0", 17)));
             h.SetUserAgent("b\nc");
         },
         "GET /p?q=1 HTTP/1.0\r\nHost: HOST\r\nReferer: aX-Injected: 1\r\nUser-Agent: bc\r\n\r\n"},
        {"unknown method is sent as GET",
         [](OXAHTTP& h) { h.SetMethod(static_cast<OXAHTTP::OXAHTTPMethod>(9)); },
         "GET /p?q=1 HTTP/1.0\r\nHost: HOST\r\n\r\n"},
        {"PUT", [](OXAHTTP& h) { h.SetMethod(OXAHTTP::kPUTMethod); }, "PUT "},
        {"TRACE", [](OXAHTTP& h) { h.SetMethod(OXAHTTP::kTRACEMethod); }, "TRACE "},
    };
    for (const Case& c : cases) {
        ScriptedServer server(1, Replies({kOKReply}));
        OXAHTTP http;
        http.SetURL(Text(server.GetURL("/p?q=1")));
        c.configure(http);
        EXPECT_TRUE(http.Process(false)) << c.name;
        std::string expected = c.expected;
        const size_t host = expected.find("HOST");
        if (host != std::string::npos)
            expected.replace(host, 4, HostOf(server));
        EXPECT_EQ(std::vector<std::string>{expected}, server.Finish()) << c.name;
        EXPECT_EQ("HTTP/1.0 200 OK\r\nContent-Type: text/plain", Bytes(http.GetResponseHeaders())) << c.name;
        EXPECT_EQ("body", Bytes(http.GetResponseData())) << c.name;
    }
}

// How one reply (without following redirections) is split.
TEST(OXAHTTP, ReplySplitting)
{
    struct Case {
        std::string reply;
        std::string headers;
        std::string data;
    } const cases[] = {
        {"HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody\r\n\r\nmore", "HTTP/1.0 200 OK\r\nA: b", "body\r\n\r\nmore"},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nA: b\r\n\r\nbody", "HTTP/1.1 200 OK\r\nA: b", "body"},
        {"HTTP/1.1 100 Continue\r\nX: 1\r\n\r\n", "HTTP/1.1 100 Continue\r\nX: 1", ""},
        {"HTTP/1.1 101 Switching\r\n\r\nHTTP/1.1 204 None\r\n\r\n", "HTTP/1.1 204 None", ""},
        {"HTTP/1.0 404 Not Found\r\n\r\nmissing", "HTTP/1.0 404 Not Found", "missing"},
        {"HTTP/1.0 302 Found\r\nlocation: /next\r\n\r\nmoved", "HTTP/1.0 302 Found\r\nlocation: /next", "moved"},
        {"no status line\r\n\r\nrest", "no status line", "rest"},
        {"no blank line at all\r\n", "earlier", "no blank line at all\r\n"},
        {"", "earlier", ""},
    };
    for (const Case& c : cases) {
        ScriptedServer server(2, Replies({"HTTP/1.0 200 OK\r\n\r\nx", c.reply}));
        OXAHTTP http;
        http.SetURL(Text(server.GetURL("/")));
        ASSERT_TRUE(http.Process(false));
        EXPECT_EQ("HTTP/1.0 200 OK", Bytes(http.GetResponseHeaders()));
        // The headers of the first reply stay unless the second has its own.
        ASSERT_TRUE(http.Process(false)) << c.reply;
        const std::string headers = c.headers == "earlier" ? "HTTP/1.0 200 OK" : c.headers;
        EXPECT_EQ(headers, Bytes(http.GetResponseHeaders())) << c.reply;
        EXPECT_EQ(c.data, Bytes(http.GetResponseData())) << c.reply;
    }
}

TEST(OXAHTTP, FollowsARelativeRedirectionOnTheSameHost)
{
    ScriptedServer server(2, Replies({"HTTP/1.0 302 Found\r\nX: y\r\nlocation:  /next \r\n\r\nmoved",
                                      "HTTP/1.0 200 OK\r\n\r\narrived"}));
    OXAHTTP http;
    http.SetURL(Text(server.GetURL("/start")));
    http.SetMethod(OXAHTTP::kPOSTMethod);
    http.AddPostArgument("a", "1");
    http.SetAuthorization(OXAHTTP::kBasicAuthorization, "Aladdin", "open sesame");
    EXPECT_TRUE(http.Process(true));
    EXPECT_EQ("HTTP/1.0 200 OK", Bytes(http.GetResponseHeaders()));
    EXPECT_EQ("arrived", Bytes(http.GetResponseData()));
    EXPECT_EQ("/next", Bytes(http.GetPath()));
    const std::vector<std::string> requests = server.Finish();
    ASSERT_EQ(2u, requests.size());
    // Method, arguments and credentials go along to the same host.
    EXPECT_EQ("POST /next HTTP/1.0\r\nHost: " + HostOf(server) +
                  "\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1",
              requests[1]);
}

// Credentials given for one host never reach another.
TEST(OXAHTTP, RedirectionToAnotherPortDropsTheAuthorization)
{
    ScriptedServer target(2, Replies({"HTTP/1.0 200 OK\r\n\r\nthere"}));
    ScriptedServer origin(1, Replies({"HTTP/1.0 301 Moved\r\nLocation: HTTP://" + HostOf(target) + "/other\r\n\r\n"}));
    OXAHTTP http;
    http.SetURL(Text(origin.GetURL("/")));
    http.SetAuthorization(OXAHTTP::kBasicAuthorization, "Aladdin", "open sesame");
    EXPECT_TRUE(http.Process(true));
    EXPECT_EQ("there", Bytes(http.GetResponseData()));
    EXPECT_EQ(HostOf(target), Bytes(http.GetHost()));
    // A second Process goes to the new host, still without credentials.
    EXPECT_TRUE(http.Process(true));
    const std::string expected = "GET /other HTTP/1.0\r\nHost: " + HostOf(target) + "\r\n\r\n";
    EXPECT_EQ((std::vector<std::string>{expected, expected}), target.Finish());
}

// A connect address sends the request there, whatever the URL's host names
// (which the Host header still carries), and follows redirections on that host.
TEST(OXAHTTP, ConnectAddressReplacesTheHostsLookup)
{
    ScriptedServer server(2, Replies({"HTTP/1.0 302 Found\r\nLocation: /next\r\n\r\n",
                                      "HTTP/1.0 200 OK\r\n\r\npinned"}));
    OXAHTTP http;
    http.SetURL("http://visitor-chosen.invalid:8080/start");
    http.SetConnectAddress("127.0.0.1", server.GetPort());
    EXPECT_TRUE(http.Process(true));
    EXPECT_EQ("pinned", Bytes(http.GetResponseData()));
    EXPECT_EQ((std::vector<std::string>{"GET /start HTTP/1.0\r\nHost: visitor-chosen.invalid:8080\r\n\r\n",
                                        "GET /next HTTP/1.0\r\nHost: visitor-chosen.invalid:8080\r\n\r\n"}),
              server.Finish());
}

// A redirection to another host ends the connect address: the request goes
// where the new URL names.
TEST(OXAHTTP, RedirectionToAnotherHostEndsTheConnectAddress)
{
    ScriptedServer target(1, Replies({"HTTP/1.0 200 OK\r\n\r\nthere"}));
    ScriptedServer origin(1, Replies({"HTTP/1.0 301 Moved\r\nLocation: http://" + HostOf(target) + "/other\r\n\r\n"}));
    OXAHTTP http;
    http.SetURL("http://visitor-chosen.invalid/");
    http.SetConnectAddress("127.0.0.1", origin.GetPort());
    EXPECT_TRUE(http.Process(true));
    EXPECT_EQ("there", Bytes(http.GetResponseData()));
    EXPECT_EQ(1u, origin.Finish().size());
    EXPECT_EQ(1u, target.Finish().size());
}

TEST(OXAHTTP, AConnectAddressThatIsNoAddressFails)
{
    OXAHTTP http;
    http.SetURL("http://127.0.0.1/");
    http.SetConnectAddress("localhost", 80);
    EXPECT_FALSE(http.Process(false));
}

TEST(OXAHTTP, RedirectionWithoutLocationGivesNothing)
{
    ScriptedServer server(1, Replies({"HTTP/1.0 301 Moved\r\nX: y\r\n\r\ngone"}));
    OXAHTTP http;
    http.SetURL(Text(server.GetURL("/")));
    EXPECT_TRUE(http.Process(true));
    EXPECT_EQ("", Bytes(http.GetResponseHeaders()));
    EXPECT_EQ("", Bytes(http.GetResponseData()));
}

// A server that redirects in a circle: ten redirections are followed, and the
// eleventh reply is returned as it is.
TEST(OXAHTTP, RedirectionsAreBounded)
{
    ScriptedServer server(20, Replies({"HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\nagain"}));
    OXAHTTP http;
    http.SetURL(Text(server.GetURL("/")));
    EXPECT_TRUE(http.Process(true));
    EXPECT_EQ("HTTP/1.0 302 Found\r\nLocation: /loop", Bytes(http.GetResponseHeaders()));
    EXPECT_EQ("again", Bytes(http.GetResponseData()));
    EXPECT_EQ(kOXAMaximumRedirections + 1, server.Finish().size());
}

TEST(OXAHTTP, FailedExchanges)
{
    // No host name to look up.
    OXAHTTP unnamed;
    unnamed.SetURL("http://:8080/");
    EXPECT_FALSE(unnamed.Process(false));

    // Nobody listening: the data is emptied, the headers are kept.
    ScriptedServer server(2, [](ScriptedPeer& peer_i, int index_i) {
        peer_i.ReadHTTPRequest();
        if (index_i == 0)
            peer_i.Send("HTTP/1.0 200 OK\r\n\r\nfirst");
        else
            peer_i.WaitForClose(); // silent
    });
    OXAHTTP http;
    http.SetURL(Text(server.GetURL("/")));
    ASSERT_TRUE(http.Process(false));
    http.SetURL(Text("127.0.0.1:" + std::to_string(oxatest::GetClosedPort()) + "/"));
    EXPECT_FALSE(http.Process(false));
    EXPECT_EQ("HTTP/1.0 200 OK", Bytes(http.GetResponseHeaders()));
    EXPECT_EQ("", Bytes(http.GetResponseData()));

    // A server that never answers costs the reply time-out.
    http.SetURL(Text(server.GetURL("/")));
    http.SetReplyTimeout(300);
    EXPECT_FALSE(http.Process(false));
    EXPECT_EQ("HTTP/1.0 200 OK", Bytes(http.GetResponseHeaders()));
    EXPECT_EQ("", Bytes(http.GetResponseData()));
}

TEST(OXAHTTP, AddedHeadersGoOnEveryRequest)
{
    ScriptedServer server(2, Replies({"HTTP/1.0 302 Found\r\nLocation: /next\r\n\r\n", "HTTP/1.0 200 OK\r\n\r\nok"}));
    OXAHTTP http;
    http.SetURL(Text(server.GetURL("/")));
    http.AddHeader("X-Chain", "a,b\r\nInjected: 1");
    ASSERT_TRUE(http.Process(true));
    const std::vector<std::string> received = server.Finish();
    ASSERT_EQ(2u, received.size());
    for (const std::string& request : received)
        EXPECT_NE(std::string::npos, request.find("\r\nX-Chain: a,bInjected: 1\r\n\r\n")) << request;
}

// A reply past the network reply bound and a fetch whose redirections pass
// the overall deadline are failed exchanges that say why.
TEST(OXAHTTP, RepliesAndRedirectionsAreBounded)
{
    setenv(kOXANetworkReplyBound.setting, "1", 1);
    ScriptedServer endless(1, [](ScriptedPeer& peer_i, int) {
        peer_i.ReadHTTPRequest();
        const std::string block(65536, 'x');
        for (int sent = 0; sent < 64 && !peer_i.IsStopping(); ++sent)
            peer_i.Send(block);
    });
    OXAHTTP large;
    large.SetURL(Text(endless.GetURL("/")));
    EXPECT_FALSE(large.Process(false));
    EXPECT_EQ(OXAHTTP::kReplyTooLong, large.GetFailure());
    EXPECT_EQ("", Bytes(large.GetResponseData()));
    unsetenv(kOXANetworkReplyBound.setting);

    // Each redirection takes 600 ms: a deadline of 1.5 s sees at most three.
    ScriptedServer slow(kOXAMaximumRedirections + 1, [](ScriptedPeer& peer_i, int) {
        peer_i.ReadHTTPRequest();
        if (peer_i.Pause(600))
            peer_i.Send("HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n");
    });
    OXAHTTP redirected;
    redirected.SetURL(Text(slow.GetURL("/")));
    redirected.SetOverallTimeout(1500);
    EXPECT_FALSE(redirected.Process(true));
    EXPECT_EQ(OXAHTTP::kOverallTimeOut, redirected.GetFailure());
    EXPECT_LE(slow.Finish().size(), 3u);
}

// ---------------------------------------------------------------------------
// Against a real Apache

namespace {

const char kApacheProgram[] = "/usr/sbin/apache2";
const char kApacheModules[] = "/usr/lib/apache2/modules";
const char kPage[] = "<html><body>Hello from Apache</body></html>\n";

int RemoveEntry(const char* path_i, const struct stat*, int, struct FTW*)
{
    return remove(path_i);
}

void WriteFile(const std::string& path_i, const std::string& text_i, mode_t mode_i)
{
    std::ofstream(path_i) << text_i;
    chmod(path_i.c_str(), mode_i);
}

std::string ReadFile(const std::string& path_i)
{
    std::ifstream file(path_i);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Reaps the server process (this process is its subreaper); true once it is gone.
bool HasEnded(pid_t pid_i)
{
    int status = 0;
    const pid_t result = waitpid(pid_i, &status, WNOHANG);
    return result == pid_i || (result < 0 && errno == ECHILD);
}

bool AcceptsConnections(unsigned short port_i)
{
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port_i);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return connected;
}

// Apache from a private minimal configuration in a temporary folder, on a
// free loopback port; stopped and removed by the destructor.
class ApacheServer
{
public:
    ApacheServer()
    {
        // The server detaches from the starting command; as its subreaper this
        // process can wait for it to end instead of leaving a zombie behind.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        char folder[] = "/tmp/oxa-http-test-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        myFolder = folder;
        // The children run as www-data when started as root.
        chmod(folder, 0755);
        mkdir((myFolder + "/htdocs").c_str(), 0755);
        WriteFile(myFolder + "/htdocs/page.html", kPage, 0644);
        WriteFile(myFolder + "/mime.types", "", 0644);
        myPort = oxatest::GetClosedPort();
        const std::string listen = "127.0.0.1:" + std::to_string(myPort);
        const std::string modules = kApacheModules;
        std::string conf = "ServerRoot \"" + myFolder + "\"\n"
                           "DefaultRuntimeDir \"" + myFolder + "\"\n"
                           "PidFile \"" + myFolder + "/httpd.pid\"\n"
                           "ErrorLog \"" + myFolder + "/error.log\"\n"
                           "LogLevel warn\n"
                           "Listen " + listen + "\n"
                           "ServerName " + listen + "\n"
                           "LoadModule mpm_prefork_module " + modules + "/mod_mpm_prefork.so\n"
                           "LoadModule authz_core_module " + modules + "/mod_authz_core.so\n"
                           "LoadModule mime_module " + modules + "/mod_mime.so\n"
                           "LoadModule alias_module " + modules + "/mod_alias.so\n"
                           "StartServers 1\nMinSpareServers 1\nMaxSpareServers 2\nMaxRequestWorkers 4\n"
                           "TypesConfig \"" + myFolder + "/mime.types\"\n"
                           "AddType text/html .html\n"
                           "DocumentRoot \"" + myFolder + "/htdocs\"\n"
                           "<Directory \"" + myFolder + "/htdocs\">\n  Require all granted\n</Directory>\n"
                           "Redirect 302 /old http://" + listen + "/page.html\n";
        if (geteuid() == 0)
            conf += "User www-data\nGroup www-data\n";
        WriteFile(myFolder + "/httpd.conf", conf, 0644);

        if (!RunApache("start"))
            return;
        myPid = std::atoi(ReadFile(myFolder + "/httpd.pid").c_str());
        for (int i = 0; i < 200 && !AcceptsConnections(myPort); ++i)
            usleep(50000);
        myStarted = AcceptsConnections(myPort);
    }

    ~ApacheServer()
    {
        if (myPid <= 0)
            myPid = std::atoi(ReadFile(myFolder + "/httpd.pid").c_str());
        if (myPid > 0) {
            RunApache("stop");
            bool ended = HasEnded(myPid);
            for (int i = 0; i < 200 && !ended; ++i) {
                usleep(50000);
                ended = HasEnded(myPid);
            }
            // Only the server this test started, and only if it would not stop.
            if (!ended) {
                kill(myPid, SIGKILL);
                waitpid(myPid, nullptr, 0);
            }
        }
        if (!myFolder.empty())
            nftw(myFolder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    ApacheServer(const ApacheServer&) = delete;
    ApacheServer& operator=(const ApacheServer&) = delete;

    bool IsStarted() const { return myStarted; }
    std::string GetURL(const std::string& path_i) const
    {
        return "http://127.0.0.1:" + std::to_string(myPort) + path_i;
    }
    std::string GetDiagnostics() const
    {
        return ReadFile(myFolder + "/apache.out") + ReadFile(myFolder + "/error.log");
    }

private:
    // apache2 -f <conf> -k <action>, with its output kept in the folder.
    bool RunApache(const char* action_i)
    {
        const std::string conf = myFolder + "/httpd.conf";
        const std::string output = myFolder + "/apache.out";
        std::vector<char*> arguments = {const_cast<char*>(kApacheProgram), const_cast<char*>("-f"),
                                        const_cast<char*>(conf.c_str()), const_cast<char*>("-k"),
                                        const_cast<char*>(action_i), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = -1;
        const int spawned = posix_spawn(&child, kApacheProgram, &actions, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return false;
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string myFolder;
    unsigned short myPort = 0;
    pid_t myPid = -1;
    bool myStarted = false;
};

} // namespace

TEST(OXAHTTP, FetchesFromApache)
{
    if (access(kApacheProgram, X_OK) != 0)
        GTEST_SKIP() << "apache2 is not installed";
    ApacheServer apache;
    ASSERT_TRUE(apache.IsStarted()) << apache.GetDiagnostics();

    OXAHTTP http;
    http.SetURL(Text(apache.GetURL("/page.html")));
    http.SetUserAgent("OXA test");
    ASSERT_TRUE(http.Process(false)) << apache.GetDiagnostics();
    std::string headers = Bytes(http.GetResponseHeaders());
    EXPECT_EQ(0u, headers.find("HTTP/1.1 200 OK\r\n")) << headers;
    EXPECT_NE(std::string::npos, headers.find("\r\nContent-Type: text/html")) << headers;
    EXPECT_EQ(kPage, Bytes(http.GetResponseData()));

    http.SetMethod(OXAHTTP::kHEADMethod);
    ASSERT_TRUE(http.Process(false));
    EXPECT_EQ(0u, Bytes(http.GetResponseHeaders()).find("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ("", Bytes(http.GetResponseData()));

    http.SetMethod(OXAHTTP::kGETMethod);
    http.SetURL(Text(apache.GetURL("/missing.html")));
    ASSERT_TRUE(http.Process(false));
    EXPECT_EQ(0u, Bytes(http.GetResponseHeaders()).find("HTTP/1.1 404 Not Found\r\n"));

    http.SetURL(Text(apache.GetURL("/old")));
    ASSERT_TRUE(http.Process(false));
    headers = Bytes(http.GetResponseHeaders());
    EXPECT_EQ(0u, headers.find("HTTP/1.1 302 Found\r\n")) << headers;
    EXPECT_NE(std::string::npos, headers.find("\r\nLocation: " + apache.GetURL("/page.html"))) << headers;

    ASSERT_TRUE(http.Process(true));
    EXPECT_EQ(0u, Bytes(http.GetResponseHeaders()).find("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(kPage, Bytes(http.GetResponseData()));
    EXPECT_EQ("/page.html", Bytes(http.GetPath()));
}
