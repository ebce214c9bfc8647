#pragma once
// The user of a real modal dialog under Windows: a thread timer fires inside the dialog's
// message loop, finds the dialog this thread shows and acts on it through window messages.

#include <windows.h>

#include <cstring>
#include <functional>
#include <utility>

namespace dialogUser {

inline std::function<void(HWND)>& pending()
{
    static std::function<void(HWND)> act;
    return act;
}

inline BOOL CALLBACK findDialog(HWND window, LPARAM found)
{
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

inline void CALLBACK onTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog)
        return;
    KillTimer(nullptr, timer);
    std::function<void(HWND)> act = std::move(pending());
    pending() = nullptr;
    act(dialog);
}

}  // namespace dialogUser

// Runs `act` on the next dialog this thread shows, once it is on screen.
inline void actOnNextDialog(std::function<void(HWND)> act)
{
    dialogUser::pending() = std::move(act);
    SetTimer(nullptr, 0, 10, dialogUser::onTimer);
}

// Presses a button as a click would: the dialog gets the button's command.
inline void clickButton(HWND dialog, int item)
{
    SendMessageA(GetDlgItem(dialog, item), BM_CLICK, 0, 0);
}
