/*
 * Implements the length-prefixed CountedString operations and small helpers for C text, search and
 * four-character codes. Most appenders write characters after the length byte, update byte 0 and
 * finish through capAndTerminate, which keeps the length at 254 or less so the terminating NUL
 * still fits in the 256-byte array. appendCountedString and prependCountedString instead stop at
 * 255 and add no NUL. Searches go through findText, which bounds its scan either by a NUL or by a
 * byte count.
 */
#include "plugin/sdk/CountedString.h"

#include <cstring>

static constexpr int32_t kLongestCText = 32767;

void resetCountedString(CountedString& text)
{
    text.bytes[0] = 0;
    text.bytes[1] = 0;
}

// Keeps a string at 254 characters at most and terminates it.
static void capAndTerminate(CountedString& text)
{
    if (text.bytes[0] == 255)
        text.bytes[0] = 254;
    // With a length of at most 254, the NUL lands at index 255 at most, still inside the array.
    text.bytes[text.bytes[0] + 1] = 0;
}

void appendChars(CountedString& destination, int16_t count, int16_t start, const void* source)
{
    int32_t length = destination.bytes[0];
    if (count > 0 && source) {
        int32_t n = count;
        // Example: length 250 and count 10 copy 5 bytes to reach 255; capAndTerminate then cuts
        // the length to 254 and writes the NUL over the last copied byte.
        if (length + n > 255)
            n = 255 - length;
        const unsigned char* from = static_cast<const unsigned char*>(source) + start;
        for (int32_t i = 0; i < n; ++i)
            destination.bytes[++length] = from[i];
        destination.bytes[0] = static_cast<unsigned char>(length);
    }
    capAndTerminate(destination);
}

void appendChar(CountedString& text, char c)
{
    if (text.bytes[0] < 255) {
        ++text.bytes[0];
        text.bytes[text.bytes[0]] = static_cast<unsigned char>(c);
    }
    capAndTerminate(text);
}

void appendCountedString(CountedString& destination, const CountedString& source)
{
    const int32_t length = destination.bytes[0];
    int32_t n = source.bytes[0];
    if (length + n > 255)
        n = 255 - length;
    // Example: 200 and 100 characters copy 55. memmove lets source and destination be the same
    // string.
    std::memmove(destination.bytes + 1 + length, source.bytes + 1, n);
    destination.bytes[0] = static_cast<unsigned char>(length + n);
}

void prependCountedString(CountedString& destination, const CountedString& source)
{
    const int32_t n = source.bytes[0];
    int32_t kept = destination.bytes[0];
    // The source always survives whole; it is the destination's tail that is dropped to stay
    // within 255.
    if (n + kept > 255)
        kept = 255 - n;
    // Copy the source first: it may be the destination itself.
    unsigned char head[255];
    std::memcpy(head, source.bytes + 1, n);
    std::memmove(destination.bytes + 1 + n, destination.bytes + 1, kept);
    std::memcpy(destination.bytes + 1, head, n);
    destination.bytes[0] = static_cast<unsigned char>(n + kept);
}

void countedToCString(const CountedString& source, char* destination)
{
    const uint8_t n = source.bytes[0];
    std::memmove(destination, source.bytes + 1, n);
    destination[n] = '\0';
}

void cToCountedString(const char* source, CountedString& destination)
{
    resetCountedString(destination);
    if (source)
        appendChars(destination, cStringLength(source), 0, source);
}

void copyBytes(void* destination, const void* source, uint32_t count)
{
    if (!destination || !source)
        return;
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    for (uint32_t i = 0; i < count; ++i)
        to[i] = from[i];
}

int16_t cStringLength(const char* text)
{
    int32_t n = 0;
    while (n < kLongestCText && text[n] != '\0')
        ++n;
    return static_cast<int16_t>(n);
}

void appendCString(char* destination, int32_t capacity, const char* source)
{
    if (!destination || capacity <= 0)
        return;
    const int32_t room = capacity - 1 < kLongestCText ? capacity - 1 : kLongestCText;
    int32_t n = 0;
    // A destination with no NUL within room is treated as full and is cut at room.
    while (n < room && destination[n] != '\0')
        ++n;
    while (n < room && source && *source != '\0')
        destination[n++] = *source++;
    // Example: capacity 8, destination abc and source defgh give abcdefg, with the NUL in byte 7.
    destination[n] = '\0';
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

static bool sameChar(char a, char b, bool ignoreCase)
{
    return a == b || (ignoreCase && asciiLower(a) == asciiLower(b));
}

int16_t findText(const void* haystack, const char* needle, bool ignoreCase, int32_t limit)
{
    if (!haystack || !needle || limit <= 0)
        return -1;
    const int32_t n = cStringLength(needle);
    if (n == 0)
        return -1;
    const char* text = static_cast<const char*>(haystack);
    int32_t size = limit;
    if (limit <= 255) {
        size = 0;
        while (size < limit && text[size] != '\0')
            ++size;
    }
    // Positions beyond what the 16-bit result can name are not reported.
    for (int32_t at = 0; at + n <= size && at <= INT16_MAX; ++at) {
        int32_t i = 0;
        while (i < n && sameChar(text[at + i], needle[i], ignoreCase))
            ++i;
        // Example: in abcabc the needle ca matches at position 2.
        if (i == n)
            return static_cast<int16_t>(at);
    }
    return -1;
}

int16_t findInCountedString(CountedString& text, const char* needle, bool ignoreCase)
{
    capAndTerminate(text);
    // The length is at most 254 here, so the NUL-stopping path is taken, ending at the length or
    // at an earlier NUL byte.
    return findText(text.bytes + 1, needle, ignoreCase, text.bytes[0]);
}

void reverseBytes4(void* bytes)
{
    unsigned char* b = static_cast<unsigned char*>(bytes);
    unsigned char t = b[0];
    b[0] = b[3];
    b[3] = t;
    t = b[1];
    b[1] = b[2];
    b[2] = t;
}

uint32_t textToCode(const char* text)
{
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    // Reads exactly four bytes, so text must hold at least four.
    return (uint32_t(t[0]) << 24) | (uint32_t(t[1]) << 16) | (uint32_t(t[2]) << 8) | uint32_t(t[3]);
}

void stringTypeText(char* buffer)
{
    const uint32_t code = textToCode("STR ");
    // Shifts out the most significant byte first, which puts the four characters back in their
    // original order.
    for (int i = 0; i < 4; ++i)
        buffer[i] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
    buffer[4] = '\0';
}
