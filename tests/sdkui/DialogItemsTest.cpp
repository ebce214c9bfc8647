// The dialog item helpers on a window with controls of every kind they serve.
#include "tests/sdkui/HostFakes.h"

#include "plugin/sdk/DialogItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Item numbers of the controls the fixture creates. The three radio buttons 10 to 12 are
// consecutive so they can form one group range, and the tests use 13 and 99 as numbers no control
// carries.
enum : int16_t {
    itemEdit = 5,
    itemCheck = 6,
    itemButton = 7,
    itemCombo = 8,
    itemList = 9,
    itemRadioFirst = 10,
    itemRadioLast = 12,
};

// A window standing in for a dialog, with an edit, a check box, a push button, a combo box, a
// list box and three radio buttons.
struct DialogItemsTest : ::testing::Test {
    // Declared before the window, so the fake host is built first and is still alive while the
    // destructor body destroys the window.
    HostFakes host;
    // The window is created in the member initialiser, so it already exists when the constructor
    // body adds its controls.
    HWND dialog = kxCreateWindow(0, 0, 400, 300, WS_POPUP | WS_CAPTION | WS_VISIBLE);

    DialogItemsTest()
    {
        // Each control is given the item number the helpers are later called with. The list box
        // has LBS_SORT, which the list box test relies on when it expects lines to change places.
        kxCreateControl(dialog, "EDIT", itemEdit, WS_VISIBLE | WS_TABSTOP, "");
        kxCreateControl(dialog, "BUTTON", itemCheck, WS_VISIBLE | BS_AUTOCHECKBOX, "check");
        kxCreateControl(dialog, "BUTTON", itemButton, WS_VISIBLE | BS_PUSHBUTTON, "push");
        kxCreateControl(dialog, "COMBOBOX", itemCombo, WS_VISIBLE, "");
        kxCreateControl(dialog, "LISTBOX", itemList, WS_VISIBLE | LBS_SORT, "");
        for (int item = itemRadioFirst; item <= itemRadioLast; ++item)
            kxCreateControl(dialog, "BUTTON", item, WS_VISIBLE | BS_AUTORADIOBUTTON, "radio");
        // Creating the controls may already record boxes or beeps, so both records are emptied
        // here and each test counts only what it causes itself.
        kxClearMessageBoxes();
        kxClearMessageBeeps();
    }
    ~DialogItemsTest() override { kxDestroyWindow(dialog); }

    // Reads the text through the platform call rather than a helper under test. The buffer is
    // zero-filled, so if nothing is copied the result is an empty string. At 512 bytes it holds
    // the longest text written in these tests, which is 300 characters.
    std::string text(int16_t item)
    {
        char buffer[512] = {};
        GetDlgItemTextA(dialog, item, buffer, sizeof buffer);
        return buffer;
    }

