// Material libraries: keywords, their operands, and what is skipped.

#include "tests/obj/OBJFixtures.h"

#include <cmath>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// A scene with defaults and a library read into it.
struct LoadedMTL {
    ScenePtr scene;
    const Material3D* material(const char* name) const { return findByName(scene->materials, name); }
};

LoadedMTL loadLibrary(const TextFolder& folder, const std::string& text)
{
    folder.write("lib.mtl", text);
    const std::u16string path = folder.path16("lib.mtl");
    OBJLoadContext context{newScene(), nullptr};
    loadMTL(path.c_str(), &context);
    return {ScenePtr(context.scene)};
}

const double kGrey = 192.0 / 255.0;

// Each case writes its own library with a fresh material, so no value set by one case can reach
// the next.
TEST(LoadMTL, NumberKeywords)
{
    struct Case {
        const char* body;  // lines after "newmtl m"
        // A pointer to member lets one library body be checked on several fields, one case per
        // field.
        double Material3D::*field;
        double expected;
    };
    // Per these cases, each colour component is read on its own, so an unreadable, missing, NaN or
    // infinite number keeps kGrey. d and Tr store one minus their number, so 0.25 gives 0.75. A
    // bare d gives 0. illum 1 zeroes both shininess fields and then blocks a later Ns. Ns stores
    // log of its absolute value times 0.1, so 100 and -100 both give about 0.4605, while 0 or no
    // number gives 1.0.
    const Case cases[] = {
        {"Kd 0.1 0.2 0.3", &Material3D::diffuseRed, 0.1},
        {"Kd 0.1 0.2 0.3", &Material3D::diffuseGreen, 0.2},
        {"Kd 0.1 0.2 0.3", &Material3D::diffuseBlue, 0.3},
        {"Kd 0.1", &Material3D::diffuseGreen, kGrey},
        {"Kd x 0.2", &Material3D::diffuseRed, kGrey},
        {"Kd x 0.2", &Material3D::diffuseGreen, 0.2},
        {"Kd nan 0.2 inf", &Material3D::diffuseBlue, kGrey},
        {"Ka 0.5 0.6 0.7", &Material3D::ambientRed, 0.5},
        {"Ka 0.5 0.6 0.7", &Material3D::ambientBlue, 0.7},
        {"Ks 0.4 0.5 0.6", &Material3D::specularGreen, 0.5},
        {"Ks 0.4 0.5 0.6", &Material3D::diffuseGreen, kGrey},
        {"d 0.25", &Material3D::transparency, 0.75},
        {"Tr 0.25", &Material3D::transparency, 0.75},
        {"d", &Material3D::transparency, 0.0},
        {"illum 1", &Material3D::shininess, 0.0},
        {"illum 1", &Material3D::shininess2, 0.0},
        {"illum 2", &Material3D::shininess, 0.2},
        {"illum 2", &Material3D::shininess2, 1.0},
        {"illum 1x", &Material3D::shininess, 0.0},
        {"illum 1\nNs 100", &Material3D::shininess2, 0.0},
        {"Ns 100", &Material3D::shininess2, std::log(100.0) * 0.1},
        {"Ns -100", &Material3D::shininess2, std::log(100.0) * 0.1},
        {"Ns 0", &Material3D::shininess2, 1.0},
        {"Ns abc", &Material3D::shininess2, 1.0},
        {"  Kd\t0.1   0.2 0.3  \r", &Material3D::diffuseGreen, 0.2},
        {"kd 0.1 0.2 0.3", &Material3D::diffuseRed, kGrey},
        {"Kdx 0.1 0.2 0.3", &Material3D::diffuseRed, kGrey},
    };
    // A new TextFolder per case gives each library its own temporary directory.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TextFolder folder;
        // The newmtl line comes first because lines before any named material change nothing.
        LoadedMTL loaded = loadLibrary(folder, std::string("newmtl m\n") + c.body + "\n");
        const Material3D* m = loaded.material("m");
        // ADD_FAILURE with continue reports a missing material and still runs the remaining cases,
        // where an ASSERT would end the test.
        if (!m) {
            ADD_FAILURE() << "no material m";
            continue;
        }
        // The comparison is exact, so the loaded double must equal the literal or the expression
        // computed here bit for bit.
        EXPECT_EQ(m->*c.field, c.expected);
    }
}

