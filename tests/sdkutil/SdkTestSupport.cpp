/*
 * Test fixtures: conversion between std::string and CountedString, pointing moduleInstance at the
 * test program, and FakeHandleHost, an in-memory implementation of HostHandleProcs. Fake handles
 * live in one file-wide map; each handle is the address of its FakeHandle's data field, so
 * dereferencing it yields the current data address, which setSize refreshes after a resize. The
 * callbacks reach their counters and switches through FakeHandleHost::current, so a FakeHandleHost
 * must exist before any callback runs. handleWithBytes and bytesOfHandle go through the handle
 * wrappers and work with any procs given.
 */
#include "tests/sdkutil/SdkTestSupport.h"

#include "platform/win32.h"
#include "plugin/SuiteHolders.h"
#include "plugin/sdk/HostCallbackWrappers.h"

#include <cstring>
#include <map>
#include <vector>

CountedString countedOf(const std::string& text)
{
    CountedString result;
    // Resetting first makes the result start empty before the characters are appended.
    resetCountedString(result);
    appendChars(result, int16_t(text.size()), 0, text.data());
    return result;
}

std::string textOf(const CountedString& text)
{
    return std::string(text.chars(), text.length());
}

void useProgramAsModule()
{
    HMODULE program = nullptr;
    // A null module name yields the executable itself, so resources looked up through
    // moduleInstance come from the test program.
    GetModuleHandleExA(0, nullptr, &program);
    moduleInstance = program;
}

FakeHandleHost* FakeHandleHost::current = nullptr;

namespace {
struct FakeHandle {
    // The field always mirrors bytes.data(). bytes holds one zero byte beyond the handle's size,
    // so even a handle of size 0 has an address to lock.
    char* data;
    std::vector<char> bytes;
};
std::map<HostHandle, FakeHandle*> fakeHandles;

FakeHandle* fakeOf(HostHandle handle)
{
    auto found = fakeHandles.find(handle);
    return found == fakeHandles.end() ? nullptr : found->second;
}

HostHandle fakeNew(int32_t size)
{
    ++FakeHandleHost::current->newCalls;
    // A negative size fails but still counts in newCalls.
    if (size < 0)
        return nullptr;
    auto* fake = new FakeHandle{nullptr, std::vector<char>(size_t(size) + 1, 0)};
    fake->data = fake->bytes.data();
    // The FakeHandle is on the heap, so the address of its data field stays fixed for the handle's
    // life and can key the map.
    auto handle = reinterpret_cast<HostHandle>(&fake->data);
    fakeHandles[handle] = fake;
    return handle;
}

void fakeDispose(HostHandle handle)
{
    ++FakeHandleHost::current->disposeCalls;
    FakeHandle* fake = fakeOf(handle);
    // Unknown or null handles are ignored after being counted.
    if (!fake)
        return;
    fakeHandles.erase(handle);
    delete fake;
}

int32_t fakeGetSize(HostHandle handle)
{
    FakeHandle* fake = fakeOf(handle);
    // The extra byte is excluded from the size; an unknown handle reports 0.
    return fake ? int32_t(fake->bytes.size() - 1) : 0;
}

int16_t fakeSetSize(HostHandle handle, int32_t size)
{
    ++FakeHandleHost::current->setSizeCalls;
    FakeHandle* fake = fakeOf(handle);
    // Fails with -108 on an unknown handle, a negative size or a refused resize, leaving the size
    // as it was.
    if (!fake || size < 0 || FakeHandleHost::current->refuseResize)
        return -108;
    fake->bytes.resize(size_t(size) + 1, 0);
    // The resize may move the storage, so data must be refreshed or the handle would point at
    // freed bytes.
    fake->data = fake->bytes.data();
    return 0;
}

void* fakeLock(HostHandle handle, int32_t flag)
{
    ++FakeHandleHost::current->lockCalls;
    // The flag is recorded even when the lock then fails.
    FakeHandleHost::current->lockFlags.push_back(flag);
    FakeHandle* fake = fakeOf(handle);
    return fake && !FakeHandleHost::current->failLock ? fake->data : nullptr;
}

void fakeUnlock(HostHandle)
{
    ++FakeHandleHost::current->unlockCalls;
}
}  // namespace

FakeHandleHost::FakeHandleHost()
{
    procs.version = 1;
    procs.count = 8;
    procs.newHandle = fakeNew;
    procs.disposeHandle = fakeDispose;
    procs.getSize = fakeGetSize;
    procs.setSize = fakeSetSize;
    procs.lock = fakeLock;
    procs.unlock = fakeUnlock;
    // Only six callbacks are set; the rest stay null from procs{}. The last host constructed
    // becomes current.
    current = this;
}

FakeHandleHost::~FakeHandleHost()
{
    // The map is file-wide, so this frees every handle still live, whichever host made it.
    for (auto& entry : fakeHandles)
        delete entry.second;
    fakeHandles.clear();
    current = nullptr;
}

int FakeHandleHost::liveHandles() const
{
    return int(fakeHandles.size());
}

HostHandle handleWithBytes(const HostHandleProcs* procs, const std::string& bytes)
{
    HostHandle handle = newHostHandle(procs, int32_t(bytes.size()));
    if (!handle)
        return nullptr;
    // Flag 1 is used for writing here and flag 0 for reading below. The copy is skipped for empty
    // bytes or a failed lock, but the handle is still unlocked and returned.
    void* data = lockHostHandle(procs, handle, 1);
    if (data && !bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    unlockHostHandle(procs, handle);
    return handle;
}

std::string bytesOfHandle(const HostHandleProcs* procs, HostHandle handle)
{
    const int32_t size = getHostHandleSize(procs, handle);
    const char* data = static_cast<const char*>(lockHostHandle(procs, handle, 0));
    // Gives an empty string when the lock fails or the size is zero; the unlock happens either
    // way.
    std::string bytes = data && size > 0 ? std::string(data, size_t(size)) : std::string();
    unlockHostHandle(procs, handle);
    return bytes;
}
