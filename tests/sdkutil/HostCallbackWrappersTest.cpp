// Wrappers of the host's handle and resource callbacks, with and without a usable set.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "plugin/sdk/HandleEmulation.h"
#include "plugin/sdk/HostCallbackWrappers.h"
#include "tests/sdkutil/SdkTestSupport.h"

#include <cstring>

TEST(HandleWrappers, AUsableSetIsCalled)
{
    FakeHandleHost host;
    // With a usable set each wrapper reaches the fake host exactly once, as the call counters
    // show.
    HostHandle handle = newHostHandle(&host.procs, 8);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(host.newCalls, 1);
    EXPECT_EQ(getHostHandleSize(&host.procs, handle), 8);
    EXPECT_EQ(setHostHandleSize(&host.procs, handle, 12), 0);
    EXPECT_EQ(getHostHandleSize(&host.procs, handle), 12);
    host.refuseResize = true;
    // A refused resize returns the host's own code unchanged.
    EXPECT_EQ(setHostHandleSize(&host.procs, handle, 20), -108);  // the host's answer
    void* data = lockHostHandle(&host.procs, handle, 1);
    // The lock answers the data address stored in the handle's first field.
    EXPECT_EQ(data, *reinterpret_cast<void**>(handle));
    unlockHostHandle(&host.procs, handle);
    EXPECT_EQ(host.lockCalls, 1);
    EXPECT_EQ(host.unlockCalls, 1);
    disposeHostHandle(&host.procs, handle);
    EXPECT_EQ(host.disposeCalls, 1);
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST(HandleWrappers, AnUnusableSetFallsBackToEmulation)
{
    FakeHandleHost host;
    host.procs.version = 2;  // all entries present, but a version this module does not know
    HostHandle handle = newHostHandle(&host.procs, 4);
    ASSERT_NE(handle, nullptr);
    // No call reached the host, so the handle is emulated.
    EXPECT_EQ(host.newCalls, 0);
    EXPECT_EQ(getHostHandleSize(&host.procs, handle), 4);

    // The emulated lock is the address in the handle's first field.
    auto* data = static_cast<unsigned char*>(lockHostHandle(&host.procs, handle, 1));
    ASSERT_EQ(static_cast<void*>(data), *reinterpret_cast<void**>(handle));
    const int32_t value = 0x01020304;
    std::memcpy(data, &value, 4);
    EXPECT_EQ(firstLongOfHandle(handle), value);
    unlockHostHandle(&host.procs, handle);

    // A failed resize still answers 0; the emulation's code tells.
    EXPECT_EQ(setHostHandleSize(&host.procs, handle, -1), 0);
    EXPECT_EQ(lastHandleError(), -108);
    // The size stays 4 after the failed resize.
    EXPECT_EQ(getHostHandleSize(&host.procs, handle), 4);
    // A null set also uses emulation, so it resizes the same emulated handle from 4 bytes to 6.
    EXPECT_EQ(setHostHandleSize(nullptr, handle, 6), 0);
    EXPECT_EQ(getHostHandleSize(nullptr, handle), 6);

    disposeHostHandle(&host.procs, handle);
    // A sum of 0 shows that no host entry was touched for an emulated handle.
    EXPECT_EQ(host.lockCalls + host.unlockCalls + host.disposeCalls + host.setSizeCalls, 0);
    // A null handle locks to null and has size 0.
    EXPECT_EQ(lockHostHandle(nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(getHostHandleSize(nullptr, nullptr), 0);
}

TEST(HandleWrappers, FirstLongOfSmallOrMissingHandles)
{
    EXPECT_EQ(firstLongOfHandle(nullptr), 0);
    // With a null set newHostHandle makes a two-byte emulated handle.
    HostHandle small = newHostHandle(nullptr, 2);
    ASSERT_NE(small, nullptr);
    std::memset(lockHostHandle(nullptr, small, 1), 0xFF, 2);
    // Fewer than four bytes: the block behind still holds four, the two past the handle zero.
    EXPECT_EQ(firstLongOfHandle(small), 0xFFFF);
    disposeHostHandle(nullptr, small);

    // A host's handle is read through its cell; nothing asks Windows about the host's memory.
    int32_t hostData = 0x12345678;
    void* hostCell = &hostData;
    // A pointer to a cell holding the data's address is enough for the read.
    EXPECT_EQ(firstLongOfHandle(reinterpret_cast<HostHandle>(&hostCell)), 0x12345678);
}

namespace {

int resourceCalls = 0;
int16_t countResources(uint32_t type)
{
    ++resourceCalls;
    // Only one type has resources, three of them; any other counts 0.
    return type == 0x53545220 ? 3 : 0;
}
HostHandle getResource(uint32_t, int16_t index)
{
    ++resourceCalls;
    // The handle is just 100 plus the index and is never dereferenced, so the test can see that
    // the index was passed through.
    return reinterpret_cast<HostHandle>(intptr_t(100 + index));
}
int deletedIndex = -1;
void deleteResource(uint32_t, int16_t index)
{
    ++resourceCalls;
    // Keeps the index so the test can see whether the delete reached the callback.
    deletedIndex = index;
}
int16_t addResource(uint32_t, HostHandle)
{
    ++resourceCalls;
    return 7;
}

}  // namespace

TEST(ResourceWrappers, CallsOnlyAUsableSet)
{
    // With count 4 each of the four entries is called once and its answer comes back unchanged:
    // get with index 2 gives 102.
    HostResourceProcs procs{3, 4, countResources, getResource, deleteResource, addResource};
    resourceCalls = 0;
    EXPECT_EQ(countHostResources(&procs, 0x53545220), 3);
    EXPECT_EQ(getHostResource(&procs, 1, 2), reinterpret_cast<HostHandle>(intptr_t(102)));
    deleteHostResource(&procs, 1, 5);
    EXPECT_EQ(deletedIndex, 5);
    EXPECT_EQ(addHostResource(&procs, 1, nullptr), 7);
    EXPECT_EQ(resourceCalls, 4);

    HostResourceProcs shortSet = procs;
    // Lowering count to 3 makes the set unusable: no entry is called, count answers 0, get null,
    // add -108, and delete does nothing.
    shortSet.count = 3;
    resourceCalls = 0;
    EXPECT_EQ(countHostResources(&shortSet, 0x53545220), 0);
    EXPECT_EQ(getHostResource(&shortSet, 1, 2), nullptr);
    deleteHostResource(&shortSet, 1, 9);
    EXPECT_EQ(addHostResource(&shortSet, 1, nullptr), -108);
    // A null set answers the same as an unusable one.
    EXPECT_EQ(addHostResource(nullptr, 1, nullptr), -108);
    EXPECT_EQ(resourceCalls, 0);
    // Still 5 from the first block, because the delete with index 9 was not passed on.
    EXPECT_EQ(deletedIndex, 5);
}

namespace {

// Mirrors the leading fields lockOrCreateRecord writes, the caller's result pointer and then the
// value, followed by a field for the init callback.
struct KeptRecord {
    int16_t* result;
    intptr_t value;
    int32_t filled;
};

int initCalls = 0;
// Counts its calls and marks the record, so a test can tell whether init ran.
void initRecord(void* record)
{
    ++initCalls;
    static_cast<KeptRecord*>(record)->filled = 77;
}

}  // namespace

TEST(KeptRecord, CreatedOnceLockedEveryTime)
{
    // A case that fails ends there, and the next one runs.
    const auto check = [](bool emulated) {
        FakeHandleHost host;
        const HostHandleProcs* procs = emulated ? nullptr : &host.procs;
        HostHandle slot = nullptr;
        int16_t result = -1;
        initCalls = 0;
        auto* record = static_cast<KeptRecord*>(
            lockOrCreateRecord(procs, &slot, sizeof(KeptRecord), &result, 11, initRecord));
        ASSERT_NE(record, nullptr);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(record->result, &result);
        EXPECT_EQ(record->value, 11);
        EXPECT_EQ(record->filled, 77);
        record->filled = 5;
        // Unlocked so the second call locks it afresh.
        unlockHostHandle(procs, slot);

        int16_t second = -2;
        HostHandle first = slot;
        record = static_cast<KeptRecord*>(
            lockOrCreateRecord(procs, &slot, sizeof(KeptRecord), &second, 12, initRecord));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(slot, first);
        EXPECT_EQ(second, 0);
        EXPECT_EQ(record->result, &second);
        EXPECT_EQ(record->value, 12);
        EXPECT_EQ(record->filled, 5);
        EXPECT_EQ(initCalls, 1);
        unlockHostHandle(procs, slot);
        disposeHostHandle(procs, slot);
    };
    for (bool emulated : {false, true}) {
        SCOPED_TRACE(emulated ? "emulated handles" : "the host's handles");
        check(emulated);
    }
}

TEST(KeptRecord, FailuresLeaveTheSlotEmpty)
{
    FakeHandleHost host;
    HostHandle slot = nullptr;
    int16_t result = -1;
    host.failLock = true;
    // The lock fails after the handle was made: the handle is disposed, the slot stays null and
    // result keeps -1.
    EXPECT_EQ(lockOrCreateRecord(&host.procs, &slot, sizeof(KeptRecord), &result, 0, initRecord), nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(host.liveHandles(), 0);  // the handle just made was given back
    EXPECT_EQ(result, -1);

    host.failLock = false;
    EXPECT_EQ(lockOrCreateRecord(&host.procs, &slot, -1, &result, 0, initRecord), nullptr);
    // Sizes of -1 and 4 are refused before any allocation, since 4 bytes is smaller than the two
    // leading fields; newCalls stays at the one call from the failed lock.
    EXPECT_EQ(lockOrCreateRecord(&host.procs, &slot, 4, &result, 0, initRecord), nullptr);  // too small
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(host.newCalls, 1);

    // An existing handle too small for the leading fields is not written.
    HostHandle tiny = newHostHandle(&host.procs, 2);
    EXPECT_EQ(lockOrCreateRecord(&host.procs, &tiny, sizeof(KeptRecord), &result, 0, initRecord), nullptr);
    disposeHostHandle(&host.procs, tiny);
}
