/*
 * Tests the key-id and UTF-16 string suites, and the way descriptors hold host strings. Each
 * descriptor copies a string it is given and hands out new strings that the caller releases. The
 * last test flattens a descriptor to bytes, parses it back, and renders it as JSON. The checks
 * cover truncated input, refused calls and leaks.
 */
#include "tests/descriptor/DescriptorTestSupport.h"

#include "host/descriptor/DescriptorBytes.h"
#include "host/descriptor/DescriptorJson.h"

#include <string>

struct HostStringsTest : StandInTest {
    const HostKeyIdSuite* ks = hostKeyIdSuite();
    const HostZStringSuite* zs = hostZStringSuite();

    HostString make(const std::u16string& text)
    {
        HostString string = nullptr;
        EXPECT_EQ(zs->makeFromUTF16(text.data(), uint32_t(text.size()), &string), 0);
        return string;
    }

    // The buffer is prefilled with '#' and the result is cut at the first terminator, so only what
    // asUTF16 actually wrote comes back.
    std::u16string textOf(HostString string, uint32_t bufferSize = 64)
    {
        std::u16string buffer(bufferSize, u'#');
        EXPECT_EQ(zs->asUTF16(string, &buffer[0], bufferSize), 0);
        return buffer.substr(0, buffer.find(u'\0'));
    }
};

TEST_F(HostStringsTest, StringKeysGetStableIdentifiersApartFromFourCharacterCodes)
{
    DescriptorKey origin = 0, scale = 0, again = 0;
    ASSERT_EQ(ks->stringToKey("origin", &origin), 0);
    ASSERT_EQ(ks->stringToKey("scale", &scale), 0);
    ASSERT_EQ(ks->stringToKey("origin", &again), 0);
    EXPECT_EQ(origin, again);
    EXPECT_NE(origin, scale);
    // Keys made from strings have their top bit set, and textOf finds text only for them, not for
    // a key made by fourCC.
    EXPECT_NE(origin & 0x80000000u, 0u);
    EXPECT_NE(scale & 0x80000000u, 0u);
    ASSERT_NE(KeyIdTable::instance().textOf(scale), nullptr);
    EXPECT_EQ(*KeyIdTable::instance().textOf(scale), "scale");
    EXPECT_EQ(KeyIdTable::instance().textOf(fourCC("Hrzn")), nullptr);

    DescriptorKey untouched = 7;
    EXPECT_EQ(ks->stringToKey(nullptr, &untouched), kDescBadParameter);
    EXPECT_EQ(ks->stringToKey("origin", nullptr), kDescBadParameter);
    // Both refusals leave untouched at its preset 7.
    EXPECT_EQ(untouched, 7u);
}

TEST_F(HostStringsTest, MadeStringsKeepTheirUnitsAndAreCutToTheBuffer)
{
    const std::u16string text = u"Ma\u00efs \u4e2d \U0001F600";
    HostString string = make(text);
    ASSERT_NE(string, nullptr);
    uint32_t length = 0;
    EXPECT_EQ(zs->lengthAsUTF16(string, &length), 0);
    // The length counts UTF-16 units, so the emoji at the end counts as two.
    EXPECT_EQ(length, text.size());
    EXPECT_EQ(textOf(string), text);
    // Four units of room: three units of text and the terminator.
    EXPECT_EQ(textOf(string, 4), text.substr(0, 3));
    char16_t none[1] = {u'#'};
    // Zero capacity is refused, and the buffer keeps its '#'.
    EXPECT_EQ(zs->asUTF16(string, none, 0), kDescBadParameter);
    EXPECT_EQ(none[0], u'#');

    // Only the given length is taken; the text needs no terminator.
    HostString part = nullptr;
    ASSERT_EQ(zs->makeFromUTF16(u"abcdef", 2, &part), 0);
    EXPECT_EQ(textOf(part), u"ab");
    HostString empty = nullptr;
    // A null pointer with a length of 0 makes an empty string, whereas a null pointer with length
    // 3 is refused.
    ASSERT_EQ(zs->makeFromUTF16(nullptr, 0, &empty), 0);
    EXPECT_EQ(textOf(empty), u"");
    EXPECT_EQ(strings.liveCount(), 3u);

    EXPECT_EQ(zs->release(string), 0);
    EXPECT_EQ(zs->release(string), kDescBadParameter);
    EXPECT_EQ(zs->lengthAsUTF16(string, &length), kDescBadParameter);
    zs->release(part);
    zs->release(empty);
    EXPECT_TRUE(nothingLive());
}

