/*
 * Builds the tables of C callbacks that a plug-in uses for buffers, handles, numbered resources
 * and descriptor reading and writing. Each standIn...Procs function fills a version, a count and
 * the function pointers, and leaves the other slots null. Most callbacks find the active Host
 * through Host::current(); without one they give kBadParameter, null, 0 or nothing. Handle calls
 * go straight to the HandleStore singleton. Work that may allocate runs inside answerWithin, with
 * kOutOfMemory or null as the fallback answer, or inside doWithin when there is nothing to answer.
 */
#include "host/Host.h"
#include "host/HostProcs.h"
#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"

#include <cstring>

// Both codes are 16-bit, matching the result type of these callback tables.
static constexpr int16_t kBadParameter = -50;
static constexpr int16_t kOutOfMemory = -108;

static int16_t bufferAllocate(int32_t size, int32_t* bufferId)
{
    Host* host = Host::current();
    // A missing host or a null output pointer is refused before the host is asked to allocate.
    if (!host || !bufferId)
        return kBadParameter;
    return answerWithin(kOutOfMemory, [&] { return host->allocateBuffer(size, bufferId); });
}

// The second parameter is ignored. Without a host, or on failure, the caller gets null.
static void* bufferLock(int32_t bufferId, HostBoolean)
{
    Host* host = Host::current();
    return host ? answerWithin<void*>(nullptr, [&] { return host->lockBuffer(bufferId); }) : nullptr;
}

static void bufferUnlock(int32_t bufferId)
{
    if (Host* host = Host::current())
        doWithin([&] { host->unlockBuffer(bufferId); });
}

static void bufferFree(int32_t bufferId)
{
    if (Host* host = Host::current())
        doWithin([&] { host->freeBuffer(bufferId); });
}

static int32_t bufferSpace()
{
    Host* host = Host::current();
    // Returns the host's stored value as it stands, or 0 without a host.
    return host ? host->bufferSpace : 0;
}

HostBufferProcs standInBufferProcs()
{
    // Value-initialisation leaves every slot that is not assigned below null.
    HostBufferProcs procs{};
    procs.version = 2;
    procs.count = 5;
    procs.allocate = bufferAllocate;
    procs.lock = bufferLock;
    procs.unlock = bufferUnlock;
    procs.free = bufferFree;
    procs.space = bufferSpace;
    return procs;
}

static HostHandle handleNew(int32_t size)
{
    return HandleStore::instance().create(size);
}

static void handleDispose(HostHandle handle)
{
    // The record is lost when memory for it runs out; the handle goes all the same.
    if (Host* host = Host::current())
        doWithin([&] { host->callbackDisposals.push_back(handle); });
    // The record is pushed while the handle is still live. The handle is disposed with or without
    // a host, and whether or not the record was made.
    HandleStore::instance().dispose(handle);
}

static int32_t handleGetSize(HostHandle handle)
{
    int32_t size = HandleStore::instance().size(handle);
    // A negative size from the store is reported as 0.
    return size < 0 ? 0 : size;
}

static int16_t handleSetSize(HostHandle handle, int32_t newSize)
{
    // 0 on success; any store failure is reported as kOutOfMemory.
    return HandleStore::instance().setSize(handle, newSize) ? 0 : kOutOfMemory;
}

static void* handleLock(HostHandle handle, int32_t)
{
    return HandleStore::instance().lock(handle);
}

static void handleUnlock(HostHandle handle)
{
    HandleStore::instance().unlock(handle);
}

HostHandleProcs standInHandleProcs()
{
    HostHandleProcs procs{};
    procs.version = 1;
    procs.count = 8;
    procs.newHandle = handleNew;
    procs.disposeHandle = handleDispose;
    procs.getSize = handleGetSize;
    procs.setSize = handleSetSize;
    procs.lock = handleLock;
    procs.unlock = handleUnlock;
    return procs;
}

// Numbered data blocks by type, counted from 1; the host keeps its own copies.
static int16_t resourceCount(uint32_t type)
{
    Host* host = Host::current();
    if (!host)
        return 0;
    auto it = host->resources.find(type);
    // resourceAdd refuses to go past 0x7FFF blocks, the largest int16_t, so lists it fills keep
    // this cast exact.
    return it == host->resources.end() ? 0 : int16_t(it->second.size());
}

