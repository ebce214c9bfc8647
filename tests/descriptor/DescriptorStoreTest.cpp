#include "tests/descriptor/DescriptorTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using DescriptorStoreTest = StandInTest;
using HandleStoreTest = StandInTest;

TEST(FourCC, KeysAreBigEndianCharacterCodes)
{
    // fourCC must be usable in a constant expression for static_assert to accept it; the first
    // character lands in the top byte, so "Nm  " keeps its two trailing spaces in the low bytes.
    static_assert(fourCC("Nm  ") == 0x4E6D2020u, "padded key");
    EXPECT_EQ(fourCC("VrsM"), 0x5672734Du);
    // A byte above 0x7f keeps its value in the top byte instead of spreading as a sign bit, so
    // characters are packed as unsigned.
    EXPECT_EQ(fourCC("\xff\x01\x02\x03"), 0xFF010203u);
}

TEST_F(DescriptorStoreTest, EveryKindReadsBackAsPut)
{
    DescriptorRef d = 0;
    ASSERT_EQ(ds->make(&d), 0);
    // A reference of 0 stands for "nothing" elsewhere in these tests, so make must never hand it
    // out.
    ASSERT_NE(d, 0u);
    const uint8_t bytes[5] = {1, 0, 255, 7, 0};
    EXPECT_EQ(ds->putInteger(d, fourCC("int "), -7), 0);
    EXPECT_EQ(ds->putFloat(d, fourCC("flt "), 0.10000000149011612), 0);
    EXPECT_EQ(ds->putString(d, fourCC("str "), "grey"), 0);
    EXPECT_EQ(ds->putBoolean(d, fourCC("bool"), 1), 0);
    EXPECT_EQ(ds->putData(d, fourCC("data"), 5, bytes), 0);

    int32_t i = 0;
    double f = 0;
    char text[16] = "";
    uint8_t b = 0;
    int32_t length = 0;
    uint8_t back[5] = {};
    EXPECT_EQ(ds->getInteger(d, fourCC("int "), &i), 0);
    EXPECT_EQ(ds->getFloat(d, fourCC("flt "), &f), 0);
    // sizeof text passes the full 16-byte capacity, enough for "grey" and its terminator.
    EXPECT_EQ(ds->getString(d, fourCC("str "), text, sizeof text), 0);
    EXPECT_EQ(ds->getBoolean(d, fourCC("bool"), &b), 0);
    // getData takes no capacity, so a caller sizes its buffer from getDataLength first, 5 bytes
    // here.
    EXPECT_EQ(ds->getDataLength(d, fourCC("data"), &length), 0);
    EXPECT_EQ(ds->getData(d, fourCC("data"), back), 0);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(f, 0.10000000149011612);
    EXPECT_STREQ(text, "grey");
    EXPECT_EQ(b, 1);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::memcmp(back, bytes, 5), 0);
    EXPECT_EQ(ds->free(d), 0);
    EXPECT_TRUE(nothingLive());
}

TEST_F(DescriptorStoreTest, GetsLeaveOutValuesAloneWhenKeyIsAbsentOrOfAnotherKind)
{
    DescriptorRef d = 0;
    ASSERT_EQ(ds->make(&d), 0);
    ds->putString(d, fourCC("str "), "x");
    int32_t i = 42;
    double f = 4.5;
    uint8_t present = 9;
    // A key that is absent gives kDescKeyMissing, while a key that exists but holds another kind
    // gives kDescBadParameter; neither writes the out value, as the checks on i and f show.
    EXPECT_EQ(ds->getInteger(d, fourCC("none"), &i), kDescKeyMissing);
    EXPECT_EQ(ds->getInteger(d, fourCC("str "), &i), kDescBadParameter);
    EXPECT_EQ(ds->getFloat(d, fourCC("none"), &f), kDescKeyMissing);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(f, 4.5);
    // hasKey returns 0 whether or not the key exists and reports presence only through its out
    // byte.
    EXPECT_EQ(ds->hasKey(d, fourCC("none"), &present), 0);
    EXPECT_EQ(present, 0);
    EXPECT_EQ(ds->hasKey(d, fourCC("str "), &present), 0);
    EXPECT_EQ(present, 1);

    // Lists and objects yield 0 when absent.
    ListRef list = 77;
    DescriptorRef object = 77;
    DescriptorKey classKey = fourCC("keep");
    // Unlike the scalar gets, these set the reference to 0 on a miss, while the class key keeps
    // its preset.
    EXPECT_EQ(ds->getList(d, fourCC("none"), &list), kDescKeyMissing);
    EXPECT_EQ(ds->getObject(d, fourCC("none"), &classKey, &object), kDescKeyMissing);
    EXPECT_EQ(list, 0u);
    EXPECT_EQ(object, 0u);
    EXPECT_EQ(classKey, fourCC("keep"));
    ds->free(d);
}

