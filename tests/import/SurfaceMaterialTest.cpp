// Surfaces to materials: colours, lighting, smoothing, sidedness, the colour texture and the
// reflection image.

#include "tests/import/ImportFixtures.h"

#include "VXO_import/UVProjection.h"
#include "VXO_import/VXO_read.h"

#include "scene/FreeScene.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// A scene and a reader with one triangle layer whose polygon carries tag 0 ("S").
struct SurfaceReader : ::testing::Test {
    // Builds the state each test starts from: a zeroed scene given its defaults, a reader on it,
    // tag "S" as tag 0, one layer whose single triangle carries that tag, and clips 1 and 2. The
    // carrying polygon matters because a surface that no polygon carries gets no generated map.
    // block() names clip 1 by default, so most textures here resolve to colour.png.
    void SetUp() override
    {
        scene = static_cast<Scene3D*>(checkedAlloc(sizeof(Scene3D)));
        ASSERT_TRUE(scene);
        std::memset(scene, 0, sizeof *scene);
        initSceneDefaults(scene);
        // The root folder is the base folder handed to the reader; both clip paths below are
        // absolute.
        reader.reset(new KXVXOReader(scene, QDir("/")));
        // Added before anything else so it takes index 0, the tag that setPolygonSurface below
        // gives to polygon 0.
        ASSERT_TRUE(reader->addTag("S"));
        ASSERT_TRUE(reader->beginLayer());
        ASSERT_TRUE(reader->addPoints({0, 0, 0, 1, 0, 0, 0, 1, 0}));
        ASSERT_TRUE(reader->addPolygon({0, 1, 2}));
        // The arguments are polygon index, then tag index, and the polygon must already exist.
        ASSERT_TRUE(reader->setPolygonSurface(0, 0));
        // Clip 1 is the colour image that block() points at by default; clip 2 is the reflection
        // image.
        VXOClip clip;
        clip.index = 1;
        clip.fileName = "/images/colour.png";
        ASSERT_TRUE(reader->addClip(clip));
        clip.index = 2;
        clip.fileName = "/images/reflection.png";
        ASSERT_TRUE(reader->addClip(clip));
    }
    void TearDown() override
    {
        // The reader goes first, while the scene it was built on still exists.
        reader.reset();
        freeScene(scene);
    }

    // A surface as the loader hands it over when the chunk names nothing but the name.
    static VXOSurface bare(const char* name)
    {
        VXOSurface s;
        s.name = name;
        // With these four values zeroed, a test sets only the ones it checks. A smoothing angle of
        // -1 gives flat shading (2) and a smoothing value of -1, as the "none" case below shows.
        s.luminosity.value = s.diffuse.value = s.specular.value = s.glossiness.value = 0.0f;
        s.smoothingAngle = -1.0f;
        return s;
    }

    static VXOTextureBlock block(uint16_t projection, int32_t image = 1, uint16_t opacityType = 0)
    {
        // Fills only what the texture code reads in these tests: the opacity type for choosing a
        // block, the projection, the clip index, axis 2 and a unit size.
        VXOTextureBlock b;
        b.header.opacityType = opacityType;
        b.imageMap.projection = projection;
        b.imageMap.image = image;
        b.imageMap.axis = 2;
        b.textureMap.size[0] = b.textureMap.size[1] = b.textureMap.size[2] = 1.0f;
        return b;
    }

    const SurfaceInfo& info(const char* name)
    {
        // surfaceInfo adds an empty record for an index it has not seen, so a name whose surface
        // set nothing still yields a record.
        return reader->surfaceInfo(uint32_t(findMaterialIndex(scene, name)));
    }

    // A slot a surface filled: the image's path, the strength, flag 0.
    static void expectFilled(const MaterialMap3D& map, const char* path, double strength)
    {
        EXPECT_STREQ(map.path, path);
        EXPECT_EQ(map.strength, strength);
        EXPECT_EQ(map.flag, 0);
    }

    Scene3D* scene = nullptr;
    std::unique_ptr<KXVXOReader> reader;
};

