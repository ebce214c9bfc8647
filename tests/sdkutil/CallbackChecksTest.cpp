// Availability tests of the host's callback sets, silent and with their warnings.
#include <gtest/gtest.h>

#include "platform/win32.h"
#include "plugin/sdk/CallbackChecks.h"
#include "tests/sdkutil/SdkTestSupport.h"

#include <string>

namespace {

// A non-null address for any entry that only has to be present. It is never called.
void anyProc() {}
// These stubs are never called. Only their addresses matter, to fill the typed entries of the sets
// below.
HostHandle newProc(int32_t)
{
    return nullptr;
}
void disposeProc(HostHandle) {}
int32_t sizeProc(HostHandle)
{
    return 0;
}
int16_t setSizeProc(HostHandle, int32_t)
{
    return 0;
}
int16_t countProc(uint32_t)
{
    return 0;
}
HostHandle getProc(uint32_t, int16_t)
{
    return nullptr;
}
void deleteProc(uint32_t, int16_t) {}
int16_t addProc(uint32_t, HostHandle)
{
    return 0;
}
HostReadToken readOpen(HostHandle, const uint32_t*)
{
    return nullptr;
}
int16_t readClose(HostReadToken)
{
    return 0;
}
HostBoolean readNext(HostReadToken, uint32_t*, uint32_t*, int32_t*)
{
    return 0;
}

// The {} zeroes every entry first. The {1, 8} case passing with lock and unlock still null shows
// that the handle check does not look at those two.
HostHandleProcs handleSet(int16_t version, uint16_t count)
{
    HostHandleProcs procs{};
    procs.version = version;
    procs.count = count;
    procs.newHandle = newProc;
    procs.disposeHandle = disposeProc;
    procs.getSize = sizeProc;
    procs.setSize = setSizeProc;
    return procs;  // lock and unlock left null: they are not tested
}

HostResourceProcs resourceSet(int16_t version, uint16_t count)
{
    // The aggregate fills version, count and then the four procedures in declaration order.
    return HostResourceProcs{version, count, countProc, getProc, deleteProc, addProc};
}

// parameters points at this object's own read and write members. A copy would still point into the
// original, so each case builds its own fixture instead of copying one.
struct DescriptorFixture {
    HostReadDescriptorProcs read{};
    HostWriteDescriptorProcs write{};
    HostDescriptorParameters parameters{};

    DescriptorFixture()
    {
        read.count = 18;
        read.open = readOpen;
        read.close = readClose;
        read.next = readNext;
        // Every reserved read entry is made non-null, so a case can make the check fail by nulling
        // just one.
        for (void*& entry : read.reserved)
            entry = reinterpret_cast<void*>(&anyProc);
        write.count = 16;  // its entries stay null: they are not tested one by one
        parameters.readProcs = &read;
        parameters.writeProcs = &write;
    }
};

#ifndef _WIN32  // Linux only: the warnings are read from the message boxes our layer records.
// Reads the warning boxes the same way AlertsTest does. SetUp uses the program as module so the
// warning texts can be looked up.
class WarningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useProgramAsModule();
        kxClearMessageBoxes();
    }
    void TearDown() override { kxClearMessageBoxes(); }

    // The one box shown since the last call, or "" when none was.
    std::string shown()
    {
        // At most one box is expected per check. Clearing after reading makes each call see only
        // the boxes from the check just before it.
        const auto& boxes = kxShownMessageBoxes();
        EXPECT_LE(boxes.size(), 1u);
        std::string text = boxes.empty() ? "" : boxes[0].text;
        kxClearMessageBoxes();
        return text;
    }
};

int16_t allocateProc(int32_t, int32_t*)
{
    return 0;
}
void* lockBufferProc(int32_t, HostBoolean)
{
    return nullptr;
}
void bufferIdProc(int32_t) {}
int32_t spaceProc()
{
    return 0;
}

HostBufferProcs bufferSet(int16_t version, uint16_t count)
{
    // bufferIdProc fills two slots that share its signature.
    return HostBufferProcs{version,      count,        allocateProc, lockBufferProc,
                           bufferIdProc, bufferIdProc, spaceProc};
}

