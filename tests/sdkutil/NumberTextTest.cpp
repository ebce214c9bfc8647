// Number text, number parsing and placeholder substitution.
#include <gtest/gtest.h>

#include "plugin/sdk/NumberText.h"
#include "tests/sdkutil/SdkTestSupport.h"

#include <cmath>
#include <limits>

TEST(NumberText, NumberToText)
{
    struct Case {
        double value;
        int16_t decimals;
        const char* expected;
    };
    const Case cases[] = {
        {-0.5, 1, "-0.5"},
        {2.5, 1, "2.5"},
        {1.25, 2, "1.25"},
        {4.0, 1, "4.0"},
        {3.0, 1, "3.0"},
        {2.50, 2, "2.5"},
        {0.1, 3, "0.1"},
        {2.502, 3, "2.502"},
        {12.345, 2, "12.35"},
        {0.95, 1, "1.0"},
        {9.96, 1, "10.0"},
        {-0.04, 1, "-0.0"},
        {1234567.0, 1, "1234567.0"},
        {-7.25, 1, "-7.3"},
        {0.0, 2, "0.0"},
        {5.0, 0, "5.0"},
        {2147483647.0, 1, "2147483647.0"},
    };
    for (const Case& c : cases) {
        CountedString text;
        numberToText(c.value, c.decimals, text);
        EXPECT_EQ(textOf(text), c.expected) << c.value << " with " << c.decimals;
        // Every result must leave a zero byte right after its last character, so the counted text
        // also reads as a C string.
        EXPECT_EQ(text.bytes[text.length() + 1], 0);
    }
}

TEST(NumberText, NumberToTextOfHugeValuesStaysWithinTheString)
{
    CountedString text;
    // Written out in full, -1e300 needs more than 300 characters; the expectations require the
    // text to be cut to 254 characters, with the sign and leading digit kept and a zero at index
    // 255.
    numberToText(-1e300, 2, text);
    EXPECT_EQ(text.length(), 254);
    EXPECT_EQ(text.bytes[1], '-');
    EXPECT_EQ(text.bytes[2], '1');
    EXPECT_EQ(text.bytes[255], 0);
}

TEST(NumberText, NumberToTextOfNonFiniteValuesIsEmpty)
{
    for (double value :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        // Starting from "old" shows that a non-finite value clears the text instead of leaving the
        // earlier contents.
        CountedString text = countedOf("old");
        numberToText(value, 2, text);
        EXPECT_EQ(text.length(), 0);
    }
}

