// The module's compiled resources, read back from the bytes embedded into this program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ImageResources.h"
#include "platform/ResourceParser.h"

// Declared with C linkage: gives the embedded compiled resource bytes and stores their length
// through size.
extern "C" const unsigned char* kxModuleResources(std::uint32_t* size);

namespace {

// Windows language identifiers for US English (0x0409) and German (0x0407), as stored in each
// resource entry.
const std::uint16_t english = 0x0409, german = 0x0407;

// Each test parses the embedded bytes afresh into entries; the helpers below look up entries in
// that list and record a test failure on any miss or refusal.
class ModuleResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::uint32_t size = 0;
        const unsigned char* bytes = kxModuleResources(&size);
        ASSERT_TRUE(bytes);
        // A fatal failure in SetUp keeps the test body from running, so the tests never look
        // things up in an unparsed list.
        ASSERT_TRUE(res::parseResFile(res::Bytes{bytes, size}, entries));
    }

    // Finds an entry of the given type and numeric name in any language; on a miss it records a
    // failure and keeps the test going.
    const res::Entry& entry(const res::Id& type, std::uint16_t name)
    {
        const res::Entry* found = res::findEntry(entries, type, res::Id::ofNumber(name));
        if (!found) {
            ADD_FAILURE() << "missing resource " << name;
            // A function-local static, so the reference returned stays valid after the call; its
            // data is that of a default-constructed Entry.
            static const res::Entry none;
            return none;
        }
        return *found;
    }

    // A parse failure is recorded, but whatever was filled in is still returned for the remaining
    // checks.
    res::Dialog dialog(std::uint16_t number)
    {
        res::Dialog parsed;
        EXPECT_TRUE(res::parseDialog(entry(res::Id::ofNumber(res::typeDialog), number).data, parsed));
        return parsed;
    }

    // Looks up string id in the string table blocks and returns it as UTF-8, so the tests can
    // compare it against narrow literals.
    std::string string(unsigned id)
    {
        std::u16string text;
        EXPECT_TRUE(res::findString(entries, id, text)) << id;
        return res::toUtf8(text);
    }

    std::vector<res::Entry> entries;
};

// Copies a view into a vector so EXPECT_EQ compares contents and prints them when they differ.
std::vector<unsigned char> bytesOf(res::Bytes data)
{
    return std::vector<unsigned char>(data.data, data.data + data.size);
}

// Little-endian writers for the expected contents.
void put16(std::vector<unsigned char>& out, unsigned value)
{
    // Low byte first: 16000 (0x3E80) becomes 0x80, 0x3E.
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}
// Low 16 bits first, then high, giving four little-endian bytes.
void put32(std::vector<unsigned char>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
void putText(std::vector<unsigned char>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}
// A single length byte followed by the characters, with no terminator.
void putCounted(std::vector<unsigned char>& out, const std::string& text)
{
    out.push_back(static_cast<unsigned char>(text.size()));
    putText(out, text);
}

}  // namespace

