// Handles emulated on global memory, and their error code.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "plugin/sdk/HandleEmulation.h"

#include <cstring>

namespace {

unsigned char* dataOf(HostHandle handle)
{
    return *reinterpret_cast<unsigned char**>(handle);
}

class HandleEmulationTest : public ::testing::Test {
protected:
#ifndef _WIN32  // Our layer's ceiling on block sizes, lowered by the tests of failures.
    void TearDown() override
    {
        kxSetLargestGlobalBlock(0);
    }
#endif
};

}  // namespace

TEST_F(HandleEmulationTest, NewHandlesAreZeroFilled)
{
    HostHandle handle = emuNewHandle(16);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(emuGetHandleSize(handle), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dataOf(handle)[i], 0);
    emuDisposeHandle(handle);
}

TEST_F(HandleEmulationTest, GrowingKeepsTheDataAndAddsZeros)
{
    HostHandle handle = emuNewHandle(4);
    ASSERT_NE(handle, nullptr);
    const unsigned char start[4] = {1, 2, 3, 4};
    std::memcpy(dataOf(handle), start, 4);
    emuSetHandleSize(handle, 8);
    EXPECT_EQ(lastHandleError(), 0);
    EXPECT_EQ(emuGetHandleSize(handle), 8);
    const unsigned char expected[8] = {1, 2, 3, 4, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(dataOf(handle), expected, 8), 0);
    emuSetHandleSize(handle, 2);
    EXPECT_EQ(emuGetHandleSize(handle), 2);
    EXPECT_EQ(dataOf(handle)[1], 2);
    // What a shrink cut off comes back as zeros.
    emuSetHandleSize(handle, 4);
    const unsigned char regrown[4] = {1, 2, 0, 0};
    EXPECT_EQ(std::memcmp(dataOf(handle), regrown, 4), 0);
    emuDisposeHandle(handle);
}

