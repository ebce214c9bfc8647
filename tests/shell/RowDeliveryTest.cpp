/*
 * Drives the module's row delivery, rectangle setting and size estimate against records owned by
 * the test, pointing the module globals paramBlock, globals and resultSlot at the fixture's
 * members. advanceState is replaced by recordRow, which snapshots the row rectangles and data
 * pointer at each call. The tests check that each strip restarts at the buffer start, and that a
 * missing buffer, a missing address or a bad height delivers nothing. They also check that both
 * coordinate flags together pick the 32-bit rectangle, and that a huge image's estimate saturates
 * instead of overflowing.
 */
#include "plugin/PluginMain.h"
#include "plugin/ReadHandlers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the record held at one advanceState call.
struct Delivered {
    HostRect16 rect16;
    HostRect32 rect32;
    const char* data;
};

// advanceState takes no context, so recordRow reaches the fixture's record through this pointer,
// set in SetUp.
HostFormatRecord* deliveryRecord = nullptr;
std::vector<Delivered> delivered;

int16_t recordRow()
{
    delivered.push_back({deliveryRecord->rowRect16, deliveryRecord->rowRect32,
                         static_cast<const char*>(deliveryRecord->dataPointer)});
    // Returns -1, -2 and so on, so the final result shows which row's answer was kept: 2500 rows
    // leave -2500.
    return static_cast<int16_t>(-static_cast<int16_t>(delivered.size()));  // a new answer per row
}

// The module globals of one call, pointed at records owned by the test.
class RowDelivery : public ::testing::Test {
protected:
    // The 16384-byte buffer holds one full strip of 1024 rows at 16 bytes each, which is the
    // rowStep of a 4-pixel-wide image.
    void SetUp() override
    {
        delivered.clear();
        deliveryRecord = &record;
        record.advanceState = recordRow;
        paramBlock = &record;
        globals = &plugin;
        resultSlot = &result;
        plugin.rowsPerStrip = 1024;
        plugin.bufferId = 3;
        plugin.pixelBuffer = buffer.data();
    }
    // Clears the globals so that no pointer into this destroyed fixture outlives the test.
    void TearDown() override
    {
        paramBlock = nullptr;
        globals = nullptr;
        resultSlot = nullptr;
    }
    // Four bytes per pixel: width 4 gives a rowStep of 16.
    void setImage(int16_t height, int16_t width)
    {
        record.imageHeight = height;
        record.imageWidth = width;
        record.rowStep = width * 4;
    }

    HostFormatRecord record{};
    PluginGlobals plugin{};
    int16_t result = 0;
    std::vector<char> buffer = std::vector<char>(1024 * 16);
};

}  // namespace

TEST_F(RowDelivery, StripsRestartAtTheBufferStart)
{
    setImage(2500, 4);
    deliverRows();
    ASSERT_EQ(delivered.size(), 2500u);
    // The 2500 rows split into strips of 1024 + 1024 + 452, given as first row and count; row i of
    // every strip sits at byte i * 16 of the buffer.
    const int strips[][2] = {{0, 1024}, {1024, 1024}, {2048, 452}};
    for (const auto& strip : strips) {
        for (int i = 0; i < strip[1]; ++i) {
            const Delivered& row = delivered[strip[0] + i];
            EXPECT_EQ(row.data, buffer.data() + i * 16);
            EXPECT_EQ(row.rect16.top, strip[0] + i);
            EXPECT_EQ(row.rect16.bottom, strip[0] + i + 1);
            EXPECT_EQ(row.rect16.left, 0);
            EXPECT_EQ(row.rect16.right, 4);
        }
    }
    EXPECT_EQ(result, -2500);  // the answer for the last row
}

