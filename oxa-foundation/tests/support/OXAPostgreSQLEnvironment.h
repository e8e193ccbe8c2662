// A PostgreSQL server for the whole test binary: a test program registers
//
//     [[maybe_unused]] ::testing::Environment* const theEnvironment =
//         ::testing::AddGlobalTestEnvironment(new OXAPostgreSQLEnvironment);
//
// and a test takes OXAPostgreSQLServer::Current() (null, with
// OXAPostgreSQLEnvironment::Error() saying why, when the server did not
// start: a machine without it fails those tests).
#ifndef OXAPOSTGRESQLENVIRONMENT_H
#define OXAPOSTGRESQLENVIRONMENT_H

#include "OXAPostgreSQLServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class OXAPostgreSQLEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        myServer = std::make_unique<OXAPostgreSQLServer>();
        Error() = myServer->Start();
        if (Error().empty())
            OXAPostgreSQLServer::Current() = myServer.get();
    }
    void TearDown() override
    {
        OXAPostgreSQLServer::Current() = nullptr;
        myServer.reset();
    }
    static std::string& Error()
    {
        static std::string theError;
        return theError;
    }

private:
    std::unique_ptr<OXAPostgreSQLServer> myServer;
};

#endif
