// Length-prefixed strings: appends capped at 254 characters, joins that never overrun the
// buffer, zero-terminated text, searches and four-character codes.
#include <gtest/gtest.h>

#include "plugin/sdk/CountedString.h"
#include "tests/sdkutil/SdkTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

// Each case sets a length byte over 'x' filler and appends count characters from source. The text
// is capped at 254 and must be followed by a 0, written over the filler. A negative count adds
// nothing.
TEST(CountedString, AppendCharsCapsAt254AndTerminates)
{
    struct Case {
        size_t initial;
        int16_t count;
        size_t expectedLength;
    };
    const Case cases[] = {
        {250, 10, 254},                 // only the first 4 fit
        {0, 10, 10},    {255, 0, 254},  // even an empty append cuts a full string
        {254, 1, 254},  {3, 0, 3},     {3, -5, 3},
    };
    const std::string source = "0123456789";
    for (const Case& c : cases) {
        CountedString s;
        resetCountedString(s);
        std::memset(s.bytes + 1, 'x', 255);
        s.bytes[0] = uint8_t(c.initial);
        appendChars(s, c.count, 0, source.data());
        EXPECT_EQ(s.length(), c.expectedLength) << c.initial << " + " << c.count;
        EXPECT_EQ(s.bytes[s.length() + 1], 0) << c.initial << " + " << c.count;
        // The first appended character lands right after the old text.
        if (c.count > 0 && c.initial < 254) {
            EXPECT_EQ(s.bytes[c.initial + 1], '0');
        }
    }
    CountedString s = countedOf(std::string(250, 'a'));
    appendChars(s, 10, 0, source.data());
    EXPECT_EQ(textOf(s), std::string(250, 'a') + "0123");
    EXPECT_EQ(s.bytes[255], 0);
}

TEST(CountedString, AppendFromAFullCountedSourceSkipsItsLengthByte)
{
    CountedString full;
    full.bytes[0] = 255;
    std::memset(full.bytes + 1, 'z', 255);
    CountedString s;
    resetCountedString(s);
    // Offset 1 skips the source's length byte. Its 255 characters are then cut to the 254 that
    // fit.
    appendChars(s, full.length(), 1, full.bytes);
    EXPECT_EQ(textOf(s), std::string(254, 'z'));
}

TEST(CountedString, AppendCharStopsAt254)
{
    CountedString s = countedOf("ab");
    appendChar(s, 'c');
    EXPECT_EQ(textOf(s), "abc");
    EXPECT_EQ(s.bytes[4], 0);

    // appendChar on a 255-length string cuts it to 254 without adding anything. At 254, there is
    // no room left either.
    CountedString full;
    full.bytes[0] = 255;
    std::memset(full.bytes + 1, 'q', 255);
    appendChar(full, 'n');
    EXPECT_EQ(textOf(full), std::string(254, 'q'));

    CountedString at254 = countedOf(std::string(254, 'q'));
    appendChar(at254, 'n');
    EXPECT_EQ(textOf(at254), std::string(254, 'q'));
}

// Joins cap at 255, one more than appends. 200 + 100 keeps 55 of the 'o's. Prepending 100 to 200
// keeps the first 155 of the old text.
TEST(CountedString, JoinsKeepWithinTheBuffer)
{
    CountedString a = countedOf("head"), b = countedOf("tail");
    appendCountedString(a, b);
    EXPECT_EQ(textOf(a), "headtail");
    CountedString c = countedOf("head");
    prependCountedString(b, c);
    EXPECT_EQ(textOf(b), "headtail");

    // A join past 255 characters keeps what fits instead of writing past the buffer.
    CountedString big = countedOf(std::string(200, 'b')), other = countedOf(std::string(100, 'o'));
    appendCountedString(big, other);
    EXPECT_EQ(big.length(), 255);
    EXPECT_EQ(std::string(big.chars(), 255), std::string(200, 'b') + std::string(55, 'o'));
    CountedString front = countedOf(std::string(100, 'f')), rest = countedOf(std::string(200, 'r'));
    prependCountedString(rest, front);
    EXPECT_EQ(rest.length(), 255);
    EXPECT_EQ(std::string(rest.chars(), 255), std::string(100, 'f') + std::string(155, 'r'));

    // A string prepended to itself.
    CountedString self = countedOf("ab");
    // The source is the destination itself, and the result must still hold both copies.
    prependCountedString(self, self);
    EXPECT_EQ(std::string(self.chars(), self.length()), "abab");
}

TEST(CountedString, ZeroTerminatedConversions)
{
    CountedString s = countedOf("text");
    char out[5];
    std::memset(out, 'x', sizeof out);
    // out has room for 4 characters and the terminator. Its 'x' fill proves the terminator is
    // written.
    countedToCString(s, out);
    EXPECT_STREQ(out, "text");

    CountedString back;
    cToCountedString("hello", back);
    EXPECT_EQ(textOf(back), "hello");
    // The terminator sits after the length byte and 5 characters.
    EXPECT_EQ(back.bytes[6], 0);

    // A longer text is cut at 254 characters.
    const std::string longText(1000, 'L');
    cToCountedString(longText.c_str(), back);
    EXPECT_EQ(textOf(back), std::string(254, 'L'));
}

