/*
 * Runs the plug-in's two modal dialogs through the host dialog suite: the size prompt, whose OK
 * handler writes the typed width and height into the globals, and the about box, whose trackers
 * and link handlers end it or open a link. The init procedure of each dialog registers the other
 * callbacks on its items. Every callback runs inside guardDialogCallback, which stores any error
 * in dialogError so that runModal can raise it again after the host's modal loop has returned.
 */
#include "plugin/PluginDialogs.h"

#include "plugin/PluginMain.h"
#include "plugin/SuiteHolders.h"

#include <cstdio>
#include <exception>
#include <sstream>
#include <string>

// Item numbers of the size prompt (dialog 102) and the about box (dialog 105).
enum : int32_t {
    // Each dialog numbers its items on its own, so itemProductLink of the about box shares the
    // value 2 with itemCancel of the size prompt.
    itemOk = 1,
    itemCancel = 2,
    itemWidth = 1006,
    itemHeight = 1007,
    itemHomeLink = 1008,
    itemCopyright = 1009,
    itemTitle = 1010,
    itemProductLink = 2,
};

constexpr int32_t sizeDialogId = 102;
constexpr int32_t aboutDialogId = 105;
constexpr int32_t trackerActionClose = 2;

// An error raised inside a procedure the dialog manager calls back must not cross the host:
// it is kept here and raised again once the modal run has returned.
static std::exception_ptr dialogError;

// Only the first error of a modal run is kept; any later error in the same run is dropped.
template <class Body>
static void guardDialogCallback(Body body)
{
    try {
        body();
    } catch (...) {
        if (!dialogError)
            dialogError = std::current_exception();
    }
}

// dialogError is cleared before the run so that an error left from an earlier run is not raised
// for this one.
static int32_t runModal(const HostDialogSuite* dialogs, HostPluginRef ref, const char* name,
                        int32_t resourceId, HostDialogInitProc init)
{
    dialogError = nullptr;
    const int32_t item = dialogs->modal(ref, name, resourceId, 0, init, nullptr, 0);
    if (dialogError) {
        std::exception_ptr error = dialogError;
        dialogError = nullptr;
        std::rethrow_exception(error);
    }
    return item;
}

static HostItem dialogItem(HostDialog dialog, int32_t id)
{
    // The dialog suite runs the modal dialog, so it is held here.
    return dialogSuite()->getItem(dialog, id);
}

static void endDialog(HostDialog dialog)
{
    dialogSuite()->endModal(dialog, -1, 0);
}

bool askImageSize()
{
    const HostDialogSuite* dialogs = dialogSuite();
    if (!dialogs)
        return true;
    // Only item 2 counts as cancel, so any other item that ends the run, including the -1 passed
    // by endDialog, accepts the sizes.
    return runModal(dialogs, pluginRef, "VXO Loader", sizeDialogId, initImageSizeDialog) != itemCancel;
}

static void setItemNumber(HostDialog dialog, int32_t id, int32_t value)
{
    // Sixteen bytes hold any int32_t in decimal: "-2147483648" is 11 characters plus the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    itemSuite()->setText(dialogItem(dialog, id), text);
}

int32_t initImageSizeDialog(HostDialog dialog)
{
    guardDialogCallback([&] {
        setItemNumber(dialog, itemWidth, globals->defaultWidth);
        setItemNumber(dialog, itemHeight, globals->defaultHeight);
        // Only the OK item gets a notifier, so the edits are read only when the user confirms.
        itemSuite()->setNotify(dialogItem(dialog, itemOk), imageSizeOkNotify);
    });
    return 0;
}

// Takes the number in an edit when it is a size the plug-in accepts; anything else keeps the
// previous value.
static void readSizeItem(HostDialog dialog, int32_t id, int32_t* side)
{
    char text[1024] = {};
    itemSuite()->getText(dialogItem(dialog, id), text, sizeof text);
    // The last byte is forced to zero so the text stays terminated whatever the host wrote.
    text[sizeof text - 1] = '\0';
    int32_t value = 0;
    // For example, "640px" gives 640, while "0", "-5", "30001" and "abc" leave *side as it was.
    if (parseInteger(&value, text) && value >= 1 && value <= maxImageSide)
        *side = value;
}

void imageSizeOkNotify(HostItem item, HostNotifier notifier)
{
    guardDialogCallback([&] {
        const HostItemSuite* items = itemSuite();
        // The standard handling runs first, and the edits are read from the item's dialog
        // afterwards.
        items->defaultNotify(item, notifier);
        HostDialog dialog = items->getDialog(item);
        readSizeItem(dialog, itemWidth, &globals->defaultWidth);
        readSizeItem(dialog, itemHeight, &globals->defaultHeight);
    });
}

// For example, "  12abc" gives 12, while "abc" or "99999999999" sets the stream's fail flag and
// returns false without touching *value.
bool parseInteger(int32_t* value, const char* text)
{
    if (!text)
        return false;
    std::istringstream in(text);
    int32_t number = 0;
    in >> number;
    if (in.fail() || in.bad())
        return false;
    *value = number;
    return true;
}

void showAbout()
{
    const HostDialogSuite* dialogs = dialogSuite();
    if (!dialogs)
        return;
    // showAbout is reached only from the about step, where paramBlock holds a HostAboutRecord.
    const HostPluginRef ref = static_cast<HostAboutRecord*>(paramBlock)->pluginRef;
    runModal(dialogs, ref, "Veltrix Object Importer", aboutDialogId, initAboutDialog);
}

int32_t initAboutDialog(HostDialog dialog)
{
    guardDialogCallback([&] {
        dialogSuite()->setTracker(dialog, aboutTracker);
        const HostItemSuite* items = itemSuite();
        items->setNotify(dialogItem(dialog, itemProductLink), aboutLinkNotify);
        items->setTracker(dialogItem(dialog, itemCopyright), aboutItemTracker);
        items->setTracker(dialogItem(dialog, itemTitle), aboutItemTracker);
        items->setNotify(dialogItem(dialog, itemHomeLink), aboutLinkNotify);
    });
    return 0;
}

HostBoolean aboutTracker(HostDialog dialog, HostTracker tracker)
{
    guardDialogCallback([&] {
        if (trackerSuite()->getAction(tracker) == trackerActionClose)
            endDialog(dialog);
    });
    // Every call returns 1, whether or not the action was a close.
    return 1;
}

HostBoolean aboutItemTracker(HostItem item, HostTracker tracker)
{
    guardDialogCallback([&] {
        if (trackerSuite()->getAction(tracker) == trackerActionClose)
            endDialog(itemSuite()->getDialog(item));
    });
    return 1;
}

void aboutLinkNotify(HostItem item, HostNotifier)
{
    guardDialogCallback([&] {
        const HostItemSuite* items = itemSuite();
        const int32_t id = items->getId(item);
        // Any item other than the two links that reaches this notifier ends the dialog instead of
        // opening a link.
        if (id != itemHomeLink && id != itemProductLink) {
            endDialog(items->getDialog(item));
            return;
        }
        char caption[256] = {};
        items->getText(item, caption, sizeof caption);
        caption[sizeof caption - 1] = '\0';
        const std::string address = std::string("http://") + caption;
        fileListSuite()->browse(address.c_str());
    });
}
