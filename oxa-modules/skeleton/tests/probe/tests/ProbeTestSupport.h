// What the skeleton probe's tests share: the probe loaded in the module test
// host, a tag's output, and the region's SQLite file read with sqlite3.
#ifndef PROBETESTSUPPORT_H
#define PROBETESTSUPPORT_H

#include "OXAModuleTestFixture.h"
#include "OXATestSQLiteQuery.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

class ProbeTest : public OXAModuleTest
{
protected:
    void SetUp() override { ASSERT_TRUE(myHost.Install(Module())); }
    virtual std::string Module() const { return OXA_MODULE_UNDER_TEST; }

    // Quiet: a refused statement is for the test to judge.
    bool Execute(const std::string& sql_i) { return OXATestSQLiteExecute(myHost.RegionDatabase(), sql_i); }
};

#endif
