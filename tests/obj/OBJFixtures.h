// Object files and material libraries written in code into a temporary folder,
// and loadOBJ on them.
#pragma once

#include "obj/OBJLoad.h"
#include "tests/scene/SceneFixtures.h"
#include "tests/support/OBJTexts.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct SceneRelease {
    void operator()(Scene3D* scene) const { freeScene(scene); }
};
using ScenePtr = std::unique_ptr<Scene3D, SceneRelease>;

// A temporary folder for one test's files.
class TextFolder {
public:
    QString path(const QString& name) const { return dir.filePath(name); }
    std::u16string path16(const QString& name) const { return path(name).toStdU16String(); }

    // Writes the bytes as they stand: line ends and 8-bit names are the test's own.
    void write(const QString& name, const std::string& bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }

private:
    QTemporaryDir dir;
};

struct LoadedOBJ {
    int32_t result;
    ScenePtr scene;  // null when loadOBJ released it
};

// loadOBJ on a fresh scene with its defaults.
inline LoadedOBJ loadOBJPath(const char16_t* path)
{
    OBJLoadContext context{newScene(), path};
    const int32_t result = loadOBJ(&context);
    return {result, ScenePtr(context.scene)};
}

inline LoadedOBJ loadOBJText(const TextFolder& folder, const std::string& text,
                             const QString& name = QStringLiteral("model.obj"))
{
    folder.write(name, text);
    const std::u16string path = folder.path16(name);
    return loadOBJPath(path.c_str());
}

inline int materialCount(const Scene3D* scene)
{
    int n = 0;
    for (const Material3D* m = scene->materials; m; m = m->next)
        ++n;
    return n;
}

inline int meshCount(const Scene3D* scene)
{
    int n = 0;
    for (const Mesh3D* m = scene->meshes; m; m = m->next)
        ++n;
    return n;
}
