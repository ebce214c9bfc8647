#include "scene/SceneNames.h"

#include "scene/Scene3D.h"
#include "scene/TextHelpers.h"

#include <cstring>

// "C" locale classes over 8-bit text; bytes from 0x80 up are none of them.
static bool isPrintable(char c)
{
    return c >= 0x20 && c <= 0x7E;
}

static bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

static bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void sanitizeName(char* name, std::size_t size)
{
    if (!name || size == 0)
        return;
    // A name without terminator inside its buffer counts up to the last byte, which the result's
    // terminator takes.
    std::size_t length = 0;
    while (length < size - 1 && name[length] != '\0')
        ++length;

    char* work = static_cast<char*>(checkedAlloc(length + 2));
    if (!work)
        return;

    std::size_t first = 0;
    while (first < length && (name[first] == ' ' || name[first] == '"'))
        ++first;
    std::size_t end = length;
    while (end > first) {
        const char c = name[end - 1];
        if (isPrintable(c) && !isWhiteSpace(c) && c != '"')
            break;
        --end;
    }

    std::size_t n = 0;
    if (end > first && isDigit(name[first]))
        work[n++] = 'N';
    for (std::size_t i = first; i < end; ++i) {
        const char c = name[i];
        work[n++] = (isLetter(c) || isDigit(c)) ? c : '_';
    }
    if (n > size - 1)
        n = size - 1;
    std::memcpy(name, work, n);
    name[n] = '\0';
    freeBlock(work);
}
