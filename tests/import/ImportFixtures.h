#pragma once

// Small VXO files for the import tests, stated chunk by chunk, and helpers to import them and look
// at the scene.

#include "vxowriter/VXOBlocks.h"

#include "common/io/checkReport.h"
#include "scene/Scene3D.h"

#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Point {
    float x, y, z;
};

struct SurfaceSpec {
    SurfaceSpec(std::string surfaceName = std::string()) : name(std::move(surfaceName)) {}

    std::string name;
    std::array<float, 3> colour{0.78431f, 0.78431f, 0.78431f};
    float diffuse = 1;
    float luminosity = 0;
    float specular = 0;
    float glossiness = 0.4f;
    float reflection = 0;
    float transparency = 0;
    int32_t reflectionImage = -1;  // written only when 0 or more
    bool hasSmoothing = false;
    float smoothing = 0;  // radians
    uint16_t sidedness = 1;
    std::vector<ImageBlockSpec> blocks;
};

// Builds one VXO2 FORM: call the chunk methods in file order, then data() or save().
class Fixture {
public:
    Fixture();

    Fixture& layer();
    Fixture& points(const std::vector<Point>& points);
    Fixture& polygons(const std::vector<std::vector<uint32_t>>& polygons);
    Fixture& tags(const std::vector<std::string>& names);
    // Pairs of polygon index and tag index.
    Fixture& surfaceTags(const std::vector<std::pair<uint32_t, uint32_t>>& pairs);
    Fixture& surface(const SurfaceSpec& surface);
    // A still-image clip; an empty name writes a clip of another kind.
    Fixture& clip(uint32_t index, const std::string& fileName);
    // Per-point map: point, u, v per entry.
    struct PointUV {
        uint32_t point;
        float u, v;
    };
    Fixture& vmap(const std::string& name, const std::vector<PointUV>& entries, uint16_t dimension = 2);
    // Per-face map: point, polygon, u, v per entry.
    struct FaceUV {
        uint32_t point, polygon;
        float u, v;
    };
    Fixture& vmad(const std::string& name, const std::vector<FaceUV>& entries);

    VXOWriter& writer() { return m_writer; }
    // The closed file.
    std::string data();
    bool save(const QString& path);

private:
    VXOWriter m_writer;
    bool m_closed = false;
};

struct SceneDeleter {
    void operator()(Scene3D* scene) const;
};
using ScenePtr = std::unique_ptr<Scene3D, SceneDeleter>;

// Imports through the entry the shell calls, with the path as UTF-16.
ScenePtr importFile(const QString& path);

// Saves the fixture as name in the folder and imports it.
ScenePtr importFixture(Fixture& fixture, const QTemporaryDir& folder, const QString& name = "object.vxo");

// Collects internal-check reports while alive.
struct CheckCapture {
    CheckCapture();
    ~CheckCapture();
    int count(const std::string& condition) const;

    std::vector<std::string> conditions;
    CheckReportSink previous;
};

Mesh3D* meshAt(const Scene3D* scene, int position);
int meshCount(const Scene3D* scene);
int materialCount(const Scene3D* scene);
Material3D* material(const Scene3D* scene, const char* name);