TEST_F(DescriptorStoreTest, GetStringStaysWithinCapacityAndTerminates)
{
    DescriptorRef d = 0;
    ds->make(&d);
    ds->putString(d, fourCC("Nm  "), "abcdef");
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // A capacity of 4 leaves room for three characters and the terminator: "abcdef" gives "abc",
    // and buffer[4] still holding '#' shows nothing was written past the capacity.
    EXPECT_EQ(ds->getString(d, fourCC("Nm  "), buffer, 4), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], '#');
    // A capacity of 0 has no room even for the terminator, so the call is refused.
    EXPECT_EQ(ds->getString(d, fourCC("Nm  "), buffer, 0), kDescBadParameter);
    ds->free(d);
}

TEST_F(DescriptorStoreTest, KeysKeepTheOrderOfTheFirstPutAndAPutReplacesInPlace)
{
    DescriptorRef d = 0;
    ds->make(&d);
    ds->putInteger(d, fourCC("aaaa"), 1);
    ds->putInteger(d, fourCC("bbbb"), 2);
    ListRef list = 0;
    ls->make(&list);
    // The list replaces the integer in the first slot instead of appending, so the order stays
    // aaaa then bbbb.
    ds->putList(d, fourCC("aaaa"), list);
    auto entries = entriesOf(d);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], std::make_pair(std::string("aaaa"), DescKind::List));
    EXPECT_EQ(entries[1], std::make_pair(std::string("bbbb"), DescKind::Integer));
    // Replacing the list frees it.
    ds->putFloat(d, fourCC("aaaa"), 2.5);
    EXPECT_EQ(nodes.liveLists(), 0u);
    ds->free(d);
}

TEST_F(DescriptorStoreTest, ListsAppendInCallOrderAndCountFromZero)
{
    ListRef list = 0;
    ASSERT_EQ(ls->make(&list), 0);
    DescriptorRef element = 0;
    ds->make(&element);
    ds->putInteger(element, fourCC("Type"), 3);
    EXPECT_EQ(ls->putFloat(list, 1.5), 0);
    EXPECT_EQ(ls->putObject(list, fourCC("mapo"), element), 0);
    uint32_t count = 0;
    EXPECT_EQ(ls->count(list, &count), 0);
    EXPECT_EQ(count, 2u);
    double f = 0;
    EXPECT_EQ(ls->getFloat(list, 0, &f), 0);
    EXPECT_EQ(f, 1.5);
    // Index 1 holds an object, so reading it as a float is a kind mismatch; index 2 is past the
    // count of 2 and reads as missing.
    EXPECT_EQ(ls->getFloat(list, 1, &f), kDescBadParameter);
    EXPECT_EQ(ls->getFloat(list, 2, &f), kDescKeyMissing);

    DescriptorKey classKey = 0;
    DescriptorRef copy = 0;
    // The list keeps element; getObject hands out a new descriptor with the same content, which
    // the caller frees on its own while ls->free later releases the original.
    EXPECT_EQ(ls->getObject(list, 1, &classKey, &copy), 0);
    EXPECT_EQ(classKey, fourCC("mapo"));
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, element);
    int32_t type = 0;
    EXPECT_EQ(ds->getInteger(copy, fourCC("Type"), &type), 0);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(ds->free(copy), 0);
    // An index out of range also sets the out reference to 0.
    EXPECT_EQ(ls->getObject(list, 5, &classKey, &copy), kDescKeyMissing);
    EXPECT_EQ(copy, 0u);
    EXPECT_EQ(ls->free(list), 0);
    EXPECT_TRUE(nothingLive());
}

