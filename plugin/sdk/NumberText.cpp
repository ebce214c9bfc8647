/*
 * Converts between doubles or int32 values and length-prefixed strings, whose byte 0 holds the
 * length and whose characters start at byte 1. numberToText rounds on the shortest decimal form of
 * a value, not on its binary value. The parsers rewrite the string they read: parseIntegerText
 * compacts it to its digits, and parseDecimalText splits it with splitAtDecimalSeparator before
 * reading both halves. substitutePlaceholders rebuilds the whole string for each placeholder it
 * replaces.
 */
#include "plugin/sdk/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// The decimal digits of a finite, non-negative value in its shortest form that reads back as the
// same double, as an integer part (at least "0") and fraction digits.
static void shortestDecimal(double magnitude, std::string& integerPart, std::string& fraction)
{
    char text[40];
    // Precision counts mantissa fraction digits, so at most 17 significant digits are tried; 0.1
    // stops at precision 0, because "1e-01" reads back as the same double.
    for (int precision = 0; precision <= 16; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision, magnitude);
        if (std::strtod(text, nullptr) == magnitude)
            break;
    }
    // text is d[.ddd]e[+-]xx
    std::string digits;
    const char* c = text;
    for (; *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9')
            digits.push_back(*c);
    const int exponent = std::atoi(c + 1);
    // Example: 1234.5 prints as "1.2345e+03", giving digits "12345" and exponent 3, so integer
    // "1234" and fraction "5"; 1e5 pads "1" to "100000".
    if (exponent >= 0) {
        const std::size_t integerDigits = std::size_t(exponent) + 1;
        if (digits.size() < integerDigits)
            digits.append(integerDigits - digits.size(), '0');
        integerPart = digits.substr(0, integerDigits);
        fraction = digits.substr(integerDigits);
    } else {
        integerPart = "0";
        fraction = std::string(std::size_t(-exponent - 1), '0') + digits;
    }
}

