// The dialog base class, its dialog procedure and the placement of dialogs over their owner.
#include "tests/sdkui/HostFakes.h"

#include "plugin/SuiteHolders.h"
#include "plugin/sdk/PIDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records every hook call as text ("init", "command 1", "message 0x102").
class RecordingDialog : public PIDialog {
public:
    void onInit() override
    {
        calls.push_back("init");
        initWindow = window;
        // By the time onInit runs, currentDialog already points at this object.
        EXPECT_EQ(currentDialog, this);
        if (whenInit)
            whenInit(*this);
    }
    void onCommand(int item) override
    {
        calls.push_back("command " + std::to_string(item));
        if (whenCommand)
            whenCommand(*this, item);
    }
    void onMessage(unsigned message, WPARAM, LPARAM) override
    {
        // The message number is recorded in decimal: WM_CHAR is 258 and WM_LBUTTONDOWN is 513.
        calls.push_back("message " + std::to_string(message));
    }

    std::vector<std::string> calls;
    HWND initWindow = nullptr;
    // Optional actions that a test plugs in to act from inside the hooks; they are empty by
    // default.
    std::function<void(RecordingDialog&)> whenInit;
    std::function<void(RecordingDialog&, int)> whenCommand;
};

// Whether a template has a system menu changes the horizontal shift used by centerDialog.
constexpr int listDialog = 16050;   // has a system menu
constexpr int aboutDialog = 16000;  // has none

struct PIDialogTest : ::testing::Test {
    HostFakes host;
    int windowsBefore = kxWindowCount();
    ~PIDialogTest() override { EXPECT_EQ(kxWindowCount(), windowsBefore); }
};

RECT windowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

}  // namespace

TEST_F(PIDialogTest, RunModalShowsTheTemplateAndRoutesHooksUntilOk)
{
    RecordingDialog dialog;
    // Before runModal there is no template number and no window.
    EXPECT_EQ(dialog.dialogId, 0);
    EXPECT_EQ(dialog.getWindow(), nullptr);
    HWND shown = nullptr;
    kxSetModalHook([&](HWND window) {
        shown = window;
        EXPECT_EQ(kxDialogTemplate(window), listDialog);
        EXPECT_EQ(dialog.getWindow(), window);
        EXPECT_EQ(dialog.getItem(4), GetDlgItem(window, 4));
        SendMessageA(window, WM_CHAR, 'a', 0);
        EXPECT_TRUE(kxClickItem(window, 13));
        EXPECT_TRUE(kxClickItem(window, IDOK));
    });
    EXPECT_EQ(dialog.runModal(0, listDialog), IDOK);
    EXPECT_EQ(dialog.dialogId, listDialog);
    EXPECT_EQ(dialog.pluginRef, 0);
    EXPECT_EQ(dialog.initWindow, shown);
    // The hooks are called in the order the messages arrive. The click on IDOK is recorded as
    // "command 1" before it ends the dialog with IDOK, and afterwards currentDialog is cleared.
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init", "message 258", "command 13", "command 1"}));
    EXPECT_EQ(currentDialog, nullptr);
}

TEST_F(PIDialogTest, OkAndCancelEndOnlyWithoutNotificationCode)
{
    struct Case {
        WPARAM command;
        INT_PTR result;  // -1: still open, ended afterwards by Escape (2)
    };
    // Only IDOK with notification code 0 ends the dialog with IDOK. With code 6 the dialog stays
    // open until Escape, as does the command of item 13.
    const Case cases[] = {{MAKEWPARAM(IDOK, 0), IDOK},
                          {MAKEWPARAM(IDOK, 6), IDCANCEL},  // a focus notification of the button
                          {MAKEWPARAM(IDCANCEL, 0), IDCANCEL},
                          {MAKEWPARAM(IDCANCEL, 1), IDCANCEL},
                          {MAKEWPARAM(13, 0), IDCANCEL}};
    for (const Case& c : cases) {
        RecordingDialog dialog;
        kxSetModalHook([&](HWND window) { EXPECT_EQ(GenericProc(window, WM_COMMAND, c.command, 0), TRUE); });
        EXPECT_EQ(dialog.runModal(0, listDialog), c.result) << c.command;
        EXPECT_GE(dialog.calls.size(), 2u) << c.command;
        if (dialog.calls.size() < 2u)
            continue;
        // Whether or not the command ended the dialog, it reaches onCommand right after "init".
        EXPECT_EQ(dialog.calls[1], "command " + std::to_string(LOWORD(c.command)));
    }
}

