// The module's own part of an import, without the shell: the import entry (or, for an .obj file, the
// OBJ reader) and the scene descriptor writer into the host stand-in's suites. The handle is given
// back and the scene released, as the shell does.
//
// Usage: module_part [--] FILE
//
// Exit status 0 with the descriptor's size on standard output, or 1 with a line on standard error that
// says whether the file could not be imported or its scene not turned into a scene descriptor; 2 for a
// wrong command line or a file that cannot be opened, named on standard error before any import.

#include "VXO_import/VXOImport.h"
#include "bench/FileArgument.h"
#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"
#include "obj/OBJLoad.h"
#include "scene/FreeScene.h"
#include "scene/Scene3D.h"
#include "scene/SceneDescriptor.h"

#include <QFile>

#include <cstdio>
#include <string>

static const char kUsage[] =
    "usage: module_part [--] FILE\n"
    "Imports a VXO file through the import entry, or an OBJ file through the OBJ reader, and writes its\n"
    "scene descriptor into the host stand-in's suites: the module's part of an import, for the benchmark.\n"
    "  -h, --help  print this usage\n"
    "  --          end of the options: what follows is the file's name\n";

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
    std::string name;
    if (const int status = readFileArgument(argc, argv, "module_part", kUsage, name); status >= 0)
        return status;
    const std::u16string path = QFile::decodeName(name.c_str()).toStdU16String();
    const bool obj = name.size() > 4 && name.compare(name.size() - 4, 4, ".obj") == 0;
    Scene3D* scene = obj ? importOBJ(path) : importVXOFile(path.c_str());
    if (!scene) {
        std::fprintf(stderr, "module_part: %s cannot be imported\n", name.c_str());
        return 1;
    }
    HostHandle handle = nullptr;
    const bool written = sceneToDescriptorReleasing(hostDescriptorSuite(), hostListSuite(), scene, &handle);
    freeScene(scene);
    if (!written) {
        // As a mesh without corners, or when memory runs out.
        std::fprintf(stderr, "module_part: %s cannot be turned into a scene descriptor\n", name.c_str());
        return 1;
    }
    std::printf("%d descriptor bytes\n", HandleStore::instance().size(handle));
    HandleStore::instance().dispose(handle);
    return 0;
}
