// The platform layer's window model: dialogs built from the module's templates, the control
// messages, the scripted user, placement and refusal of unknown handles.
#include "tests/sdkui/HostFakes.h"

#include "platform/win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dialog procedure that records what it receives and ends on OK or Cancel when asked to.
struct Recorder {
    // Every message the procedure receives, in order of arrival.
    std::vector<UINT> messages;
    // The wParam of each WM_COMMAND, holding the item id in the low word and the notification in
    // the high word.
    std::vector<WPARAM> commands;
    LPARAM initParam = 0;
    bool endOnOkCancel = true;
    // Returned for WM_INITDIALOG.
    INT_PTR initAnswer = TRUE;
};
// A global because recordingProc gets no context pointer. The fixture sets it in its constructor
// and clears it in its destructor, so the procedure may only run while a WindowModel test is
// alive.
Recorder* recorder = nullptr;

// Answers TRUE for the two messages it handles and FALSE for all others, leaving those to the
// dialog manager.
INT_PTR CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    recorder->messages.push_back(message);
    if (message == WM_INITDIALOG) {
        recorder->initParam = lParam;
        return recorder->initAnswer;
    }
    if (message == WM_COMMAND) {
        recorder->commands.push_back(wParam);
        // Passes the button id as the result, so run returns IDOK or IDCANCEL.
        if (recorder->endOnOkCancel && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
            EndDialog(window, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

struct WindowModel : ::testing::Test {
    HostFakes host;
    Recorder record;
    int windowsBefore = kxWindowCount();
    WindowModel() { recorder = &record; }
    ~WindowModel() override { recorder = nullptr; }

    INT_PTR run(int templateId, HWND owner = nullptr, LPARAM param = 0)
    {
        // The template id goes in through MAKEINTRESOURCEA, and param arrives as lParam of
        // WM_INITDIALOG.
        return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(templateId), owner, recordingProc, param);
    }
};

std::string itemText(HWND dialog, int item)
{
    char text[512] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

}  // namespace

TEST_F(WindowModel, DialogIsBuiltFromItsTemplateAndRemovedAfterwards)
{
    HWND seen = nullptr;
    // The hook runs once the dialog is up and before the scripted user's default action.
    kxSetModalHook([&](HWND dialog) {
        seen = dialog;
        EXPECT_EQ(kxDialogTemplate(dialog), 16050);
        EXPECT_EQ(GetActiveWindow(), dialog);
        char title[64] = {};
        // WM_GETTEXT returns the number of characters copied without the terminating zero: 26 for
        // this title.
        EXPECT_EQ(SendMessageA(dialog, WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title)), 26);
        EXPECT_STREQ(title, "Tessellon Resource Remover");
        EXPECT_EQ(itemText(dialog, 1), "&OK");
        EXPECT_EQ(itemText(dialog, 13), "&Keep Resource");
        EXPECT_EQ(itemText(dialog, 12), "runtime update");
        HWND list = GetDlgItem(dialog, 4);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(GetParent(list), dialog);
        EXPECT_EQ(GetWindowLongA(list, GWL_ID), 4);
        EXPECT_EQ(DWORD(GetWindowLongA(list, GWL_STYLE)), 0x50A10103u);
        EXPECT_EQ(DWORD(GetWindowLongA(dialog, GWL_STYLE)), 0x80C800C0u | WS_VISIBLE);
        EXPECT_EQ(GetDlgItem(dialog, 99), nullptr);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1));  // the first tab stop
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_TRUE(kxClickItem(dialog, 1));
        // Click 1 ended the dialog, so a second click finds nothing to reach.
        EXPECT_FALSE(kxClickItem(dialog, 2));  // ended: the user can no longer reach it
    });
    // Item 1 is IDOK, so the run returns 1, and the 77 passed in comes back as initParam.
    EXPECT_EQ(run(16050, nullptr, 77), 1);
    EXPECT_EQ(record.initParam, 77);
    // After the run the dialog handle is dead and the window count is back to its starting value.
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(kxWindowCount(), windowsBefore);
    ASSERT_FALSE(record.messages.empty());
    EXPECT_EQ(record.messages.front(), UINT(WM_INITDIALOG));
    // The first message is WM_INITDIALOG and the last is WM_DESTROY, with the button's command in
    // between.
    EXPECT_EQ(record.messages.back(), UINT(WM_DESTROY));
    ASSERT_EQ(record.commands.size(), 1u);
    EXPECT_EQ(record.commands[0], MAKEWPARAM(IDOK, BN_CLICKED));
}

