#pragma once
// The module's own dialogs, run modally by the host's dialog manager: the size prompt of read
// start and the about box.

#include "plugin/HostSuites.h"

#include <cstdint>

// Largest document side the plug-in accepts, as its property list says.
constexpr int32_t maxImageSide = 30000;

// Runs the size prompt on PluginGlobals defaultWidth and defaultHeight; false only when the
// user cancelled. Without a dialog suite the defaults stand.
bool askImageSize();
int32_t initImageSizeDialog(HostDialog dialog);
void imageSizeOkNotify(HostItem item, HostNotifier notifier);

// Decimal text to integer: leading blanks skipped, optional sign, digits up to the first other
// character. False when no number could be read or it does not fit.
bool parseInteger(int32_t* value, const char* text);

// Runs the about box with the plug-in reference of the about record; shows nothing without a
// dialog suite.
void showAbout();
int32_t initAboutDialog(HostDialog dialog);
HostBoolean aboutTracker(HostDialog dialog, HostTracker tracker);
HostBoolean aboutItemTracker(HostItem item, HostTracker tracker);
void aboutLinkNotify(HostItem item, HostNotifier notifier);
