// The size prompt built by the Windows dialog manager from the module's own dialog resource: the
// module loaded and entered as the host does it, with a host whose dialog and item suites are
// real windows, and a user who types into the prompt and presses a button.
#include "tests/shell/FakeHost.h"
#include "tests/support/DialogUser.h"

#include "plugin/PluginMain.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The module that modal loads dialog templates from; the loop sets it to each freshly loaded
// module before that case runs.
HMODULE resourceModule = nullptr;
// The module's init procedure from the latest modal call, handed the new dialog when
// hostDialogProc sees WM_INITDIALOG.
HostDialogInitProc pendingInit = nullptr;
// Notify procedures that the module registered through setNotify, keyed by the button's window;
// modal empties it so that entries from an earlier dialog's windows do not carry over.
std::map<HWND, HostItemNotifyProc> notifies;

HWND windowOf(HostItem item)
{
    return reinterpret_cast<HWND>(item);
}
HWND windowOf(HostDialog dialog)
{
    return reinterpret_cast<HWND>(dialog);
}

// WM_INITDIALOG goes to the module's init. A button click goes to the notify registered for that
// button, or ends the dialog with the button's id when none is registered. Any other message
// returns FALSE and is left to the default dialog handling.
INT_PTR CALLBACK hostDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        pendingInit(reinterpret_cast<HostDialog>(dialog));
        return TRUE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    HWND item = GetDlgItem(dialog, LOWORD(wParam));
    const auto notify = notifies.find(item);
    if (notify != notifies.end())
        notify->second(reinterpret_cast<HostItem>(item), nullptr);
    else
        EndDialog(dialog, LOWORD(wParam));
    return TRUE;
}

// The caption, the parent reference and the remaining arguments are ignored: the dialog comes from
// the module's own resource, with no owner window. The result is whatever EndDialog was given (a
// button id or the endModal result), or -1 when the dialog cannot be created.
int32_t modal(HostPluginRef, const char*, int32_t resourceId, int32_t, HostDialogInitProc init, void*,
              int32_t)
{
    pendingInit = init;
    notifies.clear();
    return int32_t(DialogBoxParamA(resourceModule, MAKEINTRESOURCEA(resourceId), nullptr, hostDialogProc, 0));
}

HostItem getItem(HostDialog dialog, int32_t id)
{
    return reinterpret_cast<HostItem>(GetDlgItem(windowOf(dialog), id));
}
// The third argument is ignored; the result becomes the return value of DialogBoxParamA in modal.
void endModal(HostDialog dialog, int32_t result, HostBoolean)
{
    EndDialog(windowOf(dialog), result);
}
void setNotify(HostItem item, HostItemNotifyProc notify)
{
    notifies[windowOf(item)] = notify;
}
// Ends the dialog with the item's own control id, as hostDialogProc does for a button that has no
// notify.
void defaultNotify(HostItem item, HostNotifier)
{
    EndDialog(GetParent(windowOf(item)), GetDlgCtrlID(windowOf(item)));
}
int32_t getId(HostItem item)
{
    return GetDlgCtrlID(windowOf(item));
}
HostDialog getDialog(HostItem item)
{
    return reinterpret_cast<HostDialog>(GetParent(windowOf(item)));
}
void setText(HostItem item, const char* text)
{
    SetWindowTextA(windowOf(item), text);
}
void getText(HostItem item, char* buffer, int32_t capacity)
{
    GetWindowTextA(windowOf(item), buffer, capacity);
}

// Only the entries filled here are real; the value-initialized suite leaves every other entry
// null.
HostDialogSuite realDialogSuite()
{
    HostDialogSuite suite{};
    suite.modal = modal;
    suite.getItem = getItem;
    suite.endModal = endModal;
    return suite;
}

// Each item function treats the item handle as the control's window, and each dialog handle as the
// dialog's window, as windowOf does.
HostItemSuite realItemSuite()
{
    HostItemSuite suite{};
    suite.setNotify = setNotify;
    suite.defaultNotify = defaultNotify;
    suite.getId = getId;
    suite.getDialog = getDialog;
    suite.setText = setText;
    suite.getText = getText;
    return suite;
}

