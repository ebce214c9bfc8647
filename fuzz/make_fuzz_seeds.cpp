// Writes the seed corpora of the fuzzers, one sub-folder per target. For the import entry: small VXO
// files that between them hold every chunk kind, every sub-chunk a surface, texture block, image map and
// texture map can hold, each projection kind, a point shared by many polygons and a double-sided smoothed
// surface, and the sample object. For the others: see FuzzSeeds.h.
//
// Usage: make_fuzz_seeds folder sample.vxo

#include "fuzz/DescriptorInput.h"
#include "fuzz/FuzzSeeds.h"
#include "vxowriter/VXOBlocks.h"

#include <QDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// A unit cube: eight points, six quads.
static void writeCube(VXOWriter& w)
{
    w.chunk("PNTS");
    for (int i = 0; i < 8; ++i)
        w.f4(float(i & 1)).f4(float((i >> 1) & 1)).f4(float((i >> 2) & 1));
    w.end();
    static const uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    w.chunk("POLS").id4("FACE");
    for (const auto& quad : quads) {
        w.u2(4);
        for (uint32_t index : quad)
            w.vx(index);
    }
    w.end();
}

// Polygons first..last (inclusive) carry the tag.
static void writeSurfaceTags(VXOWriter& w, uint32_t first, uint32_t last, uint32_t tag)
{
    w.chunk("PTAG").id4("SURF");
    for (uint32_t polygon = first; polygon <= last; ++polygon)
        w.vx(polygon).vx(tag);
    w.end();
}

// One textured cube: the top and bottom take the plain smoothed surface, the sides the textured one.
static std::string projectionSeed(uint16_t projection)
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Plain").s0("Textured").end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("image.tga").end().end();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("Cube").end();
    writeCube(w);
    writeSurfaceTags(w, 0, 1, 0);
    writeSurfaceTags(w, 2, 5, 1);
    if (projection == 5) {
        w.chunk("VMAP").id4("TXUV").u2(2).s0("UV");
        for (uint32_t point = 0; point < 8; ++point)
            w.vx(point).f4(float(point & 1)).f4(float((point >> 1) & 1));
        w.end();
        w.chunk("VMAD").id4("TXUV").u2(2).s0("UV");
        w.vx(0).vx(2).f4(0.25f).f4(0.75f);
        w.vx(5).vx(2).f4(0.5f).f4(0.5f);
        w.end();
    }
    w.chunk("SURF").s0("Plain").s0("");
    w.sub("COLR").f4(0.5f).f4(0.6f).f4(0.7f).vx(0).end();
    w.sub("DIFF").f4(1).vx(0).end();
    w.sub("SMAN").f4(1.2f).end();
    w.end();
    w.chunk("SURF").s0("Textured").s0("");
    w.sub("DIFF").f4(0.8f).vx(0).end();
    ImageBlockSpec block;
    block.projection = projection;
    block.axis = uint16_t(projection % 3);
    block.centre = {0.5f, 0.5f, 0.5f};
    block.size = {1, 2, 1};
    block.rotation = {0.3f, 0, 0.1f};
    block.wrapWidth = 2;
    if (projection == 5)
        block.vmapName = "UV";
    writeImageBlock(w, block);
    w.end();
    w.end();
    return w.data();
}

