/*
 * Checks how the VXO loader turns SURF chunks into VXOSurface records. Each test builds a file in
 * memory with VXOWriter, whose sub() and end() calls open and close nested chunks. It hands the
 * bytes to loadBytes with a RecordingReader, then compares the reader's callback log and its
 * stored surfaces. The record types' constructor values are checked apart from the values the
 * loader gives a new surface or texture block, because the two sets differ. Malformed files swap
 * in a counting check-report sink around the load and put the previous sink back afterwards.
 */
#include "common/io/VXOLoad.h"
#include "common/io/checkReport.h"
#include "tests/io/RecordingReader.h"
#include "vxowriter/VXOWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using Log = std::vector<std::string>;

// Copies the float's bytes into an integer so a value can be compared by exact bit pattern; memcpy
// does this without breaking aliasing rules.
static uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Loads w's file and expects exactly one surface followed by the tag "t".
static VXOSurface loadOneSurface(const VXOWriter& w)
{
    // EXPECT is used throughout because gtest's ASSERT macros can only appear in functions
    // returning void; a failed load still returns a value, and the caller's own checks report the
    // damage.
    RecordingReader reader;
    EXPECT_TRUE(loadBytes(w.data(), reader));
    // Three entries: the surface, the tag and the closing finish call, as in the log checked in
    // the empty-body test.
    EXPECT_EQ(reader.log.size(), 3u);
    // Index 1 is read only when it exists, so a short log fails the comparison instead of reading
    // past the vector.
    EXPECT_EQ(reader.log.size() > 1 ? reader.log[1] : "", "tag t");
    // With no surface recorded, a default-constructed one is returned, so the caller's field
    // checks fail rather than index an empty vector.
    return reader.surfaces.empty() ? VXOSurface() : reader.surfaces[0];
}

// Default-constructed records before any loader touches them; the loader replaces some of these
// values when it starts a surface or block.
TEST(VXORecords, StartingValues)
{
    const VXOScalarParam scalar;
    EXPECT_EQ(scalar.value, 0.0f);
    EXPECT_EQ(scalar.envelope, 0);
    EXPECT_EQ(scalar.spare, 0);

    const VXOImageParam image;
    EXPECT_EQ(image.value, 0.0f);
    EXPECT_EQ(image.image, -1);
    EXPECT_EQ(image.options, 0);
    EXPECT_EQ(image.seamAngle, 0.0f);

    const VXOSurface surface;
    // All three channels share one bit pattern, compared exactly through bitsOf.
    EXPECT_EQ(bitsOf(surface.colour.red), 0x3F48C88Au);
    EXPECT_EQ(bitsOf(surface.colour.green), 0x3F48C88Au);
    EXPECT_EQ(bitsOf(surface.colour.blue), 0x3F48C88Au);
    EXPECT_EQ(surface.colour.envelope, 0);
    EXPECT_TRUE(surface.colour.blocks.empty());
    EXPECT_EQ(surface.luminosity.value, 0.0f);
    EXPECT_EQ(surface.diffuse.value, 1.0f);
    EXPECT_EQ(surface.specular.value, 0.0f);
    EXPECT_EQ(surface.glossiness.value, 0.4f);
    EXPECT_EQ(surface.reflection.image, -1);
    EXPECT_EQ(surface.transparency.image, -1);
    // further[] starts as 1, 0, 1.
    EXPECT_EQ(surface.further[0].value, 1.0f);
    EXPECT_EQ(surface.further[1].value, 0.0f);
    EXPECT_EQ(surface.further[2].value, 1.0f);
    EXPECT_EQ(surface.smoothingAngle, 0.0f);
    EXPECT_EQ(surface.sidedness, 1);

    const VXOColourParam colour;
    EXPECT_EQ(colour.red, 0.0f);

    const VXOTextureBlock block;
    EXPECT_EQ(block.header.opacity, 0.0f);
    EXPECT_TRUE(block.header.ordinal.empty());
    EXPECT_TRUE(block.imageMap.vmapName.empty());
    EXPECT_TRUE(block.textureMap.referenceObject.empty());
    EXPECT_EQ(block.textureMap.size[0], 0.0f);

    const VXOVMap vmap;
    EXPECT_TRUE(vmap.points.empty() && vmap.polygons.empty() && vmap.values.empty() && vmap.name.empty());
    EXPECT_EQ(vmap.type, 0u);
    EXPECT_EQ(vmap.dimension, 0);
    EXPECT_FALSE(vmap.isVMAD);

    const VXOClip clip;
    EXPECT_EQ(clip.index, 0u);
    EXPECT_TRUE(clip.fileName.empty());
    EXPECT_EQ(clip.spare[0], 0.0f);
}

