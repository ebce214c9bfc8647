// The library's dialogs built by the Windows dialog manager from the module's own resources (the
// module loaded as the host loads it) and driven through window messages.
#include "tests/sdkui/HostFakes.h"
#include "tests/support/DialogUser.h"

#include "plugin/SuiteHolders.h"
#include "plugin/sdk/PIAboutBox.h"
#include "plugin/sdk/ResourceListDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads into a zeroed 1024-byte buffer, so any text the call leaves unwritten comes back as an
// empty string.
std::string itemText(HWND dialog, int item)
{
    char text[1024] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

struct RealDialogs : ::testing::Test {
    void SetUp() override
    {
        // The L"" prefix joins the build-time path into a wide literal. On a failed load,
        // ASSERT_NE leaves SetUp early, so moduleInstance is set only for a module that actually
        // loaded.
        module = LoadLibraryW(L"" VXO_MODULE_PATH);
        ASSERT_NE(module, nullptr);
        moduleInstance = module;
    }
    void TearDown() override
    {
        // moduleInstance is cleared before FreeLibrary so it never names an unloaded module.
        // module stays null when the load failed, which is why FreeLibrary is guarded.
        moduleInstance = nullptr;
        if (module)
            FreeLibrary(module);
    }
    HostFakes host;
    HMODULE module = nullptr;
};

}  // namespace

TEST_F(RealDialogs, AboutBoxShowsTheModulesTextAndOpensItsAddresses)
{
    char aboutText[256] = {};
    // The expected text comes from the module's own string table under the dialog's id, so the
    // test follows whatever text the module carries.
    ASSERT_GT(LoadStringA(module, aboutBoxDialogId, aboutText, sizeof aboutText), 0);
    std::string shown;
    // Runs while the about box is up. It reads item 3, then clicks items 4 and 5, whose addresses
    // must reach host.browsed in that order. Enter, sent as WM_CHAR, then closes the box.
    actOnNextDialog([&](HWND dialog) {
        shown = itemText(dialog, 3);
        clickButton(dialog, 4);
        clickButton(dialog, 5);
        SendMessageA(dialog, WM_CHAR, 0x0D, 0);
    });
    EXPECT_EQ(runAboutBox(aboutBoxDialogId, 0), 0);
    EXPECT_EQ(shown, aboutText);
    EXPECT_EQ(host.browsed,
              (std::vector<std::string>{"http://www.morvane.example", "http://www.morvane.example/kalvex"}));
}

TEST_F(RealDialogs, ResourceListShowsTheSelectedEntryAndTogglesItsKeepBox)
{
    ResourceEntry resolution;
    resolution.id = 1005;
    resolution.size = 16;
    resolution.keep = true;
    ResourceEntry top;
    top.type = 42;
    top.id = 65535;
    top.name = "Top";
    // top is passed first, but the sorted list box shows "1005 …" before "65535 Top", so
    // resolution's line is selected when the dialog opens.
    std::vector<ResourceEntry*> list = {&top, &resolution};
    std::vector<std::string> lines;
    std::string firstShown, selectedShown;
    bool ticked = false;
    actOnNextDialog([&](HWND dialog) {
        const LRESULT count = SendDlgItemMessageA(dialog, 4, LB_GETCOUNT, 0, 0);
        for (LRESULT line = 0; line < count; ++line) {
            char text[256] = {};
            SendDlgItemMessageA(dialog, 4, LB_GETTEXT, WPARAM(line), reinterpret_cast<LPARAM>(text));
            lines.push_back(text);
        }
        // Items 8, 10 and 12 hold the first line's id, name and size. The type in item 6 is left
        // out here.
        firstShown = itemText(dialog, 8) + "|" + itemText(dialog, 10) + "|" + itemText(dialog, 12);
        // The user picks the second line and ticks its keep box, then confirms.
        HWND listBox = GetDlgItem(dialog, 4);
        SendMessageA(listBox, LB_SETCURSEL, 1, 0);
        // LB_SETCURSEL sent by a program notifies no one, so LBN_SELCHANGE is sent by hand to make
        // the dialog reload its details for top.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(4, LBN_SELCHANGE), reinterpret_cast<LPARAM>(listBox));
        selectedShown = itemText(dialog, 6) + "|" + itemText(dialog, 8) + "|" + itemText(dialog, 10);
        // The click writes into top.keep, which goes from false to true. resolution.keep was true
        // already and must stay so.
        clickButton(dialog, 13);
        ticked = IsDlgButtonChecked(dialog, 13) == BST_CHECKED;
        clickButton(dialog, IDOK);
    });
    EXPECT_TRUE(runResourceListDialog(list));
    EXPECT_EQ(lines, (std::vector<std::string>{"1005 ResolutionInfo structure", "65535 Top"}));
    EXPECT_EQ(firstShown, "1005|ResolutionInfo structure|16");
    EXPECT_EQ(selectedShown, "42|65535|Top");
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(top.keep);
    EXPECT_TRUE(resolution.keep);
    // resolution came in without a name, so the dialog filled it from the id.
    EXPECT_EQ(resolution.name, "ResolutionInfo structure");
}