TEST_F(HostStringsTest, RefusedMakesLeaveTheOutStringAlone)
{
    // The preset 99 shows that each refused make leaves the out string as it was.
    HostString string = reinterpret_cast<HostString>(uintptr_t(99));
    EXPECT_EQ(zs->makeFromUTF16(nullptr, 3, &string), kDescBadParameter);
    EXPECT_EQ(zs->makeFromUTF16(u"x", 1, nullptr), kDescBadParameter);
    strings.setMakeBudget(0);
    EXPECT_EQ(zs->makeFromUTF16(u"x", 1, &string), kDescOutOfMemory);
    EXPECT_EQ(string, reinterpret_cast<HostString>(uintptr_t(99)));
    EXPECT_TRUE(nothingLive());
}

TEST_F(HostStringsTest, DescriptorsCopyHostStringsInAndHandNewOnesOut)
{
    DescriptorRef d = 0;
    ASSERT_EQ(ds->make(&d), 0);
    HostString in = make(u"C:\\Objekte\\W\u00fcrfel.vxo");
    ASSERT_EQ(ds->putHostString(d, fourCC("file"), in), 0);
    // The descriptor keeps its own copy, so releasing in right after the put leaves the value
    // readable.
    zs->release(in);

    HostString out = nullptr;
    ASSERT_EQ(ds->getHostString(d, fourCC("file"), &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(textOf(out), u"C:\\Objekte\\W\u00fcrfel.vxo");
    zs->release(out);

    // Absent keys, other kinds and dead strings are refused without touching the out string.
    ds->putInteger(d, fourCC("int "), 3);
    HostString untouched = nullptr;
    EXPECT_EQ(ds->getHostString(d, fourCC("none"), &untouched), kDescKeyMissing);
    EXPECT_EQ(ds->getHostString(d, fourCC("int "), &untouched), kDescBadParameter);
    // in was released above, so it is a dead string and the put is refused.
    EXPECT_EQ(ds->putHostString(d, fourCC("dead"), in), kDescBadParameter);
    EXPECT_EQ(untouched, nullptr);
    strings.setMakeBudget(0);
    // getHostString makes a new string, so a string budget of 0 makes it fail with
    // kDescOutOfMemory.
    EXPECT_EQ(ds->getHostString(d, fourCC("file"), &untouched), kDescOutOfMemory);
    EXPECT_EQ(untouched, nullptr);

    ds->free(d);
    EXPECT_TRUE(nothingLive());
}

TEST_F(HostStringsTest, HostStringsSurviveTheHandleAndShowInJson)
{
    DescriptorRef d = 0;
    ASSERT_EQ(ds->make(&d), 0);
    DescriptorKey name = 0;
    ASSERT_EQ(ks->stringToKey("key3DFileName", &name), 0);
    HostString in = make(u"a\"\u00e9\U0001F600");
    ds->putHostString(d, name, in);
    zs->release(in);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(flattenDescriptor(d, bytes));
    DescriptorRef back = 0;
    ASSERT_EQ(parseDescriptor(bytes.data(), bytes.size(), &back), 0);
    HostString out = nullptr;
    ASSERT_EQ(ds->getHostString(back, name, &out), 0);
    EXPECT_EQ(textOf(out), u"a\"\u00e9\U0001F600");
    zs->release(out);
    // Every cut of the bytes is refused, a unit count beyond the bytes too.
    for (size_t length = 0; length < bytes.size(); ++length) {
        DescriptorRef cut = 0;
        EXPECT_EQ(parseDescriptor(bytes.data(), length, &cut), kDescBadParameter) << length;
    }
    std::vector<uint8_t> longer = bytes;
    // The text has five UTF-16 units: a, the quote, é and the emoji's surrogate pair. Those units
    // take the last ten bytes, so this index is the first of the four bytes just before them,
    // which hold the unit count.
    longer[longer.size() - 2 * 5 - 4] = 6;  // unit count 5 -> 6
    DescriptorRef bad = 0;
    EXPECT_EQ(parseDescriptor(longer.data(), longer.size(), &bad), kDescBadParameter);

    std::string text;
    ASSERT_TRUE(descriptorToJson(d, text));
    EXPECT_EQ(text, "{\n  \"key3DFileName\": \"a\\\"\\u00e9\\ud83d\\ude00\"\n}\n");
    ds->free(d);
    ds->free(back);
    EXPECT_TRUE(nothingLive());
}
