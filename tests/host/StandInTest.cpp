// The host stand-in's own services: finding the module, dialog items, scripting descriptors,
// row records, the scene summary and the terminal user.

#include "tests/host/HostTestSupport.h"

#include "host/ResultText.h"
#include "host/SceneSummary.h"
#include "host/TerminalDialogs.h"

#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

TEST(PluginModuleTest, FindsTheEntryPointThroughThePropertyList)
{
    PluginModule module;
    std::string error;
    ASSERT_TRUE(module.load(VXO_MODULE_PATH, error)) << error;
    // RTLD_NOLOAD hands back a handle only for an image already mapped, so a non-null result shows
    // that load() left the module in memory; this dlopen also adds a reference, which the dlclose
    // below gives back before unload() runs.
    void* image = dlopen(VXO_MODULE_PATH, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(module.entry()), dlsym(image, "PluginMain"));
    Dl_info info{};
    ASSERT_NE(dladdr(dlsym(image, "PluginMain"), &info), 0);
    // dladdr reports the base address of the image holding PluginMain, and instance() must equal
    // it.
    EXPECT_EQ(module.instance(), reinterpret_cast<uintptr_t>(info.dli_fbase));
    dlclose(image);
    EXPECT_EQ(module.properties().properties.size(), 14u);
    res::Dialog prompt;
    EXPECT_TRUE(module.findDialog(102, prompt));
    EXPECT_FALSE(module.findDialog(103, prompt));
    EXPECT_FALSE(module.findDialog(-1, prompt));
    EXPECT_TRUE(module.unload());
    EXPECT_FALSE(module.loaded());
    // The resources stay readable after the image is gone.
    EXPECT_TRUE(module.findDialog(105, prompt));
}

