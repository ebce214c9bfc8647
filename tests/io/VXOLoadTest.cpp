/*
 * Tests the VXO loader end to end: the field decoders on raw buffers, the header checks, a file
 * holding every chunk kind, reader refusals, load progress, malformed layouts, cut-off and
 * oversized input, and the internal-check report helpers. Most tests build bytes with VXOWriter,
 * load them through loadBytes into a RecordingReader and compare its log line by line.
 * CheckCapture installs a report sink while alive, so tests can count the "!in.atEnd()" reports
 * the loader makes when it reads past the data.
 */
#include "common/io/VXOLoad.h"
#include "common/io/checkReport.h"
#include "tests/io/RecordingReader.h"
#include "vxowriter/VXOWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using Log = std::vector<std::string>;

// Captures internal-check reports while alive.
struct CheckCapture {
    // One captured report: the condition text, the module name and the reported line.
    struct Report {
        std::string condition;
        std::string module;
        int line;
    };
    // Keeps the sink that was installed before and restores it on destruction, so captures nest.
    // The lambda holds `this`, so the object must stay where it is while it is alive.
    CheckCapture()
    {
        previous = setCheckReportSink([this](const char* condition, const char* module, int line) {
            reports.push_back({condition, module, line});
        });
    }
    ~CheckCapture() { setCheckReportSink(previous); }

    std::vector<Report> reports;
    CheckReportSink previous;
};

// ---- Field kinds ----

struct VXCase {
    // Bytes the decoder says it used; this can exceed the bytes present, unlike position.
    std::vector<uint8_t> bytes;
    int32_t value;
    int used;
    int64_t position;  // where the read position stands afterwards
};

TEST(VXOFieldKinds, ReadVX)
{
    // A first byte below 0xFF gives the two-byte form. 0xFF starts a four-byte form whose lower
    // three bytes hold the value, e.g. FF 01 02 03 gives 0x010203 and leaves the 04 unread.
    // Missing bytes read as 0, and `used` keeps the full width while the position stops at the
    // end: FF 01 02 gives 0x010000, used 4, position 3.
    const VXCase cases[] = {
        {{0x12, 0x34, 0x56}, 0x1234, 2, 2},
        {{0xFF, 0x01, 0x02, 0x03, 0x04}, 0x010203, 4, 4},
        {{0xFE, 0xFF}, 0xFEFF, 2, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFF, 4, 4},
        {{}, 0, 2, 0},                         // end of the data
        {{0xFF}, 0, 4, 1},                     // 0xFF as the last byte
        {{0xFF, 0x01, 0x02}, 0x010000, 4, 3},  // the low word cut off
    };
    for (const VXCase& c : cases) {
        VXOBytes in(reinterpret_cast<const char*>(c.bytes.data()), int64_t(c.bytes.size()));
        // Starts at -1 so the no-data case shows the decoder writes 0 rather than leaving the
        // value alone.
        int32_t value = -1;
        const int used = readVX(in, value);
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(in.pos(), c.position);
    }
}

struct S0Case {
    std::string bytes;
    std::string text;
    int used;
};

TEST(VXOFieldKinds, ReadS0)
{
    using namespace std::string_literals;
    // Strings take an even number of bytes: "ab" plus terminator plus pad is 4, "abc" plus
    // terminator is 4. A string with no terminator counts only its own bytes, so "ab" uses 2.
    const S0Case cases[] = {
        {"ab\0\0xy"s, "ab", 4},
        {"abc\0xy"s, "abc", 4},
        {"\0\0xy"s, "", 2},
        {""s, "", 0},                      // end of the data
        {"ab"s, "ab", 2},                  // no terminator
        {"ab\0"s, "ab", 4},                // the pad byte is missing: read as 0 all the same
        {"\xE9t\xE9\0"s, "\xE9t\xE9", 4},  // bytes pass unchanged
    };
    for (const S0Case& c : cases) {
        VXOBytes in(c.bytes.data(), int64_t(c.bytes.size()));
        // Starts non-empty so the end-of-data case proves the text is replaced by "".
        std::string text = "old";
        const int used = readS0(in, text);
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(used, c.used);
        // The position never passes the data, so "ab\0" reports 4 used but stands at 3.
        EXPECT_EQ(in.pos(), std::min<int64_t>(c.used, int64_t(c.bytes.size())));
    }
}

