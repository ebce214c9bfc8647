// Whole read sequences on VXO files, through PluginMain, the import entry and the host stand-in:
// where the scene descriptor goes, which rows are handed over and that nothing is left behind.

#include "tests/host/CommandLine.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/ImportFixtures.h"

#include "host/SceneSummary.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets its own folder holding the triangle file, and the current host's record asks for
// an 800 by 600 document before any read sequence.
struct Import : FolderTest {
    void SetUp() override
    {
        // Must come first: it starts the host with the module loaded and sets the leftover fill,
        // so h() and its record exist before the size is set below.
        FolderTest::SetUp();
        // Named as a user's folder may be: with a space and letters beyond ASCII ("été").
        makeFolder("kxhost import \xC3\xA9t\xC3\xA9 ");
        // The path is folder/triangle.vxo, and place records it so FolderTest::TearDown removes it
        // before removing the folder.
        triangle = write("triangle.vxo", redTriangle());
        // Set on this host's record only; a test that starts a new host through startHost sets its
        // own size again.
        h().record().requestedWidth = 800;
        h().record().requestedHeight = 600;
    }

    // Goes through place, so the file is truncated first and removed at teardown; a second write
    // under the same name replaces the bytes.
    std::string write(const std::string& name, const VXOWriter& writer) { return place(name, writer.data()); }

    // EXPECT rather than ASSERT: a scene that cannot be summarized is reported, and the caller
    // goes on with whatever the summary holds.
    SceneSummary received()
    {
        SceneSummary summary;
        EXPECT_TRUE(summarizeScene(h().receivedScene(), summary));
        return summary;
    }

    std::string triangle;
};

// True only when every byte of the record, padding included, is zero, so any non-zero byte written
// by the module shows up.
bool untouched(const Host3DLayerRecord& layer)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&layer);
    return std::all_of(bytes, bytes + sizeof layer, [](unsigned char b) { return b == 0; });
}

}  // namespace

TEST_F(Import, ThreeDimensionalHostReceivesTheSceneInTheLayerRecord)
{
    ASSERT_EQ(h().readFile(triangle), 0);
    const Host3DLayerRecord& layer = h().layerRecord();
    ASSERT_NE(h().handedOver(), nullptr);
    EXPECT_EQ(layer.sceneDescriptor, h().handedOver());
    EXPECT_EQ(layer.hostWord12, 0);
    EXPECT_EQ(layer.hostWord20, 0);
    EXPECT_EQ(layer.hostFlag1084, 1);
    // With the scene handed over in the layer record, no flat rows are delivered.
    EXPECT_TRUE(h().rows.empty());
    // Read finish gave the handle back, once, and then the empty scripting descriptor.
    EXPECT_EQ(HandleStore::instance().disposeCount(h().handedOver()), 1);
    // The handed-over handle is the only one disposed of through the callback.
    EXPECT_EQ(h().callbackDisposals, std::vector<HostHandle>{h().handedOver()});
    EXPECT_NE(h().descriptorParameters().descriptor, nullptr);

    SceneSummary scene = received();
    // One mesh with 3 vertices, 1 face and 3 corners matches the three points and the single
    // three-corner FACE polygon of redTriangle.
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].vertices, 3);
    EXPECT_EQ(scene.meshes[0].faces, 1);
    EXPECT_EQ(scene.meshes[0].corners, 3);
    EXPECT_EQ(scene.faceTotal, 1);
    ASSERT_GE(scene.materials.size(), 1u);
    EXPECT_EQ(scene.materials[0].name, "Red");
    // Exact equality holds because 0.5, 0.25 and 0.125 are exact both in the four-byte floats
    // written and as doubles.
    EXPECT_EQ(scene.materials[0].diffuse[0], 0.5);
    EXPECT_EQ(scene.materials[0].diffuse[1], 0.25);
    EXPECT_EQ(scene.materials[0].diffuse[2], 0.125);
    // The conversion's suites were held only around it.
    EXPECT_EQ(acquisitions(kHostDescriptorSuiteName), 1);
    EXPECT_EQ(releases(kHostDescriptorSuiteName), 1);
    EXPECT_EQ(acquisitions(kHostListSuiteName), 1);
    EXPECT_EQ(releases(kHostListSuiteName), 1);
    EXPECT_TRUE(h().heldSuites.count(kHandleSuite) == 0);
}

