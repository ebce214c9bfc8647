// Alerts from the module's string table, the running result helpers and the file helpers.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "plugin/sdk/Alerts.h"
#include "tests/sdkutil/SdkTestSupport.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32  // Linux only: they read the message boxes our layer records instead of showing.
namespace {

// Each test starts from the program itself as module, an empty record of boxes and no answer hook,
// so every box count and text checked below comes only from that test's own calls.
class AlertsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useProgramAsModule();
        kxClearMessageBoxes();
        // With no hook set, the recorded boxes answer IDOK, which the tests below expect.
        // Resetting here keeps a hook left by another test from changing that.
        kxSetMessageBoxAnswer(nullptr);
    }
    // Clearing again here keeps a hook such as refuseBox, and any recorded boxes, from reaching
    // tests that run later in the same process.
    void TearDown() override
    {
        kxClearMessageBoxes();
        kxSetMessageBoxAnswer(nullptr);
    }
};

// Answer hook that returns 0 for every box, the answer a box gives when it could not be shown.
int refuseBox(const KxMessageBox&)
{
    return 0;
}

// Gives a non-null owner that is never dereferenced. The static's address is the same on every
// call, so a second call can be compared with the owner recorded on a box.
HWND fakeWindow()
{
    static int window;
    return reinterpret_cast<HWND>(&window);
}

}  // namespace

// Without an owner argument, the box is recorded with a null owner and no caption. Its type flags
// must be exactly MB_OK | MB_ICONEXCLAMATION, no more.
TEST_F(AlertsTest, ShowAlertFillsTheFirstPlaceholder)
{
    CountedString version = countedOf("2.5");
    EXPECT_EQ(showAlert(16992, &version), IDOK);
    ASSERT_EQ(kxShownMessageBoxes().size(), 1u);
    const KxMessageBox& box = kxShownMessageBoxes()[0];
    EXPECT_EQ(box.text, "This plug-in requires Morvane Kalvex\xAE 2.5 or later functionality.");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_FALSE(box.hasCaption);
    EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONEXCLAMATION));
}

// Zero and negative numbers still show a box and still answer IDOK, but the text is empty.
TEST_F(AlertsTest, ShowAlertWithoutAPositiveNumberShowsAnEmptyMessage)
{
    CountedString text = countedOf("x");
    for (int16_t number : {int16_t(0), int16_t(-5)}) {
        // Clearing on each pass makes the size check count only this pass's box. The continue
        // avoids indexing an empty record when that check fails.
        kxClearMessageBoxes();
        EXPECT_EQ(showAlert(number, &text), IDOK);
        EXPECT_EQ(kxShownMessageBoxes().size(), 1u) << number;
        if (kxShownMessageBoxes().size() != 1u)
            continue;
        EXPECT_EQ(kxShownMessageBoxes()[0].text, "");
    }
}

// A zero second argument gives a 0 result and records no box. With 1, both placeholders are filled
// in order, low then high, and the box keeps the given owner.
TEST_F(AlertsTest, OwnedAlertFillsBothPlaceholdersOrShowsNothing)
{
    CountedString low = countedOf("1"), high = countedOf("100");
    EXPECT_EQ(showOwnedAlert(fakeWindow(), 0, 16990, &low, &high), 0);
    EXPECT_TRUE(kxShownMessageBoxes().empty());

    EXPECT_EQ(showOwnedAlert(fakeWindow(), 1, 16990, &low, &high), IDOK);
    ASSERT_EQ(kxShownMessageBoxes().size(), 1u);
    EXPECT_EQ(kxShownMessageBoxes()[0].text, "An integer is required between 1 and 100.");
    EXPECT_EQ(kxShownMessageBoxes()[0].owner, fakeWindow());
}

// The fixed lead-in is 37 characters, so the text would be 37 + 240 = 277 characters before " and
// 9." is added. It is cut to 254, so the second placeholder never appears.
TEST_F(AlertsTest, AMessageGrownPastTheLimitIsCut)
{
    CountedString low = countedOf(std::string(240, '1')), high = countedOf("9");
    showOwnedAlert(fakeWindow(), 1, 16991, &low, &high);
    ASSERT_EQ(kxShownMessageBoxes().size(), 1u);
    const std::string expected = "A decimal number is required between " + std::string(240, '1');
    EXPECT_EQ(kxShownMessageBoxes()[0].text, expected.substr(0, 254));
}

// A refused box returns 0 and leaves no record. A null placeholder argument is accepted here.
TEST_F(AlertsTest, ABoxThatCannotBeShownAnswersZero)
{
    kxSetMessageBoxAnswer(refuseBox);
    EXPECT_EQ(showAlert(16993, nullptr), 0);
    EXPECT_TRUE(kxShownMessageBoxes().empty());
}

#endif

// keepFirstError returns true only for a 0 result. Running takes the result only while it is still
// 0, so -30900 survives a later -108, and a success leaves an earlier -50 in place.
TEST(RunningResult, KeepsTheFirstFailure)
{
    struct Case {
        int16_t result, running;
        bool expected;
        int16_t runningAfter;
    };
    const Case cases[] = {
        {0, 0, true, 0}, {0, -50, true, -50}, {-108, -30900, false, -30900}, {-108, 0, false, -108}};
    for (const Case& c : cases) {
        int16_t running = c.running;
        EXPECT_EQ(keepFirstError(c.result, running), c.expected);
        EXPECT_EQ(running, c.runningAfter);
    }
    // keepUserCancel(false) writes -128 into running only when running is 0; true leaves it alone.
    int16_t running = 0;
    EXPECT_TRUE(keepUserCancel(true, running));
    EXPECT_EQ(running, 0);
    EXPECT_FALSE(keepUserCancel(false, running));
    EXPECT_EQ(running, -128);
    // An earlier failure wins over a later cancel, so -108 stays.
    running = -108;
    EXPECT_FALSE(keepUserCancel(false, running));
    EXPECT_EQ(running, -108);
}

