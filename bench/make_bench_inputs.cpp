// Writes the benchmark's inputs into a folder: one file per input of bench/inputs.txt, each made with
// the project's VXO writer (and, for the OBJ inputs, as plain text).
//
// Usage: make_bench_inputs [--missing] [--] FOLDER [NAME...]   (every input when no name is given)
//
// With --missing it writes only the inputs that the folder lacks. A name that is no input's is refused
// with exit status 2. Each file is written under another
// name and then renamed, so that a writer that is stopped leaves no input half written.

#include "bench/BenchTargets.h"
#include "vxowriter/VXOBlocks.h"
#include "vxowriter/VXOShapes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

static const double kPi = 3.14159265358979323846;

static void writeLayer(VXOWriter& w)
{
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("Layer").end();
}

// The smoothing angle as the file stores it, in radians.
static float smoothingRadians(double degrees)
{
    return float(degrees * kPi / 180);
}

static void writeSurface(VXOWriter& w, const std::string& name, double smoothingDegrees, int projection,
                         bool doubleSided = false)
{
    w.chunk("SURF").s0(name).s0("");
    w.sub("COLR").f4(0.6f).f4(0.6f).f4(0.6f).vx(0).end();
    w.sub("DIFF").f4(1).vx(0).end();
    if (smoothingDegrees > 0)
        w.sub("SMAN").f4(smoothingRadians(smoothingDegrees)).end();
    if (doubleSided)
        w.sub("SIDE").u2(3).end();
    if (projection >= 0) {
        ImageBlockSpec block;
        block.projection = uint16_t(projection);
        block.axis = 1;
        block.vmapName = projection == 5 ? "UV" : "";
        writeImageBlock(w, block);
    }
    w.end();
}

// A flat grid of columns x rows quads in the XZ plane.
static void writeGrid(VXOWriter& w, uint32_t columns, uint32_t rows)
{
    w.chunk("PNTS");
    for (uint32_t r = 0; r <= rows; ++r) {
        for (uint32_t c = 0; c <= columns; ++c)
            w.f4(float(c) / float(columns)).f4(0).f4(float(r) / float(rows));
    }
    w.end();
    w.chunk("POLS").id4("FACE");
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t at = r * (columns + 1) + c;
            w.u2(4).vx(at).vx(at + columns + 1).vx(at + columns + 2).vx(at + 1);
        }
    }
    w.end();
}

static void writeTagRange(VXOWriter& w, uint32_t polygons, uint32_t tags)
{
    w.chunk("PTAG").id4("SURF");
    for (uint32_t polygon = 0; polygon < polygons; ++polygon)
        w.vx(polygon).vx(polygon % tags);
    w.end();
}

// Triangles round one apex, all sharing it, on one smoothed surface.
static std::string cone(uint32_t triangles)
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Cone").end();
    writeLayer(w);
    w.chunk("PNTS").f4(0).f4(1).f4(0);
    for (uint32_t i = 0; i < triangles; ++i) {
        const double angle = 2 * kPi * i / triangles;
        w.f4(float(std::cos(angle))).f4(0).f4(float(std::sin(angle)));
    }
    w.end();
    w.chunk("POLS").id4("FACE");
    for (uint32_t i = 0; i < triangles; ++i)
        w.u2(3).vx(0).vx(1 + (i + 1) % triangles).vx(1 + i);
    w.end();
    writeTagRange(w, triangles, 1);
    writeSurface(w, "Cone", 89, -1);
    w.end();
    return w.data();
}

// One layer of faces (from writeFaces) that carry one tag, then `surfaces` surfaces of that one name,
// each with a planar-projected texture.
static std::string projectedOneName(uint32_t surfaces, void (*writeFaces)(VXOWriter&))
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Tex").end();  // faces without a PTAG entry take the first tag
    w.chunk("CLIP").u4(1).sub("STIL").s0("texture.tga").end().end();
    writeLayer(w);
    writeFaces(w);
    for (uint32_t i = 0; i < surfaces; ++i)
        writeSurface(w, "Tex", 0, 0);
    w.end();
    return w.data();
}

