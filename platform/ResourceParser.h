#pragma once
// Reader of compiled Windows resources (.res files as the resource compiler writes them): the
// entries by type, name and language, dialog templates, string tables, property lists and
// version blocks. Every size and offset is checked against the bytes that are there.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace res {

// A run of bytes owned elsewhere.
struct Bytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

// A resource type or name (also a dialog's menu, class or an item's text): a 16-bit number or a
// text. Resource type and name texts are stored upper-cased by the resource compiler.
struct Id {
    bool isNumber = true;
    std::uint16_t number = 0;
    std::u16string text;

    static Id ofNumber(std::uint16_t value);
    static Id ofText(std::u16string_view value);
    bool operator==(const Id& other) const;
    bool operator!=(const Id& other) const { return !(*this == other); }
};

// Standard resource types.
enum : std::uint16_t {
    typeDialog = 5,
    typeString = 6,
    typeRawData = 10,
    typeVersion = 16,
    typeManifest = 24,
};

constexpr int anyLanguage = -1;

// One resource of a .res file; `data` points into the file's bytes.
struct Entry {
    Id type;
    Id name;
    std::uint16_t language = 0;
    std::uint16_t memoryFlags = 0;
    std::size_t headerOffset = 0;  // from the start of the file
    Bytes data;
};

// Reads the entry whose header starts at `offset`; `next` receives the offset of the following
// header. False when the header or its data does not fit into `file`.
bool readEntry(Bytes file, std::size_t offset, Entry& entry, std::size_t& next);

// Reads every entry of a .res file, the empty leading entry included. False (and `entries`
// cleared) when any entry is damaged.
bool parseResFile(Bytes file, std::vector<Entry>& entries);

// The first entry with this type and name, in the given language or in any language.
const Entry* findEntry(const std::vector<Entry>& entries, const Id& type, const Id& name,
                       int language = anyLanguage);

// Dialog templates, plain and extended. Positions and sizes are in dialog units.
struct DialogItem {
    std::int32_t id = 0;  // the plain template's 16-bit number, sign-extended
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t helpId = 0;
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    Id windowClass;  // numbers are the predefined classes 0x80 (BUTTON) to 0x85 (COMBOBOX)
    Id text;
    Bytes creationData;
};

struct Dialog {
    bool extended = false;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t helpId = 0;
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    Id menu;
    Id windowClass;
    std::u16string title;
    std::uint16_t pointSize = 0;  // font fields are present when the style holds DS_SETFONT
    std::uint16_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t charset = 0;
    std::u16string typeface;
    std::vector<DialogItem> items;
};

bool parseDialog(Bytes data, Dialog& dialog);

// Name of a predefined control class number ("BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR",
// "COMBOBOX"); empty for other numbers.
const char* predefinedClassName(std::uint16_t number);

// The item's class as text: the predefined name or the class text.
std::string itemClassName(const DialogItem& item);

// The item with this number, or null.
const DialogItem* findItem(const Dialog& dialog, std::int32_t id);

// String `index` (0 to 15) of one string-table block.
bool readTableString(Bytes block, unsigned index, std::u16string& text);

// String `id` of the string tables among `entries` (block id / 16 + 1, position id % 16). False
// when the block is missing or damaged; an absent string in a present block reads as empty.
bool findString(const std::vector<Entry>& entries, unsigned id, std::u16string& text,
                int language = anyLanguage);

// A four-character code as the host stores it: the big-endian reading of the characters.
constexpr std::uint32_t code(const char (&chars)[5])
{
    return (std::uint32_t(std::uint8_t(chars[0])) << 24) | (std::uint32_t(std::uint8_t(chars[1])) << 16) |
           (std::uint32_t(std::uint8_t(chars[2])) << 8) | std::uint32_t(std::uint8_t(chars[3]));
}

// The host's property list: a head (int16 kind, int32 version, int32 count) and `count`
// properties, each with vendor code, key, int32 id, int32 length and its data padded to 4 bytes.
struct Property {
    std::uint32_t vendor = 0;
    std::uint32_t key = 0;
    std::int32_t id = 0;
    std::size_t offset = 0;  // of the property's head, from the start of the list
    Bytes data;              // `length` bytes, padding included
};

struct PropertyList {
    std::int16_t kind = 0;
    std::int32_t version = 0;
    std::vector<Property> properties;
};

bool parsePropertyList(Bytes data, PropertyList& list);

// The first property with this key, or null.
const Property* findProperty(const PropertyList& list, std::uint32_t key);

// A node of a version block: key, value (text values as UTF-16 bytes, terminator included) and
// children.
struct VersionNode {
    std::u16string key;
    std::uint16_t type = 0;  // 0 binary, 1 text
    Bytes value;
    std::vector<VersionNode> children;
};

bool parseVersionInfo(Bytes data, VersionNode& root);

// The child of `node` with this key, or null.
const VersionNode* findChild(const VersionNode& node, std::u16string_view key);

// Converts UTF-16 text to UTF-8 (unpaired surrogates become U+FFFD) and to Latin-1 (characters
// above 0xFF become '?').
std::string toUtf8(std::u16string_view text);
std::string toLatin1(std::u16string_view text);

}  // namespace res
