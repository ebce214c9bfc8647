#pragma once

#include "VXO_import/VXOReader.h"
#include "common/io/VXOLoad.h"

#include <string>
#include <vector>

// A reader that writes one line per call into log and keeps copies of the records it is given.
// When failOn names an operation ("tag", "surface", ...), its first call returns false.
class RecordingReader : public VXOReader {
public:
    bool beginLayer() override;
    bool addPoints(const std::vector<float>& points) override;
    // Kept in reservations, not in the log; refused when refuseReservations is set.
    bool reservePolygons(int64_t polygons, int64_t corners) override;
    bool addPolygon(const std::vector<int32_t>& indices) override;
    bool addSurface(const VXOSurface& surface) override;
    bool addVMap(const VXOVMap& vmap) override;
    bool setPolygonSurface(int32_t polygon, int32_t tag) override;
    bool addTag(const std::string& name) override;
    bool addClip(VXOClip& clip) override;
    bool finish() override;

    std::vector<std::string> log;
    std::vector<std::vector<float>> points;
    std::vector<VXOSurface> surfaces;
    std::vector<VXOVMap> vmaps;
    std::vector<VXOClip> clips;
    std::string failOn;
    std::vector<std::pair<int64_t, int64_t>> reservations;  // polygons, corners
    bool refuseReservations = false;
    bool finishResult = true;

private:
    bool record(const std::string& operation, const std::string& line);
};

// Writes bytes to a temporary file and loads it with reader; `progress`, when given, gets how far the
// load went.
bool loadBytes(const std::string& bytes, VXOReader& reader, VXOLoadProgress* progress = nullptr);

// An id as text, e.g. "TXUV".
std::string idText(uint32_t id);
