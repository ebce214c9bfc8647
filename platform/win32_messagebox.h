#pragma once
// Message boxes for systems other than Windows (included by platform/win32.h): a box is recorded
// instead of shown, and a test hook reads what was shown and chooses the button pressed.

#include "platform/win32.h"

#ifndef _WIN32

#include <string>
#include <vector>

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK

#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

extern "C" {

// Returns the button pressed: by default the first button of the style (IDOK, IDYES), else what
// the answer hook chooses; 0 when the hook says the box cannot be shown.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

}  // extern "C"

// One box as MessageBoxA was asked to show it.
struct KxMessageBox {
    HWND owner = nullptr;
    std::string text;
    bool hasCaption = false;  // false: the platform's default caption
    std::string caption;
    UINT type = 0;
};

// Chooses the answer of a box; return 0 to make MessageBoxA fail.
typedef int (*KxMessageBoxAnswer)(const KxMessageBox& box);

// The boxes shown since the last kxClearMessageBoxes, oldest first.
const std::vector<KxMessageBox>& kxShownMessageBoxes();
void kxClearMessageBoxes();
// Null restores the default answer.
void kxSetMessageBoxAnswer(KxMessageBoxAnswer answer);

#endif