// A small grid whose faces carry the tag.
static void smallTaggedGrid(VXOWriter& w)
{
    writeGrid(w, 2, 2);
    writeTagRange(w, 4, 1);
}

// `surfaces` surfaces with distinct names, and a grid of `faces` quads whose faces take them in turn.
static std::string manySurfaces(uint32_t surfaces, uint32_t faces)
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS");
    for (uint32_t i = 0; i < surfaces; ++i)
        w.s0("S" + std::to_string(i));
    w.end();
    writeLayer(w);
    const uint32_t columns = faces >= 100 ? 100 : faces;
    writeGrid(w, columns, faces / columns);
    writeTagRange(w, faces, surfaces);
    for (uint32_t i = 0; i < surfaces; ++i)
        writeSurface(w, "S" + std::to_string(i), 0, -1);
    w.end();
    return w.data();
}

// Layers of one point and one one-corner polygon each.
static std::string manyLayers(uint32_t layers)
{
    VXOWriter w;
    w.form();
    for (uint32_t i = 0; i < layers; ++i) {
        writeLayer(w);
        w.chunk("PNTS").f4(float(i)).f4(0).f4(0).end();
        w.chunk("POLS").id4("FACE").u2(1).vx(0).end();
    }
    w.end();
    return w.data();
}

// A fan of `faces` textured triangles round point 0, and a per-point UV map with `faces` entries for
// point 0 alone.
static std::string uvEntriesAtOnePoint(uint32_t faces)
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Tex").end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("texture.tga").end().end();
    writeLayer(w);
    w.chunk("PNTS").f4(0).f4(0).f4(0);
    for (uint32_t i = 0; i <= faces; ++i)
        w.f4(float(std::cos(2 * kPi * i / faces))).f4(0).f4(float(std::sin(2 * kPi * i / faces)));
    w.end();
    w.chunk("POLS").id4("FACE");
    for (uint32_t i = 0; i < faces; ++i)
        w.u2(3).vx(0).vx(i + 1).vx(i + 2);
    w.end();
    writeTagRange(w, faces, 1);
    w.chunk("VMAP").id4("TXUV").u2(2).s0("UV");
    for (uint32_t i = 0; i < faces; ++i)
        w.vx(0).f4(float(i) / float(faces)).f4(0.5f);
    w.end();
    writeSurface(w, "Tex", 0, 5);
    w.end();
    return w.data();
}

// Polygons without corners and without tags.
static std::string emptyFaces(uint32_t faces)
{
    VXOWriter w;
    w.form();
    writeLayer(w);
    w.chunk("PNTS").f4(0).f4(0).f4(0).end();
    w.chunk("POLS").id4("FACE");
    for (uint32_t i = 0; i < faces; ++i)
        w.u2(0);
    w.end();
    w.end();
    return w.data();
}

// A layer of `faces` faces (from writeFaces) that take `surfaces` planar-projected surfaces in turn.
static std::string projectedLayer(uint32_t surfaces, uint32_t faces, void (*writeFaces)(VXOWriter&, uint32_t))
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS");
    for (uint32_t i = 0; i < surfaces; ++i)
        w.s0("P" + std::to_string(i));
    w.end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("texture.tga").end().end();
    writeLayer(w);
    writeFaces(w, faces);
    writeTagRange(w, faces, surfaces);
    for (uint32_t i = 0; i < surfaces; ++i)
        writeSurface(w, "P" + std::to_string(i), 0, 0);
    w.end();
    return w.data();
}

// An OBJ object: a quad per material, `names` distinct usemtl names.
static std::string objManyMaterials(uint32_t names)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
    for (uint32_t i = 0; i < names; ++i)
        text += "usemtl material" + std::to_string(i) + "\nf 1 2 3 4\n";
    return text;
}

