#pragma once
// Text and numbers in and out of handles, string resources in handles, joined handle contents,
// and closing or filling the host's scripting descriptors. Every handle goes through the host
// callback wrappers, so each routine works with host handles and emulated ones alike.

#include "plugin/HostRecords.h"
#include "plugin/sdk/CountedString.h"

#include <cstdint>

constexpr int16_t resultBadParameter = -50;

// The handle's text, cut to bufferSize - 1 characters and NUL-terminated; nothing is written
// for a buffer size below 1.
void handleToCString(const HostHandleProcs* procs, HostHandle handle, char* buffer, int32_t bufferSize);
// At most 254 characters.
void handleToCountedString(const HostHandleProcs* procs, HostHandle handle, CountedString& destination);
// A new handle holding the characters without terminator, or null.
HostHandle cStringToHandle(const HostHandleProcs* procs, const char* text);
HostHandle countedStringToHandle(const HostHandleProcs* procs, const CountedString& text);

// Three big-endian int32 at the start of the handle; 0 each when it holds fewer than 12 bytes.
void readVersionNumbers(const HostHandleProcs* procs, HostHandle handle, int32_t* first, int32_t* second,
                        int32_t* third);
// The three numbers as a.b.c.
void versionTextFromHandle(const HostHandleProcs* procs, HostHandle handle, CountedString& destination);

// Appends the source's bytes to the handle in *slot, making it when the slot is empty. 0, or -50
// for a null slot; -108 when the destination cannot be grown to take them.
int16_t appendHandleData(const HostHandleProcs* procs, HostHandle* slot, HostHandle source);
// As appendHandleData into an empty slot; -50 when the slot already holds a handle.
int16_t copyHandleIntoSlot(const HostHandleProcs* procs, HostHandle* slot, HostHandle source);

// A handle holding string number of the module's string table as length byte, characters and
// NUL; *length receives the handle's size (the character count when it could not be filled).
// Null when the string is missing or empty or memory runs out.
HostHandle stringResourceToHandle(const HostHandleProcs* procs, uint16_t number, int32_t* length);
void loadCountedString(const HostHandleProcs* procs, uint16_t number, CountedString& destination);

// Closes a descriptor being read, disposes of the parameters' descriptor and clears it and the
// token; the host's result (-50 when the host's procedure is missing).
int16_t closeReadDescriptor(HostDescriptorParameters* parameters, const HostHandleProcs* procs,
                            HostReadToken* token);
// Replaces the parameters' descriptor with the one the host makes of the token; always 0
// (-50 when the host's procedure is missing).
int16_t closeWriteDescriptor(HostDescriptorParameters* parameters, const HostHandleProcs* procs,
                             HostWriteToken* token);
// Puts the handle in *slot under key; on success the handle is disposed of and the slot
// cleared, on failure the caller keeps it.
int16_t putDescriptorObject(HostDescriptorParameters* parameters, const HostHandleProcs* procs,
                            HostWriteToken token, uint32_t key, uint32_t type, HostHandle* slot);
bool playModeIsOne(const HostDescriptorParameters* parameters);