// onCommand runs before the base handling of IDOK. Its EndDialog with 5 therefore sets the result,
// and the later IDOK ending does not replace it.
TEST_F(PIDialogTest, HookThatEndsTheDialogFirstDecidesTheResult)
{
    RecordingDialog dialog;
    dialog.whenCommand = [](RecordingDialog& self, int item) {
        if (item == IDOK)
            EndDialog(self.getWindow(), 5);
    };
    kxSetModalHook([](HWND window) { kxClickItem(window, IDOK); });
    EXPECT_EQ(dialog.runModal(0, listDialog), 5);
}

TEST_F(PIDialogTest, OtherMessagesReachOnMessageAndAnswerFalse)
{
    RecordingDialog dialog;
    kxSetModalHook([](HWND window) {
        EXPECT_EQ(GenericProc(window, WM_LBUTTONDOWN, 0, 0), FALSE);
        EXPECT_EQ(GenericProc(window, WM_CHAR, 0x1B, 0), FALSE);
    });
    dialog.runModal(0, listDialog);
    // The click and the Escape character both go to onMessage, and then the Escape pressed after
    // the hook arrives as command 2.
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"init", "message 513", "message 258", "command 2"}));
}

TEST_F(PIDialogTest, WithoutAnObjectTheDialogStillEndsOnOkAndCancel)
{
    // A null creation parameter: centred, no hook, FALSE for WM_INITDIALOG.
    for (int item : {IDOK, IDCANCEL}) {
        HWND seen = nullptr;
        kxSetModalHook([&](HWND window) {
            seen = window;
            EXPECT_EQ(currentDialog, nullptr);
            EXPECT_EQ(GenericProc(window, WM_CHAR, 'x', 0), FALSE);  // to the default procedure
            EXPECT_EQ(GenericProc(window, WM_COMMAND, MAKEWPARAM(item, 0), 0), TRUE);
        });
        EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(listDialog), nullptr, GenericProc, 0), item);
        EXPECT_NE(seen, nullptr);
    }
    // An initialisation for a window that is not a dialog of this module, with no object, answers
    // FALSE.
    EXPECT_EQ(GenericProc(GetDesktopWindow(), WM_INITDIALOG, 0, 0), FALSE);
}

TEST_F(PIDialogTest, InnerDialogLeavesTheOuterWithoutCurrentObject)
{
    RecordingDialog outer, inner;
    int outerRuns = 0;
    outer.whenCommand = [&](RecordingDialog&, int item) {
        // The inner dialog is run from inside a hook of the outer one.
        if (item == 13) {
            EXPECT_EQ(inner.runModal(0, listDialog), IDCANCEL);
        }
    };
    kxSetModalHook([&](HWND window) {
        // The hook runs for every modal dialog. Its second run is for the inner dialog, which it
        // leaves to be ended by Escape.
        if (++outerRuns > 1)
            return;  // the inner dialog: its user presses Escape
        EXPECT_TRUE(kxClickItem(window, 13));
        EXPECT_EQ(currentDialog, nullptr);
        // Once the inner dialog has ended, currentDialog stays null. The outer dialog's later
        // commands are therefore not recorded, yet IDOK still ends it with IDOK.
        EXPECT_TRUE(kxClickItem(window, 13));  // reaches no hook any more
        EXPECT_TRUE(kxClickItem(window, IDOK));
    });
    EXPECT_EQ(outer.runModal(0, listDialog), IDOK);
    EXPECT_EQ(outer.calls, (std::vector<std::string>{"init", "command 13"}));
    EXPECT_EQ(inner.calls, (std::vector<std::string>{"init", "command 2"}));
}

