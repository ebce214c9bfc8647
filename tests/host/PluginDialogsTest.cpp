// The size prompt and the about box, run by the stand-in's dialog manager from the module's own
// dialog resources, with the user's actions scripted.

#include "tests/host/HostTestSupport.h"

namespace {

constexpr int32_t kWidthField = 1006;
constexpr int32_t kHeightField = 1007;

// Runs read start on a host that proposes no size, with `user` acting in the prompt.
struct SizePrompt : HostTest {
    int16_t start(DialogManager::User user)
    {
        h().dialogs().setUser(std::move(user));
        return prepareAndStart();
    }
};

}  // namespace

TEST_F(SizePrompt, OpensWithTheDefaultsAndConfirmingKeepsThem)
{
    h().record().requestedWidth = 800;  // one of the two is not enough
    // Item 1 confirms. The prompt must have run exactly once, from resource 102, with both size
    // fields showing the default 1024.
    ASSERT_EQ(start([](ModalDialog& dialog) { dialog.press(1); }), 0);
    ASSERT_EQ(h().dialogs().runs.size(), 1u);
    const DialogManager::Run& run = h().dialogs().runs[0];
    EXPECT_EQ(run.resourceId, 102);
    EXPECT_EQ(run.name, "VXO Loader");
    EXPECT_EQ(run.caption, "VXO Import");
    EXPECT_EQ(run.textsShown.at(kWidthField), "1024");
    EXPECT_EQ(run.textsShown.at(kHeightField), "1024");
    EXPECT_EQ(run.result, 1);
    // Confirming untouched fields keeps 1024 x 1024, so the row step is 1024 pixels times 4 bytes,
    // 4096.
    EXPECT_EQ(h().record().imageWidth32, 1024);
    EXPECT_EQ(h().record().imageHeight32, 1024);
    EXPECT_EQ(h().record().rowStep, 4096);
    // After a prompt the 3D-layer slot holds the address of the layer record; when read start
    // needs no prompt it holds 1 instead.
    EXPECT_EQ(h().record().layer3D, reinterpret_cast<intptr_t>(&h().layerRecord()));
    // Read finish must still succeed after a prompted start.
    EXPECT_EQ(h().call(4), 0);
}

