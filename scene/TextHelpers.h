// Small routines over zero-terminated text: UTF-16 copies and conversions,
// token splitting and trimming of 8-bit lines.
//
// None allocates. Every destination comes with its size in units, terminator
// included; a source that does not fit is refused: the destination is left
// empty and the result is false. Nothing is written past a destination.
#pragma once

#include <cstddef>

// Copies the UTF-16 string that the record's first field points to. Nothing
// happens when the record or the destination is null; a null string gives an
// empty destination.
bool copyWideStringRef(const void* record, char16_t* dest, std::size_t destSize);

// Copies a UTF-16 string; nothing happens when either side is null.
bool copyWideString(const char16_t* src, char16_t* dest, std::size_t destSize);

// Units before the terminator; 0 for null.
std::size_t wideLength(const char16_t* text);

// Keeps the low 8 bits of each unit.
bool wideToNarrow(const char16_t* src, char* dest, std::size_t destSize);

// Widens each byte as an unsigned value (0xE9 becomes U+00E9).
bool narrowToWide(const char* src, char16_t* dest, std::size_t destSize);

// Moves the first token of line into token. Tokens end at the delimiter
// (0 for none) or, when alsoWhiteSpace is set, at white space; the run of
// separators after a token goes with it, and the rest of the line moves to
// its start. Returns true when the token is not empty. A token longer than
// the token buffer is consumed but given back empty.
bool splitToken(char* line, char* token, std::size_t tokenSize, bool alsoWhiteSpace, char delimiter);

// The "C" locale's white space: space, tab, line feed, vertical tab, form
// feed, carriage return; bytes from 0x80 up never are.
bool isWhiteSpace(char c);

// Remove leading or trailing white space in place.
void trimLeading(char* text);
void trimTrailing(char* text);
