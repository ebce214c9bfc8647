#pragma once
// One wrapper per operation of the host's handle and resource callbacks. A wrapper calls the
// host only when the set passes its availability test; otherwise the handle wrappers work on
// the module's own emulated handles and the resource wrappers return a neutral value.

#include "plugin/HostRecords.h"

#include <cstdint>

HostHandle newHostHandle(const HostHandleProcs* procs, int32_t size);
void disposeHostHandle(const HostHandleProcs* procs, HostHandle handle);
int32_t getHostHandleSize(const HostHandleProcs* procs, HostHandle handle);
// 0 whatever the emulation reports; its error stays readable through lastHandleError().
int16_t setHostHandleSize(const HostHandleProcs* procs, HostHandle handle, int32_t size);
// lockFlag is 0 or 1. Emulated data is locked for the handle's whole life, so unlocking it
// does nothing.
void* lockHostHandle(const HostHandleProcs* procs, HostHandle handle, int32_t lockFlag);
void unlockHostHandle(const HostHandleProcs* procs, HostHandle handle);
// The first int32 of the handle's data, read through its cell; 0 for a null handle or cell,
// or an emulated handle of fewer than four bytes.
int32_t firstLongOfHandle(HostHandle handle);

int16_t countHostResources(const HostResourceProcs* procs, uint32_t type);
HostHandle getHostResource(const HostResourceProcs* procs, uint32_t type, int16_t index);
void deleteHostResource(const HostResourceProcs* procs, uint32_t type, int16_t index);
// -108 without a usable set.
int16_t addHostResource(const HostResourceProcs* procs, uint32_t type, HostHandle data);

// A record kept in a handle between calls: the record begins with two pointer-sized fields, the
// address of the caller's result and a value of the caller's; init fills the rest once.
typedef void (*RecordInitProc)(void* record);

// Creates the record's handle in *slot on the first call and locks it on every call, setting
// both leading fields and clearing *result. Returns the locked record, or null when the handle
// cannot be made or locked, or is too small for the leading fields. The caller unlocks it.
void* lockOrCreateRecord(const HostHandleProcs* procs, HostHandle* slot, int32_t size, int16_t* result,
                         intptr_t value, RecordInitProc init);
