// The resource reader on small .res files built here, intact and damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ResourceParser.h"

namespace {

// Builds .res files the way the resource compiler lays them out.
struct ResWriter {
    // The file built so far; each add appends one entry already padded to a 4-byte boundary.
    std::vector<unsigned char> bytes;

    static void put16(std::vector<unsigned char>& out, unsigned value)
    {
        out.push_back(value & 0xFF);
        out.push_back((value >> 8) & 0xFF);
    }
    static void put32(std::vector<unsigned char>& out, unsigned value)
    {
        put16(out, value & 0xFFFF);
        put16(out, value >> 16);
    }
    // A number is written as the marker 0xFFFF and the 16-bit value; a text as UTF-16 units
    // followed by a zero unit.
    static void putId(std::vector<unsigned char>& out, const res::Id& id)
    {
        if (id.isNumber) {
            put16(out, 0xFFFF);
            put16(out, id.number);
            return;
        }
        for (char16_t c : id.text)
            put16(out, c);
        put16(out, 0);
    }
    static void align(std::vector<unsigned char>& out)
    {
        while (out.size() % 4)
            out.push_back(0);
    }

    // An entry is data size and header size (32 bits each), then type and name padded to 4 bytes,
    // then data version, flags 0x1030, language, version and characteristics, then the data and
    // padding.
    void add(const res::Id& type, const res::Id& name, unsigned language,
             const std::vector<unsigned char>& data)
    {
        std::vector<unsigned char> head;
        putId(head, type);
        putId(head, name);
        align(head);
        put32(head, 0);
        put16(head, 0x1030);
        put16(head, language);
        put32(head, 0);
        put32(head, 0);
        put32(bytes, unsigned(data.size()));
        // The header size counts the two size fields too: a numeric type and name take 8 bytes,
        // plus 16 fixed bytes and 8, giving 32.
        put32(bytes, unsigned(head.size() + 8));
        bytes.insert(bytes.end(), head.begin(), head.end());
        bytes.insert(bytes.end(), data.begin(), data.end());
        align(bytes);
    }

    res::Bytes view() const { return res::Bytes{bytes.data(), bytes.size()}; }
};

ResWriter sampleFile()
{
    ResWriter file;
    // A .res file begins with an empty entry of type 0 and name 0; the two dialogs share a name
    // and differ only in language.
    file.add(res::Id::ofNumber(0), res::Id::ofNumber(0), 0, {});
    file.add(res::Id::ofText(u"PIPL"), res::Id::ofNumber(16000), 0x0409, {1, 2, 3});
    file.add(res::Id::ofNumber(res::typeDialog), res::Id::ofText(u"ABOUT"), 0x0407, {9});
    file.add(res::Id::ofNumber(res::typeDialog), res::Id::ofText(u"ABOUT"), 0x0409, {7, 7});
    return file;
}

// A plain dialog template with one button.
std::vector<unsigned char> sampleDialog()
{
    // Layout: style, extended style, item count, x, y, width, height, menu, class, title, point
    // size (present because of DS_SETFONT) and typeface, padded to 4 bytes; then the item's style,
    // extended style, position and size, 16-bit id, class, text and a zero-length extra-data
    // count.
    std::vector<unsigned char> out;
    ResWriter::put32(out, 0x80C800C0);  // style with DS_SETFONT
    ResWriter::put32(out, 0);
    ResWriter::put16(out, 1);  // items
    for (int v : {0, 0, 100, 50})
        ResWriter::put16(out, unsigned(v));
    ResWriter::put16(out, 0);  // no menu
    ResWriter::put16(out, 0);  // standard class
    ResWriter::putId(out, res::Id::ofText(u"Title"));
    ResWriter::put16(out, 8);
    ResWriter::putId(out, res::Id::ofText(u"Face"));
    ResWriter::align(out);
    ResWriter::put32(out, 0x50010001);
    ResWriter::put32(out, 0);
    for (int v : {1, 2, 30, 14})
        ResWriter::put16(out, unsigned(v));
    // 0xFFFF in the 16-bit id field reads back as -1.
    ResWriter::put16(out, 0xFFFF);  // item -1
    // Predefined class 0x80, which itemClassName reports as "BUTTON".
    ResWriter::putId(out, res::Id::ofNumber(0x80));
    ResWriter::putId(out, res::Id::ofText(u"OK"));
    ResWriter::put16(out, 0);
    return out;
}

}  // namespace

