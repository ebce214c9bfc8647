// The platform layer's global memory, module file names, version information and message boxes.
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

TEST(GlobalMemory, BlocksThroughTheirLockedAddresses)
{
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 10u);
  auto* data = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[9], 0);
  EXPECT_EQ(GlobalHandle(data), block);
  data[0] = 7;
  EXPECT_FALSE(GlobalUnlock(block));
  HGLOBAL grown = GlobalReAlloc(block, 20, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_EQ(grown, block);
  data = static_cast<unsigned char*>(GlobalLock(grown));
  EXPECT_EQ(data[0], 7);
  EXPECT_EQ(data[19], 0);
  EXPECT_EQ(GlobalSize(grown), 20u);
  EXPECT_EQ(GlobalFree(grown), nullptr);

  // Unknown handles and addresses are refused.
  int local = 0;
  EXPECT_EQ(GlobalHandle(&local), nullptr);
  EXPECT_EQ(GlobalSize(reinterpret_cast<HGLOBAL>(&local)), 0u);
  EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(&local)), nullptr);
  EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(&local)), reinterpret_cast<HGLOBAL>(&local));
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T(-1)), nullptr);
}

TEST(ModuleFileName, TheProgramsPathAndACutName)
{
  char expected[PATH_MAX] = {};
  ASSERT_GT(readlink("/proc/self/exe", expected, sizeof expected - 1), 0);
  char path[PATH_MAX];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  EXPECT_EQ(std::string(path), std::string(expected));
  EXPECT_EQ(n, DWORD(std::strlen(expected)));

  char shortPath[5];
  EXPECT_EQ(GetModuleFileNameA(nullptr, shortPath, sizeof shortPath), DWORD(sizeof shortPath));
  EXPECT_EQ(std::string(shortPath), std::string(expected).substr(0, 4));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(VersionInformation, QueriesOfTheProgramsVersionBlock)
{
  char path[PATH_MAX];
  GetModuleFileNameA(nullptr, path, sizeof path);
  DWORD handle = 1;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<unsigned char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x000A0000u);
  EXPECT_EQ(fixed.dwFileOS, 0x00040004u);

  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  const unsigned char* words = static_cast<const unsigned char*>(value);
  EXPECT_EQ(words[0] | (words[1] << 8), 0x0409);
  EXPECT_EQ(words[2] | (words[3] << 8), 0x04B0);

  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\InternalName", &value, &length));
  EXPECT_STREQ(static_cast<const char*>(value), "VXO Format Plug-In");
  EXPECT_EQ(length, 18u);
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\stringfileinfo\\040904B0\\FileVersion", &value, &length));
  EXPECT_STREQ(static_cast<const char*>(value), "10.0");
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\Comments", &value, &length));
  EXPECT_STREQ(static_cast<const char*>(value), "");
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\04070000\\InternalName", &value, &length));
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\Missing", &value, &length));

  // A block without room for the 8-bit texts still answers the binary queries.
  std::vector<unsigned char> tight(size);
  const DWORD resourceSize = DWORD(block[0] | (block[1] << 8));
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, resourceSize, tight.data()));
  EXPECT_TRUE(VerQueryValueA(tight.data(), "\\", &value, &length));
  EXPECT_FALSE(VerQueryValueA(tight.data(), "\\StringFileInfo\\040904b0\\InternalName", &value, &length));
  EXPECT_FALSE(GetFileVersionInfoA(path, 0, resourceSize - 1, tight.data()));
}

TEST(VersionInformation, FilesThatAreNotLoadedHaveNone)
{
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeA("/etc/hostname-that-is-not-there", &handle), 0u);
  EXPECT_EQ(GetFileVersionInfoSizeA("/bin/sh", &handle), 0u);
  EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, &handle), 0u);
  unsigned char block[16];
  EXPECT_FALSE(GetFileVersionInfoA("/bin/sh", 0, sizeof block, block));
}

namespace {
int pressCancel(const KxMessageBox&)
{
  return IDCANCEL;
}
}  // namespace

TEST(MessageBoxes, RecordedWithTheirAnswer)
{
  kxClearMessageBoxes();
  EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OKCANCEL), IDOK);
  kxSetMessageBoxAnswer(pressCancel);
  EXPECT_EQ(MessageBoxA(nullptr, "second", nullptr, MB_OKCANCEL), IDCANCEL);
  kxSetMessageBoxAnswer(nullptr);
  const auto& boxes = kxShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "text");
  EXPECT_TRUE(boxes[0].hasCaption);
  EXPECT_EQ(boxes[0].caption, "caption");
  EXPECT_EQ(boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(boxes[1].text, "");
  EXPECT_FALSE(boxes[1].hasCaption);
  EXPECT_EQ(boxes[2].text, "second");
  kxClearMessageBoxes();
  EXPECT_TRUE(kxShownMessageBoxes().empty());
}
