// The import entry: the scene's defaults, the path as the host gives it, and every failure giving
// no scene.

#include "tests/import/ImportFixtures.h"

#include "VXO_import/VXOImport.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Three points and no face: the smallest point list, shared by the triangle file and by the broken
// files below.
const std::vector<Point> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// One layer with one three-corner polygon. The form stays open until data() or save() first closes
// it, so callers can still append chunks.
Fixture triangleFile()
{
    Fixture f;
    f.layer().points(kTriangle).polygons({{0, 1, 2}});
    return f;
}

// Gives true only when the file opens and every byte is written. For the empty case, write()
// returns 0, which equals the size, so the result is an empty file that still counts as written.
bool writeRaw(const QString& path, const std::string& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

TEST(ImportEntry, SceneDefaults)
{
    QTemporaryDir dir;
    Fixture f = triangleFile();
    ScenePtr scene = importFixture(f, dir);
    ASSERT_TRUE(scene);
    // The three ambient values are compared by memcmp rather than ==, so the stored double must
    // match this exact bit pattern, not just a value that compares equal.
    const double ambient = 0.10000000149011612;
    EXPECT_EQ(std::memcmp(&scene->ambientRed, &ambient, sizeof ambient), 0);
    EXPECT_EQ(std::memcmp(&scene->ambientGreen, &ambient, sizeof ambient), 0);
    EXPECT_EQ(std::memcmp(&scene->ambientBlue, &ambient, sizeof ambient), 0);
    EXPECT_EQ(scene->units, 1.0);
    EXPECT_STREQ(scene->name, "");
    EXPECT_EQ(scene->animationStart, 0);
    EXPECT_EQ(scene->animationFrame, 0);
    EXPECT_EQ(scene->framesPerSecond, 30.0);
    EXPECT_EQ(scene->lights, nullptr);
    EXPECT_EQ(scene->cameras, nullptr);
    EXPECT_EQ(scene->instances, nullptr);
    ASSERT_TRUE(scene->materials);
    // The triangle file names no surface, yet the scene still carries this default material.
    EXPECT_STREQ(scene->materials->name, "__KX__Default_missing");
    EXPECT_EQ(meshCount(scene.get()), 1);
}

TEST(ImportEntry, EveryFailedLoadGivesNoScene)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Starts with an id other than FORM. The size 4 covers only the form type.
    VXOWriter notForm;
    notForm.id4("FORX").u4(4).id4("VXO2");
    VXOWriter otherType;
    // A well-formed form holding a layer, but typed VXO1 instead of VXO2.
    otherType.form("VXO1").chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).end().end();
    VXOWriter headerOnly;
    // A correct header whose size ends right after the type, so the form holds no chunks.
    headerOnly.id4("FORM").u4(4).id4("VXO2");
    Fixture pointsFirst;
    // The point chunk comes before any LAYR chunk.
    pointsFirst.points(kTriangle).layer();
    Fixture badIndex;
    // Corner index 5 refers to a point that doesn't exist, since only points 0 to 2 do.
    badIndex.layer().points(kTriangle).polygons({{0, 1, 5}});
    Fixture tagsFirst;
    // Tags and polygon-tag pairs with no layer or polygons before them.
    tagsFirst.tags({"a"}).surfaceTags({{0, 0}});
    const Case cases[] = {
        {"not a FORM", notForm.data()},
        {"form type other than VXO2", otherType.data()},
        {"nothing after the form type", headerOnly.data()},
        {"empty file", ""},
        {"points before any layer", pointsFirst.data()},
        {"polygon corner beyond the points", badIndex.data()},
        {"surface tags before any layer", tagsFirst.data()},
    };
    // Each case gets its own temporary folder. A file that could not be written is reported and
    // skipped, so it never passes as a rejected import.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("object.vxo");
        if (!writeRaw(path, c.bytes)) {
            ADD_FAILURE() << c.what << ": the file was not written";
            continue;
        }
        EXPECT_FALSE(importFile(path)) << c.what;
    }
}

TEST(ImportEntry, MissingFileFolderAndNullPath)
{
    QTemporaryDir dir;
    EXPECT_FALSE(importFile(dir.filePath("absent.vxo")));
    // A folder path must fail just like a missing file.
    EXPECT_FALSE(importFile(dir.path()));
    EXPECT_EQ(importVXOFile(nullptr), nullptr);
    // An array holding only the terminator, i.e. a zero-length path.
    const char16_t empty[] = {0};
    EXPECT_EQ(importVXOFile(empty), nullptr);
}

// The host's UTF-16 path is used whole: letters beyond Latin-1, and any length.
TEST(ImportEntry, PathsInAnyScriptAndOfAnyLength)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString names[] = {
        QString::fromUtf8("Ж.vxo"),         QString::fromUtf8("Модели/объект.vxo"),
        QString::fromUtf8("模型/物体.vxo"), QString::fromUtf8("Ελληνικά/σχήμα.vxo"),
        QString::fromUtf8("café/é.vxo"),
    };
    for (const QString& name : names) {
        // Creates the parent folders a name contains. For "Ж.vxo" the parent is the temporary
        // folder itself.
        if (!QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path())) {
            ADD_FAILURE() << name.toStdString() << ": no folder";
            continue;
        }
        Fixture f = triangleFile();
        ScenePtr scene = importFixture(f, dir, name);
        EXPECT_TRUE(scene) << name.toStdString();
    }

    // More than 2047 UTF-16 units (folder names stay within the file system's limits).
    QString deep = QString::fromUtf8("Ж/");
    // Builds 2 + 11 × 201 = 2213 units of folders before the temporary prefix. Each folder name is
    // 200 units long.
    for (int i = 0; i < 11; ++i)
        deep += QString(200, QChar(u'a')) + "/";
    ASSERT_TRUE(QDir(dir.path()).mkpath(deep));
    const QString longName = deep + "object.vxo";
    // Makes sure the full path really passes 2047 units, so the long case is actually exercised.
    ASSERT_GT(dir.filePath(longName).size(), 2047);
    Fixture f = triangleFile();
    EXPECT_TRUE(importFixture(f, dir, longName));
}

// A relative path is taken from the current folder, and so is the object's folder.
TEST(ImportEntry, RelativePathFindsTexturesBesideTheObject)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile texture(dir.filePath("tex.png"));
        ASSERT_TRUE(texture.open(QIODevice::WriteOnly));
    }
    Fixture f;
    f.tags({"S"}).clip(1, "tex.png");
    f.layer().points(kTriangle).polygons({{0, 1, 2}}).surfaceTags({{0, 0}});
    SurfaceSpec s{"S"};
    s.blocks.push_back(ImageBlockSpec{});
    f.surface(s);
    ASSERT_TRUE(f.save(dir.filePath("object.vxo")));

    // The current folder belongs to the whole process. It is restored before the ASSERT, because a
    // failing ASSERT returns early.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ScenePtr scene = importFile("object.vxo");
    QDir::setCurrent(previous);
    ASSERT_TRUE(scene);
    // The expected map path is the canonical, absolute temporary folder joined with the clip's
    // file name, so a relative import path must still give an absolute texture path.
    EXPECT_EQ(std::string(material(scene.get(), "S")->maps[0].path),
              QFile::encodeName(QDir(dir.path()).canonicalPath() + "/tex.png").toStdString());
}

}  // namespace