TEST_F(WindowModel, MissingTemplateOrProcedureFails)
{
    // An unknown template, a null procedure and an owner that is not a window each fail with -1
    // before any message is sent or any window is left behind.
    EXPECT_EQ(run(4242), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(16050), nullptr, nullptr, 0), -1);
    EXPECT_EQ(run(16050, reinterpret_cast<HWND>(0x55)), -1);  // not a window
    EXPECT_TRUE(record.messages.empty());
    EXPECT_EQ(kxWindowCount(), windowsBefore);
}

TEST_F(WindowModel, UserWhoDoesNothingPressesEscape)
{
    // The scripted user's default is Escape, which arrives as an IDCANCEL command that the
    // recorder ends on.
    EXPECT_EQ(run(16050), IDCANCEL);
    ASSERT_EQ(record.commands.size(), 1u);
    EXPECT_EQ(record.commands[0], MAKEWPARAM(IDCANCEL, BN_CLICKED));

    // A dialog that ignores Escape as well is closed for it and reports -1.
    record = Recorder{};
    record.endOnOkCancel = false;
    // Here the procedure ignores Escape, so the model closes the dialog itself and run returns -1.
    EXPECT_EQ(run(16050), -1);
    EXPECT_EQ(kxWindowCount(), windowsBefore);
}

TEST_F(WindowModel, FirstEndDialogDecidesTheResult)
{
    kxSetModalHook([](HWND dialog) {
        // The second EndDialog still succeeds but does not change the result, which stays 7. The
        // desktop runs no dialog, so EndDialog on it fails.
        EXPECT_TRUE(EndDialog(dialog, 7));
        EXPECT_TRUE(EndDialog(dialog, 9));
    });
    EXPECT_EQ(run(16050), 7);
    EXPECT_FALSE(EndDialog(GetDesktopWindow(), 1));
}

TEST_F(WindowModel, OwnerIsTheParentAndTakesNoInputWhileTheDialogRuns)
{
    HWND owner = kxCreateWindow(100, 100, 800, 600, WS_POPUP | WS_VISIBLE);
    kxSetActiveWindow(owner);
    EXPECT_EQ(GetActiveWindow(), owner);
    kxSetModalHook([&](HWND dialog) {
        EXPECT_EQ(GetParent(dialog), owner);
        // While the dialog runs, its owner is disabled and cannot be destroyed.
        EXPECT_FALSE(IsWindowEnabled(owner));
        EXPECT_FALSE(kxDestroyWindow(owner));  // it owns a running dialog
    });
    EXPECT_EQ(run(16050, owner), IDCANCEL);
    // When the dialog ends, the owner is enabled and active again. Destroying the active window
    // leaves none active.
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_TRUE(kxDestroyWindow(owner));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(kxWindowCount(), windowsBefore);
}

