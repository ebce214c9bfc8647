// Fuzz target for the OBJ and MTL text reader. The input is an object file, and after the first
// marker line "#mtl" a material library, written beside it as lib.mtl so that "mtllib lib.mtl"
// reads it. The reader gives either no scene or one whose faces name vertices, normals, texture
// coordinates and materials that exist, whose names are terminated and whose numbers are all finite.
// A broken rule aborts.
//
// Built with libFuzzer (scripts/fuzz.sh) and, for ctest, with the replay driver of replay_main.cpp.

#include "fuzz/FuzzChecks.h"

#include "obj/OBJLoad.h"
#include "obj/OBJScene.h"
#include "scene/FreeScene.h"
#include "scene/Scene3D.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>

static const char kLibraryMarker[] = "\n#mtl\n";

// The object file and its library, in a folder of their own that goes when the process ends.
struct Files {
    QTemporaryDir folder{QDir::tempPath() + "/obj-fuzz-XXXXXX"};
    std::u16string objectPath = folder.filePath("object.obj").toStdU16String();
    QByteArray objectName = QFile::encodeName(folder.filePath("object.obj"));
    QByteArray libraryName = QFile::encodeName(folder.filePath("lib.mtl"));
};

// A fresh file each time: truncating the old one would make the file system write it out.
static void writeFile(const QByteArray& name, const uint8_t* data, size_t size)
{
    std::remove(name.constData());
    std::FILE* file = std::fopen(name.constData(), "wb");
    REQUIRE(file);
    REQUIRE(size == 0 || std::fwrite(data, 1, size, file) == size);
    REQUIRE(std::fclose(file) == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Files files;
    REQUIRE(files.folder.isValid());
    // Without a path the scene set-up reads nothing and gives no scene.
    static const bool noPathNoScene = newOBJScene() == nullptr;
    REQUIRE(noPathNoScene);

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t marker = input.find(kLibraryMarker);
    const size_t objectSize = marker == std::string::npos ? size : marker + 1;
    const size_t libraryStart = marker == std::string::npos ? size : marker + std::strlen(kLibraryMarker);
    writeFile(files.objectName, data, objectSize);
    writeFile(files.libraryName, data + libraryStart, size - libraryStart);

    OBJLoadContext context{newScene(), files.objectPath.c_str()};
    REQUIRE(context.scene);
    const int32_t result = loadOBJ(&context);
    REQUIRE(result == 0 || result == 1);
    REQUIRE(result == 0 || context.scene);
    if (context.scene) {
        checkScene(context.scene, CornerRule::OBJ, NonFiniteInInput());
        freeScene(context.scene);
    }
    return 0;
}
