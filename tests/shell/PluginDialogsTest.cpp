/*
 * Exercises the shell's dialogs through FakeHost: parseInteger on its own, the size prompt that
 * read start (selector 2) opens, and the about box (selector 0). FakeHost plays the user by typing
 * texts into items, pressing buttons or cancelling, and refuses or nulls suites on request. Each
 * test then reads the log, the texts the prompt opened with, the addresses browsed and the fields
 * written back to the format record.
 */
#include "tests/shell/FakeHost.h"

#include "plugin/PluginDialogs.h"

#include <gtest/gtest.h>

TEST(ParseInteger, ReadsLeadingDecimalNumber)
{
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"1024", true, 1024}, {"12abc", true, 12},       {"  640", true, 640}, {"\t+7", true, 7},
        {"-5", true, -5},     {"abc", false, 0},         {"", false, 0},       {"   ", false, 0},
        {"-", false, 0},      {"99999999999", false, 0},
    };
    // Leading blanks and a sign are skipped and digits are read up to the first other character;
    // text with no digits, or a value past the 32-bit range, fails and leaves the value at 4321.
    for (const Case& c : cases) {
        int32_t value = 4321;
        EXPECT_EQ(parseInteger(&value, c.text), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 4321) << c.text;
    }
    int32_t value = 1;
    // A null text fails.
    EXPECT_FALSE(parseInteger(&value, nullptr));
}

// The size prompt runs at read start when the host proposes no size.
TEST(SizePrompt, OpensWithDefaultsAndTakesOnlySizesInRange)
{
    struct Case {
        const char* width;
        const char* height;
        int32_t expectWidth, expectHeight;
    };
    // Each side must read as 1 to 30000; in these cases unreadable or out-of-range entries leave
    // both sides at the 1024 shown as defaults.
    const Case cases[] = {
        {"1024", "1024", 1024, 1024},    {"640", "480", 640, 480}, {"12px", " 9", 12, 9},
        {"1", "30000", 1, 30000},        {"0", "-5", 1024, 1024},  {"30001", "abc", 1024, 1024},
        {"", "99999999999", 1024, 1024},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.record.requestedWidth = 800;  // one side only: the prompt still opens
        host.typedTexts = {{1006, c.width}, {1007, c.height}};
        host.call(2);
        EXPECT_EQ(host.result, 0);
        EXPECT_EQ(host.count("modal 102"), 1);
        EXPECT_EQ(host.count("defaultNotify"), 1);
        EXPECT_EQ(host.shownTexts[1006], "1024");
        EXPECT_EQ(host.shownTexts[1007], "1024");
        EXPECT_EQ(host.record.imageWidth32, c.expectWidth) << c.width;
        EXPECT_EQ(host.record.imageHeight32, c.expectHeight) << c.height;
        // Four bytes per pixel: 640 wide gives a row step of 2560.
        EXPECT_EQ(host.record.rowStep, c.expectWidth * 4);
        EXPECT_EQ(host.record.layer3D, 1);
    }
}

TEST(SizePrompt, CancelEndsReadStart)
{
    FakeHost host;
    host.pressCancel = true;
    host.call(2);
    // Cancel gives -128 and writes neither the size nor the layer flag.
    EXPECT_EQ(host.result, -128);
    EXPECT_EQ(host.record.layer3D, 0);
    EXPECT_EQ(host.record.imageWidth32, 0);
}

TEST(SizePrompt, HostSizeSkipsThePrompt)
{
    FakeHost host;
    host.record.requestedWidth = 800;
    host.record.requestedHeight = 600;
    host.call(2);
    EXPECT_EQ(host.result, 0);
    EXPECT_EQ(host.count("modal"), 0);
    EXPECT_EQ(host.record.imageWidth, 800);
    EXPECT_EQ(host.record.imageHeight, 600);
    // 800 pixels times 4 bytes.
    EXPECT_EQ(host.record.rowStep, 3200);
    EXPECT_EQ(host.record.layer3D, 1);
}