// A 1024-pixel row takes 4096 bytes, so one 1024-row strip needs the 4 MiB buffer below in place
// of the fixture's 16 KiB.
TEST_F(RowDelivery, FlatImageIsOneStripOf1024Rows)
{
    setImage(1024, 1024);
    std::vector<char> flat(1024 * 4096);
    plugin.pixelBuffer = flat.data();
    deliverRows();
    ASSERT_EQ(delivered.size(), 1024u);
    // Samples rows 0, 341, 682 and 1023, covering both ends of the single strip.
    for (int r = 0; r < 1024; r += 341) {
        EXPECT_EQ(delivered[r].rect16.top, r);
        EXPECT_EQ(delivered[r].rect16.bottom, r + 1);
        EXPECT_EQ(delivered[r].rect16.right, 1024);
        EXPECT_EQ(delivered[r].data, flat.data() + r * 4096);
    }
}

TEST_F(RowDelivery, NothingIsDeliveredFromABufferNotHeld)
{
    struct Case {
        const char* what;
        int32_t bufferId;
        bool pixels;
        int16_t rowsPerStrip;
        int16_t height;
    };
    // Each case lacks exactly one thing delivery needs: a buffer id, a locked address, a positive
    // strip height or a non-negative image height.
    const Case cases[] = {
        {"no buffer obtained", 0, false, 1024, 100},    {"lock gave no address", 3, false, 1024, 100},
        {"no strip height", 3, true, 0, 100},           {"negative strip height", 3, true, -4, 100},
        {"negative image height", 3, true, 1024, -100},
    };
    for (const Case& c : cases) {
        delivered.clear();
        // A sentinel: it stays 5 only if no advanceState call wrote its answer.
        result = 5;
        setImage(c.height, 4);
        plugin.bufferId = c.bufferId;
        plugin.pixelBuffer = c.pixels ? buffer.data() : nullptr;
        plugin.rowsPerStrip = c.rowsPerStrip;
        deliverRows();
        EXPECT_TRUE(delivered.empty()) << c.what;
        EXPECT_EQ(result, 5) << c.what;
        EXPECT_EQ(record.dataPointer, nullptr) << c.what;
    }
}

TEST_F(RowDelivery, RectangleFormFollowsBothCoordinateFlags)
{
    struct Case {
        int32_t host32, plugin32;
        bool wide;
    };
    const Case cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        // Starts each case from a zeroed record, so the rectangle form not chosen must still be
        // zero.
        record = HostFormatRecord{};
        record.host32BitCoordinates = c.host32;
        record.plugin32BitCoordinates = c.plugin32;
        // 70000 and 40000 do not fit in 16 bits. In the narrow form they wrap: 70000 becomes 4464,
        // 70001 becomes 4465 and 40000 becomes -25536.
        setImageRect(70000, 2, 70001, 40000);
        if (c.wide) {
            EXPECT_EQ(record.rowRect32.top, 70000);
            EXPECT_EQ(record.rowRect32.right, 40000);
            EXPECT_EQ(record.rowRect16.top, 0);
        } else {
            EXPECT_EQ(record.rowRect16.top, static_cast<int16_t>(70000));
            EXPECT_EQ(record.rowRect16.left, 2);
            EXPECT_EQ(record.rowRect16.bottom, static_cast<int16_t>(70001));
            EXPECT_EQ(record.rowRect16.right, static_cast<int16_t>(40000));
            EXPECT_EQ(record.rowRect32.top, 0);
        }
    }
}

TEST_F(RowDelivery, EstimateDoesNotOverflow)
{
    // 30000 x 30000 x 4 bytes is 3.6e9, above INT32_MAX, so both estimates clamp to INT32_MAX; the
    // call also clears dataPointer.
    setImage(30000, 30000);
    record.dataPointer = buffer.data();
    estimateStart();
    EXPECT_EQ(record.estimatedMinBytes, INT32_MAX);
    EXPECT_EQ(record.estimatedMaxBytes, INT32_MAX);
    EXPECT_EQ(record.dataPointer, nullptr);
    setImage(600, 800);
    estimateStart();
    // 600 rows x 800 pixels x 4 bytes = 1,920,000, written as 600 * 3200.
    EXPECT_EQ(record.estimatedMinBytes, 600 * 3200);
}