TEST(LoadMTL, MapKeywords)
{
    struct Case {
        const char* line;
        int slot;
        const char* path;
        int32_t flag;
    };
    // The path buffer holds kPathSize - 1 characters plus the terminator. The case with kPathSize
    // characters is dropped whole: its slot keeps an empty path and flag 16.
    const std::string fits(kPathSize - 1, 'p');
    const std::string tooLong(kPathSize, 'p');
    const std::string fitsLine = "map_Kd " + fits;
    const std::string tooLongLine = "map_Kd " + tooLong;
    // Slots per keyword are map_Kd 0, map_Bump and bump 2, map_Ks 3, map_D 4 and map_Ka 6. map_D
    // leaves its flag at 16 where the others set 0. Only the first token is the path, so an option
    // such as -s is stored as the name. Backslashes are kept as written.
    const Case cases[] = {
        {"map_Kd wood.png", 0, "wood.png", 0},  {"map_Bump ..\\bump.png", 2, "..\\bump.png", 0},
        {"bump b.png", 2, "b.png", 0},          {"map_Ks s.png", 3, "s.png", 0},
        {"map_Ka a.png", 6, "a.png", 0},        {"map_D d.png", 4, "d.png", 16},
        {"map_Kd -s 2 2 wood.png", 0, "-s", 0}, {"map_Kd", 0, "", 16},
        {fitsLine.c_str(), 0, fits.c_str(), 0}, {tooLongLine.c_str(), 0, "", 16},
    };
    for (const Case& c : cases) {
        // The trace is cut to 40 characters so the long-path cases do not flood the output.
        SCOPED_TRACE(std::string(c.line).substr(0, 40));
        TextFolder folder;
        LoadedMTL loaded = loadLibrary(folder, std::string("newmtl m\n") + c.line + "\n");
        const Material3D* m = loaded.material("m");
        if (!m) {
            ADD_FAILURE() << "no material m";
            continue;
        }
        // Every slot is checked, so a keyword that writes the wrong slot fails as well.
        for (int k = 0; k < kMapSlotCount; ++k) {
            SCOPED_TRACE(k);
            const MaterialMap3D& map = m->maps[k];
            EXPECT_STREQ(map.path, k == c.slot ? c.path : "");
            EXPECT_EQ(map.flag, k == c.slot ? c.flag : 16);
            // Strength is 1.0 in every slot but slot 5, which is 0.0, and no keyword here changes
            // it.
            EXPECT_EQ(map.strength, k == 5 ? 0.0 : 1.0);
        }
    }
}

TEST(LoadMTL, MapKeepsItsStrengthWhereItShould)
{
    TextFolder folder;
    // A second file name replaces the first; map_D leaves strength and flag alone.
    LoadedMTL loaded = loadLibrary(folder, "newmtl m\nmap_Kd a.png\nmap_Kd b.png\nmap_D o.png\n"
                                           "map_Kd " +
                                               std::string(kPathSize, 'x') + "\n");
    // The last map_Kd line, at kPathSize characters, is rejected whole, so slot 0 still holds
    // b.png with flag 0 rather than being cleared.
    const Material3D* m = loaded.material("m");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->maps[0].path, "b.png");
    EXPECT_EQ(m->maps[0].flag, 0);
    EXPECT_STREQ(m->maps[4].path, "o.png");
    EXPECT_EQ(m->maps[4].flag, 16);
}

