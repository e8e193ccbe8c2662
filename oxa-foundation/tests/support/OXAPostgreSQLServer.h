// A private PostgreSQL server for tests: initdb into a temporary folder, a
// free port on 127.0.0.1, run as the unprivileged "postgres" user when the
// tests run as root, and an odbc.ini (named by ODBCINI) with one data source
// per database made through it, on the ANSI driver with BoolsAsChar=0 and
// LowerCaseIdentifier=1. One server serves a whole test program (Shared():
// started by the first case that asks, stopped at exit); each case takes a
// database of its own. A watcher process stops the server and removes its
// folder when the program ends in any way, a crash or a kill included.
//
// A machine without PostgreSQL or its ODBC driver fails the start: the tests
// that need it must not pass by skipping.
#ifndef OXAPOSTGRESQLSERVER_H
#define OXAPOSTGRESQLSERVER_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

class OXAPostgreSQLServer
{
public:
    static constexpr const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so";
    static constexpr const char* kRole = "oxa";

    // The server of the test program, started on the first call; null (and
    // why in error_o) when it cannot start.
    static OXAPostgreSQLServer* Shared(std::string& error_o)
    {
        static std::unique_ptr<OXAPostgreSQLServer> theServer;
        static std::string theError;
        if (!theServer && theError.empty()) {
            theServer = std::make_unique<OXAPostgreSQLServer>();
            theError = theServer->Start();
            if (!theError.empty())
                theServer.reset();
        }
        error_o = theError;
        return theServer.get();
    }

    // Empty on success, else why the server could not start.
    std::string Start()
    {
        const std::string bin = FindBinaries();
        if (bin.empty())
            return "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)";
        if (!std::filesystem::exists(kDriver))
            return std::string("the PostgreSQL ODBC driver is missing: ") + kDriver;
        std::string pattern = (std::filesystem::temp_directory_path() / "oxa-postgresql-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return "no temporary folder";
        myFolder = pattern;
        myOwner = getpid();
        myBinaries = bin;
        if (!StartWatcher())
            return "no watcher process";
        if (geteuid() == 0) {
            const passwd* user = getpwnam("postgres");
            if (!user)
                return "running as root without a postgres user";
            myUser = "postgres";
            if (chown(myFolder.c_str(), user->pw_uid, user->pw_gid) != 0)
                return "cannot hand the folder to postgres";
        }
        myPort = FreePort();
        const std::string data = myFolder + "/data";
        if (Run({bin + "/initdb", "-D", data, "-E", "UTF8", "--locale=C", "-A", "trust", "-U", kRole},
                myFolder + "/initdb.log") != 0)
            return "initdb failed (" + myFolder + "/initdb.log)";
        // No fsync: the data lives only as long as the test.
        const std::string options = "-p " + std::to_string(myPort) + " -k " + myFolder + " -h 127.0.0.1 -F";
        if (Run({bin + "/pg_ctl", "-D", data, "-o", options, "-l", myFolder + "/server.log", "-w", "start"},
                myFolder + "/pg_ctl.log") != 0)
            return "the server did not start (" + myFolder + "/server.log)";
        myRunning = true;
        setenv("ODBCINI", (myFolder + "/odbc.ini").c_str(), 1);
        WriteODBCIni();
        return std::string();
    }

    void Stop()
    {
        // A forked child that exits leaves the server to its parent.
        if (getpid() != myOwner)
            return;
        if (myRunning)
            Run({myBinaries + "/pg_ctl", "-D", myFolder + "/data", "-m", "immediate", "stop"},
                myFolder + "/pg_ctl.log");
        myRunning = false;
        if (!myFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(myFolder, ignored);
        }
        myFolder.clear();
    }

    ~OXAPostgreSQLServer() { Stop(); }

    // A new empty UTF-8 database with a data source of the same name in the
    // odbc.ini; the name on success, else empty.
    std::string NewDatabase()
    {
        const std::string name = "oxatest" + std::to_string(++myDatabaseCount);
        if (Psql("postgres", "CREATE DATABASE " + name + " ENCODING 'UTF8' TEMPLATE template0") != 0)
            return std::string();
        myDatabases.push_back(name);
        WriteODBCIni();
        return name;
    }

    // Runs SQL through psql on a database; its exit status.
    int Psql(const std::string& database_i, const std::string& sql_i)
    {
        return Run({myBinaries + "/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                    std::to_string(myPort), "-U", kRole, "-d", database_i, "-c", sql_i},
                   myFolder + "/psql.log");
    }

    // The rows a query gives through psql, one line each, columns joined by
    // "|"; empty when it fails.
    std::string Query(const std::string& database_i, const std::string& sql_i)
    {
        const std::string output = myFolder + "/query.out";
        std::filesystem::remove(output);
        if (Run({myBinaries + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                 std::to_string(myPort), "-U", kRole, "-d", database_i, "-c", sql_i},
                output) != 0)
            return std::string();
        std::ifstream file(output);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Stops the server, dropping every connection, and starts it again on
    // the same port; whether it runs again.
    bool Restart()
    {
        return Run({myBinaries + "/pg_ctl", "-D", myFolder + "/data", "-m", "fast", "-l", myFolder + "/server.log",
                    "-w", "restart"},
                   myFolder + "/pg_ctl.log") == 0;
    }

    int GetPort() const { return myPort; }
    std::string GetFolder() const { return myFolder; }
    std::string GetODBCIniPath() const { return myFolder + "/odbc.ini"; }

private:
    // A process outside the program's process group that waits for the
    // program to end (its end of a pipe closes) and then stops the server
    // and removes the folder, if the program has not done so itself.
    bool StartWatcher() const
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        const pid_t child = fork();
        if (child == 0) {
            setsid();
            if (fork() != 0)
                _exit(0);
            close(ends[1]);
            std::signal(SIGINT, SIG_IGN);
            std::signal(SIGTERM, SIG_IGN);
            std::signal(SIGHUP, SIG_IGN);
            char ignored;
            ssize_t got;
            do
                got = read(ends[0], &ignored, 1);
            while (got > 0 || (got < 0 && errno == EINTR));
            if (std::filesystem::exists(myFolder + "/data/postmaster.pid"))
                Run({myBinaries + "/pg_ctl", "-D", myFolder + "/data", "-m", "immediate", "stop"}, "/dev/null");
            std::error_code error;
            std::filesystem::remove_all(myFolder, error);
            _exit(0);
        }
        close(ends[0]);
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return false;
        myWatcherPipe = ends[1];
        return true;
    }

    static std::string FindBinaries()
    {
        std::string best;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", error)) {
            const std::string bin = entry.path().string() + "/bin";
            if (std::filesystem::exists(bin + "/initdb") && bin > best)
                best = bin;
        }
        return best;
    }

    static int FreePort()
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        close(probe);
        return port;
    }