// A list element is handed out only to a caller whose preset class is the element's own, or who
// presets none; a refused element hands out nothing and leaves the preset as it was.
TEST_F(DescriptorStoreTest, ListElementsAreHandedOutOnlyUnderTheirOwnClass)
{
    ListRef list = 0;
    ASSERT_EQ(ls->make(&list), 0);
    DescriptorRef element = 0;
    ds->make(&element);
    ASSERT_EQ(ls->putObject(list, fourCC("mtlo"), element), 0);
    struct Case {
        DescriptorKey preset;
        SuiteResult result;
        DescriptorKey classAfter;
    };
    // The class match is exact and case-sensitive, so "MTLO" is refused; a preset of 0 accepts any
    // class and gets the element's class written back.
    const Case cases[] = {
        {fourCC("mtlo"), 0, fourCC("mtlo")},
        {0, 0, fourCC("mtlo")},
        {fourCC("mapo"), kDescBadParameter, fourCC("mapo")},
        {fourCC("MTLO"), kDescBadParameter, fourCC("MTLO")},
    };
    for (const Case& c : cases) {
        DescriptorKey classKey = c.preset;
        // copy starts at 77 so the check below can see that a refusal sets it to 0.
        DescriptorRef copy = 77;
        EXPECT_EQ(ls->getObject(list, 0, &classKey, &copy), c.result) << c.preset;
        EXPECT_EQ(classKey, c.classAfter) << c.preset;
        EXPECT_EQ(copy != 0, c.result == 0) << c.preset;
        if (copy) {
            EXPECT_EQ(ds->free(copy), 0);
        }
    }
    EXPECT_EQ(ls->free(list), 0);
    EXPECT_TRUE(nothingLive());
}

TEST_F(DescriptorStoreTest, PutsTakeOwnershipSoFreeingTheTopFreesTheTree)
{
    DescriptorRef top = 0, object = 0, inner = 0;
    ListRef list = 0;
    ds->make(&top);
    ds->make(&object);
    ds->make(&inner);
    ls->make(&list);
    // The puts build the chain top, list, object, inner, and each one hands its node to the
    // holder.
    EXPECT_EQ(ds->putObject(object, fourCC("obj "), fourCC("cls "), inner), 0);
    EXPECT_EQ(ls->putObject(list, fourCC("msho"), object), 0);
    EXPECT_EQ(ds->putList(top, fourCC("mshl"), list), 0);
    // The count covers top, object and inner; the list is counted apart by liveLists.
    EXPECT_EQ(nodes.liveDescriptors(), 3u);

    // What a holder owns cannot be freed, nor put a second time.
    EXPECT_EQ(ds->free(object), kDescBadParameter);
    EXPECT_EQ(ls->free(list), kDescBadParameter);
    DescriptorRef other = 0;
    ds->make(&other);
    // inner already has a holder, so a second put is refused and each node keeps at most one
    // holder.
    EXPECT_EQ(ds->putObject(other, fourCC("obj "), fourCC("cls "), inner), kDescBadParameter);
    ds->free(other);

    EXPECT_EQ(ds->free(top), 0);
    EXPECT_TRUE(nothingLive());
}

TEST_F(DescriptorStoreTest, RefusesCyclesWrongKindsAndUnknownReferences)
{
    DescriptorRef top = 0, child = 0;
    ListRef list = 0;
    ds->make(&top);
    ds->make(&child);
    ls->make(&list);
    // A descriptor put into itself would be its own holder, so the put is refused.
    EXPECT_EQ(ds->putObject(top, fourCC("self"), fourCC("cls "), top), kDescBadParameter);
    EXPECT_EQ(ds->putObject(top, fourCC("kid "), fourCC("cls "), child), 0);
    // The top now holds the child: putting the top into the child would close a loop.
    EXPECT_EQ(ds->putObject(child, fourCC("loop"), fourCC("cls "), top), kDescBadParameter);
    // Descriptor and list references are told apart by kind: a list cannot go in as an object, a
    // descriptor cannot go in as a list, and neither suite accepts the other's reference.
    EXPECT_EQ(ds->putObject(top, fourCC("list"), fourCC("cls "), list), kDescBadParameter);
    EXPECT_EQ(ds->putList(top, fourCC("desc"), child), kDescBadParameter);
    EXPECT_EQ(ds->putInteger(list, fourCC("int "), 1), kDescBadParameter);
    EXPECT_EQ(ls->putFloat(top, 1.0), kDescBadParameter);
    // An unknown reference, a null string, a negative data length and null data with a positive
    // length are all refused before anything is stored.
    EXPECT_EQ(ds->putInteger(999999, fourCC("int "), 1), kDescBadParameter);
    EXPECT_EQ(ds->putString(top, fourCC("str "), nullptr), kDescBadParameter);
    EXPECT_EQ(ds->putData(top, fourCC("data"), -1, "x"), kDescBadParameter);
    EXPECT_EQ(ds->putData(top, fourCC("data"), 4, nullptr), kDescBadParameter);
    EXPECT_EQ(ds->free(999999), kDescBadParameter);
    EXPECT_EQ(ds->free(list), kDescBadParameter);
    EXPECT_EQ(ds->putHostString(top, fourCC("hstr"), nullptr), kDescBadParameter);
    ls->free(list);
    ds->free(top);
    EXPECT_TRUE(nothingLive());
}

