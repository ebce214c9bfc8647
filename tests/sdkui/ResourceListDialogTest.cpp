// The resource-list dialog on template 16050 and the names of image resources.
#include "tests/sdkui/HostFakes.h"

#include "plugin/PluginMain.h"
#include "plugin/sdk/ResourceListDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string itemText(HWND dialog, int item)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

// Returns the lines of list item 4 in display order, which after sorting need not match the order
// of the passed list.
std::vector<std::string> listLines(HWND dialog)
{
    std::vector<std::string> lines;
    const LRESULT count = SendDlgItemMessageA(dialog, 4, LB_GETCOUNT, 0, 0);
    for (LRESULT line = 0; line < count; ++line) {
        char text[256] = {};
        SendDlgItemMessageA(dialog, 4, LB_GETTEXT, WPARAM(line), reinterpret_cast<LPARAM>(text));
        lines.push_back(text);
    }
    return lines;
}

// What items 6, 8, 10, 12 and 13 show.
struct Details {
    std::string type, id, name, size;
    bool keep;
    bool operator==(const Details& other) const
    {
        return type == other.type && id == other.id && name == other.name && size == other.size &&
               keep == other.keep;
    }
};

// Lets gtest print both sides when a Details comparison fails.
std::ostream& operator<<(std::ostream& out, const Details& d)
{
    return out << "{" << d.type << ", " << d.id << ", " << d.name << ", " << d.size << ", " << d.keep << "}";
}

// keep is true only for BST_CHECKED, so an indeterminate box would read as false.
Details shown(HWND dialog)
{
    return Details{itemText(dialog, 6), itemText(dialog, 8), itemText(dialog, 10), itemText(dialog, 12),
                   IsDlgButtonChecked(dialog, 13) == BST_CHECKED};
}

struct ResourceListTest : ::testing::Test {
    HostFakes host;
    // Taken at construction. The destructor compares the count again, so any test that leaves a
    // window behind fails.
    int windowsBefore = kxWindowCount();
    ~ResourceListTest() override { EXPECT_EQ(kxWindowCount(), windowsBefore); }

    ResourceEntry entry(int32_t type, uint16_t id, const char* name, int32_t size, bool keep)
    {
        ResourceEntry made;
        // A marker value: LinesSortAndTheFirstOneIsShown checks it is unchanged after the dialog
        // ran.
        made.header = 0xA5A5A5A5;
        made.type = type;
        made.id = id;
        made.name = name;
        made.size = size;
        made.keep = keep;
        return made;
    }
};

}  // namespace

