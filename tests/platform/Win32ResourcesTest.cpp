#include <gtest/gtest.h>

#include "platform/win32.h"

TEST(Win32Resources, FindsStringOfProgram) {
  char text[256];
  EXPECT_GT(LoadStringA(nullptr, 16990, text, sizeof text), 0);
  EXPECT_STREQ(text, "An integer is required between ^1 and ^2.");
}