TEST(ResourceParser, ReadsEntriesWithTypesNamesAndLanguages)
{
    ResWriter file = sampleFile();
    std::vector<res::Entry> entries;
    ASSERT_TRUE(res::parseResFile(file.view(), entries));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].type, res::Id::ofText(u"PIPL"));
    EXPECT_EQ(entries[1].name, res::Id::ofNumber(16000));
    EXPECT_EQ(entries[1].language, 0x0409);
    ASSERT_EQ(entries[1].data.size, 3u);
    EXPECT_EQ(entries[1].data.data[2], 3);

    // Texts compare without regard to case; numbers never equal texts.
    EXPECT_EQ(res::findEntry(entries, res::Id::ofText(u"pipl"), res::Id::ofNumber(16000)), &entries[1]);
    EXPECT_EQ(res::findEntry(entries, res::Id::ofText(u"PIPL"), res::Id::ofText(u"16000")), nullptr);
    EXPECT_EQ(res::findEntry(entries, res::Id::ofNumber(res::typeDialog), res::Id::ofText(u"about")),
              &entries[2]);
    EXPECT_EQ(res::findEntry(entries, res::Id::ofNumber(res::typeDialog), res::Id::ofText(u"About"), 0x0409),
              &entries[3]);
    EXPECT_EQ(res::findEntry(entries, res::Id::ofNumber(res::typeDialog), res::Id::ofText(u"About"), 0x040C),
              nullptr);
}

TEST(ResourceParser, DamagedFilesAreRefusedWhole)
{
    ResWriter file = sampleFile();
    std::vector<res::Entry> entries;
    // Every cut inside an entry is refused; a cut after an entry's data (its padding may be
    // missing at the end of the file) leaves a shorter, whole file.
    std::vector<bool> whole(file.bytes.size(), false);
    whole[0] = true;
    for (std::size_t offset = 0, next = 0; offset < file.bytes.size(); offset = next) {
        res::Entry entry;
        ASSERT_TRUE(res::readEntry(file.view(), offset, entry, next));
        // The offset of the data end in the file; for the "PIPL" entry: start 32, header 40, data
        // at 72 with 3 bytes, so the sizes 75 and 76 both parse.
        std::size_t dataEnd = std::size_t(entry.data.data - file.bytes.data()) + entry.data.size;
        for (std::size_t size = dataEnd; size <= next && size < whole.size(); ++size)
            whole[size] = true;
    }
    for (std::size_t size = 0; size < file.bytes.size(); ++size) {
        EXPECT_EQ(res::parseResFile(res::Bytes{file.bytes.data(), size}, entries), whole[size])
            << "size " << size;
        if (!whole[size]) {
            // A refused file must leave no entries behind, not a partial list.
            EXPECT_TRUE(entries.empty());
        }
    }

    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
    };
    // The first entry has no data and a 32-byte header, so the second entry's data size is at
    // offset 32 and its header size at 36.
    const Case cases[] = {
        {"data size past the end", 32, 0x7FFFFFFF},
        {"header size below its fixed part", 36, 4},
        {"header size past the end", 36, 0x10000},
    };
    for (const Case& c : cases) {
        ResWriter broken = sampleFile();
        for (int i = 0; i < 4; ++i)
            broken.bytes[c.offset + i] = (c.value >> (8 * i)) & 0xFF;
        EXPECT_FALSE(res::parseResFile(broken.view(), entries)) << c.what;
    }

    // A type text without its terminator inside the header.
    ResWriter unterminated;
    unterminated.add(res::Id::ofText(u"AB"), res::Id::ofNumber(1), 0, {});
    // Byte 4 is the first entry's header size: 12 covers the 8 size bytes and the four bytes of
    // "AB", cutting off its terminator.
    unterminated.bytes[4] = 12;  // header: 8 fixed bytes and "AB" only
    EXPECT_FALSE(res::parseResFile(unterminated.view(), entries));
}

TEST(ResourceParser, ReadsPlainDialogTemplate)
{
    std::vector<unsigned char> data = sampleDialog();
    res::Dialog dialog;
    ASSERT_TRUE(res::parseDialog(res::Bytes{data.data(), data.size()}, dialog));
    EXPECT_FALSE(dialog.extended);
    EXPECT_EQ(dialog.style, 0x80C800C0u);
    EXPECT_EQ(dialog.width, 100);
    EXPECT_EQ(dialog.height, 50);
    EXPECT_EQ(dialog.title, u"Title");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.typeface, u"Face");
    ASSERT_EQ(dialog.items.size(), 1u);
    const res::DialogItem& item = dialog.items[0];
    EXPECT_EQ(item.id, -1);
    EXPECT_EQ(res::itemClassName(item), "BUTTON");
    EXPECT_EQ(item.text, res::Id::ofText(u"OK"));
    EXPECT_EQ(item.x, 1);
    EXPECT_EQ(item.y, 2);
    EXPECT_EQ(item.width, 30);
    EXPECT_EQ(item.height, 14);
    EXPECT_EQ(res::findItem(dialog, -1), &dialog.items[0]);
    EXPECT_EQ(res::findItem(dialog, 1), nullptr);

    // No cut of the template reads as a dialog.
    for (std::size_t size = 0; size < data.size(); ++size)
        EXPECT_FALSE(res::parseDialog(res::Bytes{data.data(), size}, dialog)) << "size " << size;
    // More items announced than present.
    data[8] = 2;
    EXPECT_FALSE(res::parseDialog(res::Bytes{data.data(), data.size()}, dialog));
}

