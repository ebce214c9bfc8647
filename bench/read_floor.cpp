// The floor of the benchmark: the work that no import of a file can do without, measured on the same
// machine in the same run. It reads the file and decodes every point and polygon index into arrays;
// then it allocates, as the scene allocates its records (checkedAlloc), and writes every byte of the
// records that the scene and its descriptor must hold for that file: a material for each distinct
// surface name and the default one, a mesh for each layer, and for each point, face and corner its
// vertex, face record, corner indices and normal; then the descriptor's blocks of those arrays, each
// array released once it is copied, as the module releases its scene while it hands it over, and the
// flattened descriptor that holds the blocks and the meshes' and materials' keyed values.
//
// Usage: read_floor [--] FILE   (a VXO file, or an OBJ file with the material libraries it names)
//
// Exit status 0 with what it held on standard output; 1 when the file cannot be read to its end or
// memory runs out; 2 for a wrong command line or a file that cannot be opened, named on standard error.

#include "bench/FileArgument.h"
#include "scene/Scene3D.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

const char kUsage[] =
    "usage: read_floor [--] FILE\n"
    "Reads a VXO or OBJ file, decodes its points and polygons, and allocates and writes the\n"
    "records that the scene and its descriptor must hold for it: the benchmark's floor.\n"
    "  -h, --help  print this usage\n"
    "  --          end of the options: what follows is the file's name\n";

// What a layer of the file (an OBJ file is one) gives its mesh.
struct Layer {
    size_t points = 0, faces = 0, corners = 0;
};

// The file decoded: the arrays any import fills, and what the scene's records are counted from.
struct Decoded {
    std::vector<float> points;
    std::vector<uint32_t> polygonStarts;
    std::vector<int32_t> indices;
    std::vector<Layer> layers;
    std::unordered_set<std::string> materialNames;

    Layer& layer()
    {
        if (layers.empty())
            layers.emplace_back();
        return layers.back();
    }
};

bool readWhole(const std::string& path, std::string& data)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        data.append(buffer, got);
    const bool read = !std::ferror(file);
    std::fclose(file);
    return read;
}

uint32_t u4(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t id(const char* name)
{
    return u4(reinterpret_cast<const uint8_t*>(name));
}

void decodeVXO(const std::string& bytes, Decoded& out)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t size = bytes.size();
    size_t at = 12;
    while (at + 8 <= size) {
        const uint32_t chunk = u4(data + at);
        const size_t length = u4(data + at + 4);
        const size_t start = at + 8;
        const size_t end = std::min(size, start + length);
        if (chunk == id("LAYR")) {
            out.layers.emplace_back();
        } else if (chunk == id("PNTS")) {
            Layer& layer = out.layer();
            for (size_t p = start; p + 4 <= end; p += 4) {
                const uint32_t bits = u4(data + p);
                float value;
                std::memcpy(&value, &bits, 4);
                out.points.push_back(value);
            }
            layer.points += (end - start) / 12;
        } else if (chunk == id("POLS")) {
            Layer& layer = out.layer();
            size_t p = start + 4;
            while (p + 2 <= end) {
                const int count = (data[p] << 8 | data[p + 1]) & 0x3FF;
                p += 2;
                out.polygonStarts.push_back(uint32_t(out.indices.size()));
                ++layer.faces;
                for (int i = 0; i < count && p + 2 <= end; ++i) {
                    if (data[p] == 0xFF && p + 4 <= end) {
                        out.indices.push_back(int32_t(u4(data + p) & 0xFFFFFF));
                        p += 4;
                    } else {
                        out.indices.push_back(data[p] << 8 | data[p + 1]);
                        p += 2;
                    }
                    ++layer.corners;
                }
            }
        } else if (chunk == id("SURF")) {
            const char* name = reinterpret_cast<const char*>(data + start);
            out.materialNames.emplace(name, strnlen(name, end - start));
        }
        at = start + length + (length & 1);
    }
}

// The words of an OBJ or MTL line after its keyword.
std::vector<std::string> wordsAfter(const std::string& line, size_t keyword)
{
    std::vector<std::string> words;
    size_t at = keyword;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string::npos)
            break;
        at = line.find_first_of(" \t\r", start);
        words.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    }
    return words;
}

// Calls line(text) for each line of `text`.
template <class Line>
void forEachLine(const std::string& text, Line line)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        line(text.substr(at, end - at));
        at = end + 1;
    }
}

bool startsWith(const std::string& line, const char* keyword)
{
    const size_t length = std::strlen(keyword);
    return line.compare(0, length, keyword) == 0 && line.size() > length &&
           (line[length] == ' ' || line[length] == '\t');
}

