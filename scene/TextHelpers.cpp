/*
 * Character classing, UTF-16 copies and conversions, and in-place editing of 8-bit lines. Every
 * copy and conversion goes through copyConverted: it measures the source first and refuses a
 * source that does not fit before writing anything but an empty terminator, while a small per-unit
 * function chooses what each unit becomes. splitToken, trimLeading and trimTrailing change the
 * caller's buffer in place; they move the kept text, terminator included, with memmove.
 */
#include "scene/TextHelpers.h"

#include <cstring>

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

template <class Unit>
static std::size_t unitLength(const Unit* text)
{
    // The caller must pass a non-null pointer; the length is counted in units, not bytes.
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// Copies src with its terminator through convert when it fits destSize units.
template <class Src, class Dst, class Convert>
static bool copyConverted(const Src* src, Dst* dest, std::size_t destSize, Convert convert)
{
    if (!src || !dest || destSize == 0)
        return false;
    const std::size_t n = unitLength(src);
    // The terminator needs one more unit: "abc" (n = 3) fits a destSize of 4 but is refused at 3.
    if (n >= destSize) {
        dest[0] = 0;
        return false;
    }
    // Copies up to and including index n, so the terminator also goes through convert; each of the
    // three converters maps 0 to 0.
    for (std::size_t i = 0; i <= n; ++i)
        dest[i] = convert(src[i]);
    return true;
}

static char16_t sameUnit(char16_t unit)
{
    return unit;
}

static char lowByte(char16_t unit)
{
    // Keeps only the low byte: U+00E9 becomes 0xE9 and U+20AC becomes 0xAC.
    return static_cast<char>(static_cast<unsigned char>(unit & 0xFF));
}

static char16_t widenByte(char byte)
{
    return static_cast<char16_t>(static_cast<unsigned char>(byte));
}

bool copyWideStringRef(const void* record, char16_t* dest, std::size_t destSize)
{
    if (!record || !dest || destSize == 0)
        return false;
    const char16_t* text;
    // memcpy reads the pointer's bytes, so the record need not be aligned for a pointer.
    std::memcpy(&text, record, sizeof text);
    // Unlike copyWideString, which refuses a null source, a null pointer in the record counts as
    // success.
    if (!text) {
        dest[0] = 0;
        return true;
    }
    return copyConverted(text, dest, destSize, sameUnit);
}

bool copyWideString(const char16_t* src, char16_t* dest, std::size_t destSize)
{
    return copyConverted(src, dest, destSize, sameUnit);
}

std::size_t wideLength(const char16_t* text)
{
    return text ? unitLength(text) : 0;
}

bool wideToNarrow(const char16_t* src, char* dest, std::size_t destSize)
{
    return copyConverted(src, dest, destSize, lowByte);
}

bool narrowToWide(const char* src, char16_t* dest, std::size_t destSize)
{
    return copyConverted(src, dest, destSize, widenByte);
}

static bool isSeparator(char c, bool alsoWhiteSpace, char delimiter)
{
    // '\0' is never a separator, so a delimiter of 0 matches nothing and scans stop at the end of
    // the text.
    return c != '\0' && (c == delimiter || (alsoWhiteSpace && isWhiteSpace(c)));
}

bool splitToken(char* line, char* token, std::size_t tokenSize, bool alsoWhiteSpace, char delimiter)
{
    if (!token || tokenSize == 0)
        return false;
    token[0] = '\0';
    if (!line || line[0] == '\0')
        return false;

    std::size_t end = 0;
    while (line[end] != '\0' && !isSeparator(line[end], alsoWhiteSpace, delimiter))
        ++end;
    // With tokenSize 4 and "hello world", end is 5: the token stays empty from the earlier write,
    // yet "hello " is still consumed, leaving "world".
    if (end < tokenSize) {
        std::memcpy(token, line, end);
        token[end] = '\0';
    }

    std::size_t rest = end;
    // This stops at the terminator because isSeparator rejects '\0'.
    while (isSeparator(line[rest], alsoWhiteSpace, delimiter))
        ++rest;
    std::memmove(line, line + rest, std::strlen(line + rest) + 1);
    // A line that starts with a separator gives an empty token and false, but its leading
    // separators are still removed, so the next call returns the following token.
    return token[0] != '\0';
}

void trimLeading(char* text)
{
    if (!text)
        return;
    std::size_t first = 0;
    while (isWhiteSpace(text[first]))
        ++first;
    if (first > 0)
        std::memmove(text, text + first, std::strlen(text + first) + 1);
}

void trimTrailing(char* text)
{
    if (!text)
        return;
    std::size_t n = std::strlen(text);
    while (n > 0 && isWhiteSpace(text[n - 1]))
        --n;
    // n never exceeds the length, so this write stays inside the string.
    text[n] = '\0';
}
