#pragma once
// Whether a host callback set is there, has the version a wrapper was written for and has the
// procedures it calls: a silent test per kind of set, and a warning form that also tells the
// user which host version the plug-in needs.

#include "plugin/HostRecords.h"
#include "scene/HostLayout.h"

#include <cstdint>

// Any host procedure, for the single-procedure tests.
typedef void (*HostProc)(void);

// Callback sets of two and three procedures (version 1); the caller decides which host sets
// they stand for.
struct HostTwoProcSet {
    int16_t version;
    uint16_t count;
    HostProc entries[2];
};

struct HostThreeProcSet {
    int16_t version;
    uint16_t count;
    HostProc entries[3];
};

KX_HOST_OFFSET(HostTwoProcSet, version, 0);
KX_HOST_OFFSET(HostTwoProcSet, count, 2);
KX_HOST_OFFSET(HostTwoProcSet, entries, 4);
KX_HOST_SIZE(HostTwoProcSet, 12);

KX_HOST_OFFSET(HostThreeProcSet, version, 0);
KX_HOST_OFFSET(HostThreeProcSet, count, 2);
KX_HOST_OFFSET(HostThreeProcSet, entries, 4);
KX_HOST_SIZE(HostThreeProcSet, 16);

// The host versions a single procedure may need, shown as 2.5.2, 3.0 and 2.5.
enum SingleProcVersion { singleProcVersion252, singleProcVersion30, singleProcVersion25 };

// A set whose version is above the expected one is refused and sets *newerVersion (may be null).
bool singleProcAvailable(HostProc proc);
bool handleProcsAvailable(const HostHandleProcs* procs, bool* newerVersion);
bool resourceProcsAvailable(const HostResourceProcs* procs, bool* newerVersion);
bool twoProcSetAvailable(const HostTwoProcSet* procs, bool* newerVersion);
bool threeProcSetAvailable(const HostThreeProcSet* procs, bool* newerVersion);
bool descriptorProcsAvailable(const HostDescriptorParameters* parameters);

// As the silent tests; when the answer is false one alert tells the user so.
bool warnSingleProcAvailable(HostProc proc, SingleProcVersion version);
bool warnHandleProcsAvailable(const HostHandleProcs* procs);
bool warnResourceProcsAvailable(const HostResourceProcs* procs);
bool warnTwoProcSetAvailable(const HostTwoProcSet* procs);
bool warnThreeProcSetAvailable(const HostThreeProcSet* procs);
bool warnBufferProcsAvailable(const HostBufferProcs* procs);
bool warnDescriptorProcsAvailable(const HostDescriptorParameters* parameters);
