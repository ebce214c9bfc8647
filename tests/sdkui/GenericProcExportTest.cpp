// The module exports its dialog procedure under the name the host looks up.
#include "platform/win32.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dlfcn.h>
#endif

TEST(GenericProcExport, ModuleExportsTheDialogProcedure)
{
#ifdef _WIN32
    HMODULE module = LoadLibraryW(L"" VXO_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    auto proc = reinterpret_cast<DLGPROC>(reinterpret_cast<void*>(GetProcAddress(module, "_GenericProc@16")));
#else
    void* module = dlopen(VXO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto proc = reinterpret_cast<DLGPROC>(dlsym(module, "GenericProc"));
#endif
    ASSERT_NE(proc, nullptr);
    // With no dialog of the module running, an initialisation without an object is answered
    // FALSE and a message for an unknown window goes nowhere.
    EXPECT_EQ(proc(nullptr, WM_INITDIALOG, 0, 0), FALSE);
    EXPECT_EQ(proc(nullptr, WM_CHAR, 'a', 0), FALSE);
    EXPECT_EQ(proc(nullptr, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0), TRUE);
#ifdef _WIN32
    EXPECT_TRUE(FreeLibrary(module));
#else
    EXPECT_EQ(dlclose(module), 0);
#endif
}
