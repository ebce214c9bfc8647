#pragma once
// Fixtures of the host utility library's tests: counted strings from text, a host handle
// callback set over an in-memory store, and this program's resources as the module's.

#include "plugin/HostRecords.h"
#include "plugin/sdk/CountedString.h"

#include <string>
#include <vector>

CountedString countedOf(const std::string& text);
std::string textOf(const CountedString& text);

// Makes this program's resources (the module's string table) the module's own.
void useProgramAsModule();

// The host's handle callbacks over handles the fake host makes itself: a handle is the address
// of a cell holding the data's address, as the host's are. Counts its calls; a lock can be made
// to fail and sizes can be refused.
struct FakeHandleHost {
    FakeHandleHost();
    ~FakeHandleHost();
    FakeHandleHost(const FakeHandleHost&) = delete;
    FakeHandleHost& operator=(const FakeHandleHost&) = delete;

    HostHandleProcs procs{};
    int newCalls = 0, disposeCalls = 0, lockCalls = 0, unlockCalls = 0, setSizeCalls = 0;
    std::vector<int32_t> lockFlags;  // the flag of each lock, in call order
    bool failLock = false;
    bool refuseResize = false;  // setSize answers -108 and keeps the size
    int liveHandles() const;

    static FakeHandleHost* current;
};

// A handle of the fake host (or an emulated one) holding these bytes.
HostHandle handleWithBytes(const HostHandleProcs* procs, const std::string& bytes);
std::string bytesOfHandle(const HostHandleProcs* procs, HostHandle handle);
