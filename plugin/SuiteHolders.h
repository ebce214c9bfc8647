#pragma once
// The fixed table of host suites the module may use: each holder is filled on first use
// through the host's basic suite and emptied at the end of a sequence, the dialog-manager
// suites only when the module is unloaded.

#include "platform/win32.h"
#include "plugin/HostSuites.h"

#include <cstdint>
#include <exception>

struct SuiteHolder {
    const void* suite;  // null until acquired and after release
    int32_t version;
    const char* name;
    int32_t lastError;  // result of the last acquisition attempt
};

// Table positions of the holders (holder n of the table is index n - 1).
enum SuiteHolderIndex {
    holderDialog,
    holderItem,
    holderNotifier,
    holderTracker,
    holderDescriptor,
    holderUnused6,
    holderKeyId,
    holderList,
    holderUnused9,
    holderUIHooks,
    holderHandle,
    holderZString,
    holderAccess,
    holderFileList,
    holderBuffer,
    holderChannelPorts,
    holderRuntime,
    holderProperty,
    holderAlias,
    holderResource,
    suiteHolderCount
};

extern SuiteHolder suiteHolders[suiteHolderCount];

// A suite could not be had: the host's 32-bit result, or 'Parm' when no basic suite is known.
class SuiteAcquireError : public std::exception {
public:
    explicit SuiteAcquireError(uint32_t code) : code(code) {}
    const char* what() const noexcept override;
    uint32_t code;
};

constexpr uint32_t suiteErrorNoBasicSuite = 0x5061726D;  // 'Parm'

// Throws SuiteAcquireError when the basic suite is missing or the host refuses the suite.
void acquireSuite(SuiteHolder& holder);
// The held suite, acquired first when the holder is empty (may be null if the host says so).
const void* getSuite(SuiteHolder& holder);
void releaseSuite(SuiteHolder& holder);
// Empties holders 5 to 20; the dialog-manager suites stay held.
void releaseAllSuites();

// The dialog suite may be null after a successful acquisition: callers then show nothing.
const HostDialogSuite* dialogSuite();
// These throw SuiteAcquireError also when the host reports success without a suite.
const HostItemSuite* itemSuite();
const HostTrackerSuite* trackerSuite();
const HostHandleSuite* handleSuite();
const HostAccessSuite* accessSuite();
const HostFileListSuite* fileListSuite();

// The module's own handle, recorded by the module's entry routine at load.
extern HINSTANCE moduleInstance;

// The module instance as the host's access suite reports it for this plug-in; moduleInstance
// unchanged when the host gives no access reference.
HINSTANCE getModuleInstance(HostPluginRef pluginRef);
