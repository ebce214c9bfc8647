// Text and numbers in handles, string resources in handles, joined handles and the scripting
// descriptor helpers; each with host handles and with emulated ones.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "plugin/sdk/HandleContents.h"
#include "plugin/sdk/HostCallbackWrappers.h"
#include "tests/sdkutil/SdkTestSupport.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs each case once over the fake host's handles and once over emulated ones.
class HandleContentsTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { useProgramAsModule(); }
    // A true parameter gives a null set of procs, which the wrappers answer with emulated handles;
    // false sends every call to the fake host.
    const HostHandleProcs* procs() { return GetParam() ? nullptr : &host.procs; }
    // A new fixture, and so a fresh fake host with no live handles, is made for each test and each
    // parameter.
    FakeHandleHost host;
};

}  // namespace

// False runs first with the host's handles, then true with emulated ones; the name prefixes every
// generated test name.
INSTANTIATE_TEST_SUITE_P(HostAndEmulated, HandleContentsTest, ::testing::Values(false, true));

TEST_P(HandleContentsTest, HandleToCStringCutsToTheBuffer)
{
    HostHandle handle = handleWithBytes(procs(), "abcdefghij");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // A size of 4 copies three bytes and a terminator, giving "abc"; byte 4 keeps its 'x', so
    // nothing past the given size is written.
    handleToCString(procs(), handle, buffer, 4);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'x');
    // With size 1 only the terminator fits; buffer[1] still holds the 'b' from the previous call.
    handleToCString(procs(), handle, buffer, 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 'b');  // a one-byte buffer gets only its terminator
    // A null handle writes an empty string rather than leaving the buffer as it was.
    handleToCString(procs(), nullptr, buffer, 8);
    EXPECT_STREQ(buffer, "");
    disposeHostHandle(procs(), handle);
}

TEST_P(HandleContentsTest, HandleToCountedStringTakes254)
{
    HostHandle handle = handleWithBytes(procs(), std::string(300, 'w'));
    CountedString text;
    // Of the 300 bytes only 254 are kept, the most this counted string takes.
    handleToCountedString(procs(), handle, text);
    EXPECT_EQ(textOf(text), std::string(254, 'w'));
    disposeHostHandle(procs(), handle);
    // With a null handle the earlier text is replaced by a length of 0.
    handleToCountedString(procs(), nullptr, text);
    EXPECT_EQ(text.length(), 0);
}

TEST_P(HandleContentsTest, TextIntoHandles)
{
    // An empty string yields a non-null handle of size 0; only a null string, tested last, yields
    // null.
    HostHandle empty = cStringToHandle(procs(), "");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(getHostHandleSize(procs(), empty), 0);
    disposeHostHandle(procs(), empty);

    // The handle holds the text without its terminator.
    HostHandle text = cStringToHandle(procs(), "words");
    EXPECT_EQ(bytesOfHandle(procs(), text), "words");
    disposeHostHandle(procs(), text);

    // Only the text goes into the handle, not the counted string's length byte.
    HostHandle counted = countedStringToHandle(procs(), countedOf("counted"));
    EXPECT_EQ(bytesOfHandle(procs(), counted), "counted");
    disposeHostHandle(procs(), counted);
    HostHandle emptyCounted = countedStringToHandle(procs(), countedOf(""));
    ASSERT_NE(emptyCounted, nullptr);
    EXPECT_EQ(getHostHandleSize(procs(), emptyCounted), 0);
    disposeHostHandle(procs(), emptyCounted);
    EXPECT_EQ(cStringToHandle(procs(), nullptr), nullptr);
}

TEST_P(HandleContentsTest, VersionNumbers)
{
    // Three big-endian 32-bit numbers, 0x0000000A, 0 and 0x00000002, give "10.0.2".
    const std::string twelve("\0\0\0\x0A\0\0\0\0\0\0\0\x02", 12);
    HostHandle handle = handleWithBytes(procs(), twelve);
    CountedString text;
    versionTextFromHandle(procs(), handle, text);
    EXPECT_EQ(textOf(text), "10.0.2");
    disposeHostHandle(procs(), handle);

    // Eight bytes are too few for three numbers, so every part reads as 0.
    HostHandle eight = handleWithBytes(procs(), std::string("\0\0\0\x0A\0\0\0\x01", 8));
    versionTextFromHandle(procs(), eight, text);
    EXPECT_EQ(textOf(text), "0.0.0");
    disposeHostHandle(procs(), eight);

    // The numbers are signed: FF FF FF FF is -1, 00 00 00 01 is 1 and 00 00 01 00 is 256.
    HostHandle negative = handleWithBytes(procs(), std::string("\xFF\xFF\xFF\xFF\0\0\0\x01\0\0\x01\0", 12));
    versionTextFromHandle(procs(), negative, text);
    EXPECT_EQ(textOf(text), "-1.1.256");
    int32_t a = 9, c = 9;
    readVersionNumbers(procs(), negative, &a, nullptr, &c);  // a missing destination: all zero
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 0);
    disposeHostHandle(procs(), negative);
}

