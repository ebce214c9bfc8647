// Fuzz target for the import entry. Any bytes, imported as a VXO file, give either no scene or a scene
// the host can take as it is: every index names an element that exists, every name and path is
// terminated, and no normal or generated coordinate is NaN or infinite. A broken rule aborts.
//
// Built with libFuzzer (scripts/fuzz.sh) and, for ctest, with the replay driver of replay_main.cpp.

#include "fuzz/FuzzChecks.h"

#include "VXO_import/VXOImport.h"

#include "common/io/checkReport.h"
#include "scene/FreeScene.h"
#include "scene/Scene3D.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>

// One object file per process, in a folder of its own under TMPDIR. The folder goes when the process
// exits; a fuzzer stopped by a signal, or one that crashes, leaves it behind, so scripts/fuzz.sh gives
// the fuzzer a TMPDIR of the run's own inside build/fuzz and removes it, and scripts/test.sh gives the
// replay tests one inside their build folder.
static const char16_t* objectPath(QByteArray& localPath)
{
    static QTemporaryDir folder(QDir::tempPath() + "/vxo-fuzz-XXXXXX");
    static const QString path = folder.filePath("object.vxo");
    REQUIRE(folder.isValid());
    localPath = path.toLocal8Bit();
    return reinterpret_cast<const char16_t*>(path.utf16());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Damaged files make the loader report failed internal checks; they are expected here.
    static const bool quiet = (setCheckReportSink([](const char*, const char*, int) {}), true);
    (void)quiet;

    QByteArray localPath;
    const char16_t* path = objectPath(localPath);
    // A fresh file each time: truncating the old one would make the file system write it out.
    std::remove(localPath.constData());
    std::FILE* file = std::fopen(localPath.constData(), "wb");
    REQUIRE(file);
    REQUIRE(size == 0 || std::fwrite(data, 1, size, file) == size);
    REQUIRE(std::fclose(file) == 0);

    Scene3D* scene = importVXOFile(path);
    if (scene) {
        checkScene(scene, CornerRule::Imported, NonFiniteInInput::singlesBigEndian(data, size));
        freeScene(scene);
    }
    return 0;
}
