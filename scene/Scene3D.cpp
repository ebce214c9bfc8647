/*
 * Provides the scene's allocation layer, record constructors and linear material searches. Every
 * allocation goes through checkedAlloc, which first consults the test failure counters and then
 * offers large blocks to adviseHugePages. freeBlock hands each block to an optional observer
 * before releasing it. The new* constructors start from allocZeroed records and set only the
 * non-zero defaults.
 */
#include "Scene3D.h"

#include "Matrix4.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Allocation failure injection for tests.
static int g_passesLeft = 0;
static int g_failuresLeft = 0;

void injectAllocFailures(int passCount, int failCount)
{
    g_passesLeft = passCount > 0 ? passCount : 0;
    g_failuresLeft = failCount > 0 ? failCount : 0;
}

static bool injectedFailure()
{
    // With injection set to (2, 1), the first two calls pass, the third fails, and every later one
    // passes. Once no failures are left, the pass count is no longer consumed.
    if (g_failuresLeft == 0)
        return false;
    if (g_passesLeft > 0) {
        --g_passesLeft;
        return false;
    }
    --g_failuresLeft;
    return true;
}

void adviseHugePages(void* block, std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    if (size < 2 * hugePage)
        return;
    // Example: a 6 MB block at the 1 MB mark spans 1 to 7 MB; start rounds up to 2 MB, end rounds
    // down to 6 MB, and the 4 MB between is advised. Any block of at least 4 MB holds at least one
    // whole aligned 2 MB page.
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

void* checkedAlloc(std::size_t size)
{
    if (injectedFailure())
        return nullptr;
    errno = 0;
    // A zero request asks for 1 byte, so a null result means failure rather than an empty request.
    void* block = std::malloc(size ? size : 1);
    if (!block || errno != 0) {
        std::free(block);
        return nullptr;
    }
    adviseHugePages(block, size);
    return block;
}

void* checkedAllocArray(std::size_t count, std::size_t elementSize)
{
    // Example: 2^62 elements of 8 bytes exceed a 64-bit SIZE_MAX and are refused rather than
    // wrapping to a small request.
    if (elementSize != 0 && count > SIZE_MAX / elementSize)
        return nullptr;
    return checkedAlloc(count * elementSize);
}

static void (*g_freeObserver)(void*) = nullptr;

void observeFreedBlocks(void (*observer)(void* block))
{
    g_freeObserver = observer;
}

void freeBlock(void* block)
{
    if (block && g_freeObserver)
        g_freeObserver(block);
    std::free(block);
}

void storeName(char* dest, const char* text)
{
    if (!dest)
        return;
    std::size_t n = 0;
    if (text) {
        // At most 79 bytes are copied, which leaves room for the terminator written below.
        while (n < kNameSize - 1 && text[n] != '\0')
            ++n;
        std::memcpy(dest, text, n);
    }
    dest[n] = '\0';
}

bool sameName(const char* stored, const char* text)
{
    if (!stored || !text)
        return false;
    // strncmp over 79 bytes, so a text longer than 79 bytes matches a name stored from its first
    // 79.
    return std::strncmp(stored, text, kNameSize - 1) == 0;
}

bool storeMapPath(MaterialMap3D* map, const char* path)
{
    if (!map)
        return false;
    std::size_t n = path ? std::strlen(path) : 0;
    // A 2047-character path still fits with its terminator; 2048 or more is refused before
    // anything is written.
    if (n >= kPathSize)
        return false;
    if (n)
        std::memcpy(map->path, path, n);
    map->path[n] = '\0';
    return true;
}

Material3D* newMaterial()
{
    Material3D* m = allocZeroed<Material3D>();
    if (!m)
        return nullptr;
    const double ambient = 30.0 / 255.0;
    const double grey = 192.0 / 255.0;
    m->ambientRed = m->ambientGreen = m->ambientBlue = ambient;
    m->diffuseRed = m->diffuseGreen = m->diffuseBlue = grey;
    m->specularRed = m->specularGreen = m->specularBlue = grey;
    m->shininess = 0.2;
    m->shininess2 = 1.0;
    m->reflection = 0.15;
    m->shading = 4;
    for (int k = 0; k < kMapSlotCount; ++k) {
        MaterialMap3D& map = m->maps[k];
        // Every slot starts with unit scales and flag 16; only slot 5 starts with strength 0.
        map.strength = (k == 5) ? 0.0 : 1.0;
        map.uScale = 1.0;
        map.vScale = 1.0;
        map.flag = 16;
    }
    return m;
}

Mesh3D* newMesh()
{
    Mesh3D* mesh = allocZeroed<Mesh3D>();
    if (!mesh)
        return nullptr;
    mesh->shadow = 1;
    setIdentity(mesh->matrix);
    return mesh;
}

Camera3D* newCamera()
{
    Camera3D* camera = allocZeroed<Camera3D>();
    if (!camera)
        return nullptr;
    camera->lens = 42.0;
    return camera;
}

Light3D* newLight()
{
    Light3D* light = allocZeroed<Light3D>();
    if (!light)
        return nullptr;
    light->type = 4;
    // The single-precision 0.7 of a half cone, in degrees.
    light->hotspot = static_cast<double>(0.7f) * 180.0;
    light->falloff = 180.0;
    light->multiplier = 1.0;
    return light;
}

Instance3D* newInstance()
{
    Instance3D* instance = allocZeroed<Instance3D>();
    if (!instance)
        return nullptr;
    instance->pvPr = true;
    setIdentity(instance->matrix);
    instance->type = 1;
    return instance;
}

KeyTrack3D* newKeyTrack(int32_t keyCount, int32_t flag)
{
    KeyTrack3D* track = allocZeroed<KeyTrack3D>();
    if (!track)
        return nullptr;
    track->flag = flag;
    track->keyCount = keyCount;
    // A keyCount of 0 or below leaves keys null from the zeroed record.
    if (keyCount > 0) {
        std::size_t count = static_cast<std::size_t>(keyCount);
        track->keys = static_cast<KeyFrame3D*>(checkedAllocArray(count, sizeof(KeyFrame3D)));
        if (!track->keys) {
            freeBlock(track);
            return nullptr;
        }
        // checkedAllocArray gives uninitialised memory, so the keys are cleared here.
        std::memset(track->keys, 0, count * sizeof(KeyFrame3D));
    }
    return track;
}

void initSceneDefaults(Scene3D* scene)
{
    if (!scene)
        return;
    // The single-precision 0.1, widened.
    const double ambient = static_cast<double>(0.1f);
    scene->ambientRed = scene->ambientGreen = scene->ambientBlue = ambient;
    scene->units = 1.0;
    scene->name[0] = '\0';
    scene->animationStart = 0;
    scene->animationFrame = 0;
    scene->framesPerSecond = 30.0;
}

Scene3D* newScene()
{
    Scene3D* scene = allocZeroed<Scene3D>();
    // initSceneDefaults returns at once on null, so a failed allocation comes back as null.
    initSceneDefaults(scene);
    return scene;
}

void* findAnyByName(Scene3D* scene, const char* text)
{
    if (!scene)
        return nullptr;
    // The search order breaks ties: a camera and a mesh of the same name yield the camera.
    if (Camera3D* c = findByName(scene->cameras, text))
        return c;
    if (Instance3D* i = findByName(scene->instances, text))
        return i;
    if (Light3D* l = findByName(scene->lights, text))
        return l;
    if (Material3D* m = findByName(scene->materials, text))
        return m;
    return findByName(scene->meshes, text);
}

Material3D* findOrCreateMaterial(const char* name, Scene3D* scene)
{
    if (!scene || !name)
        return nullptr;
    if (Material3D* found = findByName(scene->materials, name))
        return found;
    Material3D* material = newMaterial();
    if (!material)
        return nullptr;
    storeName(material->name, name);
    appendToList(scene->materials, material);
    return material;
}

int32_t findMaterialIndex(Scene3D* scene, const char* name)
{
    if (!scene || !name)
        return -1;
    int32_t position = 0;
    // The position counts every record passed, so it is the 0-based place of the first match under
    // sameName's cut.
    for (Material3D* m = scene->materials; m; m = m->next, ++position) {
        if (sameName(m->name, name))
            return position;
    }
    return -1;
}

Material3D* materialAtIndex(Scene3D* scene, int32_t position)
{
    if (!scene || position < 0)
        return nullptr;
    Material3D* m = scene->materials;
    // Position 0 returns the head; a position past the end runs off the list and gives null.
    while (m && position > 0) {
        m = m->next;
        --position;
    }
    return m;
}
