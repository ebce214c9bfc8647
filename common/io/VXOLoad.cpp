#include "common/io/VXOLoad.h"

#include "VXO_import/VXOReader.h"
#include "common/io/LargeArrays.h"
#include "common/io/checkReport.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <utility>

static const char* const kModule = "VXOLoad";

// Field reads. A read beyond the end of the data yields 0 and leaves the position at the end.

static uint8_t readU1(VXOBytes& in)
{
    return in.u1();
}

static uint16_t readU2(VXOBytes& in)
{
    return in.u2();
}

static uint32_t readU4(VXOBytes& in)
{
    return in.u4();
}

// Four big-endian bytes taken as an IEEE single.
static float readF4(VXOBytes& in)
{
    const uint32_t bits = readU4(in);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Moves forward by n bytes, but not beyond the end of the data.
static void skipForward(VXOBytes& in, int64_t n)
{
    in.seek(std::min(in.pos() + n, in.size()));
}

// What is left of a chunk after its handler: skipped when positive; when negative the handler read past
// the chunk, and the position goes back to the chunk's declared end. Going back to that end rather than
// by the count keeps reads that found no data (counted but not consumed) from moving the walk behind
// the chunk's header.
static void skipChunkRest(VXOBytes& in, int64_t left, int64_t chunkEnd)
{
    if (left > 0) {
        skipForward(in, left);
    } else if (left < 0) {
        if (in.pos() > chunkEnd)
            in.seek(chunkEnd);
    }
}

// Sub-chunk byte counts are 16-bit: a handler that reads more than its sub-chunk holds leaves a
// wrapped remainder, which is then skipped forward.
static void take(uint16_t& subLeft, int bytes)
{
    subLeft = uint16_t(subLeft - bytes);
}

int readVX(VXOBytes& in, int32_t& value)
{
    const uint8_t first = readU1(in);
    if (first != 0xFF) {
        value = int32_t(first) << 8 | readU1(in);
        return 2;
    }
    const uint8_t high = readU1(in);
    const uint16_t low = readU2(in);
    value = int32_t(uint32_t(high) << 16 | low);
    return 4;
}

int readS0(VXOBytes& in, std::string& text)
{
    text.clear();
    if (in.atEnd())
        return 0;
    int count = 0;
    for (;;) {
        const uint8_t c = readU1(in);
        ++count;
        if (c == 0) {
            if (count & 1) {
                readU1(in);  // pad byte
                ++count;
            }
            return count;
        }
        text.push_back(char(c));
        if (in.atEnd())
            return count;  // no terminator
    }
}

// A value followed by its envelope index.
static int readValueEnvelope(VXOBytes& in, float& value, int32_t& envelope)
{
    value = readF4(in);
    return 4 + readVX(in, envelope);
}

static int readVectorEnvelope(VXOBytes& in, float (&vector)[3], int32_t& envelope)
{
    for (float& v : vector)
        v = readF4(in);
    return 12 + readVX(in, envelope);
}

static void readScalar(VXOBytes& in, VXOScalarParam& param, uint16_t& subLeft)
{
    take(subLeft, readValueEnvelope(in, param.value, param.envelope));
}

// Walks a region of sub-chunks (ID4 id, U2 size, data, pad byte when odd), left bytes long. The handler
// reads what it knows of each sub-chunk and lowers subLeft by what it read; the rest is skipped. A
// region that ends inside a sub-chunk header, or at the end of the data, ends the walk.
template <typename Handler>
static void walkSubChunks(VXOBytes& in, int64_t left, Handler&& handle)
{
    while (left >= 6) {
        const uint32_t id = readU4(in);
        const uint16_t size = readU2(in);
        if (in.atEnd())
            break;
        uint16_t subLeft = uint16_t(size + (size & 1));
        left -= 6 + subLeft;
        handle(id, subLeft);
        if (subLeft != 0)
            skipForward(in, subLeft);
    }
    if (left > 0)
        skipForward(in, left);
}

int readTextureMap(VXOBytes& in, VXOTextureMap& map, int size)
{
    walkSubChunks(in, size, [&](uint32_t id, uint16_t& subLeft) {
        switch (id) {
        case vxoID("CNTR"):
            take(subLeft, readVectorEnvelope(in, map.centre, map.centreEnvelope));
            break;
        case vxoID("SIZE"):
            take(subLeft, readVectorEnvelope(in, map.size, map.sizeEnvelope));
            break;
        case vxoID("ROTA"):
            take(subLeft, readVectorEnvelope(in, map.rotation, map.rotationEnvelope));
            break;
        case vxoID("FALL"):
            map.falloffType = readU2(in);
            take(subLeft, 2 + readVectorEnvelope(in, map.falloff, map.falloffEnvelope));
            break;
        case vxoID("OREF"): {
            std::string dropped;
            take(subLeft, readS0(in, dropped));
            break;
        }
        case vxoID("CSYS"):
            map.coordinateSystem = readU2(in);
            take(subLeft, 2);
            break;
        }
    });
    return size;
}

int readImageMap(VXOBytes& in, VXOTextureBlock& block, int size)
{
    VXOImageMap& map = block.imageMap;
    walkSubChunks(in, size, [&](uint32_t id, uint16_t& subLeft) {
        switch (id) {
        case vxoID("PROJ"):
            map.projection = readU2(in);
            take(subLeft, 2);
            break;
        case vxoID("AXIS"):
            map.axis = readU2(in);
            take(subLeft, 2);
            break;
        case vxoID("IMAG"):
            take(subLeft, readVX(in, map.image));
            break;
        case vxoID("WRAP"):
            map.wrapWidthMode = readU2(in);
            map.wrapHeightMode = readU2(in);
            take(subLeft, 4);
            break;
        case vxoID("WRPW"):
            take(subLeft, readValueEnvelope(in, map.wrapWidth, map.wrapWidthEnvelope));
            break;
        case vxoID("WRPH"):
            take(subLeft, readValueEnvelope(in, map.wrapHeight, map.wrapHeightEnvelope));
            break;
        case vxoID("VMAP"):
            take(subLeft, readS0(in, map.vmapName));
            break;
        case vxoID("AAST"):
            map.aaFlags = readU2(in);
            map.aaStrength = readF4(in);
            take(subLeft, 6);
            break;
        case vxoID("PIXB"):
            map.pixelBlending = readU2(in);
            take(subLeft, 2);
            break;
        case vxoID("STCK"):
            take(subLeft, readValueEnvelope(in, map.sticky, map.stickyEnvelope));
            break;
        case vxoID("TAMP"):
            take(subLeft, readValueEnvelope(in, map.amplitude, map.amplitudeEnvelope));
            break;
        case vxoID("TMAP"):
            readTextureMap(in, block.textureMap, subLeft);
            subLeft = 0;
            break;
        }
    });
    return size;
}

int readBlockHeader(VXOBytes& in, VXOTextureBlock& block)
{
    VXOBlockHeader& header = block.header;
    const uint16_t headerSize = readU2(in);
    std::string ordinal;  // read and dropped
    const int ordinalBytes = readS0(in, ordinal);
    walkSubChunks(in, int64_t(headerSize) - ordinalBytes, [&](uint32_t id, uint16_t& subLeft) {
        switch (id) {
        case vxoID("CHAN"):
            header.channel = readU4(in);
            take(subLeft, 4);
            break;
        case vxoID("ENAB"):
            header.enabled = readU2(in);
            take(subLeft, 2);
            break;
        case vxoID("NEGA"):
            header.negative = readU2(in);
            take(subLeft, 2);
            break;
        case vxoID("OPAC"):
            header.opacityType = readU2(in);
            take(subLeft, 2 + readValueEnvelope(in, header.opacity, header.opacityEnvelope));
            break;
        case vxoID("AXIS"):
            header.axis = readU2(in);
            take(subLeft, 2);
            break;
        }
    });
    return headerSize + 2;
}

int readTextureBlock(VXOBytes& in, int size, VXOTextureBlock& block)
{
    const int headerBytes = readBlockHeader(in, block);
    readImageMap(in, block, size - headerBytes);
    return size;
}

// A BLOK sub-chunk. Only image maps are read; a block of the colour channel is kept on the surface.
static void readBlock(VXOBytes& in, VXOSurface& surface, uint16_t& subLeft)
{
    const uint32_t type = readU4(in);
    take(subLeft, 4);
    if (type != vxoID("IMAP"))
        return;

    VXOTextureBlock block;
    block.header.blockType = type;
    block.header.opacity = 1.0f;
    block.header.enabled = 1;
    block.imageMap.axis = 2;
    std::fill(std::begin(block.textureMap.size), std::end(block.textureMap.size), 1.0f);
    std::fill(std::begin(block.textureMap.falloff), std::end(block.textureMap.falloff), 0.0f);

    take(subLeft, readTextureBlock(in, subLeft, block));
    if (block.header.channel == vxoID("COLR"))
        surface.colour.blocks.push_back(std::move(block));
}

static void readSurfaceBody(VXOBytes& in, VXOSurface& surface, int64_t left)
{
    walkSubChunks(in, left, [&](uint32_t id, uint16_t& subLeft) {
        switch (id) {
        case vxoID("COLR"): {
            VXOColourParam& colour = surface.colour;
            colour.red = readF4(in);
            colour.green = readF4(in);
            colour.blue = readF4(in);
            take(subLeft, 12 + readVX(in, colour.envelope));
            break;
        }
        case vxoID("DIFF"):
            readScalar(in, surface.diffuse, subLeft);
            break;
        case vxoID("LUMI"):
            readScalar(in, surface.luminosity, subLeft);
            break;
        case vxoID("SPEC"):
            readScalar(in, surface.specular, subLeft);
            break;
        case vxoID("GLOS"):
            readScalar(in, surface.glossiness, subLeft);
            break;
        case vxoID("REFL"):
            readScalar(in, surface.reflection, subLeft);
            break;
        case vxoID("TRAN"):
            readScalar(in, surface.transparency, subLeft);
            break;
        case vxoID("RIMG"):
            take(subLeft, readVX(in, surface.reflection.image));
            break;
        case vxoID("RFOP"):
            surface.reflection.options = readU2(in);
            take(subLeft, 2);
            break;
        case vxoID("RSAN"):
            surface.reflection.seamAngle = readF4(in);
            take(subLeft, 4);
            break;
        case vxoID("SMAN"):
            surface.smoothingAngle = readF4(in);
            take(subLeft, 4);
            break;
        case vxoID("SIDE"):
            surface.sidedness = readU2(in);
            take(subLeft, 2);
            break;
        case vxoID("BLOK"):
            readBlock(in, surface, subLeft);
            break;
        }
    });
}

// Chunk handlers. Each gets the chunk's padded size and its declared end, reads from the start of its
// data and returns false when the reader asks to stop.

static bool readLayer(VXOBytes& in, VXOReader& reader, int64_t padded)
{
    // Layer number, flags and pivot: read and not used.
    readU2(in);
    readU2(in);
    for (int i = 0; i < 3; ++i)
        readF4(in);
    if (!reader.beginLayer())
        return false;
    if (padded > 16)
        skipForward(in, padded - 16);  // name and parent
    return true;
}

static bool readPoints(VXOBytes& in, VXOReader& reader, int64_t padded)
{
    // Points whose data lies wholly beyond the end of the file are not made up.
    const int64_t count = padded / 12;
    std::vector<float> points;
    reserveLarge(points, size_t(std::min(count, (in.size() - in.pos() + 11) / 12)) * 3);
    for (int64_t i = 0; i < count && !in.atEnd(); ++i) {
        for (int axis = 0; axis < 3; ++axis)
            points.push_back(readF4(in));
    }
    if (!reader.addPoints(points))
        return false;
    if (padded % 12 != 0)
        skipForward(in, padded % 12);
    return true;
}

// Counts the polygons and corners that readPolygons will pass for a list of `left` bytes, reading as
// it does, and leaves the position where it was.
static void countPolygons(VXOBytes& in, int64_t left, int64_t& polygons, int64_t& corners)
{
    const int64_t start = in.pos();
    polygons = 0;
    corners = 0;
    while (left > 2 && !in.atEnd()) {
        const int count = readU2(in) & 0x3FF;
        left -= 2;
        for (int i = 0; i < count; ++i) {
            int32_t index = 0;
            left -= readVX(in, index);
        }
        ++polygons;
        corners += count;
    }
    in.seek(start);
}

static bool readPolygons(VXOBytes& in, VXOReader& reader, int64_t padded, int64_t chunkEnd)
{
    readU4(in);  // polygon type: every list is passed as plain polygons
    int64_t left = padded - 4;
    int64_t polygons = 0;
    int64_t corners = 0;
    countPolygons(in, left, polygons, corners);
    if (!reader.reservePolygons(polygons, corners))
        return false;
    std::vector<int32_t> indices;
    while (left > 2 && !in.atEnd()) {
        const int count = readU2(in) & 0x3FF;  // the top 6 bits are flags
        left -= 2;
        indices.clear();
        for (int i = 0; i < count; ++i) {
            int32_t index = 0;
            left -= readVX(in, index);
            indices.push_back(index);
        }
        if (!reader.addPolygon(indices))
            return false;
    }
    skipChunkRest(in, left, chunkEnd);
    return true;
}

static bool readPolygonTags(VXOBytes& in, VXOReader& reader, int64_t padded, int64_t chunkEnd)
{
    const uint32_t type = readU4(in);
    int64_t left = padded - 4;
    if (type != vxoID("SURF") && type != vxoID("PART") && type != vxoID("SMGP")) {
        skipChunkRest(in, left, chunkEnd);
        return true;
    }
    while (left > 0 && !in.atEnd()) {
        int32_t polygon = 0;
        int32_t tag = 0;
        left -= readVX(in, polygon);
        left -= readVX(in, tag);
        if (type == vxoID("SURF") && !reader.setPolygonSurface(polygon, tag))
            return false;
    }
    return true;
}

static bool readTags(VXOBytes& in, VXOReader& reader, int64_t padded)
{
    int64_t left = padded;
    while (left > 0 && !in.atEnd()) {
        std::string name;
        left -= readS0(in, name);
        // An empty name takes no tag index.
        if (!name.empty() && !reader.addTag(name))
            return false;
    }
    return true;
}

static bool readSurface(VXOBytes& in, VXOReader& reader, int64_t padded)
{
    VXOSurface surface;
    int64_t left = padded;
    left -= readS0(in, surface.name);
    left -= readS0(in, surface.source);

    // What the surface has when the file names no value for it.
    surface.luminosity.value = 0.0f;
    surface.diffuse.value = 0.0f;
    surface.specular.value = 0.0f;
    surface.glossiness.value = 0.0f;
    surface.reflection.value = 0.0f;
    surface.transparency.value = 0.0f;
    surface.smoothingAngle = -1.0f;

    readSurfaceBody(in, surface, left);
    return reader.addSurface(surface);
}

static bool readVMap(VXOBytes& in, VXOReader& reader, uint32_t id, int64_t padded, int64_t chunkEnd)
{
    VXOVMap vmap;
    vmap.type = readU4(in);
    vmap.dimension = readU2(in);
    int64_t left = padded - 6;
    vmap.isVMAD = id == vxoID("VMAD");
    left -= readS0(in, vmap.name);
    if (vmap.type == vxoID("TXUV")) {
        // Room at once for the entries the chunk can hold within the file (an index takes two bytes
        // or more), so that the arrays are not copied as they grow.
        const int64_t room = std::min(left, in.size() - in.pos());
        if (room > 0) {
            const size_t entries = size_t(room / ((vmap.isVMAD ? 4 : 2) + 4 * int64_t(vmap.dimension)));
            reserveLarge(vmap.points, entries);
            if (vmap.isVMAD)
                reserveLarge(vmap.polygons, entries);
            reserveLarge(vmap.values, entries * vmap.dimension);
        }
        // Entries that lie wholly beyond the end of the file are not made up.
        while (left >= 2 && !in.atEnd()) {
            int32_t index = 0;
            left -= readVX(in, index);
            vmap.points.push_back(index);
            if (vmap.isVMAD) {
                left -= readVX(in, index);
                vmap.polygons.push_back(index);
            }
            for (int i = 0; i < vmap.dimension; ++i) {
                vmap.values.push_back(readF4(in));
                left -= 4;
            }
        }
    }
    if (!reader.takeVMap(vmap))
        return false;
    skipChunkRest(in, left, chunkEnd);
    return true;
}

static bool readClip(VXOBytes& in, VXOReader& reader, int64_t padded, int64_t chunkEnd)
{
    VXOClip clip;
    clip.spare[0] = clip.spare[2] = clip.spare[4] = clip.spare[9] = 1.0f;
    clip.index = readU4(in);
    // Only the first sub-chunk is read; a still image gives the file name.
    clip.type = readU4(in);
    const uint16_t size = readU2(in);
    uint16_t subLeft = uint16_t(size + (size & 1));
    const int64_t left = padded - 10 - subLeft;
    if (clip.type == vxoID("STIL"))
        take(subLeft, readS0(in, clip.fileName));
    if (subLeft != 0)
        skipForward(in, subLeft);
    if (!reader.addClip(clip))
        return false;
    skipChunkRest(in, left, chunkEnd);
    return true;
}

static bool readChunk(VXOBytes& in, VXOReader& reader, uint32_t id, int64_t padded, int64_t chunkEnd)
{
    switch (id) {
    case vxoID("LAYR"):
        return readLayer(in, reader, padded);
    case vxoID("PNTS"):
        return readPoints(in, reader, padded);
    case vxoID("POLS"):
        return readPolygons(in, reader, padded, chunkEnd);
    case vxoID("PTAG"):
        return readPolygonTags(in, reader, padded, chunkEnd);
    case vxoID("TAGS"):
        return readTags(in, reader, padded);
    case vxoID("SURF"):
        return readSurface(in, reader, padded);
    case vxoID("VMAP"):
    case vxoID("VMAD"):
        return readVMap(in, reader, id, padded, chunkEnd);
    case vxoID("CLIP"):
        return readClip(in, reader, padded, chunkEnd);
    default:
        skipForward(in, padded);
        return true;
    }
}

// Walks the FORM's chunks; false when it is not a "VXO2" FORM, ends right after its form type, or a
// reader operation asks to stop. `progress` follows the walk.
static bool readForm(VXOBytes& in, VXOReader& reader, VXOLoadProgress& progress)
{
    const uint32_t form = readU4(in);
    const uint32_t formSize = readU4(in);  // bytes after this field
    const uint32_t formType = readU4(in);
    if (form != vxoID("FORM") || formType != vxoID("VXO2"))
        return false;
    progress.step = VXOLoadProgress::Chunks;
    progress.chunkStart = in.pos();
    if (in.atEnd())
        return false;

    uint32_t id = readU4(in);
    uint32_t size = readU4(in);
    if (in.atEnd())
        return true;
    for (;;) {
        // Sizes are taken as unsigned, so a chunk of 2^31 bytes or more runs to the end of the
        // data like any chunk that is cut off, and the walk only ever moves forward.
        const int64_t padded = int64_t(size) + (size & 1);
        const int64_t chunkEnd = in.pos() + padded;
        progress.chunk = id;
        progress.chunkStart = in.pos() - 8;
        if (!readChunk(in, reader, id, padded, chunkEnd))
            return false;
        if (in.pos() - 8 >= int64_t(formSize))
            return true;
        KX_CHECK(!in.atEnd(), kModule);
        id = readU4(in);
        size = readU4(in);
        if (in.atEnd())
            return true;  // a header with nothing after it is not handled
    }
}

// The bytes of an open file: as many as its size tells read at once into a block on huge pages where
// it is large, then whatever more there is.
static QByteArray readWholeFile(QFile& file)
{
    QByteArray data(qsizetype(std::max<qint64>(file.size(), 0)), Qt::Uninitialized);
    adviseHugePages(data.data(), size_t(data.size()));
    const qint64 got = data.isEmpty() ? 0 : file.read(data.data(), data.size());
    data.truncate(qsizetype(std::max<qint64>(got, 0)));
    data += file.readAll();
    return data;
}

bool loadVXO(VXOFile* file)
{
    if (!file)
        return false;
    VXOLoadProgress& progress = file->progress;
    progress = {};
    if (!file->reader || !file->open(QIODevice::ReadOnly))
        return false;
    progress.step = VXOLoadProgress::Header;
    VXOReader& reader = *file->reader;
    {
        // The file's bytes are gone before the reader finishes the scene.
        const QByteArray data = readWholeFile(*file);
        VXOBytes in(data.constData(), data.size());
        if (!readForm(in, reader, progress))
            return false;
    }
    progress.step = VXOLoadProgress::Finish;
    if (!reader.finish())
        return false;
    progress.step = VXOLoadProgress::Done;
    return true;
}
