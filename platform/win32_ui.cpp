// Our own dialog and window model for systems other than Windows: every window lives in one
// table under a handle number that is never reused, so a stale or made-up handle is refused
// instead of followed.
#ifndef _WIN32

#include "platform/win32.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ResourceParser.h"

namespace {

// Kind::other takes every class name that kindOfClass does not recognise. Such a control keeps its
// text, style and position, but DefWindowProcA answers its other messages with 0.
enum class Kind { desktop, window, dialog, button, edit, staticText, listBox, comboBox, other };

// One entry of a list box or combo box. data is set by LB_SETITEMDATA and starts at 0.
struct Line {
    std::string text;
    LPARAM data = 0;
};

// One record serves every kind. The dialog fields are used only by dialogs and the control fields
// only by buttons, edits, list boxes and combo boxes; for other kinds they stay at their defaults.
struct Window {
    HWND handle = nullptr;
    Kind kind = Kind::other;
    HWND parent = nullptr;  // the owner of a dialog, the dialog of a control
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // screen pixels for dialogs and windows, the dialog's client pixels for controls
    std::string text;
    std::vector<HWND> children;  // controls in template order

    // Dialogs.
    DLGPROC proc = nullptr;
    // The integer resource number the template was loaded by, or 0 when it was named by a string.
    int templateId = 0;
    // Only the first EndDialog sets these. A later call leaves the first result in place.
    bool ended = false;
    INT_PTR result = 0;

    // Controls.
    UINT check = BST_UNCHECKED;
    // Offsets into text, kept so that start <= end. WM_SETTEXT resets both to 0.
    DWORD selectionStart = 0, selectionEnd = 0;
    std::vector<Line> lines;
    // -1 means no line is selected. addLine moves it so that it keeps naming the same line.
    int selected = -1;
};

}  // namespace

// Fixed metrics of the model's screen and frames.
constexpr LONG screenWidth = 1920, screenHeight = 1080;
// A framed dialog's client area starts 3 pixels right and 22 pixels down from its window corner.
constexpr LONG titleButtonSize = 18, captionHeight = 19, dialogFrame = 3;
// Dialog units in pixels for the templates' 8-point font: x * 6 / 4, y * 13 / 8.
constexpr LONG baseUnitX = 6, baseUnitY = 13;

// Owns every live window, keyed by its handle number. Each Window sits on the heap behind its
// unique_ptr, so references handed out stay valid until the entry is erased.
static std::map<UINT_PTR, std::unique_ptr<Window>> windows;
// Handles go 0x1000, 0x1004, 0x1008, … and only grow, so a removed window's handle never comes
// back to name a new one.
static UINT_PTR nextHandle = 0x1000;
// Created on first use by desktop(). It counts in windows, which kxWindowCount corrects for.
static HWND desktopWindow = nullptr;
// Set by kxSetActiveWindow. GetActiveWindow reports it only while no dialog runs.
static HWND chosenActiveWindow = nullptr;
static HWND focusWindow = nullptr;
// Nested modal runs push here, and the back is what GetActiveWindow reports.
static std::vector<HWND> runningDialogs;  // innermost last
static KxModalHook modalHook;
static std::vector<UINT> beeps;