TEST_P(HandleContentsTest, AppendAndCopyHandleData)
{
    HostHandle source = handleWithBytes(procs(), "tail");
    HostHandle slot = nullptr;
    // An empty slot gets a new handle holding a copy of the source, and 0 comes back.
    EXPECT_EQ(appendHandleData(procs(), &slot, source), 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(bytesOfHandle(procs(), slot), "tail");
    EXPECT_EQ(appendHandleData(procs(), &slot, source), 0);
    EXPECT_EQ(bytesOfHandle(procs(), slot), "tailtail");
    // Appending a handle to itself doubles it: its 8 bytes become 16, the original 8 repeated.
    EXPECT_EQ(appendHandleData(procs(), &slot, slot), 0);  // a handle joined to itself
    EXPECT_EQ(bytesOfHandle(procs(), slot), "tailtailtailtail");

    // copyHandleIntoSlot refuses a slot that already holds a handle, answering resultBadParameter
    // and leaving its contents alone.
    EXPECT_EQ(copyHandleIntoSlot(procs(), &slot, source), resultBadParameter);
    EXPECT_EQ(bytesOfHandle(procs(), slot), "tailtailtailtail");
    // When there is something to write, both routines reject a null slot pointer.
    EXPECT_EQ(appendHandleData(procs(), nullptr, source), resultBadParameter);
    EXPECT_EQ(copyHandleIntoSlot(procs(), nullptr, source), resultBadParameter);

    HostHandle copy = nullptr;
    EXPECT_EQ(copyHandleIntoSlot(procs(), &copy, source), 0);
    EXPECT_EQ(bytesOfHandle(procs(), copy), "tail");

    // Nothing to append: 0 and the slot as it was, even without a slot.
    HostHandle none = handleWithBytes(procs(), "");
    HostHandle untouched = nullptr;
    // An empty source answers 0 without making a handle, so the slot stays null, and a null slot
    // pointer is no error either.
    EXPECT_EQ(appendHandleData(procs(), &untouched, none), 0);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(appendHandleData(procs(), nullptr, none), 0);

    // Each of the four was made separately, so each is disposed once.
    for (HostHandle h : {source, slot, copy, none})
        disposeHostHandle(procs(), h);
}

#ifndef _WIN32  // Linux only: the failure is forced through our layer's ceiling on block sizes.
TEST_P(HandleContentsTest, ADestinationThatCannotGrowIsNotWritten)
{
    HostHandle source = handleWithBytes(procs(), "more");
    HostHandle slot = handleWithBytes(procs(), "base");
    // refuseResize makes the fake host fail the resize, and a ceiling of 6 bytes makes the
    // emulated one fail, since "base" plus "more" needs 8; either way -108 comes back.
    host.refuseResize = true;
    kxSetLargestGlobalBlock(6);
    EXPECT_EQ(appendHandleData(procs(), &slot, source), -108);
    // The ceiling is lifted again before the slot is read back.
    kxSetLargestGlobalBlock(0);
    // The failed append leaves the destination's four bytes as they were.
    EXPECT_EQ(bytesOfHandle(procs(), slot), "base");
    disposeHostHandle(procs(), source);
    disposeHostHandle(procs(), slot);
}
#endif

TEST_P(HandleContentsTest, StringResources)
{
    int32_t length = -1;
    // The handle holds a length byte, the text and a trailing zero, and length reports that whole
    // size.
    HostHandle handle = stringResourceToHandle(procs(), 16989, &length);
    ASSERT_NE(handle, nullptr);
    const std::string text = "Veltrix: ref num=^0.";
    // The text has 20 characters, so the handle has 22 bytes.
    EXPECT_EQ(length, int32_t(text.size() + 2));
    EXPECT_EQ(bytesOfHandle(procs(), handle),
              std::string(1, char(text.size())) + text + std::string(1, '\0'));
    disposeHostHandle(procs(), handle);

    length = -1;
    // An identifier with no string gives a null handle and sets the length to 0 rather than
    // leaving -1.
    EXPECT_EQ(stringResourceToHandle(procs(), 12345, &length), nullptr);
    EXPECT_EQ(length, 0);

    CountedString loaded = countedOf("old");
    // The loaded text replaces "old" completely.
    loadCountedString(procs(), 16993, loaded);
    EXPECT_EQ(textOf(loaded), "This plug-in is incompatible with this version of the host program.");
    // bytes[0] is the length, so the text ends at bytes[length] and a zero follows it.
    EXPECT_EQ(loaded.bytes[loaded.length() + 1], 0);
    // A missing string empties the counted string.
    loadCountedString(procs(), 12345, loaded);
    EXPECT_EQ(loaded.length(), 0);
    if (!GetParam()) {
        // Only the host's handles are counted, so this shows no handle made here is left alive,
        // including any that loadCountedString used.
        EXPECT_EQ(host.liveHandles(), 0);
    }
}

TEST(HandleContentsLocks, EachRoutineLocksWithItsFlag)
{
    useProgramAsModule();
    FakeHandleHost host;
    const HostHandleProcs* procs = &host.procs;
    // Twelve bytes, so that readVersionNumbers and versionTextFromHandle find three numbers, 1, 2
    // and 3.
    HostHandle text = handleWithBytes(procs, std::string("\0\0\0\x01\0\0\0\x02\0\0\0\x03", 12));
    std::vector<HostHandle> made;
    char buffer[8];
    CountedString counted;
    int32_t a = 0, b = 0, c = 0, length = 0;
    HostHandle appended = nullptr, copied = nullptr;
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<int32_t> flags;
    };
    // Each case lists, in order, the flag passed to every lock call it makes: the first six lock
    // once with 0, stringResourceToHandle once with 1, and appending, copying into a slot and
    // loading a counted string twice with 1.
    const Case cases[] = {
        {"handleToCString", [&] { handleToCString(procs, text, buffer, sizeof buffer); }, {0}},
        {"handleToCountedString", [&] { handleToCountedString(procs, text, counted); }, {0}},
        {"cStringToHandle", [&] { made.push_back(cStringToHandle(procs, "abc")); }, {0}},
        {"countedStringToHandle",
         [&] { made.push_back(countedStringToHandle(procs, countedOf("abc"))); },
         {0}},
        {"readVersionNumbers", [&] { readVersionNumbers(procs, text, &a, &b, &c); }, {0}},
        {"versionTextFromHandle", [&] { versionTextFromHandle(procs, text, counted); }, {0}},
        {"appendHandleData", [&] { appendHandleData(procs, &appended, text); }, {1, 1}},
        {"copyHandleIntoSlot", [&] { copyHandleIntoSlot(procs, &copied, text); }, {1, 1}},
        {"stringResourceToHandle",
         [&] { made.push_back(stringResourceToHandle(procs, 16989, &length)); },
         {1}},
        {"loadCountedString", [&] { loadCountedString(procs, 16993, counted); }, {1, 1}},
    };
    for (const Case& c : cases) {
        // Cleared before each case, so the list holds only that case's locks.
        host.lockFlags.clear();
        c.run();
        EXPECT_EQ(host.lockFlags, c.flags) << c.what;
    }
    // Every handle the cases made is gathered, so liveHandles can show that none was leaked.
    made.push_back(appended);
    made.push_back(copied);
    made.push_back(text);
    for (HostHandle handle : made)
        disposeHostHandle(procs, handle);
    EXPECT_EQ(host.liveHandles(), 0);
}

