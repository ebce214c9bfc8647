// Unloading the module: its exit processing releases the dialog-manager suites, holder 20 first
// and the dialog suite last, and the host disposes of the globals handle it kept.

#include "tests/host/HostTestSupport.h"

TEST_F(HostTest, UnloadReleasesTheDialogManagerSuitesInReverseHolderOrder)
{
    // The about box with an address opened, then a read sequence with the size prompt.
    h().dialogs().setUser([](ModalDialog& dialog) {
        if (dialog.resourceId() == 105) {
            dialog.press(1008);
            dialog.track(2);
        } else {
            dialog.press(1);
        }
    });
    h().showAbout();
    ASSERT_EQ(prepareAndStart(), 0);
    ASSERT_EQ(h().call(4), 0);
    EXPECT_EQ(releases(kDialogSuite) + releases(kItemSuite) + releases(kTrackerSuite), 0);
    std::map<std::string, int> held = h().heldSuites;
    EXPECT_EQ(held, (std::map<std::string, int>{{kDialogSuite, 1}, {kItemSuite, 1}, {kTrackerSuite, 1}}));

    const HostHandle globals = reinterpret_cast<HostHandle>(h().globalsSlot());
    ASSERT_NE(globals, nullptr);
    const size_t before = h().suiteEvents.size();
    h().unloadModule();
    EXPECT_TRUE(h().moduleGone());

    std::vector<std::string> atUnload;
    for (size_t i = before; i < h().suiteEvents.size(); ++i) {
        EXPECT_EQ(h().suiteEvents[i].kind, SuiteEvent::Release);
        atUnload.push_back(h().suiteEvents[i].name);
    }
    EXPECT_EQ(atUnload, (std::vector<std::string>{kTrackerSuite, kItemSuite, kDialogSuite}));
    EXPECT_TRUE(h().heldSuites.empty());
    EXPECT_EQ(h().globalsSlot(), 0);
    EXPECT_EQ(HandleStore::instance().disposeCount(globals), 1);
    EXPECT_FALSE(HandleStore::instance().contains(globals));
}

TEST_F(HostTest, SequenceEndReleasesOnlyTheHoldersFiveToTwenty)
{
    h().dialogs().setUser([](ModalDialog& dialog) { dialog.press(1); });
    ASSERT_EQ(prepareAndStart(), 0);
    EXPECT_EQ(h().heldSuites.count(kHandleSuite), 1u);
    ASSERT_EQ(h().call(4), 0);
    EXPECT_EQ(suites(SuiteEvent::Release), std::vector<std::string>{kHandleSuite});
    EXPECT_EQ(h().heldSuites.count(kHandleSuite), 0u);
    EXPECT_EQ(h().heldSuites.count(kDialogSuite), 1u);
}

TEST_F(HostTest, AModuleUnloadedUntouchedReleasesNothing)
{
    h().unloadModule();
    EXPECT_TRUE(h().moduleGone());
    EXPECT_TRUE(h().suiteEvents.empty());
}

TEST_F(HostTest, ReloadedModuleStartsAfresh)
{
    h().dialogs().setUser([](ModalDialog& dialog) { dialog.press(1); });
    ASSERT_EQ(prepareAndStart(), 0);
    ASSERT_EQ(h().call(4), 0);
    h().unloadModule();
    ASSERT_TRUE(h().moduleGone());

    std::string error;
    ASSERT_TRUE(h().loadModule(VXO_MODULE_PATH, error)) << error;
    h().suiteEvents.clear();
    h().handleEvents.clear();
    ASSERT_EQ(prepareAndStart(), 0);
    // New globals, and the dialog suites acquired anew by the fresh image.
    EXPECT_EQ(h().handleEvents.front().kind, HandleEvent::New);
    EXPECT_EQ(acquisitions(kDialogSuite), 1);
    ASSERT_EQ(h().call(4), 0);
}

TEST_F(HostTest, SuitesHeldAtAStepsEndAreReleasedInHolderOrder)
{
    // The about box, opened while a read sequence holds the handle suite, opens an address too.
    h().record().requestedWidth = 64;
    h().record().requestedHeight = 64;
    ASSERT_EQ(prepareAndStart(), 0);
    h().dialogs().setUser([](ModalDialog& dialog) { dialog.press(1008); });
    h().suiteEvents.clear();
    h().showAbout();
    EXPECT_EQ(suites(SuiteEvent::Release), (std::vector<std::string>{kHandleSuite, kFileListSuite}));
    EXPECT_EQ(h().call(4), 0);
}