TEST(VXOSurfaceLoad, EmptyBodyGivesTheLoadersStartingValues)
{
    VXOWriter w;
    // A SURF holding only its name and source, then a TAGS chunk with one tag; the log line joins
    // the two strings after "surface".
    w.form().chunk("SURF").s0("Plain").s0("Base").end().chunk("TAGS").s0("t").end().end();
    RecordingReader reader;
    ASSERT_TRUE(loadBytes(w.data(), reader));
    EXPECT_EQ(reader.log, (Log{"surface Plain Base", "tag t", "finish"}));
    const VXOSurface& s = reader.surfaces.at(0);
    EXPECT_EQ(bitsOf(s.colour.red), 0x3F48C88Au);
    EXPECT_EQ(bitsOf(s.colour.green), 0x3F48C88Au);
    EXPECT_EQ(bitsOf(s.colour.blue), 0x3F48C88Au);
    EXPECT_EQ(s.luminosity.value, 0.0f);
    // Unlike a default VXOSurface, the loader starts diffuse and glossiness at 0 and the smoothing
    // angle at -1, while the colour keeps the constructor's bits and further[] its 1s.
    EXPECT_EQ(s.diffuse.value, 0.0f);
    EXPECT_EQ(s.specular.value, 0.0f);
    EXPECT_EQ(s.glossiness.value, 0.0f);
    EXPECT_EQ(s.reflection.value, 0.0f);
    EXPECT_EQ(s.reflection.image, -1);
    EXPECT_EQ(s.transparency.value, 0.0f);
    EXPECT_EQ(s.further[0].value, 1.0f);
    EXPECT_EQ(s.further[2].value, 1.0f);
    EXPECT_EQ(s.smoothingAngle, -1.0f);
    EXPECT_EQ(s.sidedness, 1);
    EXPECT_TRUE(s.colour.blocks.empty());
}

