// Read start and read finish through PluginMain: the document format, the size the host proposes,
// the row buffer of the flat-image path and the empty scripting descriptor given back.

#include "tests/host/HostTestSupport.h"

// With 800 x 600 proposed and no flat-image request, read start takes the size without a prompt.
// It writes a four-plane 8-bit format, interleaved at 4 bytes per column, and asks for a 3D layer.
TEST_F(HostTest, ReadStartWritesTheDocumentFormat)
{
    h().record().requestedWidth = 800;
    h().record().requestedHeight = 600;
    ASSERT_EQ(h().call(1), 0);
    ASSERT_EQ(h().call(2), 0);
    const HostFormatRecord& r = h().record();
    EXPECT_EQ(r.imageMode, 3);
    EXPECT_EQ(r.bitDepth, 8);
    EXPECT_EQ(r.planeCount, 4);
    EXPECT_EQ(r.horizontalResolution, 0x00480000);
    EXPECT_EQ(r.verticalResolution, 0x00480000);
    EXPECT_EQ(r.firstPlane, 0);
    EXPECT_EQ(r.lastPlane, 3);
    EXPECT_EQ(r.columnStep, 4);
    EXPECT_EQ(r.planeStep, 1);
    // Planes are written in the order 2, 1, 0, 3.
    EXPECT_EQ(std::vector<int16_t>(r.planeOrder, r.planeOrder + 4), (std::vector<int16_t>{2, 1, 0, 3}));
    EXPECT_EQ(r.imageWidth, 800);
    EXPECT_EQ(r.imageHeight, 600);
    EXPECT_EQ(r.imageWidth32, 800);
    EXPECT_EQ(r.imageHeight32, 600);
    // 800 pixels at 4 bytes give a row step of 3200.
    EXPECT_EQ(r.rowStep, 3200);
    // No row buffer on this path: dataPointer stays null and nothing is allocated.
    EXPECT_EQ(r.dataPointer, nullptr);
    EXPECT_EQ(r.layer3D, 1);
    EXPECT_TRUE(h().dialogs().runs.empty());
    EXPECT_TRUE(h().bufferAllocations.empty());
    EXPECT_EQ(h().call(4), 0);
}

TEST_F(HostTest, FlatImagePathTakesALockedHostBufferGivenBackAtFinish)
{
    // With flatImageOnly, the proposed 800 x 600 is not used. The image is 1024 x 1024, and one
    // buffer of 1024 rows x 4096 bytes = 4194304 is allocated and held until read finish frees it.
    h().record().flatImageOnly = 1;
    h().record().requestedWidth = 800;
    h().record().requestedHeight = 600;
    ASSERT_EQ(h().call(1), 0);
    ASSERT_EQ(h().call(2), 0);
    EXPECT_EQ(h().record().imageWidth32, 1024);
    EXPECT_EQ(h().record().imageHeight32, 1024);
    EXPECT_EQ(h().record().rowStep, 4096);
    EXPECT_EQ(h().bufferAllocations, std::vector<int32_t>{4194304});
    EXPECT_EQ(h().liveBuffers(), 1u);
    EXPECT_TRUE(h().dialogs().runs.empty());
    EXPECT_EQ(h().record().layer3D, 1);
    EXPECT_EQ(h().call(4), 0);
    EXPECT_EQ(h().liveBuffers(), 0u);
}