// An OBJ object naming the library bench.mtl on each of `lines` mtllib lines.
static std::string objManyLibraries(uint32_t lines)
{
    std::string text;
    for (uint32_t i = 0; i < lines; ++i)
        text += "mtllib bench.mtl\n";
    return text + "v 0 0 0\nv 1 0 0\nv 1 1 0\nusemtl red\nf 1 2 3\n";
}

// A material library of about `bytes` bytes: a few materials and comment lines.
static std::string mtlLibrary(size_t bytes)
{
    std::string text = "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\nnewmtl blue\nKd 0 0 1\n";
    const std::string comment = "# " + std::string(76, '-') + "\n";
    while (text.size() + comment.size() <= bytes)
        text += comment;
    return text;
}

struct Vector {
    double x, y, z;
};

// The random inputs below draw from this generator with a fixed seed, through its raw 32-bit output
// (whose sequence the language fixes), so every run writes the same files.
class Random {
public:
    double unit() { return double(m_engine()) / 4294967296.0; }  // in [0, 1)
    uint32_t below(uint32_t count) { return uint32_t((uint64_t(m_engine()) * count) >> 32); }

    // A direction drawn evenly over the unit sphere.
    Vector direction()
    {
        const double z = 2 * unit() - 1, angle = 2 * kPi * unit(), r = std::sqrt(1 - z * z);
        return {r * std::cos(angle), r * std::sin(angle), z};
    }

private:
    std::mt19937 m_engine{20261215};
};

static Vector cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static Vector scaled(const Vector& a, double by)
{
    return {a.x * by, a.y * by, a.z * by};
}

static void writePoint(VXOWriter& w, const Vector& p)
{
    w.f4(float(p.x)).f4(float(p.y)).f4(float(p.z));
}

// A fan round point 0 at the origin: one triangle per normal, each with two points of its own, placed
// at a random turn and size in the plane across that normal so that the triangle faces it.
static void writeFan(VXOWriter& w, const std::vector<Vector>& normals, Random& random)
{
    w.chunk("PNTS").f4(0).f4(0).f4(0);
    for (const Vector& n : normals) {
        // u and v span the plane with u x v = n.
        const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        const Vector axis = ax <= ay && ax <= az ? Vector{1, 0, 0}
                            : ay <= az           ? Vector{0, 1, 0}
                                                 : Vector{0, 0, 1};
        Vector u = cross(n, axis);
        u = scaled(u, 1 / std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z));
        const Vector v = cross(n, u);
        const double turn = 2 * kPi * random.unit(), opening = 0.5 + 2 * random.unit();
        for (const double angle : {turn, turn + opening}) {
            const double size = 0.5 + random.unit();
            const Vector along = scaled(u, size * std::cos(angle)),
                         across = scaled(v, size * std::sin(angle));
            writePoint(w, {along.x + across.x, along.y + across.y, along.z + across.z});
        }
    }
    w.end();
    w.chunk("POLS").id4("FACE");
    for (uint32_t i = 0; i < uint32_t(normals.size()); ++i)
        w.u2(3).vx(0).vx(1 + 2 * i).vx(2 + 2 * i);
    w.end();
}

// One point shared by `triangles` triangles facing random ways, which take 64 surfaces in turn: smoothing
// angles spread from 1 to 89 degrees, every other surface double-sided.
static std::string fanOf64Angles(uint32_t triangles)
{
    Random random;
    std::vector<Vector> normals(triangles);
    for (Vector& n : normals)
        n = random.direction();
    VXOWriter w;
    w.form();
    w.chunk("TAGS");
    for (uint32_t i = 0; i < 64; ++i)
        w.s0("S" + std::to_string(i));
    w.end();
    writeLayer(w);
    writeFan(w, normals, random);
    writeTagRange(w, triangles, 64);
    for (uint32_t i = 0; i < 64; ++i)
        writeSurface(w, "S" + std::to_string(i), 1 + 88.0 * i / 63, -1, i % 2 == 1);
    w.end();
    return w.data();
}