TEST(VXOSurfaceLoad, EverySurfaceSubChunk)
{
    VXOWriter w;
    // An empty source string, read back as "".
    w.form().chunk("SURF").s0("Shiny").s0("");
    w.sub("COLR").f4(0.1f).f4(0.2f).f4(0.3f).vx4(0x10203).end();  // 16 bytes, all read
    // Each scalar gets a distinct envelope index, 1 to 6, so a value landing in the wrong field
    // would show.
    w.sub("DIFF").f4(0.5f).vx(1).end();
    w.sub("LUMI").f4(0.25f).vx(2).end();
    w.sub("SPEC").f4(0.75f).vx(3).end();
    w.sub("GLOS").f4(0.4f).vx(4).end();
    w.sub("REFL").f4(0.6f).vx(5).end();
    w.sub("TRAN").f4(0.7f).vx(6).end();
    // RIMG, RFOP and RSAN feed only the reflection parameter: its image, options and seam angle.
    w.sub("RIMG").vx(2).end();
    w.sub("RFOP").u2(3).end();
    w.sub("RSAN").f4(1.5f).vx4(9).end();  // the envelope is skipped
    w.sub("SMAN").f4(1.25f).end();
    // An unknown sub-chunk of five bytes is passed over; SIDE after it must still be found.
    w.sub("XXXX").u4(0xDEADBEEF).u1(1).end();
    w.sub("SIDE").u2(2).end();
    w.sub("SIDE").u2(3).end();  // a repeated sub-chunk overwrites
    w.end().chunk("TAGS").s0("t").end().end();

    // loadOneSurface also checks that the log holds exactly the surface, the tag and the finish
    // call.
    const VXOSurface s = loadOneSurface(w);
    EXPECT_EQ(s.name, "Shiny");
    EXPECT_EQ(s.source, "");
    EXPECT_EQ(s.colour.red, 0.1f);
    EXPECT_EQ(s.colour.green, 0.2f);
    EXPECT_EQ(s.colour.blue, 0.3f);
    // The envelope written with vx4 reads back whole as 0x10203.
    EXPECT_EQ(s.colour.envelope, 0x10203);
    EXPECT_EQ(s.diffuse.value, 0.5f);
    EXPECT_EQ(s.diffuse.envelope, 1);
    EXPECT_EQ(s.luminosity.value, 0.25f);
    EXPECT_EQ(s.luminosity.envelope, 2);
    EXPECT_EQ(s.specular.value, 0.75f);
    EXPECT_EQ(s.specular.envelope, 3);
    EXPECT_EQ(s.glossiness.value, 0.4f);
    EXPECT_EQ(s.glossiness.envelope, 4);
    EXPECT_EQ(s.reflection.value, 0.6f);
    EXPECT_EQ(s.reflection.envelope, 5);
    EXPECT_EQ(s.transparency.value, 0.7f);
    EXPECT_EQ(s.transparency.envelope, 6);
    // No sub-chunk sets transparency's image, so it keeps -1 while RIMG set reflection's image to
    // 2.
    EXPECT_EQ(s.transparency.image, -1);
    EXPECT_EQ(s.reflection.image, 2);
    EXPECT_EQ(s.reflection.options, 3);
    EXPECT_EQ(s.reflection.seamAngle, 1.5f);
    EXPECT_EQ(s.smoothingAngle, 1.25f);
    EXPECT_EQ(s.sidedness, 3);
}

// One image-map block of the given channel whose image is clip `image`.
static void writeBlock(VXOWriter& w, const char (&channel)[5], uint32_t image)
{
    // Opens BLOK and its IMAP header, holding a one-byte ordinal and a CHAN naming the channel;
    // the two end() calls close CHAN and the header. `channel` is a four-letter literal plus its
    // terminator.
    w.sub("BLOK").sub("IMAP").s0("\x80").sub("CHAN").id4(channel).end().end();
    // IMAG gives the clip index; the second end() closes the BLOK.
    w.sub("IMAG").vx(image).end().end();
}

