// Image clips: where their file names are looked for, and what reaches the material.

#include "tests/import/ImportFixtures.h"

#include "VXO_import/VXO_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

bool touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

std::string encoded(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// An object two folders deep, and image files at several levels above it.
struct ClipFolders : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("a/b/maps"));
        objectFolder = QDir(root.filePath("a/b"));
        ASSERT_TRUE(touch(root.filePath("a/b/beside.png")));
        ASSERT_TRUE(touch(root.filePath("a/b/maps/sub.png")));
        ASSERT_TRUE(touch(root.filePath("up.png")));
        ASSERT_TRUE(QDir(root.path()).mkpath("maps"));
        ASSERT_TRUE(touch(root.filePath("maps/high.png")));
    }

    QTemporaryDir root;
    QDir objectFolder;
};

TEST_F(ClipFolders, RelativeNamesAreFoundBesideTheObjectOrInEnclosingFolders)
{
    KXVXOReader reader(nullptr, objectFolder);
    struct Case {
        std::string name;
        bool found;
        QString expected;  // relative to the root; empty: the name stays as it was
    };
    const Case cases[] = {
        {"beside.png", true, "a/b/beside.png"},
        {"maps/sub.png", true, "a/b/maps/sub.png"},
        {"up.png", true, "up.png"},
        {"maps/high.png", true, "maps/high.png"},
        {"nowhere.png", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(reader.resolveClipPath(name), c.found) << c.name;
        const std::string expected = c.expected.isEmpty() ? c.name : encoded(root.filePath(c.expected));
        EXPECT_EQ(name, expected) << c.name;
    }

    // An absolute name is kept without a look at the disk.
    std::string absolute = "/no/such/folder/image.png";
    EXPECT_TRUE(reader.resolveClipPath(absolute));
    EXPECT_EQ(absolute, "/no/such/folder/image.png");
}

TEST_F(ClipFolders, AddClipKeepsTheResolvedNameAndTheFirstClipOfAnIndexWins)
{
    KXVXOReader reader(nullptr, objectFolder);
    VXOClip first;
    first.index = 4;
    first.fileName = "beside.png";
    ASSERT_TRUE(reader.addClip(first));
    EXPECT_EQ(first.fileName, encoded(root.filePath("a/b/beside.png")));
    VXOClip second;
    second.index = 4;
    second.fileName = "up.png";
    ASSERT_TRUE(reader.addClip(second));
    ASSERT_NE(reader.findClip(4), nullptr);
    EXPECT_EQ(reader.findClip(4)->fileName, first.fileName);
    EXPECT_EQ(reader.findClip(5), nullptr);
    EXPECT_EQ(reader.findClip(-1), nullptr);
}

// The texture paths that reach the material, imported from an object in the folder.
TEST_F(ClipFolders, MaterialTexturePaths)
{
    struct Case {
        std::string clipName;
        std::string expectedPath;
    };
    const Case cases[] = {
        {"beside.png", encoded(root.filePath("a/b/beside.png"))},
        {"up.png", encoded(root.filePath("up.png"))},
        {"nowhere.png", "nowhere.png"},
        {"/abs/image.png", "/abs/image.png"},
        // A clip that is not a still image names no file and gives no texture.
        {"", ""},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.tags({"S"}).clip(1, c.clipName);
        f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).polygons({{0, 1, 2}}).surfaceTags({{0, 0}});
        SurfaceSpec s{"S"};
        s.reflectionImage = 1;
        s.reflection = 0.25f;
        ImageBlockSpec block;
        block.projection = 5;
        block.vmapName = "uv";
        s.blocks.push_back(block);
        f.surface(s);
        ScenePtr scene = importFixture(f, root, "a/b/object.vxo");
        if (!scene) {
            ADD_FAILURE() << c.clipName << ": no scene";
            continue;
        }
        const Material3D* m = material(scene.get(), "S");
        if (!m) {
            ADD_FAILURE() << c.clipName << ": no material S";
            continue;
        }
        EXPECT_EQ(std::string(m->maps[0].path), c.expectedPath) << c.clipName;
        EXPECT_EQ(std::string(m->maps[1].path), c.expectedPath) << c.clipName;
        EXPECT_EQ(m->maps[0].flag, c.expectedPath.empty() ? 16 : 0) << c.clipName;
        EXPECT_EQ(m->maps[1].flag, c.expectedPath.empty() ? 16 : 0) << c.clipName;
    }
}

// A non-ASCII clip name is found whether the object file stores it in Latin-1 or in UTF-8, and the
// path handed on opens the very file found.
TEST_F(ClipFolders, NonAsciiNamesAreFoundInEitherEncoding)
{
    ASSERT_TRUE(touch(root.filePath(QString::fromUtf8("a/b/caf\xC3\xA9.png"))));
    ASSERT_TRUE(touch(root.filePath(QString::fromUtf8("a/\xD0\x96.png"))));
    const std::string beside = encoded(root.filePath(QString::fromUtf8("a/b/caf\xC3\xA9.png")));
    struct Case {
        std::string name;
        bool found;
        std::string expected;
    };
    const Case cases[] = {
        {"caf\xE9.png", true, beside},      // Latin-1
        {"caf\xC3\xA9.png", true, beside},  // UTF-8
        // Only UTF-8 can store this letter; the file is one folder up.
        {"\xD0\x96.png", true, encoded(root.filePath(QString::fromUtf8("a/\xD0\x96.png")))},
        {"caf\xE8.png", false, "caf\xE8.png"},
        {"caf\xC3\xA8.png", false, "caf\xC3\xA8.png"},
    };
    KXVXOReader reader(nullptr, objectFolder);
    for (const Case& c : cases) {
        std::string name = c.name;
        EXPECT_EQ(reader.resolveClipPath(name), c.found) << c.name;
        EXPECT_EQ(name, c.expected) << c.name;
        if (!c.found)
            continue;
        EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(name)))) << c.name;
        // The path found stands as it is when it comes round again.
        std::string again = name;
        EXPECT_TRUE(reader.resolveClipPath(again)) << c.name;
        EXPECT_EQ(again, name) << c.name;
    }
}

// Folders whose names are not Latin-1: the object opens, and a texture beside it reaches the host
// under a name that opens it.
TEST(ClipPaths, ObjectAndTextureInAFolderNamedInOtherScripts)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folderName = QString::fromUtf8("Объект_物体_αβγ");
    ASSERT_TRUE(QDir(root.path()).mkpath(folderName));
    const QString folder = root.filePath(folderName);
    ASSERT_TRUE(touch(folder + "/texture.png"));

    Fixture f;
    f.tags({"S"}).clip(1, "texture.png");
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).polygons({{0, 1, 2}}).surfaceTags({{0, 0}});
    SurfaceSpec s{"S"};
    s.blocks.push_back(ImageBlockSpec{});
    f.surface(s);
    ScenePtr scene = importFixture(f, root, folderName + QString::fromUtf8("/Ж.vxo"));
    ASSERT_TRUE(scene);
    const Material3D* m = material(scene.get(), "S");
    ASSERT_TRUE(m);
    EXPECT_EQ(std::string(m->maps[0].path), encoded(folder + "/texture.png"));
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(m->maps[0].path)));
}

}  // namespace
