// The module's entry routine: it records the module handle and nothing else.

#include "platform/win32.h"
#include "plugin/SuiteHolders.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID)
{
    moduleInstance = instance;
    return TRUE;
}

#ifndef _WIN32
// Without a Windows loader the entry routine runs at load time with the image's own handle.
__attribute__((constructor)) static void moduleLoaded()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&DllMain), &self);
    DllMain(self, DLL_PROCESS_ATTACH, nullptr);
}
#endif