TEST_F(SurfaceReader, ColoursAndLightingValues)
{
    // Diffuse and emissive are each the colour times DIFF or LUMI. Here 1×0.5, 0.5×0.5 and
    // 0.25×0.5 give 0.5, 0.25 and 0.125 for both, while specular comes out white.
    VXOSurface s = bare("S");
    s.colour.red = 1.0f;
    s.colour.green = 0.5f;
    s.colour.blue = 0.25f;
    s.diffuse.value = 0.5f;
    s.luminosity.value = 0.5f;
    s.glossiness.value = 0.5f;
    s.specular.value = 0.3f;
    s.transparency.value = 0.125f;
    s.reflection.value = 0.7f;
    ASSERT_TRUE(reader->addSurface(s));
    const Material3D* m = findByName(scene->materials, "S");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->diffuseRed, 0.5);
    EXPECT_EQ(m->diffuseGreen, 0.25);
    EXPECT_EQ(m->diffuseBlue, 0.125);
    EXPECT_EQ(m->emissiveRed, 0.5);
    EXPECT_EQ(m->emissiveGreen, 0.25);
    EXPECT_EQ(m->emissiveBlue, 0.125);
    EXPECT_EQ(m->ambientRed, 0.0);
    EXPECT_EQ(m->ambientGreen, 0.0);
    EXPECT_EQ(m->ambientBlue, 0.0);
    EXPECT_EQ(m->specularRed, 1.0);
    EXPECT_EQ(m->specularGreen, 1.0);
    EXPECT_EQ(m->specularBlue, 1.0);
    // A glossiness of 0.5 gives a shininess of 50, and the specular value itself goes to
    // shininess2.
    EXPECT_EQ(m->shininess, 50.0);
    // Compared with the widened float, since 0.3f as a double is not 0.3; the reflection check
    // below works the same way.
    EXPECT_EQ(m->shininess2, double(0.3f));
    EXPECT_EQ(m->transparency, 0.125);
    EXPECT_EQ(m->reflection, double(0.7f));
    // Untouched fields keep a new material's values.
    EXPECT_EQ(m->maps[0].path[0], '\0');
    // A new material's first slot has an empty path and flag 16; flag 0 marks a slot that a
    // surface filled.
    EXPECT_EQ(m->maps[0].flag, 16);
    EXPECT_EQ(m->selfIllumination, 0);
}

