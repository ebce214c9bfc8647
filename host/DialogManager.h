#pragma once
// The host's dialog manager: runs a module's dialog resources modally behind the dialog, item and
// tracker suites. What the user does while a dialog is open comes from a user procedure: a script
// in tests, the terminal in the command-line host.
//
// The host that owns the manager hands it the module and the plug-in reference it answers to. The
// suites' procedures carry no context, so one manager at a time is the current one.

#include "plugin/HostRecords.h"
#include "plugin/HostSuites.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class PluginModule;

// One control of an open dialog, as built from the dialog template.
struct DialogControl {
    int32_t id = 0;
    std::string className;  // "BUTTON", "EDIT", "STATIC", ...
    uint32_t style = 0;
    int16_t x = 0, y = 0, width = 0, height = 0;
    std::string text;  // caption or field contents, 8-bit
    HostItemNotifyProc notify = nullptr;
    HostItemTrackProc tracker = nullptr;

    bool isButton() const { return className == "BUTTON"; }
    bool isEdit() const { return className == "EDIT"; }
    bool isStatic() const { return className == "STATIC"; }
    bool isDefaultButton() const { return isButton() && (style & 0xF) == 1; }
};

// A dialog while it runs modally: what the module set up and what the user does with it.
class ModalDialog {
public:
    ModalDialog(int32_t resourceId, std::string name, std::string caption,
                std::vector<DialogControl> controls);
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    int32_t resourceId() const { return resourceId_; }
    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    const std::vector<DialogControl>& controls() const { return controls_; }
    const DialogControl* control(int32_t id) const;
    // The text of control `id`; empty when there is none.
    std::string text(int32_t id) const;

    // The user's actions. Each does nothing once the dialog has ended.
    void type(int32_t id, const std::string& text);  // replaces a field's contents
    // The control's notify procedure, else the standard handling; false, doing nothing, when `id` is
    // no button of the dialog or the dialog has ended.
    bool press(int32_t id);
    void track(int32_t action);                  // a tracker event on the dialog itself
    void trackItem(int32_t id, int32_t action);  // a tracker event on one control

    bool ended() const { return ended_; }
    int32_t result() const { return result_; }

    // Used by the suites.
    HostDialog handle() { return reinterpret_cast<HostDialog>(this); }
    HostItem itemHandle(DialogControl& control) { return reinterpret_cast<HostItem>(&control); }
    DialogControl* findItem(HostItem item);
    void end(int32_t result);
    void defaultNotify(DialogControl& control);
    HostDialogTrackProc tracker = nullptr;

private:
    DialogControl* mutableControl(int32_t id);

    int32_t resourceId_;
    std::string name_;
    std::string caption_;
    std::vector<DialogControl> controls_;  // never resized while the dialog is open
    bool ended_ = false;
    int32_t result_ = 0;
};

class DialogManager {
public:
    // Runs the dialogs of `module` for the plug-in `pluginRef`; the module must outlive the manager.
    DialogManager(const PluginModule& module, HostPluginRef pluginRef);
    ~DialogManager();
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;

    static DialogManager* current();
    HostPluginRef pluginRef() const { return pluginRef_; }
    const PluginModule& module() const { return module_; }

    // What the user does in each dialog; without one the user closes the dialog at once (Cancel).
    using User = std::function<void(ModalDialog&)>;
    void setUser(User user) { user_ = std::move(user); }

    // One modal run, as the host saw it.
    struct Run {
        int32_t resourceId = 0;
        std::string name;
        std::string caption;
        std::map<int32_t, std::string> textsShown;  // control texts after the module's init
        int32_t result = 0;
    };
    std::vector<Run> runs;

    // Builds dialog `resourceId` from the module's resources, calls `init`, lets the user act and
    // returns the dialog's result: the item that ended it, 2 when the user closed it, -1 when the
    // module has no such dialog.
    int32_t runModal(const char* name, int32_t resourceId, HostDialogInitProc init);

    // The open dialog behind a suite argument; null for anything else.
    ModalDialog* findDialog(HostDialog dialog);
    ModalDialog* dialogOfItem(HostItem item, DialogControl** control);

    static const HostDialogSuite* dialogSuite();
    static const HostItemSuite* itemSuite();
    static const HostTrackerSuite* trackerSuite();

private:
    const PluginModule& module_;
    HostPluginRef pluginRef_;
    User user_;
    std::vector<ModalDialog*> open_;
};
