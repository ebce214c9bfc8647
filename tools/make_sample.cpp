// Writes the sample object of examples/: sample.vxo and the image it names, sample_checker.tga.
//
// Layer 1 is an eight-sided can whose side carries a label image wrapped round it by a generated
// cylindrical projection. Layer 2 is a smoothed ball (an octahedron) standing on a tile whose
// texture coordinates come from a per-face UV map in the file.
//
// Usage: make_sample [--] [FOLDER]   (the current folder by default)

#include "vxowriter/VXOBlocks.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct Point {
    float x, y, z;
};

static void writePoints(VXOWriter& w, const std::vector<Point>& points)
{
    w.chunk("PNTS");
    for (const Point& p : points)
        w.f4(p.x).f4(p.y).f4(p.z);
    w.end();
}

static void writePolygons(VXOWriter& w, const std::vector<std::vector<uint32_t>>& polygons)
{
    w.chunk("POLS").id4("FACE");
    for (const auto& polygon : polygons) {
        w.u2(uint16_t(polygon.size()));
        for (uint32_t index : polygon)
            w.vx(index);
    }
    w.end();
}

// Every polygon from first on carries the tag.
static void writeSurfaceTags(VXOWriter& w, uint32_t first, uint32_t count, uint32_t tag)
{
    w.chunk("PTAG").id4("SURF");
    for (uint32_t i = first; i < first + count; ++i)
        w.vx(i).vx(tag);
    w.end();
}

static void writeLayer(VXOWriter& w, uint16_t number, const char* name)
{
    w.chunk("LAYR").u2(number).u2(0).f4(0).f4(0).f4(0).s0(name).end();
}

static void writeSurface(VXOWriter& w, const char* name, float r, float g, float b, float smoothing,
                         bool textured, uint16_t projection, const std::string& vmapName)
{
    w.chunk("SURF").s0(name).s0("");
    w.sub("COLR").f4(r).f4(g).f4(b).vx(0).end();
    w.sub("DIFF").f4(1).vx(0).end();
    w.sub("SPEC").f4(0.2f).vx(0).end();
    w.sub("GLOS").f4(0.4f).vx(0).end();
    if (smoothing > 0)
        w.sub("SMAN").f4(smoothing).end();
    if (textured) {
        ImageBlockSpec block;
        block.projection = projection;
        block.axis = 1;
        block.vmapName = vmapName;
        block.centre = {0, 0.5f, 0};
        block.wrapWidth = 2;
        writeImageBlock(w, block);
    }
    w.end();
}

