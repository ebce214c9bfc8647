#pragma once
// A small framework for modal dialogs built from the module's dialog templates: a concrete
// dialog derives from PIDialog and overrides its hooks; GenericProc routes the messages of the
// dialog being shown to its object.

#include "platform/win32.h"
#include "plugin/HostRecords.h"

#include <cstdint>

class PIDialog {
public:
    PIDialog() = default;
    virtual ~PIDialog() = default;
    PIDialog(const PIDialog&) = delete;
    PIDialog& operator=(const PIDialog&) = delete;

    // Called once the dialog window exists and `window` is set.
    virtual void onInit() {}
    // Every WM_COMMAND, with the item number (the notification code is not passed).
    virtual void onCommand(int item) { (void)item; }
    // Every message but WM_INITDIALOG, WM_COMMAND and WM_DESTROY.
    virtual void onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
    {
        (void)message;
        (void)wParam;
        (void)lParam;
    }
    // Shows dialog template `dialogNumber` (its low 16 bits) modally, owned by the active window,
    // from the module instance of `pluginRef` (getModuleInstance; moduleInstance for 0). Returns
    // the value the dialog was ended with, or -1 when it could not be shown. Raises
    // SuiteAcquireError when the host's access suite for a non-zero reference cannot be had.
    virtual int32_t runModal(HostPluginRef pluginRef, int32_t dialogNumber);

    HWND getWindow() const { return window; }
    HWND getItem(int item) const { return GetDlgItem(window, item); }

    int32_t dialogId = 0;         // template number; only the low 16 bits name the resource
    HWND window = nullptr;        // set when the dialog procedure initialises the dialog
    HostPluginRef pluginRef = 0;  // chooses the module instance that holds the template
};

// The dialog object GenericProc serves, from WM_INITDIALOG to WM_DESTROY; null otherwise. One at
// a time: a dialog started from another replaces it.
extern PIDialog* currentDialog;

// Places a dialog over its owner (the desktop without one): horizontally centred, shifted left
// by a title-bar button's width, with a third of the free height above it; kept from passing
// the screen's right and bottom edges.
void centerDialog(HWND dialog);

extern "C" {
// The dialog procedure of every PIDialog; exported for the host (stdcall on 32-bit Windows,
// exported there as _GenericProc@16).
INT_PTR CALLBACK GenericProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
