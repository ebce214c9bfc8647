/*
 * Small helpers for the host's 16-bit rectangles, a coarse tick, a random number and a 16.16
 * ratio. The rectangle writers reject a null rectangle and wrap each coordinate to 16 bits rather
 * than saturating.
 */
#include "plugin/sdk/RectTimingMath.h"

#include "platform/win32.h"
#include "plugin/sdk/PIDialog.h"

#include <cstdlib>

bool setRect16(Rect16* rect, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (!rect)
        return false;
    rect->top = top;
    rect->left = left;
    rect->bottom = bottom;
    rect->right = right;
    return true;
}

// 16-bit wrap-around sum.
static int16_t add16(int16_t a, int32_t b)
{
    // Adds in 32 bits and keeps the low 16 bits, so add16(32767, 1) gives -32768.
    return int16_t(uint16_t(uint32_t(a) + uint32_t(b)));
}

bool offsetRect16(Rect16* rect, int16_t vertical, int16_t horizontal)
{
    if (!rect)
        return false;
    rect->top = add16(rect->top, vertical);
    rect->bottom = add16(rect->bottom, vertical);
    rect->left = add16(rect->left, horizontal);
    rect->right = add16(rect->right, horizontal);
    return true;
}

bool insetRect16(Rect16* rect, int16_t vertical, int16_t horizontal)
{
    if (!rect)
        return false;
    rect->top = add16(rect->top, vertical);
    // The inset is widened before it is negated, so an inset of -32768 becomes 32768 and then
    // wraps. An inset of 2 on rows 0 to 10 gives rows 2 to 8.
    rect->bottom = add16(rect->bottom, -int32_t(vertical));
    rect->left = add16(rect->left, horizontal);
    rect->right = add16(rect->right, -int32_t(horizontal));
    return true;
}

bool pointInRect16(const Rect16* rect, int32_t point)
{
    const int16_t row = int16_t(uint16_t(uint32_t(point) & 0xFFFF));
    // Point 0x00050003 gives row 3 and column 5.
    const int16_t column = int16_t(uint16_t(uint32_t(point) >> 16));
    return rect->top <= row && row < rect->bottom && rect->left <= column && column < rect->right;
}

uint32_t tickCount60()
{
    return uint32_t(GetTickCount()) / 17u;
}

int randomNumber()
{
    return std::rand();
}

int32_t fixedRatio(int16_t numerator, int16_t denominator)
{
    if (denominator == 0)
        return numerator >= 0 ? INT32_MAX : -INT32_MAX;
    // 65536 is 1.0 in 16.16, so 1/2 gives 32768. Only the positive side can overflow: -32768 / -1
    // gives 2147483648, which the next test clamps.
    const int64_t quotient = (int64_t(numerator) * 65536) / denominator;
    if (quotient > INT32_MAX)
        return INT32_MAX;
    return int32_t(quotient);
}

void setCurrentDialogWindow(HWND window)
{
    if (currentDialog)
        currentDialog->window = window;
}

int32_t getDialogId(const PIDialog* dialog)
{
    return dialog->dialogId;
}
