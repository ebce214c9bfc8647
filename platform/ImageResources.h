#pragma once
// The compiled resources (.res bytes) that kx_embed_resources places into a program or module,
// looked up by the handle of the image that holds them. Used by the resource functions of
// platform/win32.h on systems other than Windows, and by a host that loads a module.

#include <cstdint>

#include "platform/win32.h"

// Name of the function a module with embedded resources exports, of type ModuleResourcesProc:
// it returns the module's .res bytes and writes their size.
#define KX_MODULE_RESOURCES_SYMBOL "kxModuleResources"
extern "C" typedef const unsigned char* (*ModuleResourcesProc)(std::uint32_t* size);

#ifndef _WIN32

// Makes `bytes` the resources of the image that holds them; the generated code of
// kx_embed_resources calls this at load and unregisterImageResources at unload.
// False when the image cannot be found or the table of images is full.
bool registerImageResources(const unsigned char* bytes, std::uint32_t size);
void unregisterImageResources(const unsigned char* bytes);

// The resources of the image `module` (null: the program's own image). False when that image
// has none registered.
bool imageResources(HMODULE module, const unsigned char** bytes, std::uint32_t* size);

#endif
