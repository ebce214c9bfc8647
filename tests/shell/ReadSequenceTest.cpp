/*
 * Runs read sequences on FakeHost and checks where the scene descriptor ends up and what is
 * cleaned up. The descriptor goes through the 3D-layer record, rides along with delivered rows on
 * the flat-image path, or is disposed when nobody takes it, while HandleStore and DescriptorStore
 * count what stays live. A second fixture points the format record at scripted descriptor
 * callbacks and calls writeScriptingDescriptor and readScriptingDescriptor directly, with the
 * module globals paramBlock and resultSlot aimed at the host's record and result.
 */
#include "tests/shell/FakeHost.h"
#include "tests/shell/TestImporter.h"

#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"
#include "plugin/PluginMain.h"
#include "plugin/ReadHandlers.h"

#include <gtest/gtest.h>

namespace {

// A read sequence 1 to 4 on a host that gives the size; `layer` stands in for the 3D-layer
// record a 3D-capable host puts in place of the 1 that read start writes.
struct ReadSequence : ::testing::Test {
    // The host proposes 800 by 600 so read start skips the prompt; triangle set true makes the
    // test import succeed, and UnreadableFileLeavesNothing sets it false to get -30501.
    void SetUp() override
    {
        host.record.requestedWidth = 800;
        host.record.requestedHeight = 600;
        testImporter::triangle = true;
    }
    void start(bool withLayer)
    {
        host.call(1);
        host.call(2);
        ASSERT_EQ(host.result, 0);
        ASSERT_EQ(host.record.layer3D, 1);
        if (withLayer)
            host.record.layer3D = reinterpret_cast<intptr_t>(&layer);
    }

    FakeHost host;
    Host3DLayerRecord layer{};
};

}  // namespace

TEST_F(ReadSequence, DescriptorGoesToTheLayerRecordAndIsDisposedAtFinish)
{
    // Nonzero host words show that read continue clears them.
    layer.hostWord12 = 5;
    layer.hostWord20 = 6;
    start(true);
    // The descriptor goes into the layer record as a live handle and the flag is set, while no
    // rows are advanced and nothing is disposed yet.
    host.call(3);
    EXPECT_EQ(host.result, 0);
    ASSERT_NE(layer.sceneDescriptor, nullptr);
    EXPECT_TRUE(HandleStore::instance().contains(layer.sceneDescriptor));
    EXPECT_EQ(layer.hostWord12, 0);
    EXPECT_EQ(layer.hostWord20, 0);
    EXPECT_EQ(layer.hostFlag1084, 1);
    EXPECT_EQ(host.count("advance"), 0);
    EXPECT_EQ(host.count("procs dispose"), 0);
    EXPECT_EQ(host.count("release 4b7e2a91"), 1);
    EXPECT_EQ(host.count("release 4b7e2a92"), 1);

    const HostHandle handed = layer.sceneDescriptor;
    // Finish disposes exactly the handed handle once and leaves no handles or descriptors live.
    host.call(4);
    EXPECT_EQ(host.result, 0);
    EXPECT_EQ(HandleStore::instance().disposeCount(handed), 1);
    EXPECT_EQ(HandleStore::instance().liveCount(), 0u);
    EXPECT_EQ(DescriptorStore::instance().liveDescriptors(), 0u);
}

TEST_F(ReadSequence, WithoutLayerRecordNoRowsComeFromABufferNeverObtained)
{
    start(false);
    // With no layer record and no flat-image request there are no rows and dataPointer stays null;
    // the unclaimed descriptor is disposed once here and not again at finish.
    host.call(3);
    EXPECT_EQ(host.result, 0);
    EXPECT_EQ(host.count("advance"), 0);
    EXPECT_EQ(host.count("procs dispose"), 1);  // nobody took the descriptor
    EXPECT_EQ(HandleStore::instance().liveCount(), 0u);
    EXPECT_EQ(host.record.dataPointer, nullptr);
    host.call(4);
    EXPECT_EQ(host.count("procs dispose"), 1);
}

