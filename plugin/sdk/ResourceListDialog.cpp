/*
 * Runs a modal list over the caller's image resources, fills empty names from a table of resource
 * descriptions, and lets the user flip each entry's keep flag. onInit names the entries, adds one
 * list line for each non-null entry and stores that entry's vector position as the line's item
 * data. selectedEntry maps the current line back through that data, so lines may sort without
 * losing their entry. showEntry writes the entry's fields to the text items, and onCommand
 * refreshes them on list commands and toggles keep on the check box.
 */
#include "plugin/sdk/ResourceListDialog.h"

#include "plugin/PluginMain.h"

#include <utility>

// Control numbers of the dialog template's items, passed to getItem.
enum : int {
    itemResourceList = 4,
    itemTypeText = 6,
    itemIdText = 8,
    itemNameText = 10,
    itemSizeText = 12,
    itemKeepCheckBox = 13,
};

struct ImageResourceName {
    uint16_t id;
    const char* text;
};

static const ImageResourceName imageResourceTable[] = {
    {1000, "Obsolete channels, rows, columns, depth, and mode"},
    {1001, "Macintosh print manager print info record"},
    {1003, "Obsolete Indexed color table"},
    {1005, "ResolutionInfo structure"},
    {1006, "Names of the alpha channels as a series of Pascal strings."},
    {1007, "DisplayInfo structure"},
    {1008, "The caption as a Pascal string"},
    {1009, "Border information"},
    {1010, "Background color"},
    {1011, "Print flags"},
    {1012, "Grayscale and multichannel halftoning information"},
    {1013, "Color halftoning information"},
    {1014, "Duotone halftoning information"},
    {1015, "Grayscale and multichannel transfer function"},
    {1016, "Color transfer functions"},
    {1017, "Duotone transfer functions"},
    {1018, "Duotone image information"},
    {1019, "Two bytes for the effective black and white values for the dot range"},
    {1020, "(Obsolete)"},
    {1021, "EPS options"},
    {1022, "Quick Mask information"},
    {1023, "(Obsolete)"},
    {1024, "Layer state information"},
    {1025, "Working path (not saved)"},
    {1026, "Layers group information"},
    {1027, "(Obsolete)"},
    {1028, "IPTC-NAA record"},
    {1029, "Image mode for raw format files"},
    {1030, "JPEG quality. Private"},
    {1032, "Grid and guides information"},
    {1033, "Thumbnail resource for Kalvex 4.0 only"},
    {1034, "Copyright flag"},
    {1035, "URL"},
    {1036, "Thumbnail resource (supersedes resource 1033)"},
    {1037, "Global Angle"},
    {1038, "Color samplers resource"},
    {1039, "ICC Profile"},
    {1040, "Watermark"},
    {1041, "ICC Untagged Profile"},
    {1042, "Effects visible"},
    {1043, "Spot Halftone"},
    {1044, "Document-specific IDs seed number"},
    {1045, "Unicode Alpha Names"},
    {1046, "Indexed Color Table Count"},
    {1047, "Transparency Index"},
    {1049, "Global Altitude"},
    {1050, "Slices"},
    {1051, "Workflow URL"},
    {1052, "Kalvex layer comps"},
    {1053, "Alpha Identifiers"},
    {1054, "URL List"},
    {1057, "Version Info"},
    {1058, "EXIF data 1"},
    {1059, "EXIF data 3"},
    {1060, "XMP metadata"},
    {1061, "Caption digest"},
    {1062, "Print scale"},
    {2999, "Name of clipping path"},
    {10000, "Print flags information"},
};

static const char* describeImageResource(uint16_t id)
{
    // The range is tested before the table, so ids 2000 to 2998 never reach it; 2999 has its own
    // line.
    if (id >= 2000 && id <= 2998)
        return "Path Information";
    for (const ImageResourceName& known : imageResourceTable)
        if (known.id == id)
            return known.text;
    return "";
}

void imageResourceNames(std::vector<ResourceEntry*>& entries)
{
    for (ResourceEntry* entry : entries)
        if (entry && entry->name.empty())
            entry->name = describeImageResource(entry->id);
}

static void setText(HWND item, const std::string& text)
{
    // SendMessageA handles WM_SETTEXT before it returns, so the temporary strings that showEntry
    // builds outlive the call.
    SendMessageA(item, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

OBJFormatDialog::OBJFormatDialog(std::vector<ResourceEntry*> list) : entries(std::move(list)) {}

ResourceEntry* OBJFormatDialog::selectedEntry() const
{
    const LRESULT line = SendMessageA(resourceList, LB_GETCURSEL, 0, 0);
    if (line == LB_ERR)
        return nullptr;
    const LRESULT position = SendMessageA(resourceList, LB_GETITEMDATA, static_cast<WPARAM>(line), 0);
    // The item data is checked against the vector, so data that no longer fits yields null instead
    // of reading past the end.
    if (position < 0 || static_cast<size_t>(position) >= entries.size())
        return nullptr;
    return entries[static_cast<size_t>(position)];
}

// Without an entry the details are empty and the keep box is clear.
void OBJFormatDialog::showEntry(const ResourceEntry* entry)
{
    setText(typeText, entry ? std::to_string(entry->type) : std::string());
    setText(idText, entry ? std::to_string(entry->id) : std::string());
    setText(nameText, entry ? entry->name : std::string());
    setText(sizeText, entry ? std::to_string(entry->size) : std::string());
    SendMessageA(keepCheckBox, BM_SETCHECK, entry && entry->keep ? BST_CHECKED : BST_UNCHECKED, 0);
}

void OBJFormatDialog::onInit()
{
    resourceList = getItem(itemResourceList);
    SendMessageA(resourceList, LB_RESETCONTENT, 0, 0);
    // Names are filled first so that the list lines carry the descriptions.
    imageResourceNames(entries);
    for (size_t position = 0; position < entries.size(); ++position) {
        const ResourceEntry* entry = entries[position];
        if (!entry)
            continue;
        const std::string line = std::to_string(entry->id) + " " + entry->name;
        const LRESULT index =
            SendMessageA(resourceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        // The returned index is the line's place after any sorting. The vector position is stored
        // so that selectedEntry can find the entry again.
        SendMessageA(resourceList, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(position));
    }
    SendMessageA(resourceList, LB_SETCURSEL, 0, 0);

    typeText = getItem(itemTypeText);
    idText = getItem(itemIdText);
    nameText = getItem(itemNameText);
    sizeText = getItem(itemSizeText);
    keepCheckBox = getItem(itemKeepCheckBox);
    // Runs only after every handle is fetched, since showEntry writes to all of them.
    showEntry(selectedEntry());
}

void OBJFormatDialog::onCommand(int item)
{
    ResourceEntry* entry = selectedEntry();
    if (item == itemKeepCheckBox) {
        // The box is set to the opposite of the entry's flag and then read back, so the flag and
        // the box agree. With no entry the box is cleared and nothing else changes.
        SendMessageA(keepCheckBox, BM_SETCHECK, entry && !entry->keep ? BST_CHECKED : BST_UNCHECKED, 0);
        if (entry)
            entry->keep = SendMessageA(keepCheckBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
    } else if (item == itemResourceList) {
        showEntry(entry);
    }
}

bool runResourceListDialog(std::vector<ResourceEntry*>& entries)
{
    // The dialog copies only the pointers, so edits to names and keep flags land in the caller's
    // entries whatever the dialog returns.
    OBJFormatDialog dialog(entries);
    return dialog.runModal(pluginRef, resourceListDialogId) == IDOK;
}