// A surface holding every sub-chunk the loader reads, with two image blocks, one not of the colour
// channel, and a block of another kind.
static std::string surfaceSeed()
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("All").end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("colour.tga").end().end();
    w.chunk("CLIP").u4(2).sub("STIL").s0("sky.tga").end().end();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).end();
    w.chunk("PNTS").f4(0).f4(0).f4(0).f4(1).f4(0).f4(0).f4(0).f4(1).f4(0).end();
    w.chunk("POLS").id4("FACE").u2(3).vx(0).vx(1).vx(2).end();
    writeSurfaceTags(w, 0, 0, 0);

    w.chunk("SURF").s0("All").s0("Source");
    w.sub("COLR").f4(1).f4(0.5f).f4(0.25f).vx4(3).end();
    w.sub("DIFF").f4(0.9f).vx(0).end();
    w.sub("LUMI").f4(0.1f).vx(0).end();
    w.sub("SPEC").f4(0.3f).vx(0).end();
    w.sub("GLOS").f4(0.5f).vx(0).end();
    w.sub("REFL").f4(0.2f).vx(0).end();
    w.sub("TRAN").f4(0.1f).vx(0).end();
    w.sub("RIMG").vx(2).end();
    w.sub("RFOP").u2(1).end();
    w.sub("RSAN").f4(0.5f).vx(0).end();
    w.sub("SMAN").f4(0.7f).end();
    w.sub("SIDE").u2(3).end();

    w.sub("BLOK");
    w.sub("IMAP").s0("\x80");
    w.sub("CHAN").id4("COLR").end();
    w.sub("ENAB").u2(1).end();
    w.sub("NEGA").u2(0).end();
    w.sub("OPAC").u2(0).f4(0.5f).vx(0).end();
    w.sub("AXIS").u2(1).end();
    w.end();
    w.sub("TMAP");
    w.sub("CNTR").f4(0).f4(0).f4(0).vx(0).end();
    w.sub("SIZE").f4(1).f4(1).f4(1).vx(0).end();
    w.sub("ROTA").f4(0).f4(0).f4(0).vx(0).end();
    w.sub("FALL").u2(0).f4(0).f4(0).f4(0).vx(0).end();
    w.sub("OREF").s0("(none)").end();
    w.sub("CSYS").u2(0).end();
    w.end();
    w.sub("PROJ").u2(0).end();
    w.sub("AXIS").u2(2).end();
    w.sub("IMAG").vx(1).end();
    w.sub("WRAP").u2(1).u2(1).end();
    w.sub("WRPW").f4(1).vx(0).end();
    w.sub("WRPH").f4(1).vx(0).end();
    w.sub("VMAP").s0("Base").end();
    w.sub("AAST").u2(1).f4(1).end();
    w.sub("PIXB").u2(1).end();
    w.sub("STCK").f4(0).vx(0).end();
    w.sub("TAMP").f4(1).vx(0).end();
    w.end();

    w.sub("BLOK");
    w.sub("IMAP").s0("\x81");
    w.sub("CHAN").id4("DIFF").end();
    w.end();
    w.sub("PROJ").u2(1).end();
    w.sub("IMAG").vx(1).end();
    w.end();

    w.sub("BLOK");
    w.sub("PROC").s0("\x82").sub("CHAN").id4("COLR").end().end();
    w.end();
    w.end();

    w.end();
    return w.data();
}

// Chunks the reader passes over or meets rarely: two layers, polygons of 0 to 2 corners and a count
// word with flags, four-byte indices, tag types other than surfaces, an empty tag name, a map that is not
// a UV map, a clip that is not a still image, an unknown chunk and one of odd size.
static std::string otherChunksSeed()
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("A").s0("").s0("B").end();
    w.chunk("CLIP").u4(3).sub("ISEQ").u1(0).u1(0).s0("frames").end().end();
    w.chunk("LAYR").u2(1).u2(0).f4(1).f4(2).f4(3).s0("First").u2(0xFFFF).end();
    w.chunk("PNTS").f4(0).f4(0).f4(0).f4(1).f4(0).f4(0).f4(1).f4(1).f4(0).f4(0).f4(1).f4(0).end();
    w.chunk("POLS").id4("FACE");
    w.u2(0x8404).vx4(0).vx4(1).vx(2).vx(3);
    w.u2(2).vx(0).vx(2);
    w.u2(1).vx(1);
    w.u2(0);
    w.end();
    w.chunk("PTAG").id4("SURF").vx4(0).vx(1).vx(1).vx(0).end();
    w.chunk("PTAG").id4("PART").vx(0).vx(0).end();
    w.chunk("PTAG").id4("SMGP").vx(1).vx(0).end();
    w.chunk("PTAG").id4("COLR").vx(0).vx(0).end();
    w.chunk("VMAP").id4("WGHT").u2(1).s0("Weight").vx(0).f4(1).end();
    w.chunk("VMAP").id4("TXUV").u2(3).s0("Wide").vx(1).f4(0).f4(1).f4(2).end();
    w.chunk("XTRA").u1(1).u1(2).u1(3).end();
    w.chunk("LAYR").u2(2).u2(0).f4(0).f4(0).f4(0).end();
    w.chunk("PNTS").f4(5).f4(5).f4(5).end();
    w.chunk("VMAD").id4("TXUV").u2(2).s0("Lone").vx(0).vx(0).f4(0.5f).f4(0.5f).end();
    w.chunk("SURF").s0("A").s0("").sub("COLR").f4(1).f4(0).f4(0).vx(0).end().end();
    w.chunk("SURF").s0("B").s0("").end();
    w.end();
    return w.data();
}