    // EM_GETSEL writes the selection's start and end into the two DWORDs whose addresses it is
    // given. For example, the pair is (0, 5) when all of "12.50" is selected.
    std::pair<DWORD, DWORD> selection(int16_t item)
    {
        DWORD start = 0, end = 0;
        SendDlgItemMessageA(dialog, item, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
};

// Builds a CountedString by resetting it and then appending the characters. The size is cast to
// int16_t, so the text must stay below 32768 characters.
CountedString counted(const std::string& text)
{
    CountedString made;
    resetCountedString(made);
    appendChars(made, int16_t(text.size()), 0, text.data());
    return made;
}

}  // namespace

// hideItem and showItem answer whether the item was visible before the call, as ShowWindow does.
// enableItem and disableItem answer whether it was disabled before, as EnableWindow does. An item
// number with no control answers false to both.
TEST_F(DialogItemsTest, ShowHideEnableDisableAnswerThePlatform)
{
    EXPECT_EQ(itemOf(dialog, itemEdit), GetDlgItem(dialog, itemEdit));
    EXPECT_TRUE(hideItem(dialog, itemEdit));  // was visible
    EXPECT_FALSE(IsWindowVisible(itemOf(dialog, itemEdit)));
    EXPECT_FALSE(showItem(dialog, itemEdit));  // was hidden
    EXPECT_TRUE(IsWindowVisible(itemOf(dialog, itemEdit)));
    EXPECT_TRUE(setItemShown(dialog, itemEdit, false));
    EXPECT_FALSE(IsWindowVisible(itemOf(dialog, itemEdit)));
    setItemShown(dialog, itemEdit, true);
    EXPECT_TRUE(IsWindowVisible(itemOf(dialog, itemEdit)));

    EXPECT_FALSE(disableItem(dialog, itemButton));  // was enabled
    EXPECT_FALSE(IsWindowEnabled(itemOf(dialog, itemButton)));
    EXPECT_TRUE(enableItem(dialog, itemButton));  // was disabled
    // setItemEnabled answers in the same way as enableItem and disableItem: false here because the
    // button was enabled before this call, then true because it was disabled before the next one.
    EXPECT_FALSE(setItemEnabled(dialog, itemButton, false));
    EXPECT_TRUE(setItemEnabled(dialog, itemButton, true));
    EXPECT_TRUE(IsWindowEnabled(itemOf(dialog, itemButton)));

    EXPECT_FALSE(showItem(dialog, 99));  // no such item
    EXPECT_FALSE(enableItem(dialog, 99));
}

// makeDefaultButton must change the button's type bits to BS_DEFPUSHBUTTON and move the focus onto
// it. selectItemText must select the edit's whole text and focus the edit.
TEST_F(DialogItemsTest, DefaultButtonAndTextSelectionTakeTheFocus)
{
    makeDefaultButton(dialog, itemButton);
    EXPECT_EQ(DWORD(GetWindowLongA(itemOf(dialog, itemButton), GWL_STYLE)) & BS_TYPEMASK,
              DWORD(BS_DEFPUSHBUTTON));
    EXPECT_EQ(GetFocus(), itemOf(dialog, itemButton));

    SetDlgItemTextA(dialog, itemEdit, "12.50");
    selectItemText(dialog, itemEdit);
    EXPECT_EQ(selection(itemEdit), std::make_pair(DWORD(0), DWORD(5)));
    EXPECT_EQ(GetFocus(), itemOf(dialog, itemEdit));
}

TEST_F(DialogItemsTest, ToggleCheckBoxFlipsAndAnswersTheNewState)
{
    // The box starts unchecked, so the first toggle checks it and answers true, the new state, and
    // the second toggle answers false.
    EXPECT_TRUE(toggleCheckBox(dialog, itemCheck));
    EXPECT_EQ(IsDlgButtonChecked(dialog, itemCheck), UINT(BST_CHECKED));
    EXPECT_FALSE(toggleCheckBox(dialog, itemCheck));
    EXPECT_EQ(IsDlgButtonChecked(dialog, itemCheck), UINT(BST_UNCHECKED));
}

TEST_F(DialogItemsTest, RadioChoiceAndRadioGroup)
{
    RadioButtonGroup group;
    // getChecked answers -1 whenever it has no range or no dialog to look at.
    EXPECT_EQ(group.getChecked(), -1);  // nothing set yet
    group.setRange(itemRadioFirst, itemRadioLast);
    EXPECT_EQ(group.getChecked(), -1);  // no dialog yet
    // Before setDialog the group has no window to act on, so this check changes no button and the
    // choice below stays 0.
    group.check(11);
    EXPECT_EQ(getRadioGroupChoice(dialog, itemRadioFirst, itemRadioLast), 0);
    group.setDialog(dialog);

    EXPECT_EQ(getRadioGroupChoice(dialog, itemRadioFirst, itemRadioLast), 0);
    // With a dialog but no button checked, getRadioGroupChoice answers 0 while getChecked answers
    // -1: the two mark "none" differently.
    EXPECT_EQ(group.getChecked(), -1);
    // CheckDlgButton does not clear the other buttons, so items 11 and 12 are both checked at once
    // here.
    CheckDlgButton(dialog, 11, BST_CHECKED);
    CheckDlgButton(dialog, 12, BST_CHECKED);
    // With 11 and 12 both checked, both calls answer 11, the lowest checked item in the range.
    EXPECT_EQ(getRadioGroupChoice(dialog, itemRadioFirst, itemRadioLast), 11);
    EXPECT_EQ(group.getChecked(), 11);
    EXPECT_EQ(getRadioGroupChoice(dialog, itemRadioLast, itemRadioFirst), 0);  // first after last

    group.check(13);  // outside the group: nothing
    EXPECT_EQ(IsDlgButtonChecked(dialog, 11), 1u);
    // Unlike CheckDlgButton, check on a member of the range unchecks every other button of the
    // range.
    group.check(12);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 10), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 11), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 12), 1u);
    EXPECT_EQ(group.getChecked(), 12);

    // A range that starts below zero is not acted on. check(10) leaves item 10 unchecked, and
    // getChecked answers -1 even though item 12 is still checked.
    group.setRange(-1, itemRadioLast);
    group.check(10);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 10), 0u);
    EXPECT_EQ(group.getChecked(), -1);
    // No controls carry these numbers, so getChecked must finish its walk at the largest int32_t
    // and answer -1.
    group.setRange(std::numeric_limits<int32_t>::max() - 1, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(group.getChecked(), -1);  // ends at the largest item number
}