// Builds the expected text of the one-placeholder "requires" message for a version, the same text
// AlertsTest checks for number 16992.
std::string needs(const std::string& version)
{
    return "This plug-in requires Morvane Kalvex\xAE " + version + " or later functionality.";
}

// The text expected when a set's version is above the one the checker knows.
const std::string tooNew = "This plug-in is incompatible with this version of the host program.";
#endif

}  // namespace

// Only version 1 with a count of at least 8 passes; 0xFFFF shows that larger counts are fine. Only
// a higher version (2) sets newer. Version 0, version -1 and a short count leave it false.
TEST(CallbackChecks, HandleSet)
{
    struct Case {
        int16_t version;
        uint16_t count;
        bool available, newer;
    };
    const Case cases[] = {{1, 8, true, false}, {1, 7, false, false},  {0, 8, false, false},
                          {2, 8, false, true}, {-1, 8, false, false}, {1, 0xFFFF, true, false}};
    for (const Case& c : cases) {
        HostHandleProcs procs = handleSet(c.version, c.count);
        bool newer = false;
        EXPECT_EQ(handleProcsAvailable(&procs, &newer), c.available) << c.version << "/" << c.count;
        EXPECT_EQ(newer, c.newer) << c.version << "/" << c.count;
    }
    // A null required entry fails even at the right version and count. A null newer flag is
    // accepted.
    HostHandleProcs missing = handleSet(1, 8);
    missing.setSize = nullptr;
    EXPECT_FALSE(handleProcsAvailable(&missing, nullptr));
    bool newer = false;
    // A null set fails and leaves the flag untouched.
    EXPECT_FALSE(handleProcsAvailable(nullptr, &newer));
    EXPECT_FALSE(newer);
}

TEST(CallbackChecks, ResourceSet)
{
    // Version 3 is current, 2 is older and 4 is newer; each set has a count of 4.
    HostResourceProcs current = resourceSet(3, 4), newerSet = resourceSet(4, 4), older = resourceSet(2, 4);
    bool newer = false;
    EXPECT_TRUE(resourceProcsAvailable(&current, &newer));
    EXPECT_FALSE(resourceProcsAvailable(&older, &newer));
    EXPECT_FALSE(newer);
    // A newer set still fails when there is no flag to set.
    EXPECT_FALSE(resourceProcsAvailable(&newerSet, nullptr));  // nothing to write to
    EXPECT_FALSE(resourceProcsAvailable(&newerSet, &newer));
    EXPECT_TRUE(newer);
    HostResourceProcs gap = resourceSet(3, 4);
    gap.deleteResource = nullptr;
    EXPECT_FALSE(resourceProcsAvailable(&gap, nullptr));
}

// A two-procedure set needs a count of 2 and both entries non-null. A three-procedure set at
// version 5 is reported as newer, and a null set fails even with no flag.
TEST(CallbackChecks, TwoAndThreeProcedureSetsAndSingleProcedures)
{
    HostTwoProcSet two{1, 2, {anyProc, anyProc}};
    EXPECT_TRUE(twoProcSetAvailable(&two, nullptr));
    two.count = 1;
    EXPECT_FALSE(twoProcSetAvailable(&two, nullptr));
    two.count = 2;
    two.entries[1] = nullptr;
    EXPECT_FALSE(twoProcSetAvailable(&two, nullptr));

    HostThreeProcSet three{1, 3, {anyProc, anyProc, anyProc}};
    EXPECT_TRUE(threeProcSetAvailable(&three, nullptr));
    three.version = 5;
    bool newer = false;
    EXPECT_FALSE(threeProcSetAvailable(&three, &newer));
    EXPECT_TRUE(newer);
    EXPECT_FALSE(threeProcSetAvailable(nullptr, nullptr));

    EXPECT_TRUE(singleProcAvailable(anyProc));
    EXPECT_FALSE(singleProcAvailable(nullptr));
}