TEST_F(WindowModel, ListBoxSortsLinesAndKeepsTheirData)
{
    kxSetModalHook([](HWND dialog) {
        HWND list = GetDlgItem(dialog, 4);  // sorted, notifying
        for (const char* line : {"beta", "Alpha", "gamma"})
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
        char text[16] = {};
        // LB_GETTEXT returns the copied length, 5 for "Alpha".
        EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 5);
        EXPECT_STREQ(text, "Alpha");
        EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 2, 0), 5);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
        // Selecting index 1 picks "beta". "aardvark" then sorts to index 0 (ahead of "Alpha", so
        // case is ignored) and moves the selection to 2.
        EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), 1);
        // A line sorted in before the selection moves it along.
        EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("aardvark")), 0);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 2, 41), 0);
        EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 2, 0), 41);
        // Lines that do not exist.
        EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 4, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, 5, 1), LB_ERR);
        // Index -1 is every line.
        EXPECT_EQ(SendMessageA(list, LB_SETITEMDATA, WPARAM(-1), 7), 0);
        for (WPARAM line = 0; line < 4; ++line)
            EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, line, 0), 7);
        EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 9, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(text)), LB_ERR);
        // An out-of-range LB_SETCURSEL fails and also clears the earlier selection, so the next
        // LB_GETCURSEL gives LB_ERR.
        EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 9, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
        // The user's selection notifies the dialog.
        EXPECT_TRUE(kxSelectLine(dialog, 4, 3));
        EXPECT_FALSE(kxSelectLine(dialog, 4, 4));
        // LB_RESETCONTENT drops the lines and the selection alike.
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    });
    run(16050);
    ASSERT_GE(record.commands.size(), 1u);
    // Only the user's selection sent a command. None of the LB_ messages above notified.
    EXPECT_EQ(record.commands[0], MAKEWPARAM(4, LBN_SELCHANGE));
}

TEST_F(WindowModel, UserActionsReachOnlyUsableItemsOfTheRightKind)
{
    kxSetModalHook([](HWND dialog) {
        EXPECT_FALSE(kxClickItem(dialog, 4));       // a list box is no button
        EXPECT_FALSE(kxTypeText(dialog, 13, "x"));  // nor is a check box an edit
        EXPECT_FALSE(kxSelectLine(dialog, 13, 0));
        // A disabled or hidden item refuses a click until it is enabled or shown again.
        EnableWindow(GetDlgItem(dialog, 13), FALSE);
        EXPECT_FALSE(kxClickItem(dialog, 13));
        EnableWindow(GetDlgItem(dialog, 13), TRUE);
        ShowWindow(GetDlgItem(dialog, 13), SW_HIDE);
        EXPECT_FALSE(kxClickItem(dialog, 13));
        ShowWindow(GetDlgItem(dialog, 13), SW_SHOW);
        // The automatic check box flips on each click and tells the dialog.
        EXPECT_TRUE(kxClickItem(dialog, 13));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 13), UINT(BST_CHECKED));
        EXPECT_TRUE(kxClickItem(dialog, 13));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 13), UINT(BST_UNCHECKED));
        // The desktop runs no dialog, so no item in it can be clicked.
        EXPECT_FALSE(kxClickItem(GetDesktopWindow(), 1));
    });
    run(16050);
    ASSERT_EQ(record.commands.size(), 3u);  // two clicks, then Escape
    EXPECT_EQ(record.commands[0], MAKEWPARAM(13, BN_CLICKED));
}

