#include "plugin/sdk/HandleEmulation.h"

#include "plugin/PluginMain.h"

#include <cstring>

namespace {
// What an emulated handle points to. The data block has at least four bytes, so that Windows
// can lock it (a movable block of 0 bytes is discarded) and its first long can always be read;
// `size` is the handle's own size, and the bytes between it and the block's end are zero.
struct EmulatedHandle {
    void* data;
    uint32_t tag;
    int32_t size;
};
}  // namespace

static constexpr uint32_t kEmulatedTag = 0x4B58484E;  // 'KXHN'
static constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;

static int16_t handleError = 0;

static EmulatedHandle* cellOf(HostHandle handle)
{
    return reinterpret_cast<EmulatedHandle*>(handle);
}

// The data block size of a handle of `size` bytes; a negative size stays negative.
static int32_t blockSize(int32_t size)
{
    return size >= 0 && size < 4 ? 4 : size;
}

// A request for a negative size asks for more than any block can hold.
static SIZE_T requestBytes(int32_t size)
{
    return size < 0 ? SIZE_T(-1) : SIZE_T(size);
}

void* allocLockedBlock(int32_t size)
{
    HGLOBAL block = GlobalAlloc(kBlockFlags, requestBytes(size));
    if (!block)
        return nullptr;
    void* address = GlobalLock(block);
    if (!address)
        GlobalFree(block);
    return address;
}

void freeLockedBlock(void* address)
{
    HGLOBAL block = GlobalHandle(address);
    if (!block)
        return;
    GlobalUnlock(block);
    GlobalFree(block);
}

SIZE_T lockedBlockSize(const void* address)
{
    return GlobalSize(GlobalHandle(address));
}

HGLOBAL blockOfAddress(const void* address)
{
    return GlobalHandle(address);
}

void* lockBlock(HGLOBAL block)
{
    return GlobalLock(block);
}

BOOL unlockBlock(HGLOBAL block)
{
    return GlobalUnlock(block);
}

void emuNoOperation() {}

HostHandle emuNewHandle(int32_t size)
{
    handleError = 0;
    auto* cell = static_cast<EmulatedHandle*>(allocLockedBlock(sizeof(EmulatedHandle)));
    if (!cell) {
        handleError = resultOutOfMemory;
        return nullptr;
    }
    cell->data = allocLockedBlock(blockSize(size));
    if (!cell->data) {
        freeLockedBlock(cell);
        handleError = resultOutOfMemory;
        return nullptr;
    }
    cell->tag = kEmulatedTag;
    cell->size = size;
    return reinterpret_cast<HostHandle>(cell);
}

int32_t emuGetHandleSize(HostHandle handle)
{
    handleError = 0;
    HGLOBAL block = handle ? GlobalHandle(cellOf(handle)->data) : nullptr;
    if (!block) {
        handleError = resultNullHandle;
        return 0;
    }
    return cellOf(handle)->size;
}

void emuSetHandleSize(HostHandle handle, int32_t size)
{
    handleError = 0;
    if (!handle) {
        handleError = resultNoHandleToResize;
        return;
    }
    EmulatedHandle* cell = cellOf(handle);
    HGLOBAL block = cell->data ? GlobalHandle(cell->data) : nullptr;
    if (!block) {
        handleError = resultOutOfMemory;
        return;
    }
    GlobalUnlock(block);
    HGLOBAL resized = GlobalReAlloc(block, requestBytes(blockSize(size)), kBlockFlags);
    if (!resized) {
        // The handle keeps its data, locked as before.
        cell->data = GlobalLock(block);
        handleError = resultOutOfMemory;
        return;
    }
    void* address = GlobalLock(resized);
    if (!address) {
        // Data that cannot be reached is given back rather than left dangling.
        GlobalFree(resized);
        handleError = resultOutOfMemory;
    } else {
        // Below four bytes the block outlasts the handle's size: the bytes past it read as zero,
        // and come back as zero when the handle grows again.
        std::memset(static_cast<char*>(address) + size, 0, SIZE_T(blockSize(size) - size));
    }
    cell->data = address;
    cell->size = address ? size : 0;
}

void emuDisposeHandle(HostHandle handle)
{
    handleError = 0;
    if (!handle) {
        handleError = resultNullHandle;
        return;
    }
    EmulatedHandle* cell = cellOf(handle);
    if (cell->data)
        freeLockedBlock(cell->data);
    freeLockedBlock(cell);
}

HostHandle emuDuplicateHandle(HostHandle handle)
{
    handleError = 0;
    HGLOBAL block = handle && cellOf(handle)->data ? GlobalHandle(cellOf(handle)->data) : nullptr;
    if (!block) {
        handleError = resultNullHandle;
        return nullptr;
    }
    const int32_t size = cellOf(handle)->size;
    HostHandle copy = emuNewHandle(size);
    if (!copy)
        return nullptr;
    std::memcpy(cellOf(copy)->data, cellOf(handle)->data, SIZE_T(size));
    return copy;
}

int16_t lastHandleError()
{
    return handleError;
}