// The points are written as raw bit patterns and compared with memcpy, so the test catches any
// change to the bits on the way through. The TAGS chunk after them checks that exactly twelve
// bytes were consumed.
TEST(VXOFieldKinds, F4IsFourByteBigEndianSingle)
{
    VXOWriter w;
    w.form()
        .chunk("PNTS")
        .f4Bits(0x3F48C88A)
        .f4(-2.5f)
        .f4Bits(0x7F7FFFFF)
        .end()
        .chunk("TAGS")
        .s0("t")
        .end()
        .end();
    RecordingReader reader;
    ASSERT_TRUE(loadBytes(w.data(), reader));
    ASSERT_EQ(reader.points.size(), 1u);
    ASSERT_EQ(reader.points[0].size(), 3u);
    uint32_t bits;
    std::memcpy(&bits, &reader.points[0][0], 4);
    EXPECT_EQ(bits, 0x3F48C88Au);
    EXPECT_EQ(reader.points[0][1], -2.5f);
    std::memcpy(&bits, &reader.points[0][2], 4);
    EXPECT_EQ(bits, 0x7F7FFFFFu);
    // The chunk after the points is read from the right place.
    EXPECT_EQ(reader.log, (Log{"points 0.78431 -2.5 3.40282e+38", "tag t", "finish"}));
}

// ---- Header ----

TEST(VXOLoadHeader, RefusesWhatIsNotAVXO2Form)
{
    // In every case the reader is never called, not even finish.
    struct Case {
        const char* name;
        std::string bytes;
    };
    auto bytes = [](VXOWriter& w) { return w.data(); };
    VXOWriter notForm, notVXO2, twelve, eleven, empty, lwo2;
    // "not FORM" has a valid body after the wrong id. "12-byte file" has a valid header but no
    // chunk, and is refused all the same.
    const Case cases[] = {
        {"not FORM", bytes(notForm.id4("FOR ").u4(12).id4("VXO2").chunk("TAGS").s0("a").end())},
        {"not VXO2", bytes(notVXO2.form("VXO1").chunk("TAGS").s0("a").end().end())},
        {"other form type", bytes(lwo2.form("LWO2").chunk("TAGS").s0("a").end().end())},
        {"12-byte file", bytes(twelve.id4("FORM").u4(4).id4("VXO2"))},
        {"11-byte file", bytes(eleven.id4("FORM").u4(4).id4("VXO2").cut(1))},
        {"empty file", bytes(empty)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingReader reader;
        EXPECT_FALSE(loadBytes(c.bytes, reader));
        EXPECT_TRUE(reader.log.empty());
    }
}

// A path that does not exist fails before the reader is called.
TEST(VXOLoadHeader, MissingFileIsRefused)
{
    QTemporaryDir dir;
    RecordingReader reader;
    VXOFile file(dir.filePath("absent.vxo"), &reader);
    EXPECT_FALSE(loadVXO(&file));
    EXPECT_TRUE(reader.log.empty());
}

TEST(VXOLoadHeader, FolderIsRefused)
{
    QTemporaryDir dir;
    RecordingReader reader;
    VXOFile file(dir.path(), &reader);
    EXPECT_FALSE(loadVXO(&file));
    EXPECT_TRUE(reader.log.empty());
}

// A successful load leaves the device open and read-only.
TEST(VXOLoadHeader, FileStaysOpenWithItsOwner)
{
    VXOWriter w;
    w.form().chunk("TAGS").s0("a").end().end();
    QTemporaryDir dir;
    const QString path = dir.filePath("object.vxo");
    ASSERT_TRUE(w.save(path.toStdString()));
    RecordingReader reader;
    VXOFile file(path, &reader);
    EXPECT_TRUE(loadVXO(&file));
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.openMode(), QIODevice::ReadOnly);
}

TEST(VXOLoadHeader, NoReaderIsRefused)
{
    VXOWriter w;
    w.form().chunk("TAGS").s0("a").end().end();
    QTemporaryDir dir;
    const QString path = dir.filePath("object.vxo");
    ASSERT_TRUE(w.save(path.toStdString()));
    // No reader is given, so the load must fail.
    VXOFile file(path, nullptr);
    EXPECT_FALSE(loadVXO(&file));
}

// ---- Every chunk kind ----