TEST_F(WindowModel, EditTextTypingAndSelection)
{
    kxSetModalHook([](HWND dialog) {
        // Template 102 holds the edit items 1006 and 1007.
        EXPECT_EQ(kxDialogTemplate(dialog), 102);
        // Typing also moves the focus to the edit and sends EN_CHANGE, which is checked after the
        // run.
        EXPECT_TRUE(kxTypeText(dialog, 1006, "640"));
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1006));
        EXPECT_EQ(itemText(dialog, 1006), "640");
        DWORD start = 9, end = 9;
        // 0 to -1 selects the whole text. EM_GETSEL writes both ends through the pointers and
        // returns start in the low word and end in the high word.
        SendDlgItemMessageA(dialog, 1006, EM_SETSEL, 0, -1);
        EXPECT_EQ(SendDlgItemMessageA(dialog, 1006, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                      reinterpret_cast<LPARAM>(&end)),
                  MAKELONG(0, 3));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 3u);
        SendDlgItemMessageA(dialog, 1006, EM_SETSEL, 2, 1);  // ends in either order, within the text
        SendDlgItemMessageA(dialog, 1006, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 1u);
        EXPECT_EQ(end, 2u);
        // An end past the text is clamped to its length, 3 for "640".
        SendDlgItemMessageA(dialog, 1006, EM_SETSEL, 1, 80);
        SendDlgItemMessageA(dialog, 1006, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(end, 3u);
        // Texts read back within the caller's buffer, always terminated.
        char small[3] = {'x', 'x', 'x'};
        // A 3-byte buffer takes two characters plus the terminating zero, and the return value
        // counts only the characters.
        EXPECT_EQ(GetDlgItemTextA(dialog, 1006, small, sizeof small), 2u);
        EXPECT_STREQ(small, "64");
        // A zero-size buffer gets nothing written. An unknown item returns 0 and leaves the buffer
        // empty.
        EXPECT_EQ(GetDlgItemTextA(dialog, 1006, small, 0), 0u);
        EXPECT_EQ(GetDlgItemTextA(dialog, 4711, small, sizeof small), 0u);
        EXPECT_STREQ(small, "");
        // UINT(-12) reads as -12 when signed and as 4294967284 when unsigned.
        EXPECT_TRUE(SetDlgItemInt(dialog, 1007, UINT(-12), TRUE));
        EXPECT_EQ(itemText(dialog, 1007), "-12");
        EXPECT_TRUE(SetDlgItemInt(dialog, 1007, UINT(-12), FALSE));
        EXPECT_EQ(itemText(dialog, 1007), "4294967284");
        // A null text clears the item. An unknown item id fails.
        EXPECT_TRUE(SetDlgItemTextA(dialog, 1007, nullptr));
        EXPECT_EQ(SendDlgItemMessageA(dialog, 1007, WM_GETTEXTLENGTH, 0, 0), 0);
        EXPECT_FALSE(SetDlgItemTextA(dialog, 4711, "x"));
    });
    run(102);
    ASSERT_GE(record.commands.size(), 1u);
    EXPECT_EQ(record.commands[0], MAKEWPARAM(1006, EN_CHANGE));
}

TEST_F(WindowModel, ControlsOfAPlainWindow)
{
    // A plain window runs no dialog, so controls are added to it one by one.
    HWND window = kxCreateWindow(0, 0, 300, 200, WS_POPUP);
    HWND combo = kxCreateControl(window, "ComboBox", 20, WS_VISIBLE | CBS_SORT, nullptr);
    HWND radioA = kxCreateControl(window, "Button", 30, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, "a");
    HWND radioB = kxCreateControl(window, "Button", 31, WS_VISIBLE | BS_AUTORADIOBUTTON, "b");
    ASSERT_TRUE(combo && radioA && radioB);
    // Only a window can hold controls; a control cannot be a parent.
    EXPECT_EQ(kxCreateControl(combo, "Button", 1, 0, ""), nullptr);  // controls go into windows only
    EXPECT_EQ(GetParent(combo), window);
    EXPECT_EQ(GetDlgItem(window, 31), radioB);

    // The box sorts, so "eta" lands before "zeta" and index 1 is "zeta". Its length is 4.
    for (const char* line : {"zeta", "eta"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
    char text[8] = {};
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 1, 0), 4);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text)), 4);
    EXPECT_STREQ(text, "zeta");
    // -1 clears the selection and still returns CB_ERR.
    EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, WPARAM(-1), 0), CB_ERR);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);

    // CheckRadioButton checks 31 and clears the other ids in the range 30 to 31.
    EXPECT_TRUE(CheckRadioButton(window, 30, 31, 31));
    EXPECT_EQ(IsDlgButtonChecked(window, 30), 0u);
    EXPECT_EQ(IsDlgButtonChecked(window, 31), 1u);
    EXPECT_TRUE(CheckDlgButton(window, 30, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(window, 30), 1u);
    // No item has id 32, so checking it fails.
    EXPECT_FALSE(CheckDlgButton(window, 32, BST_CHECKED));

    EXPECT_FALSE(kxClickItem(window, 30));  // no dialog runs in it
    EXPECT_TRUE(kxDestroyWindow(window));
    // Destroying the window also destroys its controls.
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_EQ(kxWindowCount(), windowsBefore);
}

