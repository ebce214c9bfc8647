/*
 * Implements a test reader that turns each loader callback into one text line in `log`, keeps
 * copies of the records it is passed, and can be set to refuse one operation once, to refuse
 * polygon reservations, or to fail `finish`. `loadBytes` writes raw bytes to a temporary file and
 * runs `loadVXO` on it with any reader. `idText` turns a four-byte id back into its four
 * characters for log lines and assertions.
 */
#include "tests/io/RecordingReader.h"

#include "common/io/VXOLoad.h"

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

// An empty part still adds its separating space, so join("surface", {"Red", ""}) gives "surface
// Red ", the trailing space the tests expect.
static std::string join(const char* operation, const std::vector<std::string>& parts)
{
    std::string line = operation;
    for (const std::string& p : parts)
        line += " " + p;
    return line;
}

// Uses default stream formatting (six significant digits), so 0.5f prints as "0.5" and very large
// floats print in exponent form. An empty list gives the bare operation name, as "polygon" for an
// empty polygon.
template <typename T>
static std::string joinNumbers(const char* operation, const std::vector<T>& values)
{
    std::ostringstream line;
    line << operation;
    for (T v : values)
        line << ' ' << v;
    return line.str();
}

// The line is logged before the check, so a refused call is always the last line. Clearing failOn
// makes only the first matching call fail; later calls of that operation succeed.
bool RecordingReader::record(const std::string& operation, const std::string& line)
{
    log.push_back(line);
    if (operation == failOn) {
        failOn.clear();
        return false;
    }
    return true;
}

bool RecordingReader::beginLayer()
{
    return record("layer", "layer");
}

bool RecordingReader::addPoints(const std::vector<float>& list)
{
    points.push_back(list);
    return record("points", joinNumbers("points", list));
}

bool RecordingReader::reservePolygons(int64_t polygons, int64_t corners)
{
    reservations.emplace_back(polygons, corners);
    return !refuseReservations;
}

bool RecordingReader::addPolygon(const std::vector<int32_t>& indices)
{
    return record("polygon", joinNumbers("polygon", indices));
}

bool RecordingReader::addSurface(const VXOSurface& surface)
{
    surfaces.push_back(surface);
    return record("surface", join("surface", {surface.name, surface.source}));
}

bool RecordingReader::addVMap(const VXOVMap& vmap)
{
    vmaps.push_back(vmap);
    std::ostringstream line;
    line << (vmap.isVMAD ? "vmad " : "vmap ") << idText(vmap.type) << ' ' << vmap.dimension << ' '
         << vmap.name;
    return record("vmap", line.str());
}

bool RecordingReader::setPolygonSurface(int32_t polygon, int32_t tag)
{
    return record("polygonSurface", joinNumbers("polygonSurface", std::vector<int32_t>{polygon, tag}));
}

bool RecordingReader::addTag(const std::string& name)
{
    return record("tag", join("tag", {name}));
}

bool RecordingReader::addClip(VXOClip& clip)
{
    clips.push_back(clip);
    return record("clip", join("clip", {std::to_string(clip.index), idText(clip.type), clip.fileName}));
}

// Logs without going through record, so failOn never applies here; only finishResult decides.
bool RecordingReader::finish()
{
    log.push_back("finish");
    return finishResult;
}

// The inner scope closes the stream so the bytes are flushed before VXOFile opens the path. `file`
// is destroyed before `dir`, so the file is released before the folder is removed.
bool loadBytes(const std::string& bytes, VXOReader& reader, VXOLoadProgress* progress)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("object.vxo");
    {
        std::ofstream out(path.toStdString(), std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    VXOFile file(path, &reader);
    const bool loaded = loadVXO(&file);
    // Progress is copied whether or not the load succeeded.
    if (progress)
        *progress = file.progress;
    return loaded;
}

// Highest byte first, so the id of "TXUV" comes back as "TXUV". A zero id gives four NUL
// characters.
std::string idText(uint32_t id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.push_back(char(id >> shift));
    return text;
}
