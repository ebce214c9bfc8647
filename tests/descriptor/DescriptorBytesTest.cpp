/*
 * Tests flattening descriptors into bytes and rebuilding them. Round trips are compared through
 * their JSON text. Truncated, malformed and over-deep byte streams must be refused without
 * changing the output. The tests also check the error codes for dead handles and for handle
 * creation that fails, a parse with many keys, and that large data blocks stay the same whatever
 * later happens to a handle. Most tests end with nothingLive, so a descriptor, list or handle left
 * behind fails the test. The hand-made streams show the layout: a "KXDS" tag, a little-endian
 * version word, an entry count, then per entry a key word, one kind byte and its value.
 */
#include "tests/descriptor/DescriptorTestSupport.h"

#include "host/descriptor/DescriptorBytes.h"
#include "host/descriptor/DescriptorJson.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using DescriptorBytesTest = StandInTest;

// A small tree with every kind of value, a nested object and a list of floats and objects.
static DescriptorRef buildSample(const HostDescriptorSuite* ds, const HostListSuite* ls)
{
    // Callers free only top, yet nothingLive still holds, so putList and putObject hand the list
    // and the element and object descriptors over to their parent.
    DescriptorRef top = 0, object = 0, element = 0;
    ListRef list = 0;
    ds->make(&top);
    ds->make(&object);
    ds->make(&element);
    ls->make(&list);
    // The three bytes cover zero, 0x7F and 0xFF; the JSON shows them as "007fff".
    const char data[3] = {'\x00', '\x7f', '\xff'};
    ds->putInteger(top, fourCC("VrsM"), 1);
    ds->putFloat(top, fourCC("GamR"), -0.25);
    ds->putString(top, fourCC("Nm  "), "caf\xe9 \"q\"");
    ds->putBoolean(top, fourCC("hmat"), 0);
    ds->putData(top, fourCC("facl"), 3, data);
    ds->putInteger(element, fourCC("Type"), 0);
    ls->putFloat(list, 1.0);
    ls->putObject(list, fourCC("mapo"), element);
    ds->putList(top, fourCC("mapl"), list);
    ds->putBoolean(object, fourCC("twos"), 1);
    ds->putObject(top, fourCC("obj "), fourCC("mtlo"), object);
    return top;
}

// The contents of a handle.
static std::vector<uint8_t> contentsOf(const HandleStore& handles, HostHandle handle)
{
    // A copy is taken, so later writes to the handle do not change what is compared.
    return std::vector<uint8_t>(handles.bytes(handle), handles.bytes(handle) + handles.size(handle));
}

// Writes `fill` over the whole of a handle, as its owner may.
static void overwrite(HandleStore& handles, HostHandle handle, uint8_t fill)
{
    // The contents are written through lock and released with unlock afterwards.
    uint8_t* contents = static_cast<uint8_t*>(handles.lock(handle));
    // In a void helper an ASSERT ends only the helper, not the calling test.
    ASSERT_NE(contents, nullptr);
    std::fill(contents, contents + handles.size(handle), fill);
    handles.unlock(handle);
}

static std::string json(DescriptorRef d)
{
    std::string text;
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a helper that returns a
    // value.
    EXPECT_TRUE(descriptorToJson(d, text));
    return text;
}

TEST_F(DescriptorBytesTest, ToHandleAndFromHandleRebuildTheSameTree)
{
    DescriptorRef top = buildSample(ds, ls);
    HostHandle handle = nullptr;
    ASSERT_EQ(ds->toHandle(top, &handle), 0);
    ASSERT_NE(handle, nullptr);
    DescriptorRef back = 0;
    ASSERT_EQ(ds->fromHandle(handle, &back), 0);
    ASSERT_NE(back, 0u);
    // fromHandle makes a new descriptor rather than returning the one that was flattened.
    EXPECT_NE(back, top);
    EXPECT_EQ(json(back), json(top));
    EXPECT_EQ(nodes.findDescriptor(back)->owner, 0u);

    ds->free(top);
    ds->free(back);
    handles.dispose(handle);
    EXPECT_TRUE(nothingLive());
}