    // Runs a program (as the server's user when one is set) with its output
    // appended to a log; its exit status.
    int Run(std::vector<std::string> arguments_i, const std::string& log_i) const
    {
        if (!myUser.empty())
            arguments_i.insert(arguments_i.begin(), {"/usr/sbin/runuser", "-u", myUser, "--"});
        std::vector<char*> argv;
        for (std::string& argument : arguments_i)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            FILE* log = std::fopen(log_i.c_str(), "a");
            if (log) {
                dup2(fileno(log), 1);
                dup2(fileno(log), 2);
            }
            if (chdir(myFolder.c_str()) != 0)
                _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void WriteODBCIni() const
    {
        std::ofstream ini(myFolder + "/odbc.ini", std::ios::trunc);
        ini << "[ODBC Data Sources]\n";
        for (const std::string& name : myDatabases)
            ini << name << " = PostgreSQL ANSI\n";
        for (const std::string& name : myDatabases) {
            ini << "\n[" << name << "]\nDriver = " << kDriver << "\nServername = 127.0.0.1\nPort = " << myPort
                << "\nDatabase = " << name << "\nUsername = " << kRole
                << "\nBoolsAsChar = 0\nLowerCaseIdentifier = 1\n";
        }
    }

    std::string myFolder;
    std::string myBinaries;
    std::string myUser;
    pid_t myOwner = 0;
    int myPort = 0;
    bool myRunning = false;
    int myDatabaseCount = 0;
    mutable int myWatcherPipe = -1;
    std::vector<std::string> myDatabases;
};

#endif
