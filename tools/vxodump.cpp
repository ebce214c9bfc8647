// Loads a VXO object file with the chunk loader and prints every call its reader receives, or says why
// the file cannot be read. With --sample it writes a small textured square with the project's VXO
// writer and loads that.

#include "VXO_import/VXOReader.h"
#include "common/io/VXOLoad.h"
#include "host/ReadableFile.h"
#include "vxowriter/VXOWriter.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <new>
#include <string>

// Spells a four-byte chunk id as four characters, most significant byte first; for example
// 0x41424344 gives "ABCD".
static std::string idText(uint32_t id)
{
    std::string text;
    // Shifts of 24, 16, 8 and 0 take each byte in turn, and the char conversion keeps only its low
    // eight bits.
    for (int shift = 24; shift >= 0; shift -= 8)
        text.push_back(char(id >> shift));
    return text;
}

// Prints one line for each loader callback, with indented detail lines for points, blocks and map
// entries. Every override returns true, so no call makes the loader stop.
class PrintingReader : public VXOReader {
public:
    bool beginLayer() override
    {
        std::printf("beginLayer\n");
        return true;
    }

    bool addPoints(const std::vector<float>& points) override
    {
        // The points arrive flat as x, y, z triples. The loop's i + 2 < size test drops a trailing
        // partial triple, so a size of 7 prints "2 points" and two lines.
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
        // The sidedness is cast to unsigned to match %u, and the block count covers only the
        // colour channel's blocks.
        std::printf("addSurface \"%s\": colour %g %g %g, diffuse %g, specular %g, glossiness %g, "
                    "reflection %g, transparency %g, smoothing %g, sidedness %u, %zu colour blocks\n",
                    s.name.c_str(), s.colour.red, s.colour.green, s.colour.blue, s.diffuse.value,
                    s.specular.value, s.glossiness.value, s.reflection.value, s.transparency.value,
                    s.smoothingAngle, unsigned(s.sidedness), s.colour.blocks.size());
        // Only colour blocks are listed. Blocks of other channels are not printed.
        for (const VXOTextureBlock& b : s.colour.blocks)
            std::printf("  block: projection %u, image %d, map \"%s\", size %g %g %g\n",
                        unsigned(b.imageMap.projection), b.imageMap.image, b.imageMap.vmapName.c_str(),
                        b.textureMap.size[0], b.textureMap.size[1], b.textureMap.size[2]);
        return true;
    }