// Diffuse is COLR times DIFF and emissive COLR times LUMI, each product of the two single-precision
// values.
TEST_F(SurfaceReader, DiffuseAndEmissiveEachFromTheirOwnValue)
{
    struct Case {
        const char* name;
        float diffuse, luminosity;
        double dred, dgrn, dblu, ered, egrn, eblu;
    };
    // All factors are exact binary fractions, so the products are exact and EXPECT_EQ can compare
    // the doubles. For example, "quarter and full" gives diffuse 0.25, 0.125, 0.0625 and an
    // emissive equal to the colour itself.
    const Case cases[] = {
        {"half and quarter", 0.5f, 0.25f, 0.5, 0.25, 0.125, 0.25, 0.125, 0.0625},
        {"quarter and full", 0.25f, 1.0f, 0.25, 0.125, 0.0625, 1.0, 0.5, 0.25},
        {"no light of its own", 1.0f, 0.0f, 1.0, 0.5, 0.25, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // Each case uses its own name, so it makes a fresh material rather than overwriting the
        // previous case's.
        VXOSurface s = bare(c.name);
        s.colour.red = 1.0f;
        s.colour.green = 0.5f;
        s.colour.blue = 0.25f;
        s.diffuse.value = c.diffuse;
        s.luminosity.value = c.luminosity;
        // A failing case records a failure and moves on instead of asserting, so the remaining
        // cases still run.
        if (!reader->addSurface(s)) {
            ADD_FAILURE() << c.name << ": the surface was not added";
            continue;
        }
        const Material3D* m = findByName(scene->materials, c.name);
        if (!m) {
            ADD_FAILURE() << c.name << ": no material";
            continue;
        }
        EXPECT_EQ(m->diffuseRed, c.dred) << c.name;
        EXPECT_EQ(m->diffuseGreen, c.dgrn) << c.name;
        EXPECT_EQ(m->diffuseBlue, c.dblu) << c.name;
        EXPECT_EQ(m->emissiveRed, c.ered) << c.name;
        EXPECT_EQ(m->emissiveGreen, c.egrn) << c.name;
        EXPECT_EQ(m->emissiveBlue, c.eblu) << c.name;
    }
}

TEST_F(SurfaceReader, SmoothingAngleAndSidedness)
{
    struct Case {
        const char* name;
        float angle;
        uint16_t side;
        int32_t shading;
        float smoothing;
        bool twoSided;
    };
    // An angle of 0 or less gives shading 2 and keeps the angle as the smoothing value. A positive
    // angle gives shading 0 and stores its cosine; for example, 1 radian gives about 0.5403. Only
    // sidedness 3 makes the material two-sided; 2 does not.
    const Case cases[] = {
        {"none", -1.0f, 1, 2, -1.0f, false},
        {"zero", 0.0f, 1, 2, 0.0f, false},
        {"one radian", 1.0f, 1, 0, float(std::cos(1.0)), false},
        {"double-sided", 0.5f, 3, 0, float(std::cos(0.5)), true},
        {"side 2", -1.0f, 2, 2, -1.0f, false},
    };
    for (const Case& c : cases) {
        VXOSurface s = bare(c.name);
        s.smoothingAngle = c.angle;
        s.sidedness = c.side;
        if (!reader->addSurface(s)) {
            ADD_FAILURE() << c.name << ": the surface was not added";
            continue;
        }
        const Material3D* m = findByName(scene->materials, c.name);
        if (!m) {
            ADD_FAILURE() << c.name << ": no material";
            continue;
        }
        EXPECT_EQ(m->shading, c.shading) << c.name;
        EXPECT_EQ(m->twoSided, c.twoSided) << c.name;
        EXPECT_EQ(info(c.name).smoothing, c.smoothing) << c.name;
        EXPECT_EQ(info(c.name).doubleSided, c.twoSided ? 1 : 0) << c.name;
        EXPECT_TRUE(info(c.name).uvMapName.empty()) << c.name;
    }
}

TEST(PickTextureBlock, LastBlockOfOpacityTypeZeroElseTheLast)
{
    struct Case {
        std::vector<uint16_t> opacityTypes;
        int expected;  // -1: none
    };
    // In {0, 3, 0, 7}, blocks 0 and 2 have type 0 and the later one wins. {7, 3} has none, so the
    // last block, index 1, is taken. An empty list gives null.
    const Case cases[] = {
        {{0, 3, 0, 7}, 2}, {{7, 3}, 1}, {{0}, 0}, {{5, 0, 5}, 1}, {{}, -1},
    };
    for (const Case& c : cases) {
        std::vector<VXOTextureBlock> blocks(c.opacityTypes.size());
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i].header.opacityType = c.opacityTypes[i];
        const VXOTextureBlock* picked = pickTextureBlock(blocks);
        // Pointers are compared, so the function must return an element of the vector itself.
        const VXOTextureBlock* expected = c.expected < 0 ? nullptr : &blocks[size_t(c.expected)];
        EXPECT_EQ(picked, expected) << c.expected;
    }
}

// Which projections give a texture, and under which map name.
TEST_F(SurfaceReader, ColourTextureByProjection)
{
    struct Case {
        uint16_t projection;
        bool taken;
        const char* uvMapName;
    };
    // Projections 0 to 4 each get a generated map whose expected name grows by one x per case in
    // this order. Projection 5 takes the block's own map name, empty here. Projections 6 and 9
    // leave the slot empty with flag 16, while its strength still reads 1.0.
    const Case cases[] = {
        {0, true, "VX_planar"},
        {4, true, "VX_planarx"},
        {1, true, "VX_planarxx"},
        {2, true, "VX_planarxxx"},
        {3, true, "VX_planarxxxx"},
        {5, true, ""},
        {6, false, ""},
        {9, false, ""},
    };
    // A case that fails ends there, and the next one runs.
    const auto check = [this](const Case& c, const std::string& name) {
        VXOSurface s = bare(name.c_str());
        // Each case adds its own tag and moves polygon 0 onto it, so this surface is carried and
        // the earlier ones no longer are.
        ASSERT_TRUE(reader->addTag(name));
        ASSERT_TRUE(reader->setPolygonSurface(0, reader->findTagIndex(name)));
        s.colour.blocks.push_back(block(c.projection));
        ASSERT_TRUE(reader->addSurface(s));
        const Material3D* m = findByName(scene->materials, name.c_str());
        ASSERT_TRUE(m);
        EXPECT_EQ(std::string(m->maps[0].path), c.taken ? "/images/colour.png" : "") << c.projection;
        EXPECT_EQ(m->maps[0].flag, c.taken ? 0 : 16) << c.projection;
        EXPECT_EQ(m->maps[0].strength, 1.0) << c.projection;
        EXPECT_EQ(info(name.c_str()).uvMapName, c.uvMapName) << c.projection;
    };
    int i = 0;
    for (const Case& c : cases) {
        // Labels every failure inside check with the projection, including the ASSERTs that end
        // the lambda.
        SCOPED_TRACE(c.projection);
        check(c, "S" + std::to_string(i++));
    }
}