static std::string sampleObject()
{
    const float pi = 3.14159265f;
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Label").s0("Lid").s0("Ball").s0("Tile").end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("sample_checker.tga").end().end();

    // Layer 1: the can, eight sides round the Y axis, with a lid on top and bottom.
    writeLayer(w, 1, "Can");
    std::vector<Point> can;
    for (int ring = 0; ring < 2; ++ring) {
        for (int i = 0; i < 8; ++i) {
            const float angle = float(i) * pi / 4;
            can.push_back({0.5f * std::cos(angle), float(ring), 0.5f * std::sin(angle)});
        }
    }
    writePoints(w, can);
    std::vector<std::vector<uint32_t>> canPolygons;
    for (uint32_t i = 0; i < 8; ++i) {
        const uint32_t next = (i + 1) % 8;
        canPolygons.push_back({i, i + 8, next + 8, next});
    }
    canPolygons.push_back({0, 1, 2, 3, 4, 5, 6, 7});
    canPolygons.push_back({15, 14, 13, 12, 11, 10, 9, 8});
    writePolygons(w, canPolygons);
    writeSurfaceTags(w, 0, 8, 0);
    writeSurfaceTags(w, 8, 2, 1);

    // Layer 2: the ball on its tile.
    writeLayer(w, 2, "Ball");
    const std::vector<Point> ball = {
        {1.5f, 0.0f, 0.0f}, {2.0f, 0.5f, 0.0f},  {1.5f, 0.5f, 0.5f},  {1.0f, 0.5f, 0.0f}, {1.5f, 0.5f, -0.5f},
        {1.5f, 1.0f, 0.0f}, {0.9f, 0.0f, -0.6f}, {2.1f, 0.0f, -0.6f}, {2.1f, 0.0f, 0.6f}, {0.9f, 0.0f, 0.6f}};
    writePoints(w, ball);
    writePolygons(w, {{0, 1, 2},
                      {0, 2, 3},
                      {0, 3, 4},
                      {0, 4, 1},
                      {5, 2, 1},
                      {5, 3, 2},
                      {5, 4, 3},
                      {5, 1, 4},
                      {6, 9, 8, 7}});
    writeSurfaceTags(w, 0, 8, 2);
    writeSurfaceTags(w, 8, 1, 3);
    // The tile's corners, per face: the image twice across.
    w.chunk("VMAD").id4("TXUV").u2(2).s0("TileUV");
    const float tileUV[4][2] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    const uint32_t tileCorners[4] = {6, 9, 8, 7};
    for (int i = 0; i < 4; ++i)
        w.vx(tileCorners[i]).vx(8).f4(tileUV[i][0]).f4(tileUV[i][1]);
    w.end();

    // Surfaces come last, so that the projection sees the polygons that carry them.
    writeSurface(w, "Label", 1.0f, 1.0f, 1.0f, 0, true, 1, "");
    writeSurface(w, "Lid", 0.6f, 0.6f, 0.65f, 0, false, 0, "");
    writeSurface(w, "Ball", 0.9f, 0.3f, 0.2f, 89.5f * pi / 180, false, 0, "");
    writeSurface(w, "Tile", 1.0f, 1.0f, 1.0f, 0, true, 5, "TileUV");
    w.end();
    return w.data();
}

// An 8 by 8 checker board as an uncompressed 24-bit TGA image.
static std::string checkerImage()
{
    std::string image(18, '\0');
    image[2] = 2;    // uncompressed true colour
    image[12] = 8;   // width
    image[14] = 8;   // height
    image[16] = 24;  // bits per pixel
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const char value = ((x + y) & 1) ? char(0xF0) : char(0x30);
            image.append(3, value);
        }
    }
    return image;
}

// Writes `data` to `path`; on failure, says why in `reason`, as the system gives it.
static bool writeFile(const std::string& path, const std::string& data, std::string& reason)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed)
        return true;
    reason = std::strerror(written ? errno : writeError);
    return false;
}

static void usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: make_sample [--] [FOLDER]\n"
                 "Writes the sample object sample.vxo and its image sample_checker.tga into FOLDER\n"
                 "(the current folder by default).\n"
                 "  --          end of the options: what follows is the folder, even when it starts with -\n"
                 "  -h, --help  print this usage\n");
}

// A wrong command line names what was wrong, then shows the usage.
static int refuse(const std::string& what)
{
    std::fprintf(stderr, "make_sample: %s\n", what.c_str());
    usage(stderr);
    return 2;
}

int main(int argc, char** argv)
{
    std::string folder;
    bool options = true;  // after --, the argument is the folder
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && (arg == "--help" || arg == "-h")) {
            usage(stdout);
            return 0;
        }
        if (options && arg == "--")
            options = false;
        else if (options && arg.size() > 1 && arg[0] == '-')
            return refuse("unknown option " + arg);
        else if (arg.empty())
            return refuse("an empty argument where a folder belongs");
        else if (!folder.empty())
            return refuse("one folder at a time: " + folder + " and " + arg + " were both named");
        else
            folder = arg;
    }
    if (folder.empty())
        folder = ".";
    std::string reason;
    if (!writeFile(folder + "/sample.vxo", sampleObject(), reason) ||
        !writeFile(folder + "/sample_checker.tga", checkerImage(), reason)) {
        std::fprintf(stderr, "make_sample: cannot write into %s: %s\n", folder.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}
