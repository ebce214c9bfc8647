/*
 * Drives PluginMain through FakeHost selector by selector and checks its bookkeeping. It covers
 * when the globals handle is created, locked and unlocked, which suites are acquired and released
 * at each step, that missing host callbacks or suites come back as -30900, and what the result
 * slot holds afterwards. Later tests reach module globals directly (globals, descriptorSuite,
 * listSuite, basicSuite, moduleInstance) and the test importer's recorded path to check the
 * read-continue and module-instance paths.
 */
#include "tests/shell/FakeHost.h"
#include "tests/shell/TestImporter.h"

#include "plugin/PluginMain.h"
#include "plugin/SuiteHolders.h"

#include <gtest/gtest.h>

TEST(PluginMain, FirstCallCreatesAndLocksTheGlobalsTwice)
{
    FakeHost host;
    host.record.memoryRequest = 77;
    host.call(1);
    EXPECT_EQ(host.result, 0);
    EXPECT_NE(host.globalsSlot, 0);
    EXPECT_EQ(host.count("new"), 1);
    // The first call locks twice and unlocks once, and it clears the memory request from 77 to 0.
    EXPECT_EQ(host.count("lock 1"), 2);
    EXPECT_EQ(host.count("lock 0"), 1);
    EXPECT_EQ(host.count("release"), 0);
    EXPECT_EQ(host.record.memoryRequest, 0);
    EXPECT_EQ(globals, nullptr);  // no address of the record outlives the call
}

TEST(PluginMain, MissingCallbacksReportWithoutTouchingTheGlobals)
{
    struct Case {
        const char* what;
        void (*breakRecord)(FakeHost&);
    };
    const Case cases[] = {
        {"no advanceState", [](FakeHost& h) { h.record.advanceState = nullptr; }},
        {"no resource set", [](FakeHost& h) { h.record.resourceProcs = nullptr; }},
        {"no resource count", [](FakeHost& h) { h.resourceProcs.countResources = nullptr; }},
        {"no resource get", [](FakeHost& h) { h.resourceProcs.getResource = nullptr; }},
        {"no resource add", [](FakeHost& h) { h.resourceProcs.addResource = nullptr; }},
    };
    for (const Case& c : cases) {
        FakeHost host;
        c.breakRecord(host);
        // Each broken callback is caught before any suite or globals work: -30900, an empty log
        // and no globals handle.
        host.call(4);
        EXPECT_EQ(host.result, -30900) << c.what;
        EXPECT_EQ(host.globalsSlot, 0) << c.what;
        EXPECT_TRUE(host.log.empty()) << c.what;
    }
}

TEST(PluginMain, RefusedHandleSuiteIsReportedNotThrown)
{
    for (const char* how : {"refused", "null"}) {
        FakeHost host;
        if (std::string(how) == "refused")
            host.refusedSuites = {"Kalvex Handle Suite for Plug-ins"};
        else
            host.nullSuites = {"Kalvex Handle Suite for Plug-ins"};
        // Both a refused and a null handle suite fail before the globals are created or locked.
        host.call(1);
        EXPECT_EQ(host.result, -30900) << how;
        EXPECT_EQ(host.globalsSlot, 0) << how;
        EXPECT_EQ(host.count("lock"), 0) << how;
    }
}

TEST(PluginMain, NoBasicSuiteIsReportedNotThrown)
{
    FakeHost host;
    host.record.basicSuite = nullptr;
    host.call(1);
    EXPECT_EQ(host.result, -30900);
    EXPECT_EQ(host.globalsSlot, 0);
}

TEST(PluginMain, NonZeroResultOnEntryStillLocksTheGlobals)
{
    FakeHost host;
    host.call(1);
    host.log.clear();
    // A result already non-zero on entry is kept as is, yet the globals are still locked and
    // unlocked and the handle suite released.
    host.result = -1;
    host.record.requestedWidth = 800;
    host.record.requestedHeight = 600;
    host.call(2);
    EXPECT_EQ(host.count("lock 1"), 1);
    EXPECT_EQ(host.count("lock 0"), 1);
    EXPECT_EQ(host.result, -1);
    EXPECT_EQ(host.count("release Kalvex Handle Suite for Plug-ins"), 1);
}

TEST(PluginMain, SequenceEndReleasesSuitesButKeepsDialogSuites)
{
    FakeHost host;
    host.call(1);
    host.call(2);  // size prompt: dialog suites acquired
    host.log.clear();
    // Selector 8 releases the handle suite but keeps the dialog suites, so the next read start
    // reacquires only the handle suite.
    host.call(8);
    EXPECT_EQ(host.result, 0);
    EXPECT_EQ(host.count("release Kalvex Handle Suite for Plug-ins"), 1);
    EXPECT_EQ(host.count("release ZDM"), 0);
    host.log.clear();
    host.call(2);  // dialog suites still held, handle suite acquired anew
    EXPECT_EQ(host.count("acquire ZDM Dialog Suite"), 0);
    EXPECT_EQ(host.count("acquire Kalvex Handle Suite for Plug-ins"), 1);
}