TEST_F(Import, FlatImagePathDeliversOneStripOfRowsFromTheHostBuffer)
{
    struct Case {
        bool layers;
        bool coordinates32;
    };
    // A case that fails ends there, and the next one runs.
    const auto readFlat = [this](const Case& c) {
        h().supports3DLayers = c.layers;
        h().record().flatImageOnly = 1;
        h().record().host32BitCoordinates = c.coordinates32 ? 1 : 0;
        // Cleared per case, so the single disposal checked below belongs to this read.
        h().callbackDisposals.clear();
        ASSERT_EQ(h().readFile(triangle), 0);
        // 1024 rows, each one row high and 1024 columns wide, with row r at byte r times 4096,
        // that is 4 bytes for each of the 1024 columns; row 3 starts at 12288.
        ASSERT_EQ(h().rows.size(), 1024u);
        for (int32_t r = 0; r < 1024; ++r) {
            const RowDelivery& row = h().rows[size_t(r)];
            // host32BitCoordinates decides which rectangle the row carries, so only the matching
            // member is checked.
            if (c.coordinates32) {
                EXPECT_EQ(row.rect32.top, r);
                EXPECT_EQ(row.rect32.left, 0);
                EXPECT_EQ(row.rect32.bottom, r + 1);
                EXPECT_EQ(row.rect32.right, 1024);
            } else {
                EXPECT_EQ(row.rect16.top, r);
                EXPECT_EQ(row.rect16.left, 0);
                EXPECT_EQ(row.rect16.bottom, r + 1);
                EXPECT_EQ(row.rect16.right, 1024);
            }
            EXPECT_NE(row.bufferId, 0);
            EXPECT_EQ(row.offset, ptrdiff_t(r) * 4096);
        }
        EXPECT_EQ(h().liveBuffers(), 0u);
        EXPECT_EQ(h().record().dataPointer, nullptr);
        // The descriptor is given back exactly once: by read finish from the record, else at once.
        ASSERT_EQ(h().callbackDisposals.size(), 1u);
        EXPECT_EQ(HandleStore::instance().disposeCount(h().callbackDisposals[0]), 1);
        // A flat host still gets every row, but a scene reaches the host only when it supports 3D
        // layers.
        EXPECT_EQ(h().receivedScene() != 0, c.layers);
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.layers ? "3D host" : "flat host") + (c.coordinates32 ? ", 32-bit" : ""));
        readFlat(c);
    }
}

TEST_F(Import, RowsComeInStripsThatRestartAtTheBufferStart)
{
    h().record().flatImageOnly = 1;
    // beforeCall runs just before the module is called with a selector, so selectors 1 and 2 have
    // already run when the height becomes 2500.
    h().beforeCall = [this](int16_t selector) {
        if (selector == 3)
            h().record().imageHeight = 2500;
    };
    ASSERT_EQ(h().readFile(triangle), 0);
    ASSERT_EQ(h().rows.size(), 2500u);
    for (int32_t r = 0; r < 2500; ++r) {
        EXPECT_EQ(h().rows[size_t(r)].rect16.top, r);
        // Strips hold 1024 rows and each starts at the buffer's start: row 2048 is at 0 again, and
        // row 2499 is row 451 of the third strip, at 451 times 4096.
        EXPECT_EQ(h().rows[size_t(r)].offset, ptrdiff_t(r % 1024) * 4096);
    }
    EXPECT_EQ(h().rows[2047].offset, 1023 * 4096);
    EXPECT_EQ(h().rows[2048].offset, 0);
    EXPECT_EQ(h().rows[2499].offset, 451 * 4096);
}

TEST_F(Import, TheLastRowsAnswerIsTheResult)
{
    h().record().flatImageOnly = 1;
    // Every row's advance answers -5; the read still offers all rows and returns the last answer.
    h().advanceStateResult = -5;
    EXPECT_EQ(h().readFile(triangle), -5);
    // Every row was still offered, and the buffer and the descriptor were given back.
    EXPECT_EQ(h().rows.size(), 1024u);
    EXPECT_EQ(h().liveBuffers(), 0u);
}