// An OBJ object: its vertices, faces and the materials its usemtl lines and libraries name, each
// library read once.
void decodeOBJ(const std::string& path, const std::string& text, Decoded& out)
{
    Layer& layer = out.layer();
    std::unordered_set<std::string> libraries;
    forEachLine(text, [&](const std::string& line) {
        if (startsWith(line, "v")) {
            for (const std::string& word : wordsAfter(line, 1))
                out.points.push_back(std::strtof(word.c_str(), nullptr));
            ++layer.points;
        } else if (startsWith(line, "f")) {
            out.polygonStarts.push_back(uint32_t(out.indices.size()));
            ++layer.faces;
            for (const std::string& word : wordsAfter(line, 1)) {
                out.indices.push_back(int32_t(std::strtol(word.c_str(), nullptr, 10)));
                ++layer.corners;
            }
        } else if (startsWith(line, "usemtl")) {
            const std::vector<std::string> names = wordsAfter(line, 6);
            if (!names.empty())
                out.materialNames.insert(names.front());
        } else if (startsWith(line, "mtllib")) {
            for (const std::string& library : wordsAfter(line, 6))
                libraries.insert(library);
        }
    });
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    for (const std::string& library : libraries) {
        std::string materials;
        if (!readWhole(folder + library, materials))
            continue;  // as the reader, which goes on without a library it cannot read
        forEachLine(materials, [&](const std::string& line) {
            const std::vector<std::string> names = wordsAfter(line, 6);
            if (startsWith(line, "newmtl") && !names.empty())
                out.materialNames.insert(names.front());
        });
    }
}

// A block of `bytes` allocated as the scene allocates, every byte written; null when memory ran out.
void* written(size_t bytes, int value)
{
    void* block = checkedAlloc(bytes);
    if (block)
        std::memset(block, value, bytes);
    return block;
}

// The keyed values of the descriptor beside its blocks: a mesh's name, ten blocks, sixteen matrix numbers
// and five flags; a material's 23 values, the list of its seven texture slots, and each slot's object
// of ten values.
constexpr size_t kMeshValues = 32, kMaterialValues = 24 + 7 * 11;
// A value in the flattened descriptor: its key, its type and eight bytes.
constexpr size_t kValueBytes = 16;

// What is allocated and written so far; released as a whole.
class Held {
public:
    ~Held()
    {
        for (void* block : m_blocks)
            freeBlock(block);
    }

    // A block of `bytes`, every one written with `value`; false when memory ran out.
    bool add(size_t bytes, int value)
    {
        void* block = written(bytes, value);
        if (!block)
            return false;
        m_blocks.push_back(block);
        m_bytes += bytes;
        return true;
    }

    // Bytes written into a block that has been released.
    void count(size_t bytes) { m_bytes += bytes; }

    void* last() const { return m_blocks.back(); }
    size_t bytes() const { return m_bytes; }

private:
    std::vector<void*> m_blocks;
    size_t m_bytes = 0;
};

// The scene's records, then the descriptor the scene is handed over in: its blocks, each copied from
// the scene's array that is then released, and the handle that holds them and the keyed values
// flattened. False when memory ran out; `held` gets the bytes written.
bool holdRecords(const Decoded& decoded, size_t& held)
{
    // The materials, the default one besides, which the scene keeps until it is released.
    Held scene, descriptor;
    for (size_t i = 0; i <= decoded.materialNames.size(); ++i) {
        if (!scene.add(sizeof(Material3D), 0))
            return false;
    }
    size_t values = (decoded.materialNames.size() + 1) * kMaterialValues;
    for (const Layer& layer : decoded.layers) {
        // The mesh's vertices, normals (one per corner), faces and corner indices (four per corner).
        const size_t sizes[] = {layer.points * sizeof(Vector3D), layer.corners * sizeof(Vector3D),
                                layer.faces * sizeof(Face3D), layer.corners * 4 * sizeof(int32_t)};
        // The descriptor's blocks of them, a face as nine 32-bit words.
        const size_t blockSizes[] = {sizes[0], sizes[1], layer.faces * 9 * sizeof(int32_t), sizes[3]};
        if (!scene.add(sizeof(Mesh3D), 0))
            return false;
        for (size_t i = 0; i < 4; ++i) {
            Held array;
            if (!array.add(sizes[i], 1) || !descriptor.add(blockSizes[i], 0))
                return false;
            std::memcpy(descriptor.last(), array.last(), std::min(sizes[i], blockSizes[i]));
            scene.count(sizes[i]);
        }
        values += kMeshValues;
    }
    Held handle;
    if (!handle.add(descriptor.bytes() + values * kValueBytes, 2))
        return false;
    held = scene.bytes() + descriptor.bytes() + handle.bytes();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    if (const int status = readFileArgument(argc, argv, "read_floor", kUsage, path); status >= 0)
        return status;

    // The name goes through the UTF-16 that the import entry takes, as in the module part, so that the
    // floor starts with the same libraries as the programs it is compared with.
    path = QFile::encodeName(QFile::decodeName(path.c_str())).toStdString();
    std::string bytes;
    if (!readWhole(path, bytes)) {
        std::fprintf(stderr, "read_floor: cannot read %s\n", path.c_str());
        return 1;
    }
    Decoded decoded;
    const bool obj = path.size() > 4 && path.compare(path.size() - 4, 4, ".obj") == 0;
    if (obj)
        decodeOBJ(path, bytes, decoded);
    else
        decodeVXO(bytes, decoded);
    size_t held = 0;
    if (!holdRecords(decoded, held)) {
        std::fprintf(stderr, "read_floor: memory ran out\n");
        return 1;
    }
    std::printf("%zu points, %zu polygons, %zu corners, %zu materials, %zu layers; %zu record bytes\n",
                decoded.points.size() / 3, decoded.polygonStarts.size(), decoded.indices.size(),
                decoded.materialNames.size() + 1, decoded.layers.size(), held);
    return 0;
}
