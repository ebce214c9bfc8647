// Object files: geometry, faces, materials, libraries, and every failure.

#include "tests/obj/OBJFixtures.h"

#include <cmath>
#include <vector>

namespace {

// Copies count entries from a raw index array into a vector, so a whole corner list compares and
// prints in one EXPECT_EQ. count must not exceed the array's length.
std::vector<int32_t> indices(const int32_t* array, int32_t count)
{
    return std::vector<int32_t>(array, array + count);
}

TEST(LoadOBJ, VerticesNormalsAndUVs)
{
    struct Case {
        const char* line;
        // The vector expected after the axis swap, for both the vertex and the normal.
        Vector3D stored;
    };
    // (x, y, z) is stored as (x, -z, y); missing and unreadable numbers are 0.
    const Case cases[] = {
        {"v 1 2 3", {1, -3, 2}},
        {"v 1 2", {1, 0, 2}},
        {"v", {0, 0, 0}},
        {"v 1 2 3 4", {1, -3, 2}},
        {"v\t1.5   -2.25\t3e2", {1.5, -300, -2.25}},
        {"v 1 abc 3", {1, -3, 0}},
        {"v nan 2 inf", {0, 0, 2}},
        {"v 1e999 2 3", {0, -3, 2}},
    };
    // A case that fails ends there, and the next one runs.
    const auto check = [&](const Case& c) {
        TextFolder folder;
        std::string text = c.line;
        text += "\n";
        // The same numbers as a normal.
        text += "v" + std::string(c.line).replace(0, 1, "n") + "\n";
        // The replace turns "v 1 2 3" into "n 1 2 3", and the leading "v" makes it "vn 1 2 3".
        // Vertex and normal therefore parse the same numbers. As one example, tab-separated 1.5,
        // -2.25, 3e2 is stored as (1.5, -300, -2.25).
        LoadedOBJ loaded = loadOBJText(folder, text);
        ASSERT_EQ(loaded.result, 1);
        const Mesh3D* mesh = loaded.scene->meshes;
        // A lone v line is enough to give the scene one mesh; no o or g line is needed.
        ASSERT_EQ(mesh->vertexCount, 1);
        ASSERT_EQ(mesh->normalCount, 1);
        // Normals take the same axis swap as vertices, so one expected vector serves both.
        for (const Vector3D& v : {mesh->vertices[0], mesh->normals[0]}) {
            EXPECT_EQ(v.x, c.stored.x);
            EXPECT_EQ(v.y, c.stored.y);
            EXPECT_EQ(v.z, c.stored.z);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        check(c);
    }

    TextFolder folder;
    // Per these cases, vt reads two numbers: a missing v is 0, a third number is ignored and an
    // unreadable u is 0.
    LoadedOBJ loaded = loadOBJText(folder, "vt 0.25 0.75\nvt 0.5\nvt 0.1 0.2 0.3\nvt x 0.4\n");
    ASSERT_EQ(loaded.result, 1);
    const Mesh3D* mesh = loaded.scene->meshes;
    ASSERT_EQ(mesh->uvCount, 4);
    const TexCoord2D expected[] = {{0.25, 0.75}, {0.5, 0}, {0.1, 0.2}, {0, 0.4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh->uvs[i].u, expected[i].u) << i;
        EXPECT_EQ(mesh->uvs[i].v, expected[i].v) << i;
    }
}

TEST(LoadOBJ, OneMeshAndTheDefaultMaterial)
{
    TextFolder folder;
    // CRLF ends, a comment, a blank line, and o, g, s and vp lines are all accepted. None of them
    // starts a second mesh or fails the load.
    std::string text = "# a comment\r\n\r\no cube\r\ng side\r\ns 1\r\nvp 1 2\r\n";
    for (int i = 0; i < 20; ++i)
        text += "  v " + std::to_string(i) + " 0 0  \r\n";
    // The face has no usemtl before it, so it uses material 0, the default.
    text += "f 1 2 3\r\n";
    LoadedOBJ loaded = loadOBJText(folder, text);
    ASSERT_EQ(loaded.result, 1);
    const Scene3D* scene = loaded.scene.get();
    ASSERT_EQ(meshCount(scene), 1);
    ASSERT_EQ(materialCount(scene), 1);
    const Material3D* fallback = scene->materials;
    // The default material exists even though the file names no material. Its diffuse is pure
    // white, unlike the 192/255 of a new material.
    EXPECT_STREQ(fallback->name, "__KX_EX7_3D_Default");
    EXPECT_EQ(fallback->diffuseRed, 1.0);
    EXPECT_EQ(fallback->diffuseGreen, 1.0);
    EXPECT_EQ(fallback->diffuseBlue, 1.0);
    EXPECT_EQ(fallback->specularRed, 192.0 / 255.0);

    const Mesh3D* mesh = scene->meshes;
    ASSERT_EQ(mesh->vertexCount, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(mesh->vertices[i].x, i);
    EXPECT_EQ(mesh->faceCount, 1);
    EXPECT_EQ(mesh->normalCount, 0);
    EXPECT_EQ(mesh->uvCount, 0);
    // hsmt is set here because the file has no normals, as the next test shows.
    EXPECT_TRUE(mesh->hsmt);
    EXPECT_EQ(mesh->shadow, 1);
}

TEST(LoadOBJ, SmoothingFlagOnlyWithoutNormals)
{
    TextFolder folder;
    LoadedOBJ without = loadOBJText(folder, "v 0 0 0\n");
    ASSERT_EQ(without.result, 1);
    EXPECT_TRUE(without.scene->meshes->hsmt);
    // One vn anywhere clears hsmt, even after the face and before the last vertex, so the flag
    // follows the final normal count and not line order.
    LoadedOBJ with = loadOBJText(folder, "v 0 0 0\nf 1 1 1\nvn 0 1 0\nv 1 1 1\n");
    ASSERT_EQ(with.result, 1);
    EXPECT_FALSE(with.scene->meshes->hsmt);
}

TEST(LoadOBJ, FaceCorners)
{
    struct Case {
        const char* line;
        // Indices are zero-based. In the uv and normal lists, 0 stands both for "first element"
        // and for "absent".
        std::vector<int32_t> vertex, uv, normal;
    };
    // From these cases, faceData supplies 3 vertices, 6 UVs and 9 normals. Negative indices count
    // back from the end, so -1 is the last. A corner with an empty vertex piece gets vertex 0 and
    // loses its uv and normal. Trailing junk after a number is ignored, so 3y is UV 2. A bare f
    // gives a face with no corners.
    const Case cases[] = {
        {"f 1 2 3", {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
        {"f 1/4/7 2/5/8 3/6/9", {0, 1, 2}, {3, 4, 5}, {6, 7, 8}},
        {"f 1//7 2//8 3//9", {0, 1, 2}, {0, 0, 0}, {6, 7, 8}},
        {"f 1/4 2/5 3/6", {0, 1, 2}, {3, 4, 5}, {0, 0, 0}},
        {"f /2/3 2 3", {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
        {"f -1 -2 -3", {2, 1, 0}, {0, 0, 0}, {0, 0, 0}},
        {"f 1/-1/-1 2/-6/-9 3", {0, 1, 2}, {5, 0, 0}, {8, 0, 0}},
        {"f 1x 2/3y 3", {0, 1, 2}, {0, 2, 0}, {0, 0, 0}},
        {"f\t1  2 \t3", {0, 1, 2}, {0, 0, 0}, {0, 0, 0}},
        {"f 1 2 3 3 2 1", {0, 1, 2, 2, 1, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {"f 1/1/1 2/2/2 3/3/3 1/4/4 2/5/5", {0, 1, 2, 0, 1}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
        {"f", {}, {}, {}},
        {"f 2", {1}, {0}, {0}},
    };
    // A case that fails ends there, and the next one runs.
    const auto check = [&](const Case& c) {
        TextFolder folder;
        // faceData's elements come before the face line, so every index refers to data already
        // read.
        LoadedOBJ loaded = loadOBJText(folder, faceData() + c.line + "\n");
        ASSERT_EQ(loaded.result, 1);
        const Mesh3D* mesh = loaded.scene->meshes;
        ASSERT_EQ(mesh->faceCount, 1);
        const Face3D& face = mesh->faces[0];
        const int32_t n = int32_t(c.vertex.size());
        ASSERT_EQ(face.cornerCount, n);
        EXPECT_EQ(indices(face.vertexIndices, n), c.vertex);
        EXPECT_EQ(indices(face.uvIndices, n), c.uv);
        EXPECT_EQ(indices(face.normalIndices, n), c.normal);
        // auxIndices stay 0 and tags are 0 and 1 on every face these cases make.
        EXPECT_EQ(indices(face.auxIndices, n), std::vector<int32_t>(c.vertex.size(), 0));
        EXPECT_EQ(face.tag0, 0);
        EXPECT_EQ(face.tag1, 1);
        EXPECT_EQ(face.materialIndex, 0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        check(c);
    }
}

TEST(LoadOBJ, LongFaceKeepsEveryCorner)
{
    TextFolder folder;
    std::string line = "f";
    // The UV index cycles through 6 while the vertex cycles through 3, so the two are checked
    // independently. For example, corner 4 is "2/5", giving vertex 1 and UV 4.
    for (int i = 0; i < 3000; ++i)
        line += " " + std::to_string(i % 3 + 1) + "/" + std::to_string(i % 6 + 1);
    LoadedOBJ loaded = loadOBJText(folder, faceData() + line + "\nf 1 2 3\n");
    ASSERT_EQ(loaded.result, 1);
    const Mesh3D* mesh = loaded.scene->meshes;
    ASSERT_EQ(mesh->faceCount, 2);
    const Face3D& face = mesh->faces[0];
    ASSERT_EQ(face.cornerCount, 3000);
    for (int i = 0; i < 3000; ++i) {
        // ASSERT stops at the first bad corner instead of reporting up to 3000 failures.
        ASSERT_EQ(face.vertexIndices[i], i % 3) << i;
        ASSERT_EQ(face.uvIndices[i], i % 6) << i;
        ASSERT_EQ(face.normalIndices[i], 0) << i;
        ASSERT_EQ(face.auxIndices[i], 0) << i;
    }
    // The short face after the long one is read whole, so the long line did not disturb the next.
    EXPECT_EQ(mesh->faces[1].cornerCount, 3);
}

// A face that names an element the file does not have (so far), or an index
// that is no number, ends the load; the scene is released and the context
// no longer points to it.
TEST(LoadOBJ, FaceIndexOutsideTheDataFails)
{
    // Each line names vertex 4 of 3, index 0, a count back past the start, UV 7 of 6, UV 0, normal
    // 10 of 9, normal -10 of 9, a letter, or a number outside int32 (2147483648 is one past the
    // largest).
    const char* lines[] = {
        "f 1 2 4",       "f 0 1 2", "f -4 1 2",  "f 1/7 2 3",         "f 1/0 2 3",        "f 1//10 2 3",
        "f 1/2/-10 2 3", "f a 2 3", "f 1/x 2 3", "f 1 2 99999999999", "f 1 2 2147483648", "f 1 2 -2147483649",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        TextFolder folder;
        // A valid face comes before the bad one and a vertex after it. The earlier face does not
        // save the load, and the later vertex does not count for the check.
        LoadedOBJ loaded = loadOBJText(folder, faceData() + "f 1 2 3\n" + line + "\nv 0 0 0\n");
        EXPECT_EQ(loaded.result, 0);
        // A null ScenePtr means loadOBJ freed the scene and cleared context.scene.
        EXPECT_EQ(loaded.scene, nullptr);
    }

    struct Case {
        const char* what;
        const char* text;
    };
    // Indices are checked against the elements read so far, so data that arrives after the face
    // does not help.
    const Case early[] = {
        {"face before its vertices", "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"},
        {"corner without vertex piece and no vertex", "f /1/1\n"},
        {"UV before any texture coordinate", "v 0 0 0\nf 1/1\nvt 0 0\n"},
        {"normal before any normal", "v 0 0 0\nf 1//1\nvn 0 0 1\n"},
    };
    for (const Case& c : early) {
        SCOPED_TRACE(c.what);
        TextFolder folder;
        LoadedOBJ loaded = loadOBJText(folder, c.text);
        EXPECT_EQ(loaded.result, 0);
        EXPECT_EQ(loaded.scene, nullptr);
    }
}

TEST(LoadOBJ, UsemtlSetsTheFaceMaterial)
{
    TextFolder folder;
    // The first face precedes any usemtl. Naming red again reuses it, and a bare usemtl makes a
    // material with an empty name.
    const std::string text = faceData() + "f 1 2 3\n"
                                          "usemtl red\nf 1 2 3\nf 1 2 3\n"
                                          "usemtl blue\nf 1 2 3\n"
                                          "usemtl red\nf 1 2 3\n"
                                          "usemtl\nf 1 2 3\n";
    LoadedOBJ loaded = loadOBJText(folder, text);
    ASSERT_EQ(loaded.result, 1);
    const Scene3D* scene = loaded.scene.get();
    ASSERT_EQ(materialCount(scene), 4);
    // Materials are numbered in creation order, with the default first.
    const char* names[] = {"__KX_EX7_3D_Default", "red", "blue", ""};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(materialAtIndex(loaded.scene.get(), i)->name, names[i]);
    // A material no library defined has the defaults of a new material.
    const Material3D* red = materialAtIndex(loaded.scene.get(), 1);
    // Without a library, red has a new material's defaults: diffuse 192/255, shading 4 and map
    // flag 16.
    EXPECT_EQ(red->diffuseRed, 192.0 / 255.0);
    EXPECT_EQ(red->shading, 4);
    EXPECT_EQ(red->maps[0].flag, 16);

    const Mesh3D* mesh = scene->meshes;
    // Face by face: default, red, red, blue, red, the unnamed material.
    const int32_t expected[] = {0, 1, 1, 2, 1, 3};
    ASSERT_EQ(mesh->faceCount, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mesh->faces[i].materialIndex, expected[i]) << i;
}

TEST(LoadOBJ, LongMaterialNamesAreCutAlike)
{
    TextFolder folder;
    // Names keep 79 characters. otherTail matches longName in those 79, so both usemtl lines and
    // the library's newmtl land on one record.
    const std::string longName(100, 'm');
    const std::string otherTail = longName.substr(0, 79) + "different tail";
    folder.write("lib.mtl", "newmtl " + longName + "\nKd 0.5 0.5 0.5\n");
    LoadedOBJ loaded = loadOBJText(folder, faceData() + "mtllib lib.mtl\nusemtl " + longName +
                                               "\nf 1 2 3\nusemtl " + otherTail + "\nf 1 2 3\n");
    ASSERT_EQ(loaded.result, 1);
    // Two materials: the default and the one cut name.
    ASSERT_EQ(materialCount(loaded.scene.get()), 2);
    const Material3D* m = materialAtIndex(loaded.scene.get(), 1);
    EXPECT_EQ(std::string(m->name), longName.substr(0, 79));
    // The library's newmtl name was cut the same way, so its Kd reached the record usemtl made.
    EXPECT_EQ(m->diffuseRed, 0.5);
    EXPECT_EQ(loaded.scene->meshes->faces[0].materialIndex, 1);
    EXPECT_EQ(loaded.scene->meshes->faces[1].materialIndex, 1);
}

TEST(LoadOBJ, LibraryReadAtItsLine)
{
    TextFolder folder;
    folder.write("lib.mtl", "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\n");
    const std::string text = faceData() + "usemtl red\nf 1 2 3\n"
                                          "mtllib lib.mtl\n"
                                          "usemtl green\nf 1 2 3\n"
                                          "usemtl red\nf 1 2 3\n";
    LoadedOBJ loaded = loadOBJText(folder, text);
    ASSERT_EQ(loaded.result, 1);
    Scene3D* scene = loaded.scene.get();
    // "red" was made by its first use; the library filled the same record.
    ASSERT_EQ(materialCount(scene), 3);
    // Red is index 1 because its usemtl came before the library. Green, first seen in the library,
    // is 2.
    const Material3D* red = materialAtIndex(scene, 1);
    const Material3D* green = materialAtIndex(scene, 2);
    EXPECT_STREQ(red->name, "red");
    EXPECT_EQ(red->diffuseRed, 1.0);
    EXPECT_EQ(red->diffuseGreen, 0.0);
    EXPECT_STREQ(green->name, "green");
    EXPECT_EQ(green->diffuseGreen, 1.0);
    const int32_t expected[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scene->meshes->faces[i].materialIndex, expected[i]) << i;
}

// A library named again leaves its materials as its last reading does, also after another library
// has rewritten them in between.
TEST(LoadOBJ, LibrariesNamedAgain)
{
    struct Case {
        const char* what;
        std::string lines;  // of the object file
        double mRed, nRed;  // diffuse red of materials m and n; -1 when absent
        double mShininess2;
    };
    // The shininess2 value that Ns 100 gives, as in the MTL tests.
    const double ns = std::log(100.0) * 0.1;
    // Fifty readings of one library must not add materials: the count check below stays at 2.
    std::string manyTimes;
    for (int i = 0; i < 50; ++i)
        manyTimes += "mtllib a.mtl\nusemtl m\nf 1 2 3\n";
    // b.mtl rewrites m's Kd to 0.25, and a later a.mtl restores 0.5. c.mtl touches only n. In
    // d.mtl, illum 1 zeroes shininess2 and blocks the Ns 50 after it, whatever was read before.
    const Case cases[] = {
        {"once", "mtllib a.mtl\n", 0.5, -1, ns},
        {"many times", manyTimes, 0.5, -1, ns},
        {"another library rewrites its material", "mtllib a.mtl\nmtllib b.mtl\n", 0.25, 0.75, ns},
        {"and it is named again", "mtllib a.mtl\nmtllib b.mtl\nmtllib a.mtl\n", 0.5, 0.75, ns},
        {"twice in between", "mtllib a.mtl\nmtllib b.mtl\nmtllib a.mtl\nmtllib b.mtl\nmtllib a.mtl\n", 0.5,
         0.75, ns},
        {"another library on other materials", "mtllib a.mtl\nmtllib c.mtl\nmtllib a.mtl\n", 0.5, 0.125, ns},
        {"strength voided by illum 1", "mtllib d.mtl\nmtllib d.mtl\nmtllib d.mtl\n", 0.5, -1, 0.0},
        {"voided, then rewritten", "mtllib d.mtl\nmtllib a.mtl\nmtllib d.mtl\n", 0.5, -1, 0.0},
    };
    // A case that fails ends there, and the next one runs.
    const auto check = [&](const Case& c) {
        TextFolder folder;
        // The libraries are rewritten per case, so every case reads the same four files.
        folder.write("a.mtl", "newmtl m\nKd 0.5 0 0\nNs 100\n");
        folder.write("b.mtl", "newmtl n\nKd 0.75 0 0\nnewmtl m\nKd 0.25 0 0\n");
        folder.write("c.mtl", "newmtl n\nKd 0.125 0 0\n");
        folder.write("d.mtl", "newmtl m\nNs 100\nKd 0.5 0 0\nillum 1\nNs 50\n");
        LoadedOBJ loaded = loadOBJText(folder, faceData() + c.lines);
        ASSERT_EQ(loaded.result, 1);
        const Material3D* m = findByName(loaded.scene->materials, "m");
        const Material3D* n = findByName(loaded.scene->materials, "n");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->diffuseRed, c.mRed);
        EXPECT_EQ(m->shininess2, c.mShininess2);
        EXPECT_EQ(n ? n->diffuseRed : -1.0, c.nRed);
        // The material count is the default plus m, plus n when a library defined it.
        EXPECT_EQ(materialCount(loaded.scene.get()), n ? 3 : 2);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check(c);
    }
}

// Which library an "mtllib" line opens: the name in the object's folder.
TEST(LoadOBJ, LibraryPath)
{
    struct Case {
        const char* what;
        QString objectName;
        QString libraryFile;  // written into the folder
        std::string mtllib;   // the line
        bool read;
    };
    const std::string longName(2100, 'n');
    // The library is looked up beside the object, with a backslash also ending the folder part.
    // Each byte of the mtllib line becomes one character, which must match the file written from
    // UTF-8. Only the first name is used. A missing file, no name or a 2100-character name reads
    // nothing.
    const Case cases[] = {
        {"object's folder", "model.obj", "lib.mtl", "mtllib lib.mtl", true},
        {"backslash ends the folder too", "sub\\model.obj", "sub\\lib.mtl", "mtllib lib.mtl", true},
        {"sub-folder named in the line", "model.obj", "lib.mtl", "mtllib ./lib.mtl", true},
        {"byte above 0x7F is one unit", "model.obj", QString::fromUtf8("lib\xC3\xA9.mtl"),
         "mtllib lib\xE9.mtl", true},
        {"only the first name", "model.obj", "lib.mtl", "mtllib lib.mtl other.mtl", true},
        {"missing library", "model.obj", "other.mtl", "mtllib lib.mtl", false},
        {"no name", "model.obj", "lib.mtl", "mtllib", false},
        {"path too long", "model.obj", "lib.mtl", "mtllib " + longName, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextFolder folder;
        // Every case writes the same library, so only the path it is looked up by differs.
        folder.write(c.libraryFile, "newmtl lib\nKd 0.5 0.25 0\n");
        LoadedOBJ loaded = loadOBJText(folder, c.mtllib + "\nv 0 0 0\n", c.objectName);
        // The result is 1 even when the library is not read, so an unreadable library does not
        // fail the load.
        EXPECT_EQ(loaded.result, 1);
        if (loaded.result != 1)
            continue;
        const Material3D* lib = findByName(loaded.scene->materials, "lib");
        EXPECT_EQ(lib != nullptr, c.read);
        if (lib) {
            EXPECT_EQ(lib->diffuseGreen, 0.25);
        }
        // The vertex after the mtllib line is still read in every case.
        EXPECT_EQ(loaded.scene->meshes->vertexCount, 1);
    }
}

TEST(LoadOBJ, PathWithoutFolderOpensInTheCurrentFolder)
{
    TextFolder folder;
    folder.write("lib.mtl", "newmtl lib\n");
    folder.write("model.obj", "mtllib lib.mtl\nv 0 0 0\n");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path(".")));
    LoadedOBJ loaded = loadOBJPath(u"model.obj");
    // The previous folder is restored before the ASSERT, so a failed load cannot leave the process
    // in the temporary folder.
    QDir::setCurrent(previous);
    ASSERT_EQ(loaded.result, 1);
    EXPECT_NE(findByName(loaded.scene->materials, "lib"), nullptr);
}

TEST(LoadOBJ, PathBeyondLatin1)
{
    TextFolder folder;
    // A folder name outside Latin-1, so the object path cannot be narrowed byte for byte and the
    // library beside it must still be found.
    const QString sub = QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E");
    ASSERT_TRUE(QDir(folder.path(".")).mkdir(sub));
    folder.write(sub + "/lib.mtl", "newmtl lib\n");
    LoadedOBJ loaded = loadOBJText(folder, "mtllib lib.mtl\nv 1 2 3\n", sub + "/model.obj");
    ASSERT_EQ(loaded.result, 1);
    EXPECT_EQ(loaded.scene->meshes->vertexCount, 1);
    EXPECT_NE(findByName(loaded.scene->materials, "lib"), nullptr);
}

// A file that cannot be opened or read gives 0 and leaves the scene with the
// default material and the empty mesh.
TEST(LoadOBJ, FileThatCannotBeRead)
{
    TextFolder folder;
    const std::u16string missing = folder.path16("missing.obj");
    const std::u16string directory = folder.path16(".");
    std::u16string tooLong = folder.path16("model.obj");
    // Inserts a 2100-character folder before "model.obj" (9 characters). The path is too long for
    // the loader's buffer and does not exist.
    tooLong.insert(tooLong.size() - 9, std::u16string(2100, u'd') + u"/");
    struct Case {
        const char* what;
        const char16_t* path;
    };
    const Case cases[] = {
        {"null path", nullptr},
        {"empty path", u""},
        {"missing file", missing.c_str()},
        {"folder", directory.c_str()},
        {"path too long for the buffer", tooLong.c_str()},
#ifndef _WIN32
        {"device that never ends", u"/dev/zero"},
#endif
    };
    // A case that fails ends there, and the next one runs.
    const auto check = [&](const Case& c) {
        LoadedOBJ loaded = loadOBJPath(c.path);
        EXPECT_EQ(loaded.result, 0);
        // Unlike a bad face, an unreadable file keeps the scene, so it is checked as non-null.
        ASSERT_NE(loaded.scene, nullptr);
        ASSERT_EQ(materialCount(loaded.scene.get()), 1);
        EXPECT_STREQ(loaded.scene->materials->name, "__KX_EX7_3D_Default");
        ASSERT_EQ(meshCount(loaded.scene.get()), 1);
        EXPECT_EQ(loaded.scene->meshes->vertexCount, 0);
        EXPECT_EQ(loaded.scene->meshes->faceCount, 0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check(c);
    }

    // With a null scene, and then a null context, loadOBJ gives 0.
    OBJLoadContext noScene{nullptr, missing.c_str()};
    EXPECT_EQ(loadOBJ(&noScene), 0);
    EXPECT_EQ(loadOBJ(nullptr), 0);
}

TEST(LoadOBJ, OverlongLineReadAsSeveral)
{
    TextFolder folder;
    // The cut falls in the spaces: the first part is a vertex of two numbers,
    // the rest a line with the keyword "3".
    const std::string text = "v 1 2" + std::string(kOBJLineSize, ' ') + "3\n# " +
                             std::string(2 * kOBJLineSize, 'x') + "\nv 4 5 6\n";
    LoadedOBJ loaded = loadOBJText(folder, text);
    ASSERT_EQ(loaded.result, 1);
    const Mesh3D* mesh = loaded.scene->meshes;
    // Two vertices show that neither the "3" piece nor the comment pieces made one.
    ASSERT_EQ(mesh->vertexCount, 2);
    EXPECT_EQ(mesh->vertices[0].x, 1.0);
    // The first part has only x and y, so z is missing and the stored y, minus z, is 0.
    EXPECT_EQ(mesh->vertices[0].y, 0.0);
    EXPECT_EQ(mesh->vertices[0].z, 2.0);
    EXPECT_EQ(mesh->vertices[1].x, 4.0);
}

struct LoadOBJMemory : AllocInjectionReset {
    // loadOBJ with allocations after the first passCount failing failCount times.
    LoadedOBJ loadFailing(const std::u16string& path, int passCount, int failCount)
    {
        // The scene is made before injection, so its allocations are not counted.
        Scene3D* scene = newScene();
        EXPECT_NE(scene, nullptr);
        OBJLoadContext context{scene, path.c_str()};
        injectAllocFailures(passCount, failCount);
        const int32_t result = loadOBJ(&context);
        // Injection is turned off before returning, so the checks and ScenePtr's release allocate
        // normally.
        injectAllocFailures(0, 0);
        return {result, ScenePtr(context.scene)};
    }
};

// Memory runs out at each allocation in turn: the load ends with 0 and the
// scene released, nothing leaking, until every allocation is had. A single
// refused allocation may also be survived: a growing array gets by with
// fewer elements, and a library material that cannot be made only loses
// its lines.
TEST_F(LoadOBJMemory, EveryAllocationFailure)
{
    TextFolder folder;
    folder.write("lib.mtl", "newmtl red\nKd 1 0 0\n");
    // Ten each of v, vt and vn, and ten six-corner faces switching between m0 and m1, plus a
    // library, exercise array growth, material creation and the library read.
    std::string text = "mtllib lib.mtl\n";
    for (int i = 0; i < 10; ++i)
        text += "v " + std::to_string(i) + " 0 0\nvt 0 0\nvn 0 1 0\n";
    for (int i = 0; i < 10; ++i)
        text += "usemtl m" + std::to_string(i % 2) + "\nf 1/1/1 2/2/2 3/3/3 4/4/4 5/5/5 6/6/6\n";
    folder.write("model.obj", text);
    const std::u16string path = folder.path16("model.obj");

    int allocations = 0;
    // With 1 << 30 failures, every allocation after the first `allocations` fails. The loop ends
    // at the first count that lets the whole load succeed.
    for (;; ++allocations) {
        // Caps the search so a load that never succeeds cannot loop forever.
        ASSERT_LT(allocations, 500);
        LoadedOBJ loaded = loadFailing(path, allocations, 1 << 30);
        if (loaded.result == 1) {
            // Four materials: the default, red from the library, m0 and m1.
            EXPECT_EQ(materialCount(loaded.scene.get()), 4);
            EXPECT_EQ(loaded.scene->meshes->faceCount, 10);
            break;
        }
        EXPECT_EQ(loaded.scene, nullptr) << allocations;
    }
    // More than 50 allocations shows the search covered many failure points.
    EXPECT_GT(allocations, 50);

    int survived = 0;
    // Now each allocation fails alone, once.
    for (int pass = 0; pass < allocations; ++pass) {
        SCOPED_TRACE(pass);
        LoadedOBJ loaded = loadFailing(path, pass, 1);
        if (loaded.result == 0) {
            EXPECT_EQ(loaded.scene, nullptr);
            continue;
        }
        ++survived;
        EXPECT_EQ(loaded.scene->meshes->vertexCount, 10);
        EXPECT_EQ(loaded.scene->meshes->faceCount, 10);
        // At least three materials, since losing the library's red is allowed.
        EXPECT_GE(materialCount(loaded.scene.get()), 3);
    }
    EXPECT_GT(survived, 0);
    // Some single failures must be survived and some not; both outcomes are required.
    EXPECT_LT(survived, allocations);
}

}  // namespace