// Large data blocks live on in the handle a descriptor was made into; neither side sees what is
// done to the other afterwards.
TEST_F(DescriptorBytesTest, LargeDataKeptInTheHandleStaysTheSameOnBothSides)
{
    // Because 7 is odd, the byte pattern has period 256, so a shifted or partial copy would not
    // compare equal.
    std::vector<uint8_t> large(200 * 1024);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = uint8_t(i * 7);
    const uint8_t small[3] = {1, 2, 3};
    DescriptorRef top = 0;
    ASSERT_EQ(ds->make(&top), 0);
    ASSERT_EQ(ds->putData(top, fourCC("big "), int32_t(large.size()), large.data()), 0);
    ASSERT_EQ(ds->putData(top, fourCC("tiny"), 3, small), 0);
    const std::string before = json(top);

    HostHandle first = nullptr, second = nullptr;
    ASSERT_EQ(ds->toHandle(top, &first), 0);
    ASSERT_EQ(ds->toHandle(top, &second), 0);
    const std::vector<uint8_t> flattened = contentsOf(handles, first);
    EXPECT_EQ(contentsOf(handles, second), flattened);
    EXPECT_EQ(json(top), before);

    // Writing into a handle or resizing it leaves the descriptor as it was.
    overwrite(handles, second, 0xEE);
    // The first handle is shrunk to 16 bytes, far below its contents, and the second is disposed
    // of; the descriptor must still give back all 200 KiB.
    ASSERT_TRUE(handles.setSize(first, 16));
    handles.dispose(second);
    EXPECT_EQ(json(top), before);
    int32_t length = 0;
    std::vector<uint8_t> back(large.size());
    EXPECT_EQ(ds->getDataLength(top, fourCC("big "), &length), 0);
    EXPECT_EQ(ds->getData(top, fourCC("big "), back.data()), 0);
    EXPECT_EQ(length, int32_t(large.size()));
    EXPECT_EQ(back, large);

    // A handle whose descriptor is gone still holds what it was given.
    HostHandle third = nullptr;
    ASSERT_EQ(ds->toHandle(top, &third), 0);
    // The descriptor is freed before the third handle is read.
    ds->free(top);
    EXPECT_EQ(contentsOf(handles, third), flattened);
    handles.dispose(first);
    handles.dispose(third);
    EXPECT_TRUE(nothingLive());
}