TEST_F(WindowModel, RadioButtonClickChecksOnlyWithinItsGroup)
{
    // Dialog 16050 has no radio buttons: make two groups of its buttons automatic radio buttons.
    kxSetModalHook([](HWND dialog) {
        // Each button is made an automatic radio button and checked, so the click below shows
        // which ones get cleared.
        for (int item : {1, 2, 13}) {
            HWND button = GetDlgItem(dialog, item);
            SendMessageA(button, BM_SETSTYLE, BS_AUTORADIOBUTTON, TRUE);
            SendMessageA(button, BM_SETCHECK, BST_CHECKED, 0);
        }
        // Items 1, 2 and 4 run before the static 3 that starts a group; 13 lies in the group of 7.
        EXPECT_TRUE(kxClickItem(dialog, 2));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1), 0u);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2), 1u);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 13), 1u);
        EXPECT_TRUE(EndDialog(dialog, 0));
    });
    // The procedure must not end on OK, so the hook's EndDialog(dialog, 0) sets the result.
    record.endOnOkCancel = false;
    EXPECT_EQ(run(16050), 0);
}

TEST_F(WindowModel, ShowEnableAndFocusAnswerTheFormerState)
{
    HWND window = kxCreateWindow(0, 0, 10, 10, 0);
    HWND button = kxCreateControl(window, "BUTTON", 1, 0, "b");
    // ShowWindow returns whether the window was visible before: false first, then true.
    EXPECT_FALSE(ShowWindow(button, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(button));
    EXPECT_TRUE(ShowWindow(button, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(button));
    // EnableWindow returns true only when the window was disabled before.
    EXPECT_FALSE(EnableWindow(button, FALSE));
    EXPECT_FALSE(IsWindowEnabled(button));
    EXPECT_TRUE(EnableWindow(button, TRUE));
    EXPECT_TRUE(IsWindowEnabled(button));
    // SetFocus returns the window that held the focus before. Given an unknown handle it returns
    // null.
    HWND before = GetFocus();
    EXPECT_EQ(SetFocus(button), before);
    EXPECT_EQ(SetFocus(nullptr), button);
    EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(0x77)), nullptr);
    // BM_SETSTYLE replaces the button's type bits.
    SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(DWORD(GetWindowLongA(button, GWL_STYLE)) & BS_TYPEMASK, DWORD(BS_DEFPUSHBUTTON));
    EXPECT_TRUE(kxDestroyWindow(window));
}

