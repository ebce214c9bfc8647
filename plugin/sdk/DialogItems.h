#pragma once
// Helpers for the items (controls) of a dialog: plain operations on a dialog window and an item
// number, and small classes that each wrap one control or a group of radio buttons.

#include "platform/win32.h"
#include "plugin/sdk/CountedString.h"

#include <cstdint>
#include <string>

// What the number readers found in an item.
enum ItemNumber : int16_t { itemNumberInRange = 0, itemNumberOutOfRange = 1, itemNotANumber = 2 };

HWND itemOf(HWND dialog, int16_t item);

BOOL showItem(HWND dialog, int16_t item);
BOOL hideItem(HWND dialog, int16_t item);
BOOL setItemShown(HWND dialog, int16_t item, bool shown);
BOOL enableItem(HWND dialog, int16_t item);
BOOL disableItem(HWND dialog, int16_t item);
BOOL setItemEnabled(HWND dialog, int16_t item, bool enabled);
// Makes a push button the default button and gives it the focus.
void makeDefaultButton(HWND dialog, int16_t item);
// Selects an edit's whole text and gives it the focus.
void selectItemText(HWND dialog, int16_t item);
// Flips a check box; returns the new state.
bool toggleCheckBox(HWND dialog, int16_t item);
// The first checked button from first to last, 0 when none is.
int16_t getRadioGroupChoice(HWND dialog, int16_t first, int16_t last);

// Appends the item's text (at most 255 characters read) to text, which callers pass empty.
void getItemText(HWND dialog, int16_t item, CountedString& text);
// Shows text's characters; a 255-character string is first cut to 254, and a NUL is stored after
// its last character.
BOOL setItemText(HWND dialog, int16_t item, CountedString& text);
// Shows value with at most `decimals` decimals.
void setItemDecimal(HWND dialog, int16_t item, double value, int16_t decimals);

// Read the item's number into value (0 when it is not a number); an ItemNumber.
int16_t getItemInteger(HWND dialog, int16_t item, int32_t minimum, int32_t maximum, int32_t& value);
int16_t getItemDecimal(HWND dialog, int16_t item, double minimum, double maximum, double& value);

// For a value found out of range: value becomes the minimum when below it, else the maximum; the
// item shows it; a beep, and when `show` is non-zero an alert naming the range; then the item's
// text is selected and focused.
void reportIntegerOutOfRange(HWND dialog, int16_t item, int32_t& value, int32_t minimum, int32_t maximum,
                             int16_t show);
// As above; numbers keep as many decimals as the item's text had.
void reportDecimalOutOfRange(HWND dialog, int16_t item, double& value, double minimum, double maximum,
                             int16_t show);

// A static or edit control.
class TextItem {
public:
    void setHandle(HWND handle) { control = handle; }
    LRESULT setText(const std::string& text);
    // Leaves out unchanged when the control is empty.
    void getText(std::string& out);

private:
    HWND control = nullptr;
};

class ComboBoxItem {
public:
    void setHandle(HWND handle) { control = handle; }
    void clear();
    // The new line's index.
    LRESULT appendText(const std::string& text);
    void select(int16_t index);
    // Leaves out unchanged when no line is selected.
    void getSelectedText(std::string& out);

private:
    HWND control = nullptr;
};

class ListBoxItem {
public:
    void setHandle(HWND handle) { control = handle; }
    void clear();
    // The new line's index.
    LRESULT appendText(const std::string& text);
    LRESULT setText(const std::string& text);
    void selectFirst();
    // The selected line, LB_ERR when none is.
    LRESULT getSelection();
    LRESULT getItemData(int line);
    void setItemData(int line, LPARAM data);
    // Leaves out unchanged when no line (or an empty one) is selected.
    void getSelectedText(std::string& out);

private:
    HWND control = nullptr;
};

class CheckBoxItem {
public:
    void setHandle(HWND handle) { control = handle; }
    void setChecked(bool checked);
    bool isChecked();

private:
    HWND control = nullptr;
};

// Radio buttons first to last of one dialog; -1 and null mark what is not set.
class RadioButtonGroup {
public:
    void setRange(int32_t firstItem, int32_t lastItem);
    void setDialog(HWND handle) { dialog = handle; }
    // Checks item and unchecks the others when the group is set and item lies in it.
    void check(int32_t item);
    // The first checked button, -1 when none is or the group is not set.
    int32_t getChecked();

private:
    int32_t first = -1;
    int32_t last = -1;
    HWND dialog = nullptr;
};