// Writes every header, image-map and texture-map sub-chunk of one colour block, each with its own
// value, so each field can be traced to its sub-chunk.
TEST(VXOSurfaceLoad, FullTextureBlock)
{
    VXOWriter w;
    w.form().chunk("SURF").s0("Wood").s0("");
    w.sub("BLOK");
    w.sub("IMAP").s0("\x80");
    w.sub("CHAN").id4("COLR").end().sub("ENAB").u2(0).end().sub("NEGA").u2(1).end();
    // OPAC carries a type, an opacity and an envelope; this AXIS sits in the header, apart from
    // the image map's AXIS written later.
    w.sub("OPAC").u2(2).f4(0.5f).vx(7).end().sub("AXIS").u2(1).end();
    // Closes the IMAP header; the sub-chunks after it belong to the block itself.
    w.end();
    // WRAP holds two u2 values, the width mode then the height mode.
    w.sub("PROJ").u2(5).end().sub("AXIS").u2(0).end().sub("IMAG").vx(3).end().sub("WRAP").u2(1).u2(2).end();
    w.sub("WRPW").f4(2).vx(8).end().sub("WRPH").f4(3).vx(9).end().sub("VMAP").s0("uvmap").end();
    w.sub("AAST").u2(1).f4(0.8f).end().sub("PIXB").u2(1).end();
    w.sub("STCK").f4(0.3f).vx(10).end().sub("TAMP").f4(0.9f).vx(11).end();
    w.sub("TMAP");
    w.sub("CNTR").f4(1).f4(2).f4(3).vx(12).end().sub("SIZE").f4(4).f4(5).f4(6).vx(13).end();
    w.sub("ROTA").f4(7).f4(8).f4(9).vx(14).end().sub("FALL").u2(1).f4(0.1f).f4(0.2f).f4(0.3f).vx(15).end();
    w.sub("OREF").s0("(none)").end().sub("CSYS").u2(1).end();
    // Closes TMAP, then BLOK, then SURF.
    w.end();
    w.end();
    w.end().chunk("TAGS").s0("t").end().end();

    const VXOSurface s = loadOneSurface(w);
    ASSERT_EQ(s.colour.blocks.size(), 1u);
    const VXOTextureBlock& b = s.colour.blocks[0];
    EXPECT_EQ(b.header.blockType, vxoID("IMAP"));
    // The ordinal written in the header is not kept: the block's ordinal reads back empty.
    EXPECT_TRUE(b.header.ordinal.empty());
    EXPECT_EQ(b.header.channel, vxoID("COLR"));
    EXPECT_EQ(b.header.enabled, 0);
    EXPECT_EQ(b.header.negative, 1);
    EXPECT_EQ(b.header.opacityType, 2);
    EXPECT_EQ(b.header.opacity, 0.5f);
    EXPECT_EQ(b.header.opacityEnvelope, 7);
    EXPECT_EQ(b.header.axis, 1);

    const VXOImageMap& m = b.imageMap;
    EXPECT_EQ(m.projection, 5);
    EXPECT_EQ(m.axis, 0);
    EXPECT_EQ(m.image, 3);
    EXPECT_EQ(m.wrapWidthMode, 1);
    EXPECT_EQ(m.wrapHeightMode, 2);
    EXPECT_EQ(m.wrapWidth, 2.0f);
    EXPECT_EQ(m.wrapWidthEnvelope, 8);
    EXPECT_EQ(m.wrapHeight, 3.0f);
    EXPECT_EQ(m.wrapHeightEnvelope, 9);
    EXPECT_EQ(m.vmapName, "uvmap");
    EXPECT_EQ(m.aaFlags, 1);
    EXPECT_EQ(m.aaStrength, 0.8f);
    EXPECT_EQ(m.pixelBlending, 1);
    EXPECT_EQ(m.sticky, 0.3f);
    EXPECT_EQ(m.stickyEnvelope, 10);
    EXPECT_EQ(m.amplitude, 0.9f);
    EXPECT_EQ(m.amplitudeEnvelope, 11);

    const VXOTextureMap& t = b.textureMap;
    EXPECT_EQ(t.centre[0], 1.0f);
    EXPECT_EQ(t.centre[2], 3.0f);
    EXPECT_EQ(t.centreEnvelope, 12);
    EXPECT_EQ(t.size[0], 4.0f);
    EXPECT_EQ(t.size[1], 5.0f);
    EXPECT_EQ(t.size[2], 6.0f);
    EXPECT_EQ(t.sizeEnvelope, 13);
    EXPECT_EQ(t.rotation[1], 8.0f);
    EXPECT_EQ(t.rotationEnvelope, 14);
    EXPECT_EQ(t.falloffType, 1);
    EXPECT_EQ(t.falloff[0], 0.1f);
    EXPECT_EQ(t.falloff[2], 0.3f);
    EXPECT_EQ(t.falloffEnvelope, 15);
    // The reference object written as "(none)" reads back as an empty string.
    EXPECT_TRUE(t.referenceObject.empty());
    EXPECT_EQ(t.coordinateSystem, 1);
}

// A block with only CHAN and IMAG shows the loader's own block starting values, which differ from
// a default VXOTextureBlock: opacity 1 instead of 0, and size 1 on each axis instead of 0.
TEST(VXOSurfaceLoad, BlockStartingValues)
{
    VXOWriter w;
    w.form().chunk("SURF").s0("S").s0("");
    writeBlock(w, "COLR", 1);
    w.end().chunk("TAGS").s0("t").end().end();

    const VXOSurface s = loadOneSurface(w);
    ASSERT_EQ(s.colour.blocks.size(), 1u);
    const VXOTextureBlock& b = s.colour.blocks[0];
    EXPECT_EQ(b.header.opacity, 1.0f);
    EXPECT_EQ(b.header.enabled, 1);
    // Image-map axis 2 and enabled 1 also come from the loader, since the block wrote neither AXIS
    // nor ENAB.
    EXPECT_EQ(b.imageMap.axis, 2);
    EXPECT_EQ(b.imageMap.image, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.textureMap.size[i], 1.0f);
        EXPECT_EQ(b.textureMap.falloff[i], 0.0f);
    }
}