TEST_F(ReadSequence, FlatImagePathDeliversRowsAndHandsOverTheDescriptor)
{
    host.record.flatImageOnly = 1;
    start(true);
    // 4194304 is 1024 rows of 4096 bytes; the flat image replaces the host's 800 by 600 with 1024
    // square at 4 bytes per pixel.
    EXPECT_EQ(host.count("allocate 4194304"), 1);
    EXPECT_EQ(host.count("buffer lock"), 1);
    EXPECT_EQ(host.record.imageWidth, 1024);
    EXPECT_EQ(host.record.imageHeight, 1024);
    EXPECT_EQ(host.record.rowStep, 4096);

    host.call(3);
    EXPECT_EQ(host.result, 0);
    // One advance per row; the last row rectangle starts at 1023 and spans 1024 pixels, and
    // dataPointer is cleared afterwards.
    EXPECT_EQ(host.count("advance"), 1024);
    EXPECT_NE(layer.sceneDescriptor, nullptr);
    EXPECT_EQ(host.count("procs dispose"), 0);
    EXPECT_EQ(host.record.rowRect16.top, 1023);
    EXPECT_EQ(host.record.rowRect16.right, 1024);
    EXPECT_EQ(host.record.dataPointer, nullptr);

    // Finish unlocks and frees the row buffer and disposes the descriptor.
    host.call(4);
    EXPECT_EQ(host.count("buffer unlock"), 1);
    EXPECT_EQ(host.count("buffer free"), 1);
    EXPECT_EQ(host.count("procs dispose"), 1);
    EXPECT_EQ(HandleStore::instance().liveCount(), 0u);
}

TEST_F(ReadSequence, FlatImagePathWithoutBufferCallbacksHoldsNothing)
{
    host.record.flatImageOnly = 1;
    // Version 3 makes the buffer table unusable, so read start fails with -108 before allocating,
    // though layer3D already reads 1.
    host.bufferProcs.version = 3;
    host.call(1);
    host.call(2);
    EXPECT_EQ(host.result, -108);
    EXPECT_EQ(host.record.layer3D, 1);
    EXPECT_EQ(host.count("allocate"), 0);
    EXPECT_EQ(host.count("release Kalvex Handle Suite for Plug-ins"), 1);
}

TEST_F(ReadSequence, UnreadableFileLeavesNothing)
{
    testImporter::triangle = false;
    start(true);
    host.call(3);
    // Nothing reaches the layer record and nothing stays live, while the first suite and the
    // handle suite are still released.
    EXPECT_EQ(host.result, -30501);
    EXPECT_EQ(layer.sceneDescriptor, nullptr);
    EXPECT_EQ(layer.hostFlag1084, 0);
    EXPECT_EQ(host.count("advance"), 0);
    EXPECT_EQ(host.count("release 4b7e2a91"), 1);
    EXPECT_EQ(host.count("release Kalvex Handle Suite for Plug-ins"), 1);
    EXPECT_EQ(HandleStore::instance().liveCount(), 0u);
    EXPECT_EQ(DescriptorStore::instance().liveDescriptors(), 0u);
}

TEST_F(ReadSequence, MissingDescriptorSuiteFailsTheConversion)
{
    // With the second suite refused, the first is released and the second, never acquired, is
    // never released.
    host.refusedSuites = {"4b7e2a92-3d5c-4f08-a6e3-9c1d7b2e5f60"};
    start(true);
    host.call(3);
    EXPECT_EQ(host.result, -30501);
    EXPECT_EQ(host.count("release 4b7e2a91"), 1);
    EXPECT_EQ(host.count("release 4b7e2a92"), 0);
    EXPECT_EQ(descriptorSuite, nullptr);
}

