#pragma once
// A host stand-in with the plug-in module loaded, for scenarios driven through PluginMain. When a
// test ends the host is torn down and nothing of what it lent the module may be left.

#include "host/Host.h"
#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

constexpr const char* kHandleSuite = "Kalvex Handle Suite for Plug-ins";
constexpr const char* kDialogSuite = "ZDM Dialog Suite";
constexpr const char* kItemSuite = "ZDM Item Suite";
constexpr const char* kTrackerSuite = "ZDM Tracker Suite";
constexpr const char* kFileListSuite = "Kalvex GetFileList Suite for Plug-ins";
constexpr const char* kAccessSuite = "QN Access Suite";

constexpr int16_t kCallbacksMissing = -30900;
constexpr int16_t kNoSceneDescriptor = -30501;
constexpr int16_t kOutOfMemory = -108;
constexpr int16_t kUserCancelled = -128;

// What the stand-in's new handles hold in these scenarios: a host need not clear the memory it
// hands out, so nothing may rely on a new handle reading as zero.
constexpr uint8_t kLeftoverByte = 0x11;

class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HandleStore::instance().setNewHandleFill(kLeftoverByte);
        ASSERT_TRUE(startHost());
    }

    // A fresh host with the module loaded, in place of the current one. False, with the failure
    // reported, when the module does not load: a table case that needs its own host then goes on to
    // the next case.
    bool startHost()
    {
        host.reset();
        host = std::make_unique<Host>();
        std::string error;
        const bool loaded = host->loadModule(VXO_MODULE_PATH, error);
        EXPECT_TRUE(loaded) << error;
        return loaded;
    }

    void TearDown() override
    {
        host.reset();
        HandleStore::instance().setCreateBudget(-1);
        HandleStore::instance().setNewHandleFill(0);
        EXPECT_EQ(HandleStore::instance().liveCount(), 0u) << "host handles left";
        EXPECT_EQ(DescriptorStore::instance().liveDescriptors(), 0u) << "descriptors left";
        EXPECT_EQ(DescriptorStore::instance().liveLists(), 0u) << "lists left";
    }

    Host& h() { return *host; }

    // Names of the suites acquired (or released), in call order.
    std::vector<std::string> suites(SuiteEvent::Kind kind) const
    {
        std::vector<std::string> names;
        for (const SuiteEvent& event : host->suiteEvents)
            if (event.kind == kind)
                names.push_back(event.name);
        return names;
    }
    int acquisitions(const std::string& name) const { return countOf(suites(SuiteEvent::Acquire), name); }
    int releases(const std::string& name) const { return countOf(suites(SuiteEvent::Release), name); }

    std::vector<HandleEvent::Kind> handleKinds() const
    {
        std::vector<HandleEvent::Kind> kinds;
        for (const HandleEvent& event : host->handleEvents)
            kinds.push_back(event.kind);
        return kinds;
    }

    // Runs selectors 1 and 2, offering the 3D-layer record as a 3D-capable host does.
    int16_t prepareAndStart()
    {
        h().record().layer3D = 0;
        int16_t result = h().call(1);
        if (result != 0)
            return result;
        result = h().call(2);
        if (result == 0 && h().supports3DLayers && h().record().layer3D == 1)
            h().record().layer3D = reinterpret_cast<intptr_t>(&h().layerRecord());
        return result;
    }

    std::unique_ptr<Host> host;

private:
    static int countOf(const std::vector<std::string>& names, const std::string& name)
    {
        return int(std::count(names.begin(), names.end(), name));
    }
};

// A host test with a folder of its own for the files it writes; the folder and the files go when
// the test ends. Files are written as `folder/name`.
class FolderTest : public HostTest {
protected:
    void makeFolder(const std::string& prefix)
    {
        folder = testing::TempDir() + prefix + std::to_string(getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(folder.c_str(), 0700);
    }
    void TearDown() override
    {
        for (const std::string& file : files)
            std::remove(file.c_str());
        rmdir(folder.c_str());
        HostTest::TearDown();
    }

    std::string place(const std::string& name, const std::string& data)
    {
        std::string path = folder + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(data.data(), std::streamsize(data.size()));
        EXPECT_TRUE(out.flush()) << path;
        files.push_back(path);
        return path;
    }

    std::string folder;
    std::vector<std::string> files;
};