// Of four blocks, only the two COLR image maps are kept, in file order; a DIFF image map and a
// COLR procedural block are dropped. SIDE after them is still read, so dropped blocks are skipped
// to their end.
TEST(VXOSurfaceLoad, OnlyColourImageMapsAreKept)
{
    VXOWriter w;
    w.form().chunk("SURF").s0("S").s0("");
    writeBlock(w, "COLR", 1);
    writeBlock(w, "DIFF", 2);
    // A PROC block on the colour channel, built inline because writeBlock always writes IMAP.
    w.sub("BLOK").sub("PROC").s0("\x80").sub("CHAN").id4("COLR").end().end().sub("IMAG").vx(3).end().end();
    writeBlock(w, "COLR", 4);
    w.sub("SIDE").u2(2).end();
    w.end().chunk("TAGS").s0("t").end().end();

    const VXOSurface s = loadOneSurface(w);
    ASSERT_EQ(s.colour.blocks.size(), 2u);
    EXPECT_EQ(s.colour.blocks[0].imageMap.image, 1);
    EXPECT_EQ(s.colour.blocks[1].imageMap.image, 4);
    EXPECT_EQ(s.sidedness, 2);
}

// One to four stray bytes follow SIDE inside SURF; each leftover is too short for a sub-chunk and
// must be passed over without losing the TAGS chunk.
TEST(VXOSurfaceLoad, TrailingBytesOfTheBodyAreSkipped)
{
    for (int extra = 1; extra <= 4; ++extra) {  // with the pad byte: 2 or 4 bytes left
        SCOPED_TRACE(extra);
        VXOWriter w;
        w.form().chunk("SURF").s0("S").s0("").sub("SIDE").u2(2).end();
        for (int i = 0; i < extra; ++i)
            w.u1(0x53);
        w.end().chunk("TAGS").s0("t").end().end();
        EXPECT_EQ(loadOneSurface(w).sidedness, 2);
    }
}

// The block readers on their own, over a byte buffer.
TEST(VXOSurfaceLoad, BlockHeaderWithOnlyItsOrdinal)
{
    // The buffer starts with the block header's length, 2, which covers only the ordinal string,
    // then carries PROJ and AXIS as image-map sub-chunks.
    VXOWriter w;
    w.u2(2).s0("\x80").sub("PROJ").u2(4).end().sub("AXIS").u2(1).end();
    const std::string& data = w.data();
    VXOBytes in(data.data(), int64_t(data.size()));
    VXOTextureBlock block;
    // readTextureBlock returns the bytes it used, here the whole buffer, and leaves the stream at
    // its end.
    EXPECT_EQ(readTextureBlock(in, int(data.size()), block), int(data.size()));
    EXPECT_EQ(block.imageMap.projection, 4);
    EXPECT_EQ(block.imageMap.axis, 1);
    EXPECT_EQ(in.pos(), int64_t(data.size()));
}

// A surface cut off inside COLR: red is read, green is cut, the rest keeps its starting values.
static std::string cutOffSurface()
{
    // The file ends after SURF with no TAGS chunk, and cut(16) is applied only once every chunk is
    // closed.
    VXOWriter w;
    w.form()
        .chunk("SURF")
        .s0("S")
        .s0("")
        .sub("COLR")
        .f4(1)
        .f4(0.5f)
        .f4(0.5f)
        .vx(0)
        .end()
        .sub("SIDE")
        .u2(2)
        .end()
        .end()
        .end()
        .cut(16);
    return w.data();
}

