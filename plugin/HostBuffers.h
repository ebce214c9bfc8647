#pragma once
// Tests of the host's row-buffer callbacks and one wrapper per buffer operation; each wrapper
// calls the host only when the callback set passes the test.

#include "plugin/HostRecords.h"

#include <cstdint>

// True for a version 2 set with at least 5 entries, all present. A newer set is refused and
// reported through newerVersion (may be null).
bool bufferProcsAvailable(const HostBufferProcs* procs, bool* newerVersion);

int32_t bufferSpace(const HostBufferProcs* procs);
// -108 when the set is unusable; bufferId is 0 unless the host granted a buffer.
int16_t allocateHostBuffer(const HostBufferProcs* procs, int32_t size, int32_t* bufferId);
void* lockHostBuffer(const HostBufferProcs* procs, int32_t bufferId);
void unlockHostBuffer(const HostBufferProcs* procs, int32_t bufferId);
void freeHostBuffer(const HostBufferProcs* procs, int32_t bufferId);

// Asks for the largest buffer of whole rows between minRows and maxRows that the host grants,
// within its free space divided by spaceDivisor; a minRows of 0 or less ends with a request for
// no rows. On success rows holds the row count; callers
// test bufferId. Returns the host's answer to the last attempt, 0 when none was made.
int16_t allocateRowBuffer(const HostBufferProcs* procs, int32_t rowBytes, int16_t minRows, int16_t maxRows,
                          int16_t spaceDivisor, int16_t* rows, int32_t* bufferId);