// One point shared by `triangles` triangles right at each other's smoothing threshold: every other one
// faces straight up (its points lie at height 0, so its normal is exactly up), the others face
// random ways round the cone whose height is the threshold (the cosine of the surface's angle in
// single precision). Only the rounding of their points decides which of them join an upward corner.
static std::string fanAtThreshold(uint32_t triangles)
{
    const double degrees = 40;
    const double threshold = double(float(std::cos(double(smoothingRadians(degrees)))));
    const double across = std::sqrt(1 - threshold * threshold);
    Random random;
    std::vector<Vector> normals(triangles);
    for (uint32_t i = 0; i < triangles; ++i) {
        const double around = 2 * kPi * random.unit();
        normals[i] = i % 2 == 0 ? Vector{0, 1, 0}
                                : Vector{across * std::cos(around), threshold, across * std::sin(around)};
    }
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Fan").end();  // faces without a PTAG entry take the first tag
    writeLayer(w);
    writeFan(w, normals, random);
    writeSurface(w, "Fan", degrees, -1);
    w.end();
    return w.data();
}

// One point at the origin shared by `triangles` triangles whose other corners are distinct ordered pairs
// of 1,000 random points on the unit sphere, on one double-sided surface smoothed at 57 degrees.
static std::string fanOverSphere(uint32_t triangles)
{
    const uint32_t points = 1000;
    Random random;
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Fan").end();
    writeLayer(w);
    w.chunk("PNTS").f4(0).f4(0).f4(0);
    for (uint32_t i = 0; i < points; ++i)
        writePoint(w, random.direction());
    w.end();
    // The first `triangles` of a shuffle of every ordered pair (i, j), i != j, as i * (points - 1) + k.
    std::vector<uint32_t> pairs(points * (points - 1));
    for (uint32_t i = 0; i < uint32_t(pairs.size()); ++i)
        pairs[i] = i;
    w.chunk("POLS").id4("FACE");
    for (uint32_t i = 0; i < triangles; ++i) {
        std::swap(pairs[i], pairs[i + random.below(uint32_t(pairs.size()) - i)]);
        const uint32_t first = pairs[i] / (points - 1), k = pairs[i] % (points - 1);
        const uint32_t second = k < first ? k : k + 1;
        w.u2(3).vx(0).vx(1 + first).vx(1 + second);
    }
    w.end();
    writeSurface(w, "Fan", 57, -1, true);
    w.end();
    return w.data();
}

// `points` random points in the unit cube, and enough triangles of three distinct random ones among them
// that each point is shared by about 1,100 triangles, on one surface smoothed at 60 degrees.
static std::string sharedPoints(uint32_t points)
{
    const uint32_t triangles = points * 1100 / 3;
    Random random;
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Shared").end();
    writeLayer(w);
    w.chunk("PNTS");
    for (uint32_t i = 0; i < points; ++i)
        writePoint(w, {random.unit(), random.unit(), random.unit()});
    w.end();
    w.chunk("POLS").id4("FACE");
    for (uint32_t i = 0; i < triangles; ++i) {
        const uint32_t a = random.below(points);
        uint32_t b = random.below(points - 1), c = random.below(points - 2);
        // Skip the corners already taken.
        b += b >= a ? 1 : 0;
        c += c >= std::min(a, b) ? 1 : 0;
        c += c >= std::max(a, b) ? 1 : 0;
        w.u2(3).vx(a).vx(b).vx(c);
    }
    w.end();
    writeSurface(w, "Shared", 60, -1);
    w.end();
    return w.data();
}