// Passes only when the read count is at least 18, the write count at least 16, every read entry is
// non-null, both versions are 0 and the write set is present. A null parameter block fails.
TEST(CallbackChecks, DescriptorParameters)
{
    DescriptorFixture ok;
    EXPECT_TRUE(descriptorProcsAvailable(&ok.parameters));

    DescriptorFixture shortRead;
    shortRead.read.count = 17;
    EXPECT_FALSE(descriptorProcsAvailable(&shortRead.parameters));
    DescriptorFixture shortWrite;
    shortWrite.write.count = 15;
    EXPECT_FALSE(descriptorProcsAvailable(&shortWrite.parameters));
    DescriptorFixture gap;
    gap.read.reserved[14] = nullptr;  // entry 18
    EXPECT_FALSE(descriptorProcsAvailable(&gap.parameters));
    DescriptorFixture versioned;
    versioned.parameters.version = 1;
    EXPECT_FALSE(descriptorProcsAvailable(&versioned.parameters));
    DescriptorFixture readVersion;
    readVersion.read.version = 1;
    EXPECT_FALSE(descriptorProcsAvailable(&readVersion.parameters));
    DescriptorFixture noWrite;
    noWrite.parameters.writeProcs = nullptr;
    EXPECT_FALSE(descriptorProcsAvailable(&noWrite.parameters));
    EXPECT_FALSE(descriptorProcsAvailable(nullptr));
}

#ifndef _WIN32  // Linux only: see WarningTest.
// Each warning either shows nothing and returns true, or returns false with exactly one box. That
// box holds the newer-host text or the "requires" text for the set's own version: 3.0 for handles
// and resources, 2.5 for buffers and two-procedure sets, 4.0 for three-procedure sets (also when
// null) and descriptors.
TEST_F(WarningTest, WarningsNameTheVersionOrTheNewerHost)
{
    HostHandleProcs handles = handleSet(1, 8);
    EXPECT_TRUE(warnHandleProcsAvailable(&handles));
    EXPECT_EQ(shown(), "");
    handles.version = 0;
    EXPECT_FALSE(warnHandleProcsAvailable(&handles));
    EXPECT_EQ(shown(), needs("3.0"));

    HostResourceProcs newerResources = resourceSet(4, 4), olderResources = resourceSet(2, 4);
    EXPECT_FALSE(warnResourceProcsAvailable(&newerResources));
    EXPECT_EQ(shown(), tooNew);
    EXPECT_FALSE(warnResourceProcsAvailable(&olderResources));
    EXPECT_EQ(shown(), needs("3.0"));

    HostBufferProcs newerBuffers = bufferSet(3, 5), shortBuffers = bufferSet(2, 4);
    // (3, 5) is newer. (2, 4) fails on its short count of 4.
    EXPECT_FALSE(warnBufferProcsAvailable(&newerBuffers));
    EXPECT_EQ(shown(), tooNew);
    EXPECT_FALSE(warnBufferProcsAvailable(&shortBuffers));
    EXPECT_EQ(shown(), needs("2.5"));

    HostTwoProcSet two{1, 1, {anyProc, anyProc}};
    EXPECT_FALSE(warnTwoProcSetAvailable(&two));
    EXPECT_EQ(shown(), needs("2.5"));
    EXPECT_FALSE(warnThreeProcSetAvailable(nullptr));
    EXPECT_EQ(shown(), needs("4.0"));

    DescriptorFixture descriptors;
    EXPECT_TRUE(warnDescriptorProcsAvailable(&descriptors.parameters));
    EXPECT_EQ(shown(), "");
    descriptors.parameters.version = 2;  // any other version: not a newer host, just missing
    EXPECT_FALSE(warnDescriptorProcsAvailable(&descriptors.parameters));
    EXPECT_EQ(shown(), needs("4.0"));
}

// The version value passed picks which version the warning names. A present procedure shows
// nothing.
TEST_F(WarningTest, SingleProcedureWarnings)
{
    const std::pair<SingleProcVersion, const char*> cases[] = {
        {singleProcVersion252, "2.5.2"}, {singleProcVersion30, "3.0"}, {singleProcVersion25, "2.5"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(warnSingleProcAvailable(anyProc, c.first));
        EXPECT_EQ(shown(), "");
        EXPECT_FALSE(warnSingleProcAvailable(nullptr, c.first));
        EXPECT_EQ(shown(), needs(c.second));
    }
}
#endif