TEST_F(SurfaceReader, ProjectionFourMakesTheSameMapAsProjectionZero)
{
    VXOSurface s = bare("S");
    s.colour.blocks.push_back(block(0));
    // Axis 1 and an off-centre value make the compared fields differ from block()'s defaults, so a
    // dropped field would show.
    s.colour.blocks[0].imageMap.axis = 1;
    s.colour.blocks[0].textureMap.centre[0] = 0.25f;
    ASSERT_TRUE(reader->addSurface(s));
    s.colour.blocks[0].imageMap.projection = 4;
    // The same name again, now with projection 4, adds a second projection and map rather than
    // replacing the first.
    ASSERT_TRUE(reader->addSurface(s));
    ASSERT_EQ(reader->uvMaps.size(), 2u);
    ASSERT_EQ(reader->projections.size(), 2u);
    const UVProjection& zero = reader->projections[0];
    const UVProjection& four = reader->projections[1];
    EXPECT_EQ(four.kind, ProjectionPlanar);
    EXPECT_EQ(zero.kind, four.kind);
    EXPECT_EQ(zero.axis, four.axis);
    // The matrix, centre and size are compared byte for byte, so the two projections must be built
    // identically, not merely close.
    EXPECT_EQ(std::memcmp(&zero.matrix, &four.matrix, sizeof zero.matrix), 0);
    EXPECT_EQ(std::memcmp(zero.centre, four.centre, sizeof zero.centre), 0);
    EXPECT_EQ(std::memcmp(zero.size, four.size, sizeof zero.size), 0);
    // Both maps cover the same face corners, those of the triangle tagged "S".
    EXPECT_EQ(reader->uvMaps[0].cornerFaces, reader->uvMaps[1].cornerFaces);
}

TEST_F(SurfaceReader, NoTextureWithoutBlockClipOrCarryingPolygon)
{
    // A surface no polygon carries: no map is made, so no texture.
    VXOSurface unused = bare("Unused");
    unused.colour.blocks.push_back(block(0));
    ASSERT_TRUE(reader->addSurface(unused));
    // A block naming no clip.
    VXOSurface noClip = bare("S");
    noClip.colour.blocks.push_back(block(5, 9));
    ASSERT_TRUE(reader->addSurface(noClip));
    // Neither surface produced a map: Unused has no carrying polygon, and the second names clip 9,
    // which was never added.
    EXPECT_TRUE(reader->uvMaps.empty());
    for (const char* name : {"Unused", "S"}) {
        const Material3D* m = findByName(scene->materials, name);
        if (!m) {
            ADD_FAILURE() << name << ": no material";
            continue;
        }
        EXPECT_EQ(m->maps[0].path[0], '\0') << name;
        EXPECT_TRUE(info(name).uvMapName.empty()) << name;
    }
}

TEST_F(SurfaceReader, ClipWithoutFileNameGivesNoTexture)
{
    VXOClip sequence;
    sequence.index = 3;
    ASSERT_TRUE(reader->addClip(sequence));
    // The clip carries no file name, so it can resolve no image path.
    EXPECT_TRUE(sequence.fileName.empty());
    VXOSurface s = bare("S");
    s.colour.blocks.push_back(block(0, 3));
    s.reflection.image = 3;
    // Even projection 0, which otherwise generates a map, makes none here, and the reflection slot
    // stays empty too.
    ASSERT_TRUE(reader->addSurface(s));
    const Material3D* m = findByName(scene->materials, "S");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->maps[0].path[0], '\0');
    EXPECT_EQ(m->maps[1].path[0], '\0');
    EXPECT_TRUE(reader->uvMaps.empty());
}

