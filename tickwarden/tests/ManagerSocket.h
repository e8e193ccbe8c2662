// ManagerSocket: a service manager's notification socket for unit tests, a
// Unix datagram socket bound in a temporary folder that keeps what arrives.
#ifndef MANAGERSOCKET_H
#define MANAGERSOCKET_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

class ManagerSocket
{
public:
    ManagerSocket()
    {
        char pattern[] = "/tmp/tickwarden-unit-XXXXXX";
        if (mkdtemp(pattern))
            myFolder = pattern;
        myPath = myFolder + "/notify";
        Bind();
    }
    ~ManagerSocket()
    {
        Remove();
        rmdir(myFolder.c_str());
    }
    ManagerSocket(const ManagerSocket&) = delete;
    ManagerSocket& operator=(const ManagerSocket&) = delete;

    const std::string& Path() const { return myPath; }
    const std::string& Folder() const { return myFolder; }

    void Bind()
    {
        myDescriptor = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        myPath.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(myDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << myPath;
    }
    // Nobody reads any more; the socket file stays (sends are refused).
    void Close()
    {
        if (myDescriptor >= 0)
            close(myDescriptor);
        myDescriptor = -1;
    }
    // Nobody reads and the socket file is gone.
    void Remove()
    {
        Close();
        unlink(myPath.c_str());
    }

    // The datagrams that arrived since the last call, in order.
    std::vector<std::string> Take()
    {
        std::vector<std::string> datagrams;
        char buffer[1024];
        ssize_t got;
        while (myDescriptor >= 0 && (got = recv(myDescriptor, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0)
            datagrams.emplace_back(buffer, static_cast<std::size_t>(got));
        return datagrams;
    }

private:
    std::string myFolder;
    std::string myPath;
    int myDescriptor = -1;
};

#endif