TEST_F(DescriptorStoreTest, GetObjectAndGetListHandOutCopiesTheCallerFrees)
{
    DescriptorRef top = 0, object = 0;
    ListRef list = 0;
    ds->make(&top);
    ds->make(&object);
    ls->make(&list);
    ds->putInteger(object, fourCC("Type"), 1);
    ls->putFloat(list, 2.0);
    ds->putObject(top, fourCC("obj "), fourCC("cls "), object);
    ds->putList(top, fourCC("list"), list);

    DescriptorKey classKey = 0;
    DescriptorRef copy = 0;
    ListRef listCopy = 0;
    // Both gets hand out copies, and the caller frees each one below; the tree keeps its own
    // nodes.
    ASSERT_EQ(ds->getObject(top, fourCC("obj "), &classKey, &copy), 0);
    ASSERT_EQ(ds->getList(top, fourCC("list"), &listCopy), 0);
    EXPECT_EQ(classKey, fourCC("cls "));
    // Changing a copy leaves the tree alone.
    ds->putInteger(copy, fourCC("Type"), 2);
    int32_t type = 0;
    ds->getInteger(object, fourCC("Type"), &type);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(ds->free(copy), 0);
    EXPECT_EQ(ls->free(listCopy), 0);
    ds->free(top);
    EXPECT_TRUE(nothingLive());
}

TEST_F(DescriptorStoreTest, MakeBudgetRefusesFurtherMakesWithZero)
{
    // The budget covers descriptor and list makes together: the descriptor uses the one make, so
    // the list make fails and still writes 0 over its preset 5.
    nodes.setMakeBudget(1);
    DescriptorRef d = 0;
    ListRef list = 5;
    EXPECT_EQ(ds->make(&d), 0);
    EXPECT_EQ(ls->make(&list), kDescOutOfMemory);
    EXPECT_EQ(list, 0u);
    ds->free(d);
}

TEST_F(HandleStoreTest, HandlesAreIdentifiersOverZeroFilledBlocks)
{
    // A HostHandle is an identifier whose block create fills with zeros.
    HostHandle h = handles.create(8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(handles.size(h), 8);
    uint8_t* bytes = static_cast<uint8_t*>(handles.lock(h));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], 0);
    bytes[0] = 0x5A;
    EXPECT_TRUE(handles.isLocked(h));
    // A locked handle refuses any resize until it is unlocked.
    EXPECT_FALSE(handles.setSize(h, 16)) << "a locked handle keeps its size";
    EXPECT_TRUE(handles.unlock(h));
    // Growing from 8 to 16 keeps the old bytes and fills the new ones with zeros: byte 0 stays
    // 0x5A and byte 15 reads 0.
    EXPECT_TRUE(handles.setSize(h, 16));
    EXPECT_EQ(handles.size(h), 16);
    EXPECT_EQ(handles.bytes(h)[0], 0x5A);
    EXPECT_EQ(handles.bytes(h)[15], 0);
    EXPECT_EQ(handles.liveCount(), 1u);
    EXPECT_TRUE(handles.dispose(h));
    // The second dispose returns false but is still counted, so disposeCount reaches 2.
    EXPECT_FALSE(handles.dispose(h));
    EXPECT_EQ(handles.disposeCount(h), 2);
    EXPECT_EQ(handles.liveCount(), 0u);
    // A disposed handle reports size -1 and no longer locks.
    EXPECT_EQ(handles.size(h), -1);
    EXPECT_EQ(handles.lock(h), nullptr);
}

