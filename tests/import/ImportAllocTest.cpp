// Running out of memory anywhere in an import gives either no scene or the complete one, and leaves
// nothing allocated (the leak checker of the sanitizer build watches the whole program).
//
// This program replaces every form of operator new and delete: while armed, the n-th request fails.
// The scene model's own allocations fail through its test hook.

#include "tests/import/ImportFixtures.h"

#include "VXO_import/VXOImport.h"
#include "scene/FreeScene.h"

#include <QFile>

#include <cstdlib>
#include <new>
#include <sstream>

#include <gtest/gtest.h>

namespace {

bool g_armed = false;
long g_countdown = 0;
bool g_failed = false;

// True when this request is the one to fail.
bool failThisRequest()
{
    if (!g_armed || g_failed)
        return false;
    if (g_countdown > 0) {
        --g_countdown;
        return false;
    }
    g_failed = true;
    return true;
}

void* allocate(std::size_t size, std::size_t alignment, bool nothrow)
{
    if (failThisRequest()) {
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t))
        block = std::malloc(size ? size : 1);
    else if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        block = nullptr;
    if (!block && !nothrow)
        throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(std::size_t size)
{
    return allocate(size, 0, false);
}
void* operator new[](std::size_t size)
{
    return allocate(size, 0, false);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0, true);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, std::size_t(alignment), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate(size, std::size_t(alignment), false);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(alignment), true);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(alignment), true);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}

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

Scene3D* importArmed(const QString& path, long failAt)
{
    g_countdown = failAt;
    g_failed = false;
    g_armed = true;
    Scene3D* scene = importVXOFile(reinterpret_cast<const char16_t*>(path.utf16()));
    g_armed = false;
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
        ScenePtr scene(importArmed(path, n));
        if (!g_failed) {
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
