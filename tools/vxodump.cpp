// Loads a VXO object file with the chunk loader and prints every call its reader receives.
// Without a path it writes a small textured square with the project's VXO writer and loads that.

#include "VXO_import/VXOReader.h"
#include "common/io/VXOLoad.h"
#include "vxowriter/VXOWriter.h"

#include <QTemporaryDir>

#include <cstdio>
#include <new>

static std::string idText(uint32_t id)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.push_back(char(id >> shift));
    return text;
}

class PrintingReader : public VXOReader {
public:
    bool beginLayer() override
    {
        std::printf("beginLayer\n");
        return true;
    }

    bool addPoints(const std::vector<float>& points) override
    {
        std::printf("addPoints: %zu points\n", points.size() / 3);
        for (size_t i = 0; i + 2 < points.size(); i += 3)
            std::printf("  %g %g %g\n", points[i], points[i + 1], points[i + 2]);
        return true;
    }

    bool addPolygon(const std::vector<int32_t>& indices) override
    {
        std::printf("addPolygon:");
        for (int32_t index : indices)
            std::printf(" %d", index);
        std::printf("\n");
        return true;
    }

    bool addSurface(const VXOSurface& s) override
    {
        std::printf("addSurface \"%s\": colour %g %g %g, diffuse %g, specular %g, glossiness %g, "
                    "reflection %g, transparency %g, smoothing %g, sidedness %u, %zu colour blocks\n",
                    s.name.c_str(), s.colour.red, s.colour.green, s.colour.blue, s.diffuse.value,
                    s.specular.value, s.glossiness.value, s.reflection.value, s.transparency.value,
                    s.smoothingAngle, unsigned(s.sidedness), s.colour.blocks.size());
        for (const VXOTextureBlock& b : s.colour.blocks)
            std::printf("  block: projection %u, image %d, map \"%s\", size %g %g %g\n",
                        unsigned(b.imageMap.projection), b.imageMap.image, b.imageMap.vmapName.c_str(),
                        b.textureMap.size[0], b.textureMap.size[1], b.textureMap.size[2]);
        return true;
    }

    bool addVMap(const VXOVMap& vmap) override
    {
        std::printf("addVMap %s \"%s\" %s, dimension %u, %zu entries\n", vmap.isVMAD ? "VMAD" : "VMAP",
                    vmap.name.c_str(), idText(vmap.type).c_str(), unsigned(vmap.dimension),
                    vmap.points.size());
        for (size_t k = 0; k < vmap.points.size(); ++k) {
            std::printf("  point %d", vmap.points[k]);
            if (k < vmap.polygons.size())
                std::printf(" polygon %d", vmap.polygons[k]);
            for (size_t d = 0; d < vmap.dimension && k * vmap.dimension + d < vmap.values.size(); ++d)
                std::printf(" %g", vmap.values[k * vmap.dimension + d]);
            std::printf("\n");
        }
        return true;
    }

    bool setPolygonSurface(int32_t polygon, int32_t tag) override
    {
        std::printf("setPolygonSurface: polygon %d, tag %d\n", polygon, tag);
        return true;
    }

    bool addTag(const std::string& name) override
    {
        std::printf("addTag \"%s\"\n", name.c_str());
        return true;
    }

    bool addClip(VXOClip& clip) override
    {
        std::printf("addClip %u %s \"%s\"\n", clip.index, idText(clip.type).c_str(), clip.fileName.c_str());
        return true;
    }

    bool finish() override
    {
        std::printf("finish\n");
        return true;
    }
};

static VXOWriter sampleObject()
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Wood").end();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("square").end();
    w.chunk("PNTS").f4(-1).f4(-1).f4(0).f4(1).f4(-1).f4(0).f4(1).f4(1).f4(0).f4(-1).f4(1).f4(0).end();
    w.chunk("POLS").id4("FACE").u2(4).vx(0).vx(1).vx(2).vx(3).end();
    w.chunk("PTAG").id4("SURF").vx(0).vx(0).end();
    w.chunk("VMAP").id4("TXUV").u2(2).s0("uv");
    w.vx(0).f4(0).f4(0).vx(1).f4(1).f4(0).vx(2).f4(1).f4(1).vx(3).f4(0).f4(1).end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("images/wood.png").end().end();
    w.chunk("SURF").s0("Wood").s0("");
    w.sub("COLR").f4(0.8f).f4(0.6f).f4(0.4f).vx(0).end().sub("DIFF").f4(1).vx(0).end();
    w.sub("SMAN").f4(1.5f).end();
    w.sub("BLOK").sub("IMAP").s0("\x80").sub("CHAN").id4("COLR").end().end();
    w.sub("PROJ").u2(5).end().sub("IMAG").vx(1).end().sub("VMAP").s0("uv").end().end();
    w.end();
    w.end();
    return w;
}

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    QString path;
    if (argc > 1) {
        path = QString::fromLocal8Bit(argv[1]);
    } else {
        path = dir.filePath("sample.vxo");
        if (!sampleObject().save(path.toStdString())) {
            std::fprintf(stderr, "vxodump: cannot write %s\n", qPrintable(path));
            return 2;
        }
        std::printf("Wrote a sample object to %s\n", qPrintable(path));
    }

    PrintingReader reader;
    VXOFile file(path, &reader);
    bool loaded = false;
    try {
        loaded = loadVXO(&file);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vxodump: out of memory\n");
    }
    std::printf("loadVXO: %s\n", loaded ? "true" : "false");
    return loaded ? 0 : 1;
}