TEST_F(SurfaceReader, ProjectionFiveUsesTheBlocksMapNameEvenWhenEmpty)
{
    VXOSurface s = bare("S");
    s.colour.blocks.push_back(block(5));
    // Projection 5 takes the texture but generates no map; the surface's map name is the block's
    // own.
    ASSERT_TRUE(reader->addSurface(s));
    EXPECT_STREQ(findByName(scene->materials, "S")->maps[0].path, "/images/colour.png");
    EXPECT_TRUE(info("S").uvMapName.empty());

    s.colour.blocks[0].imageMap.vmapName = "Texture";
    // Adding the name again replaces its info, so the map name now follows the new block.
    ASSERT_TRUE(reader->addSurface(s));
    EXPECT_EQ(info("S").uvMapName, "Texture");
    EXPECT_TRUE(reader->uvMaps.empty());
}

TEST_F(SurfaceReader, ReflectionImage)
{
    VXOSurface s = bare("S");
    s.reflection.value = 0.25f;
    s.reflection.image = 2;
    // The reflection slot takes clip 2's path and uses the reflection value as its strength.
    ASSERT_TRUE(reader->addSurface(s));
    const Material3D* m = findByName(scene->materials, "S");
    EXPECT_STREQ(m->maps[1].path, "/images/reflection.png");
    EXPECT_EQ(m->maps[1].strength, 0.25);
    EXPECT_EQ(m->maps[1].flag, 0);

    VXOSurface missing = bare("T");
    // Clip 8 was never added, so the slot keeps an empty path and flag 16.
    missing.reflection.image = 8;
    ASSERT_TRUE(reader->addSurface(missing));
    const Material3D* t = findByName(scene->materials, "T");
    EXPECT_EQ(t->maps[1].path[0], '\0');
    EXPECT_EQ(t->maps[1].flag, 16);
}

// Clip index 0 is a clip like any other, for the reflection image as for the colour texture.
TEST_F(SurfaceReader, ClipIndexZero)
{
    VXOClip clip;
    clip.index = 0;
    clip.fileName = "/images/zero.png";
    ASSERT_TRUE(reader->addClip(clip));
    VXOSurface s = bare("S");
    s.reflection.value = 0.25f;
    s.reflection.image = 0;
    // Projection 5 with image 0, so both slots draw on clip 0.
    s.colour.blocks.push_back(block(5, 0));
    ASSERT_TRUE(reader->addSurface(s));
    const Material3D* m = findByName(scene->materials, "S");
    expectFilled(m->maps[1], "/images/zero.png", 0.25);
    expectFilled(m->maps[0], "/images/zero.png", 1.0);
}

TEST_F(SurfaceReader, SecondSurfaceOfANameOverwritesButKeepsTheEarlierTexture)
{
    VXOSurface first = bare("S");
    first.colour.red = 1.0f;
    first.diffuse.value = 1.0f;
    first.smoothingAngle = 1.0f;
    first.colour.blocks.push_back(block(0));
    ASSERT_TRUE(reader->addSurface(first));
    EXPECT_EQ(info("S").uvMapName, "VX_planar");

    VXOSurface second = bare("S");
    second.colour.red = 0.5f;
    second.diffuse.value = 1.0f;
    // A second surface of the same name updates the existing material. Diffuse becomes 0.5 × 1,
    // the -1 angle turns shading back to 2 and the info loses its map name. Slot 0 keeps the first
    // surface's path because the second has no block.
    ASSERT_TRUE(reader->addSurface(second));

    EXPECT_EQ(materialCount(scene), 1);
    const Material3D* m = findByName(scene->materials, "S");
    EXPECT_EQ(m->diffuseRed, 0.5);
    EXPECT_EQ(m->shading, 2);
    EXPECT_STREQ(m->maps[0].path, "/images/colour.png");
    EXPECT_TRUE(info("S").uvMapName.empty());
    EXPECT_EQ(info("S").smoothing, -1.0f);
}

