// The databases a test case runs on: the region's SQLite file, or a
// database of its own on the test program's PostgreSQL server. Cases named
// ".../PostgreSQL" run together in one ctest test (oxa_add_unit_tests).
#ifndef OXATESTBACKEND_H
#define OXATESTBACKEND_H

#include "OXAPostgreSQLServer.h"

#include <gtest/gtest.h>

#include <string>

enum class OXATestBackend { kSQLite, kPostgreSQL };

// "SQLite" or "PostgreSQL": the last part of a case's name.
inline std::string OXATestBackendName(const ::testing::TestParamInfo<OXATestBackend>& info_i)
{
    return info_i.param == OXATestBackend::kSQLite ? "SQLite" : "PostgreSQL";
}

// A new database on the program's server, named by a data source of the
// same name; a machine without the server fails the case.
inline void OXATestNewPostgreSQLDatabase(std::string& dataSource_o)
{
    std::string error;
    OXAPostgreSQLServer* server = OXAPostgreSQLServer::Shared(error);
    ASSERT_NE(nullptr, server) << error;
    dataSource_o = server->NewDatabase();
    ASSERT_FALSE(dataSource_o.empty());
}

// Runs a value-parametrised suite on both databases.
#define OXA_ON_EACH_DATABASE(suite_i)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Databases, suite_i,                                                               \
                             ::testing::Values(OXATestBackend::kSQLite, OXATestBackend::kPostgreSQL),         \
                             OXATestBackendName)

#endif