// cStringLength stops at 32767 when no NUL appears within that range. appendCString counts the
// terminator in the buffer size, so 8 bytes hold 7 characters.
TEST(CountedString, CStringLengthAndAppend)
{
    std::vector<char> noNul(40000, 'a');
    EXPECT_EQ(cStringLength(noNul.data()), 32767);
    EXPECT_EQ(cStringLength(""), 0);
    EXPECT_EQ(cStringLength("abc"), 3);

    char buffer[8] = "ab";
    appendCString(buffer, sizeof buffer, "cdefghijk");
    EXPECT_STREQ(buffer, "abcdefg");  // stops where the buffer ends
    char roomy[16] = "ab";
    appendCString(roomy, sizeof roomy, "cd");
    EXPECT_STREQ(roomy, "abcd");

    std::vector<char> huge(40000, 'h');
    huge[32767] = 0;
    appendCString(huge.data(), int32_t(huge.size()), "more");
    // Already at 32767 characters, nothing is appended and the byte after the terminator is not
    // touched.
    EXPECT_EQ(huge[32767], 0);  // a 32767-character text only gets its terminator
    EXPECT_EQ(huge[32768], 'h');
}

// A null destination, a null source or a zero count copies nothing.
TEST(CountedString, CopyBytes)
{
    char to[4] = {'w', 'x', 'y', 'z'};
    copyBytes(to, "ab", 2);
    EXPECT_EQ(std::string(to, 4), "abyz");
    copyBytes(nullptr, "ab", 2);
    copyBytes(to, nullptr, 2);
    copyBytes(to, "qq", 0);
    EXPECT_EQ(std::string(to, 4), "abyz");
}

// Returns the match index or -1. A limit up to 255 stops at the first NUL. From 256 on, NULs are
// searched through. "FileVersion" fills 0 to 10 with its NUL at 11, so "Name" starts at 12. An
// empty needle gives -1. A match must end within the limit.
TEST(CountedString, FindText)
{
    struct Case {
        std::string haystack;
        const char* needle;
        bool ignoreCase;
        int32_t limit;
        int16_t expected;
    };
    std::string block = std::string("FileVersion\0Name\0", 17);
    block.resize(300, '\0');
    const Case cases[] = {
        {block, "Name", false, 18, -1},  // a short limit ends at the first NUL
        {block, "Name", false, 300, 12},
        {block, "Name", false, 255, -1},  // 255 is still a short text's limit
        {block, "Name", false, 256, 12},  // from 256 on NUL bytes are searched through
        {"xaab", "AB", true, 4, 2},
        {"xaab", "AB", false, 4, -1},
        {"InInternalName", "InternalName", false, 14, 2},
        {"abc", "", false, 3, -1},
        {"abcdef", "def", false, 5, -1},  // the match would end past the limit
        {"abcdef", "def", false, 6, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findText(c.haystack.data(), c.needle, c.ignoreCase, c.limit), c.expected)
            << c.needle << " limit " << c.limit;
}

// A 255-length string is cut to 254 and terminated in place, so the search itself changes it and
// drops the 'Z'.
TEST(CountedString, FindInCountedStringCutsAFullString)
{
    CountedString s = countedOf("Kalvex Elements");
    EXPECT_EQ(findInCountedString(s, "elements", true), 7);
    EXPECT_EQ(findInCountedString(s, "elements", false), -1);

    CountedString full;
    full.bytes[0] = 255;
    std::memset(full.bytes + 1, 'a', 255);
    full.bytes[255] = 'Z';
    EXPECT_EQ(findInCountedString(full, "Z", false), -1);  // the 255th character is cut
    EXPECT_EQ(full.length(), 254);
    EXPECT_EQ(full.bytes[255], 0);
}

// textToCode puts the first byte in the highest position, and 0x80 does not sign-extend.
// asciiLower changes only 'A' to 'Z'. The type text is four characters ending in a space, plus its
// terminator.
TEST(CountedString, CodesAndCase)
{
    const char bytes[4] = {0x41, char(0x80), 0x42, 0x43};
    EXPECT_EQ(textToCode(bytes), 0x41804243u);
    char reversed[4] = {1, 2, 3, 4};
    reverseBytes4(reversed);
    EXPECT_EQ(std::string(reversed, 4), std::string("\4\3\2\1", 4));
    char type[5];
    stringTypeText(type);
    EXPECT_STREQ(type, "STR ");
    EXPECT_EQ(asciiLower('Q'), 'q');
    EXPECT_EQ(asciiLower('q'), 'q');
    EXPECT_EQ(asciiLower('['), '[');
    EXPECT_EQ(asciiLower(char(0xC4)), char(0xC4));
}
