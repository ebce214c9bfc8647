/*
 * Reads compiled resource files into entries and decodes the dialog templates, string tables,
 * property lists and version trees in an entry's data, plus UTF-16 conversion to UTF-8 or Latin-1.
 * Every decoder reads through Reader, whose ok flag stays false after the first failed read, so a
 * run of reads is checked once at its end. parseResFile walks the file with readEntry, and
 * findEntry and findString pick entries by type, name and language. The Bytes spans in results
 * point into the caller's buffer, which must outlive them.
 */
#include "platform/ResourceParser.h"

#include <cstring>

namespace res {

// Little-endian reads at a checked position; every reader fails instead of reading past the end.
namespace {

// Holds a view of the bytes, a position in them and a sticky ok flag; after a failure, reads give
// zero, empty text or empty spans.
struct Reader {
    Bytes bytes;
    std::size_t pos = 0;
    bool ok = true;

    // Tests pos against the size before subtracting, so a position past the end cannot wrap the
    // unsigned difference into a huge count.
    bool has(std::size_t count) const { return ok && pos <= bytes.size && bytes.size - pos >= count; }

    std::uint8_t u8()
    {
        if (!has(1))
            return fail();
        return bytes.data[pos++];
    }
    std::uint16_t u16()
    {
        if (!has(2))
            return fail();
        std::uint16_t value = std::uint16_t(bytes.data[pos] | (bytes.data[pos + 1] << 8));
        pos += 2;
        return value;
    }
    std::uint32_t u32()
    {
        if (!has(4))
            return fail();
        std::uint32_t value = std::uint32_t(bytes.data[pos]) | (std::uint32_t(bytes.data[pos + 1]) << 8) |
                              (std::uint32_t(bytes.data[pos + 2]) << 16) |
                              (std::uint32_t(bytes.data[pos + 3]) << 24);
        pos += 4;
        return value;
    }
    std::int16_t i16() { return std::int16_t(u16()); }
    std::int32_t i32() { return std::int32_t(u32()); }

    // Zero-terminated UTF-16 text; fails when the terminator is missing.
    std::u16string text()
    {
        std::u16string result;
        for (;;) {
            std::uint16_t unit = u16();
            // On a failed read the text gathered so far is returned; callers learn of the missing
            // terminator only from ok.
            if (!ok || unit == 0)
                return result;
            result.push_back(char16_t(unit));
        }
    }

    // A number (0xFFFF and the number), nothing (a single 0) or a zero-terminated text.
    Id numberOrText()
    {
        if (!has(2)) {
            fail();
            return Id{};
        }
        // Peeks at the first unit without consuming it, so the text branch reads it again as the
        // text's first character. Example: FF FF 05 00 gives the number 5.
        std::uint16_t first = std::uint16_t(bytes.data[pos] | (bytes.data[pos + 1] << 8));
        if (first == 0xFFFF) {
            pos += 2;
            return Id::ofNumber(u16());
        }
        if (first == 0) {
            pos += 2;
            return Id::ofText(u"");
        }
        return Id::ofText(text());
    }

    Bytes take(std::size_t count)
    {
        if (!has(count)) {
            fail();
            return Bytes{};
        }
        Bytes part{bytes.data + pos, count};
        pos += count;
        return part;
    }

    // Moves to the next multiple of `unit` counted from `origin`.
    void align(std::size_t unit, std::size_t origin = 0)
    {
        // Example: origin 10 and pos 23 give rest 1, so pos moves 3 to 26.
        std::size_t rest = (pos - origin) % unit;
        if (rest) {
            if (!has(unit - rest)) {
                fail();
                return;
            }
            pos += unit - rest;
        }
    }