TEST_F(Import, NoRowsFromAnAddressTheModuleDoesNotHold)
{
    struct Case {
        const char* what;
        bool flat;
        bool locksFail;
    };
    // First case: a non-flat read on a host without 3D layers, so neither a record nor a buffer
    // takes the data; second: a flat read whose buffer cannot be locked.
    const Case cases[] = {{"no record, no buffer", false, false}, {"buffer lock failed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h().supports3DLayers = false;
        h().record().flatImageOnly = c.flat ? 1 : 0;
        h().bufferLocksFail = c.locksFail;
        h().callbackDisposals.clear();
        EXPECT_EQ(h().readFile(triangle), 0);
        EXPECT_TRUE(h().rows.empty());
        // Nobody took the descriptor: read continue gave it back at once.
        EXPECT_EQ(h().callbackDisposals.size(), 1u);
        // Stops the case before callbackDisposals[0] is read when the vector holds no element.
        if (h().callbackDisposals.size() != 1u)
            continue;
        EXPECT_EQ(HandleStore::instance().disposeCount(h().callbackDisposals[0]), 1);
        EXPECT_EQ(h().liveBuffers(), 0u);
    }
}

TEST_F(Import, FilesThatGiveNoSceneDescriptorFailWithNothingLeft)
{
    std::string empty = write("empty.vxo", VXOWriter());
    std::string other = write("other.vxo", otherForm());
    std::string faceless = write("faceless.vxo", secondLayerWithoutFaces());
    // A missing file, the folder itself, an empty file, a FORM of another type and a file whose
    // second layer has no polygon; each is read both as a 3D read and as a flat read.
    for (const std::string& path : {folder + "/missing.vxo", folder, empty, other, faceless}) {
        for (bool flat : {false, true}) {
            SCOPED_TRACE(path + (flat ? " (flat)" : ""));
            h().record().flatImageOnly = flat ? 1 : 0;
            h().callbackDisposals.clear();
            EXPECT_EQ(h().readFile(path), kNoSceneDescriptor);
            EXPECT_TRUE(untouched(h().layerRecord()));
            EXPECT_TRUE(h().rows.empty());
            // No descriptor was made, so nothing is disposed of through the callback.
            EXPECT_TRUE(h().callbackDisposals.empty());
            EXPECT_EQ(h().receivedScene(), 0u);
            // Read finish still ran: the buffer is back.
            EXPECT_EQ(h().liveBuffers(), 0u);
            // One host handle stays live after a failed read, and one more while the scripting
            // parameters hold a descriptor.
            EXPECT_EQ(HandleStore::instance().liveCount(),
                      size_t(h().descriptorParameters().descriptor ? 2 : 1));
            EXPECT_EQ(DescriptorStore::instance().liveDescriptors(), 0u);
        }
    }
}

TEST_F(Import, WithoutTheDescriptorSuitesNoSceneIsMade)
{
    for (const char* name : {kHostDescriptorSuiteName, kHostListSuiteName}) {
        SCOPED_TRACE(name);
        // A fresh host per case keeps the previous refusal from carrying over; it also has a fresh
        // record, hence the 64 by 64 size.
        if (!startHost())
            continue;
        h().record().requestedWidth = 64;
        h().record().requestedHeight = 64;
        h().refuseSuite(name);
        EXPECT_EQ(h().readFile(triangle), kNoSceneDescriptor);
        EXPECT_TRUE(h().heldSuites.empty());
    }
}

TEST_F(Import, TheWholePathReachesTheImportWhateverItsLength)
{
    // Longer than the 2048 units of the plug-in's path buffer, and a folder beyond Latin-1.
    std::string longPath = folder;
    // Each "/." names the same folder again, so the path still leads to the file: from a
    // 60-character folder, 1270 pairs reach 2600 characters.
    while (longPath.size() < 2600)
        longPath += "/.";
    longPath += "/triangle.vxo";
    ASSERT_EQ(h().readFile(longPath), 0);
    EXPECT_EQ(received().faceTotal, 1);

    std::string greek = folder + "/\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";  // Ωμέγα
    ASSERT_EQ(mkdir(greek.c_str(), 0700), 0);
    std::string inside = greek + "/triangle.vxo";
    // Saved directly rather than through place, so the test removes the file and the subfolder
    // itself; the folder's own rmdir at teardown fails while anything is left inside it.
    ASSERT_TRUE(redTriangle().save(inside));
    EXPECT_EQ(h().readFile(inside), 0);
    EXPECT_EQ(received().faceTotal, 1);
    std::remove(inside.c_str());
    rmdir(greek.c_str());
}

TEST_F(Import, ImportsInARowLeaveNothingBehind)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(h().readFile(triangle), 0);
    h().unloadModule();
    // moduleGone after three reads in a row shows that no read kept the module loaded.
    EXPECT_TRUE(h().moduleGone());
}

