/*
 * Stands in for the host that the dialogs reach through the suite holders. A single static pointer
 * names the HostFakes alive now, and every callback reads it. acquire hands out a file-list suite,
 * whose browse records each address, and an access suite that reports the current object's
 * accessInfo. It refuses a suite named in refusedSuites, and any other name, with -1. The
 * constructor installs the basic suite and zeroes the plug-in reference and module instance. The
 * destructor releases every suite holder and clears these globals and the pointer.
 */
#include "tests/sdkui/HostFakes.h"

#include "plugin/PluginMain.h"
#include "plugin/SuiteHolders.h"

static HostFakes* current = nullptr;

static int32_t browse(const char* address)
{
    current->browsed.push_back(address);
    return 0;
}

static int32_t getPluginAccess(HostPluginRef, HostAccess* access)
{
    *access = reinterpret_cast<HostAccess>(current);
    return 0;
}

static int32_t getAccessInfo(HostAccess, HostAccessInfo* info)
{
    *info = current->accessInfo;
    return 0;
}

static HostFileListSuite fileListSuiteTable = {{nullptr, nullptr, nullptr}, browse};
static HostAccessSuite accessSuiteTable = {
    {nullptr, nullptr}, getPluginAccess, {nullptr, nullptr, nullptr}, getAccessInfo};

static int32_t acquire(const char* name, int32_t, const void** suite)
{
    const std::string wanted = name;
    if (current->refusedSuites.count(wanted))
        return -1;
    if (wanted == "Kalvex GetFileList Suite for Plug-ins")
        *suite = &fileListSuiteTable;
    else if (wanted == "QN Access Suite")
        *suite = &accessSuiteTable;
    else
        return -1;
    return 0;
}

static int32_t release(const char*, int32_t)
{
    return 0;
}

static HostBasicSuite basic = {acquire, release};

HostFakes::HostFakes()
{
    current = this;
    basicSuite = &basic;
    pluginRef = 0;
    moduleInstance = nullptr;
}

HostFakes::~HostFakes()
{
    for (SuiteHolder& holder : suiteHolders)
        releaseSuite(holder);
    basicSuite = nullptr;
    moduleInstance = nullptr;
#ifndef _WIN32
    kxSetModalHook(nullptr);
#endif
    current = nullptr;
}

HINSTANCE programInstance()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(0, nullptr, &self);
    return self;
}
