// The about box on template 16000, in its class form and its procedural form.
#include "tests/sdkui/HostFakes.h"

#include "plugin/sdk/PIAboutBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string itemText(HWND dialog, int item)
{
    // The buffer is zero-filled, so the text is empty when nothing is copied.
    char text[1024] = {};
    GetDlgItemTextA(dialog, item, text, sizeof text);
    return text;
}

std::string moduleString(UINT id)
{
    char text[256] = {};
    // A null instance loads from the test program's own image, which holds the string the about
    // box is expected to show.
    LoadStringA(nullptr, id, text, sizeof text);
    return text;
}

struct AboutBoxTest : ::testing::Test {
    HostFakes host;
    int windowsBefore = kxWindowCount();
    // Each test must close every window it opens, including the dialogs that either form creates.
    ~AboutBoxTest() override { EXPECT_EQ(kxWindowCount(), windowsBefore); }
};

// How a user may end either form, and what each form answers.
struct Ending {
    const char* what;
    std::function<void(HWND)> act;
    INT_PTR classResult, procedureResult;
};

const std::vector<Ending>& endings()
{
    // Escape, Return and a left click end both forms with 0. A command of item 1 ends the class
    // form with 1, and Escape (item 2) ends it with 2, while the procedural form answers 0 for
    // every ending.
    static const std::vector<Ending> all = {
        {"Escape typed", [](HWND d) { SendMessageA(d, WM_CHAR, 0x1B, 0); }, 0, 0},
        {"Return typed", [](HWND d) { SendMessageA(d, WM_CHAR, 0x0D, 0); }, 0, 0},
        {"left click", [](HWND d) { SendMessageA(d, WM_LBUTTONDOWN, 0, 0); }, 0, 0},
        {"command of item 1", [](HWND d) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(1, 0), 0); }, 1, 0},
        {"Escape key (command of item 2)", [](HWND d) { kxPressEscape(d); }, 2, 0},
    };
    return all;
}

}  // namespace

TEST_F(AboutBoxTest, ClassFormShowsTheAboutTextAndOpensBothAddresses)
{
    const std::string aboutText = moduleString(16000);
    ASSERT_FALSE(aboutText.empty());
    // Item 3 shows string 16000. Items 4 and 5 each browse an address, and so does the second
    // click of 4, which gives the three recorded addresses with the first and third equal.
    kxSetModalHook([&](HWND dialog) {
        EXPECT_EQ(kxDialogTemplate(dialog), 16000);
        EXPECT_EQ(itemText(dialog, 3), aboutText);
        EXPECT_FALSE(kxClickItem(dialog, IDOK));  // hidden and disabled
        EXPECT_TRUE(kxClickItem(dialog, 4));
        EXPECT_TRUE(kxClickItem(dialog, 5));
        SendMessageA(dialog, WM_CHAR, 'a', 0);  // any other key does nothing
        EXPECT_TRUE(kxClickItem(dialog, 4));    // still open
        SendMessageA(dialog, WM_CHAR, 0x0D, 0);
    });
    EXPECT_EQ(runAboutBox(16000, 0), 0);
    EXPECT_EQ(host.browsed,
              (std::vector<std::string>{"http://www.morvane.example", "http://www.morvane.example/kalvex",
                                        "http://www.morvane.example"}));
}

TEST_F(AboutBoxTest, EitherFormEndsOnKeysClicksAndCommands)
{
    HWND hostWindow = kxCreateWindow(0, 0, 1200, 900, WS_POPUP);
    // The about record names the host window, which the procedural form takes as its owner.
    HostWindowInfo info{hostWindow};
    HostAboutRecord about{&info, nullptr, 0};
    for (const Ending& ending : endings()) {
        kxSetModalHook(ending.act);
        EXPECT_EQ(runAboutBox(16000, 0), ending.classResult) << ending.what;
        EXPECT_EQ(runAboutDialog(&about), ending.procedureResult) << ending.what;
    }
    EXPECT_TRUE(kxDestroyWindow(hostWindow));
}

TEST_F(AboutBoxTest, ClassFormAnswersFalseForTheKeysThatEndIt)
{
    kxSetModalHook([](HWND dialog) {
        // GenericProc answers FALSE for Return yet ends the dialog, so the following click finds
        // nothing and no address is browsed.
        EXPECT_EQ(GenericProc(dialog, WM_CHAR, 0x0D, 0), FALSE);
        EXPECT_FALSE(kxClickItem(dialog, 4));  // ended
    });
    EXPECT_EQ(runAboutBox(16000, 0), 0);
    EXPECT_TRUE(host.browsed.empty());
}

