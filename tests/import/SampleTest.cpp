// The sample object of examples/ imports with every feature it is there to show.

#include "tests/import/ImportFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(Sample, ImportsWithItsFeatures)
{
    const QString folder = QDir(KX_EXAMPLES_DIR).absolutePath();
    ScenePtr scene = importFile(folder + "/sample.vxo");
    ASSERT_TRUE(scene);
    ASSERT_EQ(meshCount(scene.get()), 2);

    // The can's label: an image found beside the object, wrapped by a generated projection.
    const Material3D* label = material(scene.get(), "Label");
    ASSERT_TRUE(label);
    EXPECT_EQ(QFile::decodeName(label->maps[0].path), folder + "/sample_checker.tga");
    const Mesh3D* can = meshAt(scene.get(), 0);
    // A coordinate for each corner of the label's eight quads; the caps, of another surface, take none.
    EXPECT_EQ(can->uvCount, 8 * 4);
    const int labelIndex = findMaterialIndex(scene.get(), "Label");
    bool labelled = false;
    for (int f = 0; f < can->faceCount; ++f) {
        if (can->faces[f].materialIndex == labelIndex)
            labelled = labelled || can->faces[f].uvIndices[0] != can->faces[f].uvIndices[1];
    }
    EXPECT_TRUE(labelled);

    // The tile: a texture through the file's per-face map.
    const Material3D* tile = material(scene.get(), "Tile");
    ASSERT_TRUE(tile);
    EXPECT_STREQ(tile->maps[0].path, label->maps[0].path);
    const Mesh3D* ball = meshAt(scene.get(), 1);
    ASSERT_EQ(ball->faceCount, 9);
    ASSERT_EQ(ball->uvCount, 4);
    const Face3D& tileFace = ball->faces[8];
    EXPECT_EQ(tileFace.materialIndex, findMaterialIndex(scene.get(), "Tile"));
    double uSum = 0;
    for (int j = 0; j < 4; ++j)
        uSum += ball->uvs[tileFace.uvIndices[j]].u;
    EXPECT_EQ(uSum, 4.0);

    // The ball is smoothed: a corner's normal is not its face's own.
    const Material3D* smooth = material(scene.get(), "Ball");
    ASSERT_TRUE(smooth);
    EXPECT_EQ(smooth->shading, 0);
    const Face3D& first = ball->faces[0];
    const Vector3D& n0 = ball->normals[first.normalIndices[0]];
    const Vector3D& n1 = ball->normals[first.normalIndices[1]];
    EXPECT_FALSE(n0.x == n1.x && n0.y == n1.y && n0.z == n1.z);
}

// Whatever part of the file arrives, the import ends, and a scene it gives hands on no index outside
// its arrays and no normal that is not a number.
TEST(Sample, EveryCutOfTheFileImportsSafely)
{
    QFile file(QDir(KX_EXAMPLES_DIR).absoluteFilePath("sample.vxo"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.vxo");
    int scenes = 0;
    for (int length = 0; length <= whole.size(); ++length) {
        QFile cut(path);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(cut.write(whole.constData(), length), length);
        cut.close();
        ScenePtr scene = importFile(path);
        if (!scene)
            continue;
        ++scenes;
        const int materials = materialCount(scene.get());
        for (const Mesh3D* m = scene->meshes; m; m = m->next) {
            for (int i = 0; i < m->normalCount; ++i)
                ASSERT_TRUE(std::isfinite(m->normals[i].x + m->normals[i].y + m->normals[i].z)) << length;
            for (int f = 0; f < m->faceCount; ++f) {
                const Face3D& face = m->faces[f];
                ASSERT_GE(face.materialIndex, 0) << length;
                ASSERT_LT(face.materialIndex, materials) << length;
                for (int j = 0; j < face.cornerCount; ++j) {
                    ASSERT_GE(face.vertexIndices[j], 0) << length;
                    ASSERT_LT(face.vertexIndices[j], m->vertexCount) << length;
                    ASSERT_GE(face.normalIndices[j], 0) << length;
                    ASSERT_LT(face.normalIndices[j], m->normalCount) << length;
                    ASSERT_TRUE(face.uvIndices[j] == 0 || face.uvIndices[j] < m->uvCount) << length;
                }
            }
        }
    }
    EXPECT_GT(scenes, 0);
}

}  // namespace