namespace {

// Gives each test an existing, empty file whose path is removed in TearDown. open() reopens it for
// reading and writing with no sharing, through the win32 layer on every platform.
class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef _WIN32
        char folder[MAX_PATH];
        char name[MAX_PATH];
        ASSERT_GT(GetTempPathA(MAX_PATH, folder), 0u);
        // A unique value of 0 makes GetTempFileNameA create the file. Both branches therefore
        // leave an existing empty file at the path.
        ASSERT_NE(GetTempFileNameA(folder, "kx", 0, name), 0u);
#else
        // In the test's temporary folder (TMPDIR's), so that an interrupted run leaves nothing elsewhere.
        std::string name = testing::TempDir() + "sdkutil_file_XXXXXX";
        // mkstemp overwrites the XXXXXX in place, so name.data() must be writable. The descriptor
        // is closed at once because only the name is kept.
        const int descriptor = mkstemp(name.data());
        ASSERT_GE(descriptor, 0);
        close(descriptor);
#endif
        path = name;
    }
    void TearDown() override
    {
        std::remove(path.c_str());
    }

    // creation is passed on as CreateFileA's disposition. The tests pass CREATE_ALWAYS, which
    // truncates the file.
    HANDLE open(DWORD creation)
    {
        return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, creation,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    std::string path;
};

}  // namespace

// 70000 is above both 32767 and 65535, so the count has to travel as a full 32-bit value. i * 7
// cut to a byte repeats every 256 bytes: for example, index 37 gives 259, which becomes 3.
TEST_F(FileHelpersTest, WriteAndReadSeventyThousandBytes)
{
    std::vector<unsigned char> data(70000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    HANDLE file = open(CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    int32_t count = 70000;
    EXPECT_EQ(writeToFile(file, data.data(), count), 0);
    EXPECT_EQ(count, 70000);
    // Mode 0 counts from the start, so this rewinds to byte 0 before reading back.
    EXPECT_EQ(setFilePosition(file, 0, 0), 0);
    std::vector<unsigned char> back(70000);
    count = 70000;
    EXPECT_EQ(readFromFile(file, back.data(), count), 0);
    EXPECT_EQ(count, 70000);
    EXPECT_EQ(back, data);
    CloseHandle(file);
}

// A read of 70000 from a 50000-byte file reports resultReadError, but count says 50000 and those
// bytes arrive. Byte 50000 keeping its 0 shows that nothing past what came is written.
TEST_F(FileHelpersTest, AShortReadReportsWhatCame)
{
    HANDLE file = open(CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::vector<unsigned char> data(50000, 0x5A);
    int32_t count = 50000;
    ASSERT_EQ(writeToFile(file, data.data(), count), 0);
    ASSERT_EQ(setFilePosition(file, 0, 0), 0);
    std::vector<unsigned char> back(70000, 0);
    count = 70000;
    EXPECT_EQ(readFromFile(file, back.data(), count), resultReadError);
    EXPECT_EQ(count, 50000);
    EXPECT_EQ(back[49999], 0x5A);
    EXPECT_EQ(back[50000], 0);
    CloseHandle(file);
}

// Modes 0, 1 and 2 count from the start, the current position and the end. The move is made, but
// the result is resultWriteError whenever the position reached differs from the offset. From 100,
// mode 1 with 10 lands at 110, not 10; mode 2 with -400 lands at 100, not -400.
TEST_F(FileHelpersTest, PositionsAreComparedWithTheOffset)
{
    HANDLE file = open(CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::vector<unsigned char> data(500, 1);
    int32_t count = 500;
    ASSERT_EQ(writeToFile(file, data.data(), count), 0);
    EXPECT_EQ(setFilePosition(file, 0, 100), 0);
    EXPECT_EQ(setFilePosition(file, 1, 10), resultWriteError);
    // SetFilePointer with distance 0 from FILE_CURRENT reads the position without moving it.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 110u);
    EXPECT_EQ(setFilePosition(file, 1, 0), resultWriteError);     // at 110, not 0
    EXPECT_EQ(setFilePosition(file, 0, -1), resultWriteError);    // before the start
    EXPECT_EQ(setFilePosition(file, 2, 0), resultWriteError);     // the end is 500
    EXPECT_EQ(setFilePosition(file, 2, -400), resultWriteError);  // lands at 100, not -400
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 100u);
    CloseHandle(file);
}

// An invalid or null handle gives the read or write error for its direction and sets count to 0. A
// seek on a null handle reports resultWriteError.
TEST_F(FileHelpersTest, BadHandlesAndCountsMoveNothing)
{
    char buffer[4] = {'k', 'e', 'e', 'p'};
    int32_t count = 4;
    EXPECT_EQ(readFromFile(INVALID_HANDLE_VALUE, buffer, count), resultReadError);
    EXPECT_EQ(count, 0);
    count = 4;
    EXPECT_EQ(writeToFile(nullptr, buffer, count), resultWriteError);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(setFilePosition(nullptr, 0, 0), resultWriteError);

    // A negative count is no request at all.
    HANDLE file = open(CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A negative count returns 0, sets count to 0 and writes nothing into the buffer.
    count = -1;
    EXPECT_EQ(readFromFile(file, buffer, count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::string(buffer, 4), "keep");
    CloseHandle(file);
}