TEST(PluginModuleTest, RefusesWhatIsNoPlugin)
{
    // The process id in the name keeps concurrent runs of this test from sharing one file.
    const std::string text = testing::TempDir() + "not_a_module_" + std::to_string(getpid()) + ".k7x";
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // any case tries to load the file.
    std::ofstream(text) << "no image";
    struct Case {
        std::string path;
        // std::string::find of an empty string returns 0, so for an empty reason the check below
        // only needs a non-empty error.
        const char* reason;  // part of the error; empty: the loader's own words
    };
    const Case cases[] = {
        {"/nonexistent/vxo.k7x", ""},
        {text, ""},
        {NO_RESOURCES_MODULE_PATH, "carries no resources"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PluginModule module;
        std::string error;
        EXPECT_FALSE(module.load(c.path, error));
        EXPECT_FALSE(module.loaded());
        EXPECT_EQ(module.entry(), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // The loop holds only EXPECT checks, so the file is removed even when a case fails.
    std::remove(text.c_str());
}

namespace {

// The init procedure of a dialog the test opens itself; it exercises the item suite.
std::vector<std::string> itemLog;

// Logs each item-suite answer in order, so the tests can compare the whole sequence with one
// expected list.
int32_t initItemCheck(HostDialog dialog)
{
    const HostDialogSuite* dialogs = DialogManager::dialogSuite();
    const HostItemSuite* items = DialogManager::itemSuite();
    HostItem width = dialogs->getItem(dialog, 1006);
    // Dialog 102 has no item 4711, so getItem must give null.
    itemLog.push_back(dialogs->getItem(dialog, 4711) == nullptr ? "no 4711" : "4711?");
    itemLog.push_back("id " + std::to_string(items->getId(width)));
    itemLog.push_back(items->getDialog(width) == dialog ? "same dialog" : "other dialog");
    items->setText(width, "123456");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // The buffer is filled with 'x' first; the expected "123" means a limit of 4 takes three
    // characters and the terminator.
    items->getText(width, buffer, 4);
    itemLog.push_back(std::string(buffer));
    std::memset(buffer, 'x', sizeof buffer);
    // A limit of 0 must leave even the first byte as 'x'; only one byte is logged because, with
    // nothing written, the buffer holds no terminator.
    items->getText(width, buffer, 0);
    itemLog.push_back(std::string(buffer, 1));
    // Setting null text clears the item, so the following read gives an empty string and the log
    // shows "[]".
    items->setText(width, nullptr);
    items->getText(width, buffer, sizeof buffer);
    itemLog.push_back("[" + std::string(buffer) + "]");
    return 0;
}

// The item handle outlives its dialog, so the next test can use it after runModal has returned.
HostItem keptItem = nullptr;

int32_t initKeepItem(HostDialog dialog)
{
    keptItem = DialogManager::dialogSuite()->getItem(dialog, 1006);
    return 0;
}

}  // namespace

TEST_F(HostTest, DialogItemsKeepTextWithinTheCallersBuffer)
{
    itemLog.clear();
    EXPECT_EQ(h().dialogs().runModal("check", 102, initItemCheck), 2);
    EXPECT_EQ(itemLog, (std::vector<std::string>{"no 4711", "id 1006", "same dialog", "123", "x", "[]"}));
    // An id the module has no dialog for is refused with -1, and the init procedure never runs.
    EXPECT_EQ(h().dialogs().runModal("missing", 4242, initItemCheck), -1);
}

TEST_F(HostTest, ItemsOfAClosedDialogAreRefused)
{
    EXPECT_EQ(h().dialogs().runModal("keep", 102, initKeepItem), 2);
    ASSERT_NE(keptItem, nullptr);
    const HostItemSuite* items = DialogManager::itemSuite();
    // The dialog is closed by now, so this text is dropped; getText then writes an empty string
    // over "abc", and getId and getDialog give 0 and null.
    items->setText(keptItem, "late");
    char buffer[8] = "abc";
    items->getText(keptItem, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(items->getId(keptItem), 0);
    EXPECT_EQ(items->getDialog(keptItem), nullptr);
}

// The manager needs no host: it runs the dialogs of the module it was given, through the suites,
// for its own plug-in reference only, and no longer once the module is unloaded.
TEST(DialogManagerTest, RunsTheModulesDialogsForThePluginItWasGiven)
{
    PluginModule module;
    std::string error;
    ASSERT_TRUE(module.load(VXO_MODULE_PATH, error)) << error;
    // Only this plug-in reference is served; the same value plus one is refused below.
    const HostPluginRef plugin = 0x5EED;
    DialogManager dialogs(module, plugin);
    // The constructor makes this manager the current one, and the static suite functions send
    // their calls to it.
    ASSERT_EQ(DialogManager::current(), &dialogs);
    // The user presses button 1, so the modal call answers 1.
    dialogs.setUser([](ModalDialog& dialog) { dialog.press(1); });
    const HostDialogSuite* suite = DialogManager::dialogSuite();

    itemLog.clear();
    EXPECT_EQ(suite->modal(plugin, "prompt", 102, 0, initItemCheck, nullptr, 0), 1);
    EXPECT_EQ(itemLog, (std::vector<std::string>{"no 4711", "id 1006", "same dialog", "123", "x", "[]"}));
    ASSERT_EQ(dialogs.runs.size(), 1u);
    EXPECT_EQ(dialogs.runs[0].caption, "VXO Import");

    // Refused calls record no run, so the run count stays at one.
    EXPECT_EQ(suite->modal(plugin + 1, "other plug-in", 102, 0, nullptr, nullptr, 0), -1);
    module.unload();
    EXPECT_EQ(suite->modal(plugin, "unloaded", 102, 0, nullptr, nullptr, 0), -1);
    EXPECT_EQ(dialogs.runs.size(), 1u);
}

TEST_F(HostTest, ScriptingDescriptorsAreReadKeyByKey)
{
    DescriptorRef descriptor = 0;
    // The descriptor is serialised into a handle and then freed; reading works on the handle
    // alone, so the keys must survive the free.
    ASSERT_EQ(hostDescriptorSuite()->make(&descriptor), 0);
    hostDescriptorSuite()->putInteger(descriptor, fourCC("Wdth"), 800);
    hostDescriptorSuite()->putFloat(descriptor, fourCC("Rslt"), 72.0);
    hostDescriptorSuite()->putString(descriptor, fourCC("Nm  "), "layer");
    HostHandle handle = nullptr;
    ASSERT_EQ(hostDescriptorSuite()->toHandle(descriptor, &handle), 0);
    hostDescriptorSuite()->free(descriptor);

    const uint32_t noKeys[] = {0};
    // noKeys holds only 0.
    HostReadToken token = h().readProcs().open(handle, noKeys);
    ASSERT_NE(token, nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> read;
    uint32_t key = 0, type = 0;
    // flags starts at -1, so the check that it is 0 afterwards shows that next wrote it.
    int32_t flags = -1;
    while (h().readProcs().next(token, &key, &type, &flags))
        read.emplace_back(key, type);
    // Keys come back in the order they were put, each with the type code of its put call.
    EXPECT_EQ(read, (std::vector<std::pair<uint32_t, uint32_t>>{{fourCC("Wdth"), fourCC("long")},
                                                                {fourCC("Rslt"), fourCC("doub")},
                                                                {fourCC("Nm  "), fourCC("TEXT")}}));
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(h().openScriptingTokens(), 1u);
    EXPECT_EQ(h().readProcs().close(token), 0);
    // A second close of the same token is refused with -50, and the open-token count drops only
    // once.
    EXPECT_EQ(h().readProcs().close(token), -50);
    EXPECT_EQ(h().openScriptingTokens(), 0u);
    EXPECT_EQ(h().readProcs().open(nullptr, noKeys), nullptr);
    // The handle from toHandle is disposed here by the test itself.
    HandleStore::instance().dispose(handle);

    // A descriptor opened for writing and never closed is the host's to clean up.
    EXPECT_NE(h().writeProcs().open(), nullptr);
    EXPECT_EQ(h().openScriptingTokens(), 1u);
}

TEST_F(HostTest, AdvanceStateRecordsWhereTheRowsLie)
{
    int32_t id = 0;
    ASSERT_EQ(h().bufferProcs().allocate(64, &id), 0);
    char* start = static_cast<char*>(h().bufferProcs().lock(id, 1));
    ASSERT_NE(start, nullptr);
    // The first and fourth fields come back as top 3 and right 16.
    h().record().rowRect16 = {3, 0, 4, 16};
    // The data pointer lies 16 bytes into the locked buffer, so the first row records this buffer
    // and offset 16; advanceState answers with whatever advanceStateResult holds.
    h().record().dataPointer = start + 16;
    h().advanceStateResult = -7;
    EXPECT_EQ(h().record().advanceState(), -7);
    int outside = 0;
    // A pointer into no buffer gives bufferId 0 and offset -1.
    h().record().dataPointer = &outside;
    h().record().advanceState();
    h().bufferProcs().unlock(id);
    h().record().dataPointer = start;
    h().record().advanceState();
    ASSERT_EQ(h().rows.size(), 3u);
    EXPECT_EQ(h().rows[0].bufferId, id);
    EXPECT_EQ(h().rows[0].offset, 16);
    EXPECT_EQ(h().rows[0].rect16.top, 3);
    EXPECT_EQ(h().rows[0].rect16.right, 16);
    EXPECT_EQ(h().rows[1].bufferId, 0);
    EXPECT_EQ(h().rows[1].offset, -1);
    // An unlocked buffer is no place to take rows from.
    EXPECT_EQ(h().rows[2].bufferId, 0);
    h().bufferProcs().free(id);

    // With 100 bytes of space, a request for 101 is refused, and so is a request for 0; neither
    // leaves a live buffer.
    h().bufferSpace = 100;
    EXPECT_EQ(h().bufferProcs().space(), 100);
    EXPECT_EQ(h().bufferProcs().allocate(101, &id), kOutOfMemory);
    EXPECT_EQ(h().bufferProcs().allocate(0, &id), kOutOfMemory);
    EXPECT_EQ(h().liveBuffers(), 0u);
}

TEST_F(HostTest, NewHandlesHoldTheFillByteAndGrowZeroFilled)
{
    HandleStore& store = HandleStore::instance();
    // A new handle's bytes hold kLeftoverByte until something writes them.
    HostHandle leftovers = store.create(4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(store.bytes(leftovers)), 4),
              std::string(4, char(kLeftoverByte)));
    // Growing from 4 to 8 bytes zero-fills the four new ones and leaves the first four as they
    // were.
    ASSERT_TRUE(store.setSize(leftovers, 8));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(store.bytes(leftovers)) + 4, 4),
              std::string(4, '\0'));
    // The fill is a setting of the shared store and applies to every handle created after it.
    store.setNewHandleFill(0);
    HostHandle cleared = store.create(4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(store.bytes(cleared)), 4), std::string(4, '\0'));
    store.dispose(leftovers);
    store.dispose(cleared);
}

TEST_F(HostTest, ResourceCallbacksKeepCopiesCountedFromOne)
{
    const uint32_t type = fourCC("blob");
    HostHandle data = HandleStore::instance().create(3);
    std::memcpy(HandleStore::instance().lock(data), "abc", 3);
    HandleStore::instance().unlock(data);
    HostResourceProcs& procs = h().resourceProcs();
    EXPECT_EQ(procs.countResources(type), 0);
    EXPECT_EQ(procs.addResource(type, data), 0);
    EXPECT_EQ(procs.addResource(type, data), 0);
    // The source handle is disposed before any read, yet "abc" still comes back, so addResource
    // stored copies.
    HandleStore::instance().dispose(data);
    EXPECT_EQ(procs.countResources(type), 2);
    HostHandle first = procs.getResource(type, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(HandleStore::instance().bytes(first)), 3), "abc");
    // Indices count from 1: with two copies, 0 and 3 are both out of range.
    EXPECT_EQ(procs.getResource(type, 0), nullptr);
    EXPECT_EQ(procs.getResource(type, 3), nullptr);
    procs.deleteResource(type, 1);
    EXPECT_EQ(procs.countResources(type), 1);
    // A null handle is refused with -50.
    EXPECT_EQ(procs.addResource(type, nullptr), -50);
}

