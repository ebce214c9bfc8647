// Running out of memory anywhere in an import gives either no scene or the complete one, and leaves
// nothing allocated (the leak checker of the sanitizer build watches the whole program).
//
// This program links the replaced operator new and delete: while armed, the n-th request fails. The
// scene model's own allocations fail through its test hook.

#include "tests/import/ImportFixtures.h"

#include "VXO_import/VXOImport.h"
#include "scene/FreeScene.h"
#include "tests/support/FailingNew.h"

#include <QFile>

#include <sstream>

#include <gtest/gtest.h>

namespace {

// Everything of a scene that an import fills, as text, to compare a scene with the reference one.
std::string describe(const Scene3D* scene)
{
    std::ostringstream out;
    out.precision(17);
    for (const Mesh3D* m = scene->meshes; m; m = m->next) {
        out << "mesh " << m->vertexCount << ' ' << m->faceCount << ' ' << m->normalCount << ' ' << m->uvCount
            << '\n';
        for (int i = 0; i < m->vertexCount; ++i)
            out << m->vertices[i].x << ' ' << m->vertices[i].y << ' ' << m->vertices[i].z << '\n';
        for (int i = 0; i < m->normalCount; ++i)
            out << m->normals[i].x << ' ' << m->normals[i].y << ' ' << m->normals[i].z << '\n';
        for (int i = 0; i < m->uvCount; ++i)
            out << m->uvs[i].u << ' ' << m->uvs[i].v << '\n';
        for (int f = 0; f < m->faceCount; ++f) {
            const Face3D& face = m->faces[f];
            out << "face " << face.materialIndex;
            for (int j = 0; j < face.cornerCount; ++j)
                out << ' ' << face.vertexIndices[j] << '/' << face.normalIndices[j] << '/'
                    << face.uvIndices[j];
            out << '\n';
        }
    }
    for (const Material3D* m = scene->materials; m; m = m->next) {
        out << "material " << m->name << ' ' << m->diffuseRed << ' ' << m->shading << ' ' << m->maps[0].path
            << ' ' << m->maps[1].path << '\n';
    }
    return out.str();
}

// Two layers, a projected texture found beside the object (also on a face of many corners), a per-face
// and a per-point map, a smoothed surface and a reflection image.
QString writeObject(const QTemporaryDir& dir)
{
    QFile texture(dir.filePath("texture.png"));
    if (!texture.open(QIODevice::WriteOnly))
        return QString();
    texture.close();

    Fixture f;
    f.tags({"Textured", "Smooth", "Mapped"}).clip(1, "texture.png");
    f.layer().points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}});
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 40; ++i)
        many.push_back(i % 4);
    f.polygons({{0, 1, 2, 3}, {0, 1, 4}, {1, 2, 4}, many}).surfaceTags({{0, 0}, {1, 1}, {2, 1}, {3, 0}});
    f.vmad("uv", {{0, 0, 0.1f, 0.2f}});
    f.layer().points({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 1}});
    f.polygons({{0, 1, 2}, {1, 3, 2}}).surfaceTags({{0, 2}, {1, 0}});
    f.vmap("uv", {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}});
    SurfaceSpec textured{"Textured"};
    ImageBlockSpec cylinder;
    cylinder.projection = 1;
    cylinder.axis = 1;
    textured.blocks.push_back(cylinder);
    textured.reflectionImage = 1;
    textured.reflection = 0.5f;
    f.surface(textured);
    SurfaceSpec smooth{"Smooth"};
    smooth.hasSmoothing = true;
    smooth.smoothing = 1.2f;
    f.surface(smooth);
    SurfaceSpec mapped{"Mapped"};
    ImageBlockSpec byMap;
    byMap.projection = 5;
    byMap.vmapName = "uv";
    mapped.blocks.push_back(byMap);
    f.surface(mapped);
    const QString path = dir.filePath("object.vxo");
    return f.save(path) ? path : QString();
}

Scene3D* importArmed(const QString& path, long failAt, bool& failed)
{
    armAllocationFailure(failAt);
    Scene3D* scene = importVXOFile(reinterpret_cast<const char16_t*>(path.utf16()));
    failed = disarmAllocationFailure();
    return scene;
}

TEST(ImportAlloc, FailingEachOperatorNewInTurn)
{
    QTemporaryDir dir;
    const QString path = writeObject(dir);
    ASSERT_FALSE(path.isEmpty());
    ScenePtr reference = importFile(path);
    ASSERT_TRUE(reference);
    const std::string expected = describe(reference.get());
    ASSERT_NE(reference->meshes->next, nullptr);
    ASSERT_GT(reference->meshes->uvCount, 0);

    long failures = 0;
    for (long n = 0;; ++n) {
        bool failed = false;
        ScenePtr scene(importArmed(path, n, failed));
        if (!failed) {
            // Past the last request: the import ran untouched.
            ASSERT_TRUE(scene);
            EXPECT_EQ(describe(scene.get()), expected);
            break;
        }
        ++failures;
        if (scene) {
            EXPECT_EQ(describe(scene.get()), expected) << "request " << n;
        }
    }
    EXPECT_GT(failures, 0);
}

TEST(ImportAlloc, FailingEachSceneAllocationInTurn)
{
    QTemporaryDir dir;
    const QString path = writeObject(dir);
    ASSERT_FALSE(path.isEmpty());
    ScenePtr reference = importFile(path);
    ASSERT_TRUE(reference);
    const std::string expected = describe(reference.get());

    int withoutScene = 0;
    for (int n = 0;; ++n) {
        injectAllocFailures(n, 1);
        ScenePtr scene = importFile(path);
        // A failure not used up by the import is used up here: the import saw none.
        void* probe = checkedAlloc(1);
        injectAllocFailures(0, 0);
        const bool used = probe != nullptr;
        freeBlock(probe);
        if (!used) {
            ASSERT_TRUE(scene);
            EXPECT_EQ(describe(scene.get()), expected);
            break;
        }
        if (scene) {
            EXPECT_EQ(describe(scene.get()), expected) << "allocation " << n;
        } else {
            ++withoutScene;
        }
    }
    EXPECT_GT(withoutScene, 0);
}

}  // namespace
