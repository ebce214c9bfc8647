#pragma once
// The module's entry from the host, its private record kept in a host handle, the module
// globals through which every handler reaches the host's pointers during a call, and the
// result codes the module reports.

#include "plugin/HostRecords.h"
#include "plugin/HostSuites.h"
#include "scene/DescriptorSuites.h"

#include <cstdint>

// The plug-in's private record, kept in the globals handle between calls.
struct PluginGlobals {
    char* pixelBuffer;     // locked host row buffer; valid only while bufferId is non-zero
    int32_t bufferId;      // host row buffer, 0 = none held
    int16_t rowsPerStrip;  // rows per strip, and the side of the flat image
    int32_t defaultWidth;  // size the prompt shows and returns
    int32_t defaultHeight;
};

constexpr int16_t resultHostCallbacksMissing = -30900;
constexpr int16_t resultNoGlobals = -30500;
constexpr int16_t resultNoSceneDescriptor = -30501;
constexpr int16_t resultOutOfMemory = -108;
constexpr int16_t resultUserCancelled = -128;

// Module globals: set at the start of every call of PluginMain, valid during it. basicSuite
// keeps its last value for the releases at unload.
extern void* paramBlock;  // HostAboutRecord for selector 0, else HostFormatRecord
extern HostPluginRef pluginRef;
extern const HostBasicSuite* basicSuite;
extern intptr_t* globalsSlot;   // holds the PluginGlobals handle between calls
extern PluginGlobals* globals;  // the locked record during a call
extern int16_t* resultSlot;
extern const HostDescriptorSuite* descriptorSuite;  // held only inside read continue
extern const HostListSuite* listSuite;

inline HostFormatRecord* formatRecord()
{
    return static_cast<HostFormatRecord*>(paramBlock);
}

// Each returns the result it also writes into the result slot on failure (0 on success).
int16_t createGlobals();
int16_t lockGlobals();
void unlockGlobals();

// Describes the rows at dataPointer in the rectangle form the host and module agreed on.
void setImageRect(int32_t top, int32_t left, int32_t bottom, int32_t right);

extern "C" {
typedef void (*PluginMainProc)(int16_t selector, void* paramBlock, intptr_t* globalsSlot, int16_t* result);

// The host calls this once per step of its file-format protocol; the outcome is in *result.
void PluginMain(int16_t selector, void* paramBlock, intptr_t* globalsSlot, int16_t* result);
}