TEST_F(PIDialogTest, FailureInAHookEndsTheDialogWithMinusOne)
{
    RecordingDialog dialog;
    // An exception thrown by any hook ends the dialog with -1 and clears currentDialog.
    dialog.whenInit = [](RecordingDialog&) { throw std::runtime_error("no memory"); };
    EXPECT_EQ(dialog.runModal(0, listDialog), -1);
    EXPECT_EQ(currentDialog, nullptr);

    RecordingDialog later;
    later.whenCommand = [](RecordingDialog&, int) { throw std::bad_alloc(); };
    kxSetModalHook([](HWND window) { kxClickItem(window, 13); });
    EXPECT_EQ(later.runModal(0, listDialog), -1);
}

TEST_F(PIDialogTest, MissingTemplateGivesMinusOneWithoutHooks)
{
    RecordingDialog dialog;
    EXPECT_EQ(dialog.runModal(0, 4242), -1);
    EXPECT_TRUE(dialog.calls.empty());
    // Only the low 16 bits name the template.
    EXPECT_EQ(dialog.runModal(0, listDialog + 0x10000), IDCANCEL);
    EXPECT_EQ(dialog.dialogId, listDialog + 0x10000);
}

TEST_F(PIDialogTest, PluginReferenceChoosesTheModuleInstance)
{
    // The host names the program's image: the template is found there.
    host.accessInfo = HostAccessInfo{0, reinterpret_cast<uintptr_t>(programInstance())};
    RecordingDialog dialog;
    EXPECT_EQ(dialog.runModal(42, listDialog), IDCANCEL);
    EXPECT_EQ(dialog.pluginRef, 42);
    EXPECT_EQ(moduleInstance, programInstance());

    // An image without resources: the dialog cannot be shown.
    host.accessInfo = HostAccessInfo{0x1000, 0};
    RecordingDialog elsewhere;
    EXPECT_EQ(elsewhere.runModal(42, listDialog), -1);
    EXPECT_TRUE(elsewhere.calls.empty());
}

TEST_F(PIDialogTest, ReferenceWithoutAccessSuiteRaisesBeforeAnyDialog)
{
    host.refusedSuites = {"QN Access Suite"};
    RecordingDialog dialog;
    // The refused suite raises SuiteAcquireError before any hook runs. A reference of 0 does not
    // use the suite at all.
    EXPECT_THROW(dialog.runModal(42, listDialog), SuiteAcquireError);
    EXPECT_TRUE(dialog.calls.empty());
    // Without a reference the module's own instance serves.
    EXPECT_EQ(dialog.runModal(0, listDialog), IDCANCEL);
}

