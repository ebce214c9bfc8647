/*
 * Wraps the host's row-buffer callback set. Each wrapper re-checks the set with
 * bufferProcsAvailable on every call, and returns 0, null, nothing or resultOutOfMemory when the
 * set is unusable. allocateRowBuffer builds on bufferSpace and allocateHostBuffer, lowering the
 * row count until the host grants a buffer.
 */
#include "plugin/HostBuffers.h"

#include "plugin/PluginMain.h"

#include <algorithm>

bool bufferProcsAvailable(const HostBufferProcs* procs, bool* newerVersion)
{
    // A null set or one older than version 2 is refused without touching newerVersion.
    if (!procs || procs->version < 2)
        return false;
    if (procs->version > 2) {
        if (newerVersion)
            *newerVersion = true;
        return false;
    }
    return procs->count >= 5 && procs->allocate && procs->lock && procs->unlock && procs->free &&
           procs->space;
}

int32_t bufferSpace(const HostBufferProcs* procs)
{
    return bufferProcsAvailable(procs, nullptr) ? procs->space() : 0;
}

int16_t allocateHostBuffer(const HostBufferProcs* procs, int32_t size, int32_t* bufferId)
{
    *bufferId = 0;
    if (!bufferProcsAvailable(procs, nullptr))
        return resultOutOfMemory;
    return procs->allocate(size, bufferId);
}

void* lockHostBuffer(const HostBufferProcs* procs, int32_t bufferId)
{
    return bufferProcsAvailable(procs, nullptr) ? procs->lock(bufferId, 1) : nullptr;
}

void unlockHostBuffer(const HostBufferProcs* procs, int32_t bufferId)
{
    if (bufferProcsAvailable(procs, nullptr))
        procs->unlock(bufferId);
}

void freeHostBuffer(const HostBufferProcs* procs, int32_t bufferId)
{
    if (bufferProcsAvailable(procs, nullptr))
        procs->free(bufferId);
}

int16_t allocateRowBuffer(const HostBufferProcs* procs, int32_t rowBytes, int16_t minRows, int16_t maxRows,
                          int16_t spaceDivisor, int16_t* rows, int32_t* bufferId)
{
    *bufferId = 0;
    // Without a positive row size and divisor there is no sensible request to make.
    if (rowBytes <= 0 || spaceDivisor <= 0)
        return 0;
    const int32_t available = bufferSpace(procs);
    // Example: 1,000,000 bytes free, divisor 2 and 3000-byte rows give 500000 / 3000 = 166 rows,
    // which stays 166 under a maxRows of 200. An unusable set reports 0 space, so fit is 0.
    const int32_t fit = std::min<int32_t>(maxRows, available / spaceDivisor / rowBytes);
    // A minRows of 0 or less still makes a last attempt with no rows, but never one with fewer.
    const int32_t smallest = std::max<int32_t>(minRows, 0);
    int16_t result = 0;
    // Asks for one row fewer after each refusal. When fit is below smallest, no request is made
    // and 0 is returned. rows is written only when a buffer is granted.
    for (int32_t n = fit; n >= smallest; --n) {
        result = allocateHostBuffer(procs, n * rowBytes, bufferId);
        if (*bufferId != 0) {
            *rows = static_cast<int16_t>(n);
            break;
        }
    }
    return result;
}
