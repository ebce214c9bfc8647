/*
 * Checks the host-buffer helpers against a scripted host. A global BufferHost records every
 * allocation size and lock, grants only sizes up to a limit and reports a chosen free space, and
 * fullSet builds callback tables with a chosen version and entry count. The tests cover when a
 * table counts as usable, that the wrappers never call into an unusable table, and how
 * allocateRowBuffer picks a row count from the reported space and steps down after each refusal.
 * SetUp resets the shared BufferHost because the callbacks can reach it only through that global.
 */
#include "plugin/HostBuffers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Host side of the buffer callbacks: grants buffers up to a size limit and records requests.
struct BufferHost {
    // What space() reports as free; allocateRowBuffer bases its first row count on it.
    int32_t space = 0;
    // Largest size allocate grants; -1 makes it refuse even a zero-byte request, since 0 > -1.
    int32_t largestGranted = 0;
    // Each size asked for, in order, so tests can check the descending sequence of requests.
    std::vector<int32_t> requests;
    int locks = 0;
};
BufferHost bufferHost;

// Refuses with -108 any size above largestGranted without writing bufferId; otherwise hands out id
// 7.
int16_t allocate(int32_t size, int32_t* bufferId)
{
    bufferHost.requests.push_back(size);
    if (size > bufferHost.largestGranted)
        return -108;
    *bufferId = 7;
    return 0;
}
// Hands back the host's own address so a test can see the lock result passed through unchanged.
void* lock(int32_t, HostBoolean)
{
    ++bufferHost.locks;
    return &bufferHost;
}
void unlock(int32_t) {}
void release(int32_t) {}
int32_t space()
{
    return bufferHost.space;
}

// All five entries are filled; only version and count vary, and a test nulls an entry itself to
// cover a missing one.
HostBufferProcs fullSet(int16_t version, uint16_t count)
{
    return HostBufferProcs{version, count, allocate, lock, unlock, release, space};
}

class HostBuffers : public ::testing::Test {
protected:
    void SetUp() override { bufferHost = BufferHost(); }
};

}  // namespace

TEST_F(HostBuffers, AvailabilityFollowsVersionCountAndEntries)
{
    struct Case {
        const char* what;
        HostBufferProcs procs;
        bool available;
        bool newer;
    };
    HostBufferProcs missingSpace = fullSet(2, 5);
    missingSpace.space = nullptr;
    const Case cases[] = {
        {"version 2 with five entries", fullSet(2, 5), true, false},
        {"version 2 with more entries", fullSet(2, 9), true, false},
        {"version 2 with count 4", fullSet(2, 4), false, false},
        {"version 1", fullSet(1, 5), false, false},
        {"version 3", fullSet(3, 5), false, true},
        {"an entry missing", missingSpace, false, false},
    };
    for (const Case& c : cases) {
        bool newer = false;
        // A set is usable only at version 2 with at least five entries, all present; version 3 is
        // refused but flagged as newer.
        EXPECT_EQ(bufferProcsAvailable(&c.procs, &newer), c.available) << c.what;
        EXPECT_EQ(newer, c.newer) << c.what;
    }
    bool newer = false;
    EXPECT_FALSE(bufferProcsAvailable(nullptr, &newer));
    EXPECT_FALSE(newer);
    const HostBufferProcs newerSet = fullSet(3, 5);
    // A null out-flag is accepted for a newer set.
    EXPECT_FALSE(bufferProcsAvailable(&newerSet, nullptr));
}

TEST_F(HostBuffers, WrappersDoNothingOnAnUnusableSet)
{
    const HostBufferProcs shortSet = fullSet(2, 4);
    int32_t bufferId = 99;
    // On a null or short table the wrapper returns -108 and zeroes the id without asking the host.
    EXPECT_EQ(allocateHostBuffer(nullptr, 100, &bufferId), -108);
    EXPECT_EQ(bufferId, 0);
    bufferId = 99;
    EXPECT_EQ(allocateHostBuffer(&shortSet, 100, &bufferId), -108);
    EXPECT_EQ(bufferId, 0);
    EXPECT_EQ(lockHostBuffer(nullptr, 7), nullptr);
    EXPECT_EQ(lockHostBuffer(&shortSet, 7), nullptr);
    EXPECT_EQ(bufferSpace(&shortSet), 0);
    EXPECT_EQ(bufferHost.locks, 0);
    EXPECT_TRUE(bufferHost.requests.empty());
}

TEST_F(HostBuffers, WrappersCallTheHostOnAUsableSet)
{
    const HostBufferProcs procs = fullSet(2, 5);
    bufferHost.largestGranted = 4096;
    bufferHost.space = 12345;
    int32_t bufferId = 0;
    EXPECT_EQ(allocateHostBuffer(&procs, 4096, &bufferId), 0);
    EXPECT_EQ(bufferId, 7);
    EXPECT_EQ(lockHostBuffer(&procs, bufferId), &bufferHost);
    EXPECT_EQ(bufferSpace(&procs), 12345);
}