TEST(LoadMTL, CurrentMaterial)
{
    TextFolder folder;
    // A name given to newmtl again reselects that material instead of adding one. Names are
    // case-sensitive, so A is a third material.
    LoadedMTL loaded = loadLibrary(folder,
                                   "# library\n"
                                   "Kd 0.9 0.9 0.9\n"  // no material yet
                                   "newmtl\n"          // no name: nothing changes
                                   "Kd 0.8 0.8 0.8\n"
                                   "newmtl a\nKd 0.1 0.1 0.1\n"
                                   "newmtl b\nKd 0.2 0.2 0.2\n"
                                   "newmtl\n"  // b stays current
                                   "Ka 0.3 0.3 0.3\n"
                                   "newmtl a\nKs 0.4 0.4 0.4\n"
                                   "newmtl A\n");
    // Three materials: a, b and A. The Kd lines before the first named newmtl made none.
    ASSERT_EQ(materialCount(loaded.scene.get()), 3);
    // materialAtIndex follows creation order, so a is 0 and b is 1.
    const Material3D* a = materialAtIndex(loaded.scene.get(), 0);
    const Material3D* b = materialAtIndex(loaded.scene.get(), 1);
    EXPECT_STREQ(a->name, "a");
    EXPECT_EQ(a->diffuseRed, 0.1);
    EXPECT_EQ(a->specularRed, 0.4);
    // a keeps the default ambient of 30/255, because the Ka line went to b.
    EXPECT_EQ(a->ambientRed, 30.0 / 255.0);
    EXPECT_STREQ(b->name, "b");
    EXPECT_EQ(b->diffuseRed, 0.2);
    EXPECT_EQ(b->ambientRed, 0.3);
    EXPECT_STREQ(materialAtIndex(loaded.scene.get(), 2)->name, "A");
}

TEST(LoadMTL, LibraryThatCannotBeRead)
{
    TextFolder folder;
    // The scene is owned at once so it is freed even though none of these loads adds to it.
    OBJLoadContext context{newScene(), nullptr};
    ScenePtr owned(context.scene);
    const std::u16string missing = folder.path16("missing.mtl");
    const std::u16string directory = folder.path16(".");
    loadMTL(nullptr, &context);
    loadMTL(u"", &context);
    loadMTL(missing.c_str(), &context);
    loadMTL(directory.c_str(), &context);
#ifndef _WIN32
    // Devices and pipes are not read: one would never end, the other would wait for a writer.
    const std::u16string pipe = folder.path16("pipe.mtl");
    // mkfifo makes a named pipe with no writer. encodeName turns the UTF-16 path into the local
    // 8-bit form the call takes.
    ASSERT_EQ(mkfifo(QFile::encodeName(QString::fromStdU16String(pipe)).constData(), 0600), 0);
    loadMTL(pipe.c_str(), &context);
    loadMTL(u"/dev/zero", &context);
#endif
    // Every failed read leaves the material list as newScene made it: empty.
    EXPECT_EQ(context.scene->materials, nullptr);

    // Without a scene there is nothing to fill.
    folder.write("lib.mtl", "newmtl a\n");
    const std::u16string path = folder.path16("lib.mtl");
    // With a null scene, and then a null context, the only expectation is that loadMTL returns
    // without crashing.
    OBJLoadContext noScene{nullptr, nullptr};
    loadMTL(path.c_str(), &noScene);
    loadMTL(path.c_str(), nullptr);
}

struct LoadMTLMemory : AllocInjectionReset {};

TEST_F(LoadMTLMemory, MaterialThatCannotBeMadeLosesItsLines)
{
    TextFolder folder;
    folder.write("lib.mtl", "newmtl a\nKd 0.1 0.1 0.1\nKa 0.2 0.2 0.2\nnewmtl b\nKd 0.3 0.3 0.3\n");
    const std::u16string path = folder.path16("lib.mtl");
    OBJLoadContext context{newScene(), nullptr};
    ScenePtr owned(context.scene);
    // The first allocation, the record for a, fails once. Its Kd and Ka lines are then dropped
    // rather than applied to another material.
    injectAllocFailures(0, 1);
    loadMTL(path.c_str(), &context);
    // Injection is turned off before the checks so later allocations behave normally.
    injectAllocFailures(0, 0);
    ASSERT_EQ(materialCount(context.scene), 1);
    EXPECT_STREQ(context.scene->materials->name, "b");
    EXPECT_EQ(context.scene->materials->diffuseRed, 0.3);
    // b has the default ambient, so a's Ka 0.2 did not fall through to b.
    EXPECT_EQ(context.scene->materials->ambientRed, 30.0 / 255.0);
}

}  // namespace