TEST(ResourceParser, ReadsStringTableBlocks)
{
    // A block is 16 strings, each a 16-bit length followed by that many UTF-16 units; only index 3
    // holds text.
    std::vector<unsigned char> block;
    for (unsigned i = 0; i < 16; ++i) {
        std::u16string text = i == 3 ? u"three" : u"";
        ResWriter::put16(block, unsigned(text.size()));
        for (char16_t c : text)
            ResWriter::put16(block, c);
    }
    ResWriter file;
    // Block 100 / 16 + 1 = 7 covers ids 96 to 111.
    file.add(res::Id::ofNumber(res::typeString), res::Id::ofNumber(100 / 16 + 1), 0x0409, block);
    std::vector<res::Entry> entries;
    ASSERT_TRUE(res::parseResFile(file.view(), entries));

    std::u16string text;
    EXPECT_TRUE(res::findString(entries, 99, text));  // 96 + 3
    EXPECT_EQ(text, u"three");
    EXPECT_TRUE(res::findString(entries, 100, text));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(res::findString(entries, 120, text));  // no such block
    EXPECT_FALSE(res::findString(entries, 99, text, 0x0407));
    // A block holds indices 0 to 15, so index 16 is refused.
    EXPECT_FALSE(res::readTableString(entries[0].data, 16, text));

    // A length that runs past the block.
    block[6] = 200;
    EXPECT_FALSE(res::readTableString(res::Bytes{block.data(), block.size()}, 3, text));
    // Five bytes end before string 3's length at offset 6.
    EXPECT_FALSE(res::readTableString(res::Bytes{block.data(), 5}, 3, text));
}

TEST(ResourceParser, PropertyListCountsAndLengthsAreChecked)
{
    // Head: 16-bit kind 1, 32-bit version 0, count 2; then each property is vendor, key, id,
    // length 4 and a 32-bit value.
    std::vector<unsigned char> list;
    ResWriter::put16(list, 1);
    ResWriter::put32(list, 0);
    ResWriter::put32(list, 2);
    for (std::uint32_t key : {res::code("kind"), res::code("mode")}) {
        ResWriter::put32(list, res::code("K7XQ"));
        ResWriter::put32(list, key);
        ResWriter::put32(list, 0);
        ResWriter::put32(list, 4);
        ResWriter::put32(list, 0xF0);
    }
    res::PropertyList parsed;
    ASSERT_TRUE(res::parsePropertyList(res::Bytes{list.data(), list.size()}, parsed));
    ASSERT_EQ(parsed.properties.size(), 2u);
    EXPECT_EQ(parsed.kind, 1);
    // The second property starts at 10 + 16 + 4 = 30.
    EXPECT_EQ(parsed.properties[1].offset, 30u);
    EXPECT_EQ(res::findProperty(parsed, res::code("mode")), &parsed.properties[1]);
    EXPECT_EQ(res::findProperty(parsed, res::code("name")), nullptr);

    for (std::size_t size = 0; size < list.size(); ++size)
        EXPECT_FALSE(res::parsePropertyList(res::Bytes{list.data(), size}, parsed)) << "size " << size;

    std::vector<unsigned char> tooMany = list;
    // Byte 6 is the low byte of the count, now announcing three properties where two are present.
    tooMany[6] = 3;
    EXPECT_FALSE(res::parsePropertyList(res::Bytes{tooMany.data(), tooMany.size()}, parsed));
    std::vector<unsigned char> negative = list;
    // Byte 9 is the top byte of the count, making it 0x80000002, negative when read as signed.
    negative[9] = 0x80;
    EXPECT_FALSE(res::parsePropertyList(res::Bytes{negative.data(), negative.size()}, parsed));
    std::vector<unsigned char> longData = list;
    // Offset 22 is 10 head bytes plus vendor, key and id.
    longData[22] = 0xFF;  // first property's length
    EXPECT_FALSE(res::parsePropertyList(res::Bytes{longData.data(), longData.size()}, parsed));
    // A refused list leaves no properties behind from the earlier, successful parse.
    EXPECT_TRUE(parsed.properties.empty());
}

TEST(ResourceParser, FourCharacterCodesReadBigEndian)
{
    // The first character is the most significant byte: 'k' is 0x6B.
    EXPECT_EQ(res::code("kind"), 0x6B696E64u);
    EXPECT_EQ(res::code("vxo "), 0x76786F20u);
}

TEST(ResourceParser, ConvertsUtf16Text)
{
    struct Case {
        std::u16string in;
        std::string utf8;
        std::string latin1;
    };
    // Latin-1 replaces each unit above 0xFF with '?', so a surrogate pair gives two; a lone
    // surrogate becomes U+FFFD in UTF-8.
    const Case cases[] = {
        {u"abc", "abc", "abc"},
        {u"\u00A9 \u00AE", "\xC2\xA9 \xC2\xAE", "\xA9 \xAE"},
        {u"\u20AC", "\xE2\x82\xAC", "?"},
        {u"\U0001F600", "\xF0\x9F\x98\x80", "??"},
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx", "?x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(res::toUtf8(c.in), c.utf8);
        EXPECT_EQ(res::toLatin1(c.in), c.latin1);
    }
}
