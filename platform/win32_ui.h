#pragma once
// Dialog boxes, dialog items and window placement for systems other than Windows (included by
// platform/win32.h): a simple in-process window model. A modal dialog is built from a dialog
// template of the module's resources; its "user" is a hook that tests (or a host) install, which
// clicks buttons, types text and sends messages while the dialog runs.

#include "platform/win32.h"

#ifndef _WIN32

#include <functional>
#include <vector>

typedef INT_PTR(CALLBACK* DLGPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

#define MAKEWPARAM(low, high) ((WPARAM)(DWORD)(((WORD)(low)) | (((DWORD)(WORD)(high)) << 16)))
#define MAKELONG(low, high) ((LONG)(((WORD)(low)) | (((DWORD)(WORD)(high)) << 16)))

// Window messages.
#define WM_DESTROY 0x0002
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_LBUTTONDOWN 0x0201

// Edit controls.
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EN_CHANGE 0x0300

// Buttons.
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_SETSTYLE 0x00F4
#define BN_CLICKED 0
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_TYPEMASK 0x0000000FL

// List boxes.
#define LB_ADDSTRING 0x0180
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_ERR (-1)
#define LBN_SELCHANGE 1
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L

// Combo boxes.
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_ERR (-1)
#define CBN_SELCHANGE 1
#define CBS_SORT 0x0100L

// Window styles.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)

// System metrics: the values are fixed here (see GetSystemMetrics).
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXSIZE 30
#define SM_CYSIZE 31

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004

#define SW_HIDE 0
#define SW_SHOW 5

#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_CONTROL_ID_NOT_FOUND 1421

extern "C" {

// Runs the dialog built from template `name` of `instance` modally: WM_INITDIALOG reaches `proc`
// with `initParam`, then the modal hook acts as the user. Returns the value given to EndDialog,
// or -1 when the template is missing or damaged or `proc` is null. A dialog still open after the
// hook is sent the Escape command (WM_COMMAND with IDCANCEL); one that stays open even then is
// closed here and the call answers -1.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM initParam);
// Marks a running dialog as ended; the first result given is the one DialogBoxParamA returns.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
HWND WINAPI GetDlgItem(HWND dialog, int item);
// The standard handling of a window's class (texts of every window, the control messages of
// buttons, edits, list and combo boxes); 0 for anything else.
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A dialog's messages go to its dialog procedure first, and to DefWindowProcA when that answers
// FALSE; a control's go to its class.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int item, UINT message, WPARAM wParam, LPARAM lParam);

BOOL WINAPI SetDlgItemTextA(HWND dialog, int item, LPCSTR text);
UINT WINAPI GetDlgItemTextA(HWND dialog, int item, LPSTR buffer, int bufferMax);
BOOL WINAPI SetDlgItemInt(HWND dialog, int item, UINT value, BOOL isSigned);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int item);
BOOL WINAPI CheckDlgButton(HWND dialog, int item, UINT check);
BOOL WINAPI CheckRadioButton(HWND dialog, int firstItem, int lastItem, int checkItem);

// The active window: the running dialog, else the window made active with kxSetActiveWindow.
HWND WINAPI GetActiveWindow(void);
// A dialog's parent is its owner; a control's, its dialog.
HWND WINAPI GetParent(HWND window);
HWND WINAPI GetDesktopWindow(void);
HWND WINAPI SetFocus(HWND window);
HWND WINAPI GetFocus(void);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI IsWindowEnabled(HWND window);

// Rectangles of windows in screen pixels; a client rectangle starts at 0, 0. A window with a
// caption has a frame of SM_CXDLGFRAME / SM_CYDLGFRAME pixels and a caption bar of SM_CYCAPTION
// pixels; controls have neither.
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI ClientToScreen(HWND window, LPPOINT point);
LONG WINAPI GetWindowLongA(HWND window, int index);
// x and y are screen pixels for a dialog or window, client pixels of the dialog for a control.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// Fixed values: a 1920 by 1080 screen, 18-pixel title-bar buttons, a 19-pixel caption, a 3-pixel
// dialog frame; 0 for other metrics.
int WINAPI GetSystemMetrics(int index);

// Recorded, not sounded (kxMessageBeeps).
BOOL WINAPI MessageBeep(UINT type);

}  // extern "C"

// Scripting the user. The hook is called once for every modal dialog, after WM_INITDIALOG,
// with the dialog's window; null leaves every dialog to the Escape command.
typedef std::function<void(HWND dialog)> KxModalHook;
void kxSetModalHook(KxModalHook hook);

// User actions on a running dialog; each is false (and does nothing) when the dialog has ended,
// or the item is missing, hidden or disabled. A click on a button toggles an automatic check box,
// checks an automatic radio button (unchecking the others of its group) and sends BN_CLICKED.
bool kxClickItem(HWND dialog, int item);
// Replaces an edit control's text and sends EN_CHANGE.
bool kxTypeText(HWND dialog, int item, const char* text);
// Selects a line of a list or combo box and sends LBN_SELCHANGE (a list box with LBS_NOTIFY) or
// CBN_SELCHANGE.
bool kxSelectLine(HWND dialog, int item, int line);
// The Escape key: WM_COMMAND with IDCANCEL.
bool kxPressEscape(HWND dialog);

// The number of the template a dialog was built from; 0 for other windows.
int kxDialogTemplate(HWND dialog);

// A plain top-level window (an owner for dialogs) at x, y in screen pixels, a control of class
// BUTTON, EDIT, STATIC, LISTBOX or COMBOBOX in it, and the window's removal with its controls.
HWND kxCreateWindow(int x, int y, int width, int height, DWORD style);
HWND kxCreateControl(HWND window, const char* className, int item, DWORD style, const char* text);
bool kxDestroyWindow(HWND window);
// The window GetActiveWindow answers while no dialog runs (null: none).
void kxSetActiveWindow(HWND window);
// Windows alive besides the desktop: dialogs, their items and those of kxCreateWindow.
int kxWindowCount();

// The types MessageBeep was called with since the last kxClearMessageBeeps, oldest first.
const std::vector<UINT>& kxMessageBeeps();
void kxClearMessageBeeps();

#endif