TEST(PluginMain, UnknownSelectorOnlyHandlesTheGlobals)
{
    FakeHost host;
    host.call(1);
    host.log.clear();
    // An unknown selector only locks and unlocks the globals and releases nothing.
    host.call(20);
    EXPECT_EQ(host.result, 0);
    EXPECT_EQ(host.count("lock 1"), 1);
    EXPECT_EQ(host.count("lock 0"), 1);
    EXPECT_EQ(host.count("release"), 0);
}

TEST(PluginMain, HostWith32BitCoordinatesGetsThemAtEveryCall)
{
    FakeHost host;
    host.record.host32BitCoordinates = 1;
    // With advanceState missing the call fails before the 32-bit flag is set; selector 9 on a
    // sound record does set it.
    host.record.advanceState = nullptr;
    host.call(1);
    EXPECT_EQ(host.record.plugin32BitCoordinates, 0);  // the callback check comes first
    FakeHost other;
    other.record.host32BitCoordinates = 1;
    other.call(9);
    EXPECT_EQ(other.record.plugin32BitCoordinates, 1);
}

// The host's path reaches the import entry whole, however long it is.
TEST(ReadContinue, LongPathReachesTheImportWhole)
{
    FakeHost host;
    // 5000 UTF-16 units with distinct first and last characters, so losing either end would show.
    std::u16string path(5000, u'a');
    path[0] = u'/';
    path[4999] = u'z';
    host.fileSpec.path = path.c_str();
    host.call(1);
    host.call(3);
    EXPECT_EQ(testImporter::calls, 1);
    EXPECT_EQ(testImporter::importedPath, path);
    EXPECT_EQ(host.result, -30501);  // the fake import reads nothing
    // Both suites used by the read are released and their holders left null even though the import
    // failed.
    EXPECT_EQ(host.count("release 4b7e2a91"), 1);
    EXPECT_EQ(host.count("release 4b7e2a92"), 1);
    EXPECT_EQ(descriptorSuite, nullptr);
    EXPECT_EQ(listSuite, nullptr);
}

TEST(ReadContinue, MissingFileRecordGivesAnEmptyPath)
{
    FakeHost host;
    // Without a file record the import is still called, with an empty path.
    host.record.fileSpec = nullptr;
    host.call(1);
    host.call(3);
    EXPECT_EQ(testImporter::calls, 1);
    EXPECT_TRUE(testImporter::importedPath.empty());
    EXPECT_EQ(host.result, -30501);
}

TEST(About, MissingSuitesShowNothingAndWriteNoResult)
{
    for (const char* refused : {"ZDM Dialog Suite", "ZDM Item Suite"}) {
        FakeHost host;
        host.result = 42;
        host.refusedSuites = {refused};
        host.call(0);
        EXPECT_EQ(host.result, 42) << refused;
    }
    FakeHost host;
    host.result = 42;
    // A null basic suite in the about record shows no modal at all.
    host.about.basicSuite = nullptr;
    host.call(0);
    EXPECT_EQ(host.result, 42);
    EXPECT_EQ(host.count("modal"), 0);
}

TEST(ModuleInstance, AccessSuiteNamesTheModule)
{
    const HINSTANCE loaded = reinterpret_cast<HINSTANCE>(0x4000);
    struct Case {
        int32_t accessResult, infoResult;
        HostAccessInfo info;
        uintptr_t expected;
    };
    // With both calls succeeding, the second info word wins unless it is 0, then the first; a
    // failed access call leaves the instance as it was, and a failed info call sets it to 0.
    const Case cases[] = {
        {0, 0, {0x1000, 0x2000}, 0x2000},
        {0, 0, {0x1000, 0}, 0x1000},
        {-1, 0, {0x1000, 0x2000}, 0x4000},  // no access reference: unchanged
        {0, -1, {0x1000, 0x2000}, 0},
    };
    for (const Case& c : cases) {
        FakeHost host;
        basicSuite = host.record.basicSuite;
        moduleInstance = loaded;
        host.accessResult = c.accessResult;
        host.accessInfoResult = c.infoResult;
        host.accessInfo = c.info;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(getModuleInstance(7)), c.expected);
        // The answer is also stored in moduleInstance.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(moduleInstance), c.expected);
    }
    // Reset so later tests start without a module instance.
    moduleInstance = nullptr;
}
