// A loadable library with an entry point of the right name but no resources: no plug-in.

#include <cstdint>

extern "C" __attribute__((visibility("default"))) void PluginMain(int16_t, void*, intptr_t*, int16_t* result)
{
    if (result)
        *result = -1;
}
