// A TCP server on 127.0.0.1 for the network tests: one thread accepts the
// connections one after the other and runs the test's script on each, so a
// test controls the exact bytes, pauses and silences a client meets, and
// sees the exact bytes the client sent.
//
// Every wait is bounded (kScriptWaitBound), so a client that misbehaves makes
// a test fail instead of hang; the destructor stops the thread.
#ifndef OXASCRIPTEDSERVER_H
#define OXASCRIPTEDSERVER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oxatest {

constexpr std::chrono::milliseconds kScriptWaitBound(10000);

// A TCP socket bound to 127.0.0.1 on a free port (port_o); aborts the test
// program when that fails.
inline int BindToLoopback(unsigned short& port_o)
{
    const int bound = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bound < 0 || bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::abort();
    port_o = ntohs(address.sin_port);
    return bound;
}

inline int ListenOnLoopback(int backlog_i, unsigned short& port_o)
{
    const int listener = BindToLoopback(port_o);
    if (listen(listener, backlog_i) != 0)
        std::abort();
    return listener;
}

// A port on 127.0.0.1 that nobody listens on (bound, then released).
inline unsigned short GetClosedPort()
{
    unsigned short port = 0;
    close(BindToLoopback(port));
    return port;
}

// One accepted connection as the script sees it.
class ScriptedPeer
{
public:
    ScriptedPeer(int socket_i, const std::atomic<bool>& stop_i) : mySocket(socket_i), myStop(stop_i) {}

    // Reads until the received bytes hold marker_i; false when the client
    // closes or the bound passes first.
    bool ReadUntil(const std::string& marker_i)
    {
        const auto deadline = std::chrono::steady_clock::now() + kScriptWaitBound;
        while (myReceived.find(marker_i) == std::string::npos) {
            if (!ReadSome(deadline, 50))
                return false;
        }
        return true;
    }

    // Reads until at least count_i bytes have come.
    bool ReadCount(size_t count_i)
    {
        const auto deadline = std::chrono::steady_clock::now() + kScriptWaitBound;
        while (myReceived.size() < count_i) {
            if (!ReadSome(deadline, 50))
                return false;
        }
        return true;
    }

    // One HTTP request: the header block and as many body bytes as its
    // Content-Length says. A request without a header end (the bare "PUT "
    // the client sends) is taken as complete after 300 ms without data.
    void ReadHTTPRequest()
    {
        const auto deadline = std::chrono::steady_clock::now() + kScriptWaitBound;
        for (;;) {
            const size_t headerEnd = myReceived.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                size_t bodyLength = 0;
                const size_t field = myReceived.find("\r\nContent-Length: ");
                if (field != std::string::npos && field < headerEnd)
                    bodyLength = std::strtoul(myReceived.c_str() + field + 18, nullptr, 10);
                ReadCount(headerEnd + 4 + bodyLength);
                return;
            }
            const size_t before = myReceived.size();
            if (!ReadSome(deadline, 300) || (myReceived.size() == before && before != 0))
                return;
        }
    }

    // The next line the client sent from byte from_io on, without its CR LF;
    // from_io moves past it. False when the client closes first.
    bool ReadLine(size_t& from_io, std::string& line_o)
    {
        std::string::size_type end = myReceived.find("\r\n", from_io);
        while (end == std::string::npos) {
            if (!ReadCount(myReceived.size() + 1))
                return false;
            end = myReceived.find("\r\n", from_io);
        }
        line_o = myReceived.substr(from_io, end - from_io);
        from_io = end + 2;
        return true;
    }

    void Send(const std::string& bytes_i)
    {
        size_t sent = 0;
        while (sent < bytes_i.size()) {
            const ssize_t count = send(mySocket, bytes_i.data() + sent, bytes_i.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return;
            sent += static_cast<size_t>(count);
        }
    }

    // True when the client is still there afterwards.
    bool Pause(int milliseconds_i)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds_i);
        while (!myStop && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !myStop;
    }

    // Sends nothing until the client closes (or the bound passes).
    void WaitForClose()
    {
        const auto deadline = std::chrono::steady_clock::now() + kScriptWaitBound;
        while (ReadSome(deadline, 50)) {
        }
    }

    bool IsStopping() const { return myStop; }
    const std::string& GetReceived() const { return myReceived; }

private:
    // Waits up to slice_i ms for data and appends it. False when the client
    // closed, the server stops or the deadline passed; true otherwise (also
    // when the slice ended quietly).
    bool ReadSome(std::chrono::steady_clock::time_point deadline_i, int slice_i)
    {
        if (myStop || std::chrono::steady_clock::now() >= deadline_i)
            return false;
        pollfd entry{mySocket, POLLIN, 0};
        const int ready = poll(&entry, 1, slice_i);
        if (ready < 0)
            return false;
        if (ready == 0)
            return true;
        char buffer[8192];
        const ssize_t count = recv(mySocket, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        myReceived.append(buffer, static_cast<size_t>(count));
        return true;
    }

    int mySocket;
    const std::atomic<bool>& myStop;
    std::string myReceived;
};

class ScriptedServer
{
public:
    // Runs script_i on each of up to connectionCount_i connections; the
    // second argument is the connection's index from 0.
    typedef std::function<void(ScriptedPeer&, int)> Script;

    ScriptedServer(int connectionCount_i, Script script_i) : myScript(std::move(script_i))
    {
        myListener = ListenOnLoopback(16, myPort);
        myThread = std::thread([this, connectionCount_i] { Run(connectionCount_i); });
    }

    ~ScriptedServer()
    {
        myStop = true;
        Finish();
        close(myListener);
    }

    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    unsigned short GetPort() const { return myPort; }
    std::string GetURL(const std::string& path_i) const
    {
        return "http://127.0.0.1:" + std::to_string(myPort) + path_i;
    }

    // Accepts no further connection, waits for the running script to end
    // and gives what each connection received, in order.
    std::vector<std::string> Finish()
    {
        myNoMoreConnections = true;
        if (myThread.joinable())
            myThread.join();
        std::lock_guard<std::mutex> lock(myMutex);
        return myReceived;
    }

private:
    void Run(int connectionCount_i)
    {
        for (int index = 0; index < connectionCount_i; ++index) {
            const auto deadline = std::chrono::steady_clock::now() + kScriptWaitBound;
            int connection = -1;
            while (connection < 0 && !myNoMoreConnections && std::chrono::steady_clock::now() < deadline) {
                pollfd entry{myListener, POLLIN, 0};
                if (poll(&entry, 1, 20) == 1)
                    connection = accept4(myListener, nullptr, nullptr, SOCK_CLOEXEC);
            }
            if (connection < 0)
                return;
            ScriptedPeer peer(connection, myStop);
            myScript(peer, index);
            close(connection);
            std::lock_guard<std::mutex> lock(myMutex);
            myReceived.push_back(peer.GetReceived());
        }
    }

    Script myScript;
    int myListener = -1;
    unsigned short myPort = 0;
    std::atomic<bool> myStop{false};
    std::atomic<bool> myNoMoreConnections{false};
    std::mutex myMutex;
    std::vector<std::string> myReceived;
    std::thread myThread;
};

} // namespace oxatest

#endif
