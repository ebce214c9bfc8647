#pragma once
// The library's about box on dialog template 16000: the module's about text in item 3 and two
// buttons (items 4 and 5) whose captions are web addresses opened in the user's browser. A class
// form run through GenericProc and a procedural form with its own dialog procedure.

#include "platform/win32.h"
#include "plugin/HostRecords.h"
#include "plugin/sdk/PIDialog.h"

#include <cstdint>

constexpr int32_t aboutBoxDialogId = 16000;  // template and about text

class PIAboutBox : public PIDialog {
public:
    // Shows string `dialogId` of the module in item 3.
    void onInit() override;
    // Items 4 and 5 open their caption as a web address.
    void onCommand(int item) override;
    // Escape or Return typed, or a left click in the dialog, end it with 0.
    void onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
};

// Shows template `dialogNumber` with string `dialogNumber` as a PIAboutBox; returns the value the
// dialog was ended with, -1 when it could not be shown.
int32_t runAboutBox(int32_t dialogNumber, HostPluginRef pluginRef);

// Shows template 16000 of the module, owned by the host's window named in the about record,
// through aboutDialogProc.
int32_t runAboutDialog(const HostAboutRecord* about);

// The procedural form's dialog procedure.
INT_PTR CALLBACK aboutDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
