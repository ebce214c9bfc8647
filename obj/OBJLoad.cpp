#include "obj/OBJLoad.h"

#include "scene/FreeScene.h"
#include "scene/MaterialLookup.h"
#include "scene/MeshArrays.h"
#include "scene/Scene3D.h"
#include "scene/TextHelpers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

#ifndef _WIN32
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>
#endif

static const char kDefaultMaterialName[] = "__KX_EX7_3D_Default";

namespace {

// The working buffers of one file: the line and the pieces taken from it.
struct LineBuffers {
    char line[kOBJLineSize];
    char token[kOBJLineSize];
    char piece[kOBJLineSize];
    char name[kOBJLineSize];
};

}  // namespace

// Only plain files are read: a device or a pipe named by a path in a file
// could block the load or never end.
static std::FILE* regularFileOnly(std::FILE* file)
{
    struct stat status;
    if (file && (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// The run-time's buffered text stream on a UTF-16 path, opened for reading
// in text mode; null when it cannot be opened or is not a plain file.
static std::FILE* openTextStream(const char16_t* path)
{
    if (!path || path[0] == 0)
        return nullptr;
#ifdef _WIN32
    return regularFileOnly(_wfopen(reinterpret_cast<const wchar_t*>(path), L"r"));
#else
    // Elsewhere the path goes to the file system in its own 8-bit encoding.
    // Opening without waiting keeps a pipe without a writer from blocking here.
    try {
        const QByteArray name = QFile::encodeName(QString::fromUtf16(path));
        const int descriptor = open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            return nullptr;
        std::FILE* file = fdopen(descriptor, "r");
        if (!file) {
            close(descriptor);
            return nullptr;
        }
        return regularFileOnly(file);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
#endif
}

// "%lf" of one token. Text that does not start with a number, and infinities
// or NaN, are not read: the value stays as it was.
static bool readDouble(const char* token, double& value)
{
    char* end = nullptr;
    const double v = std::strtod(token, &end);
    if (end == token || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// "%d" of one token; a number beyond the int32 range is not read.
static bool readInt(const char* token, int32_t& value)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(token, &end, 10);
    if (end == token || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Moves the next token, up to white space, out of the line.
static bool nextToken(char* line, char* token)
{
    return splitToken(line, token, kOBJLineSize, true, 0);
}

// Reads up to count numbers from the line, left to right; the first missing
// token ends the line, and a token that is no number leaves its field alone.
static void readNumbers(char* line, char* token, double* const* fields, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!nextToken(line, token))
            return;
        readDouble(token, *fields[i]);
    }
}

bool readLine(char* line, std::size_t lineSize, std::FILE* stream)
{
    if (!line || lineSize == 0)
        return false;
    line[0] = '\0';
    if (!stream)
        return false;
    std::size_t n = 0;
    for (;;) {
        if (n == lineSize - 1) {
            line[n] = '\0';
            return false;
        }
        const int c = std::fgetc(stream);
        if (c == EOF || c == '\r' || c == '\n')
            break;
        line[n++] = static_cast<char>(c);
    }
    line[n] = '\0';
    trimLeading(line);
    trimTrailing(line);
    return true;
}

// ---- Material libraries ----

namespace {

struct ColourKeyword {
    const char* keyword;
    double Material3D::*red;
    double Material3D::*green;
    double Material3D::*blue;
};

struct MapKeyword {
    const char* keyword;
    int slot;
    bool marksFilled;  // strength 1 and flag 0 along with the path
};

}  // namespace

static const ColourKeyword kColourKeywords[] = {
    {"Kd", &Material3D::diffuseRed, &Material3D::diffuseGreen, &Material3D::diffuseBlue},
    {"Ka", &Material3D::ambientRed, &Material3D::ambientGreen, &Material3D::ambientBlue},
    {"Ks", &Material3D::specularRed, &Material3D::specularGreen, &Material3D::specularBlue},
};

static const MapKeyword kMapKeywords[] = {
    {"map_Kd", 0, true}, {"map_Bump", 2, true}, {"bump", 2, true},
    {"map_D", 4, false}, {"map_Ks", 3, true},   {"map_Ka", 6, true},
};

// A file name that does not fit the slot leaves the slot as it is.
static void setMap(MaterialMap3D& map, const char* name, bool marksFilled)
{
    if (!storeMapPath(&map, name))
        return;
    if (marksFilled) {
        map.strength = 1.0;
        map.flag = 0;
    }
}

// Acts on one line of a library for the current material; the keyword has
// been taken off the line.
static void applyMaterialLine(Material3D* m, const char* keyword, char* line, char* token)
{
    for (const ColourKeyword& k : kColourKeywords) {
        if (std::strcmp(keyword, k.keyword) == 0) {
            double* const fields[] = {&(m->*k.red), &(m->*k.green), &(m->*k.blue)};
            readNumbers(line, token, fields, 3);
            return;
        }
    }
    for (const MapKeyword& k : kMapKeywords) {
        if (std::strcmp(keyword, k.keyword) == 0) {
            if (nextToken(line, token))
                setMap(m->maps[k.slot], token, k.marksFilled);
            return;
        }
    }
    if (std::strcmp(keyword, "d") == 0 || std::strcmp(keyword, "Tr") == 0) {
        double v;
        if (nextToken(line, token) && readDouble(token, v))
            m->transparency = 1.0 - v;
    } else if (std::strcmp(keyword, "illum") == 0) {
        int32_t model;
        if (nextToken(line, token) && readInt(token, model) && model == 1) {
            m->shininess = 0.0;
            m->shininess2 = 0.0;
        }
    } else if (std::strcmp(keyword, "Ns") == 0) {
        double v;
        if (nextToken(line, token) && readDouble(token, v) && m->shininess > 0.001) {
            // An exponent of 0 has no logarithm: the strength stays as it was.
            const double strength = std::log(std::fabs(v)) * 0.1;
            if (std::isfinite(strength))
                m->shininess2 = strength;
        }
    }
}

namespace {

// The libraries an object file has read. Only libraries write to materials, and reading a library
// again over what its last reading left changes nothing (each line sets fields to fixed values; an
// "Ns" line that "illum 1" made void stays void). So a library named again is read again only when a
// material it selects has since been selected by another library, or when it was not read whole.
class LibraryLog {
public:
    bool unchanged(const std::u16string& path) const
    {
        const auto found = m_readings.find(path);
        if (found == m_readings.end() || !found->second.whole)
            return false;
        for (const Material3D* m : found->second.selected) {
            const auto last = m_lastReading.find(m);
            if (last == m_lastReading.end() || last->second != found->second.number)
                return false;
        }
        return true;
    }

    // A reading of the library at path starts; it counts as not whole until end() says otherwise.
    void begin(const std::u16string& path)
    {
        Reading& reading = m_readings[path];
        reading.number = ++m_count;
        reading.selected.clear();
        reading.whole = false;
        m_current = &reading;
    }

    void select(const Material3D* material)
    {
        m_lastReading[material] = m_current->number;
        m_current->selected.push_back(material);
    }

    void end(bool whole) { m_current->whole = whole; }

    // Without memory to keep the log, every library is read again when named.
    void forget()
    {
        m_readings.clear();
        m_lastReading.clear();
        m_current = nullptr;
    }

private:
    struct Reading {
        unsigned long long number = 0;
        std::vector<const Material3D*> selected;
        bool whole = false;
    };
    std::unordered_map<std::u16string, Reading> m_readings;
    // The number of the reading that last selected each material.
    std::unordered_map<const Material3D*, unsigned long long> m_lastReading;
    unsigned long long m_count = 0;
    Reading* m_current = nullptr;
};

}  // namespace

// Reads one library into the materials of the lookup, noting in the log (when given) the materials
// its "newmtl" lines select.
static void readMaterialLibrary(const char16_t* path, MaterialLookup& materials, LibraryLog* log)
{
    std::FILE* file = openTextStream(path);
    if (!file)
        return;

    LineBuffers b;
    Material3D* current = nullptr;
    bool whole = true;
    while (!std::feof(file)) {
        readLine(b.line, kOBJLineSize, file);
        if (std::ferror(file)) {
            whole = false;
            break;
        }
        if (!nextToken(b.line, b.token))
            continue;
        if (std::strcmp(b.token, "newmtl") == 0) {
            // A material that cannot be made leaves its lines without a target.
            if (nextToken(b.line, b.name)) {
                current = materials.findOrCreate(b.name);
                whole = whole && current;
                if (current && log) {
                    try {
                        log->select(current);
                    } catch (const std::bad_alloc&) {
                        log->forget();
                        log = nullptr;
                    }
                }
            }
        } else if (current) {
            applyMaterialLine(current, b.token, b.line, b.piece);
        }
    }
    std::fclose(file);
    if (log)
        log->end(whole);
}

void loadMTL(const char16_t* path, OBJLoadContext* context)
{
    if (!context || !context->scene)
        return;
    MaterialLookup materials(context->scene);
    readMaterialLibrary(path, materials, nullptr);
}

// ---- Object files ----

namespace {

struct OBJState {
    OBJState(Scene3D* scene, Mesh3D* mesh, const char16_t* objectPath)
        : scene(scene), mesh(mesh), objectPath(objectPath), materials(scene)
    {
    }

    Scene3D* scene;
    Mesh3D* mesh;
    const char16_t* objectPath;  // the copy in the path buffer
    int32_t materialIndex = 0;
    int32_t vertexHint = 8;
    int32_t normalHint = 8;
    int32_t uvHint = 8;
    int32_t faceHint = 8;
    MaterialLookup materials;
    LibraryLog libraries;
};

// The four index arrays of a face being read: vertex, normal, auxiliary, UV.
struct CornerArrays {
    int32_t* arrays[4];
    int32_t capacity;
};

}  // namespace

static void releaseArrays(CornerArrays& c)
{
    for (int32_t*& array : c.arrays) {
        freeBlock(array);
        array = nullptr;
    }
}

// Gives the arrays room for capacity corners, keeping the first count.
static bool growArrays(CornerArrays& c, int32_t count, int32_t capacity)
{
    CornerArrays grown{{nullptr, nullptr, nullptr, nullptr}, capacity};
    for (int32_t*& array : grown.arrays) {
        array = static_cast<int32_t*>(checkedAllocArray(static_cast<std::size_t>(capacity), sizeof(int32_t)));
        if (!array) {
            releaseArrays(grown);
            return false;
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (count > 0)
            std::memcpy(grown.arrays[i], c.arrays[i], static_cast<std::size_t>(count) * sizeof(int32_t));
    }
    releaseArrays(c);
    c = grown;
    return true;
}

// An index as written (from 1, or from -1 backwards from the last element read
// so far) to its position among count elements; false when it names none.
static bool resolveIndex(int32_t written, int32_t count, int32_t& position)
{
    if (written > 0 && written <= count) {
        position = written - 1;
        return true;
    }
    if (written < 0 && written >= -count) {
        position = count + written;
        return true;
    }
    return false;
}

// One piece of a corner: absent gives position 0; present it must be a
// number naming one of the count elements read so far.
static bool readCornerIndex(const char* piece, int32_t count, int32_t& position)
{
    int32_t written;
    return readInt(piece, written) && resolveIndex(written, count, position);
}

// Reads a corner such as 3, 3/7, 3/7/2 or 3//2 into vertex, UV and normal
// positions; false when a piece that is there names nothing.
static bool readCorner(char* corner, char* piece, const Mesh3D* mesh, int32_t& vertex, int32_t& uv,
                       int32_t& normal)
{
    vertex = uv = normal = 0;
    const bool normalSecond = std::strstr(corner, "//") != nullptr;
    if (splitToken(corner, piece, kOBJLineSize, false, '/')) {
        if (!readCornerIndex(piece, mesh->vertexCount, vertex))
            return false;
        if (splitToken(corner, piece, kOBJLineSize, false, '/')) {
            const bool ok = normalSecond ? readCornerIndex(piece, mesh->normalCount, normal)
                                         : readCornerIndex(piece, mesh->uvCount, uv);
            if (!ok)
                return false;
            if (splitToken(corner, piece, kOBJLineSize, false, '/') &&
                !readCornerIndex(piece, mesh->normalCount, normal))
                return false;
        }
    }
    // Without a vertex piece the corner takes the first vertex, which must be there.
    return vertex < mesh->vertexCount;
}

// One "f" line into a face of the mesh; false when memory runs out or a corner
// names an element the file does not have.
static bool readFace(OBJState& s, LineBuffers& b)
{
    CornerArrays c{{nullptr, nullptr, nullptr, nullptr}, 0};
    if (!growArrays(c, 0, 4))
        return false;

    int32_t k = 0;
    while (nextToken(b.line, b.piece)) {
        if (k == c.capacity && !growArrays(c, k, c.capacity * 2)) {
            releaseArrays(c);
            return false;
        }
        int32_t vertex, uv, normal;
        if (!readCorner(b.piece, b.name, s.mesh, vertex, uv, normal)) {
            releaseArrays(c);
            return false;
        }
        c.arrays[0][k] = vertex;
        c.arrays[1][k] = normal;
        c.arrays[2][k] = 0;
        c.arrays[3][k] = uv;
        ++k;
    }

    Face3D face{};
    face.cornerCount = k;
    face.vertexIndices = c.arrays[0];
    face.tag0 = 0;
    face.tag1 = 1;
    face.materialIndex = s.materialIndex;
    face.normalIndices = c.arrays[1];
    face.auxIndices = c.arrays[2];
    face.uvIndices = c.arrays[3];
    if (!addFace(s.mesh, s.faceHint, face)) {
        releaseArrays(c);
        return false;
    }
    return true;
}

// The library named on an "mtllib" line, looked up in the object file's folder.
static void readLibrary(OBJState& s, char* line, char* name)
{
    if (!nextToken(line, name))
        return;
    // The folder ends at the last separator of the object's path.
    std::size_t folderLength = 0;
    for (std::size_t i = 0; s.objectPath[i] != 0; ++i) {
        if (s.objectPath[i] == u'\\' || s.objectPath[i] == u'/')
            folderLength = i + 1;
    }
    char16_t libraryPath[kOBJPathSize];
    std::memcpy(libraryPath, s.objectPath, folderLength * sizeof(char16_t));
    // Each byte of the name becomes one unit; a path that does not fit is not read.
    if (!narrowToWide(name, libraryPath + folderLength, kOBJPathSize - folderLength))
        return;
    LibraryLog* log = &s.libraries;
    try {
        const std::u16string key(libraryPath);
        if (log->unchanged(key))
            return;
        log->begin(key);
    } catch (const std::bad_alloc&) {
        log->forget();
        log = nullptr;
    }
    readMaterialLibrary(libraryPath, s.materials, log);
}

// Acts on one line of the object file, its keyword in the token buffer and
// its operands in the line; false ends the load as a failure.
static bool readOBJLine(OBJState& s, LineBuffers& b)
{
    const char* keyword = b.token;
    char* line = b.line;
    if (std::strcmp(keyword, "v") == 0 || std::strcmp(keyword, "vn") == 0) {
        double x = 0.0, y = 0.0, z = 0.0;
        double* const fields[] = {&x, &y, &z};
        readNumbers(line, b.piece, fields, 3);
        return keyword[1] == 'n' ? addNormal(s.mesh, s.normalHint, x, y, z)
                                 : addVertex(s.mesh, s.vertexHint, x, y, z);
    }
    if (std::strcmp(keyword, "vt") == 0) {
        double u = 0.0, v = 0.0;
        double* const fields[] = {&u, &v};
        readNumbers(line, b.piece, fields, 2);
        return addUV(s.mesh, s.uvHint, u, v);
    }
    if (std::strcmp(keyword, "f") == 0)
        return readFace(s, b);
    if (std::strcmp(keyword, "usemtl") == 0) {
        nextToken(line, b.name);  // no name token leaves the empty name
        if (!s.materials.findOrCreate(b.name))
            return false;
        s.materialIndex = s.materials.position(b.name);
        return s.materialIndex >= 0;
    }
    if (std::strcmp(keyword, "mtllib") == 0)
        readLibrary(s, line, b.name);
    return true;
}

// A failure that ends the load with the scene released.
static int32_t releaseScene(OBJLoadContext* context)
{
    freeScene(context->scene);
    context->scene = nullptr;
    return 0;
}

int32_t loadOBJ(OBJLoadContext* context)
{
    if (!context || !context->scene)
        return 0;
    Scene3D* scene = context->scene;

    Material3D* fallback = findOrCreateMaterial(kDefaultMaterialName, scene);
    if (!fallback)
        return releaseScene(context);
    fallback->diffuseRed = fallback->diffuseGreen = fallback->diffuseBlue = 1.0;
    Mesh3D* mesh = newMesh();
    if (!mesh)
        return releaseScene(context);
    appendToList(scene->meshes, mesh);

    // A path that does not fit the buffer opens nothing.
    char16_t objectPath[kOBJPathSize];
    objectPath[0] = 0;
    copyWideString(context->objectPath, objectPath, kOBJPathSize);
    std::FILE* file = openTextStream(objectPath);
    if (!file)
        return 0;

    OBJState s(scene, mesh, objectPath);
    LineBuffers b;
    while (!std::feof(file)) {
        readLine(b.line, kOBJLineSize, file);
        if (std::ferror(file)) {
            std::fclose(file);
            return 0;
        }
        trimLeading(b.line);
        trimTrailing(b.line);
        if (!nextToken(b.line, b.token))
            continue;
        if (!readOBJLine(s, b)) {
            std::fclose(file);
            return releaseScene(context);
        }
    }
    std::fclose(file);

    if (mesh->normalCount == 0)
        mesh->hsmt = true;
    return 1;
}