    bool addVMap(const VXOVMap& vmap) override
    {
        // isVMAD picks the label, and the map's type id is printed as text through idText.
        std::printf("addVMap %s \"%s\" %s, dimension %u, %zu entries\n", vmap.isVMAD ? "VMAD" : "VMAP",
                    vmap.name.c_str(), idText(vmap.type).c_str(), unsigned(vmap.dimension),
                    vmap.points.size());
        for (size_t k = 0; k < vmap.points.size(); ++k) {
            std::printf("  point %d", vmap.points[k]);
            // A polygon is printed only when the map has one for entry k, so plain point maps
            // print points and values alone.
            if (k < vmap.polygons.size())
                std::printf(" polygon %d", vmap.polygons[k]);
            // Values are stored dimension per entry, so with dimension 2 entry 3 prints values[6]
            // and values[7]. The bound stops early if the values vector is short.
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

// Builds a one-layer square for --sample: four points, one quad tagged with tag 0, a "uv" point
// map, clip 1, and a surface whose colour block projects clip 1 through that map. It returns the
// writer so the caller can save it to a path.
static VXOWriter sampleObject()
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Wood").end();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("square").end();
    // The corners run (-1,-1), (1,-1), (1,1), (-1,1) at z = 0, so the quad 0 1 2 3 goes round them
    // in order.
    w.chunk("PNTS").f4(-1).f4(-1).f4(0).f4(1).f4(-1).f4(0).f4(1).f4(1).f4(0).f4(-1).f4(1).f4(0).end();
    w.chunk("POLS").id4("FACE").u2(4).vx(0).vx(1).vx(2).vx(3).end();
    w.chunk("PTAG").id4("SURF").vx(0).vx(0).end();
    w.chunk("VMAP").id4("TXUV").u2(2).s0("uv");
    // Each entry is a point index then u and v: point 0 at (0,0), 1 at (1,0), 2 at (1,1) and 3 at
    // (0,1).
    w.vx(0).f4(0).f4(0).vx(1).f4(1).f4(0).vx(2).f4(1).f4(1).vx(3).f4(0).f4(1).end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("images/wood.png").end().end();
    w.chunk("SURF").s0("Wood").s0("");
    w.sub("COLR").f4(0.8f).f4(0.6f).f4(0.4f).vx(0).end().sub("DIFF").f4(1).vx(0).end();
    w.sub("SMAN").f4(1.5f).end();
    // Opens BLOK and writes the IMAP header with its CHAN. The two end calls close CHAN and then
    // IMAP, leaving BLOK open for the next line.
    w.sub("BLOK").sub("IMAP").s0("\x80").sub("CHAN").id4("COLR").end().end();
    // The final end here closes BLOK. The two ends that follow close SURF and then the FORM opened
    // at the start.
    w.sub("PROJ").u2(5).end().sub("IMAG").vx(1).end().sub("VMAP").s0("uv").end().end();
    w.end();
    w.end();
    return w;
}

static void usage(std::FILE* out)
{
    // The same text goes to standard output for help and after the refusal line on standard error,
    // so both show identical usage.
    std::fprintf(out, "usage: vxodump [--] FILE.vxo\n"
                      "       vxodump --sample\n"
                      "Prints every call the VXO chunk loader makes to its reader while it reads FILE.vxo,\n"
                      "then 'loadVXO: true'. A file that cannot be read is named with the reason.\n"
                      "  --sample    write a small textured square to a temporary folder and read that\n"
                      "  --          end of the options: what follows is the file's name, even when it\n"
                      "              starts with -\n"
                      "  -h, --help  print this usage\n");
}

// A wrong command line names what was wrong, then shows the usage.
static int refuse(const std::string& what)
{
    // A refusal always exits with status 2, the status kept for command lines that cannot be run.
    std::fprintf(stderr, "vxodump: %s\n", what.c_str());
    usage(stderr);
    return 2;
}

// Where a load stopped that went past opening the file.
static std::string whereItStopped(const VXOLoadProgress& progress)
{
    // The step shows how far loading got. In the Chunks step a chunk id of 0 means no chunk header
    // was read yet, so the position is given as a byte; a file holding only its 12-byte header
    // reads "at byte 12, before its first chunk".
    switch (progress.step) {
    case VXOLoadProgress::Opening:
        return "before it was opened";
    case VXOLoadProgress::Header:
        return "at its start";
    case VXOLoadProgress::Chunks:
        if (progress.chunk == 0)
            return "at byte " + std::to_string(progress.chunkStart) + ", before its first chunk";
        return "in chunk " + idText(progress.chunk) + ", which starts at byte " +
               std::to_string(progress.chunkStart);
    // Finish and Done fall through to the text after the switch.
    case VXOLoadProgress::Finish:
    case VXOLoadProgress::Done:
        break;
    }
    return "after its last chunk";
}

// Loads `path` (`name` as given) and prints the reader's calls; returns the exit status: 0 when the
// load went through, 1 with the reason on standard error when not.
static int dump(const QString& path, const std::string& name)
{
    PrintingReader reader;
    // The file reports to the reader through its pointer, and both are locals, so the reader lives
    // until the file is gone.
    VXOFile file(path, &reader);
    try {
        // True means the whole file loaded. False falls through to naming the reason from
        // file.progress.
        if (loadVXO(&file)) {
            std::printf("loadVXO: true\n");
            return 0;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vxodump: memory ran out reading %s %s\n", name.c_str(),
                     whereItStopped(file.progress).c_str());
        return 1;
    }
    const VXOLoadProgress& progress = file.progress;
    // The step picks the message. Opening gives the system's text, Header means no VXO2 FORM,
    // Chunks with no chunk read means the file ended, and anything else is put down to the reader.
    if (progress.step == VXOLoadProgress::Opening)
        std::fprintf(stderr, "vxodump: cannot open %s: %s\n", name.c_str(), qPrintable(file.errorString()));
    else if (progress.step == VXOLoadProgress::Header)
        std::fprintf(stderr, "vxodump: %s is not a VXO file: it does not start with a FORM of type VXO2\n",
                     name.c_str());
    else if (progress.step == VXOLoadProgress::Chunks && progress.chunk == 0)
        std::fprintf(stderr, "vxodump: the reading of %s stopped %s: the file ends there\n", name.c_str(),
                     whereItStopped(progress).c_str());
    else
        std::fprintf(stderr, "vxodump: the reading of %s stopped %s: the reader refused it\n", name.c_str(),
                     whereItStopped(progress).c_str());
    return 1;
}

int main(int argc, char** argv)
{
    std::string name;
    bool sample = false;
    bool options = true;  // after --, every argument is a file name
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help is handled as soon as it is read, so "-h --bogus" prints usage. "--bogus -h" is
        // refused first, and after "--" the word --help counts as a file name.
        if (options && (arg == "--help" || arg == "-h")) {
            usage(stdout);
            return 0;
        }
        // Once options is false, every later argument, even one starting with a dash, is taken as
        // the file name.
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--sample") {
            sample = true;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return refuse("unknown option " + arg);
        } else if (arg.empty()) {
            return refuse("an empty argument where a file name belongs");
        } else if (!name.empty()) {
            return refuse("one file at a time: " + name + " and " + arg + " were both named");
        } else {
            name = arg;
        }
    }
    // These checks run after the loop, so "--sample a.vxo" and "a.vxo --sample" are refused alike,
    // and "--" alone ends with "no file named".
    if (sample && !name.empty())
        return refuse("--sample reads its own file, not " + name);
    if (!sample && name.empty())
        return refuse("no file named");

    if (sample) {
        // The temporary folder and the sample in it are removed when this block ends, which is
        // after dump has returned.
        QTemporaryDir dir;
        const QString path = dir.filePath("sample.vxo");
        // A failure to write the sample exits with status 2, not the status 1 used for files that
        // cannot be read.
        if (!dir.isValid() || !sampleObject().save(path.toStdString())) {
            std::fprintf(stderr, "vxodump: cannot write %s\n", qPrintable(path));
            return 2;
        }
        std::printf("Wrote a sample object to %s\n", qPrintable(path));
        return dump(path, path.toStdString());
    }
    // The file is looked at before it is read: a FIFO or a device would keep the loader waiting.
    std::string reason;
    // A path that is missing, a folder, or anything other than a regular file is stopped here,
    // with the reason it gives.
    if (!canOpenForReading(name, reason)) {
        std::fprintf(stderr, "vxodump: cannot open %s: %s\n", name.c_str(), reason.c_str());
        return 1;
    }
    // The name is decoded from the local 8-bit encoding for Qt's file access, while messages keep
    // the bytes as the user typed them.
    return dump(QFile::decodeName(QByteArray::fromStdString(name)), name);
}