TEST(SizePrompt, NullDialogSuiteKeepsTheDefaults)
{
    FakeHost host;
    // A dialog suite answered as success but with no suite skips the prompt without failing the
    // step.
    host.nullSuites = {"ZDM Dialog Suite"};
    host.call(2);
    EXPECT_EQ(host.result, 0);
    EXPECT_EQ(host.count("modal"), 0);
    EXPECT_EQ(host.record.imageWidth32, 1024);
    EXPECT_EQ(host.record.imageHeight32, 1024);
}

// A suite refused inside a dialog procedure does not escape into the host's modal run; the
// step then fails and the suites are released.
TEST(SizePrompt, RefusedItemSuiteFailsTheStepAfterTheDialog)
{
    for (const char* how : {"refused", "null"}) {
        FakeHost host;
        if (std::string(how) == "refused")
            host.refusedSuites = {"ZDM Item Suite"};
        else
            host.nullSuites = {"ZDM Item Suite"};
        host.call(2);
        EXPECT_EQ(host.count("modal 102"), 1) << how;
        // The modal run still happens; only afterwards does the step fail with -30900, unlock the
        // globals and release the handle suite.
        EXPECT_EQ(host.result, -30900) << how;
        EXPECT_EQ(host.record.layer3D, 0) << how;
        EXPECT_EQ(host.count("lock 0"), 1) << how;
        EXPECT_EQ(host.count("release Kalvex Handle Suite for Plug-ins"), 1) << how;
    }
}

TEST(AboutBox, AddressButtonsOpenTheirCaptionAndKeepTheBoxOpen)
{
    FakeHost host;
    host.result = 42;
    host.aboutTexts = {{2, "example.org/products/vxo"}, {1008, "example.org"}};
    host.pressed = {1008, 2};
    host.call(0);
    const std::vector<std::string> opened = {"http://example.org", "http://example.org/products/vxo"};
    EXPECT_EQ(host.browsed, opened);
    EXPECT_EQ(host.count("modal 105"), 1);
    EXPECT_EQ(host.count("ended"), 0);
    EXPECT_EQ(host.result, 42);  // the about step writes no result
    EXPECT_EQ(host.count("release Kalvex GetFileList Suite for Plug-ins"), 1);
}

TEST(AboutBox, LongCaptionIsCutAt255Characters)
{
    FakeHost host;
    host.aboutTexts = {{1008, std::string(300, 'w')}};
    host.pressed = {1008};
    host.call(0);
    ASSERT_EQ(host.browsed.size(), 1u);
    // The caption is cut to 255 characters before the prefix is added.
    EXPECT_EQ(host.browsed[0], "http://" + std::string(255, 'w'));
}

TEST(AboutBox, TrackerActionTwoClosesTheBox)
{
    struct Case {
        int32_t item;
        int32_t action;
        bool closes;
    };
    // Action 2 closes the box whether tracked on the dialog or on an item; actions 1 and 3 leave
    // it open.
    const Case cases[] = {{0, 2, true}, {0, 1, false}, {1009, 2, true}, {1010, 2, true}, {1010, 3, false}};
    for (const Case& c : cases) {
        FakeHost host;
        host.trackedItem = c.item;
        host.trackerAction = c.action;
        host.call(0);
        EXPECT_EQ(host.count("ended"), c.closes ? 1 : 0) << c.item << " " << c.action;
    }
}

TEST(AboutBox, RefusedFileListSuiteEndsQuietly)
{
    FakeHost host;
    host.result = 42;
    host.refusedSuites = {"Kalvex GetFileList Suite for Plug-ins"};
    host.aboutTexts = {{1008, "example.org"}};
    host.pressed = {1008};
    host.call(0);
    // With the file-list suite refused the press opens nothing, yet the box is still shown and the
    // result stays untouched.
    EXPECT_TRUE(host.browsed.empty());
    EXPECT_EQ(host.result, 42);
    EXPECT_EQ(host.count("modal 105"), 1);
}