namespace {

int readCloses = 0;
int16_t readCloseAnswer = 0;
// Counts close calls and answers whatever the test sets, so closeReadDescriptor can be seen to
// pass that answer back unchanged.
int16_t closeRead(HostReadToken)
{
    ++readCloses;
    return readCloseAnswer;
}

HostHandle writtenDescriptor = nullptr;
// Hands back the handle the test prepared as the newly written descriptor.
int16_t closeWrite(HostWriteToken, HostHandle* descriptor)
{
    *descriptor = writtenDescriptor;
    return -1;  // not passed on
}

int16_t putAnswer = 0;
HostHandle putHandle = nullptr;
uint32_t putKey = 0, putType = 0;
// Records what it was given so the test can check that putDescriptorObject passes key, type and
// handle unchanged; it answers as the test sets.
int16_t putObject(HostWriteToken, uint32_t key, uint32_t type, HostHandle object)
{
    putKey = key;
    putType = type;
    putHandle = object;
    return putAnswer;
}

// Wires the three fake callbacks into a descriptor parameter block whose pointers refer to this
// object's own tables.
struct Parameters {
    HostReadDescriptorProcs read{};
    HostWriteDescriptorProcs write{};
    HostDescriptorParameters parameters{};
    Parameters()
    {
        read.close = closeRead;
        write.close = closeWrite;
        write.putObject = putObject;
        parameters.readProcs = &read;
        parameters.writeProcs = &write;
    }
};

}  // namespace