// Adds one to a run of decimal digits, growing it on a carry out of the first digit.
static void incrementDigits(std::string& digits)
{
    // Walks from the last digit, turning each 9 into 0 and carrying: "199" becomes "200", and "99"
    // falls through to "100".
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

void numberToText(double value, int16_t decimals, CountedString& destination)
{
    resetCountedString(destination);
    // Nothing sensible to show for infinities and NaN.
    if (!std::isfinite(value))
        return;
    const bool negative = value < 0;
    std::string integerPart, fraction;
    shortestDecimal(std::fabs(value), integerPart, fraction);

    // A decimals of 0 or below keeps no fraction digits, so 2.5 rounds to "3" and is written
    // "3.0".
    const std::size_t kept = decimals > 0 ? std::size_t(decimals) : 0;
    // Only the first dropped digit decides: 2.45 with one decimal has fraction "45" and gives 2.5.
    const bool roundUp = fraction.size() > kept && fraction[kept] >= '5';
    if (fraction.size() > kept)
        fraction.resize(kept);
    if (roundUp) {
        // A carry may cross into the integer part, so both parts are incremented as one run and
        // split again at the fraction's width: 9.96 with one decimal gives "99", then "100", and
        // is written 10.0.
        std::string all = integerPart + fraction;
        incrementDigits(all);
        integerPart = all.substr(0, all.size() - fraction.size());
        fraction = all.substr(all.size() - fraction.size());
    }
    const std::size_t firstDigit = integerPart.find_first_not_of('0');
    integerPart = firstDigit == std::string::npos ? "0" : integerPart.substr(firstDigit);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (fraction.empty())
        fraction = "0";

    std::string text = (negative ? "-" : "") + integerPart + "." + fraction;
    appendChars(destination, int16_t(text.size() < 255 ? text.size() : 255), 0, text.data());
}

void integerToText(int32_t value, CountedString& destination)
{
    resetCountedString(destination);
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    appendChars(destination, int16_t(n), 0, text);
}

int parseIntegerText(CountedString& text, int32_t* out)
{
    const int32_t length = text.bytes[0];
    if (length == 0)
        return parsedNothing;
    bool negative = false, invalid = false, trailing = false;
    int32_t digits = 0;
    // Leading blanks are skipped, and a blank after a digit switches to trailing mode, where only
    // blanks may follow; a '-' is taken once, before any digit.
    for (int32_t i = 1; i <= length; ++i) {
        const unsigned char c = text.bytes[i];
        if (trailing) {
            if (c == ' ')
                continue;
            invalid = true;
            break;
        }
        if (c >= '0' && c <= '9') {
            text.bytes[++digits] = c;  // digits gather at the front; i is never behind
            continue;
        }
        if (c == ' ') {
            trailing = digits > 0;
            continue;
        }
        if (c == '-' && digits == 0 && !negative) {
            negative = true;
            continue;
        }
        invalid = true;
        break;
    }
    // A '-' without digits passes this test and reads as negative with the value 0.
    if (digits == 0 && !negative)
        return parsedNothing;
    // A string of 255 digits keeps 254, so the terminator fits.
    if (digits > 254)
        digits = 254;
    text.bytes[0] = static_cast<unsigned char>(digits);
    text.bytes[digits + 1] = 0;
    if (invalid)
        return parsedNothing;

    int32_t value = 0;
    // Leading zeros count as digits, so "0000000001" already reads as 2147483647.
    if (digits > 9) {
        value = 2147483647;
    } else {
        for (int32_t i = 1; i <= digits; ++i)
            value = value * 10 + (text.bytes[i] - '0');
    }
    *out = negative ? -value : value;
    return negative ? parsedNegative : parsedNumber;
}

void splitAtDecimalSeparator(CountedString& fraction, CountedString& text)
{
    // The scan from the end finds the last separator: "1.25" leaves "1" in text and appends "25"
    // to fraction; without a separator neither string changes.
    const int32_t length = text.bytes[0];
    for (int32_t i = length; i >= 1; --i) {
        if (text.bytes[i] == '.' || text.bytes[i] == ',') {
            appendChars(fraction, int16_t(length - i), int16_t(i + 1), text.bytes);
            text.bytes[0] = static_cast<unsigned char>(i - 1);
            text.bytes[i] = 0;
            return;
        }
    }
}

int parseDecimalText(CountedString& text, double* out)
{
    CountedString fraction;
    resetCountedString(fraction);
    splitAtDecimalSeparator(fraction, text);
    int32_t whole = 0, part = 0;
    const int r1 = parseIntegerText(text, &whole);
    const int r2 = parseIntegerText(fraction, &part);
    int32_t places = fraction.bytes[0];
    if (r1 == parsedNothing && r2 == parsedNothing)
        return parsedNothing;
    // A long fraction counts with its first nine digits rather than as the integer ceiling.
    if (r2 != parsedNothing && places > 9) {
        part = 0;
        for (int32_t i = 1; i <= 9; ++i)
            part = part * 10 + (fraction.bytes[i] - '0');
        places = 9;
        if (r2 == parsedNegative)
            part = -part;
    }
    const double tail = part / powerOfTen(uint16_t(places));
    // The integer part's sign is checked as well as its value, because "-0.5" reads whole as 0: 0
    // - 0.5 gives -0.5.
    if (whole < 0 || r1 == parsedNegative || r2 == parsedNegative) {
        *out = whole - tail;
        return parsedNegative;
    }
    *out = whole + tail;
    return parsedNumber;
}

double powerOfTen(uint16_t n)
{
    double result = 1.0;
    for (uint16_t i = 0; i < n && std::isfinite(result); ++i)
        result *= 10.0;
    return result;
}

void substitutePlaceholders(CountedString& text, const CountedString* first, const CountedString* second)
{
    bool marker = false;
    int32_t i = 1;
    while (i <= text.bytes[0]) {
        const unsigned char c = text.bytes[i];
        // A '^' arms the marker, and any next character other than 0, 1 or 2 disarms it, so "^^1"
        // keeps the first '^' and replaces "^1".
        if (c == '^') {
            marker = true;
            ++i;
            continue;
        }
        if (marker && c >= '0' && c <= '2') {
            marker = false;
            const CountedString* replacement = c == '1' ? first : c == '2' ? second : nullptr;
            CountedString result;
            resetCountedString(result);
            // The new text is what precedes the '^' (i - 2 characters from 1), then the
            // replacement, then what follows the digit: "Error ^1" with first "x" becomes "Error
            // x".
            appendChars(result, int16_t(i - 2), 1, text.bytes);
            if (replacement)
                appendChars(result, replacement->bytes[0], 1, replacement->bytes);
            appendChars(result, int16_t(text.bytes[0] - i), int16_t(i + 1), text.bytes);
            text = result;
            continue;  // resume at the same position of the new text
        }
        marker = false;
        ++i;
    }
}

int16_t setErrorText(CountedString* errorText, const CountedString& message)
{
    if (errorText) {
        CountedString copy;
        resetCountedString(copy);
        appendChars(copy, message.bytes[0], 1, message.bytes);
        *errorText = copy;
    }
    return resultShowErrorText;
}