TEST_F(HostBuffers, RowBufferTakesTheLargestGrantedRowCount)
{
    const HostBufferProcs procs = fullSet(2, 5);
    bufferHost.space = 10000000;
    bufferHost.largestGranted = 1218 * 4096;
    int16_t rows = -1;
    int32_t bufferId = 0;
    // Space 10000000 holds 2441 rows of 4096 bytes; dividing by 2 gives 1220, under the 2000
    // maximum, so requests run 1220, 1219, 1218 rows and stop at the first grant.
    EXPECT_EQ(allocateRowBuffer(&procs, 4096, 1, 2000, 2, &rows, &bufferId), 0);
    ASSERT_EQ(bufferHost.requests.size(), 3u);
    EXPECT_EQ(bufferHost.requests[0], 4997120);  // 1220 rows
    EXPECT_EQ(bufferHost.requests[2], 1218 * 4096);
    EXPECT_EQ(rows, 1218);
    EXPECT_EQ(bufferId, 7);
}

TEST_F(HostBuffers, RowBufferReportsTheLastRefusal)
{
    const HostBufferProcs procs = fullSet(2, 5);
    bufferHost.space = 40960;
    bufferHost.largestGranted = 0;
    int16_t rows = -1;
    int32_t bufferId = 0;
    // 40960 bytes is 10 rows; each count from 10 down to the minimum 3 is refused, and the last
    // refusal's -108 comes back with rows untouched.
    EXPECT_EQ(allocateRowBuffer(&procs, 4096, 3, 100, 1, &rows, &bufferId), -108);
    EXPECT_EQ(bufferHost.requests.size(), 8u);  // 10 rows down to 3
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(bufferId, 0);
}

TEST_F(HostBuffers, RowBufferMakesNoAttemptWithoutARowCountToTry)
{
    const HostBufferProcs procs = fullSet(2, 5);
    bufferHost.space = 10000000;
    bufferHost.largestGranted = 10000000;
    struct Case {
        int32_t rowBytes;
        int16_t minRows, maxRows, divisor;
    };
    // Minimum above maximum, zero row bytes, zero divisor and negative row bytes each return 0
    // with id 0 and make no request.
    const Case cases[] = {{4096, 10, 5, 1}, {0, 1, 10, 1}, {4096, 1, 10, 0}, {-4096, 1, 10, 1}};
    for (const Case& c : cases) {
        int16_t rows = -1;
        int32_t bufferId = 5;
        EXPECT_EQ(allocateRowBuffer(&procs, c.rowBytes, c.minRows, c.maxRows, c.divisor, &rows, &bufferId),
                  0);
        EXPECT_EQ(bufferId, 0);
        EXPECT_EQ(rows, -1);
    }
    EXPECT_TRUE(bufferHost.requests.empty());
}

TEST_F(HostBuffers, RowBufferWithNoMinimumTriesDownToNoRows)
{
    const HostBufferProcs usable = fullSet(2, 5);
    const HostBufferProcs unusable = fullSet(2, 4);
    struct Case {
        const char* what;
        const HostBufferProcs* procs;
        int32_t space;
        int32_t largestGranted;
        int16_t minRows;
        int16_t result;
        std::vector<int32_t> requests;
        int16_t rows;  // -1: left as it was
    };
    // A minimum of zero or below lets the search reach a zero-row request; a zero-byte grant still
    // counts as success with 0 rows.
    const Case cases[] = {
        {"no set", nullptr, 0, 0, 0, -108, {}, -1},
        {"unusable set", &unusable, 0, 0, -3, -108, {}, -1},
        {"every request refused", &usable, 3 * 4096, -1, 0, -108, {3 * 4096, 2 * 4096, 4096, 0}, -1},
        {"no rows refused", &usable, 3 * 4096, -1, -2, -108, {3 * 4096, 2 * 4096, 4096, 0}, -1},
        {"no space, no rows granted", &usable, 100, 0, 0, 0, {0}, 0},
        {"two rows granted", &usable, 3 * 4096, 2 * 4096, 0, 0, {3 * 4096, 2 * 4096}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bufferHost = BufferHost();
        bufferHost.space = c.space;
        bufferHost.largestGranted = c.largestGranted;
        int16_t rows = -1;
        int32_t bufferId = 5;
        EXPECT_EQ(allocateRowBuffer(c.procs, 4096, c.minRows, 10, 1, &rows, &bufferId), c.result);
        EXPECT_EQ(bufferHost.requests, c.requests);
        EXPECT_EQ(rows, c.rows);
        // The id is 7 whenever a row count was written and 0 otherwise.
        EXPECT_EQ(bufferId, c.rows >= 0 ? 7 : 0);
    }
}
