/*
 * Checks sanitizeName, which rewrites a NUL-terminated name in place within a given buffer size.
 * It drops leading spaces and quotes, trims trailing spaces, controls, quotes and high bytes,
 * turns other non-alphanumeric bytes into underscores, and puts an 'N' before a leading digit.
 * Further tests cover truncation, unterminated buffers, allocation failure and empty input.
 */
#include "scene/SceneNames.h"
#include "scene/Scene3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct NameCase {
    const char* in;
    const char* out;
};

TEST(SanitizeName, Cases)
{
    // The escape is split into two literals because a hex escape would otherwise take the
    // following 'b' as one of its digits.
    const NameCase cases[] = {
        {"\"3 d\"", "N3_d"},
        {"   ", ""},
        {"", ""},
        {"hello world", "hello_world"},
        {"  \"\"abc", "abc"},
        {"abc \t\r\n\"", "abc"},
        {"\tabc", "_abc"},
        {"a\xE9"
         "b\xE9\xFF",
         "a_b"},
        {"9", "N9"},
        {"007 bond", "N007_bond"},
        {"a-b.c/d", "a_b_c_d"},
        {" \" \"", ""},
        {"x\"y", "x_y"},
        {"Mesh_01", "Mesh_01"},
    };
    for (const NameCase& c : cases) {
        char name[kNameSize];
        std::strcpy(name, c.in);
        sanitizeName(name, sizeof name);
        EXPECT_STREQ(c.out, name) << "from \"" << c.in << "\"";
    }
}

TEST(SanitizeName, PrefixThatDoesNotFitCutsTheEnd)
{
    // The 'N' prefix needs five bytes here, so the last digit is cut to fit "N12" and its
    // terminator into four.
    char name[4] = "123";
    sanitizeName(name, sizeof name);
    EXPECT_STREQ("N12", name);

    // A full record name of 79 digits.
    char full[kNameSize];
    std::memset(full, '7', kNameSize - 1);
    full[kNameSize - 1] = '\0';
    sanitizeName(full, sizeof full);
    EXPECT_EQ('N', full[0]);
    EXPECT_EQ(kNameSize - 1, std::strlen(full));
}

TEST(SanitizeName, UnterminatedBufferStaysInside)
{
    char guarded[6] = {'a', 'b', 'c', 'd', 'X', 'Y'};
    // Only four bytes are passed, so the terminator lands at index 3 over 'd' and both guard bytes
    // stay as they were.
    sanitizeName(guarded, 4);
    EXPECT_STREQ("abc", guarded);
    EXPECT_EQ('X', guarded[4]);
    EXPECT_EQ('Y', guarded[5]);
}

TEST(SanitizeName, UnchangedWhenMemoryRunsOut)
{
    char name[kNameSize] = "\"3 d\"";
    // The first allocation fails and the name must come back untouched; the same call then
    // succeeds once injection is off.
    injectAllocFailures(0, 1);
    sanitizeName(name, sizeof name);
    injectAllocFailures(0, 0);
    EXPECT_STREQ("\"3 d\"", name);
    sanitizeName(name, sizeof name);
    EXPECT_STREQ("N3_d", name);
}

TEST(SanitizeName, NullOrEmptyBuffer)
{
    sanitizeName(nullptr, 10);
    char one = 'q';
    sanitizeName(&one, 0);
    EXPECT_EQ('q', one);
}

}  // namespace