static HostHandle resourceGet(uint32_t type, int16_t index)
{
    Host* host = Host::current();
    if (!host)
        return nullptr;
    auto it = host->resources.find(type);
    // Index 1 maps to element 0. With three blocks, 1 to 3 are valid, and 0, a negative index or 4
    // give null.
    if (it == host->resources.end() || index < 1 || size_t(index) > it->second.size())
        return nullptr;
    // The host's own stored handle is returned, not a fresh copy.
    return it->second[size_t(index) - 1];
}

static void resourceDelete(uint32_t type, int16_t index)
{
    Host* host = Host::current();
    if (!host)
        return;
    auto it = host->resources.find(type);
    if (it == host->resources.end() || index < 1 || size_t(index) > it->second.size())
        return;
    // The block's handle is disposed before it is erased, and later blocks of the type shift down:
    // index 3 becomes 2.
    HandleStore::instance().dispose(it->second[size_t(index) - 1]);
    it->second.erase(it->second.begin() + (index - 1));
}

static int16_t resourceAdd(uint32_t type, HostHandle data)
{
    Host* host = Host::current();
    HandleStore& store = HandleStore::instance();
    // The caller's handle must be known to the HandleStore. It stays the caller's, because only a
    // copy is stored.
    if (!host || !store.contains(data))
        return kBadParameter;
    return answerWithin(kOutOfMemory, [&]() -> int16_t {
        // operator[] creates the type's list on first use, so a failed add can leave an empty
        // list, which resourceCount reports as 0.
        std::vector<HostHandle>& blocks = host->resources[type];
        if (blocks.size() >= 0x7FFF)
            return kOutOfMemory;
        // Room is made before the copy exists, so the push_back below does not have to allocate
        // once the copy has been created.
        roomFor(blocks, blocks.size() + 1);
        int32_t size = store.size(data);
        HostHandle copy = store.create(size);
        if (!copy)
            return kOutOfMemory;
        // A zero-size block is created without any copying.
        if (size > 0)
            std::memcpy(store.lock(copy), store.bytes(data), size_t(size));
        // The lock and unlock are paired around the copy, so the stored block is left unlocked.
        store.unlock(copy);
        blocks.push_back(copy);
        return 0;
    });
}

HostResourceProcs standInResourceProcs()
{
    HostResourceProcs procs{};
    procs.version = 3;
    procs.count = 4;
    procs.countResources = resourceCount;
    procs.getResource = resourceGet;
    procs.deleteResource = resourceDelete;
    procs.addResource = resourceAdd;
    return procs;
}

static HostWriteToken writeOpen()
{
    Host* host = Host::current();
    return host ? host->openWrite() : nullptr;
}

static int16_t writeClose(HostWriteToken token, HostHandle* descriptor)
{
    Host* host = Host::current();
    return host ? host->closeWrite(token, descriptor) : kBadParameter;
}

HostWriteDescriptorProcs standInWriteProcs()
{
    HostWriteDescriptorProcs procs{};
    procs.version = 0;
    procs.count = 16;
    procs.open = writeOpen;
    procs.close = writeClose;
    return procs;
}

static HostReadToken readOpen(HostHandle descriptor, const uint32_t*)
{
    Host* host = Host::current();
    // The second argument is ignored.
    return host ? host->openRead(descriptor) : nullptr;
}

static int16_t readClose(HostReadToken token)
{
    Host* host = Host::current();
    return host ? host->closeRead(token) : kBadParameter;
}

static HostBoolean readNext(HostReadToken token, uint32_t* key, uint32_t* type, int32_t* flags)
{
    Host* host = Host::current();
    // Collapses to 0 or 1; without a host there is no next entry.
    return host && host->readNext(token, key, type, flags) ? 1 : 0;
}

HostReadDescriptorProcs standInReadProcs()
{
    HostReadDescriptorProcs procs{};
    procs.version = 0;
    procs.count = 18;
    procs.open = readOpen;
    procs.close = readClose;
    procs.next = readNext;
    return procs;
}

int16_t standInAdvanceState()
{
    Host* host = Host::current();
    // No host gives kBadParameter; a failure inside advanceState gives kOutOfMemory.
    return host ? answerWithin(kOutOfMemory, [&] { return host->advanceState(); }) : kBadParameter;
}