TEST_F(SizePrompt, TypedSizesAreTakenWithinTheLargestDocument)
{
    struct Case {
        const char* typed;
        int32_t taken;
    };
    // Each entry pairs the typed text with the value taken. Leading digits are read after spaces
    // or a plus sign, so "12abc" gives 12 and "+77" gives 77. Text with no digits, zero, a
    // negative, anything above 30000 and a number too long to hold all fall back to 1024.
    const Case cases[] = {
        {"640", 640}, {"12abc", 12}, {"  640", 640},   {"abc", 1024},   {"", 1024},  {"-5", 1024},
        {"0", 1024},  {"1", 1},      {"30000", 30000}, {"30001", 1024}, {"+77", 77}, {"99999999999", 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        // The text goes into one field at a time while the other keeps its 1024 default.
        for (int32_t field : {kWidthField, kHeightField}) {
            // Runs are cleared so that each case records only its own prompt.
            h().dialogs().runs.clear();
            std::string typed = c.typed;
            const int16_t result = start([&](ModalDialog& dialog) {
                dialog.type(field, typed);
                dialog.press(1);
            });
            EXPECT_EQ(result, 0);
            // A failed start leaves no size to check, so the remaining expectations are skipped.
            if (result != 0)
                continue;
            int32_t width = field == kWidthField ? c.taken : 1024;
            int32_t height = field == kHeightField ? c.taken : 1024;
            EXPECT_EQ(h().record().imageWidth32, width);
            EXPECT_EQ(h().record().imageHeight32, height);
            // The 16-bit width agrees with the 32-bit one here because every value taken is at
            // most 30000.
            EXPECT_EQ(h().record().imageWidth, int16_t(width));
            // Four bytes per pixel: a taken width of 640 gives a row step of 2560.
            EXPECT_EQ(h().record().rowStep, width * 4);
            EXPECT_EQ(h().call(4), 0);
        }
    }
}

TEST_F(SizePrompt, CancelEndsReadStartAtOnce)
{
    for (int32_t item : {2, 0}) {  // the Cancel button, or the window closed
        SCOPED_TRACE(item);
        // Sentinel values in the record show that a cancelled start writes neither a size nor a
        // row step.
        h().record().imageWidth32 = 5;
        h().record().rowStep = 6;
        int16_t result = start([item](ModalDialog& dialog) {
            // A width is typed first so that the test can show a cancel discards it.
            dialog.type(kWidthField, "300");
            if (item)
                dialog.press(item);
        });
        EXPECT_EQ(result, kUserCancelled);
        EXPECT_EQ(h().record().layer3D, 0);
        EXPECT_EQ(h().record().imageWidth32, 5);
        EXPECT_EQ(h().record().rowStep, 6);
        // A failed step releases the suites it used; the dialog-manager suites stay.
        EXPECT_EQ(h().heldSuites.count(kHandleSuite), 0u);
        EXPECT_EQ(h().heldSuites.count(kDialogSuite), 1u);
    }
}

TEST_F(SizePrompt, WithoutADialogSuiteTheDefaultsStand)
{
    // With a null dialog suite the prompt cannot open. The scripted Cancel never runs, and read
    // start succeeds with the 1024 defaults.
    h().offerNullSuite(kDialogSuite);
    ASSERT_EQ(start([](ModalDialog& dialog) { dialog.press(2); }), 0);
    EXPECT_TRUE(h().dialogs().runs.empty());
    EXPECT_EQ(h().record().imageWidth32, 1024);
    EXPECT_EQ(h().record().imageHeight32, 1024);
    EXPECT_EQ(h().call(4), 0);
}

TEST_F(SizePrompt, ARefusedDialogSuiteFailsReadStartWithoutCrossingTheHost)
{
    // The host's own refusal code -4321 is not passed through; the call ends with
    // kCallbacksMissing. No script is given because no dialog is reached.
    h().refuseSuite(kDialogSuite, -4321);
    EXPECT_EQ(start(nullptr), kCallbacksMissing);
    EXPECT_TRUE(h().dialogs().runs.empty());
    // A layer3D of 0 shows the failure comes before the 3D-layer request is written.
    EXPECT_EQ(h().record().layer3D, 0);
    // The globals were unlocked and the suites released as after any failed step.
    EXPECT_EQ(h().handleEvents.back().kind, HandleEvent::Unlock);
    EXPECT_TRUE(h().heldSuites.empty());
}

TEST_F(SizePrompt, TwoSequencesAcquireTheDialogSuitesOnceAndTheHandleSuiteEachTime)
{
    for (int sequence = 0; sequence < 2; ++sequence) {
        ASSERT_EQ(start([](ModalDialog& dialog) { dialog.press(1); }), 0);
        ASSERT_EQ(h().call(4), 0);
    }
    EXPECT_EQ(h().dialogs().runs.size(), 2u);
    // Over two full sequences the dialog and item suites are acquired once and kept for the later
    // prompt, while the handle suite is acquired and released in each sequence.
    EXPECT_EQ(acquisitions(kDialogSuite), 1);
    EXPECT_EQ(acquisitions(kItemSuite), 1);
    EXPECT_EQ(acquisitions(kHandleSuite), 2);
    EXPECT_EQ(releases(kHandleSuite), 2);
    EXPECT_EQ(releases(kDialogSuite), 0);
    EXPECT_EQ(releases(kItemSuite), 0);
}

namespace {

constexpr int32_t kProductLink = 2;
constexpr int32_t kHomeLink = 1008;
constexpr int32_t kCopyright = 1009;
constexpr int32_t kTitle = 1010;

struct AboutBox : HostTest {};

}  // namespace

TEST_F(AboutBox, ShowsDialog105AndWritesNoResult)
{
    // A preset result shows that the about step leaves the result slot untouched.
    h().resultOnEntry = 123;
    h().showAbout();
    EXPECT_EQ(h().resultSlot(), 123);
    ASSERT_EQ(h().dialogs().runs.size(), 1u);
    const DialogManager::Run& run = h().dialogs().runs[0];
    EXPECT_EQ(run.resourceId, 105);
    EXPECT_EQ(run.name, "Veltrix Object Importer");
    EXPECT_EQ(run.caption, "Veltrix Object Importer");
    EXPECT_EQ(run.textsShown.at(kTitle), "Veltrix Object Loader");
    EXPECT_FALSE(run.textsShown.at(kCopyright).empty());
    // No globals for the about step.
    EXPECT_EQ(h().globalsSlot(), 0);
    EXPECT_TRUE(h().handleEvents.empty());
}

TEST_F(AboutBox, AddressButtonsOpenTheirCaptionAndLeaveTheBoxOpen)
{
    for (int32_t button : {kHomeLink, kProductLink}) {
        SCOPED_TRACE(button);
        h().browsed.clear();
        h().dialogs().runs.clear();
        bool stayedOpen = false;
        std::string caption;
        h().dialogs().setUser([&](ModalDialog& dialog) {
            caption = dialog.text(button);
            dialog.press(button);
            stayedOpen = !dialog.ended();
        });
        h().showAbout();
        EXPECT_TRUE(stayedOpen);
        EXPECT_FALSE(caption.empty());
        EXPECT_EQ(h().browsed, std::vector<std::string>{"http://" + caption});
        // The file-list suite is released with the others at the end of the about step.
        EXPECT_EQ(h().heldSuites.count(kFileListSuite), 0u);
        // Releases are not cleared between the loop's runs, so only a lower bound is checked.
        EXPECT_GE(releases(kFileListSuite), 1);
    }
}

TEST_F(AboutBox, TrackerActionTwoClosesTheBox)
{
    struct Case {
        int32_t target;  // 0: the dialog itself
        int32_t action;
        bool closes;
    };
    // Only tracker action 2 closes the box, whether it is sent to the dialog or to one of the
    // static texts. Actions 0, 1 and 3 leave the box for the user's close box.
    const Case cases[] = {{0, 2, true},  {kCopyright, 2, true},  {kTitle, 2, true},
                          {0, 1, false}, {kCopyright, 3, false}, {kTitle, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " action " + std::to_string(c.action));
        h().dialogs().runs.clear();
        bool ended = false;
        h().dialogs().setUser([&](ModalDialog& dialog) {
            if (c.target == 0)
                dialog.track(c.action);
            else
                dialog.trackItem(c.target, c.action);
            ended = dialog.ended();
        });
        h().showAbout();
        EXPECT_EQ(ended, c.closes);
        EXPECT_EQ(h().dialogs().runs.size(), 1u);
        if (h().dialogs().runs.size() != 1u)
            continue;
        // Closed by the module with -1, else by the user's close box (2).
        EXPECT_EQ(h().dialogs().runs[0].result, c.closes ? -1 : 2);
        // No tracker action opens an address.
        EXPECT_TRUE(h().browsed.empty());
    }
}

TEST_F(AboutBox, WithoutADialogSuiteNothingIsShown)
{
    struct Case {
        const char* what;
        void (*arrange)(Host&);
    };
    const Case cases[] = {
        {"refused", [](Host& host) { host.refuseSuite(kDialogSuite, -77); }},
        {"null", [](Host& host) { host.offerNullSuite(kDialogSuite); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each case, since the previous case left the dialog suite refused or
        // null.
        if (!startHost())
            continue;
        c.arrange(h());
        // The result stays 55: the about step writes no error even when it can show nothing.
        h().resultOnEntry = 55;
        h().showAbout();
        EXPECT_EQ(h().resultSlot(), 55);
        EXPECT_TRUE(h().dialogs().runs.empty());
        // No suite stays held after the about step gives up.
        EXPECT_TRUE(h().heldSuites.empty());
    }
}
