#include "plugin/sdk/HandleEmulation.h"

#include "plugin/PluginMain.h"

#include <cstring>

namespace {
// What an emulated handle points to.
struct EmulatedHandle {
  void* data;
  uint32_t tag;
};
}  // namespace

static constexpr uint32_t kEmulatedTag = 0x4B58484E;  // 'KXHN'
static constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;

static int16_t handleError = 0;

static EmulatedHandle* cellOf(HostHandle handle)
{
  return reinterpret_cast<EmulatedHandle*>(handle);
}

void* allocLockedBlock(int32_t size)
{
  HGLOBAL block = GlobalAlloc(kBlockFlags, SIZE_T(size < 0 ? -1 : size));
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
  cell->data = allocLockedBlock(size);
  if (!cell->data) {
    freeLockedBlock(cell);
    handleError = resultOutOfMemory;
    return nullptr;
  }
  cell->tag = kEmulatedTag;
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
  return int32_t(GlobalSize(block));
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
  HGLOBAL resized = GlobalReAlloc(block, SIZE_T(size < 0 ? -1 : size), kBlockFlags);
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
  }
  cell->data = address;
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
  const SIZE_T size = GlobalSize(block);
  HostHandle copy = emuNewHandle(int32_t(size));
  if (!copy)
    return nullptr;
  std::memcpy(cellOf(copy)->data, cellOf(handle)->data, size);
  return copy;
}

int16_t lastHandleError()
{
  return handleError;
}