TEST_F(DialogItemsTest, ItemTextIsReadAndWrittenWithin254Characters)
{
    CountedString full;
    // Every byte, including the one that would end the text, is set to 'x', and the first byte,
    // which length() reads, is set to 255.
    std::memset(full.bytes, 'x', sizeof full.bytes);
    full.bytes[0] = 255;
    // setItemText writes 254 characters. It also changes the string it is given, setting its
    // length to 254 and putting a 0 after the last character, as the next two checks show.
    EXPECT_TRUE(setItemText(dialog, itemEdit, full));
    EXPECT_EQ(full.length(), 254);
    EXPECT_EQ(full.bytes[255], 0);
    EXPECT_EQ(text(itemEdit), std::string(254, 'x'));

    // The control holds 300 characters, and getItemText keeps only the first 254.
    SetDlgItemTextA(dialog, itemEdit, std::string(300, 'y').c_str());
    CountedString read;
    resetCountedString(read);
    getItemText(dialog, itemEdit, read);
    EXPECT_EQ(std::string(read.chars()), std::string(254, 'y'));

    // A short text goes out and comes back with its exact length of 3.
    CountedString shortText = counted("abc");
    setItemText(dialog, itemEdit, shortText);
    resetCountedString(read);
    getItemText(dialog, itemEdit, read);
    EXPECT_EQ(read.length(), 3);
    EXPECT_STREQ(read.chars(), "abc");
}

TEST_F(DialogItemsTest, SetItemDecimalWritesTheNumberText)
{
    struct Case {
        double value;
        int16_t decimals;
        const char* shown;
    };
    // The decimals argument sets the rounding, as in 12.345 becoming "12.35". Trailing zeros are
    // then dropped, as in 2.50 becoming "2.5", but one digit is kept after the point, as in "4.0".
    const Case cases[] = {
        {1.25, 2, "1.25"}, {-0.5, 1, "-0.5"}, {2.50, 2, "2.5"}, {4.0, 1, "4.0"}, {12.345, 2, "12.35"}};
    for (const Case& c : cases) {
        setItemDecimal(dialog, itemEdit, c.value, c.decimals);
        EXPECT_EQ(text(itemEdit), c.shown) << c.value;
    }
}

TEST_F(DialogItemsTest, GetItemIntegerReadsAndChecksTheRange)
{
    struct Case {
        const char* typed;
        int32_t value;
        int16_t result;
    };
    // The result is 0 for a number within 0 to 100, both ends included. It is 1 for a number
    // outside that range, whose value is still stored, such as -5 or 101. It is 2 for text that is
    // not a whole number, which stores 0: spaces around the digits are accepted, but an empty
    // field or a trailing letter is not.
    const Case cases[] = {{"  42 ", 42, 0}, {"-5", -5, 1},   {"abc", 0, 2},
                          {"", 0, 2},       {"100", 100, 0}, {"101", 101, 1},
                          {"0", 0, 0},      {"12a", 0, 2},   {"00000000001", 2147483647, 1}};
    for (const Case& c : cases) {
        SetDlgItemTextA(dialog, itemEdit, c.typed);
        // 777 marks the value as not yet written, so each case shows that the call always
        // overwrites it, with 0 when the text is rejected.
        int32_t value = 777;
        EXPECT_EQ(getItemInteger(dialog, itemEdit, 0, 100, value), c.result) << c.typed;
        EXPECT_EQ(value, c.value) << c.typed;
    }
}

TEST_F(DialogItemsTest, GetItemDecimalReadsBothSeparators)
{
    struct Case {
        const char* typed;
        double value;
        int16_t result;
    };
    // Both "1,5" and "1.5" read as one and a half, and ".5" needs no leading digit. The result
    // codes are the same as for integers, here for the range 0.0 to 10.0.
    const Case cases[] = {{"1.25", 1.25, 0}, {"1,5", 1.5, 0}, {"-1.5", -1.5, 1}, {".5", 0.5, 0},
                          {"7", 7.0, 0},     {"abc", 0.0, 2}, {"11", 11.0, 1},   {"3,25", 3.25, 0}};
    for (const Case& c : cases) {
        SetDlgItemTextA(dialog, itemEdit, c.typed);
        double value = 777.0;
        EXPECT_EQ(getItemDecimal(dialog, itemEdit, 0.0, 10.0, value), c.result) << c.typed;
        EXPECT_DOUBLE_EQ(value, c.value) << c.typed;
    }
}

