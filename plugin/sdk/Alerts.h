#pragma once
// Warning alerts built from the module's string table, a running result that keeps the first
// failure, and small file helpers that answer in result codes.

#include "platform/win32.h"
#include "plugin/sdk/CountedString.h"

#include <cstdint>

constexpr int16_t resultReadError = -19;   // a read failed or came short
constexpr int16_t resultWriteError = -20;  // a write failed or came short, a seek missed

// Message numbers of the module's string table.
constexpr int16_t stringIntegerOutOfRange = 16990;  // ^1 minimum, ^2 maximum
constexpr int16_t stringDecimalOutOfRange = 16991;  // ^1 minimum, ^2 maximum
constexpr int16_t stringHostVersionNeeded = 16992;  // ^1 the host version needed
constexpr int16_t stringHostTooNew = 16993;

// Shows message stringNumber (an empty one for 0 or less) with ^1 replaced by first, without an
// owner window. Returns the button pressed, 0 when no box could be shown.
uint16_t showAlert(int16_t stringNumber, const CountedString* first);
// As showAlert, owned by owner and with ^2 replaced by second; shows nothing and returns 0 when
// show is 0.
uint16_t showOwnedAlert(HWND owner, int16_t show, int16_t stringNumber, const CountedString* first,
                        const CountedString* second);

// True for a result of 0; otherwise the running result takes it unless it already holds a failure.
bool keepFirstError(int16_t result, int16_t& runningResult);
// True when ok; otherwise the running result becomes the user-cancelled code unless it already
// holds a failure.
bool keepUserCancel(bool ok, int16_t& runningResult);

// count is the number of bytes to move and receives the number moved.
int16_t readFromFile(HANDLE file, void* buffer, int32_t& count);
int16_t writeToFile(HANDLE file, const void* buffer, int32_t& count);
// origin is the move method (0 start, 1 current, 2 end); 0 only when the new position is offset.
int16_t setFilePosition(HANDLE file, int16_t origin, int32_t offset);
