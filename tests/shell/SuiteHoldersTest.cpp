// The table of suite holders on its own: acquisition results kept per holder, and the order in
// which the holders are released at the end of a sequence and at unload.

#include "plugin/SuiteHolders.h"
#include "plugin/PluginMain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Holder numbers as in the table, 1 to 20.
int holderNumber(const char* name)
{
    for (int i = 0; i < suiteHolderCount; ++i)
        if (std::strcmp(suiteHolders[i].name, name) == 0)
            return i + 1;
    return 0;
}

const int offeredSuite = 0;
int32_t acquireResult = 0;
std::vector<int> released;

int32_t acquire(const char*, int32_t, const void** suite)
{
    if (acquireResult == 0)
        *suite = &offeredSuite;
    return acquireResult;
}

int32_t recordRelease(const char* name, int32_t)
{
    released.push_back(holderNumber(name));
    return 0;
}

// At exit nothing is left to record into: each release is written out at once.
int32_t printRelease(const char* name, int32_t)
{
    std::fprintf(stderr, "[%d]", holderNumber(name));
    return 0;
}

const HostBasicSuite recordingSuite = {acquire, recordRelease};
const HostBasicSuite printingSuite = {acquire, printRelease};

void fillEveryHolder()
{
    for (SuiteHolder& holder : suiteHolders)
        holder.suite = &offeredSuite;
}

class SuiteHolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        basicSuite = &recordingSuite;
        acquireResult = 0;
        released.clear();
    }
    void TearDown() override
    {
        for (SuiteHolder& holder : suiteHolders) {
            holder.suite = nullptr;
            holder.lastError = 0;
        }
        basicSuite = nullptr;
    }
};

}  // namespace

TEST_F(SuiteHolders, AcquisitionKeepsTheHostsAnswerAndRaisesItsFailures)
{
    struct Case {
        const char* what;
        bool withBasicSuite;
        int32_t hostResult;
        bool raised;
        uint32_t code;
        int32_t lastError;  // starting at 77
    };
    const Case cases[] = {
        {"no basic suite", false, 0, true, 0x5061726D, 77},  // 'Parm'; lastError untouched
        {"refused", true, -1234, true, uint32_t(-1234), -1234},
        {"granted", true, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SuiteHolder& holder = suiteHolders[holderHandle];
        holder.suite = nullptr;
        holder.lastError = 77;
        basicSuite = c.withBasicSuite ? &recordingSuite : nullptr;
        acquireResult = c.hostResult;
        bool raised = false;
        uint32_t code = 0;
        try {
            acquireSuite(holder);
        } catch (const SuiteAcquireError& error) {
            raised = true;
            code = error.code;
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(holder.lastError, c.lastError);
        EXPECT_EQ(holder.suite, c.raised ? nullptr : &offeredSuite);
    }
}

TEST_F(SuiteHolders, SequenceEndReleasesFiveToTwentyWithTheHandleSuiteBeforeTheUIHooks)
{
    fillEveryHolder();
    releaseAllSuites();
    EXPECT_EQ(released, (std::vector<int>{5, 6, 7, 8, 9, 11, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    for (int i = 0; i < suiteHolderCount; ++i)
        EXPECT_EQ(suiteHolders[i].suite, i < 4 ? &offeredSuite : nullptr) << "holder " << i + 1;
}

TEST_F(SuiteHolders, UnloadReleasesEveryHolderFromTwentyDownToOne)
{
    // The exit processing of a program that still holds every suite.
    EXPECT_EXIT(
        {
            fillEveryHolder();
            basicSuite = &printingSuite;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "^\\[20\\]\\[19\\]\\[18\\]\\[17\\]\\[16\\]\\[15\\]\\[14\\]\\[13\\]\\[12\\]\\[11\\]\\[10\\]"
        "\\[9\\]\\[8\\]\\[7\\]\\[6\\]\\[5\\]\\[4\\]\\[3\\]\\[2\\]\\[1\\]$");
}
