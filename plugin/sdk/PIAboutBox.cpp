/*
 * Drives the about box in two forms: PIAboutBox's hooks, called through GenericProc, and
 * aboutDialogProc, handed to DialogBoxParamA directly. Both fill item 3 from a module string, open
 * the captions of items 4 and 5 as web addresses, and end on Escape, Return or a left click.
 */
#include "plugin/sdk/PIAboutBox.h"

#include "plugin/SuiteHolders.h"

#include <string>

enum : int {
    itemAboutText = 3,
    itemFirstAddress = 4,
    itemSecondAddress = 5,
};

constexpr char keyEscape = 0x1B;
constexpr char keyReturn = 0x0D;

// The module's string `number` (at most 254 characters) as the text of item 3.
static void showAboutText(HWND dialog, UINT number)
{
    // The buffer starts zeroed, so a missing string empties the item.
    char text[256] = {};
    LoadStringA(moduleInstance, number, text, 255);
    SetDlgItemTextA(dialog, itemAboutText, text);
}

static bool isAddressButton(int item)
{
    return item == itemFirstAddress || item == itemSecondAddress;
}

// Opens "http://" and the button's caption in the browser; the dialog stays open. Without the
// host's file-list suite the button does nothing.
static void openButtonAddress(HWND dialog, int item)
{
    char caption[256] = {};
    GetDlgItemTextA(dialog, item, caption, sizeof caption);
    const std::string address = std::string("http://") + caption;
    // Only a failure to acquire the suite is swallowed; any other exception reaches the dialog
    // procedure, which ends the dialog with -1.
    try {
        fileListSuite()->browse(address.c_str());
    } catch (const SuiteAcquireError&) {
    }
}

static bool endsOnKey(WPARAM wParam)
{
    // For WM_CHAR only the low byte of wParam is compared.
    const char key = static_cast<char>(wParam & 0xFF);
    return key == keyEscape || key == keyReturn;
}

void PIAboutBox::onInit()
{
    // The string number is the template number; runModal set both.
    showAboutText(window, static_cast<UINT>(dialogId));
}

void PIAboutBox::onCommand(int item)
{
    if (isAddressButton(item))
        openButtonAddress(window, item);
}

void PIAboutBox::onMessage(unsigned message, WPARAM wParam, LPARAM)
{
    // IDOK and IDCANCEL are not handled here, because GenericProc's routing already ends the
    // dialog for them.
    if ((message == WM_CHAR && endsOnKey(wParam)) || message == WM_LBUTTONDOWN)
        EndDialog(window, 0);
}

int32_t runAboutBox(int32_t dialogNumber, HostPluginRef pluginRef)
{
    PIAboutBox box;
    return box.runModal(pluginRef, dialogNumber);
}

int32_t runAboutDialog(const HostAboutRecord* about)
{
    // Without an about record or host window, the dialog has no owner.
    HWND owner = nullptr;
    if (about && about->hostWindowInfo)
        owner = static_cast<HWND>(about->hostWindowInfo->window);
    return static_cast<int32_t>(
        DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(aboutBoxDialogId), owner, aboutDialogProc, 0));
}

INT_PTR CALLBACK aboutDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        centerDialog(window);
        showAboutText(window, aboutBoxDialogId);
        return TRUE;
    case WM_CHAR:
        if (endsOnKey(wParam))
            EndDialog(window, 0);
        return TRUE;
    case WM_COMMAND: {
        const int item = LOWORD(wParam);
        if (item == IDOK || item == IDCANCEL) {
            EndDialog(window, 0);
            return TRUE;
        }
        if (isAddressButton(item)) {
            try {
                openButtonAddress(window, item);
            } catch (...) {
                EndDialog(window, -1);  // nothing unwinds through the dialog manager
            }
            return TRUE;
        }
        return FALSE;
    }
    case WM_LBUTTONDOWN:
        EndDialog(window, 0);
        return TRUE;
    default:
        return FALSE;
    }
}