// Windows cannot lock a movable block of 0 bytes, nor resize one to 0 bytes: handles of 0 bytes
// are made, resized, copied and disposed all the same.
TEST_F(HandleEmulationTest, ZeroByteHandles)
{
    HostHandle empty = emuNewHandle(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(lastHandleError(), 0);
    EXPECT_NE(dataOf(empty), nullptr);
    EXPECT_EQ(emuGetHandleSize(empty), 0);
    EXPECT_EQ(lastHandleError(), 0);
    HostHandle copy = emuDuplicateHandle(empty);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(emuGetHandleSize(copy), 0);
    emuSetHandleSize(copy, 3);
    EXPECT_EQ(lastHandleError(), 0);
    EXPECT_EQ(emuGetHandleSize(copy), 3);
    emuDisposeHandle(copy);
    EXPECT_EQ(lastHandleError(), 0);

    const int32_t sizes[] = {1, 4, 300};
    for (int32_t size : sizes) {
        HostHandle handle = emuNewHandle(size);
        if (!handle) {
            ADD_FAILURE() << size << ": no handle";
            continue;
        }
        std::memset(dataOf(handle), 0xAB, size_t(size));
        emuSetHandleSize(handle, 0);
        EXPECT_EQ(lastHandleError(), 0) << size;
        EXPECT_EQ(emuGetHandleSize(handle), 0) << size;
        if (!dataOf(handle)) {
            ADD_FAILURE() << size << ": no data at size 0";
            emuDisposeHandle(handle);
            continue;
        }
        emuSetHandleSize(handle, 2);
        EXPECT_EQ(lastHandleError(), 0) << size;
        EXPECT_EQ(dataOf(handle)[0], 0) << size;
        EXPECT_EQ(dataOf(handle)[1], 0) << size;
        emuDisposeHandle(handle);
        EXPECT_EQ(lastHandleError(), 0) << size;
    }
    emuDisposeHandle(empty);
}

TEST_F(HandleEmulationTest, NullHandlesSetTheirCodes)
{
    emuSetHandleSize(nullptr, 4);
    EXPECT_EQ(lastHandleError(), resultNoHandleToResize);
    EXPECT_EQ(emuGetHandleSize(nullptr), 0);
    EXPECT_EQ(lastHandleError(), resultNullHandle);
    emuDisposeHandle(nullptr);
    EXPECT_EQ(lastHandleError(), resultNullHandle);
    EXPECT_EQ(emuDuplicateHandle(nullptr), nullptr);
    EXPECT_EQ(lastHandleError(), resultNullHandle);

    // The next good operation clears the code.
    HostHandle handle = emuNewHandle(1);
    EXPECT_EQ(lastHandleError(), 0);
    emuDisposeHandle(handle);
}

TEST_F(HandleEmulationTest, FailedAllocationsLeaveNothingBehind)
{
    EXPECT_EQ(emuNewHandle(-1), nullptr);
    EXPECT_EQ(lastHandleError(), -108);
#ifndef _WIN32  // Linux only: failures forced through our layer's ceiling on block sizes.
    kxSetLargestGlobalBlock(64);
    EXPECT_EQ(emuNewHandle(65), nullptr);  // the record fits, the data does not
    EXPECT_EQ(lastHandleError(), -108);
    kxSetLargestGlobalBlock(2);
    EXPECT_EQ(emuNewHandle(1), nullptr);  // not even the record
    EXPECT_EQ(lastHandleError(), -108);
#endif
}

TEST_F(HandleEmulationTest, AFailedResizeKeepsTheData)
{
    HostHandle handle = emuNewHandle(4);
    ASSERT_NE(handle, nullptr);
    dataOf(handle)[0] = 42;
#ifndef _WIN32  // Linux only: a failure forced through our layer's ceiling on block sizes.
    kxSetLargestGlobalBlock(64);
    emuSetHandleSize(handle, 1000);
    EXPECT_EQ(lastHandleError(), -108);
    kxSetLargestGlobalBlock(0);
#endif
    emuSetHandleSize(handle, -5);
    EXPECT_EQ(lastHandleError(), -108);
    EXPECT_EQ(emuGetHandleSize(handle), 4);
    EXPECT_EQ(dataOf(handle)[0], 42);
    // Still locked and usable.
    EXPECT_NE(GlobalHandle(dataOf(handle)), nullptr);
    emuSetHandleSize(handle, 8);
    EXPECT_EQ(lastHandleError(), 0);
    EXPECT_EQ(dataOf(handle)[0], 42);
    emuDisposeHandle(handle);
}

TEST_F(HandleEmulationTest, DuplicatesAreIndependent)
{
    HostHandle handle = emuNewHandle(300);
    ASSERT_NE(handle, nullptr);
    for (int i = 0; i < 300; ++i)
        dataOf(handle)[i] = static_cast<unsigned char>(i);
    HostHandle copy = emuDuplicateHandle(handle);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(emuGetHandleSize(copy), 300);
    EXPECT_EQ(std::memcmp(dataOf(copy), dataOf(handle), 300), 0);
    dataOf(copy)[10] = 0xEE;
    EXPECT_EQ(dataOf(handle)[10], 10);
    emuDisposeHandle(copy);
    emuDisposeHandle(handle);
}

TEST_F(HandleEmulationTest, LockedBlocks)
{
    void* block = allocLockedBlock(24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(lockedBlockSize(block), 24u);
    HGLOBAL handle = blockOfAddress(block);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(lockBlock(handle), block);
    EXPECT_TRUE(unlockBlock(handle));   // still locked once
    EXPECT_FALSE(unlockBlock(handle));  // now unlocked
    EXPECT_EQ(lockBlock(handle), block);
    freeLockedBlock(block);
#ifndef _WIN32  // Linux only: Windows leaves GlobalHandle of a freed address undefined.
    EXPECT_EQ(blockOfAddress(block), nullptr);
#endif
    freeLockedBlock(nullptr);
    emuNoOperation();
}