// Where centerDialog puts dialogs 16050 (450 x 247 pixels, system menu: shift 18) and 16000
// (289 x 220 pixels, no system menu: shift 18 - 18 / 3 = 12) over owners of various places.
TEST_F(PIDialogTest, CenterDialogPlacesOverTheOwnersClientArea)
{
    struct Case {
        const char* what;
        int templateId;
        bool hasOwner;
        RECT owner;  // left, top, right, bottom
        DWORD ownerStyle;
        LONG x, y;
    };
    // The numbers follow one rule: add half the difference in width and a third of the difference
    // in height to the owner's client origin, taking a negative difference as 0, then subtract the
    // shift. For the larger owner, x = 100 + 550 / 2 - 18 = 357 and y = 50 + 553 / 3 = 234. Past
    // the edges, x = 1782 would end past 1920, so the dialog moves back to 1920 - 450 = 1470. Only
    // the right and bottom edges are corrected, so an owner above and to the left of the screen
    // gives -518 and -300.
    const Case cases[] = {
        {"larger owner", listDialog, true, {100, 50, 1100, 850}, WS_POPUP, 357, 234},
        {"larger owner, no system menu", aboutDialog, true, {100, 50, 1100, 850}, WS_POPUP, 443, 243},
        {"owner with frame and caption",
         listDialog,
         true,
         {100, 50, 1100, 850},
         WS_POPUP | WS_CAPTION,
         357,
         248},
        {"smaller owner", listDialog, true, {300, 200, 500, 300}, WS_POPUP, 282, 200},
        {"past the right and bottom edges", listDialog, true, {1800, 900, 2200, 1200}, WS_POPUP, 1470, 833},
        {"owner left of and above the screen",
         listDialog,
         true,
         {-500, -300, -300, -200},
         WS_POPUP,
         -518,
         -300},
        {"no owner: the desktop", listDialog, false, {}, 0, 717, 277},
    };
    for (const Case& c : cases) {
        HWND owner = c.hasOwner ? kxCreateWindow(c.owner.left, c.owner.top, c.owner.right - c.owner.left,
                                                 c.owner.bottom - c.owner.top, c.ownerStyle)
                                : nullptr;
        RECT placed{};
        kxSetModalHook([&](HWND window) { placed = windowRect(window); });
        RecordingDialog dialog;
        // The active window serves as the owner. A null active window makes the desktop, 1920 by
        // 1080, the owner.
        kxSetActiveWindow(owner);
        dialog.runModal(0, c.templateId);
        EXPECT_EQ(placed.left, c.x) << c.what;
        EXPECT_EQ(placed.top, c.y) << c.what;
        EXPECT_EQ(placed.right - placed.left, c.templateId == listDialog ? 450 : 289) << c.what;
        EXPECT_EQ(placed.bottom - placed.top, c.templateId == listDialog ? 247 : 220) << c.what;
        kxSetActiveWindow(nullptr);
        if (owner)
            kxDestroyWindow(owner);
    }
}

TEST_F(PIDialogTest, DialogWiderAndTallerThanTheScreenStartsAtZero)
{
    RECT placed{};
    kxSetModalHook([&](HWND window) {
        SetWindowPos(window, nullptr, 500, 500, 2000, 1200, SWP_NOZORDER);
        // Centred over the desktop, the dialog would pass both edges. Moving it back would give
        // -80 and -120, so it is placed at 0 instead.
        centerDialog(window);
        placed = windowRect(window);
    });
    RecordingDialog dialog;
    dialog.runModal(0, listDialog);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.right, 2000);
    EXPECT_EQ(placed.bottom, 1200);
}

TEST_F(PIDialogTest, DialogEndingExactlyAtTheScreensEdgesStaysWhereItIs)
{
    // 2000 x 1200 pixels, larger than the 1920 x 1080 screen, over a small owner placed so that the
    // dialog's right and bottom edges fall exactly on the screen's: it does not pass them, so it is
    // not moved, and keeps its place left of and above the screen's origin.
    HWND owner = kxCreateWindow(-62, -120, 10, 10, WS_POPUP);
    RECT placed{};
    kxSetModalHook([&](HWND window) {
        SetWindowPos(window, nullptr, 0, 0, 2000, 1200, SWP_NOZORDER);
        centerDialog(window);
        placed = windowRect(window);
    });
    kxSetActiveWindow(owner);
    RecordingDialog dialog;
    dialog.runModal(0, listDialog);
    // The dialog's right and bottom edges land exactly on 1920 and 1080, so no correction applies.
    EXPECT_EQ(placed.left, -80);  // -62 less the title-bar button's 18
    EXPECT_EQ(placed.right, 1920);
    EXPECT_EQ(placed.top, -120);
    EXPECT_EQ(placed.bottom, 1080);
    kxSetActiveWindow(nullptr);
    kxDestroyWindow(owner);
}
