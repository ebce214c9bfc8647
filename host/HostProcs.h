#pragma once
// The stand-in's procedure tables, filled with procedures that forward to the current Host.
// Called with no host alive they answer as a host without that service would.

#include "plugin/HostRecords.h"
#include "plugin/HostSuites.h"

#include <new>

// Runs the work of a procedure the module calls. No exception may reach the module: when the
// host runs out of memory the procedure answers `outOfMemory` instead.
template <class Result, class Work>
Result answerWithin(Result outOfMemory, Work work) noexcept
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    }
}
// The same for a procedure without an answer: what it records is then lost.
template <class Work>
void doWithin(Work work) noexcept
{
    try {
        work();
    } catch (const std::bad_alloc&) {
    }
}

HostBasicSuite standInBasicSuite();
const HostHandleSuite* standInHandleSuite();
const HostFileListSuite* standInFileListSuite();
const HostAccessSuite* standInAccessSuite();

HostBufferProcs standInBufferProcs();
HostHandleProcs standInHandleProcs();
HostResourceProcs standInResourceProcs();
HostWriteDescriptorProcs standInWriteProcs();
HostReadDescriptorProcs standInReadProcs();
int16_t standInAdvanceState();