TEST(SceneSummaryTest, CountsMeshesMaterialsAndTextures)
{
    const HostDescriptorSuite* d = hostDescriptorSuite();
    const HostListSuite* l = hostListSuite();
    DescriptorRef scene = 0, mesh = 0, material = 0, map = 0;
    ListRef meshes = 0, materials = 0, maps = 0;
    d->make(&scene);
    l->make(&meshes);
    d->make(&mesh);
    d->putString(mesh, fourCC("Nm  "), "Layer 1");
    // 96 zero bytes cover the largest put of 72; only the lengths matter, and with the counts
    // expected below, 72 bytes of vertex data come to 3 vertices and 48 bytes of UV data to 3 UVs.
    std::vector<char> bytes(72 + 24);
    d->putData(mesh, fourCC("verl"), 72, bytes.data());
    d->putData(mesh, fourCC("uvl "), 48, bytes.data());
    d->putData(mesh, fourCC("facl"), 36, bytes.data());
    d->putData(mesh, fourCC("faci"), 48, bytes.data());
    l->putObject(meshes, fourCC("msho"), mesh);
    d->putList(scene, fourCC("mshl"), meshes);
    l->make(&materials);
    d->make(&material);
    d->putString(material, fourCC("Nm  "), "Red");
    d->putFloat(material, fourCC("dred"), 0.75);
    d->putFloat(material, fourCC("sblu"), 0.5);
    l->make(&maps);
    for (int slot = 0; slot < 2; ++slot) {
        d->make(&map);
        d->putInteger(map, fourCC("Type"), slot);
        // Slot 1 has an empty name; the summary keeps only the slot-0 texture.
        d->putString(map, fourCC("Nm  "), slot == 0 ? "/images/red.png" : "");
        l->putObject(maps, fourCC("mapo"), map);
    }
    d->putList(material, fourCC("mapl"), maps);
    l->putObject(materials, fourCC("mtlo"), material);
    d->putList(scene, fourCC("mtll"), materials);
    d->putInteger(scene, fourCC("plyc"), 1);

    SceneSummary summary;
    ASSERT_TRUE(summarizeScene(scene, summary));
    ASSERT_EQ(summary.meshes.size(), 1u);
    EXPECT_EQ(summary.meshes[0].name, "Layer 1");
    EXPECT_EQ(summary.meshes[0].vertices, 3);
    EXPECT_EQ(summary.meshes[0].normals, 0);
    EXPECT_EQ(summary.meshes[0].uvs, 3);
    EXPECT_EQ(summary.meshes[0].faces, 1);
    EXPECT_EQ(summary.meshes[0].corners, 3);
    ASSERT_EQ(summary.materials.size(), 1u);
    EXPECT_EQ(summary.materials[0].diffuse[0], 0.75);
    EXPECT_EQ(summary.materials[0].specular[2], 0.5);
    ASSERT_EQ(summary.materials[0].textures.size(), 1u);
    EXPECT_EQ(summary.materials[0].textures[0].slot, 0);
    EXPECT_EQ(summary.materials[0].textures[0].path, "/images/red.png");
    EXPECT_EQ(summary.faceTotal, 1);

    std::ostringstream out;
    printSceneSummary(summary, out);
    EXPECT_EQ(out.str(), "Scene: 1 meshes, 1 materials, 1 faces\n"
                         "Mesh 1 \"Layer 1\": 3 vertices, 0 normals, 3 UVs, 1 faces, 3 corners\n"
                         "Material \"Red\": diffuse 0.75 0 0, ambient 0 0 0, specular 0 0 0.5\n"
                         "  colour texture (slot 0): /images/red.png\n");
    // Only the scene is freed, yet no descriptor may stay live afterwards, so the nested meshes,
    // materials and maps go with it; a freed scene cannot be summarised.
    d->free(scene);
    EXPECT_FALSE(summarizeScene(scene, summary));
    EXPECT_EQ(DescriptorStore::instance().liveDescriptors(), 0u);
}

