#pragma once
// Length-prefixed strings as the host's dialogs, alerts and string resources use them, and small
// helpers for zero-terminated text, text search and four-character codes.

#include <cstdint>

// Byte 0 holds the length (0-255), the 8-bit characters follow. The append routines keep the
// length at most 254 and store a NUL after the last character, so chars() is also C text.
struct CountedString {
    unsigned char bytes[256];

    uint8_t length() const { return bytes[0]; }
    const char* chars() const { return reinterpret_cast<const char*>(bytes + 1); }
};

void resetCountedString(CountedString& text);

// Appends source bytes start .. start + count - 1 (start 1 skips the length byte of a
// CountedString source); the result holds at most 254 characters and is NUL-terminated.
void appendChars(CountedString& destination, int16_t count, int16_t start, const void* source);
// Appends one character while there is room; a 255-character string is cut to 254.
void appendChar(CountedString& text, char c);
// Joins the characters of both strings; what does not fit into 255 characters is dropped.
// Neither routine adds a terminator.
void appendCountedString(CountedString& destination, const CountedString& source);
void prependCountedString(CountedString& destination, const CountedString& source);

// Copies the characters and a NUL into destination, which holds length() + 1 bytes.
void countedToCString(const CountedString& source, char* destination);
// Takes at most the first 254 characters of source.
void cToCountedString(const char* source, CountedString& destination);

// Copies count bytes in ascending order; nothing when a pointer is null.
void copyBytes(void* destination, const void* source, uint32_t count);

// Characters before the NUL, at most 32767.
int16_t cStringLength(const char* text);
// Appends source while destination is shorter than 32767 characters and fits into capacity
// bytes with its terminator.
void appendCString(char* destination, int32_t capacity, const char* source);

// 'A'..'Z' to 'a'..'z'; every other byte unchanged.
char asciiLower(char c);

// Position of the first occurrence of needle in the first limit bytes of haystack, or -1. A
// limit of 255 or less ends the search at the first NUL (short texts); a larger limit searches
// through NUL bytes (raw data blocks).
int16_t findText(const void* haystack, const char* needle, bool ignoreCase, int32_t limit);
// Searches the string's characters; cuts a 255-character string to 254 and terminates it first.
int16_t findInCountedString(CountedString& text, const char* needle, bool ignoreCase);

// Reverses four bytes in place.
void reverseBytes4(void* bytes);
// The code of four characters, the first in the most significant byte.
uint32_t textToCode(const char* text);
// Writes "STR " and a NUL into a 5-byte buffer.
void stringTypeText(char* buffer);
