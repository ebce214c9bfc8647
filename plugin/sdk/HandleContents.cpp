/*
 * Moves text and numbers between host handles and C strings or CountedString values. It also
 * builds handles from string-table entries, appends one handle's contents to another, and finishes
 * the host's descriptor reading and writing. Every handle access goes through the callback
 * wrappers, so the same code serves host handles and emulated ones. Routines that read a handle
 * lock it, copy within bounds taken from its size and the destination's capacity, and then unlock
 * it. The descriptor helpers call the host's read or write procedures, then dispose of or replace
 * the handles they held.
 */
#include "plugin/sdk/HandleContents.h"

#include "plugin/PluginMain.h"
#include "plugin/SuiteHolders.h"
#include "plugin/sdk/HostCallbackWrappers.h"
#include "plugin/sdk/NumberText.h"

#include <cstring>

// A handle's size, a negative one counting as empty.
static int32_t handleSize(const HostHandleProcs* procs, HostHandle handle)
{
    const int32_t size = getHostHandleSize(procs, handle);
    // Turned into a huge size_t, a negative size would overrun memcpy; zero copies nothing.
    return size > 0 ? size : 0;
}

void handleToCString(const HostHandleProcs* procs, HostHandle handle, char* buffer, int32_t bufferSize)
{
    if (!buffer || bufferSize < 1)
        return;
    // The buffer is cleared before any other check, so a null or unlockable handle leaves an empty
    // string.
    buffer[0] = 0;
    if (bufferSize > 1)
        buffer[1] = 0;
    if (!handle)
        return;
    const void* data = lockHostHandle(procs, handle, 0);
    if (data) {
        int32_t n = handleSize(procs, handle);
        // For example, a 40-byte handle and a 16-byte buffer copy 15 bytes, with the NUL at
        // buffer[15].
        if (n > bufferSize - 1)
            n = bufferSize - 1;
        std::memcpy(buffer, data, size_t(n));
        buffer[n] = 0;
    }
    unlockHostHandle(procs, handle);
}

void handleToCountedString(const HostHandleProcs* procs, HostHandle handle, CountedString& destination)
{
    resetCountedString(destination);
    if (!handle)
        return;
    const void* data = lockHostHandle(procs, handle, 0);
    if (data) {
        const int32_t size = handleSize(procs, handle);
        // Copies at most 254 characters from offset 0; the handle's bytes carry no length byte.
        appendChars(destination, int16_t(size < 254 ? size : 254), 0, data);
    }
    unlockHostHandle(procs, handle);
}

// A new handle holding n bytes of text; unfilled when it cannot be locked.
static HostHandle bytesToHandle(const HostHandleProcs* procs, const void* text, int32_t n)
{
    HostHandle handle = newHostHandle(procs, n);
    if (!handle)
        return nullptr;
    void* data = lockHostHandle(procs, handle, 0);
    if (!data)
        return handle;
    std::memcpy(data, text, size_t(n));
    unlockHostHandle(procs, handle);
    return handle;
}

HostHandle cStringToHandle(const HostHandleProcs* procs, const char* text)
{
    if (!text)
        return nullptr;
    // cStringLength leaves out the terminator, so "abc" gives a 3-byte handle.
    return bytesToHandle(procs, text, cStringLength(text));
}

HostHandle countedStringToHandle(const HostHandleProcs* procs, const CountedString& text)
{
    return bytesToHandle(procs, text.chars(), text.length());
}

static int32_t bigEndian32(const unsigned char* bytes)
{
    // Most significant byte first: the bytes 00 00 01 02 give 258, whatever the machine's byte
    // order.
    return int32_t((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
                   uint32_t(bytes[3]));
}

void readVersionNumbers(const HostHandleProcs* procs, HostHandle handle, int32_t* first, int32_t* second,
                        int32_t* third)
{
    // Outputs are zeroed first, so a null handle, a missing pointer or a short handle all leave
    // zeros.
    if (first)
        *first = 0;
    if (second)
        *second = 0;
    if (third)
        *third = 0;
    if (!handle || !first || !second || !third)
        return;
    const auto* data = static_cast<const unsigned char*>(lockHostHandle(procs, handle, 0));
    // The size check follows the lock, so an 8-byte handle yields 0.0.0.
    if (data && getHostHandleSize(procs, handle) >= 12) {
        *first = bigEndian32(data);
        *second = bigEndian32(data + 4);
        *third = bigEndian32(data + 8);
    }
    unlockHostHandle(procs, handle);
}

void versionTextFromHandle(const HostHandleProcs* procs, HostHandle handle, CountedString& destination)
{
    resetCountedString(destination);
    // All three pointers are non-null, so readVersionNumbers writes every entry.
    int32_t numbers[3];
    readVersionNumbers(procs, handle, &numbers[0], &numbers[1], &numbers[2]);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            appendChar(destination, '.');
        CountedString number;
        integerToText(numbers[i], number);
        // Offset 1 skips the number's length byte; the numbers 1, 2 and 3 give "1.2.3".
        appendChars(destination, number.length(), 1, number.bytes);
    }
}

