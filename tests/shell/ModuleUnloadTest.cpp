/*
 * Loads the built module as the host does on each platform, drives a read sequence through its
 * exported entry point, then unloads it. The test checks that unloading releases the item suite
 * and then the dialog suite, in that order, and that the module is really gone. The helpers wrap
 * LoadLibrary, GetProcAddress and FreeLibrary or dlopen, dlsym and dlclose so the test body stays
 * platform-neutral.
 */
#include "tests/shell/FakeHost.h"

#include "plugin/PluginMain.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The built module, loaded and unloaded the way the host does it on each system.
#ifdef _WIN32
using Module = HMODULE;
Module loadModule()
{
    // The empty wide literal concatenated with the path macro makes the whole path a wide string.
    return LoadLibraryW(L"" VXO_MODULE_PATH);
}
void* symbolOf(Module module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}
bool unloadModule(Module module)
{
    return FreeLibrary(module) != 0;
}
bool stillLoaded()
{
    return GetModuleHandleA("vxo.k7x") != nullptr;
}
#else
using Module = void*;
Module loadModule()
{
    return dlopen(VXO_MODULE_PATH, RTLD_LAZY | RTLD_LOCAL);
}
void* symbolOf(Module module, const char* name)
{
    return dlsym(module, name);
}
bool unloadModule(Module module)
{
    return dlclose(module) == 0;
}
bool stillLoaded()
{
    // RTLD_NOLOAD yields a handle only if the module is already resident, so a null answer means
    // the unload took effect.
    return dlopen(VXO_MODULE_PATH, RTLD_LAZY | RTLD_NOLOAD) != nullptr;
}
#endif

}  // namespace

TEST(ModuleUnload, UnloadReleasesDialogSuitesLastAndReallyUnloads)
{
    FakeHost host;
    Module module = loadModule();
    ASSERT_NE(module, nullptr);
    auto entry = reinterpret_cast<PluginMainProc>(symbolOf(module, "PluginMain"));
    ASSERT_NE(entry, nullptr);
    // Only the entry point, the dialog procedure and the resource bytes leave the module.
    EXPECT_EQ(symbolOf(module, "readStart"), nullptr);
    EXPECT_EQ(symbolOf(module, "_Z9readStartv"), nullptr);

    // Selectors 1, 2 and 4 with no host size, so read start opens prompt 102.
    for (int16_t selector : {1, 2, 4})
        entry(selector, &host.record, &host.globalsSlot, &host.result);
    EXPECT_EQ(host.result, 0);
    EXPECT_EQ(host.count("modal 102"), 1);
    EXPECT_EQ(host.count("release Kalvex Handle Suite for Plug-ins"), 1);

    // Clearing the log leaves only what the unload itself releases.
    host.log.clear();
    ASSERT_TRUE(unloadModule(module));
    const std::vector<std::string> unload = {"release ZDM Item Suite", "release ZDM Dialog Suite"};
    EXPECT_EQ(host.log, unload);
    EXPECT_FALSE(stillLoaded());
}