TEST_F(ModuleResources, HoldsEveryResourceInItsLanguage)
{
    struct Case {
        res::Id type;
        std::uint16_t name;
        std::uint16_t language;
    };
    // String tables are stored in blocks of 16 named id / 16 + 1: id 16000 lies in block 1001, and
    // ids 16989 to 16994 span blocks 1062 (16976 to 16991) and 1063 (16992 to 17007).
    const Case cases[] = {
        {res::Id::ofText(u"PIPL"), 16000, english},
        {res::Id::ofText(u"AETE"), 16000, english},
        {res::Id::ofNumber(res::typeDialog), 102, german},
        {res::Id::ofNumber(res::typeDialog), 105, german},
        {res::Id::ofNumber(res::typeDialog), 16000, english},
        {res::Id::ofNumber(res::typeDialog), 16050, english},
        {res::Id::ofNumber(res::typeString), 16000 / 16 + 1, english},
        {res::Id::ofNumber(res::typeString), 16976 / 16 + 1, english},
        {res::Id::ofNumber(res::typeString), 16992 / 16 + 1, english},
        {res::Id::ofNumber(res::typeVersion), 1, english},
        {res::Id::ofNumber(res::typeManifest), 2, english},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(res::findEntry(entries, c.type, res::Id::ofNumber(c.name), c.language)) << c.name;
    // The leading empty entry and these eleven, nothing else.
    EXPECT_EQ(entries.size(), 1 + std::size(cases));
}

// The list head takes 10 bytes (16-bit kind, 32-bit version, 32-bit count); each property then has
// a 16-byte head (vendor, key, id, length) followed by its data, whose length must be a multiple
// of 4.
TEST_F(ModuleResources, PropertyListHasFourteenAlignedProperties)
{
    res::Bytes data = entry(res::Id::ofText(u"PIPL"), 16000).data;
    res::PropertyList list;
    ASSERT_TRUE(res::parsePropertyList(data, list));
    EXPECT_EQ(list.kind, 1);
    EXPECT_EQ(list.version, 0);
    ASSERT_EQ(list.properties.size(), 14u);

    const char* keys[] = {"kind", "name", "vers", "wx86", "hstm", "mode", "enbl",
                          "fmTC", "RdTy", "RdEx", "fmtf", "mxsz", "mxch", "ffps"};
    std::size_t expectedOffset = 10;  // after the head
    for (std::size_t i = 0; i < 14; ++i) {
        const res::Property& property = list.properties[i];
        // The key is copied into a zero-filled five-character array so it can be passed to code,
        // which takes a reference to a char[5].
        char key[5] = {};
        std::memcpy(key, keys[i], 4);
        EXPECT_EQ(property.key, res::code(reinterpret_cast<const char(&)[5]>(key))) << keys[i];
        EXPECT_EQ(property.vendor, res::code("K7XQ")) << keys[i];
        EXPECT_EQ(property.id, 0) << keys[i];
        EXPECT_EQ(property.offset, expectedOffset) << keys[i];
        EXPECT_EQ(property.data.size % 4, 0u) << keys[i];
        EXPECT_EQ((property.offset - 10) % 4, 0u) << keys[i];
        // The next property starts after this one's 16-byte head and data: a 4-byte "kind" at
        // offset 10 puts the next property at 30.
        expectedOffset += 16 + property.data.size;
    }
    // The list ends with its last property.
    EXPECT_EQ(expectedOffset, data.size);
}

TEST_F(ModuleResources, PropertyDataAsTheHostReadsIt)
{
    res::PropertyList list;
    ASSERT_TRUE(res::parsePropertyList(entry(res::Id::ofText(u"PIPL"), 16000).data, list));
    // A missing property gives an empty vector, so the comparison fails and shows what was
    // expected.
    auto data = [&](const char(&key)[5]) {
        const res::Property* property = res::findProperty(list, res::code(key));
        return property ? bytesOf(property->data) : std::vector<unsigned char>{};
    };
    using V = std::vector<unsigned char>;

    // Codes are little-endian integers: 'K7XF' is stored as F, X, 7, K ...
    EXPECT_EQ(data("kind"), (V{'F', 'X', '7', 'K'}));
    // Two codes, each stored as a little-endian 32-bit value: "vxo " as ' ', 'o', 'x', 'v', then
    // "K7XQ" as 'Q', 'X', '7', 'K'.
    EXPECT_EQ(data("fmTC"), (V{' ', 'o', 'x', 'v', 'Q', 'X', '7', 'K'}));
    EXPECT_EQ(data("RdTy"), (V{' ', 'o', 'x', 'v', 'Q', 'X', '7', 'K'}));
    // ... while the read extension holds its characters in text order.
    EXPECT_EQ(data("RdEx"), (V{'v', 'x', 'o', ' '}));

    // One length byte (7), then the characters.
    EXPECT_EQ(data("name"), (V{7, 'V', 'e', 'l', 't', 'r', 'i', 'x'}));
    EXPECT_EQ(data("vers"), (V{0, 0, 1, 0}));
    // "PluginMain" is 10 characters; zeros pad it to 12, a multiple of 4 that also leaves room for
    // a terminator.
    V entryPoint(12, 0);
    std::memcpy(entryPoint.data(), "PluginMain", 10);
    EXPECT_EQ(data("wx86"), entryPoint);

    // 4 + 4 + 4 + 2 bytes of fields plus 15 characters come to 29 bytes, padded with zeros to 32.
    V hstm;
    put32(hstm, 0);
    put32(hstm, res::code("vxo2"));
    put32(hstm, res::code("null"));
    put16(hstm, 16000);
    putText(hstm, "Halvorn Veltrix");
    hstm.resize(32, 0);
    EXPECT_EQ(data("hstm"), hstm);

    EXPECT_EQ(data("mode"), (V{0xF0, 0, 0, 0}));
    // The 22-character expression, padded with zeros to 28 bytes.
    V enable(28, 0);
    std::memcpy(enable.data(), "in ( KLVX_Supports3D )", 22);
    EXPECT_EQ(data("enbl"), enable);
    EXPECT_EQ(data("fmtf"), (V{0x20, 0, 0, 0}));
    // Two 16-bit values of 30000 each.
    V maxSize;
    put16(maxSize, 30000);
    put16(maxSize, 30000);
    EXPECT_EQ(data("mxsz"), maxSize);
    // Sixteen 16-bit counts, 32 bytes in all.
    V channels;
    for (int count : {1, 1, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        put16(channels, unsigned(count));
    EXPECT_EQ(data("mxch"), channels);
    EXPECT_EQ(data("ffps"), (V{1, 0, 0, 0}));
}

// The expected terminology resource is written out field by field, in the order it is stored; any
// byte out of place fails the single comparison at the end.
TEST_F(ModuleResources, TerminologyByteForByte)
{
    std::vector<unsigned char> expected;
    put16(expected, 1);
    expected.push_back(1);
    expected.push_back(0);
    put16(expected, 0);
    put16(expected, 0);
    put16(expected, 1);
    putCounted(expected, "Halvorn");
    putCounted(expected, "Morvane example plug-ins");
    put32(expected, res::code("Hlv2"));
    put16(expected, 1);
    put16(expected, 1);
    put16(expected, 0);  // events
    put16(expected, 1);  // classes
    putCounted(expected, "Halvorn Veltrix");
    put32(expected, res::code("vxo2"));
    putCounted(expected, "VXO object importer");
    put16(expected, 3);
    struct Prop {
        const char* name;
        std::uint32_t code, type;
        const char* description;
    };
    // Each property is a counted name, its code, its type code, a counted description and 16-bit
    // flags of 0x1000.
    for (const Prop& p : {Prop{"<Inheritance>", res::code("c@#^"), res::code("Fmt "), "parent class format"},
                          Prop{"foo", res::code("fooB"), res::code("bool"), "foobar"},
                          Prop{"bar", res::code("barF"), res::code("bool"), "foobar"}}) {
        putCounted(expected, p.name);
        put32(expected, p.code);
        put32(expected, p.type);
        putCounted(expected, p.description);
        put16(expected, 0x1000);
    }
    put16(expected, 0);  // elements
    put16(expected, 0);  // comparison operators
    put16(expected, 0);  // enumerations
    EXPECT_EQ(bytesOf(entry(res::Id::ofText(u"AETE"), 16000).data), expected);
}

namespace {

struct ItemCase {
    std::int32_t id;
    const char* windowClass;
    std::u16string text;
    std::int16_t x, y, width, height;
    std::uint32_t style;
};

// The item count is asserted first so the loop below only indexes items that exist; each failure
// is traced with the item's index and id.
void expectItems(const res::Dialog& dialog, const std::vector<ItemCase>& cases)
{
    ASSERT_EQ(dialog.items.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const res::DialogItem& item = dialog.items[i];
        const ItemCase& c = cases[i];
        SCOPED_TRACE("item " + std::to_string(i) + " (" + std::to_string(c.id) + ")");
        EXPECT_EQ(item.id, c.id);
        // itemClassName turns a predefined numeric class into its name, so numeric and text
        // classes compare alike.
        EXPECT_EQ(res::itemClassName(item), c.windowClass);
        // Every caption here is stored as text, never as a resource number.
        EXPECT_FALSE(item.text.isNumber);
        EXPECT_EQ(item.text.text, c.text);
        EXPECT_EQ(item.x, c.x);
        EXPECT_EQ(item.y, c.y);
        EXPECT_EQ(item.width, c.width);
        EXPECT_EQ(item.height, c.height);
        EXPECT_EQ(item.style, c.style);
    }
}

// Window and control styles of the dialogs.
const std::uint32_t popup = 0x80000000, caption = 0x00C00000, systemMenu = 0x00080000, modalFrame = 0x80,
                    setFont = 0x40;
// 0x50000000 is WS_CHILD | WS_VISIBLE; 0x00010000 adds WS_TABSTOP for buttons, 0x00020000 WS_GROUP
// for static text, and the default button carries BS_DEFPUSHBUTTON (1).
const std::uint32_t button = 0x50010000, defaultButton = 0x50010001, text = 0x50020000,
                    edit = 0x50810082;  // border, tab stop, right-aligned, scrolling, no digits-only

}  // namespace

TEST_F(ModuleResources, SizePromptDialog)
{
    res::Dialog d = dialog(102);
    EXPECT_FALSE(d.extended);
    // 0x80000000 | 0x00C00000 | 0x00080000 | 0x80 | 0x40 = 0x80C800C0, the same value the later
    // dialogs spell out as a number.
    EXPECT_EQ(d.style, popup | caption | systemMenu | modalFrame | setFont);
    EXPECT_EQ(d.title, u"VXO Import");
    EXPECT_EQ(d.width, 183);
    EXPECT_EQ(d.height, 62);
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.typeface, u"MS Sans Serif");
    // Items are listed in template order, which need not follow their position on screen.
    expectItems(d, {
                       {1, "BUTTON", u"OK", 126, 7, 50, 14, defaultButton},
                       {2, "BUTTON", u"Cancel", 126, 24, 50, 14, button},
                       {-1, "STATIC", u"Image Size:", 7, 7, 60, 8, text},
                       {-1, "STATIC", u"Width", 7, 26, 25, 8, text},
                       {-1, "STATIC", u"Height", 7, 44, 25, 8, text},
                       {-1, "STATIC", u"(pixels)", 89, 43, 30, 8, text},
                       {1006, "EDIT", u"", 41, 23, 40, 14, edit},
                       {1007, "EDIT", u"", 41, 41, 40, 14, edit},
                       {-1, "STATIC", u"(pixels)", 89, 26, 30, 8, text},
                   });
}

TEST_F(ModuleResources, AboutBoxDialog)
{
    res::Dialog d = dialog(105);
    EXPECT_FALSE(d.extended);
    EXPECT_EQ(d.style, popup | caption | systemMenu | modalFrame | setFont);
    EXPECT_EQ(d.title, u"Veltrix Object Importer");
    EXPECT_EQ(d.width, 212);
    EXPECT_EQ(d.height, 90);
    EXPECT_EQ(d.typeface, u"MS Sans Serif");
    expectItems(d, {
                       {2, "BUTTON", u"www.halvorn.example/veltrix", 95, 62, 110, 14, button},
                       {1010, "STATIC", u"Veltrix Object Loader", 36, 7, 97, 8, text},
                       {1008, "BUTTON", u"www.halvorn.example", 7, 62, 83, 14, button},
                       {1009, "STATIC", u"Copyright \u00A9 2024 Halvorn. All rights reserved.", 36, 22, 169,
                        32, text},
                   });
    // The address captions carry no scheme: the about box adds "http://".
    for (std::int32_t id : {2, 1008})
        EXPECT_EQ(res::findItem(d, id)->text.text.find(u"://"), std::u16string::npos);
}

TEST_F(ModuleResources, UtilityAboutDialog)
{
    res::Dialog d = dialog(16000);
    EXPECT_FALSE(d.extended);
    // The same as the combined style above without the system menu bit 0x00080000.
    EXPECT_EQ(d.style, 0x80C000C0u);
    EXPECT_EQ(d.title, u"");
    EXPECT_EQ(d.width, 189);
    EXPECT_EQ(d.height, 120);
    EXPECT_EQ(d.typeface, u"MS Sans Serif");
    // 0x48000000 is WS_CHILD | WS_DISABLED without WS_VISIBLE, so OK and Cancel here are disabled
    // and hidden.
    expectItems(d, {
                       {1, "BUTTON", u"OK", 171, 7, 11, 14, 0x48010001},
                       {2, "BUTTON", u"Cancel", 172, 24, 10, 14, 0x48010000},
                       {3, "STATIC", u"Static", 16, 7, 148, 83, 0x50020000},
                       {4, "BUTTON", u"www.morvane.example", 13, 100, 67, 13, 0x50010000},
                       {5, "BUTTON", u"www.morvane.example/kalvex", 91, 100, 76, 13, 0x50010000},
                   });
}

TEST_F(ModuleResources, ResourceListDialog)
{
    res::Dialog d = dialog(16050);
    // An extended template, so the font weight, italic flag and character set are stored and
    // checked as well.
    EXPECT_TRUE(d.extended);
    EXPECT_EQ(d.style, 0x80C800C0u);
    EXPECT_EQ(d.title, u"Tessellon Resource Remover");
    EXPECT_EQ(d.width, 296);
    EXPECT_EQ(d.height, 137);
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.weight, 0);
    EXPECT_EQ(d.italic, 0);
    EXPECT_EQ(d.charset, 0);
    EXPECT_EQ(d.typeface, u"MS Sans Serif");
    expectItems(d, {
                       {1, "BUTTON", u"&OK", 239, 7, 50, 14, 0x50010001},
                       {2, "BUTTON", u"&Cancel", 239, 24, 50, 14, 0x50010000},
                       {4, "LISTBOX", u"", 7, 34, 135, 96, 0x50A10103},
                       {3, "STATIC", u"&Resource Identifier", 7, 14, 137, 12, 0x50020000},
                       {7, "STATIC", u"ID:", 168, 64, 35, 9, 0x50020000},
                       {13, "BUTTON", u"&Keep Resource", 168, 113, 103, 13, 0x50010003},
                       {8, "STATIC", u"runtime update", 212, 64, 68, 9, 0x50020000},
                       {5, "STATIC", u"Type:", 168, 51, 35, 9, 0x50020000},
                       {6, "STATIC", u"runtime update", 213, 51, 68, 9, 0x50020000},
                       {9, "STATIC", u"Name:", 168, 77, 35, 9, 0x50020000},
                       {10, "STATIC", u"runtime update", 212, 77, 68, 21, 0x50020000},
                       {11, "STATIC", u"Size:", 168, 100, 35, 9, 0x50020000},
                       {12, "STATIC", u"runtime update", 212, 100, 68, 10, 0x50020000},
                   });
}

TEST_F(ModuleResources, StringTable)
{
    // The "\\'" in the source is a backslash followed by a quote, so the stored text holds the
    // backslashes themselves.
    const std::pair<unsigned, const char*> cases[] = {
        {16989, "Veltrix: ref num=^0."},
        {16990, "An integer is required between ^1 and ^2."},
        {16991, "A decimal number is required between ^1 and ^2."},
        {16992, "This plug-in requires Morvane Kalvex\u00AE ^1 or later functionality."},
        {16993, "This plug-in is incompatible with this version of the host program."},
        {16994, "the required suite \\'^0\\' is unavailable"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(string(c.first), c.second) << c.first;

    // The about text: line feeds, short enough for the 255-byte load of the about dialog.
    std::string about = string(16000);
    EXPECT_NE(about.find('\n'), std::string::npos);
    EXPECT_NE(about.find("Copyright \u00A9"), std::string::npos);
    std::u16string wide;
    ASSERT_TRUE(res::findString(entries, 16000, wide));
    // At most 254 UTF-16 units, so text and terminator fit a 255-unit load.
    EXPECT_LE(wide.size(), 254u);
    // 16002: the same on one line, with the copyright notice, two lines in 16000, on one line
    // itself; every other break written as backslash and n, four more at the end.
    const std::size_t notice = about.find("Copyright");
    ASSERT_NE(notice, std::string::npos);
    const std::size_t noticeBreak = about.find('\n', notice);
    ASSERT_NE(noticeBreak, std::string::npos);
    // rfind with position 0 matches only at the start, so "All rights reserved." must begin the
    // line after the notice's break.
    EXPECT_NE(about.substr(noticeBreak + 1).rfind("All rights reserved.", 0), std::string::npos);
    std::string oneLine;
    // Example: "A\nCopyright X\nAll rights reserved.\nB" becomes "A\\nCopyright X All rights
    // reserved.\\nB", with only the break inside the notice turned into a space.
    for (std::size_t i = 0; i < about.size(); ++i) {
        if (about[i] != '\n')
            oneLine += about[i];
        else
            oneLine += i == noticeBreak ? " " : "\\n";
    }
    EXPECT_EQ(string(16002), oneLine + "\\n\\n\\n\\n");
    // Numbers of a block that are not used read as empty.
    EXPECT_EQ(string(16001), "");
}

TEST_F(ModuleResources, VersionBlock)
{
    res::VersionNode root;
    ASSERT_TRUE(res::parseVersionInfo(entry(res::Id::ofNumber(res::typeVersion), 1).data, root));
    EXPECT_EQ(root.key, u"VS_VERSION_INFO");
    // The root value is the fixed file information: 52 bytes, thirteen 32-bit fields; fields 1, 11
    // and 12 are not checked.
    ASSERT_EQ(root.value.size, 52u);
    std::uint32_t fixed[13];
    std::memcpy(fixed, root.value.data, sizeof fixed);  // little-endian host
    // 0xFEEF04BD is the signature that opens the fixed file information.
    EXPECT_EQ(fixed[0], 0xFEEF04BDu);
    EXPECT_EQ(fixed[2], 0x000A0000u);  // file version 10.0
    EXPECT_EQ(fixed[3], 0u);           // .0.0
    EXPECT_EQ(fixed[4], 0x000A0000u);  // product version 10.0
    EXPECT_EQ(fixed[5], 0u);
    EXPECT_EQ(fixed[6], 0x3Fu);        // flags mask
    EXPECT_EQ(fixed[7], 0u);           // flags
    EXPECT_EQ(fixed[8], 0x00040004u);  // 32-bit Windows on NT
    EXPECT_EQ(fixed[9], 2u);           // dynamic library
    EXPECT_EQ(fixed[10], 0u);

    const res::VersionNode* strings = res::findChild(root, u"StringFileInfo");
    ASSERT_TRUE(strings);
    const res::VersionNode* table = res::findChild(*strings, u"040904b0");
    ASSERT_TRUE(table);
    const std::pair<std::u16string, std::string> values[] = {
        {u"Comments", ""},
        {u"CompanyName", "Morvane"},
        {u"FileDescription", "VXO Format Plug-In"},
        {u"FileVersion", "10.0"},
        {u"InternalName", "VXO Format Plug-In"},
        {u"LegalCopyright", "Copyright \u00A9 2024 Morvane. All rights reserved."},
        {u"LegalTrademarks", ""},
        {u"OriginalFilename", "VXO Format Plug-In"},
        {u"PrivateBuild", ""},
        {u"ProductName", "Morvane VXO Format Plug-In"},
        {u"ProductVersion", "10.0"},
        {u"SpecialBuild", ""},
    };
    // Children are compared by position, so the table must hold exactly these keys in this order.
    ASSERT_EQ(table->children.size(), std::size(values));
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const res::VersionNode& value = table->children[i];
        EXPECT_EQ(value.key, values[i].first);
        std::u16string text;
        // Value bytes are read as little-endian UTF-16 pairs; an odd trailing byte is dropped by
        // the k + 1 < size bound.
        for (std::size_t k = 0; k + 1 < value.value.size; k += 2)
            text.push_back(char16_t(value.value.data[k] | (value.value.data[k + 1] << 8)));
        // Terminating zeros are stripped, so a value holding only a terminator compares equal to
        // "".
        while (!text.empty() && text.back() == 0)
            text.pop_back();
        EXPECT_EQ(res::toUtf8(text), values[i].second) << res::toUtf8(value.key);
    }

    const res::VersionNode* variables = res::findChild(root, u"VarFileInfo");
    ASSERT_TRUE(variables);
    const res::VersionNode* translation = res::findChild(*variables, u"Translation");
    ASSERT_TRUE(translation);
    // The translation holds the language 0x0409 and the code page 0x04B0 as two little-endian
    // 16-bit values, matching the table key "040904b0".
    EXPECT_EQ(bytesOf(translation->value), (std::vector<unsigned char>{0x09, 0x04, 0xB0, 0x04}));
}

TEST_F(ModuleResources, EmptyManifest)
{
    std::vector<unsigned char> bytes = bytesOf(entry(res::Id::ofNumber(res::typeManifest), 2).data);
    std::string manifest(bytes.begin(), bytes.end());
    EXPECT_NE(manifest.find("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"),
              std::string::npos);
    EXPECT_NE(manifest.find("</assembly>"), std::string::npos);
    // The manifest declares neither a dependency nor an execution level.
    EXPECT_EQ(manifest.find("dependency"), std::string::npos);
    EXPECT_EQ(manifest.find("requestedExecutionLevel"), std::string::npos);
}

// Every reader on copies of the real resources with one byte inverted: each either reads or
// refuses, and nothing is read outside the copy (the sanitizers watch).
TEST(ModuleResourcesDamaged, EveryReaderStaysInsideTheBytes)
{
    std::uint32_t size = 0;
    const unsigned char* bytes = kxModuleResources(&size);
    ASSERT_TRUE(bytes);
    std::size_t refused = 0;
    for (std::size_t at = 0; at < size; ++at) {
        std::vector<unsigned char> copy(bytes, bytes + size);
        // XOR with 0xFF inverts all eight bits of the chosen byte.
        copy[at] ^= 0xFF;
        // The copy is allocated at its exact size, so a read past its end is caught.
        std::vector<res::Entry> entries;
        if (!res::parseResFile(res::Bytes{copy.data(), copy.size()}, entries)) {
            ++refused;
            continue;
        }
        // Each entry through the reader of its kind.
        for (const res::Entry& entry : entries) {
            res::Dialog dialog;
            res::PropertyList list;
            res::VersionNode version;
            std::u16string text;
            // The results are not checked: only that each reader returns on damaged data without
            // reading past the copy.
            if (entry.type == res::Id::ofNumber(res::typeDialog))
                res::parseDialog(entry.data, dialog);
            else if (entry.type == res::Id::ofText(u"PIPL"))
                res::parsePropertyList(entry.data, list);
            else if (entry.type == res::Id::ofNumber(res::typeVersion))
                res::parseVersionInfo(entry.data, version);
            else if (entry.type == res::Id::ofNumber(res::typeString))
                res::readTableString(entry.data, 15, text);
        }
    }
    // At least one inversion must be refused, so the damage really reaches the checks in
    // parseResFile.
    EXPECT_GT(refused, 0u);
}
