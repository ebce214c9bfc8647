/*
 * Builds each modal dialog from the module's dialog resource and runs it. The dialog stays on the
 * manager's stack of open dialogs while the module's init procedure and then the user procedure
 * act on it, and each run is recorded in `runs`. The suite procedures get only opaque handles,
 * which are the addresses of ModalDialog and DialogControl objects cast to HostDialog and
 * HostItem. They reach the manager through the file-scope current pointer and look a handle up
 * among the open dialogs before using it, so a handle of a closed dialog finds nothing. Tracker
 * events live on the stack only for the length of one tracker call.
 */
#include "host/DialogManager.h"

#include "host/HostProcs.h"
#include "host/PluginModule.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>

namespace {

// A tracker event, alive only while the module's tracker procedure runs.
struct TrackerEvent {
    // The value trackerGetAction answers while this event is the active one.
    int32_t action = 0;
};

// The innermost tracker event being delivered. trackerGetAction answers only for this one, so an
// event handle kept past its call reads 0.
const TrackerEvent* activeTracker = nullptr;

// Set by the constructor and cleared by the destructor; the context-free suite procedures read it
// through manager().
DialogManager* currentManager = nullptr;

// Closing the dialog's window counts as Cancel.
constexpr int32_t kClosedResult = 2;
// Returned for a dialog the module lacks, a call from another plug-in or an unloaded module, and a
// run the host has no memory for.
constexpr int32_t kNoSuchDialog = -1;

DialogManager* manager()
{
    return DialogManager::current();
}

// Keeps a dialog on the list of open dialogs while it runs, also when the user procedure throws.
class OpenDialog {
public:
    // The destructor pops the last entry, so dialogs must close in the reverse order they opened;
    // a dialog run from inside a user procedure does.
    OpenDialog(std::vector<ModalDialog*>& open, ModalDialog& dialog) : open_(open)
    {
        open_.push_back(&dialog);
    }
    ~OpenDialog() { open_.pop_back(); }
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

private:
    std::vector<ModalDialog*>& open_;
};

}  // namespace

ModalDialog::ModalDialog(int32_t resourceId, std::string name, std::string caption,
                         std::vector<DialogControl> controls)
    : resourceId_(resourceId), name_(std::move(name)), caption_(std::move(caption)),
      controls_(std::move(controls))
{
}

// A linear search that returns the first control with `id`, so of two controls sharing an id only
// the first can be typed into or pressed.
DialogControl* ModalDialog::mutableControl(int32_t id)
{
    for (DialogControl& control : controls_)
        if (control.id == id)
            return &control;
    return nullptr;
}

const DialogControl* ModalDialog::control(int32_t id) const
{
    return const_cast<ModalDialog*>(this)->mutableControl(id);
}

std::string ModalDialog::text(int32_t id) const
{
    const DialogControl* found = control(id);
    return found ? found->text : std::string();
}

DialogControl* ModalDialog::findItem(HostItem item)
{
    for (DialogControl& control : controls_)
        if (itemHandle(control) == item)
            return &control;
    return nullptr;
}

// Only the first end counts. For example, if OK ends the dialog with 1, the later end(2) in
// runModal leaves the result at 1.
void ModalDialog::end(int32_t result)
{
    if (ended_)
        return;
    ended_ = true;
    result_ = result;
}

// The standard handling: OK and Cancel end the dialog with their number.
void ModalDialog::defaultNotify(DialogControl& control)
{
    // Only buttons 1 and 2 end the dialog; any other button without a notify procedure does
    // nothing.
    if (control.isButton() && (control.id == 1 || control.id == 2))
        end(control.id);
}

void ModalDialog::type(int32_t id, const std::string& text)
{
    DialogControl* field = mutableControl(id);
    if (!ended_ && field && field->isEdit())
        field->text = text;
}

bool ModalDialog::press(int32_t id)
{
    DialogControl* button = mutableControl(id);
    if (ended_ || !button || !button->isButton())
        return false;
    // The notifier handed to the module is this dialog's address; itemDefaultNotify ignores it and
    // works from the item alone.
    if (button->notify)
        button->notify(itemHandle(*button), reinterpret_cast<HostNotifier>(this));
    else
        defaultNotify(*button);
    return true;
}