TEST_F(Import, CommandLineHostPrintsWhatTheHostReceived)
{
    // Runs the command-line host as a process of its own and checks only its exit status and
    // printed text.
    ProgramRun run = kxhost({"--size", "800x600", triangle});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Document: 800 x 600 pixels")) << run.output;
    EXPECT_TRUE(contains(run.output, "Scene: 1 meshes")) << run.output;
    EXPECT_TRUE(contains(run.output, ": 3 vertices, ")) << run.output;
    EXPECT_TRUE(contains(run.output, "Material \"Red\": diffuse 0.5 0.25 0.125")) << run.output;

    // Without a size and without a terminal the prompt's defaults are taken.
    run = kxhost({triangle});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Document: 1024 x 1024 pixels")) << run.output;

    run = kxhost({"--json", triangle});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "\"mshl\"")) << run.output;
    EXPECT_TRUE(contains(run.output, "\"plyc\": 1")) << run.output;

    run = kxhost({"--flat", triangle});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Rows handed over: 1024")) << run.output;

    // Neither flat nor 3D: the host reports that no layer was handed over, and the run still exits
    // with 0.
    run = kxhost({"--no-3d", "--size", "10x10", triangle});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "No 3D layer was handed over.")) << run.output;
}

TEST_F(Import, CommandLineHostReportsAFailedImport)
{
    ProgramRun run = kxhost({"--size", "800x600", write("other.vxo", otherForm())});
    EXPECT_EQ(run.status, 1) << run.output;
    // -30501 is kNoSceneDescriptor, the result the in-process tests expect for this file.
    EXPECT_TRUE(contains(run.output, "result -30501 (the file cannot be turned into a scene descriptor)"))
        << run.output;
}

TEST_F(Import, TheSampleFilePassesThroughWhole)
{
    ASSERT_EQ(h().readFile(std::string(SAMPLE_PATH)), 0);
    SceneSummary scene = received();
    ASSERT_EQ(scene.meshes.size(), 2u);
    // Summed over the meshes so that faceTotal can be checked against the per-mesh counts.
    int64_t faces = 0;
    for (const MeshSummary& mesh : scene.meshes) {
        EXPECT_GT(mesh.vertices, 0);
        EXPECT_EQ(mesh.normals, mesh.corners);  // one normal per corner
        faces += mesh.faces;
    }
    EXPECT_EQ(scene.faceTotal, faces);
    ASSERT_FALSE(scene.materials.empty());
    // The sample's material list ends with the material of this name.
    EXPECT_EQ(scene.materials.back().name, "__KX__Default_missing");
    bool textured = false;
    for (const MaterialSummary& material : scene.materials)
        for (const TextureSummary& texture : material.textures)
            textured = textured || contains(texture.path, "sample_checker.tga");
    EXPECT_TRUE(textured);
}

TEST(CommandLineHost, ImportsTheSampleFileAndPrintsItsMeshesAndMaterials)
{
    ProgramRun run = kxhost({SAMPLE_PATH});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Scene: 2 meshes, ")) << run.output;
    EXPECT_TRUE(contains(run.output, "\nMesh 1: ")) << run.output;
    EXPECT_TRUE(contains(run.output, "\nMesh 2: ")) << run.output;
    EXPECT_TRUE(contains(run.output, "\nMaterial \"__KX__Default_missing\": diffuse ")) << run.output;
    EXPECT_TRUE(contains(run.output, "colour texture (slot 0): ")) << run.output;
    EXPECT_TRUE(contains(run.output, "sample_checker.tga\n")) << run.output;
}