// A fan of `count` triangles round one point (the first) on one smoothed surface: the point is one the
// smoothing visits from many corners. A flat fan gives every face the same normal; a double-sided one
// has raised rims and every other triangle wound the other way, so that faces turned away count
// reversed.
static std::string fanSeed(uint32_t count, bool doubleSided)
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Fan").end();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).end();
    w.chunk("PNTS").f4(0).f4(0).f4(0);
    for (uint32_t i = 0; i < count; ++i) {
        const double angle = 6.283185307179586 * i / count;
        w.f4(float(std::cos(angle))).f4(float(std::sin(angle))).f4(doubleSided && i % 3 == 0 ? 0.2f : 0.0f);
    }
    w.end();
    w.chunk("POLS").id4("FACE");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t a = 1 + i, b = 1 + (i + 1) % count;
        w.u2(3).vx(0);
        if (!doubleSided || i % 2 == 0)
            w.vx(a).vx(b);
        else
            w.vx(b).vx(a);
    }
    w.end();
    writeSurfaceTags(w, 0, count - 1, 0);
    w.chunk("SURF").s0("Fan").s0("");
    w.sub("COLR").f4(0.8f).f4(0.8f).f4(0.8f).vx(0).end();
    w.sub("SMAN").f4(1.0f).end();
    if (doubleSided)
        w.sub("SIDE").u2(3).end();
    w.end();
    w.end();
    return w.data();
}

static bool writeFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
    return bool(out.flush());
}

static bool writeImportSeeds(const std::string& folder, const std::string& samplePath)
{
    bool written = true;
    for (uint16_t projection = 0; projection <= 5; ++projection)
        written = writeFile(folder + "/projection" + std::to_string(projection) + ".vxo",
                            projectionSeed(projection)) &&
                  written;
    written = writeFile(folder + "/surface.vxo", surfaceSeed()) && written;
    written = writeFile(folder + "/other_chunks.vxo", otherChunksSeed()) && written;
    written = writeFile(folder + "/busy_point.vxo", fanSeed(40, false)) && written;
    written = writeFile(folder + "/double_sided.vxo", fanSeed(8, true)) && written;
    // More corners at one point than the smoothing sums one by one; larger than the other seeds, it
    // also lets the fuzzer make larger files.
    written = writeFile(folder + "/crowded_point.vxo", fanSeed(1100, true)) && written;
    std::ifstream sample(samplePath, std::ios::binary);
    std::ostringstream sampleBytes;
    sampleBytes << sample.rdbuf();
    return sample.is_open() && writeFile(folder + "/sample.vxo", sampleBytes.str()) && written;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fuzz_seeds folder sample.vxo\n");
        return 2;
    }
    // Before anything else asks for a string key.
    fixLayer3DKeyIds();
    const std::string folder = argv[1];
    const std::string samplePath = argv[2];
    for (const char* target : {"import", "obj", "scene_descriptor", "layer3d"})
        QDir(QString::fromLocal8Bit(folder.c_str())).mkpath(target);
    bool written = writeImportSeeds(folder + "/import", samplePath);
    written = writeOBJSeeds(folder + "/obj") && written;
    written = writeSceneDescriptorSeeds(folder + "/scene_descriptor", samplePath) && written;
    written = writeLayer3DSeeds(folder + "/layer3d", samplePath) && written;
    if (!written) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
