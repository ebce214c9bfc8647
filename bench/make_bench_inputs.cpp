// Writes the benchmark's inputs into a folder: one file per row of the speed table, each made with the
// project's VXO writer (and, for the OBJ rows, as plain text).
//
// Usage: make_bench_inputs folder [name...]   (every input when no name is given)

#include "vxowriter/VXOBlocks.h"
#include "vxowriter/VXOShapes.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

static const double kPi = 3.14159265358979323846;

static void writeLayer(VXOWriter& w)
{
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("Layer").end();
}

static void writeSurface(VXOWriter& w, const std::string& name, float smoothingDegrees, int projection)
{
    w.chunk("SURF").s0(name).s0("");
    w.sub("COLR").f4(0.6f).f4(0.6f).f4(0.6f).vx(0).end();
    w.sub("DIFF").f4(1).vx(0).end();
    if (smoothingDegrees > 0)
        w.sub("SMAN").f4(float(smoothingDegrees * kPi / 180)).end();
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

// A small grid whose faces carry one tag, then `surfaces` surfaces of that one name, each with a
// planar-projected texture.
static std::string projectedSurfaces(uint32_t surfaces)
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Tex").end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("texture.tga").end().end();
    writeLayer(w);
    writeGrid(w, 2, 2);
    writeTagRange(w, 4, 1);
    for (uint32_t i = 0; i < surfaces; ++i)
        writeSurface(w, "Tex", 0, 0);
    w.end();
    return w.data();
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

// A grid of `quads` quads whose faces take `surfaces` planar-projected surfaces in turn.
static std::string projectedGrid(uint32_t quads, uint32_t surfaces)
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS");
    for (uint32_t i = 0; i < surfaces; ++i)
        w.s0("P" + std::to_string(i));
    w.end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("texture.tga").end().end();
    writeLayer(w);
    writeGrid(w, 250, quads / 250);
    writeTagRange(w, quads, surfaces);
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

struct Input {
    const char* name;
    std::function<std::string()> make;
};

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_bench_inputs folder [name...]\n");
        return 2;
    }
    // 2 * rings^2 quads: 224 rings give 100,352, 316 give 199,712 and 707 give 999,698.
    const std::vector<Input> inputs = {
        {"sphere-100k.vxo", [] { return sphereObject(224); }},
        {"sphere-200k.vxo", [] { return sphereObject(316); }},
        {"sphere-1m.vxo", [] { return sphereObject(707); }},
        {"cone-40k.vxo", [] { return cone(40000); }},
        {"cone-200k.vxo", [] { return cone(200000); }},
        {"cone-1m.vxo", [] { return cone(1000000); }},
        {"projected-4000.vxo", [] { return projectedSurfaces(4000); }},
        {"projected-8000.vxo", [] { return projectedSurfaces(8000); }},
        {"surfaces-20k-faces-200k.vxo", [] { return manySurfaces(20000, 200000); }},
        {"surfaces-20k.vxo", [] { return manySurfaces(20000, 100); }},
        {"layers-40k.vxo", [] { return manyLayers(40000); }},
        {"uv-entries-80k.vxo", [] { return uvEntriesAtOnePoint(80000); }},
        {"empty-faces-1m.vxo", [] { return emptyFaces(1000000); }},
        {"projected-grid-50k.vxo", [] { return projectedGrid(50000, 20); }},
        {"usemtl-20k.obj", [] { return objManyMaterials(20000); }},
        {"mtllib-2000.obj", [] { return objManyLibraries(2000); }},
        {"bench.mtl", [] { return mtlLibrary(1 << 20); }},
    };
    const std::string folder = argv[1];
    for (const Input& input : inputs) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i)
            wanted = wanted || input.name == std::string(argv[i]);
        if (!wanted)
            continue;
        const std::string data = input.make();
        std::ofstream out(folder + "/" + input.name, std::ios::binary | std::ios::trunc);
        out.write(data.data(), std::streamsize(data.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "make_bench_inputs: cannot write %s/%s\n", folder.c_str(), input.name);
            return 1;
        }
    }
    return 0;
}