static std::string everyChunkKind()
{
    // Each chunk is chosen so its reader calls land in a fixed order, recorded in
    // everyChunkKindLog. The PART, SMGP and COLR polygon tags produce no call; only SURF pairs
    // reach setPolygonSurface. The unknown XXXX chunk has 5 bytes and is skipped with its pad
    // byte. The second layer carries a name.
    VXOWriter w;
    w.form();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).end();
    w.chunk("PNTS").f4(1).f4(2).f4(3).f4(-4).f4(0.5f).f4(6).end();
    // 0x12345 cannot fit the two-byte VX form, so it takes the four-byte one; it logs as 74565.
    // Corners total 3 + 4 = 7 over 2 polygons.
    w.chunk("POLS").id4("FACE").u2(3).vx(0).vx(1).vx(0x12345).u2(4).vx(0).vx(1).vx(1).vx(0).end();
    w.chunk("PTAG").id4("SURF").vx(0).vx(1).vx(1).vx(0).end();
    w.chunk("PTAG").id4("PART").vx(0).vx(5).end();
    w.chunk("PTAG").id4("SMGP").vx(1).vx(7).end();
    w.chunk("PTAG").id4("COLR").vx(0).vx(9).end();
    w.chunk("TAGS").s0("Red").s0("Blue").end();
    w.chunk("SURF").s0("Red").s0("").sub("COLR").f4(1).f4(0).f4(0).vx(0).end().end();
    w.chunk("VMAP").id4("TXUV").u2(2).s0("uv").vx(0).f4(0.25f).f4(0.75f).vx(1).f4(1).f4(0).end();
    w.chunk("VMAD").id4("TXUV").u2(2).s0("uv").vx(2).vx(1).f4(0.5f).f4(0.5f).end();
    w.chunk("CLIP").u4(3).sub("STIL").s0("images/wood.png").end().end();
    w.chunk("CLIP").u4(4).sub("ISEQ").u1(0).u1(0).s0("seq").end().end();
    w.chunk("XXXX").u4(1).u1(2).end();  // unknown, odd: skipped with its pad byte
    w.chunk("LAYR").u2(1).u2(0).f4(0).f4(0).f4(0).s0("second").end();
    w.end();
    return w.data();
}

// "surface Red " ends in a space because the surface's second string is empty. The ISEQ clip has
// an empty file name.
static const Log everyChunkKindLog = {
    "layer",
    "points 1 2 3 -4 0.5 6",
    "polygon 0 1 74565",
    "polygon 0 1 1 0",
    "polygonSurface 0 1",
    "polygonSurface 1 0",
    "tag Red",
    "tag Blue",
    "surface Red ",
    "vmap TXUV 2 uv",
    "vmad TXUV 2 uv",
    "clip 3 STIL images/wood.png",
    "clip 4 ISEQ ",
    "layer",
    "finish",
};