TEST_F(HandleStoreTest, EmptyNegativeNullAndRefusedHandles)
{
    // A zero-size handle is still a live handle that locks, unlike a negative size below.
    HostHandle empty = handles.create(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(handles.lock(empty), nullptr) << "an empty handle still locks";
    handles.unlock(empty);
    EXPECT_EQ(handles.create(-1), nullptr);
    // Disposing null reports success and counts nothing against null.
    EXPECT_TRUE(handles.dispose(nullptr));
    EXPECT_EQ(handles.disposeCount(nullptr), 0);
    EXPECT_FALSE(handles.setSize(empty, -4));
    // With a create budget of 0, a create that would otherwise succeed returns null.
    handles.setCreateBudget(0);
    EXPECT_EQ(handles.create(4), nullptr);
    handles.dispose(empty);
}

// A value replaced by one of another kind or size stays in its place, and the values around it
// keep theirs, through a handle and back too.
TEST_F(DescriptorStoreTest, ReplacingByAValueOfAnotherSizeKeepsTheOthers)
{
    // 100 KiB of data, so that a large value takes its turn replacing the smaller ones and being
    // replaced by them.
    const std::vector<char> large(100 * 1024, 'x');
    HostString name = nullptr;
    ASSERT_EQ(hostZStringSuite()->makeFromUTF16(u"n\u00e4me", 4, &name), 0);
    struct Case {
        const char* what;
        std::function<SuiteResult(DescriptorRef)> put;
        DescKind kind;
    };
    const Case cases[] = {
        {"integer", [&](DescriptorRef d) { return ds->putInteger(d, fourCC("mid "), -3); },
         DescKind::Integer},
        {"float", [&](DescriptorRef d) { return ds->putFloat(d, fourCC("mid "), 2.25); }, DescKind::Float},
        {"boolean", [&](DescriptorRef d) { return ds->putBoolean(d, fourCC("mid "), 1); }, DescKind::Boolean},
        {"empty string", [&](DescriptorRef d) { return ds->putString(d, fourCC("mid "), ""); },
         DescKind::String},
        {"long string",
         [&](DescriptorRef d) { return ds->putString(d, fourCC("mid "), std::string(300, 's').c_str()); },
         DescKind::String},
        {"small data", [&](DescriptorRef d) { return ds->putData(d, fourCC("mid "), 3, "abc"); },
         DescKind::Data},
        {"large data",
         [&](DescriptorRef d) { return ds->putData(d, fourCC("mid "), int32_t(large.size()), large.data()); },
         DescKind::Data},
        {"host string", [&](DescriptorRef d) { return ds->putHostString(d, fourCC("mid "), name); },
         DescKind::HostString},
        {"object",
         [&](DescriptorRef d) {
             // Each object or list case builds a fresh node on every call, because a node already
             // given to a holder cannot be put again.
             DescriptorRef object = 0;
             ds->make(&object);
             ds->putInteger(object, fourCC("in  "), 1);
             return ds->putObject(d, fourCC("mid "), fourCC("cls "), object);
         },
         DescKind::Object},
        {"list",
         [&](DescriptorRef d) {
             ListRef list = 0;
             ls->make(&list);
             ls->putFloat(list, 4.5);
             return ds->putList(d, fourCC("mid "), list);
         },
         DescKind::List},
    };
    DescriptorRef d = 0;
    ASSERT_EQ(ds->make(&d), 0);
    // The replaced key sits between two others, so the checks can tell whether a replacement moves
    // it or disturbs its neighbours.
    ASSERT_EQ(ds->putInteger(d, fourCC("frst"), 11), 0);
    ASSERT_EQ(ds->putString(d, fourCC("mid "), "middle"), 0);
    ASSERT_EQ(ds->putFloat(d, fourCC("last"), -0.5), 0);
    // Each kind replaces each other kind, in both orders. A pair that fails ends there, and the next
    // one runs.
    const auto replace = [&](const Case& from, const Case& to) {
        ASSERT_EQ(from.put(d), 0);
        ASSERT_EQ(to.put(d), 0);
        const auto keys = entriesOf(d);
        ASSERT_EQ(keys.size(), 3u);
        EXPECT_EQ(keys[0], std::make_pair(std::string("frst"), DescKind::Integer));
        EXPECT_EQ(keys[1], std::make_pair(std::string("mid "), to.kind));
        EXPECT_EQ(keys[2], std::make_pair(std::string("last"), DescKind::Float));
        EXPECT_EQ(valueOf(d, "frst").integer, 11);
        EXPECT_EQ(valueOf(d, "last").number, -0.5);
        // What the replaced value held is freed.
        EXPECT_EQ(nodes.liveDescriptors() + nodes.liveLists(), isNested(to.kind) ? 2u : 1u);
    };
    // All 10 kinds are paired with all 10, including each kind with itself, which gives 100 pairs
    // in all.
    for (const Case& from : cases) {
        for (const Case& to : cases) {
            SCOPED_TRACE(std::string(from.what) + " by " + to.what);
            replace(from, to);
        }
    }
    // cases[6] is the large data, read back in full to check that no byte was lost across the
    // replacements.
    ASSERT_EQ(cases[6].put(d), 0);
    int32_t length = 0;
    std::vector<char> back(large.size());
    EXPECT_EQ(ds->getDataLength(d, fourCC("mid "), &length), 0);
    EXPECT_EQ(ds->getData(d, fourCC("mid "), back.data()), 0);
    EXPECT_EQ(length, int32_t(large.size()));
    EXPECT_EQ(back, large);
    hostZStringSuite()->release(name);
    ds->free(d);
    EXPECT_TRUE(nothingLive());
}

// Many keys: each put of a new key appends, each put of a known one replaces in place.
TEST_F(DescriptorStoreTest, ManyKeysEachReplacedInPlace)
{
    // Keys here are plain integers 1 to 300, not character codes; they are put in ascending order,
    // then replaced in descending order.
    const uint32_t count = 300;
    DescriptorRef d = 0;
    ASSERT_EQ(ds->make(&d), 0);
    for (uint32_t key = 1; key <= count; ++key)
        ASSERT_EQ(ds->putInteger(d, key, int32_t(key)), 0);
    for (uint32_t key = count; key >= 1; --key)
        ASSERT_EQ(ds->putInteger(d, key, -int32_t(key)), 0);
    const std::vector<DescEntry> entries = nodes.entries(d);
    // Since replacing a value keeps its slot, the order is still ascending after the descending
    // pass, with every value negated.
    ASSERT_EQ(entries.size(), count);
    for (uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(entries[i].key, i + 1);
        EXPECT_EQ(entries[i].value.integer, -int32_t(i + 1));
    }
    uint8_t present = 1;
    // Key 301 was never put, so present changes from its preset 1 to 0.
    EXPECT_EQ(ds->hasKey(d, count + 1, &present), 0);
    EXPECT_EQ(present, 0);
    ds->free(d);
}

// The elements of a list read back in any order.
TEST_F(DescriptorStoreTest, ListElementsReadInAnyOrder)
{
    const uint32_t count = 60;
    ListRef list = 0;
    ASSERT_EQ(ls->make(&list), 0);
    for (uint32_t i = 0; i < count; ++i) {
        // Every third element (i % 3 == 2) is an object holding its index, and the others are
        // floats i + 0.5; for example, index 5 is an object and index 4 is the float 4.5.
        if (i % 3 == 2) {
            DescriptorRef object = 0;
            ds->make(&object);
            ds->putInteger(object, fourCC("idx "), int32_t(i));
            ASSERT_EQ(ls->putObject(list, fourCC("elem"), object), 0);
        } else {
            ASSERT_EQ(ls->putFloat(list, i + 0.5), 0);
        }
    }
    // The reads go forward, then backward, then in steps of 37 modulo 60; since 37 and 60 share no
    // factor, the last pass visits each index once, out of order.
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < count; ++i)
        order.push_back(i);
    for (uint32_t i = count; i-- > 0;)
        order.push_back(i);
    for (uint32_t i = 0; i < count; ++i)
        order.push_back((i * 37) % count);
    for (uint32_t index : order) {
        SCOPED_TRACE(index);
        if (index % 3 == 2) {
            DescriptorKey classKey = 0;
            DescriptorRef copy = 0;
            ASSERT_EQ(ls->getObject(list, index, &classKey, &copy), 0);
            int32_t value = -1;
            EXPECT_EQ(ds->getInteger(copy, fourCC("idx "), &value), 0);
            EXPECT_EQ(value, int32_t(index));
            ds->free(copy);
        } else {
            double value = 0;
            ASSERT_EQ(ls->getFloat(list, index, &value), 0);
            EXPECT_EQ(value, index + 0.5);
        }
    }
    ls->free(list);
    EXPECT_TRUE(nothingLive());
}

