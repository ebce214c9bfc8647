/*
 * Checks the text helpers: splitToken, which cuts the leading token off a line in place, the trim
 * functions, and the wide and narrow string copies. Each case table gives the token, the return
 * value and the remaining line, so the separator rules can be read from the examples. Failing
 * copies are checked for what they leave behind: a source that does not fit clears the
 * destination, while a null side leaves it unchanged.
 */
#include "scene/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A host-style record: a pointer to the UTF-16 text first, more after it.
struct PathRecord {
    // The record's first member is the text pointer copyWideStringRef follows; the field after it
    // is not read by these tests.
    const char16_t* path;
    int other;
};

TEST(SplitToken, Examples)
{
    struct Case {
        const char* line;
        bool alsoWhiteSpace;
        char delimiter;
        const char* token;
        bool result;
        const char* rest;
    };
    // A run of separators after the token is consumed with it, so "1//3" leaves "3". A separator
    // at the very start gives an empty token and false, but its run is still removed, so "  a"
    // leaves "a". With alsoWhiteSpace false only the delimiter separates, so "5/ 6" leaves " 6"
    // and "a b" is one token. Bytes above 0x7F are never white space.
    const Case cases[] = {
        {"v 1.0 2.0", true, 0, "v", true, "1.0 2.0"},
        {"word  second", true, 0, "word", true, "second"},
        {"12", true, 0, "12", true, ""},
        {"5/ 6", false, '/', "5", true, " 6"},
        {"1//3", false, '/', "1", true, "3"},
        {"3/7/2", false, '/', "3", true, "7/2"},
        {"/7", false, '/', "", false, "7"},
        {"  a", true, 0, "", false, "a"},
        {"", true, 0, "", false, ""},
        {"a\tb", true, 0, "a", true, "b"},
        {"a \t\r\nb", true, 0, "a", true, "b"},
        {"a  ", true, 0, "a", true, ""},
        {"1/ 2", true, '/', "1", true, "2"},
        {"a b", false, '/', "a b", true, ""},
        {"caf\xE9 \xA0x", true, 0, "caf\xE9", true, "\xA0x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        char line[64];
        // The token buffer starts as "stale", so each row shows that the call overwrites it, with
        // an empty string when it returns false.
        char token[64] = "stale";
        std::strcpy(line, c.line);
        EXPECT_EQ(c.result, splitToken(line, token, sizeof token, c.alsoWhiteSpace, c.delimiter));
        EXPECT_STREQ(c.token, token);
        EXPECT_STREQ(c.rest, line);
    }
}

TEST(SplitToken, WalksALineToTheEnd)
{
    char line[] = "v 1.0 2.0";
    char token[16];
    const char* expected[] = {"v", "1.0", "2.0"};
    for (const char* e : expected) {
        ASSERT_TRUE(splitToken(line, token, sizeof token, true, 0));
        EXPECT_STREQ(e, token);
    }
    // Once the line is empty the call returns false, clears the token and leaves the line empty,
    // which ends a read loop.
    EXPECT_FALSE(splitToken(line, token, sizeof token, true, 0));
    EXPECT_STREQ("", token);
    EXPECT_STREQ("", line);
}

TEST(SplitToken, TokenLongerThanItsBufferIsConsumedEmpty)
{
    char line[] = "abcdef gh";
    char token[4] = "xyz";
    // A token needing more than sizeof token - 1 characters is dropped: the call returns false
    // with an empty token, but the line still moves past it, so a loop cannot stall. "abc" fits
    // the 4-byte buffer with its terminator.
    EXPECT_FALSE(splitToken(line, token, sizeof token, true, 0));
    EXPECT_STREQ("", token);
    EXPECT_STREQ("gh", line);

    char fits[] = "abc d";
    EXPECT_TRUE(splitToken(fits, token, sizeof token, true, 0));
    EXPECT_STREQ("abc", token);
}

TEST(SplitToken, NullArgumentsAreRefused)
{
    char token[8] = "x";
    // A null line clears the token; a null token leaves the line unchanged.
    EXPECT_FALSE(splitToken(nullptr, token, sizeof token, true, 0));
    EXPECT_STREQ("", token);
    char line[] = "a b";
    EXPECT_FALSE(splitToken(line, nullptr, 8, true, 0));
    EXPECT_STREQ("a b", line);
}

TEST(Trim, LeadingAndTrailing)
{
    struct Case {
        const char* text;
        const char* leading;
        const char* trailing;
    };
    // White space here is space, tab, CR, LF, VT and FF; the 0xA0 byte is kept at both ends.
    const Case cases[] = {
        {"  a b ", "a b ", "  a b"},
        {"\t\t\t", "", ""},
        {"", "", ""},
        {"x", "x", "x"},
        {"\r\n\v\fx\f\v\n\r", "x\f\v\n\r", "\r\n\v\fx"},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[32];
        std::strcpy(text, c.text);
        trimLeading(text);
        EXPECT_STREQ(c.leading, text);
        std::strcpy(text, c.text);
        trimTrailing(text);
        EXPECT_STREQ(c.trailing, text);
    }
    // Both trims accept null and do nothing.
    trimLeading(nullptr);
    trimTrailing(nullptr);
}

TEST(WideText, CopyThroughARecord)
{
    char16_t dest[16] = u"untouched";
    PathRecord record{u"C:\\obj\\a.vxo", 7};
    EXPECT_TRUE(copyWideStringRef(&record, dest, 16));
    EXPECT_EQ(std::u16string(u"C:\\obj\\a.vxo"), dest);

    PathRecord empty{nullptr, 0};
    // A record whose text pointer is null copies as an empty string and still succeeds, while a
    // null record fails and keeps the old contents.
    EXPECT_TRUE(copyWideStringRef(&empty, dest, 16));
    EXPECT_EQ(u'\0', dest[0]);

    std::memcpy(dest, u"kept", sizeof u"kept");
    EXPECT_FALSE(copyWideStringRef(nullptr, dest, 16));
    EXPECT_EQ(std::u16string(u"kept"), dest);
}

TEST(WideText, SourceThatDoesNotFitIsRefused)
{
    // One unit more than the destination's declared size stays unwritten.
    char16_t dest[6] = {u'x', u'x', u'x', u'x', u'x', u'#'};
    // The size counts the terminator, so five units plus the terminator need six and are refused;
    // a refused copy clears dest[0] and never touches dest[5].
    EXPECT_FALSE(copyWideString(u"abcde", dest, 5));
    EXPECT_EQ(u'\0', dest[0]);
    EXPECT_EQ(u'#', dest[5]);
    EXPECT_TRUE(copyWideString(u"abcd", dest, 5));
    EXPECT_EQ(std::u16string(u"abcd"), dest);
    EXPECT_EQ(u'#', dest[5]);

    PathRecord record{u"abcde", 0};
    EXPECT_FALSE(copyWideStringRef(&record, dest, 5));
    EXPECT_EQ(u'\0', dest[0]);

    char narrow[4] = "xy";
    EXPECT_FALSE(wideToNarrow(u"abcd", narrow, sizeof narrow));
    EXPECT_STREQ("", narrow);
    EXPECT_FALSE(narrowToWide("abcd", dest, 4));
    EXPECT_EQ(u'\0', dest[0]);
}

TEST(WideText, NullSidesChangeNothing)
{
    char16_t dest[4] = u"abc";
    // Unlike a source that does not fit, a null source or destination returns false without
    // clearing anything.
    EXPECT_FALSE(copyWideString(nullptr, dest, 4));
    EXPECT_EQ(std::u16string(u"abc"), dest);
    EXPECT_FALSE(copyWideString(u"a", nullptr, 4));
    char narrow[4] = "abc";
    EXPECT_FALSE(wideToNarrow(nullptr, narrow, sizeof narrow));
    EXPECT_STREQ("abc", narrow);
    EXPECT_FALSE(narrowToWide(nullptr, dest, 4));
    EXPECT_EQ(std::u16string(u"abc"), dest);
}

TEST(WideText, LengthAndConversions)
{
    EXPECT_EQ(0u, wideLength(nullptr));
    EXPECT_EQ(0u, wideLength(u""));
    // wideLength counts UTF-16 units, and null counts as 0.
    EXPECT_EQ(3u, wideLength(u"a\u00E9\u20AC"));

    char16_t wide[8];
    // Each narrow byte is read as unsigned and becomes the UTF-16 unit of the same value, so 0xFF
    // gives 0x00FF, not a sign-extended unit.
    ASSERT_TRUE(narrowToWide("a\xE9\xFF", wide, 8));
    EXPECT_EQ(u'a', wide[0]);
    EXPECT_EQ(char16_t(0x00E9), wide[1]);
    EXPECT_EQ(char16_t(0x00FF), wide[2]);
    EXPECT_EQ(u'\0', wide[3]);

    char narrow[8];
    // Narrowing keeps only the low byte of each unit, so 0x20AC comes out as 0xAC.
    ASSERT_TRUE(wideToNarrow(u"\u20ACz\u00E9", narrow, sizeof narrow));
    EXPECT_EQ(0xAC, static_cast<unsigned char>(narrow[0]));
    EXPECT_EQ('z', narrow[1]);
    EXPECT_EQ(0xE9, static_cast<unsigned char>(narrow[2]));
    EXPECT_EQ('\0', narrow[3]);
}

}  // namespace