    std::uint8_t fail()
    {
        ok = false;
        return 0;
    }
};

// Folds only a to z; every other unit, accented letters included, must match exactly.
bool sameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

Id Id::ofNumber(std::uint16_t value)
{
    Id id;
    id.number = value;
    return id;
}

Id Id::ofText(std::u16string_view value)
{
    Id id;
    id.isNumber = false;
    id.text = std::u16string(value);
    return id;
}

// Resource names compare without regard to ASCII case, as the system's look-up does.
bool Id::operator==(const Id& other) const
{
    if (isNumber != other.isNumber)
        return false;
    return isNumber ? number == other.number : sameIgnoringCase(text, other.text);
}

bool readEntry(Bytes file, std::size_t offset, Entry& entry, std::size_t& next)
{
    Reader in{file, offset};
    std::uint32_t dataSize = in.u32();
    std::uint32_t headerSize = in.u32();
    // A header under 8 bytes could not hold its own two size fields, and a larger one must lie
    // within the file; the subtraction cannot wrap because the two reads above succeeded.
    if (!in.ok || headerSize < 8 || headerSize > file.size - offset)
        return false;
    // Type and name lie inside the header; read them from the header's bytes only.
    Reader head{Bytes{file.data + offset, headerSize}, 8};
    entry.type = head.numberOrText();
    entry.name = head.numberOrText();
    head.align(4);
    head.u32();  // data version
    entry.memoryFlags = head.u16();
    entry.language = head.u16();
    head.u32();  // version
    head.u32();  // characteristics
    if (!head.ok)
        return false;
    std::size_t dataOffset = offset + headerSize;
    // dataOffset is at most the file size here, so the subtraction cannot wrap.
    if (dataSize > file.size - dataOffset)
        return false;
    entry.headerOffset = offset;
    entry.data = Bytes{file.data + dataOffset, dataSize};
    std::size_t end = dataOffset + dataSize;
    // Rounds the end up to a multiple of 4: 21 gives 24, 24 stays 24.
    next = end + (4 - end % 4) % 4;
    return true;
}

bool parseResFile(Bytes file, std::vector<Entry>& entries)
{
    entries.clear();
    if (!file.data && file.size)
        return false;
    std::size_t offset = 0;
    // Padding after the last entry may be missing; anything else must be a whole entry.
    while (offset < file.size) {
        Entry entry;
        std::size_t next = 0;
        if (!readEntry(file, offset, entry, next)) {
            // One bad entry discards every entry read before it.
            entries.clear();
            return false;
        }
        entries.push_back(std::move(entry));
        offset = next;
    }
    return true;
}

// Returns the first match in file order; anyLanguage accepts any language.
const Entry* findEntry(const std::vector<Entry>& entries, const Id& type, const Id& name, int language)
{
    for (const Entry& entry : entries)
        if (entry.type == type && entry.name == name &&
            (language == anyLanguage || entry.language == language))
            return &entry;
    return nullptr;
}

static const std::uint32_t dialogSetFont = 0x40;  // DS_SETFONT

bool parseDialog(Bytes data, Dialog& dialog)
{
    dialog = Dialog{};
    Reader in{data};
    std::uint16_t itemCount = 0;
    // Bytes 2 and 3 both 0xFF mark the extended form; has(4) keeps the peek in range.
    if (in.has(4) && data.data[2] == 0xFF && data.data[3] == 0xFF) {
        dialog.extended = true;
        if (in.u16() != 1)  // template version
            return false;
        in.u16();
        dialog.helpId = in.u32();
        dialog.exStyle = in.u32();
        dialog.style = in.u32();
    } else {
        dialog.style = in.u32();
        dialog.exStyle = in.u32();
    }
    itemCount = in.u16();
    dialog.x = in.i16();
    dialog.y = in.i16();
    dialog.width = in.i16();
    dialog.height = in.i16();
    dialog.menu = in.numberOrText();
    dialog.windowClass = in.numberOrText();
    dialog.title = in.text();
    // Font fields are present only when the style carries this bit; weight, italic and charset
    // only in the extended form.
    if (dialog.style & dialogSetFont) {
        dialog.pointSize = in.u16();
        if (dialog.extended) {
            dialog.weight = in.u16();
            dialog.italic = in.u8();
            dialog.charset = in.u8();
        }
        dialog.typeface = in.text();
    }
    for (std::uint16_t i = 0; i < itemCount && in.ok; ++i) {
        // Each item starts on a 4-byte boundary counted from the template's start.
        in.align(4);
        DialogItem item;
        if (dialog.extended) {
            item.helpId = in.u32();
            item.exStyle = in.u32();
            item.style = in.u32();
        } else {
            item.style = in.u32();
            item.exStyle = in.u32();
        }
        item.x = in.i16();
        item.y = in.i16();
        item.width = in.i16();
        item.height = in.i16();
        // The standard form's 16-bit id is sign-extended, so 0xFFFF becomes -1.
        item.id = dialog.extended ? in.i32() : in.i16();
        item.windowClass = in.numberOrText();
        item.text = in.numberOrText();
        std::uint16_t extra = in.u16();
        // extra counts bytes; the span points into the template.
        item.creationData = in.take(extra);
        dialog.items.push_back(std::move(item));
    }
    // Any failed read, including one inside an item, leaves an empty dialog rather than a partial
    // one.
    if (!in.ok) {
        dialog = Dialog{};
        return false;
    }
    return true;
}

const char* predefinedClassName(std::uint16_t number)
{
    switch (number) {
    case 0x80:
        return "BUTTON";
    case 0x81:
        return "EDIT";
    case 0x82:
        return "STATIC";
    case 0x83:
        return "LISTBOX";
    case 0x84:
        return "SCROLLBAR";
    case 0x85:
        return "COMBOBOX";
    default:
        return "";
    }
}

std::string itemClassName(const DialogItem& item)
{
    if (item.windowClass.isNumber)
        return predefinedClassName(item.windowClass.number);
    return toUtf8(item.windowClass.text);
}

const DialogItem* findItem(const Dialog& dialog, std::int32_t id)
{
    for (const DialogItem& item : dialog.items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// A block holds 16 strings, each a 16-bit length in UTF-16 units followed by that many units with
// no terminator; strings before index are skipped by their lengths.
bool readTableString(Bytes block, unsigned index, std::u16string& text)
{
    text.clear();
    if (index > 15)
        return false;
    Reader in{block};
    for (unsigned i = 0;; ++i) {
        std::uint16_t length = in.u16();
        // Fails when the block ends before string index or when a length runs past the block.
        if (!in.ok || !in.has(std::size_t(length) * 2))
            return false;
        if (i == index) {
            for (std::uint16_t k = 0; k < length; ++k)
                text.push_back(char16_t(in.u16()));
            return true;
        }
        in.pos += std::size_t(length) * 2;
    }
}

bool findString(const std::vector<Entry>& entries, unsigned id, std::u16string& text, int language)
{
    text.clear();
    // Ids are 16-bit; each block holds 16 strings and blocks are numbered from 1. Example: id 37
    // is string 5 of block 3.
    if (id > 0xFFFF)
        return false;
    const Entry* block =
        findEntry(entries, Id::ofNumber(typeString), Id::ofNumber(std::uint16_t(id / 16 + 1)), language);
    return block && readTableString(block->data, id % 16, text);
}

bool parsePropertyList(Bytes data, PropertyList& list)
{
    list = PropertyList{};
    Reader in{data};
    // The head is 2 + 4 + 4 = 10 bytes, the origin of the alignment below.
    list.kind = in.i16();
    list.version = in.i32();
    std::int32_t count = in.i32();
    if (!in.ok || count < 0)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        Property property;
        property.offset = in.pos;
        property.vendor = in.u32();
        property.key = in.u32();
        property.id = in.i32();
        std::uint32_t length = in.u32();
        property.data = in.take(length);
        // Example: a first property of 16 head bytes and 3 data bytes ends at 29, which moves to
        // 30, since 30 - 10 = 20 is a multiple of 4.
        in.align(4, 10);  // properties follow each other on 4-byte steps after the 10-byte head
        if (!in.ok) {
            list = PropertyList{};
            return false;
        }
        list.properties.push_back(property);
    }
    return true;
}

const Property* findProperty(const PropertyList& list, std::uint32_t key)
{
    for (const Property& property : list.properties)
        if (property.key == key)
            return &property;
    return nullptr;
}

// A version node: length, value length, type, key, padding, value, padding, children up to length.
static bool parseVersionNode(Reader& in, VersionNode& node, int depth)
{
    std::size_t start = in.pos;
    std::uint16_t length = in.u16();
    std::uint16_t valueLength = in.u16();
    node.type = in.u16();
    // length counts the whole node with its 6-byte head, so it must be at least 6 and the rest
    // must lie in the data; nesting past depth 8 is refused to bound the recursion.
    if (!in.ok || length < 6 || !in.has(length - 6) || depth > 8)
        return false;
    // The body's bytes end where the node ends, so key, value and children cannot read past it;
    // positions stay counted from the start of the whole data, keeping alignment the same as
    // outside.
    Reader body{Bytes{in.bytes.data, start + length}, in.pos};
    node.key = body.text();
    body.align(4);
    // Type 1 is text whose length counts UTF-16 units, so 5 gives 10 bytes; otherwise the length
    // is in bytes.
    std::size_t valueBytes = node.type == 1 ? std::size_t(valueLength) * 2 : valueLength;
    // Text values may be shorter than announced at the end of their node.
    if (node.type == 1 && !body.has(valueBytes) && body.ok)
        valueBytes = start + length - body.pos;
    node.value = body.take(valueBytes);
    while (body.ok && body.pos < start + length) {
        body.align(4);
        // Padding at the node's end may reach its length, which ends the children.
        if (!body.ok || body.pos >= start + length)
            break;
        VersionNode child;
        if (!parseVersionNode(body, child, depth + 1))
            return false;
        node.children.push_back(std::move(child));
    }
    if (!body.ok)
        return false;
    in.pos = start + length;
    return true;
}

bool parseVersionInfo(Bytes data, VersionNode& root)
{
    root = VersionNode{};
    Reader in{data};
    if (!parseVersionNode(in, root, 0)) {
        root = VersionNode{};
        return false;
    }
    return true;
}

const VersionNode* findChild(const VersionNode& node, std::u16string_view key)
{
    for (const VersionNode& child : node.children)
        if (child.key == key)
            return &child;
    return nullptr;
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x1F600,
        // written as four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string toLatin1(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out.push_back(c <= 0xFF ? char(c) : '?');
    return out;
}

}  // namespace res