// A second free of a freed identifier is refused and changes nothing: the other identifier still
// reads its value, and the freed slot is handed out once only.
TEST_F(DescriptorStoreTest, FreeingTwiceIsRefusedAndChangesNothing)
{
    // Kind bundles make, free, put, get and live for descriptors and for lists, so one body checks
    // both kinds through plain uint32_t references.
    struct Kind {
        const char* name;
        std::function<uint32_t()> make;
        std::function<SuiteResult(uint32_t)> free;
        std::function<void(uint32_t, int)> put;
        std::function<int(uint32_t)> get;  // -1 when the value cannot be read
        std::function<size_t()> live;
    };
    const std::vector<Kind> kinds = {
        {"descriptor",
         [&] {
             DescriptorRef d = 0;
             EXPECT_EQ(ds->make(&d), 0);
             return d;
         },
         [&](uint32_t d) { return ds->free(d); },
         [&](uint32_t d, int value) { ASSERT_EQ(ds->putInteger(d, fourCC("val "), value), 0); },
         [&](uint32_t d) {
             int32_t value = -1;
             return ds->getInteger(d, fourCC("val "), &value) == 0 ? int(value) : -1;
         },
         [&] { return nodes.liveDescriptors(); }},
        {"list",
         [&] {
             ListRef list = 0;
             EXPECT_EQ(ls->make(&list), 0);
             return list;
         },
         [&](uint32_t list) { return ls->free(list); },
         [&](uint32_t list, int value) { ASSERT_EQ(ls->putFloat(list, value), 0); },
         [&](uint32_t list) {
             double value = -1;
             return ls->getFloat(list, 0, &value) == 0 ? int(value) : -1;
         },
         [&] { return nodes.liveLists(); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const uint32_t freed = kind.make(), kept = kind.make();
        kind.put(freed, 1);
        kind.put(kept, 2);
        EXPECT_EQ(kind.free(freed), 0);
        EXPECT_EQ(kind.free(freed), kDescBadParameter);
        // The refused second free must not disturb the kept node, so exactly one node stays live.
        EXPECT_EQ(kind.live(), 1u);
        EXPECT_EQ(kind.get(kept), 2);
        EXPECT_EQ(kind.get(freed), -1);

        // Two new ones take two slots of their own.
        const uint32_t first = kind.make(), second = kind.make();
        kind.put(first, 3);
        kind.put(second, 4);
        EXPECT_EQ(kind.live(), 3u);
        EXPECT_EQ(kind.get(first), 3);
        EXPECT_EQ(kind.get(second), 4);
        EXPECT_EQ(kind.get(kept), 2);
        for (uint32_t ref : {kept, first, second})
            EXPECT_EQ(kind.free(ref), 0);
        EXPECT_TRUE(nothingLive());
    }
}

TEST_F(HandleStoreTest, DisposingTwiceIsRefusedAndChangesNothing)
{
    HostHandle freed = handles.create(4), kept = handles.create(4);
    ASSERT_TRUE(freed && kept);
    static_cast<uint8_t*>(handles.lock(kept))[0] = 0x2A;
    handles.unlock(kept);
    EXPECT_TRUE(handles.dispose(freed));
    EXPECT_FALSE(handles.dispose(freed));
    // Both dispose calls are counted, even though the second was refused.
    EXPECT_EQ(handles.disposeCount(freed), 2);
    EXPECT_EQ(handles.liveCount(), 1u);
    ASSERT_TRUE(handles.contains(kept));
    EXPECT_EQ(handles.size(kept), 4);
    EXPECT_EQ(handles.bytes(kept)[0], 0x2A);

    // A new handle must not reuse either earlier identifier and must start zero-filled, while kept
    // keeps its byte.
    HostHandle next = handles.create(4);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, freed);
    EXPECT_NE(next, kept);
    EXPECT_EQ(handles.liveCount(), 2u);
    EXPECT_EQ(handles.bytes(next)[0], 0);
    EXPECT_EQ(handles.bytes(kept)[0], 0x2A);
    handles.dispose(next);
    handles.dispose(kept);
    EXPECT_TRUE(nothingLive());
}