// Every lookup by handle goes through here. A miss sets ERROR_INVALID_WINDOW_HANDLE, also for a
// null handle, so callers can just return their failure value.
static Window* find(HWND handle)
{
    auto found = windows.find(reinterpret_cast<UINT_PTR>(handle));
    if (found == windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return found->second.get();
}

// Takes the next handle number and stores the window in the table. The returned reference stays
// valid after later insertions.
static Window& createWindow(Kind kind)
{
    auto window = std::make_unique<Window>();
    window->kind = kind;
    window->handle = reinterpret_cast<HWND>(nextHandle);
    nextHandle += 4;
    Window& made = *window;
    windows[reinterpret_cast<UINT_PTR>(made.handle)] = std::move(window);
    return made;
}

// Clears focus and the chosen active window first, so neither names a dead handle. Children are
// not removed here; callers remove them one by one.
static void removeWindow(HWND handle)
{
    if (focusWindow == handle)
        focusWindow = nullptr;
    if (chosenActiveWindow == handle)
        chosenActiveWindow = nullptr;
    windows.erase(reinterpret_cast<UINT_PTR>(handle));
}

static bool isTopLevel(const Window& window)
{
    return window.kind == Kind::dialog || window.kind == Kind::window || window.kind == Kind::desktop;
}

// Only dialogs and plain top-level windows carrying every bit of WS_CAPTION get the frame and
// caption offsets. Controls and the desktop never do.
static bool hasFrame(const Window& window)
{
    return window.kind != Kind::desktop && isTopLevel(window) && (window.style & WS_CAPTION) == WS_CAPTION;
}

// Declared ahead because screenOrigin and clientOrigin call each other through a control's parent.
static POINT clientOrigin(const Window& window);

// The window's top-left corner in screen pixels.
static POINT screenOrigin(const Window& window)
{
    // Top-level rects are already screen pixels. A control's rect is added to its dialog's client
    // origin. For example, a captioned dialog at (100, 50) has client origin (103, 72), so a
    // control at (10, 20) lands at (113, 92). If the parent is gone, the control's own rect is
    // returned unchanged.
    POINT at{window.rect.left, window.rect.top};
    if (!isTopLevel(window))
        if (const Window* parent = find(window.parent)) {
            POINT base = clientOrigin(*parent);
            at.x += base.x;
            at.y += base.y;
        }
    return at;
}

// Adds the frame width to x and the frame plus caption height to y, only for framed windows.
static POINT clientOrigin(const Window& window)
{
    POINT at = screenOrigin(window);
    if (hasFrame(window)) {
        at.x += dialogFrame;
        at.y += dialogFrame + captionHeight;
    }
    return at;
}

// A dialog counts as running only between its push and its erase in DialogBoxParamA.
static bool isRunningDialog(const Window& window)
{
    return window.kind == Kind::dialog &&
           std::find(runningDialogs.begin(), runningDialogs.end(), window.handle) != runningDialogs.end();
}

// Returns the first child in template order with a matching id, skipping handles already removed.
// On no match it leaves ERROR_CONTROL_ID_NOT_FOUND as the last error.
static Window* childWithId(const Window& dialog, int item)
{
    for (HWND child : dialog.children)
        if (Window* control = find(child))
            if (control->id == item)
                return control;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

// A null text pointer reads as the empty string.
static std::string textArgument(LPARAM lParam)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    return text ? std::string(text) : std::string();
}

// Copies at most capacity - 1 characters plus a terminator and returns the number copied. For
// example, "Hello" into a capacity of 4 gives "Hel" and returns 3. A null buffer or zero capacity
// writes nothing and returns 0.
static LRESULT copyText(const std::string& text, WPARAM capacity, LPARAM buffer)
{
    char* out = reinterpret_cast<char*>(buffer);
    if (!out || capacity == 0)
        return 0;
    std::size_t count = std::min<std::size_t>(text.size(), capacity - 1);
    text.copy(out, count);
    out[count] = '\0';
    return LRESULT(count);
}

// Compares byte by byte after tolower, so "apple" sorts before "Banana".
static bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// The line messages shared by list and combo boxes; `sorted` is the box's sort style.
static LRESULT addLine(Window& box, LPARAM text, bool sorted)
{
    // New lines start with data 0.
    Line line{textArgument(text), 0};
    auto at = box.lines.end();
    // upper_bound places the new line after every line equal to it ignoring case, so equal texts
    // keep their insertion order. Unsorted boxes append.
    if (sorted)
        at = std::upper_bound(box.lines.begin(), box.lines.end(), line,
                              [](const Line& a, const Line& b) { return lessIgnoringCase(a.text, b.text); });
    int index = int(at - box.lines.begin());
    box.lines.insert(at, std::move(line));
    if (box.selected >= index)
        ++box.selected;
    return index;
}

static bool validLine(const Window& box, WPARAM index)
{
    // WPARAM is unsigned, so an index of -1 becomes a huge value and is refused here.
    return index < box.lines.size();
}

static LRESULT setSelection(Window& box, WPARAM index)
{
    // An out-of-range index clears any selection as well as failing.
    if (!validLine(box, index)) {
        box.selected = -1;
        return LB_ERR;
    }
    box.selected = int(index);
    return LRESULT(index);
}

static LRESULT lineText(const Window& box, WPARAM index, LPARAM buffer)
{
    char* out = reinterpret_cast<char*>(buffer);
    // The whole line is copied with no capacity check. The buffer must hold the length from
    // LB_GETTEXTLEN or CB_GETLBTEXTLEN plus one.
    if (!validLine(box, index) || !out)
        return LB_ERR;
    const std::string& text = box.lines[index].text;
    text.copy(out, text.size());
    out[text.size()] = '\0';
    return LRESULT(text.size());
}

static LRESULT listBoxMessage(Window& box, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages not listed here return 0 and change nothing.
    switch (message) {
    case LB_ADDSTRING:
        return addLine(box, lParam, box.style & LBS_SORT);
    case LB_RESETCONTENT:
        box.lines.clear();
        box.selected = -1;
        return 0;
    case LB_SETCURSEL:
        return setSelection(box, wParam);
    case LB_GETCURSEL:
        return box.selected;
    case LB_GETTEXT:
        return lineText(box, wParam, lParam);
    case LB_GETTEXTLEN:
        return validLine(box, wParam) ? LRESULT(box.lines[wParam].text.size()) : LB_ERR;
    case LB_GETCOUNT:
        return LRESULT(box.lines.size());
    case LB_GETITEMDATA:
        return validLine(box, wParam) ? box.lines[wParam].data : LB_ERR;
    case LB_SETITEMDATA:
        // Index -1 sets the data of every line, as on Windows.
        if (int(wParam) == -1) {
            for (auto& line : box.lines)
                line.data = lParam;
            return 0;
        }
        if (!validLine(box, wParam))
            return LB_ERR;
        box.lines[wParam].data = lParam;
        return 0;
    default:
        return 0;
    }
}

static LRESULT comboBoxMessage(Window& box, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the line messages shared with list boxes are handled. Item-data messages fall to the
    // default and return 0.
    switch (message) {
    case CB_ADDSTRING:
        return addLine(box, lParam, box.style & CBS_SORT);
    case CB_RESETCONTENT:
        box.lines.clear();
        box.selected = -1;
        return 0;
    case CB_SETCURSEL:
        return setSelection(box, wParam);
    case CB_GETCURSEL:
        return box.selected;
    case CB_GETLBTEXT:
        return lineText(box, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return validLine(box, wParam) ? LRESULT(box.lines[wParam].text.size()) : CB_ERR;
    case CB_GETCOUNT:
        return LRESULT(box.lines.size());
    default:
        return 0;
    }
}

static LRESULT editMessage(Window& edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Taken once, before any change, as the clamp for both selection ends.
    const DWORD length = DWORD(edit.text.size());
    switch (message) {
    case EM_SETSEL: {
        // A start of -1 removes the selection; an end of -1 (or past the text) means its end.
        const long start = long(int(wParam)), end = long(int(lParam));
        if (start < 0) {
            // Collapses the selection onto its current end.
            edit.selectionStart = edit.selectionEnd = edit.selectionEnd;
            return 0;
        }
        // Ends are clamped to the text and then put in order. On "abcdefg", (5, 2) selects 2..5
        // and (3, -1) selects 3..7.
        DWORD from = std::min<DWORD>(DWORD(start), length);
        DWORD to = end < 0 ? length : std::min<DWORD>(DWORD(end), length);
        edit.selectionStart = std::min(from, to);
        edit.selectionEnd = std::max(from, to);
        return 0;
    }
    case EM_GETSEL:
        if (DWORD* start = reinterpret_cast<DWORD*>(wParam))
            *start = edit.selectionStart;
        if (DWORD* end = reinterpret_cast<DWORD*>(lParam))
            *end = edit.selectionEnd;
        // MAKELONG keeps only the low 16 bits of each offset in the return value. The
        // out-parameters get the full values.
        return MAKELONG(edit.selectionStart, edit.selectionEnd);
    default:
        return 0;
    }
}

// Text messages work the same on every kind. Setting text also puts the selection back at 0. Other
// messages go to the handler for the window's kind.
LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = find(handle);
    if (!window)
        return 0;
    switch (message) {
    case WM_SETTEXT:
        window->text = textArgument(lParam);
        window->selectionStart = window->selectionEnd = 0;
        return TRUE;
    case WM_GETTEXT:
        return copyText(window->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return LRESULT(window->text.size());
    default:
        break;
    }
    switch (window->kind) {
    case Kind::button:
        // BM_GETCHECK returns the stored state. BM_SETCHECK stores wParam unchanged. BM_SETSTYLE
        // replaces only the low 16 style bits, so 0x50010003 with wParam 4 becomes 0x50010004.
        if (message == BM_GETCHECK)
            return window->check;
        if (message == BM_SETCHECK)
            window->check = UINT(wParam);
        else if (message == BM_SETSTYLE)
            window->style = (window->style & 0xFFFF0000u) | (DWORD(wParam) & 0xFFFFu);
        return 0;
    case Kind::edit:
        return editMessage(*window, message, wParam, lParam);
    case Kind::listBox:
        return listBoxMessage(*window, message, wParam, lParam);
    case Kind::comboBox:
        return comboBoxMessage(*window, message, wParam, lParam);
    default:
        return 0;
    }
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = find(handle);
    if (!window)
        return 0;
    // Only dialogs have a procedure. A nonzero answer is final, so a dialog that returns TRUE for
    // WM_SETTEXT keeps its old text. Controls go straight to DefWindowProcA.
    if (window->kind == Kind::dialog && window->proc) {
        if (INT_PTR answer = window->proc(handle, message, wParam, lParam))
            return answer;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

HWND WINAPI GetDlgItem(HWND dialog, int item)
{
    Window* window = find(dialog);
    // A missing dialog and a missing id both give null. The last error then tells which case it
    // was.
    Window* control = window ? childWithId(*window, item) : nullptr;
    return control ? control->handle : nullptr;
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int item, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, item);
    return control ? SendMessageA(control, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int item, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, item);
    return control ? BOOL(SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text))) : FALSE;
}

// The buffer is emptied before the lookup, so the caller reads an empty string even when the
// control is missing.
UINT WINAPI GetDlgItemTextA(HWND dialog, int item, LPSTR buffer, int bufferMax)
{
    if (buffer && bufferMax > 0)
        buffer[0] = '\0';
    HWND control = GetDlgItem(dialog, item);
    if (!control || !buffer || bufferMax <= 0)
        return 0;
    // Returns the copied length, at most bufferMax - 1.
    return UINT(SendMessageA(control, WM_GETTEXT, WPARAM(bufferMax), reinterpret_cast<LPARAM>(buffer)));
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int item, UINT value, BOOL isSigned)
{
    // With isSigned, the bits are read as an int, so 0xFFFFFFFF shows as "-1" instead of
    // "4294967295".
    std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemTextA(dialog, item, text.c_str());
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int item)
{
    // Returns 0 when the control is missing.
    return UINT(SendDlgItemMessageA(dialog, item, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckDlgButton(HWND dialog, int item, UINT check)
{
    HWND control = GetDlgItem(dialog, item);
    // Succeeds for any existing control. Only buttons store the check, and other kinds ignore
    // BM_SETCHECK.
    if (!control)
        return FALSE;
    SendMessageA(control, BM_SETCHECK, check, 0);
    return TRUE;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int firstItem, int lastItem, int checkItem)
{
    Window* window = find(dialog);
    if (!window)
        return FALSE;
    // Touches every child whose id lies in the inclusive range, whatever its kind or button style.
    // Returns TRUE even if none match.
    for (HWND child : window->children)
        if (Window* control = find(child))
            if (control->id >= firstItem && control->id <= lastItem)
                SendMessageA(child, BM_SETCHECK, control->id == checkItem ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

static HWND desktop()
{
    // Made lazily, and made again if its handle ever stops resolving. It covers the whole model
    // screen and is always visible.
    if (!find(desktopWindow)) {
        Window& made = createWindow(Kind::desktop);
        made.rect = RECT{0, 0, screenWidth, screenHeight};
        made.style = WS_VISIBLE;
        desktopWindow = made.handle;
    }
    return desktopWindow;
}

HWND WINAPI GetDesktopWindow(void)
{
    return desktop();
}

HWND WINAPI GetActiveWindow(void)
{
    // The innermost running dialog wins over any chosen window.
    if (!runningDialogs.empty())
        return runningDialogs.back();
    return find(chosenActiveWindow) ? chosenActiveWindow : nullptr;
}

HWND WINAPI GetParent(HWND handle)
{
    Window* window = find(handle);
    if (!window || !window->parent)
        return nullptr;
    // A parent that has since been removed reads as no parent.
    return find(window->parent) ? window->parent : nullptr;
}

HWND WINAPI SetFocus(HWND handle)
{
    // Null clears the focus. An unknown handle is refused and leaves the focus as it was.
    if (handle && !find(handle))
        return nullptr;
    // Reports the previous focus only if that window still exists.
    HWND previous = find(focusWindow) ? focusWindow : nullptr;
    focusWindow = handle;
    return previous;
}

HWND WINAPI GetFocus(void)
{
    return find(focusWindow) ? focusWindow : nullptr;
}

BOOL WINAPI ShowWindow(HWND handle, int command)
{
    Window* window = find(handle);
    if (!window)
        return FALSE;
    const BOOL wasVisible = (window->style & WS_VISIBLE) ? TRUE : FALSE;
    // Every command other than SW_HIDE shows the window. The return value is the visibility before
    // the call.
    if (command == SW_HIDE)
        window->style &= ~DWORD(WS_VISIBLE);
    else
        window->style |= WS_VISIBLE;
    return wasVisible;
}

BOOL WINAPI EnableWindow(HWND handle, BOOL enable)
{
    Window* window = find(handle);
    if (!window)
        return FALSE;
    const BOOL wasDisabled = (window->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        window->style &= ~DWORD(WS_DISABLED);
    else
        window->style |= WS_DISABLED;
    // Returns the previous disabled state. DialogBoxParamA keeps this value so it can restore its
    // owner.
    return wasDisabled;
}

BOOL WINAPI IsWindow(HWND handle)
{
    // Checks the table directly, so unlike find it leaves the last error untouched.
    return handle && windows.count(reinterpret_cast<UINT_PTR>(handle)) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND handle)
{
    Window* window = find(handle);
    return window && (window->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND handle)
{
    Window* window = find(handle);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect)
{
    Window* window = find(handle);
    if (!window || !rect)
        return FALSE;
    // The size comes from the stored rect and the position from screenOrigin, so controls report
    // screen pixels too.
    POINT at = screenOrigin(*window);
    *rect = RECT{at.x, at.y, at.x + (window->rect.right - window->rect.left),
                 at.y + (window->rect.bottom - window->rect.top)};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect)
{
    Window* window = find(handle);
    if (!window || !rect)
        return FALSE;
    LONG width = window->rect.right - window->rect.left, height = window->rect.bottom - window->rect.top;
    // A framed dialog of 200 × 100 pixels has a client area of 194 × 75. A frame larger than the
    // window clamps to 0.
    if (hasFrame(*window)) {
        width -= 2 * dialogFrame;
        height -= 2 * dialogFrame + captionHeight;
    }
    *rect = RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND handle, LPPOINT point)
{
    Window* window = find(handle);
    if (!window || !point)
        return FALSE;
    POINT origin = clientOrigin(*window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

LONG WINAPI GetWindowLongA(HWND handle, int index)
{
    Window* window = find(handle);
    if (!window)
        return 0;
    // Only these three indexes are kept. Any other index fails with ERROR_INVALID_PARAMETER.
    switch (index) {
    case GWL_STYLE:
        return LONG(window->style);
    case GWL_EXSTYLE:
        return LONG(window->exStyle);
    case GWL_ID:
        return window->id;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// The insert-after window is ignored. Positions of controls are in their dialog's client pixels,
// because that is how their rect is stored.
BOOL WINAPI SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags)
{
    Window* window = find(handle);
    if (!window || window->kind == Kind::desktop)
        return FALSE;
    RECT& rect = window->rect;
    // The size is applied first so that a move in the same call carries the new size. Negative
    // sizes become 0.
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + std::max(width, 0);
        rect.bottom = rect.top + std::max(height, 0);
    }
    if (!(flags & SWP_NOMOVE)) {
        const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
        rect = RECT{x, y, x + w, y + h};
    }
    return TRUE;
}

int WINAPI GetSystemMetrics(int index)
{
    // Unlisted metrics read as 0.
    switch (index) {
    case SM_CXSCREEN:
        return screenWidth;
    case SM_CYSCREEN:
        return screenHeight;
    case SM_CYCAPTION:
        return captionHeight;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return dialogFrame;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return titleButtonSize;
    default:
        return 0;
    }
}

BOOL WINAPI MessageBeep(UINT type)
{
    // Beeps are only recorded, in call order, for kxMessageBeeps to read until kxClearMessageBeeps
    // empties the list.
    beeps.push_back(type);
    return TRUE;
}

const std::vector<UINT>& kxMessageBeeps()
{
    return beeps;
}

void kxClearMessageBeeps()
{
    beeps.clear();
}

static Kind kindOfClass(std::string name)
{
    // The copy is uppercased, so "Button" and "button" both match "BUTTON".
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (name == "BUTTON")
        return Kind::button;
    if (name == "EDIT")
        return Kind::edit;
    if (name == "STATIC")
        return Kind::staticText;
    if (name == "LISTBOX")
        return Kind::listBox;
    if (name == "COMBOBOX")
        return Kind::comboBox;
    return Kind::other;
}

// With 4 dialog units per base width, 100 units become 150 pixels. Integer division truncates, so
// 100 vertical units become 162 rather than 162.5.
static LONG unitsX(LONG units)
{
    return units * baseUnitX / 4;
}

static LONG unitsY(LONG units)
{
    return units * baseUnitY / 8;
}

// The dialog window and its controls, placed at the template's position in the owner's client
// area (on the screen without an owner).
static Window& buildDialog(const res::Dialog& layout, int templateId, HWND owner, DLGPROC proc)
{
    // The dialog is created before its controls, so its handle is lower than theirs.
    Window& dialog = createWindow(Kind::dialog);
    dialog.parent = owner;
    dialog.proc = proc;
    dialog.templateId = templateId;
    dialog.style = layout.style;
    dialog.exStyle = layout.exStyle;
    dialog.text = res::toLatin1(layout.title);
    POINT origin{0, 0};
    // Without an owner, or when the owner's handle no longer resolves, the template position is
    // taken as screen pixels.
    if (const Window* ownerWindow = owner ? find(owner) : nullptr)
        origin = clientOrigin(*ownerWindow);
    LONG width = unitsX(layout.width), height = unitsY(layout.height);
    // The template size is the client area, and the frame is added outside it. For example, 200 ×
    // 100 units give a 300 × 162 client area and a 306 × 187 window.
    if (hasFrame(dialog)) {
        width += 2 * dialogFrame;
        height += 2 * dialogFrame + captionHeight;
    }
    dialog.rect.left = origin.x + unitsX(layout.x);
    dialog.rect.top = origin.y + unitsY(layout.y);
    dialog.rect.right = dialog.rect.left + width;
    dialog.rect.bottom = dialog.rect.top + height;

    const HWND dialogHandle = dialog.handle;
    std::vector<HWND> children;
    for (const res::DialogItem& item : layout.items) {
        Window& control = createWindow(kindOfClass(res::itemClassName(item)));
        control.parent = dialogHandle;
        control.id = item.id;
        control.style = item.style;
        control.exStyle = item.exStyle;
        // An item whose text is a resource number gets empty text.
        control.text = item.text.isNumber ? std::string() : res::toLatin1(item.text.text);
        // Control rects stay in the dialog's client pixels. screenOrigin adds the dialog's origin
        // when needed.
        control.rect.left = unitsX(item.x);
        control.rect.top = unitsY(item.y);
        control.rect.right = control.rect.left + unitsX(item.width);
        control.rect.bottom = control.rect.top + unitsY(item.height);
        children.push_back(control.handle);
    }
    Window& made = *find(dialogHandle);
    made.children = std::move(children);
    return made;
}

static bool usable(const Window& control)
{
    // The control must carry WS_VISIBLE and not WS_DISABLED. Template items without WS_VISIBLE
    // therefore never take simulated input or first focus.
    return (control.style & WS_VISIBLE) && !(control.style & WS_DISABLED);
}

// The first control the keyboard reaches: visible, enabled and a tab stop.
static HWND firstTabStop(const Window& dialog)
{
    for (HWND child : dialog.children)
        if (Window* control = find(child))
            if (usable(*control) && (control->style & WS_TABSTOP))
                return child;
    return nullptr;
}

static void destroyDialog(HWND handle)
{
    Window* dialog = find(handle);
    if (!dialog)
        return;
    // The procedure sees WM_DESTROY while the dialog and its controls still exist.
    if (dialog->proc)
        dialog->proc(handle, WM_DESTROY, 0, 0);
    // The dialog is looked up again after the procedure returns. If it no longer resolves, nothing
    // more is removed.
    if ((dialog = find(handle)) == nullptr)
        return;
    for (HWND child : dialog->children)
        removeWindow(child);
    removeWindow(handle);
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM initParam)
{
    // Every setup failure returns -1 before any window is made.
    if (!proc || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (owner && !find(owner))
        return -1;
    HRSRC resource = FindResourceA(instance, name, RT_DIALOG);
    if (!resource)
        return -1;
    res::Bytes bytes{static_cast<const unsigned char*>(LockResource(LoadResource(instance, resource))),
                     SizeofResource(instance, resource)};
    res::Dialog layout;
    if (!bytes.data || !res::parseDialog(bytes, layout)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return -1;
    }
    // Only an integer resource name is kept as the template id. A string name gives 0.
    const int templateId = IS_INTRESOURCE(name) ? LOWORD(name) : 0;
    const HWND handle = buildDialog(layout, templateId, owner, proc).handle;

    // The owner takes no input while its dialog runs.
    const BOOL ownerWasDisabled = owner ? EnableWindow(owner, FALSE) : FALSE;
    const HWND previousFocus = GetFocus();
    // The dialog is pushed before WM_INITDIALOG, so EndDialog from the init handler is accepted
    // and GetActiveWindow reports this dialog.
    runningDialogs.push_back(handle);

    const HWND focus = firstTabStop(*find(handle));
    // wParam carries the first usable tab stop. A nonzero answer gives it the focus, and a zero
    // answer leaves the focus to the procedure.
    if (proc(handle, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam) && focus)
        SetFocus(focus);
    ShowWindow(handle, SW_SHOW);
    // There is no message loop here: the hook drives the dialog through the kx functions. It is
    // skipped if the dialog already ended during init.
    if (!find(handle)->ended && modalHook) {
        KxModalHook user = modalHook;  // the hook may replace itself
        user(handle);
    }
    // A dialog still open after the hook gets Escape, which asks the procedure to end it through
    // IDCANCEL.
    if (!find(handle)->ended)
        kxPressEscape(handle);
    const Window* dialog = find(handle);
    // A dialog that never called EndDialog yields -1.
    const INT_PTR result = dialog->ended ? dialog->result : -1;

    destroyDialog(handle);
    // The dialog is erased by handle, and only after it is destroyed, so the procedure's
    // WM_DESTROY still runs while the dialog counts as running.
    runningDialogs.erase(std::find(runningDialogs.begin(), runningDialogs.end(), handle));
    if (owner)
        EnableWindow(owner, !ownerWasDisabled);
    // Focus returns to where it was, or is cleared if that window has gone.
    SetFocus(find(previousFocus) ? previousFocus : nullptr);
    return result;
}

BOOL WINAPI EndDialog(HWND handle, INT_PTR result)
{
    Window* dialog = find(handle);
    // Only a dialog inside DialogBoxParamA can end. EndDialog only records the result; the dialog
    // closes once DialogBoxParamA next checks the flag.
    if (!dialog || !isRunningDialog(*dialog))
        return FALSE;
    // A second call still returns TRUE but keeps the first result.
    if (!dialog->ended) {
        dialog->ended = true;
        dialog->result = result;
    }
    return TRUE;
}

void kxSetModalHook(KxModalHook hook)
{
    // Applies to every later DialogBoxParamA call until it is replaced.
    modalHook = std::move(hook);
}

// The open dialog a user action goes to, and the usable control in it.
static Window* openDialog(HWND handle)
{
    Window* dialog = find(handle);
    // An ended dialog takes no further simulated input, even before it is destroyed.
    return dialog && isRunningDialog(*dialog) && !dialog->ended ? dialog : nullptr;
}

static Window* usableControl(HWND dialogHandle, int item, Kind kind)
{
    Window* dialog = openDialog(dialogHandle);
    Window* control = dialog ? childWithId(*dialog, item) : nullptr;
    // The control must exist, be of the asked kind and be visible and enabled.
    return control && control->kind == kind && usable(*control) ? control : nullptr;
}

static void notifyDialog(HWND dialog, const Window& control, WORD code)
{
    // wParam packs the control id with the notification code. lParam is the control's handle.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control.id, code), reinterpret_cast<LPARAM>(control.handle));
}

// Unchecks the automatic radio buttons of the group that holds `control` (the group runs from
// the item with WS_GROUP at or before it to the next item with WS_GROUP).
static void uncheckRadioGroup(const Window& dialog, const Window& control)
{
    auto at = std::find(dialog.children.begin(), dialog.children.end(), control.handle);
    auto first = at;
    // Walks back to the nearest item with WS_GROUP, or to the first child. With children A(group)
    // B C D(group) E, clicking C starts the scan at A.
    while (first != dialog.children.begin()) {
        const Window* item = find(*first);
        if (item && (item->style & WS_GROUP))
            break;
        --first;
    }
    for (auto it = first; it != dialog.children.end(); ++it) {
        Window* item = find(*it);
        if (!item)
            continue;
        // The scan stops at the next WS_GROUP item, so in the example above it clears A, B and C
        // but never D or E.
        if (it != first && (item->style & WS_GROUP))
            break;
        // Only automatic radio buttons are cleared. Other buttons in the group keep their state.
        if (item->kind == Kind::button && (item->style & BS_TYPEMASK) == DWORD(BS_AUTORADIOBUTTON))
            item->check = BST_UNCHECKED;
    }
}

bool kxClickItem(HWND dialog, int item)
{
    Window* button = usableControl(dialog, item, Kind::button);
    if (!button)
        return false;
    const DWORD type = button->style & BS_TYPEMASK;
    if (type == DWORD(BS_AUTOCHECKBOX))
        button->check = button->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (type == DWORD(BS_AUTORADIOBUTTON)) {
        uncheckRadioGroup(*find(dialog), *button);
        button->check = BST_CHECKED;
    }
    // Focus moves before the notification, so the procedure sees the clicked button focused. Other
    // button types only get focus and the notification.
    SetFocus(button->handle);
    notifyDialog(dialog, *button, BN_CLICKED);
    return true;
}

bool kxTypeText(HWND dialog, int item, const char* text)
{
    Window* edit = usableControl(dialog, item, Kind::edit);
    if (!edit)
        return false;
    // Replaces the whole text, puts the caret at its end and then sends EN_CHANGE. Null types the
    // empty string.
    edit->text = text ? text : "";
    edit->selectionStart = edit->selectionEnd = DWORD(edit->text.size());
    SetFocus(edit->handle);
    notifyDialog(dialog, *edit, EN_CHANGE);
    return true;
}

bool kxSelectLine(HWND dialog, int item, int line)
{
    Window* box = usableControl(dialog, item, Kind::listBox);
    // List boxes are looked up first, then combo boxes with the same id.
    if (!box)
        box = usableControl(dialog, item, Kind::comboBox);
    if (!box || line < 0 || std::size_t(line) >= box->lines.size())
        return false;
    // The selection is set before the notification, so the procedure can read it back. Combo boxes
    // always notify, and list boxes only with LBS_NOTIFY.
    box->selected = line;
    if (box->kind == Kind::comboBox)
        notifyDialog(dialog, *box, CBN_SELCHANGE);
    else if (box->style & LBS_NOTIFY)
        notifyDialog(dialog, *box, LBN_SELCHANGE);
    return true;
}

bool kxPressEscape(HWND dialog)
{
    if (!openDialog(dialog))
        return false;
    // If no Cancel control exists, lParam is null. The return value says only that the command was
    // sent, not that the dialog ended.
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    return true;
}

int kxDialogTemplate(HWND dialog)
{
    Window* window = find(dialog);
    // Unknown handles, non-dialogs and string-named templates all give 0.
    return window && window->kind == Kind::dialog ? window->templateId : 0;
}

HWND kxCreateWindow(int x, int y, int width, int height, DWORD style)
{
    // A top-level window with no parent. Its rect is in screen pixels, and negative sizes become
    // 0.
    Window& window = createWindow(Kind::window);
    window.style = style;
    window.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    return window.handle;
}

HWND kxCreateControl(HWND handle, const char* className, int item, DWORD style, const char* text)
{
    Window* window = find(handle);
    // Controls attach only to plain windows, not to dialogs or the desktop. WS_CHILD is always
    // added to the given style.
    if (!window || window->kind != Kind::window || !className)
        return nullptr;
    Window& control = createWindow(kindOfClass(className));
    control.parent = handle;
    control.id = item;
    control.style = style | WS_CHILD;
    control.text = text ? text : "";
    find(handle)->children.push_back(control.handle);
    return control.handle;
}

// Refused for dialogs and for a window that owns a running dialog.
bool kxDestroyWindow(HWND handle)
{
    Window* window = find(handle);
    if (!window || window->kind != Kind::window)
        return false;
    // A window that owns any running dialog stays in place.
    for (HWND running : runningDialogs)
        if (Window* dialog = find(running))
            if (dialog->parent == handle)
                return false;
    for (HWND child : window->children)
        removeWindow(child);
    removeWindow(handle);
    return true;
}

void kxSetActiveWindow(HWND window)
{
    // Stored unchecked. GetActiveWindow ignores it once the handle no longer resolves.
    chosenActiveWindow = window;
}

int kxWindowCount()
{
    // Counts dialogs, plain windows and every control, but not the desktop.
    return int(windows.size()) - (find(desktopWindow) ? 1 : 0);
}

#endif
