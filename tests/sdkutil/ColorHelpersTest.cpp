// Colour records, their mode tables and the calls of the host's colour-services procedure.
#include <gtest/gtest.h>

#include "plugin/sdk/ColorHelpers.h"

#include <cstring>

namespace {

// Shared by colorServices and the tests across test cases. Each test sets answer before its calls
// so that an earlier test's value cannot leak in.
ColorServicesRequest lastRequest;
int16_t answer = 0;

// Records the request, answers with a fixed colour and space, and returns `answer`.
int16_t colorServices(ColorServicesRequest* request)
{
    // The request is copied before the reply is written, so lastRequest shows what the helper
    // sent, not what it got back.
    lastRequest = *request;
    request->color = HostColor{{10, 20, 30, 40}};
    request->resultSpace = 7;
    return answer;
}

}  // namespace

// Byte to word multiplies the low byte by 256: 255 gives 65280, 0x1280 gives 0x8000 and 1 gives
// 256. Word to byte keeps the high byte: 0x01FF gives 1, 0x00FF gives 0 and 0x8000 gives 128.
TEST(ColorHelpers, CopiesAndConversions)
{
    HostColor color{{1, 2, 3, 4}}, copy{};
    EXPECT_EQ(copyColor(&copy, &color), 0);
    EXPECT_EQ(std::memcmp(&copy, &color, sizeof color), 0);
    EXPECT_EQ(clearColor(&copy), 0);
    EXPECT_EQ(copy.component[3], 0);

    HostColor bytes{{255, 0x1280, 1, 0}}, words{};
    EXPECT_EQ(colorBytesToWords(&words, &bytes), 0);
    EXPECT_EQ(words.component[0], 65280);
    EXPECT_EQ(words.component[1], 0x8000);  // the high byte of the source is ignored
    EXPECT_EQ(words.component[2], 256);

    HostColor wide{{65535, 0x01FF, 0x00FF, 0x8000}}, narrow{};
    EXPECT_EQ(colorWordsToBytes(&narrow, &wide), 0);
    EXPECT_EQ(narrow.component[0], 255);
    EXPECT_EQ(narrow.component[1], 1);
    EXPECT_EQ(narrow.component[2], 0);
    EXPECT_EQ(narrow.component[3], 128);

    // Every helper returns resultMissingArgument when either colour pointer is null.
    EXPECT_EQ(clearColor(nullptr), resultMissingArgument);
    EXPECT_EQ(copyColor(&copy, nullptr), resultMissingArgument);
    EXPECT_EQ(colorBytesToWords(nullptr, &color), resultMissingArgument);
    EXPECT_EQ(colorWordsToBytes(&copy, nullptr), resultMissingArgument);
}

// The count for modes 7 and 14 is not asserted, but their space must be -1. Any mode without a
// space, and any mode outside 0 to 17 in either direction, gives -1, or a count of 0.
TEST(ColorHelpers, ModeTables)
{
    const int16_t counts[18] = {1, 1, 3, 3, 4, 3, 3, 0, 1, 3, 1, 3, 3, 4, 0, 1, 3, 1};
    const int16_t spaces[18] = {-1, 4, -1, 0, 2, 5, 1, -1, 4, 3, 4, 0, 3, 2, -1, 4, 0, 4};
    for (int16_t mode = 0; mode < 18; ++mode) {
        if (mode != 7 && mode != 14) {
            EXPECT_EQ(componentCountForMode(mode), counts[mode]) << mode;
        }
        EXPECT_EQ(colorSpaceForMode(mode), spaces[mode]) << mode;
    }
    EXPECT_EQ(colorSpaceForMode(18), -1);
    EXPECT_EQ(colorSpaceForMode(-1), -1);  // negative modes count as beyond the table
    EXPECT_EQ(componentCountForMode(-3), 0);
    EXPECT_EQ(componentCountForMode(1000), 0);
}

TEST(ColorHelpers, RequestDefaults)
{
    ColorServicesRequest request;
    // Filling the record with 0x55 first means each field checked must really have been written by
    // the init, not left over from zeroed memory.
    std::memset(&request, 0x55, sizeof request);
    EXPECT_EQ(initColorServicesRequest(&request), 0);
    EXPECT_EQ(request.recordSize, 36);
    EXPECT_EQ(request.selector, 1);
    EXPECT_EQ(request.sourceSpace, 0);
    EXPECT_EQ(request.resultSpace, -1);
    EXPECT_EQ(request.reserved12, 0);
    EXPECT_EQ(request.reserved16, 0);
    EXPECT_EQ(request.color.component[0], 0);
    EXPECT_EQ(request.reserved28, 0);
    EXPECT_EQ(request.selectorParameter, 0);
    EXPECT_EQ(initColorServicesRequest(nullptr), resultMissingArgument);
}

// convertColor sends selector 1 with the given spaces and the caller's colour. On a 0 answer it
// copies the reply colour back. On any other answer it returns that value and leaves the caller's
// colour as it was.
TEST(ColorHelpers, ConvertColor)
{
    HostColor color{{1, 2, 3, 4}};
    answer = 0;
    EXPECT_EQ(convertColor(colorServices, &color, 3, 2), 0);
    EXPECT_EQ(lastRequest.selector, 1);
    EXPECT_EQ(lastRequest.sourceSpace, 3);
    EXPECT_EQ(lastRequest.resultSpace, 2);
    EXPECT_EQ(lastRequest.color.component[3], 4);
    EXPECT_EQ(color.component[0], 10);

    HostColor kept{{1, 2, 3, 4}};
    answer = -1;
    EXPECT_EQ(convertColor(colorServices, &kept, 3, 2), -1);
    EXPECT_EQ(kept.component[0], 1);

    // A null procedure gives -30900 without any call, and a null colour gives
    // resultMissingArgument.
    EXPECT_EQ(convertColor(nullptr, &kept, 3, 2), -30900);
    EXPECT_EQ(convertColor(colorServices, nullptr, 3, 2), resultMissingArgument);
}

// requestColor sends selector 0, the caller's space as source, -1 as result space and the given
// parameter. On success both the colour and the space are replaced (space becomes 7 from the
// reply). On failure both are kept.
TEST(ColorHelpers, RequestColor)
{
    HostColor color{{1, 2, 3, 4}};
    int16_t space = 3;
    answer = 0;
    EXPECT_EQ(requestColor(colorServices, &color, &space, 99), 0);
    EXPECT_EQ(lastRequest.selector, 0);
    EXPECT_EQ(lastRequest.sourceSpace, 3);
    EXPECT_EQ(lastRequest.resultSpace, -1);
    EXPECT_EQ(lastRequest.selectorParameter, 99);
    EXPECT_EQ(lastRequest.color.component[1], 2);
    EXPECT_EQ(color.component[1], 20);
    EXPECT_EQ(space, 7);

    HostColor kept{{1, 2, 3, 4}};
    int16_t keptSpace = 3;
    answer = -128;
    EXPECT_EQ(requestColor(colorServices, &kept, &keptSpace, 0), -128);
    EXPECT_EQ(kept.component[1], 2);
    EXPECT_EQ(keptSpace, 3);

    EXPECT_EQ(requestColor(nullptr, &kept, &keptSpace, 0), -30900);
    EXPECT_EQ(requestColor(colorServices, &kept, nullptr, 0), resultMissingArgument);
}