TEST(VXOSurfaceLoad, BadSurfaceInput)
{
    // A name for the trace, the file's bytes, the expected log and the number of check reports
    // expected.
    struct Case {
        const char* name;
        std::string bytes;
        Log log;
        int checkReports;
    };
    // Five hand-built malformed files; the sixth case comes from cutOffSurface.
    VXOWriter w[5];
    // A sub-chunk declared longer than its surface: the walk ends, the skip swallows what follows.
    w[0].form()
        .chunk("SURF")
        .s0("S")
        .s0("")
        .subHeader("COLR", 100)
        .f4(1)
        .f4(1)
        .f4(1)
        .vx(0)
        .end()
        .chunk("TAGS")
        .s0("t")
        .end()
        .end();
    // A sub-chunk declared shorter than its reads: the remainder wraps and is skipped to the end.
    w[1].form()
        .chunk("SURF")
        .s0("S")
        .s0("")
        .subHeader("COLR", 4)
        .f4(1)
        .f4(1)
        .f4(1)
        .vx(0)
        .end()
        .chunk("TAGS")
        .s0("t")
        .end()
        .end();
    // A block header declared longer than its block and the file.
    w[2].form()
        .chunk("SURF")
        .s0("S")
        .s0("")
        .sub("BLOK")
        .id4("IMAP")
        .u2(0xFFFF)
        .s0("\x80")
        .sub("CHAN")
        .id4("COLR")
        .end()
        .end()
        .end()
        .chunk("TAGS")
        .s0("t")
        .end()
        .end();
    // A sub-chunk header cut in half at the end of the surface and the file.
    w[3].form().chunk("SURF").s0("S").s0("").sub("SIDE").u2(2).end().id4("SMAN").end().end();
    // A sub-chunk header at the very end of the data: not handled.
    w[4].form().header("SURF", 10).s0("S").s0("").subHeader("SIDE", 0).end();
    // Every case still delivers the surface and finishes without reaching the tag; only the file
    // cut off inside COLR raises a check report, once.
    const Case cases[] = {
        {"cut off inside a sub-chunk", cutOffSurface(), {"surface S ", "finish"}, 1},
        {"sub-chunk longer than its surface", w[0].data(), {"surface S ", "finish"}, 0},
        {"sub-chunk shorter than its reads", w[1].data(), {"surface S ", "finish"}, 0},
        {"block header longer than the file", w[2].data(), {"surface S ", "finish"}, 0},
        {"half a sub-chunk header", w[3].data(), {"surface S ", "finish"}, 0},
        {"empty sub-chunk at the end", w[4].data(), {"surface S ", "finish"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int reports = 0;
        // setCheckReportSink returns the sink it replaces; the lambda counts each report raised
        // during this load.
        const CheckReportSink previous =
            setCheckReportSink([&](const char*, const char*, int) { ++reports; });
        RecordingReader reader;
        // EXPECT rather than ASSERT, so the previous sink is always put back before the next case
        // or test.
        EXPECT_TRUE(loadBytes(c.bytes, reader));
        setCheckReportSink(previous);
        EXPECT_EQ(reader.log, c.log);
        EXPECT_EQ(reports, c.checkReports);
    }
}

// Red, read before the cut, survives; green and blue come out as 0 rather than the loader's
// starting colour, and with SIDE lost, sidedness stays 1 and the smoothing angle stays -1.
TEST(VXOSurfaceLoad, CutOffSurfaceKeepsWhatWasRead)
{
    // A sink that ignores reports keeps the cut's expected report quiet.
    const CheckReportSink previous = setCheckReportSink([](const char*, const char*, int) {});
    RecordingReader reader;
    EXPECT_TRUE(loadBytes(cutOffSurface(), reader));
    setCheckReportSink(previous);
    const VXOSurface& s = reader.surfaces.at(0);
    EXPECT_EQ(s.colour.red, 1.0f);
    EXPECT_EQ(s.colour.green, 0.0f);
    EXPECT_EQ(s.colour.blue, 0.0f);
    EXPECT_EQ(s.sidedness, 1);
    EXPECT_EQ(s.smoothingAngle, -1.0f);
}
