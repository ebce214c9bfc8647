// Rectangles, ticks, random numbers and fixed-point ratios.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "plugin/sdk/PIDialog.h"
#include "plugin/sdk/RectTimingMath.h"

#include <cstdlib>

namespace {

// The column goes in the high 16 bits and the row in the low 16 (row 9, column 19 gives
// 0x00130009). Casting through uint16_t keeps a negative row from sign-extending into the column
// half: row -1 gives 0x0000FFFF.
int32_t packPoint(int16_t row, int16_t column)
{
    return int32_t((uint32_t(uint16_t(column)) << 16) | uint16_t(row));
}

#ifndef _WIN32  // Linux only: the tick count is replaced through our layer.
DWORD uptime = 0;
// Returns whatever the test last stored in uptime, so the tick count can be set directly.
DWORD fixedTicks()
{
    return uptime;
}
#endif

}  // namespace

TEST(Rect16, SetOffsetInset)
{
    Rect16 r{};
    // The call takes left, top, right, bottom, while brace initialisation (as below) fills top,
    // left, bottom, right.
    EXPECT_TRUE(setRect16(&r, 1, 2, 3, 4));  // left, top, right, bottom
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(r.right, 3);

    // The first offset moves rows (top and bottom) and the second moves columns (left and right).
    EXPECT_TRUE(offsetRect16(&r, 10, -1));
    EXPECT_EQ(r.top, 12);
    EXPECT_EQ(r.bottom, 14);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 2);

    Rect16 edge{32767, 0, 32767, 0};
    EXPECT_TRUE(offsetRect16(&edge, 1, 0));
    EXPECT_EQ(edge.top, -32768);  // 16-bit wrap-around

    Rect16 six{0, 0, 6, 6};
    // Insetting past the middle is not clamped: top ends up below bottom.
    EXPECT_TRUE(insetRect16(&six, 5, 5));
    EXPECT_EQ(six.top, 5);
    EXPECT_EQ(six.bottom, 1);
    EXPECT_EQ(six.left, 5);
    EXPECT_EQ(six.right, 1);
    Rect16 grow{10, 10, 20, 20};
    // A negative inset grows the rectangle; here top and bottom move by 2 and left and right by 3.
    EXPECT_TRUE(insetRect16(&grow, -2, -3));
    EXPECT_EQ(grow.top, 8);
    EXPECT_EQ(grow.bottom, 22);
    EXPECT_EQ(grow.left, 7);
    EXPECT_EQ(grow.right, 23);

    EXPECT_FALSE(setRect16(nullptr, 0, 0, 0, 0));
    EXPECT_FALSE(offsetRect16(nullptr, 1, 1));
    EXPECT_FALSE(insetRect16(nullptr, 1, 1));
}

TEST(Rect16, PointInRect)
{
    const Rect16 r{0, 0, 10, 20};
    struct Case {
        int16_t row, column;
        bool inside;
    };
    // Top and left are inside, while bottom and right are outside: row 10 and column 20 fall out
    // of {0, 0, 10, 20}.
    const Case cases[] = {{9, 19, true}, {10, 5, false}, {5, 20, false},
                          {0, 0, true},  {-1, 0, false}, {0, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(pointInRect16(&r, packPoint(c.row, c.column)), c.inside) << c.row << "," << c.column;
}

#ifndef _WIN32  // Linux only: the tick count is replaced through our layer.
TEST(Timing, TicksAreMillisecondsOverSeventeen)
{
    // Resetting the source to nullptr at the end leaves later tests with the platform's own tick
    // count.
    kxSetTickCountSource(fixedTicks);
    uptime = 1700;
    // 1700 / 17 = 100; 16 gives 0 because the division truncates, and the largest count divides
    // without overflow.
    EXPECT_EQ(tickCount60(), 100u);
    uptime = 16;
    EXPECT_EQ(tickCount60(), 0u);
    uptime = 0xFFFFFFFF;
    EXPECT_EQ(tickCount60(), 0xFFFFFFFFu / 17u);
    kxSetTickCountSource(nullptr);
}
#endif

TEST(Arithmetic, RandomNumberIsTheLibrarys)
{
    // Reseeding with the same seed makes randomNumber's value comparable with the one std::rand
    // gave.
    std::srand(7);
    const int expected = std::rand();
    std::srand(7);
    EXPECT_EQ(randomNumber(), expected);
}

TEST(Arithmetic, FixedRatio)
{
    struct Case {
        int16_t a, b;
        int32_t expected;
    };
    // The results are 16.16 fixed point: 1/2 gives 32768 and 1/3 truncates toward zero to 21845
    // (or -21845). A zero divisor gives 2147483647, or -2147483647 for a negative dividend. -32768
    // / -1 would be 2^31, which clamps to 2147483647, while -32768 / 1 is exactly INT32_MIN.
    const Case cases[] = {{1, 2, 32768},        {-3, 2, -98304},          {0, 0, 2147483647},
                          {-1, 0, -2147483647}, {5, 0, 2147483647},       {1, 3, 21845},
                          {-1, 3, -21845},      {-32768, -1, 2147483647}, {-32768, 1, INT32_MIN}};
    for (const Case& c : cases)
        EXPECT_EQ(fixedRatio(c.a, c.b), c.expected) << c.a << "/" << c.b;
}

TEST(DialogAccessors, CurrentDialogWindowAndDialogId)
{
    PIDialog dialog;
    dialog.dialogId = 16050;
    EXPECT_EQ(getDialogId(&dialog), 16050);

    static int someWindow;
    HWND window = reinterpret_cast<HWND>(&someWindow);
    // currentDialog is global; it is cleared at the end so no later test sees a pointer to this
    // stack dialog.
    currentDialog = nullptr;
    setCurrentDialogWindow(window);  // no dialog being served: nothing to set
    EXPECT_EQ(dialog.window, nullptr);
    currentDialog = &dialog;
    setCurrentDialogWindow(window);
    EXPECT_EQ(dialog.window, window);
    currentDialog = nullptr;
}
