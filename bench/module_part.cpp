// The module's own part of an import, without the shell: the import entry (or, for an .obj file, the
// OBJ reader) and the scene descriptor writer into the host stand-in's suites. The handle is given
// back and the scene released, as the shell does.
//
// Usage: module_part FILE
//
// Exit status 0 with the descriptor's size on standard output, or 1 with a line on standard error that
// says whether the file could not be imported or its scene not turned into a scene descriptor.

#include "VXO_import/VXOImport.h"
#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"
#include "obj/OBJLoad.h"
#include "scene/FreeScene.h"
#include "scene/Scene3D.h"
#include "scene/SceneDescriptor.h"

#include <QFile>

#include <cstdio>
#include <string>

static Scene3D* importOBJ(const std::u16string& path)
{
    OBJLoadContext context{newScene(), path.c_str()};
    if (!context.scene || !loadOBJ(&context)) {
        freeScene(context.scene);
        return nullptr;
    }
    return context.scene;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: module_part FILE\n");
        return 2;
    }
    const std::string name = argv[1];
    const std::u16string path = QFile::decodeName(argv[1]).toStdU16String();
    const bool obj = name.size() > 4 && name.compare(name.size() - 4, 4, ".obj") == 0;
    Scene3D* scene = obj ? importOBJ(path) : importVXOFile(path.c_str());
    if (!scene) {
        std::fprintf(stderr, "module_part: %s cannot be imported\n", argv[1]);
        return 1;
    }
    HostHandle handle = nullptr;
    const bool written = sceneToDescriptorReleasing(hostDescriptorSuite(), hostListSuite(), scene, &handle);
    freeScene(scene);
    if (!written) {
        // As a mesh without corners, or when memory runs out.
        std::fprintf(stderr, "module_part: %s cannot be turned into a scene descriptor\n", argv[1]);
        return 1;
    }
    std::printf("%d descriptor bytes\n", HandleStore::instance().size(handle));
    HandleStore::instance().dispose(handle);
    return 0;
}
