#include "VXO_import/VXOImport.h"

#include "VXO_import/VXO_read.h"
#include "common/io/VXOLoad.h"

#include "scene/FreeScene.h"
#include "scene/Scene3D.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <exception>

#ifdef __GLIBC__
#include <malloc.h>
#endif

Scene3D* importVXOFile(const char16_t* path)
{
    Scene3D* scene = newScene();
    if (!scene)
        return nullptr;

    bool loaded = false;
    // Nothing may leave the module into the host: running out of memory, or a container asked for more
    // than it can hold, ends the import with no scene.
    try {
        // The whole UTF-16 path, so that every file the host names is the file opened.
        const QString pathString = path ? QString::fromUtf16(path) : QString();
        const QDir objectFolder(QFileInfo(pathString).absolutePath());
        KXVXOReader reader(scene, objectFolder);
        VXOFile file(pathString, &reader);
        loaded = loadVXO(&file);
    } catch (const std::exception&) {
        loaded = false;
    }
    if (!loaded) {
        freeScene(scene);
        return nullptr;
    }
#ifdef __GLIBC__
    // The reader's working tables are gone; their pages go back to the system before the host
    // turns the scene into a descriptor, instead of lingering between the scene's blocks.
    malloc_trim(0);
#endif
    return scene;
}