TEST_F(AboutBoxTest, ProcedureAnswersPerMessage)
{
    struct Case {
        UINT message;
        WPARAM wParam;
        INT_PTR answer;
        bool ends;
    };
    // Characters answer TRUE, and only Escape and Return end the dialog. Commands 1 and 2 end it
    // with any notification code. Command 4 keeps it open but browses, which is the single address
    // expected at the end. Other commands and messages answer FALSE.
    const Case cases[] = {
        {WM_CHAR, 'a', TRUE, false},
        {WM_CHAR, 0x1B, TRUE, true},
        {WM_CHAR, 0x100 | 0x0D, TRUE, true},  // only the low 8 bits count
        {WM_COMMAND, MAKEWPARAM(3, 0), FALSE, false},
        {WM_COMMAND, MAKEWPARAM(7, 0), FALSE, false},
        {WM_COMMAND, MAKEWPARAM(1, 0), TRUE, true},
        {WM_COMMAND, MAKEWPARAM(2, 5), TRUE, true},  // any notification code
        {WM_COMMAND, MAKEWPARAM(4, 6), TRUE, false},
        {WM_LBUTTONDOWN, 0, TRUE, true},
        {WM_GETTEXTLENGTH, 0, FALSE, false},
    };
    for (const Case& c : cases) {
        bool endedByTheMessage = false;
        kxSetModalHook([&](HWND dialog) {
            EXPECT_EQ(aboutDialogProc(dialog, c.message, c.wParam, 0), c.answer)
                << c.message << " " << c.wParam;
            // kxPressEscape answers false once the dialog has ended, which is how the case tells
            // that its own message ended it.
            endedByTheMessage = !kxPressEscape(dialog);
        });
        EXPECT_EQ(runAboutDialog(nullptr), 0);
        EXPECT_EQ(endedByTheMessage, c.ends) << c.message << " " << c.wParam;
    }
    EXPECT_EQ(host.browsed, (std::vector<std::string>{"http://www.morvane.example"}));
}

TEST_F(AboutBoxTest, ProceduralFormIsOwnedByTheHostWindowAndCentred)
{
    HWND hostWindow = kxCreateWindow(100, 50, 1000, 800, WS_POPUP);
    HostWindowInfo info{hostWindow};
    HostAboutRecord about{&info, nullptr, 0};
    RECT placed{};
    kxSetModalHook([&](HWND dialog) {
        // The host window from the record becomes the dialog's parent. A record with no window
        // gives no parent, as the second run checks.
        EXPECT_EQ(GetParent(dialog), hostWindow);
        EXPECT_EQ(itemText(dialog, 3), moduleString(16000));
        GetWindowRect(dialog, &placed);
        EXPECT_TRUE(kxClickItem(dialog, 5));
    });
    EXPECT_EQ(runAboutDialog(&about), 0);
    EXPECT_EQ(placed.left, 443);  // see the placement cases of the dialog base class
    EXPECT_EQ(placed.top, 243);
    EXPECT_EQ(host.browsed, (std::vector<std::string>{"http://www.morvane.example/kalvex"}));

    HostAboutRecord noWindow{nullptr, nullptr, 0};
    kxSetModalHook([](HWND dialog) { EXPECT_EQ(GetParent(dialog), nullptr); });
    EXPECT_EQ(runAboutDialog(&noWindow), 0);
    EXPECT_TRUE(kxDestroyWindow(hostWindow));
}

TEST_F(AboutBoxTest, LongCaptionsBecomeWholeAddresses)
{
    struct Case {
        size_t captionLength, addressLength;
    };
    // A caption of 255 or 300 characters gives a 262-character address, that is, the
    // seven-character prefix plus 255 characters, so longer captions are cut. An empty caption
    // leaves only the prefix.
    const Case cases[] = {{255, 262}, {300, 262}, {0, 7}};
    for (const Case& c : cases) {
        host.browsed.clear();
        const std::string caption(c.captionLength, 'w');
        kxSetModalHook([&](HWND dialog) {
            SetDlgItemTextA(dialog, 4, caption.c_str());
            SetDlgItemTextA(dialog, 5, caption.c_str());
            kxClickItem(dialog, 4);
            kxClickItem(dialog, 5);
        });
        runAboutBox(16000, 0);
        runAboutDialog(nullptr);
        // Two clicks in each of the two forms give four addresses.
        EXPECT_EQ(host.browsed.size(), 4u) << c.captionLength;
        for (const std::string& address : host.browsed) {
            EXPECT_EQ(address.size(), c.addressLength);
            EXPECT_EQ(address.compare(0, 7, "http://"), 0);
        }
    }
}

TEST_F(AboutBoxTest, MissingStringLeavesTheTextEmpty)
{
    // Template 16000 (the low 16 bits), string 81536, which does not exist.
    kxSetModalHook([](HWND dialog) {
        EXPECT_EQ(kxDialogTemplate(dialog), 16000);
        EXPECT_EQ(itemText(dialog, 3), "");
    });
    // The hook ends nothing, so the dialog is closed afterwards by Escape, which gives IDCANCEL.
    EXPECT_EQ(runAboutBox(16000 + 0x10000, 0), IDCANCEL);
}

TEST_F(AboutBoxTest, WithoutTheFileListSuiteTheButtonsDoNothing)
{
    // Once the file-list suite is refused, clicks on items 4 and 5 browse nothing and leave both
    // forms open until Escape.
    host.refusedSuites = {"Kalvex GetFileList Suite for Plug-ins"};
    kxSetModalHook([](HWND dialog) {
        EXPECT_TRUE(kxClickItem(dialog, 4));
        EXPECT_TRUE(kxClickItem(dialog, 5));
        EXPECT_TRUE(kxPressEscape(dialog));  // still open after both
    });
    EXPECT_EQ(runAboutBox(16000, 0), IDCANCEL);
    EXPECT_EQ(runAboutDialog(nullptr), 0);
    EXPECT_TRUE(host.browsed.empty());
}

TEST_F(AboutBoxTest, MissingTemplateFails)
{
    // No template 4242 exists, so the dialog cannot be shown and the answer is -1.
    EXPECT_EQ(runAboutBox(4242, 0), -1);
}
