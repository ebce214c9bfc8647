/*
 * Wraps the Win32 calls that read and change the items of a dialog. The free functions take a
 * dialog window and an item number, and the small classes send messages to one stored control.
 * RadioButtonGroup instead keeps a dialog and an item range. Text moves between controls and
 * either std::string or CountedString, whose first byte holds the length. The number readers fetch
 * an item's text, parse it and classify it against a range. When a value falls outside that range,
 * the report functions clamp it, write it back, beep, may show an alert with the bounds, and
 * reselect the text.
 */
#include "plugin/sdk/DialogItems.h"

#include "plugin/sdk/Alerts.h"
#include "plugin/sdk/NumberText.h"

#include <cstring>
#include <vector>

// Null when the dialog has no item with that number.
HWND itemOf(HWND dialog, int16_t item)
{
    return GetDlgItem(dialog, item);
}

BOOL showItem(HWND dialog, int16_t item)
{
    return ShowWindow(itemOf(dialog, item), SW_SHOW);
}

BOOL hideItem(HWND dialog, int16_t item)
{
    return ShowWindow(itemOf(dialog, item), SW_HIDE);
}

// The result is ShowWindow's own: whether the item was visible before the call, not whether the
// call worked.
BOOL setItemShown(HWND dialog, int16_t item, bool shown)
{
    return ShowWindow(itemOf(dialog, item), shown ? SW_SHOW : SW_HIDE);
}

BOOL enableItem(HWND dialog, int16_t item)
{
    return EnableWindow(itemOf(dialog, item), TRUE);
}

BOOL disableItem(HWND dialog, int16_t item)
{
    return EnableWindow(itemOf(dialog, item), FALSE);
}

// EnableWindow returns non-zero when the item was disabled before the call.
BOOL setItemEnabled(HWND dialog, int16_t item, bool enabled)
{
    return EnableWindow(itemOf(dialog, item), enabled ? TRUE : FALSE);
}

