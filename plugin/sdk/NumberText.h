#pragma once
// Numbers as text and back on length-prefixed strings, the placeholders ^0, ^1 and ^2 of the
// library's message texts, and the error text handed to the host.

#include "plugin/sdk/CountedString.h"

#include <cstdint>

// The module's error whose text it has placed in the host's error-text buffer.
constexpr int16_t resultShowErrorText = -30904;

// What the parsers found.
enum ParsedNumber { parsedNothing = 0, parsedNumber = 1, parsedNegative = 2 };

// value with at most `decimals` decimals (1 or more), rounded half up on its shortest decimal
// form; trailing zeros are dropped but one decimal digit is always written: 3.0, 2.5, -0.5.
void numberToText(double value, int16_t decimals, CountedString& destination);
void integerToText(int32_t value, CountedString& destination);

// Reads a signed integer framed by blanks. The text is rewritten to hold only the digits that
// were collected. More than 9 digits read as 2147483647. Returns a ParsedNumber; out is
// written only for a number.
int parseIntegerText(CountedString& text, int32_t* out);
// Reads a decimal number whose separator is the last "." or ","; the text keeps the integer
// part. Returns a ParsedNumber; out is written only for a number.
int parseDecimalText(CountedString& text, double* out);
// Moves what follows the last "." or "," of text to the end of fraction and cuts text before it.
void splitAtDecimalSeparator(CountedString& fraction, CountedString& text);
double powerOfTen(uint16_t n);

// Replaces ^1 by first and ^2 by second (null counts as empty), ^0 by nothing; the result is
// cut at 254 characters.
void substitutePlaceholders(CountedString& text, const CountedString* first, const CountedString* second);

// Copies message into the host's error-text buffer when there is one; always
// resultShowErrorText.
int16_t setErrorText(CountedString* errorText, const CountedString& message);
