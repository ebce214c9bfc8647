/*
 * Gives the module one set of handle and resource calls, whatever the host supplies. Each handle
 * call goes to the host's procedures when handleProcsAvailable accepts them, and otherwise to the
 * emulation built on Win32 global memory. Resources have no fallback: without host resource
 * procedures, counts are 0, lookups return null and adds fail. lockOrCreateRecord builds on the
 * handle calls to keep a record in a handle slot, making and initialising it on first use.
 */
#include "plugin/sdk/HostCallbackWrappers.h"

#include "plugin/PluginMain.h"
#include "plugin/sdk/CallbackChecks.h"
#include "plugin/sdk/HandleEmulation.h"

#include <cstring>

static bool hostHandles(const HostHandleProcs* procs)
{
    // Checked on every call, so each operation follows whichever path the current procs allow.
    return handleProcsAvailable(procs, nullptr);
}

static bool hostResources(const HostResourceProcs* procs)
{
    return resourceProcsAvailable(procs, nullptr);
}

// The data address held in an emulated handle's cell.
static void* cellData(HostHandle handle)
{
    // A handle addresses its cell, whose first word is the data address. Emulated blocks stay
    // locked, so reading this word is their lock.
    return handle ? *reinterpret_cast<void**>(handle) : nullptr;
}

HostHandle newHostHandle(const HostHandleProcs* procs, int32_t size)
{
    return hostHandles(procs) ? procs->newHandle(size) : emuNewHandle(size);
}

void disposeHostHandle(const HostHandleProcs* procs, HostHandle handle)
{
    if (hostHandles(procs))
        procs->disposeHandle(handle);
    else
        emuDisposeHandle(handle);
}

int32_t getHostHandleSize(const HostHandleProcs* procs, HostHandle handle)
{
    return hostHandles(procs) ? procs->getSize(handle) : emuGetHandleSize(handle);
}

int16_t setHostHandleSize(const HostHandleProcs* procs, HostHandle handle, int32_t size)
{
    if (hostHandles(procs))
        return procs->setSize(handle, size);
    emuSetHandleSize(handle, size);
    // The emulation reports failure only through lastHandleError, so this path always returns 0.
    return 0;
}

void* lockHostHandle(const HostHandleProcs* procs, HostHandle handle, int32_t lockFlag)
{
    return hostHandles(procs) ? procs->lock(handle, lockFlag) : cellData(handle);
}

void unlockHostHandle(const HostHandleProcs* procs, HostHandle handle)
{
    // Emulated blocks stay locked for their whole life, so there is nothing to unlock.
    if (hostHandles(procs))
        procs->unlock(handle);
}

int32_t firstLongOfHandle(HostHandle handle)
{
    // Read through the handle's cell: an emulated block always has four bytes, a host handle is
    // trusted to hold them.
    const void* data = cellData(handle);
    if (!data)
        return 0;
    // memcpy reads the four bytes without needing an aligned int32_t.
    int32_t value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

int16_t countHostResources(const HostResourceProcs* procs, uint32_t type)
{
    return hostResources(procs) ? procs->countResources(type) : 0;
}

HostHandle getHostResource(const HostResourceProcs* procs, uint32_t type, int16_t index)
{
    return hostResources(procs) ? procs->getResource(type, index) : nullptr;
}

void deleteHostResource(const HostResourceProcs* procs, uint32_t type, int16_t index)
{
    if (hostResources(procs))
        procs->deleteResource(type, index);
}

int16_t addHostResource(const HostResourceProcs* procs, uint32_t type, HostHandle data)
{
    // Without host resources nothing can be stored, which is reported as out of memory.
    return hostResources(procs) ? procs->addResource(type, data) : resultOutOfMemory;
}

namespace {
// The fields every kept record begins with.
struct RecordHead {
    // The caller's result word, which the record points back to.
    int16_t* result;
    intptr_t value;
};
}  // namespace

void* lockOrCreateRecord(const HostHandleProcs* procs, HostHandle* slot, int32_t size, int16_t* result,
                         intptr_t value, RecordInitProc init)
{
    // The record must hold at least the head fields written below.
    if (!slot || !result || size < int32_t(sizeof(RecordHead)))
        return nullptr;
    const bool creating = *slot == nullptr;
    HostHandle handle = *slot;
    if (creating) {
        handle = newHostHandle(procs, size);
        if (!handle)
            return nullptr;
    } else if (getHostHandleSize(procs, handle) < int32_t(sizeof(RecordHead))) {
        // An existing handle too small for the head is refused rather than written past.
        return nullptr;
    }
    auto* head = static_cast<RecordHead*>(lockHostHandle(procs, handle, 1));
    if (!head) {
        // A new handle that cannot be locked is disposed of, so the slot stays empty.
        if (creating)
            disposeHostHandle(procs, handle);
        return nullptr;
    }
    // The result pointer and value are rewritten and *result is reset to 0 on every call, while
    // init runs only for a record just made.
    head->result = result;
    *result = 0;
    head->value = value;
    if (creating) {
        // The slot receives the handle only after the lock and init, so a failed creation never
        // fills it.
        if (init)
            init(head);
        *slot = handle;
    }
    return head;
}