TEST(ResultTextTest, NamesTheShellsResults)
{
    EXPECT_STREQ(resultMeaning(-30501), "the file cannot be turned into a scene descriptor");
    EXPECT_STREQ(resultMeaning(-30900), "the host lacks procedures the plug-in needs");
    EXPECT_STREQ(resultMeaning(-128), "cancelled by the user");
    EXPECT_STREQ(resultMeaning(-108), "out of memory");
    EXPECT_STREQ(resultMeaning(-30500), "the plug-in's globals are missing");
    EXPECT_STREQ(resultMeaning(-3), "error reported by the host or the plug-in");
}

TEST_F(HostTest, TerminalUserAnswersTheSizePrompt)
{
    struct Case {
        const char* input;
        bool interactive;
        int16_t result;
        int32_t width, height;
    };
    const Case cases[] = {
        {"640\n480\n", true, 0, 640, 480},
        {"\n300\n", true, 0, 1024, 300},
        {"640\n", true, kUserCancelled, 0, 0},  // input ends before the height
        {"", false, 0, 1024, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::ostringstream out;
        // The lambda captures in and out by reference; both live in this iteration, and
        // prepareAndStart runs within it.
        h().dialogs().setUser(
            [&](ModalDialog& dialog) { runDialogOnTerminal(dialog, in, out, c.interactive); });
        EXPECT_EQ(prepareAndStart(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(h().record().imageWidth32, c.width);
            EXPECT_EQ(h().record().imageHeight32, c.height);
            EXPECT_EQ(h().call(4), 0);
        }
        EXPECT_NE(out.str().find("[VXO Import]"), std::string::npos);
        if (c.interactive) {
            EXPECT_NE(out.str().find("Width [1024]: "), std::string::npos) << out.str();
        }
    }
}

TEST_F(HostTest, TerminalUserShowsTheAboutBoxAndPressesItsButtons)
{
    // The input presses item 1008, then a button that does not exist, then a blank line.
    std::istringstream in("1008\nx\n\n");
    std::ostringstream out;
    h().dialogs().setUser([&](ModalDialog& dialog) { runDialogOnTerminal(dialog, in, out, true); });
    h().showAbout();
    ASSERT_EQ(h().dialogs().runs.size(), 1u);
    EXPECT_EQ(h().dialogs().runs[0].result, -1);  // closed through the module's tracker
    ASSERT_EQ(h().browsed.size(), 1u);
    EXPECT_EQ(h().browsed[0], "http://" + h().dialogs().runs[0].textsShown.at(1008));
    EXPECT_NE(out.str().find("[Veltrix Object Importer]"), std::string::npos);
    EXPECT_NE(out.str().find("Veltrix Object Loader"), std::string::npos);
    EXPECT_NE(out.str().find("No such button: x\n"), std::string::npos);

    std::istringstream none;
    std::ostringstream shown;
    // With no input and no interaction, the box is still shown under its caption and ends with -1.
    h().dialogs().setUser([&](ModalDialog& dialog) { runDialogOnTerminal(dialog, none, shown, false); });
    h().showAbout();
    EXPECT_EQ(h().dialogs().runs.back().result, -1);
    EXPECT_NE(shown.str().find("[Veltrix Object Importer]"), std::string::npos);
}

TEST_F(HostTest, AccessSuiteNamesTheModulesImage)
{
    const void* table = nullptr;
    ASSERT_EQ(h().basicSuite().acquire(kAccessSuite, 3, &table), 0);
    const auto* access = static_cast<const HostAccessSuite*>(table);
    HostAccess reference = nullptr;
    // A plug-in reference the host does not know fails and leaves the reference null.
    EXPECT_NE(access->getPluginAccess(h().pluginRef() + 1, &reference), 0);
    EXPECT_EQ(reference, nullptr);
    ASSERT_EQ(access->getPluginAccess(h().pluginRef(), &reference), 0);
    // Both fields start at 7, so the checks below show that getAccessInfo wrote each of them.
    HostAccessInfo info{7, 7};
    ASSERT_EQ(access->getAccessInfo(reference, &info), 0);
    EXPECT_EQ(info.defaultModule, h().module().instance());
    EXPECT_EQ(info.resourceModule, 0u);
    EXPECT_NE(access->getAccessInfo(nullptr, &info), 0);
    // Releasing the one acquired suite, and acquiring nothing more, is what leaves heldSuites
    // empty at the end.
    h().basicSuite().release(kAccessSuite, 3);

    // Another version, or a suite the host does not have, is not given.
    EXPECT_EQ(h().basicSuite().acquire(kAccessSuite, 2, &table), kSuiteUnavailable);
    EXPECT_EQ(h().basicSuite().acquire("No Such Suite", 1, &table), kSuiteUnavailable);
    EXPECT_TRUE(h().heldSuites.empty());
}