// Built once at static initialization, so the addresses handed to FakeHost stay valid for every
// case.
const HostDialogSuite dialogTable = realDialogSuite();
const HostItemSuite itemTable = realItemSuite();

// Text longer than 255 characters comes back cut short.
std::string windowText(HWND window)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

}  // namespace

TEST(RealSizePrompt, TheModuleReadsBackWhatTheUserTyped)
{
    struct Case {
        const char *width, *height;
        int button;
        int16_t result;
        int32_t expectWidth, expectHeight;
    };
    // The first case reads back the typed size with result 0. The second types values the module
    // rejects, so the size stays at the 1024 x 1024 it showed. The third cancels, which gives -128
    // and leaves both sizes at 0.
    const Case cases[] = {{"640", "480", IDOK, 0, 640, 480},
                          {"0", "30001", IDOK, 0, 1024, 1024},  // out of range: the shown values stay
                          {"640", "480", IDCANCEL, -128, 0, 0}};
    // A case that fails ends there, and the next one runs.
    const auto check = [](HMODULE module, const Case& c) {
        // The module must carry resource 16000 of type PIPL and dialog 102 before its entry is
        // called; an ASSERT here leaves only the lambda.
        ASSERT_NE(FindResourceA(module, MAKEINTRESOURCEA(16000), "PIPL"), nullptr);
        ASSERT_NE(FindResourceA(module, MAKEINTRESOURCEA(102), MAKEINTRESOURCEA(5)), nullptr);  // RT_DIALOG
        // GetProcAddress gives a FARPROC, so the address goes through void* before it becomes the
        // entry type.
        auto entry =
            reinterpret_cast<PluginMainProc>(reinterpret_cast<void*>(GetProcAddress(module, "PluginMain")));
        ASSERT_NE(entry, nullptr);

        FakeHost host;
        // FakeHost hands out these real-window tables under those two names in place of its own.
        host.replacedSuites = {{"ZDM Dialog Suite", &dialogTable}, {"ZDM Item Suite", &itemTable}};
        std::string caption, shownWidth, shownHeight;
        // The timer that this sets fires inside the modal loop. It first records what the module
        // showed, then types the case's values and presses the button, which reaches the module
        // through hostDialogProc.
        actOnNextDialog([&](HWND dialog) {
            caption = windowText(dialog);
            shownWidth = windowText(GetDlgItem(dialog, 1006));
            shownHeight = windowText(GetDlgItem(dialog, 1007));
            SetDlgItemTextA(dialog, 1006, c.width);
            SetDlgItemTextA(dialog, 1007, c.height);
            clickButton(dialog, c.button);
        });
        // The prompt runs within these calls, so the timer's action has finished before the checks
        // below; call 4 follows the checks even when an EXPECT has failed.
        entry(1, &host.record, &host.globalsSlot, &host.result);
        entry(2, &host.record, &host.globalsSlot, &host.result);
        EXPECT_EQ(host.result, c.result) << c.width << "x" << c.height;
        EXPECT_EQ(caption, "VXO Import");
        EXPECT_EQ(shownWidth, "1024");
        EXPECT_EQ(shownHeight, "1024");
        EXPECT_EQ(host.record.imageWidth32, c.expectWidth) << c.width;
        EXPECT_EQ(host.record.imageHeight32, c.expectHeight) << c.height;
        entry(4, &host.record, &host.globalsSlot, &host.result);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "x" + c.height + ", button " + std::to_string(c.button));
        // The narrow literal macro joins the empty wide literal, which makes a wide path. A fresh
        // load per case means each case starts from the module's initial state.
        HMODULE module = LoadLibraryW(L"" VXO_MODULE_PATH);
        if (!module) {
            ADD_FAILURE() << "the module did not load";
            continue;
        }
        // Must be set before check, or modal would look for dialog 102 in the wrong module.
        resourceModule = module;
        check(module, c);
        EXPECT_TRUE(FreeLibrary(module));
    }
}
