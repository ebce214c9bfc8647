// A module with embedded resources, loaded by the tests with dlopen.
#include "platform/win32.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

static HMODULE self;

FIXTURE_EXPORT HMODULE fixtureModuleHandle()
{
    return self;
}

FIXTURE_EXPORT int fixtureLoadString(UINT id, char* buffer, int bufferMax)
{
    return LoadStringA(self, id, buffer, bufferMax);
}

// What a module's load-time routine does: learn its own handle from an address inside it.
__attribute__((constructor)) static void onLoad()
{
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&fixtureModuleHandle), &self);
}