TEST_F(DialogItemsTest, IntegerOutOfRangeIsCorrectedAndReported)
{
    struct Case {
        int32_t value;
        int16_t show;
        int32_t corrected;
        const char* shown;
    };
    // A value below the minimum becomes the minimum (-3 becomes 0). Any other value, even 50
    // inside the range, becomes the maximum of 100. show only decides whether a message box
    // appears; the beep, the new text, the selection and the focus happen in every case.
    const Case cases[] = {{150, 1, 100, "100"}, {-3, 1, 0, "0"}, {50, 1, 100, "100"}, {-3, 0, 0, "0"}};
    for (const Case& c : cases) {
        kxClearMessageBoxes();
        kxClearMessageBeeps();
        // The focus is cleared first, so the later focus check proves that the call itself moved
        // it to the edit.
        SetFocus(nullptr);
        // This text must be replaced, so the text check proves that the corrected number was
        // written into the edit.
        SetDlgItemTextA(dialog, itemEdit, "whatever");
        int32_t value = c.value;
        reportIntegerOutOfRange(dialog, itemEdit, value, 0, 100, c.show);
        EXPECT_EQ(value, c.corrected);
        EXPECT_EQ(text(itemEdit), c.shown);
        EXPECT_EQ(kxMessageBeeps(), std::vector<UINT>{UINT(MB_ICONEXCLAMATION)});
        EXPECT_EQ(selection(itemEdit), std::make_pair(DWORD(0), DWORD(std::strlen(c.shown))));
        EXPECT_EQ(GetFocus(), itemOf(dialog, itemEdit));
        if (!c.show) {
            EXPECT_TRUE(kxShownMessageBoxes().empty());
            continue;
        }
        EXPECT_EQ(kxShownMessageBoxes().size(), 1u) << c.value;
        if (kxShownMessageBoxes().size() != 1u)
            continue;
        const KxMessageBox& box = kxShownMessageBoxes()[0];
        EXPECT_EQ(box.text, "An integer is required between 0 and 100.");
        EXPECT_EQ(box.owner, dialog);
        EXPECT_EQ(box.type, UINT(MB_OK | MB_ICONEXCLAMATION));
    }

    kxClearMessageBoxes();
    // -2000000000 is below the minimum, so it becomes -1000000000, and the message prints both
    // negative bounds in full.
    int32_t value = -2000000000;
    reportIntegerOutOfRange(dialog, itemEdit, value, -1000000000, -5, 1);
    EXPECT_EQ(text(itemEdit), "-1000000000");
    ASSERT_EQ(kxShownMessageBoxes().size(), 1u);
    EXPECT_EQ(kxShownMessageBoxes()[0].text, "An integer is required between -1000000000 and -5.");
}

