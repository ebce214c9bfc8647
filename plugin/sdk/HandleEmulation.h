#pragma once
// Handles the module makes itself on Win32 global memory when the host offers no usable handle
// callbacks. An emulated handle is the address of a cell that holds the address of its data, as
// with a host handle; the data block stays locked for the handle's whole life.

#include "platform/win32.h"
#include "scene/DescriptorSuites.h"

#include <cstdint>

constexpr int16_t resultNullHandle = -109;  // no handle, or no data block behind it
constexpr int16_t resultNoHandleToResize = -111;

HostHandle emuNewHandle(int32_t size);
// 0 on error.
int32_t emuGetHandleSize(HostHandle handle);
// Grown data gets zero bytes at its end; on failure the handle keeps its data.
void emuSetHandleSize(HostHandle handle, int32_t size);
void emuDisposeHandle(HostHandle handle);
// A new handle with a copy of the data; null for a handle without data or when memory runs out.
HostHandle emuDuplicateHandle(HostHandle handle);
// The error code the last operation above left: 0, -108, -109 or -111.
int16_t lastHandleError();

// A new movable, zero-filled block of size bytes, locked; null on failure.
void* allocLockedBlock(int32_t size);
void freeLockedBlock(void* address);
SIZE_T lockedBlockSize(const void* address);
HGLOBAL blockOfAddress(const void* address);
void* lockBlock(HGLOBAL block);
BOOL unlockBlock(HGLOBAL block);
void emuNoOperation();
