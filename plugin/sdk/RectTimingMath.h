#pragma once
// The host's 16-bit rectangles, a coarse tick counter, a random number, a 16.16 fixed-point
// ratio, and two accessors of the dialog objects.

#include "platform/win32.h"
#include "plugin/HostRecords.h"

#include <cstdint>

// top, left, bottom, right; covers rows top to bottom - 1 and columns left to right - 1.
typedef HostRect16 Rect16;

// Each is false, writing nothing, for a null rectangle.
bool setRect16(Rect16* rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
bool offsetRect16(Rect16* rect, int16_t vertical, int16_t horizontal);
// Negative insets enlarge; the result is not normalised.
bool insetRect16(Rect16* rect, int16_t vertical, int16_t horizontal);
// point: row in the low 16 bits, column in the high 16 bits, both signed.
bool pointInRect16(const Rect16* rect, int32_t point);

// Ticks of about 1/60 second: the tick count's milliseconds divided by 17.
uint32_t tickCount60();
// The standard library's rand(), never seeded here.
int randomNumber();
// numerator / denominator in 16.16 fixed point, truncated toward zero; a zero denominator gives
// 2147483647 for numerator >= 0 and -2147483647 otherwise; a quotient beyond 32 bits saturates.
int32_t fixedRatio(int16_t numerator, int16_t denominator);

class PIDialog;

// Stores window in the dialog object GenericProc is serving; nothing without one.
void setCurrentDialogWindow(HWND window);
int32_t getDialogId(const PIDialog* dialog);