// A grid of columns x rows quads in the XZ plane, each cut into two triangles.
static void writeTriangleGrid(VXOWriter& w, uint32_t columns, uint32_t rows)
{
    w.chunk("PNTS");
    for (uint32_t r = 0; r <= rows; ++r) {
        for (uint32_t c = 0; c <= columns; ++c)
            w.f4(float(c) / float(columns)).f4(0).f4(float(r) / float(rows));
    }
    w.end();
    w.chunk("POLS").id4("FACE");
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t at = r * (columns + 1) + c;
            w.u2(3).vx(at).vx(at + columns + 1).vx(at + columns + 2);
            w.u2(3).vx(at).vx(at + columns + 2).vx(at + 1);
        }
    }
    w.end();
}

// `layers` layers of one triangle each, whose triangles take `surfaces` planar-projected surfaces in turn.
static std::string projectedLayers(uint32_t surfaces, uint32_t layers)
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS");
    for (uint32_t i = 0; i < surfaces; ++i)
        w.s0("P" + std::to_string(i));
    w.end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("texture.tga").end().end();
    for (uint32_t i = 0; i < layers; ++i) {
        writeLayer(w);
        w.chunk("PNTS").f4(float(i)).f4(0).f4(0).f4(float(i) + 1).f4(0).f4(0).f4(float(i)).f4(0).f4(1).end();
        w.chunk("POLS").id4("FACE").u2(3).vx(0).vx(1).vx(2).end();
        w.chunk("PTAG").id4("SURF").vx(0).vx(i % surfaces).end();
    }
    for (uint32_t i = 0; i < surfaces; ++i)
        writeSurface(w, "P" + std::to_string(i), 0, 0);
    w.end();
    return w.data();
}

static void usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: make_bench_inputs [--missing] [--] FOLDER [NAME...]\n"
                 "Writes the benchmark's inputs of bench/inputs.txt into FOLDER: those named, or every one.\n"
                 "  --missing   write only the inputs that FOLDER lacks\n"
                 "  --          end of the options: what follows is the folder and the names\n"
                 "  -h, --help  print this usage\n");
}

// A wrong command line names what was wrong, then shows the usage.
static int refuse(const std::string& what)
{
    std::fprintf(stderr, "make_bench_inputs: %s\n", what.c_str());
    usage(stderr);
    return 2;
}

