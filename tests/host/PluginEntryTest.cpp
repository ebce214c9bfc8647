// PluginMain's checks, globals handling and selector dispatch, driven by the host stand-in.

#include "tests/host/HostTestSupport.h"

using Kind = HandleEvent::Kind;

// With an empty globals slot, selector 1 makes a handle and locks it twice before one unlock. On
// the second call the globals already exist, so only one lock and one unlock occur.
TEST_F(HostTest, FirstCallCreatesTheGlobalsAndLocksThemTwice)
{
    h().record().memoryRequest = 77;
    EXPECT_EQ(h().call(1), 0);
    // Selector 1 clears the memory request the host set.
    EXPECT_EQ(h().record().memoryRequest, 0);
    ASSERT_NE(h().globalsSlot(), 0);
    EXPECT_EQ(handleKinds(), (std::vector<Kind>{Kind::New, Kind::Lock, Kind::Lock, Kind::Unlock}));
    // The globals slot holds the new handle itself.
    EXPECT_EQ(h().handleEvents[0].handle, reinterpret_cast<HostHandle>(h().globalsSlot()));
    // Selector 1 does not end a sequence, so nothing is released yet.
    EXPECT_TRUE(suites(SuiteEvent::Release).empty());

    h().handleEvents.clear();
    EXPECT_EQ(h().call(1), 0);
    EXPECT_EQ(handleKinds(), (std::vector<Kind>{Kind::Lock, Kind::Unlock}));
}

TEST_F(HostTest, StepsWithoutReadStartUseNoLeftoversOfTheGlobals)
{
    // The globals are made by the first call from a handle full of leftovers; read start, which
    // sets them, is skipped. The rows of the record are what an earlier document left there.
    const std::vector<int16_t> sequences[] = {{1, 3}, {1, 4}, {1, 3, 4}, {3}, {4}};
    const std::string sample = SAMPLE_PATH;
    // Each sequence leaves out selector 2, some even starting at 3 or 4, so those steps must not
    // trust the 4 x 4 size and 16-byte row step left in the record.
    for (const std::vector<int16_t>& selectors : sequences) {
        SCOPED_TRACE(::testing::PrintToString(selectors));
        // A fresh host per sequence, so the globals slot starts empty.
        if (!startHost())
            continue;
        h().setFile(sample);
        h().record().imageWidth = 4;
        h().record().imageHeight = 4;
        h().record().rowStep = 16;
        for (int16_t selector : selectors)
            EXPECT_EQ(h().call(selector), 0) << selector;
        // No row lies outside a buffer the host lent, and no buffer the module never got goes back.
        for (const RowDelivery& row : h().rows)
            EXPECT_NE(row.bufferId, 0) << row.data;
        // Every buffer the module gave back must be one the host lent.
        EXPECT_TRUE(h().unknownBufferIds.empty());
    }
}