TEST_F(HostTest, FlatImagePathWithoutUsableBufferCallbacks)
{
    // Each case spoils the buffer callbacks or the allocation. Read start then fails with
    // kOutOfMemory, or passes through the host's own allocation code -25.
    struct Case {
        const char* what;
        void (*arrange)(Host&);
        int16_t result;
    };
    const Case cases[] = {
        {"no buffer callbacks", [](Host& host) { host.record().bufferProcs = nullptr; }, kOutOfMemory},
        {"newer version", [](Host& host) { host.bufferProcs().version = 3; }, kOutOfMemory},
        {"four entries", [](Host& host) { host.bufferProcs().count = 4; }, kOutOfMemory},
        {"no space entry", [](Host& host) { host.bufferProcs().space = nullptr; }, kOutOfMemory},
        {"allocation refused", [](Host& host) { host.bufferAllocationResult = -25; }, -25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host per case, so each starts with intact buffer callbacks.
        if (!startHost())
            continue;
        c.arrange(h());
        h().record().flatImageOnly = 1;
        const int16_t prepared = h().call(1);
        EXPECT_EQ(prepared, 0);
        if (prepared != 0)
            continue;
        EXPECT_EQ(h().call(2), c.result);
        // The format and the 3D-layer request are written all the same; no buffer is held.
        EXPECT_EQ(h().record().imageWidth32, 1024);
        EXPECT_EQ(h().record().layer3D, 1);
        EXPECT_EQ(h().liveBuffers(), 0u);
        // The failed step releases the handle suite once, as any failed step does.
        EXPECT_EQ(releases(kHandleSuite), 1);
    }
}

TEST_F(HostTest, ReadFinishGivesBackAnEmptyScriptingDescriptor)
{
    // The host's current scripting descriptor holds one key.
    DescriptorRef previous = 0;
    // Builds a one-key descriptor and gives its flattened handle to the host as the current
    // scripting descriptor.
    ASSERT_EQ(hostDescriptorSuite()->make(&previous), 0);
    ASSERT_EQ(hostDescriptorSuite()->putInteger(previous, fourCC("Wdth"), 5), 0);
    HostHandle old = nullptr;
    ASSERT_EQ(hostDescriptorSuite()->toHandle(previous, &old), 0);
    // Only the handle is kept; the descriptor itself is freed.
    hostDescriptorSuite()->free(previous);
    h().descriptorParameters().descriptor = old;

    h().record().requestedWidth = 64;
    h().record().requestedHeight = 64;
    ASSERT_EQ(prepareAndStart(), 0);
    ASSERT_EQ(h().call(4), 0);

    // Read finish disposes of the old handle exactly once and puts a different handle in its
    // place.
    EXPECT_EQ(HandleStore::instance().disposeCount(old), 1);
    HostHandle given = h().descriptorParameters().descriptor;
    ASSERT_NE(given, nullptr);
    ASSERT_NE(given, old);
    DescriptorRef empty = 0;
    // Opening the new handle must give a descriptor with no entries.
    ASSERT_EQ(hostDescriptorSuite()->fromHandle(given, &empty), 0);
    ASSERT_NE(DescriptorStore::instance().findDescriptor(empty), nullptr);
    EXPECT_TRUE(DescriptorStore::instance().entries(empty).empty());
    hostDescriptorSuite()->free(empty);
    // Read finish leaves no scripting token open.
    EXPECT_EQ(h().openScriptingTokens(), 0u);
    EXPECT_EQ(releases(kHandleSuite), 1);
}

TEST_F(HostTest, ReadFinishWithoutLayerRecordWritesNoScriptingDescriptor)
{
    // Without 3D-layer support there is no layer record, and read finish leaves the descriptor
    // slot null.
    h().supports3DLayers = false;
    h().record().requestedWidth = 64;
    h().record().requestedHeight = 64;
    ASSERT_EQ(prepareAndStart(), 0);
    ASSERT_EQ(h().call(4), 0);
    EXPECT_EQ(h().descriptorParameters().descriptor, nullptr);
}

TEST_F(HostTest, AProposedSizeWhoseRowStepDoesNotFitIsRefused)
{
    struct Case {
        int32_t width;
        int16_t result;
        int32_t rowStep;
    };
    // The row step is width times 4 in 32 bits. 536870911 x 4 = 2147483644 still fits, but
    // 536870912 x 4 = 2^31 does not. The wider cases are therefore refused with kOutOfMemory.
    const Case cases[] = {
        {536870911, 0, 2147483644},  // the widest row that fits
        {536870912, kOutOfMemory, 0},
        {600000000, kOutOfMemory, 0},
        {2147483647, kOutOfMemory, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        if (!startHost())
            continue;
        h().record().requestedWidth = c.width;
        h().record().requestedHeight = 10;
        const int16_t prepared = h().call(1);
        EXPECT_EQ(prepared, 0);
        if (prepared != 0)
            continue;
        EXPECT_EQ(h().call(2), c.result);
        // A refused size leaves the row step, the width and the 3D-layer request at 0.
        EXPECT_EQ(h().record().rowStep, c.rowStep);
        EXPECT_EQ(h().record().imageWidth32, c.result == 0 ? c.width : 0);
        EXPECT_EQ(h().record().layer3D, c.result == 0 ? 1 : 0);
        EXPECT_TRUE(h().bufferAllocations.empty());
        // Read finish still succeeds after a refused start.
        EXPECT_EQ(h().call(4), 0);
    }
}