TEST_F(WindowModel, UnknownHandlesAreRefused)
{
    HWND bogus = reinterpret_cast<HWND>(0x1234567);
    RECT rect{1, 2, 3, 4};
    POINT point{5, 6};
    EXPECT_FALSE(IsWindow(bogus));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_EQ(GetDlgItem(bogus, 1), nullptr);
    // Sending to an unknown handle returns 0 and sets ERROR_INVALID_WINDOW_HANDLE as the last
    // error.
    EXPECT_EQ(SendMessageA(bogus, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(GetWindowRect(bogus, &rect));
    EXPECT_FALSE(GetClientRect(bogus, &rect));
    EXPECT_FALSE(ClientToScreen(bogus, &point));
    // The failed calls leave the caller's rectangle and point untouched.
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(GetWindowLongA(bogus, GWL_STYLE), 0);
    EXPECT_FALSE(SetWindowPos(bogus, nullptr, 0, 0, 1, 1, 0));
    EXPECT_FALSE(ShowWindow(bogus, SW_SHOW));
    EXPECT_FALSE(EnableWindow(bogus, TRUE));
    EXPECT_EQ(GetParent(bogus), nullptr);
    EXPECT_FALSE(EndDialog(bogus, 1));
    EXPECT_FALSE(kxDestroyWindow(bogus));
    // The desktop window cannot be destroyed.
    EXPECT_FALSE(kxDestroyWindow(GetDesktopWindow()));
    EXPECT_EQ(kxDialogTemplate(bogus), 0);
}

TEST_F(WindowModel, MetricsAndRectanglesOfFramedWindows)
{
    struct Case {
        int index, value;
    };
    // Fixed values for a 1920 by 1080 screen. An unknown index gives 0.
    const Case metrics[] = {{SM_CXSCREEN, 1920}, {SM_CYSCREEN, 1080}, {SM_CXSIZE, 18},    {SM_CYSIZE, 18},
                            {SM_CYCAPTION, 19},  {SM_CXDLGFRAME, 3},  {SM_CYDLGFRAME, 3}, {12345, 0}};
    for (const Case& c : metrics)
        EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;

    RECT rect{};
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &rect));
    EXPECT_EQ(rect.right, 1920);
    EXPECT_EQ(rect.bottom, 1080);
    EXPECT_EQ(GetParent(GetDesktopWindow()), nullptr);

    // The window rectangle is placed as given, so bottom = 50 + 300 = 350. The client area loses 3
    // per side to the frame and 19 to the caption: 400 - 6 = 394 and 300 - 6 - 19 = 275.
    HWND framed = kxCreateWindow(100, 50, 400, 300, WS_POPUP | WS_CAPTION);
    ASSERT_TRUE(GetWindowRect(framed, &rect));
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.bottom, 350);
    ASSERT_TRUE(GetClientRect(framed, &rect));
    EXPECT_EQ(rect.right, 394);
    EXPECT_EQ(rect.bottom, 275);
    POINT corner{10, 20};
    // The point is moved by the frame and caption: 10 + 100 + 3 = 113 and 20 + 50 + 3 + 19 = 92.
    ASSERT_TRUE(ClientToScreen(framed, &corner));
    EXPECT_EQ(corner.x, 113);
    EXPECT_EQ(corner.y, 92);

    // A control lies in its window's client area.
    HWND button = kxCreateControl(framed, "BUTTON", 1, WS_VISIBLE, "b");
    // Client position (5, 6) becomes screen (100 + 3 + 5, 50 + 3 + 19 + 6) = (108, 78), and right
    // = 108 + 30 = 138.
    ASSERT_TRUE(SetWindowPos(button, nullptr, 5, 6, 30, 10, SWP_NOZORDER));
    ASSERT_TRUE(GetWindowRect(button, &rect));
    EXPECT_EQ(rect.left, 108);
    EXPECT_EQ(rect.top, 78);
    EXPECT_EQ(rect.right, 138);
    // SWP_NOMOVE keeps the left edge at 100 and only resizes, so right = 150 and the client height
    // = 40 - 6 - 19 = 15.
    ASSERT_TRUE(SetWindowPos(framed, nullptr, 0, 0, 50, 40, SWP_NOMOVE | SWP_NOZORDER));
    ASSERT_TRUE(GetWindowRect(framed, &rect));
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.right, 150);
    ASSERT_TRUE(GetClientRect(framed, &rect));
    EXPECT_EQ(rect.bottom, 15);
    EXPECT_TRUE(kxDestroyWindow(framed));
}

TEST_F(WindowModel, MessageBeepsAreRecorded)
{
    // Beeps are recorded in call order until they are cleared.
    kxClearMessageBeeps();
    EXPECT_TRUE(MessageBeep(0x30));
    EXPECT_TRUE(MessageBeep(0));
    EXPECT_EQ(kxMessageBeeps(), (std::vector<UINT>{0x30, 0}));
    kxClearMessageBeeps();
    EXPECT_TRUE(kxMessageBeeps().empty());
}
