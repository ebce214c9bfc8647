#pragma once
// A modal dialog (template 16050) that lists a caller's image resources, shows the details of
// the selected one and lets the user choose for each whether to keep it.

#include "platform/win32.h"
#include "plugin/sdk/PIDialog.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t resourceListDialogId = 16050;

// One resource of the caller's list; the dialog changes `name` (filled in when empty) and `keep`.
struct ResourceEntry {
    uint32_t header = 0;  // the caller's; the dialog neither reads nor writes it
    int32_t type = 0;
    uint16_t id = 0;
    std::string name;
    int32_t size = 0;
    bool keep = false;
};

class OBJFormatDialog : public PIDialog {
public:
    // Keeps its own copy of the list; the entries stay the caller's.
    explicit OBJFormatDialog(std::vector<ResourceEntry*> entries);

    // Fills the list with "<id> <name>" lines and shows the entry of the line that sorts first.
    void onInit() override;
    // The keep box toggles the selected entry's `keep`; the list shows the selected entry.
    void onCommand(int item) override;

private:
    // The entry of the selected line, null when no line (or no valid entry) is selected.
    ResourceEntry* selectedEntry() const;
    void showEntry(const ResourceEntry* entry);

    HWND resourceList = nullptr;
    HWND typeText = nullptr;
    HWND idText = nullptr;
    HWND nameText = nullptr;
    HWND sizeText = nullptr;
    HWND keepCheckBox = nullptr;
    std::vector<ResourceEntry*> entries;
};

// Runs the dialog over the caller's entries; true when the user ended it with OK. Changes made
// to the entries stay whether the user confirms or cancels.
bool runResourceListDialog(std::vector<ResourceEntry*>& entries);

// Gives every entry with an empty name the description of its resource number (numbers 2000 to
// 2998: "Path Information"); numbers without one keep the empty name.
void imageResourceNames(std::vector<ResourceEntry*>& entries);