TEST_F(DialogItemsTest, DecimalOutOfRangeKeepsTheDecimalsTheUserWrote)
{
    struct Case {
        const char* typed;
        double value;
        int16_t show;
        double corrected;
        const char* shown;
        const char* message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The number of decimals shown follows what the user typed. "12.50" has two, so the bounds and
    // 9.75 print with two. "0,1" has one, so 0.25 prints as 0.3 and 9.75 as 9.8, while the stored
    // value stays 0.25. "12" has none and is shown with one decimal, as "10.0". The NaN of "x.5"
    // is not below 0.25, so it becomes the maximum.
    const Case cases[] = {
        {"12.50", 12.5, 1, 9.75, "9.75", "A decimal number is required between 0.25 and 9.75."},
        {"0,1", 0.1, 1, 0.25, "0.3", "A decimal number is required between 0.3 and 9.8."},
        {"12", 12.0, 1, 9.75, "10.0", "A decimal number is required between 0.0 and 10.0."},
        {"x.5", nan, 1, 9.75, "9.8", "A decimal number is required between 0.3 and 9.8."},
        {"12.50", 12.5, 0, 9.75, "9.75", nullptr},
    };
    for (const Case& c : cases) {
        kxClearMessageBoxes();
        kxClearMessageBeeps();
        SetDlgItemTextA(dialog, itemEdit, c.typed);
        double value = c.value;
        reportDecimalOutOfRange(dialog, itemEdit, value, 0.25, 9.75, c.show);
        EXPECT_DOUBLE_EQ(value, c.corrected) << c.typed;
        EXPECT_EQ(text(itemEdit), c.shown) << c.typed;
        EXPECT_EQ(kxMessageBeeps().size(), 1u);
        EXPECT_EQ(selection(itemEdit), std::make_pair(DWORD(0), DWORD(std::strlen(c.shown))));
        EXPECT_EQ(GetFocus(), itemOf(dialog, itemEdit));
        if (!c.message) {
            EXPECT_TRUE(kxShownMessageBoxes().empty());
            continue;
        }
        EXPECT_EQ(kxShownMessageBoxes().size(), 1u) << c.typed;
        if (kxShownMessageBoxes().size() != 1u)
            continue;
        EXPECT_EQ(kxShownMessageBoxes()[0].text, c.message) << c.typed;
        EXPECT_EQ(kxShownMessageBoxes()[0].owner, dialog);
    }
}

TEST_F(DialogItemsTest, TextItemSetsAndReadsItsControl)
{
    // Without a handle, and when the control's text is empty, getText leaves its argument
    // unchanged, as both "before" and "kept" show.
    TextItem item;
    std::string out = "before";
    item.getText(out);  // no control yet
    EXPECT_EQ(out, "before");
    item.setHandle(itemOf(dialog, itemEdit));
    EXPECT_EQ(item.setText("abc"), TRUE);
    item.getText(out);
    EXPECT_EQ(out, "abc");
    item.setText("");
    out = "kept";
    item.getText(out);
    EXPECT_EQ(out, "kept");
}

TEST_F(DialogItemsTest, ComboBoxItemLines)
{
    ComboBoxItem combo;
    combo.setHandle(itemOf(dialog, itemCombo));
    // appendText answers the index of the new line. Until select is called there is no selection,
    // and getSelectedText leaves its argument unchanged.
    EXPECT_EQ(combo.appendText("first"), 0);
    EXPECT_EQ(combo.appendText("second"), 1);
    std::string out = "none";
    combo.getSelectedText(out);
    EXPECT_EQ(out, "none");
    combo.select(1);
    combo.getSelectedText(out);
    EXPECT_EQ(out, "second");
    combo.select(-1);  // sign-extended: no selection
    out = "none";
    combo.getSelectedText(out);
    EXPECT_EQ(out, "none");
    combo.clear();
    // After clear the control reports a line count of 0.
    EXPECT_EQ(SendDlgItemMessageA(dialog, itemCombo, CB_GETCOUNT, 0, 0), 0);
}

TEST_F(DialogItemsTest, ListBoxItemLinesAndData)
{
    ListBoxItem list;
    list.setHandle(itemOf(dialog, itemList));
    EXPECT_EQ(list.getSelection(), LB_ERR);
    std::string out = "none";
    list.getSelectedText(out);
    EXPECT_EQ(out, "none");
    EXPECT_EQ(list.appendText("beta"), 0);
    // Because the list sorts its lines, "alpha" is placed at 0 and "beta" moves to 1. The data
    // 1234 is therefore attached to "beta", and index 5, which has no line, answers LB_ERR.
    EXPECT_EQ(list.appendText("alpha"), 0);  // sorted in first
    list.setItemData(1, 1234);
    EXPECT_EQ(list.getItemData(1), 1234);
    EXPECT_EQ(list.getItemData(5), LB_ERR);
    list.selectFirst();
    EXPECT_EQ(list.getSelection(), 0);
    list.getSelectedText(out);
    EXPECT_EQ(out, "alpha");
    // setText sets the list box's own window text, not one of its lines, and answers TRUE.
    EXPECT_EQ(list.setText("title"), TRUE);
    // clear removes the lines and with them the selection, so getSelection answers LB_ERR again.
    list.clear();
    EXPECT_EQ(list.getSelection(), LB_ERR);
    out = "none";
    list.getSelectedText(out);
    EXPECT_EQ(out, "none");
}

TEST_F(DialogItemsTest, CheckBoxItemState)
{
    CheckBoxItem box;
    box.setHandle(itemOf(dialog, itemCheck));
    // The box starts unchecked, and setChecked shows through IsDlgButtonChecked as well as through
    // isChecked.
    EXPECT_FALSE(box.isChecked());
    box.setChecked(true);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(IsDlgButtonChecked(dialog, itemCheck), 1u);
    box.setChecked(false);
    EXPECT_FALSE(box.isChecked());
}