void makeDefaultButton(HWND dialog, int16_t item)
{
    // TRUE as the last argument makes the button redraw at once in its new style.
    SendDlgItemMessageA(dialog, item, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SetFocus(itemOf(dialog, item));
}

void selectItemText(HWND dialog, int16_t item)
{
    // A range from 0 to -1 selects all of the text.
    SendDlgItemMessageA(dialog, item, EM_SETSEL, 0, -1);
    SetFocus(itemOf(dialog, item));
}

bool toggleCheckBox(HWND dialog, int16_t item)
{
    // checked is true when the box was unchecked, so it is the new state that is written and
    // returned. An indeterminate box reads as non-zero and becomes unchecked.
    const bool checked = IsDlgButtonChecked(dialog, item) == 0;
    CheckDlgButton(dialog, item, checked ? BST_CHECKED : BST_UNCHECKED);
    return checked;
}

int16_t getRadioGroupChoice(HWND dialog, int16_t first, int16_t last)
{
    // The counter is int, so a last of INT16_MAX ends the loop instead of wrapping. The 0 returned
    // for "none" can only be told apart while no button in the range is numbered 0.
    for (int button = first; button <= last; ++button)
        if (IsDlgButtonChecked(dialog, button))
            return static_cast<int16_t>(button);
    return 0;
}

void getItemText(HWND dialog, int16_t item, CountedString& text)
{
    char buffer[256] = {};
    // The count of 255 includes the terminator, so at most 254 characters arrive. The returned
    // count becomes the appended length.
    const UINT count = GetDlgItemTextA(dialog, item, buffer, 255);
    // The 0 is the start offset in buffer; the raw text has no length byte to skip.
    appendChars(text, static_cast<int16_t>(count), 0, buffer);
}

BOOL setItemText(HWND dialog, int16_t item, CountedString& text)
{
    // bytes[0] is the length, and capping it at 254 keeps the NUL at bytes[length + 1] no further
    // than index 255. A 3-character string gets its NUL at bytes[4].
    if (text.bytes[0] == 255)
        text.bytes[0] = 254;
    text.bytes[text.bytes[0] + 1] = 0;
    return SetDlgItemTextA(dialog, item, text.chars());
}

void setItemDecimal(HWND dialog, int16_t item, double value, int16_t decimals)
{
    CountedString text;
    resetCountedString(text);
    numberToText(value, decimals, text);
    setItemText(dialog, item, text);
}

int16_t getItemInteger(HWND dialog, int16_t item, int32_t minimum, int32_t maximum, int32_t& value)
{
    CountedString text;
    resetCountedString(text);
    getItemText(dialog, item, text);
    int32_t number = 0;
    // Only parsedNothing counts as not a number; every other outcome is range-checked. For
    // example, 150 against 0 to 100 gives itemNumberOutOfRange with value set to 150.
    if (parseIntegerText(text, &number) == parsedNothing) {
        value = 0;
        return itemNotANumber;
    }
    value = number;
    return number < minimum || number > maximum ? itemNumberOutOfRange : itemNumberInRange;
}

int16_t getItemDecimal(HWND dialog, int16_t item, double minimum, double maximum, double& value)
{
    CountedString text;
    resetCountedString(text);
    getItemText(dialog, item, text);
    double number = 0.0;
    if (parseDecimalText(text, &number) == parsedNothing) {
        value = 0.0;
        return itemNotANumber;
    }
    value = number;
    return number < minimum || number > maximum ? itemNumberOutOfRange : itemNumberInRange;
}

void reportIntegerOutOfRange(HWND dialog, int16_t item, int32_t& value, int32_t minimum, int32_t maximum,
                             int16_t show)
{
    // Clamps to the side the value left: with a range of 0 to 100, 150 becomes 100 and -5 becomes
    // 0. A value already inside the range also becomes the maximum.
    value = value < minimum ? minimum : maximum;
    // TRUE makes SetDlgItemInt write the value as signed, so a negative bound shows its minus
    // sign.
    SetDlgItemInt(dialog, item, static_cast<UINT>(value), TRUE);
    CountedString minimumText, maximumText;
    resetCountedString(minimumText);
    resetCountedString(maximumText);
    integerToText(minimum, minimumText);
    integerToText(maximum, maximumText);
    MessageBeep(MB_ICONEXCLAMATION);
    showOwnedAlert(dialog, show, stringIntegerOutOfRange, &minimumText, &maximumText);
    // Selecting the text last puts the clamped number under the caret, so typing replaces it.
    selectItemText(dialog, item);
}

void reportDecimalOutOfRange(HWND dialog, int16_t item, double& value, double minimum, double maximum,
                             int16_t show)
{
    // As many decimals as the user wrote.
    CountedString current, fraction;
    resetCountedString(current);
    resetCountedString(fraction);
    getItemText(dialog, item, current);
    splitAtDecimalSeparator(fraction, current);
    const int16_t decimals = fraction.length();

    value = value < minimum ? minimum : maximum;
    setItemDecimal(dialog, item, value, decimals);
    CountedString minimumText, maximumText;
    resetCountedString(minimumText);
    resetCountedString(maximumText);
    numberToText(minimum, decimals, minimumText);
    numberToText(maximum, decimals, maximumText);
    MessageBeep(MB_ICONEXCLAMATION);
    showOwnedAlert(dialog, show, stringDecimalOutOfRange, &minimumText, &maximumText);
    selectItemText(dialog, item);
}

LRESULT TextItem::setText(const std::string& text)
{
    // SendMessageA is synchronous, so the string only has to live until the call returns.
    return SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TextItem::getText(std::string& out)
{
    // The reported length can exceed what WM_GETTEXT later copies, so the copy is measured with
    // strnlen instead.
    const LRESULT length = SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return;
    // Room for the text, its terminator and one spare byte, all zero-filled, so a NUL always
    // follows whatever is copied.
    std::vector<char> buffer(static_cast<size_t>(length) + 2, '\0');
    // wParam is the buffer room, terminator included.
    SendMessageA(control, WM_GETTEXT, static_cast<WPARAM>(length) + 1,
                 reinterpret_cast<LPARAM>(buffer.data()));
    out.assign(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(length)));
}

// The text of line `line` of a list or combo box, `length` characters long as the box reported.
static std::string lineText(HWND control, UINT getText, LRESULT line, LRESULT length)
{
    // The reported length leaves out the terminator, hence the + 1.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(control, getText, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(length)));
}

void ComboBoxItem::clear()
{
    SendMessageA(control, CB_RESETCONTENT, 0, 0);
}

LRESULT ComboBoxItem::appendText(const std::string& text)
{
    return SendMessageA(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ComboBoxItem::select(int16_t index)
{
    // Widening through int32_t keeps -1 as -1, which CB_SETCURSEL takes as clearing the selection.
    SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(static_cast<int32_t>(index)), 0);
}

void ComboBoxItem::getSelectedText(std::string& out)
{
    const LRESULT line = SendMessageA(control, CB_GETCURSEL, 0, 0);
    // CB_ERR means no line is selected; out is left as it was.
    if (line == CB_ERR)
        return;
    const LRESULT length = SendMessageA(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(line), 0);
    // A length of 0 still passes, so an empty selected line sets out to an empty string.
    if (length < 0)
        return;
    out = lineText(control, CB_GETLBTEXT, line, length);
}

void ListBoxItem::clear()
{
    SendMessageA(control, LB_RESETCONTENT, 0, 0);
}

LRESULT ListBoxItem::appendText(const std::string& text)
{
    return SendMessageA(control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

LRESULT ListBoxItem::setText(const std::string& text)
{
    return SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ListBoxItem::selectFirst()
{
    // On an empty list box this selects nothing.
    SendMessageA(control, LB_SETCURSEL, 0, 0);
}

LRESULT ListBoxItem::getSelection()
{
    return SendMessageA(control, LB_GETCURSEL, 0, 0);
}

LRESULT ListBoxItem::getItemData(int line)
{
    return SendMessageA(control, LB_GETITEMDATA, static_cast<WPARAM>(line), 0);
}

void ListBoxItem::setItemData(int line, LPARAM data)
{
    SendMessageA(control, LB_SETITEMDATA, static_cast<WPARAM>(line), data);
}

void ListBoxItem::getSelectedText(std::string& out)
{
    const LRESULT line = SendMessageA(control, LB_GETCURSEL, 0, 0);
    const LRESULT length = SendMessageA(control, LB_GETTEXTLEN, static_cast<WPARAM>(line), 0);
    // An empty line leaves out unchanged, whereas ComboBoxItem sets out to an empty string in that
    // case.
    if (length <= 0)
        return;
    out = lineText(control, LB_GETTEXT, line, length);
}

void CheckBoxItem::setChecked(bool checked)
{
    SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CheckBoxItem::isChecked()
{
    // Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
    return SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void RadioButtonGroup::setRange(int32_t firstItem, int32_t lastItem)
{
    first = firstItem;
    last = lastItem;
}

void RadioButtonGroup::check(int32_t item)
{
    // The guards stop an unset group, or an item outside first to last, from changing any button.
    // CheckRadioButton checks item and clears the others in the range.
    if (first != -1 && last != -1 && dialog && first <= item && item <= last)
        CheckRadioButton(dialog, first, last, item);
}

int32_t RadioButtonGroup::getChecked()
{
    if (first == -1 || last == -1 || !dialog)
        return -1;
    // Counting in int64_t keeps ++ from overflowing when last is INT32_MAX.
    for (int64_t button = first; button <= last; ++button)
        if (IsDlgButtonChecked(dialog, static_cast<int>(button)))
            return static_cast<int32_t>(button);
    return -1;
}