void ModalDialog::track(int32_t action)
{
    if (ended_ || !tracker)
        return;
    TrackerEvent event{action};
    // The previous event is restored afterwards, so a track call made inside a tracker procedure
    // leaves the outer event readable once it returns.
    const TrackerEvent* previous = activeTracker;
    activeTracker = &event;
    tracker(handle(), reinterpret_cast<HostTracker>(&event));
    activeTracker = previous;
}

void ModalDialog::trackItem(int32_t id, int32_t action)
{
    DialogControl* target = mutableControl(id);
    if (ended_ || !target || !target->tracker)
        return;
    TrackerEvent event{action};
    const TrackerEvent* previous = activeTracker;
    activeTracker = &event;
    target->tracker(itemHandle(*target), reinterpret_cast<HostTracker>(&event));
    activeTracker = previous;
}

DialogManager::DialogManager(const PluginModule& module, HostPluginRef pluginRef)
    : module_(module), pluginRef_(pluginRef)
{
    assert(!currentManager && "one dialog manager at a time");
    currentManager = this;
}

DialogManager::~DialogManager()
{
    currentManager = nullptr;
}

DialogManager* DialogManager::current()
{
    return currentManager;
}

int32_t DialogManager::runModal(const char* name, int32_t resourceId, HostDialogInitProc init)
{
    Run run;
    run.resourceId = resourceId;
    run.name = name ? name : "";
    res::Dialog layout;
    // A missing dialog is still recorded, with result -1.
    if (!module_.findDialog(resourceId, layout)) {
        run.result = kNoSuchDialog;
        runs.push_back(run);
        return kNoSuchDialog;
    }

    std::vector<DialogControl> controls;
    for (const res::DialogItem& item : layout.items) {
        DialogControl control;
        control.id = item.id;
        control.className = res::itemClassName(item);
        // Upper-cased so that the class-name checks in DialogControl match whatever case the
        // resource uses.
        std::transform(control.className.begin(), control.className.end(), control.className.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        control.style = item.style;
        control.x = item.x;
        control.y = item.y;
        control.width = item.width;
        control.height = item.height;
        // An item whose text is a resource number gets no text.
        if (!item.text.isNumber)
            control.text = res::toLatin1(item.text.text);
        controls.push_back(control);
    }
    ModalDialog dialog(resourceId, run.name, res::toLatin1(layout.title), std::move(controls));
    run.caption = dialog.caption();
    {
        // The scope ends before the result is read, so the dialog leaves the open list, and its
        // handles stop resolving, even when init or the user procedure throws.
        OpenDialog open(open_, dialog);
        if (init)
            init(dialog.handle());
        // Records the texts as init left them; controls with id -1 are skipped.
        for (const DialogControl& control : dialog.controls())
            if (control.id != -1)
                run.textsShown[control.id] = control.text;
        // The user is not asked when init already ended the dialog.
        if (!dialog.ended() && user_)
            user_(dialog);
        // Takes effect only when nothing else ended the dialog, so a user who just returns counts
        // as closing the window (2).
        dialog.end(kClosedResult);
    }
    run.result = dialog.result();
    runs.push_back(run);
    return run.result;
}

ModalDialog* DialogManager::findDialog(HostDialog dialog)
{
    for (ModalDialog* open : open_)
        if (open->handle() == dialog)
            return open;
    return nullptr;
}

ModalDialog* DialogManager::dialogOfItem(HostItem item, DialogControl** control)
{
    for (ModalDialog* open : open_) {
        if (DialogControl* found = open->findItem(item)) {
            *control = found;
            return open;
        }
    }
    return nullptr;
}

static int32_t dialogModal(HostPluginRef pluginRef, const char* name, int32_t resourceId, int32_t,
                           HostDialogInitProc init, void*, int32_t)
{
    DialogManager* dialogs = manager();
    // Only calls from the plug-in reference this manager serves, with its module still loaded, get
    // a dialog.
    if (!dialogs || pluginRef != dialogs->pluginRef() || !dialogs->module().loaded())
        return kNoSuchDialog;
    // A dialog the host has no memory for is not shown.
    return answerWithin(kNoSuchDialog, [&] { return dialogs->runModal(name, resourceId, init); });
}

static void dialogSetTracker(HostDialog dialog, HostDialogTrackProc tracker)
{
    DialogManager* dialogs = manager();
    if (ModalDialog* open = dialogs ? dialogs->findDialog(dialog) : nullptr)
        open->tracker = tracker;
}

static HostItem dialogGetItem(HostDialog dialog, int32_t itemId)
{
    DialogManager* dialogs = manager();
    ModalDialog* open = dialogs ? dialogs->findDialog(dialog) : nullptr;
    if (!open)
        return nullptr;
    // The handle is the control's address inside controls_, which stays valid because that vector
    // is not resized while the dialog is open.
    for (const DialogControl& control : open->controls())
        if (control.id == itemId)
            return open->itemHandle(const_cast<DialogControl&>(control));
    return nullptr;
}

static void dialogEndModal(HostDialog dialog, int32_t modalResult, HostBoolean)
{
    DialogManager* dialogs = manager();
    if (ModalDialog* open = dialogs ? dialogs->findDialog(dialog) : nullptr)
        open->end(modalResult);
}

const HostDialogSuite* DialogManager::dialogSuite()
{
    static const HostDialogSuite suite = [] {
        HostDialogSuite s{};
        s.modal = dialogModal;
        s.setTracker = dialogSetTracker;
        s.getItem = dialogGetItem;
        s.endModal = dialogEndModal;
        return s;
    }();
    return &suite;
}

// The control behind an item handle of an open dialog, or null.
static DialogControl* openItem(HostItem item, ModalDialog** dialog = nullptr)
{
    DialogManager* dialogs = manager();
    DialogControl* control = nullptr;
    ModalDialog* open = dialogs ? dialogs->dialogOfItem(item, &control) : nullptr;
    if (dialog)
        *dialog = open;
    return open ? control : nullptr;
}

static void itemSetTracker(HostItem item, HostItemTrackProc tracker)
{
    if (DialogControl* control = openItem(item))
        control->tracker = tracker;
}

static void itemSetNotify(HostItem item, HostItemNotifyProc notify)
{
    if (DialogControl* control = openItem(item))
        control->notify = notify;
}

static void itemDefaultNotify(HostItem item, HostNotifier)
{
    ModalDialog* dialog = nullptr;
    if (DialogControl* control = openItem(item, &dialog))
        dialog->defaultNotify(*control);
}

static int32_t itemGetId(HostItem item)
{
    DialogControl* control = openItem(item);
    // An unknown item reads as id 0.
    return control ? control->id : 0;
}

static HostDialog itemGetDialog(HostItem item)
{
    ModalDialog* dialog = nullptr;
    return openItem(item, &dialog) ? dialog->handle() : nullptr;
}

static void itemSetText(HostItem item, const char* text)
{
    if (DialogControl* control = openItem(item))
        doWithin([&] { control->text = text ? text : ""; });
}

// Copies at most capacity - 1 characters and a terminator.
static void itemGetText(HostItem item, char* buffer, int32_t capacity)
{
    if (!buffer || capacity <= 0)
        return;
    DialogControl* control = openItem(item);
    // For example, text "Hello" with capacity 4 copies "Hel" and a terminator; capacity 1, or an
    // unknown item, yields an empty string.
    size_t length = control ? std::min(control->text.size(), size_t(capacity) - 1) : 0;
    if (length > 0)
        std::memcpy(buffer, control->text.data(), length);
    buffer[length] = '\0';
}

const HostItemSuite* DialogManager::itemSuite()
{
    static const HostItemSuite suite = [] {
        HostItemSuite s{};
        s.setTracker = itemSetTracker;
        s.setNotify = itemSetNotify;
        s.defaultNotify = itemDefaultNotify;
        s.getId = itemGetId;
        s.getDialog = itemGetDialog;
        s.setText = itemSetText;
        s.getText = itemGetText;
        return s;
    }();
    return &suite;
}

static int32_t trackerGetAction(HostTracker tracker)
{
    const auto* event = reinterpret_cast<const TrackerEvent*>(tracker);
    // The pointer is compared with the active event before it is read, so a stale or foreign
    // handle is never dereferenced.
    return event && event == activeTracker ? event->action : 0;
}

const HostTrackerSuite* DialogManager::trackerSuite()
{
    static const HostTrackerSuite suite = [] {
        HostTrackerSuite s{};
        s.getAction = trackerGetAction;
        return s;
    }();
    return &suite;
}