namespace {

// Scripting descriptor callbacks: writing yields handle 0x77, reading gives three keys.
int keysLeft = 0;
// What readClose answers; readNext reports a key while keysLeft was above zero before its
// decrement, so three keys leave it at -1.
int16_t closeAnswer = 0;
HostWriteToken writeOpen()
{
    currentHost->log.push_back("write open");
    return reinterpret_cast<HostWriteToken>(1);
}
int16_t writeClose(HostWriteToken, HostHandle* descriptor)
{
    currentHost->log.push_back("write close");
    *descriptor = reinterpret_cast<HostHandle>(0x77);
    return 0;
}
HostReadToken readOpen(HostHandle, const uint32_t* keys)
{
    // Logs which form of key list arrived; both texts start with read open, so count sees either.
    currentHost->log.push_back(keys && keys[0] == 0 ? "read open" : "read open with keys");
    return reinterpret_cast<HostReadToken>(1);
}
int16_t readClose(HostReadToken)
{
    return closeAnswer;
}
HostBoolean readNext(HostReadToken, uint32_t* key, uint32_t*, int32_t*)
{
    *key = 1;
    return keysLeft-- > 0;
}

struct ScriptingDescriptor : ::testing::Test {
    void SetUp() override
    {
        writeProcs.version = 0;
        writeProcs.count = 16;
        writeProcs.open = writeOpen;
        writeProcs.close = writeClose;
        readProcs.version = 0;
        readProcs.count = 18;
        readProcs.open = readOpen;
        readProcs.close = readClose;
        readProcs.next = readNext;
        parameters.writeProcs = &writeProcs;
        parameters.readProcs = &readProcs;
        parameters.descriptor = reinterpret_cast<HostHandle>(0x55);
        host.record.descriptorParameters = &parameters;
        // paramBlock and resultSlot are set by hand so the scripting functions can be called
        // outside PluginMain.
        host.call(1);  // globals and the handle suite, as in a read sequence
        paramBlock = &host.record;
        resultSlot = &host.result;
        host.log.clear();
        keysLeft = 3;
        closeAnswer = 0;
    }

    FakeHost host;
    HostWriteDescriptorProcs writeProcs{};
    HostReadDescriptorProcs readProcs{};
    HostDescriptorParameters parameters{};
};

}  // namespace

TEST_F(ScriptingDescriptor, WriteReplacesTheDescriptorByAnEmptyOne)
{
    EXPECT_EQ(writeScriptingDescriptor(), 0);
    // Open the writer, dispose the old descriptor through the suite, then close, whose handle 0x77
    // replaces the old one.
    const std::vector<std::string> calls = {"write open", "suite dispose", "write close"};
    EXPECT_EQ(host.log, calls);
    EXPECT_EQ(parameters.descriptor, reinterpret_cast<HostHandle>(0x77));
}

TEST_F(ScriptingDescriptor, WriteDoesNothingWithoutCallbacks)
{
    parameters.writeProcs = nullptr;
    // No write callbacks, or no parameters at all: returns 0 without any call.
    EXPECT_EQ(writeScriptingDescriptor(), 0);
    host.record.descriptorParameters = nullptr;
    EXPECT_EQ(writeScriptingDescriptor(), 0);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(ScriptingDescriptor, ReadDiscardsAndReportsCloseErrors)
{
    struct Case {
        int16_t closeAnswer;
        int16_t playMode;
        bool played;
        int16_t result;
    };
    // Play mode 1 reports played and 3 does not; a close answer of -1715 leaves the result at 0,
    // while -50 is written into it.
    const Case cases[] = {{0, 1, true, 0}, {0, 3, false, 0}, {-1715, 1, true, 0}, {-50, 1, true, -50}};
    for (const Case& c : cases) {
        host.log.clear();
        host.result = 0;
        keysLeft = 3;
        closeAnswer = c.closeAnswer;
        parameters.playMode = c.playMode;
        parameters.descriptor = reinterpret_cast<HostHandle>(0x55);
        EXPECT_EQ(readScriptingDescriptor(), c.played);
        EXPECT_EQ(host.result, c.result);
        EXPECT_EQ(parameters.descriptor, nullptr);
        EXPECT_EQ(keysLeft, -1);  // every key read, then the end
        EXPECT_EQ(host.count("read open"), 1);
        EXPECT_EQ(host.count("suite dispose"), 1);
    }
    // A null descriptor reads nothing and still reports true.
    parameters.descriptor = nullptr;
    EXPECT_TRUE(readScriptingDescriptor());
}

TEST_F(ScriptingDescriptor, QuietReadIgnoresCloseErrors)
{
    closeAnswer = -50;
    parameters.playMode = 1;
    // The quiet read keeps the close error out of the result and returns false here even at play
    // mode 1, yet still disposes the descriptor.
    EXPECT_FALSE(readScriptingDescriptorQuietly());
    EXPECT_EQ(host.result, 0);
    EXPECT_EQ(parameters.descriptor, nullptr);
    EXPECT_EQ(host.count("suite dispose"), 1);
}