TEST_P(HandleContentsTest, DescriptorsAreClosedAndTheirHandlesDisposed)
{
    Parameters p;
    p.parameters.descriptor = handleWithBytes(procs(), "old descriptor");
    // The helpers never look inside a token, so any nonzero value shows that it gets cleared.
    auto token = reinterpret_cast<HostReadToken>(intptr_t(5));
    readCloses = 0;
    readCloseAnswer = -1701;
    // The close callback's answer, -1701, is returned as is; the descriptor handle is disposed and
    // set to null, and the token is cleared.
    EXPECT_EQ(closeReadDescriptor(&p.parameters, procs(), &token), -1701);
    EXPECT_EQ(readCloses, 1);
    EXPECT_EQ(p.parameters.descriptor, nullptr);
    EXPECT_EQ(token, nullptr);

    p.parameters.descriptor = handleWithBytes(procs(), "replaced");
    // Set only to see closeWriteDescriptor put it back to 0.
    p.parameters.hostWord4 = 3;
    writtenDescriptor = handleWithBytes(procs(), "new");
    auto writeToken = reinterpret_cast<HostWriteToken>(intptr_t(6));
    // The write close callback answers -1, yet the helper returns 0, and the descriptor becomes
    // the handle the callback produced.
    EXPECT_EQ(closeWriteDescriptor(&p.parameters, procs(), &writeToken), 0);
    EXPECT_EQ(p.parameters.descriptor, writtenDescriptor);
    EXPECT_EQ(p.parameters.hostWord4, 0);
    EXPECT_EQ(writeToken, nullptr);
    disposeHostHandle(procs(), writtenDescriptor);
    if (!GetParam()) {
        EXPECT_EQ(host.liveHandles(), 0);  // the old descriptors were disposed of
    }

    Parameters missing;
    missing.read.close = nullptr;
    missing.write.close = nullptr;
    // Without a close callback either helper answers resultBadParameter; so does a null parameter
    // block.
    EXPECT_EQ(closeReadDescriptor(&missing.parameters, procs(), &token), resultBadParameter);
    EXPECT_EQ(closeWriteDescriptor(&missing.parameters, procs(), &writeToken), resultBadParameter);
    EXPECT_EQ(closeReadDescriptor(nullptr, procs(), &token), resultBadParameter);
}

TEST_P(HandleContentsTest, PutDescriptorObjectKeepsTheHandleOnFailure)
{
    Parameters p;
    HostHandle slot = handleWithBytes(procs(), "object");
    const HostHandle object = slot;
    putAnswer = -25;
    // The put fails with -25: the caller's slot still holds the handle, which stays theirs to
    // dispose.
    EXPECT_EQ(putDescriptorObject(&p.parameters, procs(), nullptr, 0x4B657920, 0x4F626A63, &slot), -25);
    EXPECT_EQ(slot, object);
    EXPECT_EQ(putHandle, object);
    EXPECT_EQ(putKey, 0x4B657920u);
    EXPECT_EQ(putType, 0x4F626A63u);
    putAnswer = 0;
    // On success the handle is given up: the slot is set to null and, on the host path, no handle
    // is left alive.
    EXPECT_EQ(putDescriptorObject(&p.parameters, procs(), nullptr, 1, 2, &slot), 0);
    EXPECT_EQ(slot, nullptr);
    if (!GetParam()) {
        EXPECT_EQ(host.liveHandles(), 0);
    }

    p.parameters.playMode = 1;
    EXPECT_TRUE(playModeIsOne(&p.parameters));
    p.parameters.playMode = 2;
    EXPECT_FALSE(playModeIsOne(&p.parameters));
    // A null parameter block counts as not mode one.
    EXPECT_FALSE(playModeIsOne(nullptr));
}