TEST(VXOLoadChunks, ReaderSeesEveryChunkKind)
{
    CheckCapture checks;
    RecordingReader reader;
    EXPECT_TRUE(loadBytes(everyChunkKind(), reader));
    EXPECT_EQ(reader.log, everyChunkKindLog);
    // Well-formed data must raise no internal-check report.
    EXPECT_TRUE(checks.reports.empty());

    ASSERT_EQ(reader.surfaces.size(), 1u);
    EXPECT_EQ(reader.surfaces[0].colour.red, 1.0f);
    EXPECT_EQ(reader.surfaces[0].colour.green, 0.0f);

    ASSERT_EQ(reader.vmaps.size(), 2u);
    const VXOVMap& vmap = reader.vmaps[0];
    EXPECT_FALSE(vmap.isVMAD);
    EXPECT_EQ(vmap.type, vxoID("TXUV"));
    // A VMAP entry holds only a point index. A VMAD entry also holds a polygon index. Values are
    // flattened, `dimension` floats per entry.
    EXPECT_EQ(vmap.points, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(vmap.polygons.empty());
    EXPECT_EQ(vmap.values, (std::vector<float>{0.25f, 0.75f, 1.0f, 0.0f}));
    const VXOVMap& vmad = reader.vmaps[1];
    EXPECT_TRUE(vmad.isVMAD);
    EXPECT_EQ(vmad.points, (std::vector<int32_t>{2}));
    EXPECT_EQ(vmad.polygons, (std::vector<int32_t>{1}));
    EXPECT_EQ(vmad.values, (std::vector<float>{0.5f, 0.5f}));

    ASSERT_EQ(reader.clips.size(), 2u);
    // Both clips, STIL and ISEQ alike, must carry these same eleven spare values.
    const float clipSpare[11] = {1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0};
    for (const VXOClip& clip : reader.clips) {
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(clip.spare[i], clipSpare[i]) << i;
    }
}

// A reader that only overrides the element slots ends a good load with true through the default finish.
class AcceptingReader : public VXOReader {
public:
    // Overrides neither reservePolygons nor finish. The test below expects a successful load, so
    // both defaults must accept.
    bool beginLayer() override { return ++calls, true; }
    bool addPoints(const std::vector<float>&) override { return ++calls, true; }
    bool addPolygon(const std::vector<int32_t>&) override { return ++calls, true; }
    bool addSurface(const VXOSurface&) override { return ++calls, true; }
    bool addVMap(const VXOVMap&) override { return ++calls, true; }
    bool setPolygonSurface(int32_t, int32_t) override { return ++calls, true; }
    bool addTag(const std::string&) override { return ++calls, true; }
    bool addClip(VXOClip&) override { return ++calls, true; }
    int calls = 0;
};

TEST(VXOLoadChunks, DefaultFinishAcceptsTheLoad)
{
    AcceptingReader reader;
    EXPECT_TRUE(loadBytes(everyChunkKind(), reader));
    // The log's last line is "finish", which this reader does not count.
    EXPECT_EQ(reader.calls, int(everyChunkKindLog.size()) - 1);
}

TEST(VXOLoadChunks, PolygonsAreCountedBeforeTheyArePassed)
{
    RecordingReader reader;
    EXPECT_TRUE(loadBytes(everyChunkKind(), reader));
    // Two polygons of three and four corners, one of them with a four-byte index.
    EXPECT_EQ(reader.reservations, (std::vector<std::pair<int64_t, int64_t>>{{2, 7}}));

    RecordingReader refusing;
    refusing.refuseReservations = true;
    EXPECT_FALSE(loadBytes(everyChunkKind(), refusing));
    // A refused reservation stops the load before any polygon is passed.
    EXPECT_EQ(refusing.log, Log({"layer", "points 1 2 3 -4 0.5 6"}));
}

TEST(VXOLoadChunks, FinishDecidesTheResult)
{
    RecordingReader reader;
    reader.finishResult = false;
    // Every chunk is read, yet finish alone turns the result false.
    EXPECT_FALSE(loadBytes(everyChunkKind(), reader));
    EXPECT_EQ(reader.log.back(), "finish");
}

TEST(VXOLoadChunks, ReaderFailureStopsAtOnce)
{
    // Each entry is that operation's first line in the full log; "vmap" fails on the VMAP chunk,
    // so the VMAD chunk is never reached.
    const struct {
        const char* operation;
        const char* line;  // the call that fails
    } cases[] = {
        {"layer", "layer"},
        {"points", "points 1 2 3 -4 0.5 6"},
        {"polygon", "polygon 0 1 74565"},
        {"polygonSurface", "polygonSurface 0 1"},
        {"tag", "tag Red"},
        {"surface", "surface Red "},
        {"vmap", "vmap TXUV 2 uv"},
        {"clip", "clip 3 STIL images/wood.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        RecordingReader reader;
        reader.failOn = c.operation;
        EXPECT_FALSE(loadBytes(everyChunkKind(), reader));
        // Every call up to the failing one, then nothing: no later chunk and no finish.
        const auto failing = std::find(everyChunkKindLog.begin(), everyChunkKindLog.end(), c.line);
        if (failing == everyChunkKindLog.end()) {
            ADD_FAILURE() << "\"" << c.line << "\" is not in the log of a whole load";
            continue;
        }
        // The expected log runs up to and including the refused call.
        EXPECT_EQ(reader.log, Log(everyChunkKindLog.begin(), failing + 1));
    }
}

// ---- How far a load went ----

// A load tells where it stopped: at the header of what is no VXO2 FORM, at the end of a FORM with no
// chunk, in the chunk whose reader operation refused, at the reader's finish, or nowhere.
TEST(VXOLoadProgress, TellsWhereTheLoadStopped)
{
    const std::string whole = everyChunkKind();
    VXOWriter notForm, lwo2, eleven, twelve;
    struct Case {
        const char* name;
        std::string bytes;
        std::string failOn;  // the reader operation that refuses
        bool finishResult;
        bool result;
        VXOLoadProgress::Step step;
        const char* chunk;   // before the end of the chunks: the chunk it stopped in, "" for none
        // -1 means the offset of the first occurrence of the chunk's id in the bytes; for PNTS and
        // CLIP that is the refused chunk's header.
        int64_t chunkStart;  // -1: where the chunk's id stands in the bytes
    };
    // The 12-byte file passes the header, so it stops at step Chunks at offset 12, just after the
    // header, with no chunk id.
    const Case cases[] = {
        {"not FORM", notForm.id4("FOR ").u4(12).id4("VXO2").chunk("TAGS").s0("a").end().data(), "", true,
         false, VXOLoadProgress::Header, "", 0},
        {"other form type", lwo2.form("LWO2").chunk("TAGS").s0("a").end().end().data(), "", true, false,
         VXOLoadProgress::Header, "", 0},
        {"11-byte file", eleven.id4("FORM").u4(4).id4("VXO2").cut(1).data(), "", true, false,
         VXOLoadProgress::Header, "", 0},
        {"empty file", "", "", true, false, VXOLoadProgress::Header, "", 0},
        {"12-byte file", twelve.id4("FORM").u4(4).id4("VXO2").data(), "", true, false,
         VXOLoadProgress::Chunks, "", 12},
        {"points refused", whole, "points", true, false, VXOLoadProgress::Chunks, "PNTS", -1},
        {"clip refused", whole, "clip", true, false, VXOLoadProgress::Chunks, "CLIP", -1},
        {"finish refused", whole, "", false, false, VXOLoadProgress::Finish, "", 0},
        {"whole load", whole, "", true, true, VXOLoadProgress::Done, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingReader reader;
        reader.failOn = c.failOn;
        reader.finishResult = c.finishResult;
        VXOLoadProgress progress;
        // Preset to a non-zero id so the test sees the load overwrite it, including with the zero
        // id when no chunk was entered.
        progress.chunk = vxoID("XXXX");
        EXPECT_EQ(loadBytes(c.bytes, reader, &progress), c.result);
        EXPECT_EQ(progress.step, c.step);
        // At Finish and Done the chunk fields are not checked.
        if (c.step == VXOLoadProgress::Finish || c.step == VXOLoadProgress::Done)
            continue;
        EXPECT_EQ(idText(progress.chunk), *c.chunk ? c.chunk : std::string(4, '\0'));
        EXPECT_EQ(progress.chunkStart, c.chunkStart == -1 ? int64_t(c.bytes.find(c.chunk)) : c.chunkStart);
    }

    RecordingReader reader;
    QTemporaryDir dir;
    VXOFile file(dir.filePath("absent.vxo"), &reader);
    // Preset to Done to show that a failed open rewrites the step to Opening.
    file.progress.step = VXOLoadProgress::Done;
    EXPECT_FALSE(loadVXO(&file));
    EXPECT_EQ(file.progress.step, VXOLoadProgress::Opening);
}

// ---- Chunk layout and bad input ----

struct LoadCase {
    const char* name;
    std::string bytes;
    bool result;
    Log log;
    // Number of reports expected; runCases checks each is "!in.atEnd()" from VXOLoad.
    int checkReports;  // "!in.atEnd()" reports
};

// Each polygon chunk is announced with the polygons and corners that follow: over a whole load the
// announced counts add up to the polygons passed and their indices.
static void expectReservationsMatch(const RecordingReader& reader)
{
    // Counts "polygon" lines but not "polygonSurface" ones, and one corner per space. E.g.
    // "polygon 0 1 74565" counts 3 and a bare "polygon" counts 0.
    int64_t polygons = 0;
    int64_t corners = 0;
    for (const std::string& line : reader.log) {
        if (line.compare(0, 7, "polygon") != 0 || line.compare(0, 14, "polygonSurface") == 0)
            continue;
        ++polygons;
        corners += std::count(line.begin(), line.end(), ' ');
    }
    int64_t reservedPolygons = 0;
    int64_t reservedCorners = 0;
    for (const auto& reservation : reader.reservations) {
        reservedPolygons += reservation.first;
        reservedCorners += reservation.second;
    }
    EXPECT_EQ(reservedPolygons, polygons);
    EXPECT_EQ(reservedCorners, corners);
}

static void runCases(const std::vector<LoadCase>& cases)
{
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CheckCapture checks;
        RecordingReader reader;
        EXPECT_EQ(loadBytes(c.bytes, reader), c.result);
        EXPECT_EQ(reader.log, c.log);
        EXPECT_EQ(int(checks.reports.size()), c.checkReports);
        // Only checked on success; a refused load may stop between a reservation and its polygons.
        if (c.result)
            expectReservationsMatch(reader);
        for (const CheckCapture::Report& r : checks.reports) {
            EXPECT_EQ(r.condition, "!in.atEnd()");
            EXPECT_EQ(r.module, "VXOLoad");
            EXPECT_GT(r.line, 0);
        }
    }
}

// Expected line for a 1023-vertex polygon whose indices all read as 0 because the data ended.
static std::string polygonOf1023Zeros()
{
    std::string line = "polygon";
    for (int i = 0; i < 1023; ++i)
        line += " 0";
    return line;
}

TEST(VXOLoadChunks, Layout)
{
    // One writer per case, since the builder calls modify the writer they are chained on.
    VXOWriter w[12];
    runCases({
        {"chunk header with no data after it",
         w[0].form().header("PNTS", 12).end().data(),
         true,
         {"finish"},
         0},
        {"FORM size 4 ends the walk after the first chunk",
         w[1].id4("FORM")
             .u4(4)
             .id4("VXO2")
             .chunk("LAYR")
             .u2(0)
             .u2(0)
             .f4(0)
             .f4(0)
             .f4(0)
             .end()
             .chunk("TAGS")
             .s0("a")
             .end()
             .data(),
         true,
         {"layer", "finish"},
         0},
        {"odd chunk is padded",
         w[2].form().chunk("XXXX").u1(1).end().chunk("TAGS").s0("a").end().end().data(),
         true,
         {"tag a", "finish"},
         0},
        {"count word 0x8403 gives three vertices",
         w[3].form().chunk("POLS").id4("FACE").u2(0x8403).vx(1).vx(2).vx(3).end().end().data(),
         true,
         {"polygon 1 2 3", "finish"},
         0},
        {"count word 0 gives an empty polygon",
         w[4].form().chunk("POLS").id4("FACE").u2(0).u2(0xFC02).vx(4).vx(5).end().end().data(),
         true,
         {"polygon", "polygon 4 5", "finish"},
         0},
        {"empty tag name takes no index",
         w[5].form().chunk("TAGS").s0("a").s0("").s0("b").end().end().data(),
         true,
         {"tag a", "tag b", "finish"},
         0},
        {"other map type: no entries, rest skipped",
         w[6].form()
             .chunk("VMAP")
             .id4("PICK")
             .u2(1)
             .s0("sel")
             .vx(0)
             .f4(1)
             .end()
             .chunk("TAGS")
             .s0("t")
             .end()
             .end()
             .data(),
         true,
         {"vmap PICK 1 sel", "tag t", "finish"},
         0},
        {"26-byte point list gives two points",
         w[7].form()
             .chunk("PNTS")
             .f4(1)
             .f4(2)
             .f4(3)
             .f4(4)
             .f4(5)
             .f4(6)
             .u2(0xABCD)
             .end()
             .chunk("TAGS")
             .s0("t")
             .end()
             .end()
             .data(),
         true,
         {"points 1 2 3 4 5 6", "tag t", "finish"},
         0},
        {"20-byte layer: 16 read, 4 skipped",
         w[8].form()
             .chunk("LAYR")
             .u2(0)
             .u2(0)
             .f4(0)
             .f4(0)
             .f4(0)
             .s0("abc")
             .end()
             .chunk("TAGS")
             .s0("t")
             .end()
             .end()
             .data(),
         true,
         {"layer", "tag t", "finish"},
         0},
        {"short layer still reads 16 bytes",
         w[9].form()
             .chunk("LAYR")
             .u2(0)
             .end()
             .bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
             .chunk("TAGS")
             .s0("t")
             .end()
             .end()
             .data(),
         true,
         {"layer", "tag t", "finish"},
         0},
        {"FORM shorter than the data: the rest is not read",
         w[10]
             .id4("FORM")
             .u4(4 + 10)
             .id4("VXO2")
             .chunk("TAGS")
             .s0("a")
             .end()
             .chunk("TAGS")
             .s0("b")
             .end()
             .data(),
         true,
         {"tag a", "finish"},
         0},
        {"polygon list running past its chunk goes back to the chunk's end",
         w[11].form().header("POLS", 8).id4("FACE").u2(3).vx(0).chunk("TAGS").s0("a").end().end().data(),
         true,
         {"polygon 0 21569 18259", "tag a", "finish"},
         0},
    });
}

// Truncating cases cut bytes off after the sizes were written, so sizes promise more than is
// present. Missing values read as 0, text stops at the data's end, and each such load gives the
// count of atEnd reports listed. Sizes that run past the file without a partial item give no
// report.
TEST(VXOLoadChunks, CutOffAndOversizedInput)
{
    VXOWriter w[14];
    const std::string longName(3000, 'x');
    runCases({
        {"cut off inside a point list",
         w[0].form()
             .chunk("PNTS")
             .f4(1)
             .f4(2)
             .f4(3)
             .f4(4)
             .f4(5)
             .f4(6)
             .f4(7)
             .f4(8)
             .f4(9)
             .end()
             .end()
             .cut(6)
             .data(),
         true,
         {"points 1 2 3 4 5 6 7 0 0", "finish"},
         1},
        {"cut off inside a polygon",
         w[1].form()
             .chunk("POLS")
             .id4("FACE")
             .u2(3)
             .vx(1)
             .vx(2)
             .vx(3)
             .u2(3)
             .vx(4)
             .vx(5)
             .vx(6)
             .end()
             .end()
             .cut(4)
             .data(),
         true,
         {"polygon 1 2 3", "polygon 4 0 0", "finish"},
         1},
        {"cut off inside a vertex map",
         w[2].form()
             .chunk("VMAD")
             .id4("TXUV")
             .u2(2)
             .s0("uv")
             .vx(1)
             .vx(2)
             .f4(0.5f)
             .f4(0.25f)
             .vx(3)
             .vx(4)
             .f4(1)
             .f4(1)
             .end()
             .end()
             .cut(6)
             .data(),
         true,
         {"vmad TXUV 2 uv", "finish"},
         1},
        {"cut off inside a clip",
         w[3].form().chunk("CLIP").u4(7).sub("STIL").s0("picture.png").end().end().end().cut(8).data(),
         true,
         {"clip 7 STIL pict", "finish"},
         1},
        {"cut off inside a tag list",
         w[4].form().chunk("TAGS").s0("one").s0("two").end().end().cut(2).data(),
         true,
         {"tag one", "tag tw", "finish"},
         1},
        {"cut off inside a polygon tag list",
         w[5].form().chunk("PTAG").id4("SURF").vx(0).vx(1).vx(0x203).vx(3).end().end().cut(3).data(),
         true,
         {"polygonSurface 0 1", "polygonSurface 512 0", "finish"},
         1},
        {"chunk size running past the file",
         w[6].form().header("POLS", 1000).id4("FACE").u2(3).vx(0).vx(1).vx(2).end().data(),
         true,
         {"polygon 0 1 2", "finish"},
         0},
        {"VX of 0xFF as the last byte",
         w[7].form().header("POLS", 9).id4("FACE").u2(2).vx(5).u1(0xFF).end().data(),
         true,
         {"polygon 5 0", "finish"},
         0},
        {"VX of 0xFF as the last byte of a tag pair",
         w[8].form().header("PTAG", 7).id4("SURF").vx(1).u1(0xFF).end().data(),
         true,
         {"polygonSurface 1 0", "finish"},
         0},
        {"S0 without a terminator",
         w[9].form().header("TAGS", 3).bytes({'a', 'b', 'c'}).end().data(),
         true,
         {"tag abc", "finish"},
         0},
        {"surface name without a terminator",
         w[10].form().header("SURF", 4).id4("name").end().data(),
         true,
         {"surface name ", "finish"},
         0},
        // Reads that found no data must not move the walk back behind the polygon chunk's header.
        {"polygon of 1023 vertices at the end of the data",
         w[11]
             .id4("FORM")
             .u4(0x10000)
             .id4("VXO2")
             .chunk("TAGS")
             .s0(longName)
             .end()
             .header("POLS", 8)
             .id4("FACE")
             .u2(0x3FF)
             .data(),
         true,
         {"tag " + longName, polygonOf1023Zeros(), "finish"},
         1},
        {"polygon tag chunk of size 0 with one byte after its header",
         w[12].id4("FORM").u4(0x100).id4("VXO2").chunk("TAGS").s0("a").end().header("PTAG", 0).u1('S').data(),
         true,
         {"tag a", "finish"},
         0},
        {"clip sub-chunk running past its chunk",
         w[13]
             .form()
             .header("CLIP", 14)
             .u4(1)
             .subHeader("STIL", 100)
             .s0("ab")
             .chunk("TAGS")
             .s0("t")
             .end()
             .end()
             .data(),
         true,
         {"clip 1 STIL ab", "tag t", "finish"},
         0},
    });
}

// A chunk size of 2^31 or more runs to the end of the data; whatever the chunk, the walk ends and never
// returns to a header it has passed, so the tag before it is seen once.
TEST(VXOLoadChunks, HugeChunkSizesEndTheWalk)
{
    // Every chunk kind, plus an unknown one, gets sizes of 2^31 and above, and 0x7FFFFFFF. Each is
    // tried both with a FORM sized to the data and with one claiming 0xFFFFFFFF bytes.
    const char ids[][5] = {"XXXX", "LAYR", "PNTS", "POLS", "PTAG", "TAGS", "SURF", "VMAP", "VMAD", "CLIP"};
    const uint32_t sizes[] = {0x80000000u, 0x80000001u, 0xFFFFFFF8u, 0xFFFFFFFFu, 0x7FFFFFFFu};
    for (const auto& id : ids) {
        for (uint32_t size : sizes) {
            for (bool formCoversData : {true, false}) {
                SCOPED_TRACE(std::string(id) + " " + std::to_string(size) + " " +
                             std::to_string(formCoversData));
                VXOWriter w;
                if (formCoversData)
                    w.form();
                else
                    w.id4("FORM").u4(0xFFFFFFFFu).id4("VXO2");
                w.chunk("TAGS").s0("first").end();
                // The body looks like a vertex-map header so that every chunk kind has something
                // to start parsing.
                w.header(id, size).id4("TXUV").u2(2).s0("n").u2(1).u2(2).u2(3).u2(4);
                w.chunk("TAGS").s0("after").end();
                if (formCoversData)
                    w.end();
                CheckCapture checks;
                RecordingReader reader;
                EXPECT_TRUE(loadBytes(w.data(), reader));
                if (reader.log.empty()) {
                    ADD_FAILURE() << "nothing was read";
                    continue;
                }
                EXPECT_EQ(reader.log.front(), "tag first");
                EXPECT_EQ(std::count(reader.log.begin(), reader.log.end(), "tag first"), 1);
                EXPECT_EQ(reader.log.back(), "finish");
                // A bound on the log length catches a walk that loops instead of ending.
                EXPECT_LT(reader.log.size(), 30u);
                EXPECT_LE(checks.reports.size(), 1u);
            }
        }
    }
}

// ---- Internal-check report ----

TEST(CheckReport, GoesToStandardErrorWithoutASink)
{
    // No CheckCapture is alive here, so reportCheck falls back to standard error with this fixed
    // format.
    testing::internal::CaptureStderr();
    reportCheck("!in.atEnd()", "VXOLoad", 42);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Internal check failed: !in.atEnd() (VXOLoad, line 42)\n");
}

TEST(CheckReport, MacroReportsOnlyFailedConditions)
{
    CheckCapture checks;
    const int dimension = 3;
    KX_CHECK(dimension == 3, "VXO_read");
    EXPECT_TRUE(checks.reports.empty());
    // KX_CHECK reports the line it is written on, which is the next line.
    const int line = __LINE__ + 1;
    // The report carries the condition as written in the source.
    KX_CHECK(dimension == 2, "VXO_read");
    ASSERT_EQ(checks.reports.size(), 1u);
    EXPECT_EQ(checks.reports[0].condition, "dimension == 2");
    EXPECT_EQ(checks.reports[0].module, "VXO_read");
    EXPECT_EQ(checks.reports[0].line, line);
}

TEST(CheckReport, RepeatedCheckWritesItsFirstFailureAndACount)
{
    CheckCapture checks;
    // The first failure is reported at once with its own line. Later failures are only counted
    // until summarise reports them as "(N more)" with the first failure's line: 1000 failures give
    // one report plus "999 more".
    RepeatedCheck check("Material id out of range!", "VXO_read");
    check.summarise();  // nothing failed yet: nothing to say
    EXPECT_TRUE(checks.reports.empty());
    for (int i = 0; i < 1000; ++i)
        check.report(100 + i);
    ASSERT_EQ(checks.reports.size(), 1u);
    EXPECT_EQ(checks.reports[0].condition, "Material id out of range!");
    EXPECT_EQ(checks.reports[0].line, 100);
    check.summarise();
    ASSERT_EQ(checks.reports.size(), 2u);
    EXPECT_EQ(checks.reports[1].condition, "Material id out of range! (999 more)");
    EXPECT_EQ(checks.reports[1].module, "VXO_read");
    EXPECT_EQ(checks.reports[1].line, 100);

    // After a summary the count starts afresh; a single failure needs no summary.
    check.report(7);
    // The count restarted after the summary, so report(7) was reported at once as a new first
    // failure, and this summarise adds nothing.
    check.summarise();
    ASSERT_EQ(checks.reports.size(), 3u);
    EXPECT_EQ(checks.reports[2].condition, "Material id out of range!");
    EXPECT_EQ(checks.reports[2].line, 7);
}