// A later surface of the name whose image path does not fit a slot: both slots keep the earlier
// surface's image and strength, and the refused texture brings no UV map.
TEST_F(SurfaceReader, ALaterPathTooLongForItsSlotKeepsTheEarlierOne)
{
    VXOSurface first = bare("S");
    first.colour.blocks.push_back(block(5));
    first.colour.blocks.back().imageMap.vmapName = "uv";
    first.reflection.value = 0.5f;
    first.reflection.image = 2;
    ASSERT_TRUE(reader->addSurface(first));

    VXOClip clip;
    clip.index = 3;
    // "/" plus kPathSize - 1 letters is kPathSize characters, which with the terminator needs
    // kPathSize + 1 bytes.
    clip.fileName = "/" + std::string(kPathSize - 1, 'p');  // one byte more than a slot holds
    ASSERT_TRUE(reader->addClip(clip));
    VXOSurface second = bare("S");
    second.colour.blocks.push_back(block(5, 3));
    second.colour.blocks.back().imageMap.vmapName = "uv2";
    second.reflection.value = 0.25f;
    second.reflection.image = 3;
    ASSERT_TRUE(reader->addSurface(second));

    const Material3D* m = findByName(scene->materials, "S");
    expectFilled(m->maps[0], "/images/colour.png", 1.0);
    expectFilled(m->maps[1], "/images/reflection.png", 0.5);
    // The scalar reflection value follows the second surface, even though slot 1 keeps the first
    // strength of 0.5.
    EXPECT_EQ(m->reflection, 0.25);
    // The first surface's "uv" is cleared, and the refused block's "uv2" is not taken.
    EXPECT_TRUE(info("S").uvMapName.empty());
}

// Text longer than the material's fields: a long surface name is cut the same way wherever it is
// stored or looked up, and an image path too long for its slot gives no texture.
TEST(SurfaceImport, LongNamesAndPaths)
{
    QTemporaryDir dir;
    // 100 characters, more than the material's name field keeps.
    const std::string longName(100, 'n');
    // 3005 characters, far beyond a slot.
    const std::string longPath = "/" + std::string(3000, 'p') + ".png";
    Fixture f;
    f.tags({longName, "Tex"}).clip(1, longPath);
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).polygons({{0, 1, 2}, {0, 1, 2}});
    f.surfaceTags({{0, 0}, {1, 1}});
    SurfaceSpec named{longName};
    named.colour = {1, 0, 0};
    f.surface(named);
    SurfaceSpec tex{"Tex"};
    tex.blocks.push_back(ImageBlockSpec{});
    tex.reflectionImage = 1;
    f.surface(tex);
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    ASSERT_EQ(materialCount(scene.get()), 3);
    // The stored name is the first 79 characters. Face 0 still resolves to material 0, so the tag
    // lookup cuts the name the same way.
    EXPECT_EQ(std::string(scene->materials->name), longName.substr(0, 79));
    EXPECT_EQ(scene->materials->diffuseRed, 1.0);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    EXPECT_EQ(mesh->faces[0].materialIndex, 0);
    const Material3D* t = material(scene.get(), "Tex");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->maps[0].path[0], '\0');
    EXPECT_EQ(t->maps[1].path[0], '\0');
    // Face 1's corners keep UV index 0, because the refused texture generates no coordinates.
    EXPECT_EQ(mesh->faces[1].uvIndices[0], 0);
}

// Surfaces that come with the file: the material values after the whole import.
TEST(SurfaceImport, DefaultMaterialAndSurfacesFromTheFile)
{
    QTemporaryDir dir;
    Fixture f;
    // "Nothing" has no surface in the file.
    f.tags({"Red", "Nothing", "__KX__Default_missing"});
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).polygons({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    f.surfaceTags({{0, 0}, {1, 1}, {2, 2}});
    SurfaceSpec red{"Red"};
    red.colour = {1, 0, 0};
    f.surface(red);
    SurfaceSpec fallback{"__KX__Default_missing"};
    fallback.hasSmoothing = true;
    fallback.smoothing = 1.0f;
    f.surface(fallback);
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    // Two materials: Red and the one named like the default; "Nothing" makes none of its own.
    ASSERT_EQ(materialCount(scene.get()), 2);
    const Material3D* def = material(scene.get(), "__KX__Default_missing");
    ASSERT_TRUE(def);
    // The file's surface of this name sets only smoothing and leaves its colour at the spec
    // default, yet this material is expected to end up 0.5 grey.
    EXPECT_EQ(def->diffuseRed, 0.5);
    EXPECT_EQ(def->diffuseGreen, 0.5);
    EXPECT_EQ(def->diffuseBlue, 0.5);
    const Mesh3D* mesh = meshAt(scene.get(), 0);
    // Red's material is index 0.
    EXPECT_EQ(mesh->faces[0].materialIndex, 0);
    // A tag naming no surface falls back to the default material.
    EXPECT_EQ(mesh->faces[1].materialIndex, 1);
    EXPECT_EQ(mesh->faces[2].materialIndex, 1);
}

}  // namespace