int main(int argc, char** argv)
{
    bool onlyMissing = false;
    std::vector<std::string> operands;  // the folder, then the names
    bool options = true;                // after --, every argument is the folder or a name
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && (arg == "--help" || arg == "-h")) {
            usage(stdout);
            return 0;
        }
        if (options && arg == "--")
            options = false;
        else if (options && arg == "--missing")
            onlyMissing = true;
        else if (options && arg.size() > 1 && arg[0] == '-')
            return refuse("unknown option " + arg);
        else if (arg.empty())
            return refuse("an empty argument where a folder or a name belongs");
        else
            operands.push_back(arg);
    }
    if (operands.empty())
        return refuse("no folder named");
    const std::string folder = operands.front();
    const std::vector<std::string> names(operands.begin() + 1, operands.end());
    // 2 * rings^2 quads: 224 rings give 100,352, 316 give 199,712 and 707 give 999,698.
    const std::map<std::string, std::function<std::string()>> writers = {
        {"sphere-100k.vxo", [] { return sphereObject(224); }},
        {"sphere-200k.vxo", [] { return sphereObject(316); }},
        {"sphere-1m.vxo", [] { return sphereObject(707); }},
        {"cone-40k.vxo", [] { return cone(40000); }},
        {"cone-200k.vxo", [] { return cone(200000); }},
        {"cone-1m.vxo", [] { return cone(1000000); }},
        {"projected-4000.vxo", [] { return projectedOneName(4000, smallTaggedGrid); }},
        {"projected-8000.vxo", [] { return projectedOneName(8000, smallTaggedGrid); }},
        {"surfaces-20k-faces-200k.vxo", [] { return manySurfaces(20000, 200000); }},
        {"surfaces-20k.vxo", [] { return manySurfaces(20000, 100); }},
        {"layers-40k.vxo", [] { return manyLayers(40000); }},
        {"uv-entries-80k.vxo", [] { return uvEntriesAtOnePoint(80000); }},
        {"empty-faces-1m.vxo", [] { return emptyFaces(1000000); }},
        {"projected-grid-50k.vxo",
         [] {
             return projectedLayer(20, 50000,
                                   [](VXOWriter& w, uint32_t quads) { writeGrid(w, 250, quads / 250); });
         }},
        {"fan-64-angles-40k.vxo", [] { return fanOf64Angles(40000); }},
        {"fan-64-angles-150k.vxo", [] { return fanOf64Angles(150000); }},
        {"fan-sphere-pairs-40k.vxo", [] { return fanOverSphere(40000); }},
        {"fan-sphere-pairs-160k.vxo", [] { return fanOverSphere(160000); }},
        {"fan-sphere-pairs-640k.vxo", [] { return fanOverSphere(640000); }},
        {"shared-points-200.vxo", [] { return sharedPoints(200); }},
        {"shared-points-2000.vxo", [] { return sharedPoints(2000); }},
        {"fan-at-threshold-100k.vxo", [] { return fanAtThreshold(100000); }},
        {"projected-300-grid-20k.vxo",
         [] { return projectedOneName(300, [](VXOWriter& w) { writeGrid(w, 200, 100); }); }},
        {"projected-25k-tris-200k.vxo",
         [] {
             return projectedLayer(25000, 200000, [](VXOWriter& w, uint32_t triangles) {
                 writeTriangleGrid(w, 250, triangles / 500);
             });
         }},
        {"projected-16k-one-tri.vxo",
         [] {
             return projectedOneName(16000, [](VXOWriter& w) {
                 w.chunk("PNTS").f4(0).f4(0).f4(0).f4(1).f4(0).f4(0).f4(0).f4(0).f4(1).end();
                 w.chunk("POLS").id4("FACE").u2(3).vx(0).vx(1).vx(2).end();
             });
         }},
        {"layers-20k-projected-5k.vxo", [] { return projectedLayers(5000, 20000); }},
        {"layers-40k-projected-10k.vxo", [] { return projectedLayers(10000, 40000); }},
        {"usemtl-20k.obj", [] { return objManyMaterials(20000); }},
        {"mtllib-2000.obj", [] { return objManyLibraries(2000); }},
        {"bench.mtl", [] { return mtlLibrary(1 << 20); }},
    };
    // Every input of bench/inputs.txt, then the library that mtllib-2000.obj names; each has its writer.
    std::vector<std::string> files;
    for (const BenchInput& input : benchInputs())
        files.push_back(input.file);
    files.push_back("bench.mtl");
    for (const std::string& file : files) {
        if (!writers.count(file)) {
            std::fprintf(stderr, "make_bench_inputs: bench/inputs.txt lists %s, which it cannot write\n",
                         file.c_str());
            return 1;
        }
    }
    if (writers.size() != files.size()) {
        std::fprintf(stderr, "make_bench_inputs: it can write inputs that bench/inputs.txt does not list\n");
        return 1;
    }
    for (const std::string& name : names) {
        if (!writers.count(name))
            return refuse("no input is named '" + name + "'");
    }
    for (const std::string& file : files) {
        const bool wanted = names.empty() || std::find(names.begin(), names.end(), file) != names.end();
        const std::string path = folder + "/" + file;
        struct stat info;
        if (!wanted || (onlyMissing && stat(path.c_str(), &info) == 0))
            continue;
        const std::string data = writers.at(file)();
        const std::string partial = path + ".partial";
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(data.data(), std::streamsize(data.size()));
        out.close();
        if (!out || std::rename(partial.c_str(), path.c_str()) != 0) {
            std::fprintf(stderr, "make_bench_inputs: cannot write %s: %s\n", path.c_str(),
                         std::strerror(errno));
            std::remove(partial.c_str());
            return 1;
        }
    }
    return 0;
}