TEST_F(ResourceListTest, ImageResourceNamesFillOnlyEmptyNames)
{
    struct Case {
        uint16_t id;
        const char* name;
        const char* expected;
    };
    // Empty names are filled from the id, and ids 2000, 2500 and 2998 all give "Path Information".
    // Ids without a text, such as 1999 or 1002, keep an empty name. The last two rows show that a
    // non-empty name is never replaced, even when its id has a text.
    const Case cases[] = {
        {1005, "", "ResolutionInfo structure"},
        {10000, "", "Print flags information"},
        {1000, "", "Obsolete channels, rows, columns, depth, and mode"},
        {1019, "", "Two bytes for the effective black and white values for the dot range"},
        {1036, "", "Thumbnail resource (supersedes resource 1033)"},
        {1062, "", "Print scale"},
        {2000, "", "Path Information"},
        {2500, "", "Path Information"},
        {2998, "", "Path Information"},
        {2999, "", "Name of clipping path"},
        {1999, "", ""},
        {1002, "", ""},
        {1004, "", ""},
        {1031, "", ""},
        {1048, "", ""},
        {1055, "", ""},
        {1056, "", ""},
        {0, "", ""},
        {65535, "", ""},
        {1005, "mine", "mine"},
        {2500, "path", "path"},
    };
    std::vector<ResourceEntry> entries;
    for (const Case& c : cases)
        entries.push_back(entry(0, c.id, c.name, 0, false));
    std::vector<ResourceEntry*> list;
    for (ResourceEntry& e : entries)
        list.push_back(&e);
    list.push_back(nullptr);  // a missing entry is passed over
    imageResourceNames(list);
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].name, cases[i].expected) << cases[i].id;

    // An empty list is accepted and nothing is added to it.
    std::vector<ResourceEntry*> none;
    imageResourceNames(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(ResourceListTest, LinesSortAndTheFirstOneIsShown)
{
    // The negative type and size and the 32-bit maximum size check that numbers are shown as
    // signed decimals.
    ResourceEntry resolution = entry(1, 1005, "", 16, true);
    ResourceEntry print = entry(-1, 10000, "", -7, false);
    ResourceEntry top = entry(42, 65535, "Top", 2147483647, true);
    ResourceEntry blank = entry(3, 1002, "", 0, false);
    std::vector<ResourceEntry*> list = {&resolution, &print, &top, &blank};
    const std::vector<ResourceEntry*> original = list;
    kxSetModalHook([&](HWND dialog) {
        // Lines are "id name" sorted as text. "10000 …" precedes "1002 " because at the fourth
        // character '0' < '2'. An empty name leaves the trailing space.
        EXPECT_EQ(listLines(dialog),
                  (std::vector<std::string>{"10000 Print flags information", "1002 ",
                                            "1005 ResolutionInfo structure", "65535 Top"}));
        EXPECT_EQ(SendDlgItemMessageA(dialog, 4, LB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(shown(dialog), (Details{"-1", "10000", "Print flags information", "-7", false}));
        // Each line knows its entry's position.
        EXPECT_EQ(SendDlgItemMessageA(dialog, 4, LB_GETITEMDATA, 0, 0), 1);
        EXPECT_EQ(SendDlgItemMessageA(dialog, 4, LB_GETITEMDATA, 1, 0), 3);
        EXPECT_EQ(SendDlgItemMessageA(dialog, 4, LB_GETITEMDATA, 3, 0), 2);

        EXPECT_TRUE(kxSelectLine(dialog, 4, 1));
        EXPECT_EQ(shown(dialog), (Details{"3", "1002", "", "0", false}));
        EXPECT_TRUE(kxSelectLine(dialog, 4, 3));
        EXPECT_EQ(shown(dialog), (Details{"42", "65535", "Top", "2147483647", true}));
        EXPECT_TRUE(kxClickItem(dialog, IDOK));
    });
    EXPECT_TRUE(runResourceListDialog(list));
    // Only the list box is sorted. The caller's vector keeps its order.
    EXPECT_EQ(list, original);
    EXPECT_EQ(resolution.name, "ResolutionInfo structure");
    EXPECT_EQ(print.name, "Print flags information");
    EXPECT_EQ(resolution.header, 0xA5A5A5A5u);
}

TEST_F(ResourceListTest, SpecExampleSelectsTheEntryOf10000First)
{
    ResourceEntry resolution = entry(0, 1005, "", 0, false);
    ResourceEntry print = entry(0, 10000, "", 0, false);
    std::vector<ResourceEntry*> list = {&resolution, &print};
    kxSetModalHook([](HWND dialog) {
        EXPECT_EQ(itemText(dialog, 8), "10000");
        EXPECT_EQ(itemText(dialog, 10), "Print flags information");
    });
    // With no hook action the scripted user presses Escape, and runResourceListDialog reports
    // false for leaving this way.
    EXPECT_FALSE(runResourceListDialog(list));  // the user leaves with Escape
}

// Each click on the keep box writes straight into the selected entry. Cancel therefore undoes
// nothing: first goes true, false, true, false, and second ends true.
TEST_F(ResourceListTest, KeepBoxTogglesTheSelectedEntryAndCancelKeepsTheChange)
{
    ResourceEntry first = entry(0, 1005, "a", 0, true);
    ResourceEntry second = entry(0, 1006, "b", 0, false);
    std::vector<ResourceEntry*> list = {&first, &second};
    kxSetModalHook([&](HWND dialog) {
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 13));
        EXPECT_TRUE(kxClickItem(dialog, 13));
        EXPECT_FALSE(first.keep);
        EXPECT_FALSE(IsDlgButtonChecked(dialog, 13));
        EXPECT_TRUE(kxClickItem(dialog, 13));
        EXPECT_TRUE(first.keep);
        EXPECT_TRUE(IsDlgButtonChecked(dialog, 13));
        EXPECT_TRUE(kxClickItem(dialog, 13));
        EXPECT_TRUE(kxSelectLine(dialog, 4, 1));
        // Selecting the second line reloads the box from second.keep, which is false, and does not
        // carry the first line's tick over.
        EXPECT_FALSE(IsDlgButtonChecked(dialog, 13));
        EXPECT_TRUE(kxClickItem(dialog, 13));
        EXPECT_TRUE(second.keep);
        EXPECT_TRUE(kxClickItem(dialog, IDCANCEL));
    });
    EXPECT_FALSE(runResourceListDialog(list));
    EXPECT_FALSE(first.keep);
    EXPECT_TRUE(second.keep);
}

TEST_F(ResourceListTest, EmptyListShowsNothingAndSurvivesCommands)
{
    std::vector<ResourceEntry*> list;
    kxSetModalHook([](HWND dialog) {
        EXPECT_EQ(listLines(dialog).size(), 0u);
        // With no lines there is no selection. Every detail field is empty, and a click on the
        // keep box leaves it unchecked because there is no entry to change.
        EXPECT_EQ(shown(dialog), (Details{"", "", "", "", false}));
        EXPECT_TRUE(kxClickItem(dialog, 13));
        EXPECT_FALSE(IsDlgButtonChecked(dialog, 13));
        // A selection change with a zero lParam and nothing selected must neither crash nor fill
        // the fields.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(4, LBN_SELCHANGE), 0);
        EXPECT_EQ(shown(dialog), (Details{"", "", "", "", false}));
        EXPECT_TRUE(kxClickItem(dialog, IDOK));
    });
    EXPECT_TRUE(runResourceListDialog(list));
}

TEST_F(ResourceListTest, LineWithoutAValidEntryShowsNothing)
{
    ResourceEntry only = entry(5, 1010, "", 9, true);
    // The null pointer gets no line, so only one line is listed. Its empty name is filled from id
    // 1010.
    std::vector<ResourceEntry*> list = {&only, nullptr};
    kxSetModalHook([&](HWND dialog) {
        EXPECT_EQ(listLines(dialog), (std::vector<std::string>{"1010 Background color"}));
        // A line whose data names no entry, as after a foreign change to the list.
        SendDlgItemMessageA(dialog, 4, LB_SETITEMDATA, 0, 99);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(4, LBN_SELCHANGE), 0);
        EXPECT_EQ(shown(dialog), (Details{"", "", "", "", false}));
        // Neither an invalid item data value nor an empty selection (-1 below) lets the click
        // reach only.keep, which stays true.
        EXPECT_TRUE(kxClickItem(dialog, 13));
        EXPECT_TRUE(only.keep);
        SendDlgItemMessageA(dialog, 4, LB_SETCURSEL, WPARAM(-1), 0);
        EXPECT_TRUE(kxClickItem(dialog, 13));
        EXPECT_TRUE(only.keep);
    });
    EXPECT_FALSE(runResourceListDialog(list));
}

TEST_F(ResourceListTest, DialogThatCannotBeShownLeavesTheEntriesUnchanged)
{
    ResourceEntry unnamed = entry(0, 1005, "", 0, true);
    std::vector<ResourceEntry*> list = {&unnamed};
    // The host describes an image that lacks the dialog's template, so the dialog cannot be
    // created.
    host.accessInfo = HostAccessInfo{0x1000, 0};  // an image without the template
    pluginRef = 7;
    EXPECT_FALSE(runResourceListDialog(list));
    // The failed run fills no names and changes no keep flags.
    EXPECT_EQ(unnamed.name, "");
    EXPECT_TRUE(unnamed.keep);
}
