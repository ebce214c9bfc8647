/*
 * Runs PIDialog objects as modal dialogs. runModal passes the object as the creation parameter.
 * GenericProc, through routeMessage, stores that object in currentDialog on WM_INITDIALOG,
 * forwards later messages to its hooks and clears it on WM_DESTROY. centerDialog places each
 * dialog before its onInit hook runs.
 */
#include "plugin/sdk/PIDialog.h"

#include "plugin/SuiteHolders.h"

#include <algorithm>

PIDialog* currentDialog = nullptr;

int32_t PIDialog::runModal(HostPluginRef ref, int32_t dialogNumber)
{
    // Both fields are set before the dialog exists, because the template lookup and onInit read
    // them.
    dialogId = dialogNumber;
    pluginRef = ref;
    HINSTANCE instance = pluginRef ? getModuleInstance(pluginRef) : moduleInstance;
    return static_cast<int32_t>(DialogBoxParamA(instance, MAKEINTRESOURCEA(dialogId), GetActiveWindow(),
                                                GenericProc, reinterpret_cast<LPARAM>(this)));
}

void centerDialog(HWND dialog)
{
    HWND owner = GetParent(dialog);
    if (!owner)
        owner = GetDesktopWindow();

    RECT client = {0, 0, 0, 0};
    GetClientRect(owner, &client);
    POINT topLeft = {client.left, client.top};
    POINT bottomRight = {client.right, client.bottom};
    ClientToScreen(owner, &topLeft);
    ClientToScreen(owner, &bottomRight);

    // Without a system menu the dialog moves left by two thirds of a title-bar button only.
    long long shift = GetSystemMetrics(SM_CXSIZE);
    if (!(GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU))
        shift -= shift / 3;

    RECT frame = {0, 0, 0, 0};
    GetWindowRect(dialog, &frame);
    // long long keeps the coordinate differences from overflowing int.
    const long long width = static_cast<long long>(frame.right) - frame.left;
    const long long height = static_cast<long long>(frame.bottom) - frame.top;

    // Example: an owner client area 1000 wide at screen x 0, a dialog 400 wide and a 30-wide
    // title-bar button give x = 600 / 2 - 30 = 270, or 280 without a system menu; an owner 800
    // high with a dialog 200 high gives y = 600 / 3 = 200.
    long long x =
        std::max(static_cast<long long>(bottomRight.x) - topLeft.x - width, 0LL) / 2 - shift + topLeft.x;
    const long long screenWidth = GetSystemMetrics(SM_CXSCREEN);
    if (x + width > screenWidth)
        x = std::max(screenWidth - width, 0LL);

    long long y = std::max(static_cast<long long>(bottomRight.y) - topLeft.y - height, 0LL) / 3 + topLeft.y;
    const long long screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (y + height > screenHeight)
        y = std::max(screenHeight - height, 0LL);

    SetWindowPos(dialog, nullptr, static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                 static_cast<int>(height), SWP_NOZORDER);
}

// Routes one message to the current dialog object; see GenericProc.
static INT_PTR routeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared so that messages after destruction go to DefWindowProcA rather than to the
        // object.
        currentDialog = nullptr;
        return FALSE;
    case WM_INITDIALOG:
        centerDialog(window);
        currentDialog = reinterpret_cast<PIDialog*>(lParam);
        // Without an object, every hook is skipped for the rest of the dialog.
        if (!currentDialog)
            return FALSE;
        currentDialog->window = window;
        currentDialog->onInit();
        return TRUE;
    case WM_COMMAND: {
        const int item = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (currentDialog)
            currentDialog->onCommand(item);
        // Only IDOK or IDCANCEL with notification code 0 ends the dialog, with the item's number
        // as the result; onCommand has already run.
        if ((item == IDOK || item == IDCANCEL) && code == 0)
            EndDialog(window, item);
        return TRUE;
    }
    default:
        if (currentDialog)
            currentDialog->onMessage(message, wParam, lParam);
        else
            DefWindowProcA(window, message, wParam, lParam);
        // FALSE leaves the message to the dialog manager's default handling, even after onMessage.
        return FALSE;
    }
}

// Nothing a hook raises may unwind through the platform's dialog manager: such a failure ends
// the dialog with -1, the answer for a dialog that could not run.
extern "C" INT_PTR CALLBACK GenericProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return routeMessage(window, message, wParam, lParam);
    } catch (...) {
        EndDialog(window, -1);
        return FALSE;
    }
}