TEST(NumberText, IntegerToText)
{
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {42, "42"}, {-42, "-42"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
    for (const auto& c : cases) {
        // "previous" is longer than every expected result, so a stale tail left behind by a
        // shorter number would show in the comparison.
        CountedString text = countedOf("previous");
        integerToText(c.first, text);
        EXPECT_EQ(textOf(text), c.second);
    }
}

TEST(NumberText, ParseIntegerText)
{
    struct Case {
        std::string text;
        int expected;
        int32_t value;  // when a number
        std::string textAfter;
    };
    // Besides the result code, parsing rewrites the text to the digits it kept. Spaces and the
    // minus are dropped ("  -42 " becomes "42"), and spaces after a minus are allowed ("- 5"). Ten
    // or more digits clamp to 2147483647 even when the value is small ("0000000000123"), so the
    // clamp depends on the digit count, not the value. A negative overflow gives -2147483647, not
    // INT32_MIN.
    const Case cases[] = {
        {"  -42 ", parsedNegative, -42, "42"},
        {"12a", parsedNothing, 0, "12"},
        {"-", parsedNegative, 0, ""},
        {"0000000000123", parsedNumber, 2147483647, "0000000000123"},
        {"123456789", parsedNumber, 123456789, "123456789"},
        {"1000000000", parsedNumber, 2147483647, "1000000000"},  // ten digits are past the ceiling
        {"-1000000000", parsedNegative, -2147483647, "1000000000"},
        {"", parsedNothing, 0, ""},
        {"abc", parsedNothing, 0, "abc"},  // no digit and no minus: left as it was
        {"1 2", parsedNothing, 0, "1"},
        {"--1", parsedNothing, 0, ""},
        {"1-", parsedNothing, 0, "1"},
        {"  7", parsedNumber, 7, "7"},
        {"- 5", parsedNegative, -5, "5"},
    };
    for (const Case& c : cases) {
        CountedString text = countedOf(c.text);
        // The -999 sentinel shows whether the out value was written; when the result is
        // parsedNothing it must stay untouched.
        int32_t out = -999;
        EXPECT_EQ(parseIntegerText(text, &out), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(out, c.expected == parsedNothing ? -999 : c.value) << '"' << c.text << '"';
        EXPECT_EQ(textOf(text), c.textAfter) << '"' << c.text << '"';
        EXPECT_EQ(text.bytes[text.length() + 1], 0);
    }
}

TEST(NumberText, ParseIntegerTextOf255DigitsKeepsTheTerminatorInside)
{
    CountedString text;
    // Byte 0 holds the length, so 255 fills the count with nines; the parse is expected to shorten
    // the text to 254 characters so that index 255 can hold the terminator.
    text.bytes[0] = 255;
    for (int i = 1; i <= 255; ++i)
        text.bytes[i] = '9';
    int32_t out = 0;
    EXPECT_EQ(parseIntegerText(text, &out), parsedNumber);
    EXPECT_EQ(out, 2147483647);
    EXPECT_EQ(text.length(), 254);
    EXPECT_EQ(text.bytes[255], 0);
}

TEST(NumberText, ParseDecimalText)
{
    struct Case {
        std::string text;
        int expected;
        double value;
    };
    // A comma and a dot both act as the separator. In "1,000.5" the expected value is 0.5, so the
    // part before the last separator is not read as 1000. Only the first nine fraction digits
    // count.
    const Case cases[] = {
        {"3,25", parsedNumber, 3.25},
        {"3.25", parsedNumber, 3.25},
        {"1.", parsedNumber, 1.0},
        {".5", parsedNumber, 0.5},
        {"-.5", parsedNegative, -0.5},
        {"1,000.5", parsedNumber, 0.5},
        {"-3.25", parsedNegative, -3.25},
        {"abc", parsedNothing, 0},
        {"", parsedNothing, 0},
        {"42", parsedNumber, 42.0},
        // A long fraction counts with its first nine digits.
        {"0.123456789123", parsedNumber, 0.123456789},
    };
    for (const Case& c : cases) {
        CountedString text = countedOf(c.text);
        double out = -999.0;
        EXPECT_EQ(parseDecimalText(text, &out), c.expected) << '"' << c.text << '"';
        if (c.expected == parsedNothing)
            EXPECT_EQ(out, -999.0);
        else
            EXPECT_DOUBLE_EQ(out, c.value) << '"' << c.text << '"';
    }
}

TEST(NumberText, SplitAtDecimalSeparator)
{
    // The split happens at the last separator (the comma in "1.2,34"): the digits after it are
    // appended to the fraction ("x" becomes "x34"), and a zero is written where the comma stood,
    // at index 4.
    CountedString fraction = countedOf("x"), text = countedOf("1.2,34");
    splitAtDecimalSeparator(fraction, text);
    EXPECT_EQ(textOf(fraction), "x34");
    EXPECT_EQ(textOf(text), "1.2");
    EXPECT_EQ(text.bytes[4], 0);

    // With no separator, the text stays whole and the fraction stays empty.
    CountedString none = countedOf("1234"), empty;
    resetCountedString(empty);
    splitAtDecimalSeparator(empty, none);
    EXPECT_EQ(textOf(none), "1234");
    EXPECT_EQ(empty.length(), 0);
}

TEST(NumberText, PowerOfTen)
{
    EXPECT_EQ(powerOfTen(0), 1.0);
    EXPECT_EQ(powerOfTen(3), 1000.0);
    // 10 raised to 65535 is past the range of double, so the result is infinity instead of a
    // wrapped or clamped value.
    EXPECT_TRUE(std::isinf(powerOfTen(65535)));
}

TEST(NumberText, SubstitutePlaceholders)
{
    struct Case {
        std::string text;
        const char* first;  // null: no text
        const char* second;
        std::string expected;
    };
    // A caret not followed by 1 or 2 stays as it is ("^^1" keeps the first caret; "^3 ^" is
    // unchanged), "^0" is removed, a null replacement counts as empty, and each occurrence of a
    // placeholder is replaced.
    const Case cases[] = {
        {"between ^1 and ^2.", "1", "10", "between 1 and 10."},
        {"^1^2", "", "x", "^2"},  // the caret after an empty substitution is skipped
        {"^^1", "a", nullptr, "^a"},
        {"ref ^0.", "a", "b", "ref ."},
        {"^3 ^", "a", "b", "^3 ^"},
        {"^1", nullptr, nullptr, ""},
        {"^2^1", "one", "two", "twoone"},
        {"a^1^1", "xy", nullptr, "axyxy"},
    };
    for (const Case& c : cases) {
        CountedString text = countedOf(c.text);
        // A null in a case passes nullptr instead of an empty string, so both forms of "no text"
        // are exercised.
        CountedString first = countedOf(c.first ? c.first : ""), second = countedOf(c.second ? c.second : "");
        substitutePlaceholders(text, c.first ? &first : nullptr, c.second ? &second : nullptr);
        EXPECT_EQ(textOf(text), c.expected) << c.text;
    }
}

TEST(NumberText, SubstitutionsThatGrowAreCutAndEnd)
{
    // A replacement that carries its own placeholder keeps growing the text until the cap.
    CountedString text = countedOf("^1");
    // "a^1" reinserts its own placeholder, so the test checks only the cap and the terminator, not
    // the exact result.
    CountedString first = countedOf("a^1");
    substitutePlaceholders(text, &first, nullptr);
    EXPECT_LE(text.length(), 254);
    EXPECT_EQ(text.bytes[text.length() + 1], 0);

    // 250 dots leave room for only 4 of the word's 10 characters before the 254-character cap.
    CountedString longText = countedOf(std::string(250, '.') + "^1");
    CountedString word = countedOf("0123456789");
    substitutePlaceholders(longText, &word, nullptr);
    EXPECT_EQ(textOf(longText), std::string(250, '.') + "0123");
}

TEST(NumberText, SetErrorText)
{
    CountedString message = countedOf("went wrong");
    CountedString buffer = countedOf("old");
    // The return value is -30904 whether or not a buffer is given; with a buffer, the message
    // replaces "old".
    EXPECT_EQ(setErrorText(&buffer, message), -30904);
    EXPECT_EQ(textOf(buffer), "went wrong");
    EXPECT_EQ(setErrorText(nullptr, message), -30904);
}