TEST_F(HostTest, MissingHostCallbacksAreRefusedBeforeAnythingElse)
{
    struct Case {
        const char* what;
        void (*remove)(Host&);
    };
    const Case cases[] = {
        {"advanceState", [](Host& host) { host.record().advanceState = nullptr; }},
        {"resource callbacks", [](Host& host) { host.record().resourceProcs = nullptr; }},
        {"resource entry 1", [](Host& host) { host.resourceProcs().countResources = nullptr; }},
        {"resource entry 2", [](Host& host) { host.resourceProcs().getResource = nullptr; }},
        {"resource entry 4", [](Host& host) { host.resourceProcs().addResource = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!startHost())
            continue;
        c.remove(h());
        // Every selector, including 20, fails with kCallbacksMissing and leaves the globals slot
        // empty.
        for (int16_t selector : {1, 2, 4, 20}) {
            EXPECT_EQ(h().call(selector), kCallbacksMissing);
            EXPECT_EQ(h().globalsSlot(), 0);
        }
        // The check comes before any suite or handle is touched.
        EXPECT_TRUE(h().suiteEvents.empty());
        EXPECT_TRUE(h().handleEvents.empty());
    }
}

TEST_F(HostTest, ResourceEntryThreeIsNotRequired)
{
    // A null deleteResource alone still lets selector 1 run and make the globals.
    h().resourceProcs().deleteResource = nullptr;
    EXPECT_EQ(h().call(1), 0);
    EXPECT_NE(h().globalsSlot(), 0);
}

TEST_F(HostTest, SelectorsDoTheirRowOfTheTableAndReleaseAtTheEndOfASequence)
{
    struct Case {
        int16_t selector;
        bool endsSequence;
    };
    // Selectors 8, 12, 16 and 17 end a sequence and release the handle suite. The others,
    // including the unknown -3, keep it held.
    const Case cases[] = {{5, false},  {6, false}, {7, false},  {8, true},   {9, false},
                          {11, false}, {12, true}, {13, false}, {14, false}, {15, false},
                          {16, true},  {17, true}, {18, false}, {20, false}, {-3, false}};
    ASSERT_EQ(h().call(1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        h().suiteEvents.clear();
        h().handleEvents.clear();
        // Sentinels: only selectors 5, 9 and 13 clear memoryRequest, and only 6 nulls dataPointer.
        h().record().memoryRequest = 5;
        int marker = 0;
        h().record().dataPointer = &marker;
        EXPECT_EQ(h().call(c.selector), 0);
        bool prepares = c.selector == 5 || c.selector == 9 || c.selector == 13;
        EXPECT_EQ(h().record().memoryRequest, prepares ? 0 : 5);
        EXPECT_EQ(h().record().dataPointer, c.selector == 6 ? nullptr : &marker);
        // Every step locks and unlocks the globals once.
        EXPECT_EQ(handleKinds(), (std::vector<Kind>{Kind::Lock, Kind::Unlock}));
        EXPECT_EQ(releases(kHandleSuite), c.endsSequence ? 1 : 0);
        // Held from the step's lock until the end of the sequence.
        EXPECT_EQ(h().heldSuites.count(kHandleSuite), c.endsSequence ? 0u : 1u);
    }
}

TEST_F(HostTest, EstimateStartGivesTheImageBytes)
{
    // 300 x 200 pixels at 4 bytes each is 240000 bytes, given as both the lowest and the highest
    // estimate.
    h().record().requestedWidth = 300;
    h().record().requestedHeight = 200;
    ASSERT_EQ(prepareAndStart(), 0);
    // A non-null data pointer shows that selector 10 clears it.
    h().record().dataPointer = &h();
    EXPECT_EQ(h().call(9), 0);
    EXPECT_EQ(h().call(10), 0);
    EXPECT_EQ(h().record().estimatedMinBytes, 200 * 300 * 4);
    EXPECT_EQ(h().record().estimatedMaxBytes, 200 * 300 * 4);
    EXPECT_EQ(h().record().dataPointer, nullptr);
    // Selector 12 closes the estimate sequence.
    EXPECT_EQ(h().call(12), 0);
}

TEST_F(HostTest, ThirtyTwoBitCoordinatesAreTakenUpAtEveryCallBeforeTheGlobals)
{
    // With the handle suite refused the call fails, yet plugin32BitCoordinates is already set.
    // This shows the flag is taken before the globals are reached.
    h().record().host32BitCoordinates = 1;
    h().refuseSuite(kHandleSuite);
    EXPECT_NE(h().call(1), 0);
    EXPECT_EQ(h().record().plugin32BitCoordinates, 1);

    h().record().plugin32BitCoordinates = 0;
    // With advanceState missing, the call fails earlier still, before the flag is taken.
    h().record().advanceState = nullptr;
    EXPECT_EQ(h().call(1), kCallbacksMissing);
    EXPECT_EQ(h().record().plugin32BitCoordinates, 0);
}

TEST_F(HostTest, ACallWithAResultAlreadySetStillLocksTheGlobals)
{
    ASSERT_EQ(h().call(1), 0);
    h().handleEvents.clear();
    h().suiteEvents.clear();
    // A result already set on entry is returned unchanged, but the step still locks and unlocks
    // the globals.
    h().resultOnEntry = -1;
    EXPECT_EQ(h().call(5), -1);
    EXPECT_EQ(h().record().memoryRequest, 0);
    EXPECT_EQ(handleKinds(), (std::vector<Kind>{Kind::Lock, Kind::Unlock}));
    // A non-zero result at the end of the call releases the suites.
    EXPECT_EQ(releases(kHandleSuite), 1);
}

TEST_F(HostTest, AHandleSuiteTheHostCannotGiveEndsTheCallWithAResult)
{
    struct Case {
        const char* what;
        void (*arrange)(Host&);
    };
    const Case cases[] = {
        {"refused", [](Host& host) { host.refuseSuite(kHandleSuite, -1234); }},
        {"null", [](Host& host) { host.offerNullSuite(kHandleSuite); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!startHost())
            continue;
        c.arrange(h());
        // Whether the suite is refused with -1234 or offered as null, the result is
        // kCallbacksMissing, no globals are made and no suite stays held.
        EXPECT_EQ(h().call(1), kCallbacksMissing);
        EXPECT_EQ(h().globalsSlot(), 0);
        EXPECT_TRUE(h().heldSuites.empty());
    }
}

TEST_F(HostTest, GlobalsThatCannotBeMadeOrLockedStopTheCall)
{
    // A create budget of 0 makes the handle creation fail: only a New event is seen and
    // kOutOfMemory comes back. The budget is then reset to -1.
    HandleStore::instance().setCreateBudget(0);
    EXPECT_EQ(h().call(1), kOutOfMemory);
    EXPECT_EQ(h().globalsSlot(), 0);
    EXPECT_EQ(handleKinds(), std::vector<Kind>{Kind::New});
    HandleStore::instance().setCreateBudget(-1);

    // A slot holding a handle the host does not know cannot be locked.
    h().globalsSlot() = 0x7FFFFFF0;
    h().handleEvents.clear();
    h().record().memoryRequest = 9;
    EXPECT_EQ(h().call(1), kOutOfMemory);
    // The lock fails before memoryRequest is cleared, so the host's 9 stays.
    EXPECT_EQ(h().record().memoryRequest, 9);
    EXPECT_EQ(handleKinds(), std::vector<Kind>{Kind::Lock});
    // The slot is emptied so the unknown value is not left in it.
    h().globalsSlot() = 0;
}