TEST_F(DescriptorBytesTest, JsonShowsKeysInOrderWithClassesAndData)
{
    DescriptorRef top = buildSample(ds, ls);
    EXPECT_EQ(json(top), "{\n"
                         "  \"VrsM\": 1,\n"
                         "  \"GamR\": -0.25,\n"
                         "  \"Nm  \": \"caf\\u00e9 \\\"q\\\"\",\n"
                         "  \"hmat\": false,\n"
                         "  \"facl\": {\"length\": 3, \"hex\": \"007fff\"},\n"
                         "  \"mapl\": [\n"
                         "    1,\n"
                         "    {\n"
                         "      \"@class\": \"mapo\",\n"
                         "      \"Type\": 0\n"
                         "    }\n"
                         "  ],\n"
                         "  \"obj \": {\n"
                         "    \"@class\": \"mtlo\",\n"
                         "    \"twos\": true\n"
                         "  }\n"
                         "}\n");
    DescriptorRef odd = 0;
    ds->make(&odd);
    ds->putFloat(odd, 0x01020304u, std::numeric_limits<double>::quiet_NaN());
    ds->putFloat(odd, fourCC("inf "), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(json(odd), "{\n  \"0x01020304\": \"nan\",\n  \"inf \": \"-inf\"\n}\n");
    std::string text = "unchanged";
    EXPECT_FALSE(descriptorToJson(0, text));
    EXPECT_EQ(text, "unchanged");
    ds->free(odd);
    ds->free(top);
}

TEST_F(DescriptorBytesTest, FromHandleRefusesEveryTruncationLeavingNothing)
{
    DescriptorRef top = buildSample(ds, ls);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(flattenDescriptor(top, bytes));
    ds->free(top);
    // Every proper prefix, down to zero bytes, is refused; the 12345 sentinel shows the output is
    // left alone, and nothing stays allocated.
    for (size_t length = 0; length < bytes.size(); ++length) {
        DescriptorRef out = 12345;
        EXPECT_EQ(parseDescriptor(bytes.data(), length, &out), kDescBadParameter) << length;
        EXPECT_EQ(out, 12345u);
        EXPECT_TRUE(nothingLive()) << length;
    }
    DescriptorRef out = 0;
    EXPECT_EQ(parseDescriptor(bytes.data(), bytes.size(), &out), 0);
    ds->free(out);
}

// Little-endian words of a hand-made flattened form.
static void word(std::vector<uint8_t>& out, uint32_t value)
{
    // Low byte first.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

static std::vector<uint8_t> header(uint32_t version = 1)
{
    // The 8-byte header: the tag, then the version word.
    std::vector<uint8_t> out = {'K', 'X', 'D', 'S'};
    word(out, version);
    return out;
}

TEST_F(DescriptorBytesTest, FromHandleRefusesMalformedBytes)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Appends the words, then the raw bytes; "a key twice" nests two calls to give one stream with
    // a count of 2.
    auto with = [](std::vector<uint8_t> head, std::initializer_list<uint32_t> words,
                   std::vector<uint8_t> tail) {
        for (uint32_t w : words)
            word(head, w);
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const uint32_t key = fourCC("key ");
    // The cases show kind 1 taking a 4-byte value, kind 4 one byte, kind 3 a length word and then
    // bytes, kind 7 a length word, and kind 5 an element count.
    const std::vector<Case> cases = {
        {"wrong tag", with({'K', 'X', 'D', 'X'}, {1, 0}, {})},
        {"wrong version", with(header(2), {0}, {})},
        {"unknown kind", with(header(), {1, key}, {99})},
        {"kind zero", with(header(), {1, key}, {0})},
        {"boolean other than 0 or 1", with(header(), {1, key}, {4, 2})},
        {"string with a zero byte", with(header(), {1, key}, {3, 2, 0, 0, 0, 'a', 0})},
        {"data longer than the bytes", with(header(), {1, key}, {7, 0xff, 0xff, 0xff, 0x7f, 1})},
        {"count beyond the bytes", with(header(), {0xffffffffu}, {})},
        {"a key twice", with(with(header(), {2, key}, {1, 1, 0, 0, 0}), {key}, {1, 2, 0, 0, 0})},
        {"bytes after the tree", with(header(), {0}, {0})},
        {"list element count beyond the bytes", with(header(), {1, key}, {5, 0xff, 0xff, 0xff, 0xff})},
    };
    // Each malformed stream must give kDescBadParameter, leave out at 0 and allocate nothing that
    // remains.
    for (const Case& c : cases) {
        DescriptorRef out = 0;
        EXPECT_EQ(parseDescriptor(c.bytes.data(), c.bytes.size(), &out), kDescBadParameter) << c.what;
        EXPECT_EQ(out, 0u) << c.what;
        EXPECT_TRUE(nothingLive()) << c.what;
    }
}

TEST_F(DescriptorBytesTest, NestingBeyondTheLimitIsRefusedNotFollowed)
{
    // A chain of objects, each in the one before, one deeper than the limit.
    std::vector<uint8_t> bytes = header();
    // Runs kMaxDescriptorDepth + 2 times; each pass writes a count of 1, the key, the Object kind
    // and a class word, so each object holds the next; the final count of 0 closes the innermost
    // as empty.
    for (int i = 0; i <= kMaxDescriptorDepth + 1; ++i) {
        word(bytes, 1);
        word(bytes, fourCC("obj "));
        bytes.push_back(uint8_t(DescKind::Object));
        word(bytes, fourCC("cls "));
    }
    word(bytes, 0);
    DescriptorRef out = 0;
    EXPECT_EQ(parseDescriptor(bytes.data(), bytes.size(), &out), kDescBadParameter);
    EXPECT_TRUE(nothingLive());

    // The same chain built through the suite cannot be flattened either.
    DescriptorRef top = 0;
    ds->make(&top);
    DescriptorRef inner = top;
    for (int i = 0; i <= kMaxDescriptorDepth + 1; ++i) {
        DescriptorRef next = 0;
        ds->make(&next);
        ds->putObject(inner, fourCC("obj "), fourCC("cls "), next);
        inner = next;
    }
    HostHandle handle = nullptr;
    // Flattening refuses the same nesting and creates no handle at all.
    EXPECT_EQ(ds->toHandle(top, &handle), kDescBadParameter);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(handles.liveCount(), 0u);
    ds->free(top);
    EXPECT_TRUE(nothingLive());
}

TEST_F(DescriptorBytesTest, FromHandleNeedsALiveHandleAndToHandleALiveDescriptor)
{
    DescriptorRef out = 0;
    // A null handle and a disposed one both give kDescNoHandle, while a live 4-byte handle, too
    // short for the 8-byte header, gives kDescBadParameter.
    EXPECT_EQ(ds->fromHandle(nullptr, &out), kDescNoHandle);
    HostHandle gone = handles.create(4);
    handles.dispose(gone);
    EXPECT_EQ(ds->fromHandle(gone, &out), kDescNoHandle);
    HostHandle junk = handles.create(4);
    EXPECT_EQ(ds->fromHandle(junk, &out), kDescBadParameter);
    EXPECT_EQ(out, 0u);
    handles.dispose(junk);
    HostHandle handle = nullptr;
    // 424242 names no descriptor.
    EXPECT_EQ(ds->toHandle(424242, &handle), kDescBadParameter);
    // A creation budget of 0 makes handle creation fail, which toHandle reports as
    // kDescOutOfMemory.
    handles.setCreateBudget(0);
    DescriptorRef d = 0;
    ds->make(&d);
    EXPECT_EQ(ds->toHandle(d, &handle), kDescOutOfMemory);
    EXPECT_EQ(handle, nullptr);
    ds->free(d);
    EXPECT_TRUE(nothingLive());
}

TEST_F(DescriptorBytesTest, ManyKeysParseInOnePass)
{
    const uint32_t count = 50000;
    std::vector<uint8_t> bytes = header();
    word(bytes, count);
    // Key i holds the integer i * 3, so every entry is distinct and the last can be checked by
    // both key and value.
    for (uint32_t key = 0; key < count; ++key) {
        word(bytes, key);
        bytes.push_back(uint8_t(DescKind::Integer));
        word(bytes, key * 3);
    }
    DescriptorRef out = 0;
    ASSERT_EQ(parseDescriptor(bytes.data(), bytes.size(), &out), 0);
    ASSERT_NE(nodes.findDescriptor(out), nullptr);
    const std::vector<DescEntry> entries = nodes.entries(out);
    ASSERT_EQ(entries.size(), count);
    EXPECT_EQ(entries[count - 1].key, count - 1);
    // (50000 − 1) × 3 = 149997.
    EXPECT_EQ(entries[count - 1].value.integer, int32_t((count - 1) * 3));
    ds->free(out);
}

// Large data read from a handle stay in its bytes, and keep their value when the handle is written
// into, resized or disposed of; a copy of the descriptor shares them.
TEST_F(DescriptorBytesTest, LargeDataReadFromAHandleOutliveTheHandle)
{
    // A second pattern (i * 13 + 1), different from the earlier test's.
    std::vector<uint8_t> large(300 * 1024);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = uint8_t(i * 13 + 1);
    DescriptorRef top = 0, object = 0;
    ASSERT_EQ(ds->make(&top), 0);
    ASSERT_EQ(ds->make(&object), 0);
    ASSERT_EQ(ds->putData(object, fourCC("big "), int32_t(large.size()), large.data()), 0);
    ASSERT_EQ(ds->putObject(top, fourCC("obj "), fourCC("mtlo"), object), 0);
    const std::string before = json(top);
    HostHandle handle = nullptr;
    ASSERT_EQ(ds->toHandle(top, &handle), 0);
    ds->free(top);
    const std::vector<uint8_t> flattened = contentsOf(handles, handle);

    DescriptorRef back = 0;
    ASSERT_EQ(ds->fromHandle(handle, &back), 0);
    DescriptorKey classKey = 0;
    DescriptorRef copy = 0;
    // The test later frees back and still reads copy, so getObject gives a descriptor that is
    // owned separately from back.
    ASSERT_EQ(ds->getObject(back, fourCC("obj "), &classKey, &copy), 0);
    // After fromHandle the handle is overwritten, shrunk to 7 bytes and disposed of; both back and
    // copy must keep the original values.
    overwrite(handles, handle, 0xAB);
    ASSERT_TRUE(handles.setSize(handle, 7));
    handles.dispose(handle);

    EXPECT_EQ(json(back), before);
    ds->free(back);
    std::vector<uint8_t> data(large.size());
    EXPECT_EQ(ds->getData(copy, fourCC("big "), data.data()), 0);
    EXPECT_EQ(data, large);
    // Made into a handle again, it gives the same bytes.
    DescriptorRef again = 0;
    ASSERT_EQ(ds->make(&again), 0);
    // Only again is freed later and nothingLive holds, so copy passes to again here.
    ASSERT_EQ(ds->putObject(again, fourCC("obj "), fourCC("mtlo"), copy), 0);
    HostHandle second = nullptr;
    ASSERT_EQ(ds->toHandle(again, &second), 0);
    // Flattening the rebuilt tree gives the same bytes as the first flattening.
    EXPECT_EQ(contentsOf(handles, second), flattened);
    ds->free(again);
    handles.dispose(second);
    EXPECT_TRUE(nothingLive());
}