int16_t appendHandleData(const HostHandleProcs* procs, HostHandle* slot, HostHandle source)
{
    const int32_t n = getHostHandleSize(procs, source);
    // An empty or negative source returns 0 before the slot is checked, so even a null slot
    // succeeds in that case.
    if (n <= 0)
        return 0;
    if (!slot)
        return resultBadParameter;
    int32_t offset = 0;
    if (!*slot) {
        *slot = newHostHandle(procs, n);
    } else {
        offset = handleSize(procs, *slot);
        // The destination must really take offset + n bytes before anything is copied.
        if (offset > INT32_MAX - n)
            return resultOutOfMemory;
        setHostHandleSize(procs, *slot, offset + n);
        // The size is read back because the emulated resize returns 0 even when it fails. With
        // offset 10 and n 5, the slot must report 15 bytes.
        if (getHostHandleSize(procs, *slot) < offset + n)
            return resultOutOfMemory;
    }
    if (!*slot)
        return 0;
    // Both handles are locked only for the copy, and memmove stays correct even for overlapping
    // ranges.
    auto* destination = static_cast<unsigned char*>(lockHostHandle(procs, *slot, 1));
    const void* from = lockHostHandle(procs, source, 1);
    if (destination && from)
        std::memmove(destination + offset, from, size_t(n));
    unlockHostHandle(procs, *slot);
    unlockHostHandle(procs, source);
    return 0;
}

int16_t copyHandleIntoSlot(const HostHandleProcs* procs, HostHandle* slot, HostHandle source)
{
    // Refusing a filled slot forces appendHandleData's create path, so the result is always a
    // fresh copy.
    if (!slot || *slot)
        return resultBadParameter;
    return appendHandleData(procs, slot, source);
}

HostHandle stringResourceToHandle(const HostHandleProcs* procs, uint16_t number, int32_t* length)
{
    int32_t ignored = 0;
    if (!length)
        length = &ignored;
    *length = 0;
    char text[256];
    // The count of 255 includes the terminator, so n is at most 254 and n + 2 at most 256.
    const int n = LoadStringA(moduleInstance, number, text, 255);
    if (n <= 0)
        return nullptr;
    // Laid out as a length byte, the characters and a NUL: "Open" takes 6 bytes, namely 4, O, p,
    // e, n and 0.
    HostHandle handle = newHostHandle(procs, n + 2);
    if (!handle) {
        *length = n;
        return nullptr;
    }
    auto* data = static_cast<unsigned char*>(lockHostHandle(procs, handle, 1));
    if (data) {
        data[0] = static_cast<unsigned char>(n);
        std::memcpy(data + 1, text, size_t(n));
        data[n + 1] = 0;
        unlockHostHandle(procs, handle);
        *length = n + 2;
    } else {
        *length = n;
    }
    return handle;
}

void loadCountedString(const HostHandleProcs* procs, uint16_t number, CountedString& destination)
{
    resetCountedString(destination);
    int32_t length = 0;
    HostHandle handle = stringResourceToHandle(procs, number, &length);
    if (!handle)
        return;
    // A filled handle reports n + 2, so the length byte, the characters and the NUL are copied as
    // one block.
    if (length > 1) {
        const void* data = lockHostHandle(procs, handle, 1);
        if (data)
            std::memcpy(destination.bytes, data, size_t(length));
        unlockHostHandle(procs, handle);
    }
    // The handle only carried the text, so it is disposed of once the text is copied.
    disposeHostHandle(procs, handle);
}

int16_t closeReadDescriptor(HostDescriptorParameters* parameters, const HostHandleProcs* procs,
                            HostReadToken* token)
{
    if (!parameters || !token || !parameters->readProcs || !parameters->readProcs->close)
        return resultBadParameter;
    const int16_t result = parameters->readProcs->close(*token);
    // The descriptor is disposed of whatever close returned; only the result is passed back.
    disposeHostHandle(procs, parameters->descriptor);
    parameters->descriptor = nullptr;
    *token = nullptr;
    return result;
}

int16_t closeWriteDescriptor(HostDescriptorParameters* parameters, const HostHandleProcs* procs,
                             HostWriteToken* token)
{
    if (!parameters || !token || !parameters->writeProcs || !parameters->writeProcs->close)
        return resultBadParameter;
    // The old descriptor is disposed of first, because close hands back the one that replaces it.
    if (parameters->descriptor)
        disposeHostHandle(procs, parameters->descriptor);
    HostHandle written = nullptr;
    parameters->writeProcs->close(*token, &written);
    parameters->descriptor = written;
    parameters->hostWord4 = 0;
    *token = nullptr;
    return 0;
}

int16_t putDescriptorObject(HostDescriptorParameters* parameters, const HostHandleProcs* procs,
                            HostWriteToken token, uint32_t key, uint32_t type, HostHandle* slot)
{
    if (!parameters || !slot || !parameters->writeProcs || !parameters->writeProcs->putObject)
        return resultBadParameter;
    // The handle stays with the caller until the host reports success.
    const int16_t result = parameters->writeProcs->putObject(token, key, type, *slot);
    if (result != 0)
        return result;
    disposeHostHandle(procs, *slot);
    *slot = nullptr;
    return 0;
}

bool playModeIsOne(const HostDescriptorParameters* parameters)
{
    // Null parameters count as not mode 1.
    return parameters && parameters->playMode == 1;
}
