#ifndef _WIN32

#include "platform/ImageResources.h"

#include <dlfcn.h>

// Images with embedded resources: normally the program and each loaded module. A fixed table
// keeps the layer free of allocations that could outlive an unloaded module.
namespace {
struct ImageEntry {
    HMODULE module;
    const unsigned char* bytes;
    std::uint32_t size;
};
}  // namespace

static ImageEntry images[16];

bool registerImageResources(const unsigned char* bytes, std::uint32_t size)
{
    HMODULE module = nullptr;
    if (!bytes || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                          GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      reinterpret_cast<LPCSTR>(bytes), &module))
        return false;
    for (ImageEntry& image : images)
        if (!image.bytes) {
            image = ImageEntry{module, bytes, size};
            return true;
        }
    return false;
}

void unregisterImageResources(const unsigned char* bytes)
{
    for (ImageEntry& image : images)
        if (image.bytes == bytes)
            image = ImageEntry{};
}

bool imageResources(HMODULE module, const unsigned char** bytes, std::uint32_t* size)
{
    if (!module && !GetModuleHandleExA(0, nullptr, &module))
        return false;
    for (const ImageEntry& image : images)
        if (image.bytes && image.module == module) {
            *bytes = image.bytes;
            *size = image.size;
            return true;
        }
    return false;
}

#endif
