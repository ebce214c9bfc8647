/*
 * Stands in for the importer. It records the path it is called with and counts its calls, then
 * returns either nothing or, with triangle set, a scene built in memory of one mesh holding three
 * vertices and one three-cornered face.
 */
#include "tests/shell/TestImporter.h"

#include "VXO_import/VXOImport.h"
#include "scene/MeshArrays.h"

#include <cstring>

std::u16string testImporter::importedPath;
int testImporter::calls = 0;
bool testImporter::triangle = false;

static Scene3D* triangleScene()
{
    // Zeroed before the defaults are applied, so any field that initSceneDefaults leaves alone is
    // zero.
    Scene3D* scene = static_cast<Scene3D*>(checkedAlloc(sizeof(Scene3D)));
    std::memset(scene, 0, sizeof(Scene3D));
    initSceneDefaults(scene);
    Mesh3D* mesh = newMesh();
    appendToList(scene->meshes, mesh);
    int32_t hint = 8;
    for (int32_t v = 0; v < 3; ++v)
        addVertex(mesh, hint, v, 0, 1);
    Face3D face{};
    face.cornerCount = 3;
    // Each of the four index arrays gets three entries; the vertex indices are 0, 1 and 2, and
    // every other index is 0.
    int32_t** arrays[] = {&face.vertexIndices, &face.normalIndices, &face.auxIndices, &face.uvIndices};
    for (int32_t** array : arrays) {
        *array = static_cast<int32_t*>(checkedAllocArray(3, sizeof(int32_t)));
        for (int32_t i = 0; i < 3; ++i)
            (*array)[i] = array == arrays[0] ? i : 0;
    }
    int32_t faceHint = 8;
    addFace(mesh, faceHint, face);
    return scene;
}

Scene3D* importVXOFile(const char16_t* path)
{
    // A null path is recorded as an empty string.
    testImporter::importedPath = path ? path : u"";
    ++testImporter::calls;
    return testImporter::triangle ? triangleScene() : nullptr;
}
