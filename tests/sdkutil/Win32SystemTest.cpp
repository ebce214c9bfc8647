// Global memory, module file names, version information and message boxes: our platform layer
// on Linux, and Windows itself under wine, answer these the same.
#include <gtest/gtest.h>

#include "platform/win32.h"

#ifndef _WIN32
#include <unistd.h>
#endif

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
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T(-1)), nullptr);
}

// A movable block of 0 bytes is discarded: it has a handle but cannot be locked until it is
// given bytes again; a locked block, or any block asked without GMEM_MOVEABLE, is not resized to
// 0 bytes.
TEST(GlobalMemory, MovableBlocksOfZeroBytes)
{
    HGLOBAL empty = GlobalAlloc(GHND, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);
    ASSERT_EQ(GlobalReAlloc(empty, 8, GHND), empty);
    auto* data = static_cast<unsigned char*>(GlobalLock(empty));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[7], 0);
    EXPECT_EQ(GlobalReAlloc(empty, 0, GHND), nullptr);  // still locked
    EXPECT_EQ(GlobalSize(empty), 8u);
    EXPECT_FALSE(GlobalUnlock(empty));
    EXPECT_EQ(GlobalReAlloc(empty, 0, GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GlobalSize(empty), 8u);
#ifndef _WIN32  // Linux only: Windows documents this failure, wine discards the block instead.
    EXPECT_EQ(GlobalReAlloc(empty, 0, GHND), nullptr);
    EXPECT_EQ(GlobalSize(empty), 8u);
#endif
    EXPECT_EQ(GlobalFree(empty), nullptr);
}

#ifndef _WIN32  // Linux only: Windows leaves foreign handles and addresses undefined.
TEST(GlobalMemory, UnknownHandlesAreRefused)
{
    int local = 0;
    EXPECT_EQ(GlobalHandle(&local), nullptr);
    EXPECT_EQ(GlobalSize(reinterpret_cast<HGLOBAL>(&local)), 0u);
    EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(&local)), nullptr);
    EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(&local)), reinterpret_cast<HGLOBAL>(&local));
}
#endif

TEST(ModuleFileName, TheProgramsPathAndACutName)
{
    char path[PATH_MAX];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string expected = path;
    EXPECT_EQ(n, DWORD(expected.size()));
#ifdef _WIN32
    EXPECT_NE(expected.find("sdkutil_tests.exe"), std::string::npos) << expected;
#else
    char link[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", link, sizeof link - 1), 0);
    EXPECT_EQ(expected, std::string(link));
#endif

    char shortPath[5];
    EXPECT_EQ(GetModuleFileNameA(nullptr, shortPath, sizeof shortPath), DWORD(sizeof shortPath));
    EXPECT_EQ(std::string(shortPath, 4), expected.substr(0, 4));
#ifndef _WIN32  // Linux only: wine neither terminates the cut name nor sets the error (as Windows XP).
    EXPECT_EQ(shortPath[4], '\0');
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
#endif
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
    EXPECT_EQ(length, 19u);  // with the terminator
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\stringfileinfo\\040904B0\\FileVersion", &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), "10.0");
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\Comments", &value, &length));
    EXPECT_STREQ(static_cast<const char*>(value), "");
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\04070000\\InternalName", &value, &length));
    EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\Missing", &value, &length));

    // A short block gets the first bytes of the resource, and the call succeeds.
    const DWORD resourceSize = DWORD(block[0] | (block[1] << 8));
    std::vector<unsigned char> cut(size, 0xEE);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, 40, cut.data()));
    EXPECT_EQ(std::memcmp(cut.data(), block.data(), 40), 0);
    EXPECT_EQ(cut[40], 0xEE);
    EXPECT_EQ(cut[0] | (cut[1] << 8), int(resourceSize));  // the cut block claims the whole size

#ifndef _WIN32  // Linux only: how our layer keeps its 8-bit texts; Windows keeps them its own way.
    // A block without room for the 8-bit texts still answers the binary queries.
    std::vector<unsigned char> tight(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, resourceSize, tight.data()));
    EXPECT_TRUE(VerQueryValueA(tight.data(), "\\", &value, &length));
    EXPECT_FALSE(VerQueryValueA(tight.data(), "\\StringFileInfo\\040904b0\\InternalName", &value, &length));
#endif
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

#ifndef _WIN32  // Linux only: message boxes our layer records instead of showing.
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
#endif
