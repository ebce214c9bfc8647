/*
 * Builds VXO test files chunk by chunk through one writer, whose form is opened in the
 * constructor. Each builder appends one chunk, optionally with sub-chunks, and returns the fixture
 * so calls chain in file order. data() closes the form exactly once and save() writes the closed
 * bytes. The remaining helpers import a path into a ScenePtr that frees the scene with freeScene,
 * and walk its mesh and material lists. CheckCapture records failed check conditions while it
 * lives and restores the previous sink afterwards.
 */
#include "tests/import/ImportFixtures.h"

#include "VXO_import/VXOImport.h"
#include "scene/FreeScene.h"

#include <QDir>

Fixture::Fixture()
{
    // Opened here and closed only in data(), so every chunk call must come before data() or
    // save().
    m_writer.form();
}

Fixture& Fixture::layer()
{
    // Two u2 and three f4 values, all zero, followed by an empty name.
    m_writer.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("").end();
    return *this;
}

Fixture& Fixture::points(const std::vector<Point>& points)
{
    m_writer.chunk("PNTS");
    for (const Point& p : points)
        m_writer.f4(p.x).f4(p.y).f4(p.z);
    m_writer.end();
    return *this;
}

Fixture& Fixture::polygons(const std::vector<std::vector<uint32_t>>& polygons)
{
    // Each polygon is written as a u2 corner count followed by one vx index per corner. For
    // example, {0, 1, 4} becomes 3, 0, 1, 4.
    m_writer.chunk("POLS").id4("FACE");
    for (const auto& polygon : polygons) {
        m_writer.u2(uint16_t(polygon.size()));
        for (uint32_t index : polygon)
            m_writer.vx(index);
    }
    m_writer.end();
    return *this;
}

Fixture& Fixture::tags(const std::vector<std::string>& names)
{
    m_writer.chunk("TAGS");
    for (const std::string& name : names)
        m_writer.s0(name);
    m_writer.end();
    return *this;
}

Fixture& Fixture::surfaceTags(const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
{
    // Each pair is a polygon index followed by an index into the tag list. For example, {1, 1}
    // gives polygon 1 the second tag.
    m_writer.chunk("PTAG").id4("SURF");
    for (const auto& pair : pairs)
        m_writer.vx(pair.first).vx(pair.second);
    m_writer.end();
    return *this;
}

Fixture& Fixture::surface(const SurfaceSpec& s)
{
    VXOWriter& w = m_writer;
    // The surface name is followed by a second, empty string.
    w.chunk("SURF").s0(s.name).s0("");
    w.sub("COLR").f4(s.colour[0]).f4(s.colour[1]).f4(s.colour[2]).vx(0).end();
    w.sub("DIFF").f4(s.diffuse).vx(0).end();
    w.sub("LUMI").f4(s.luminosity).vx(0).end();
    w.sub("SPEC").f4(s.specular).vx(0).end();
    w.sub("GLOS").f4(s.glossiness).vx(0).end();
    w.sub("REFL").f4(s.reflection).vx(0).end();
    w.sub("TRAN").f4(s.transparency).vx(0).end();
    // A negative value leaves out the RIMG sub-chunk entirely.
    if (s.reflectionImage >= 0)
        w.sub("RIMG").vx(uint32_t(s.reflectionImage)).end();
    if (s.hasSmoothing)
        w.sub("SMAN").f4(s.smoothing).end();
    w.sub("SIDE").u2(s.sidedness).end();
    for (const ImageBlockSpec& b : s.blocks)
        writeImageBlock(w, b);
    w.end();
    return *this;
}

Fixture& Fixture::clip(uint32_t index, const std::string& fileName)
{
    m_writer.chunk("CLIP").u4(index);
    // An empty file name writes an ISEQ sub-chunk with all-zero fields instead of STIL.
    if (fileName.empty())
        m_writer.sub("ISEQ").u1(0).u1(0).i4(0).i4(0).end();
    else
        m_writer.sub("STIL").s0(fileName).end();
    m_writer.end();
    return *this;
}

Fixture& Fixture::vmap(const std::string& name, const std::vector<PointUV>& entries, uint16_t dimension)
{
    // Each entry writes `dimension` floats. Values past v are written as 0, so dimension 3 gives
    // u, v, 0, and dimension 1 drops v.
    m_writer.chunk("VMAP").id4("TXUV").u2(dimension).s0(name);
    for (const PointUV& e : entries) {
        m_writer.vx(e.point);
        const float values[2] = {e.u, e.v};
        for (uint16_t k = 0; k < dimension; ++k)
            m_writer.f4(k < 2 ? values[k] : 0.0f);
    }
    m_writer.end();
    return *this;
}

Fixture& Fixture::vmad(const std::string& name, const std::vector<FaceUV>& entries)
{
    // Always two values per entry, written as point, polygon, u, v.
    m_writer.chunk("VMAD").id4("TXUV").u2(2).s0(name);
    for (const FaceUV& e : entries)
        m_writer.vx(e.point).vx(e.polygon).f4(e.u).f4(e.v);
    m_writer.end();
    return *this;
}

std::string Fixture::data()
{
    // The flag keeps the form from being ended twice when data() or save() is called more than
    // once.
    if (!m_closed) {
        m_writer.end();
        m_closed = true;
    }
    return m_writer.data();
}

bool Fixture::save(const QString& path)
{
    data();
    // encodeName turns the QString into the local 8-bit file name.
    return m_writer.save(QFile::encodeName(path).toStdString());
}

void SceneDeleter::operator()(Scene3D* scene) const
{
    freeScene(scene);
}

ScenePtr importFile(const QString& path)
{
    // utf16() gives a zero-terminated buffer that lives as long as path, and path outlives the
    // call.
    return ScenePtr(importVXOFile(reinterpret_cast<const char16_t*>(path.utf16())));
}

ScenePtr importFixture(Fixture& fixture, const QTemporaryDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    // A file that cannot be saved gives no scene, exactly as a failed import does.
    if (!fixture.save(path))
        return nullptr;
    return importFile(path);
}

Mesh3D* meshAt(const Scene3D* scene, int position)
{
    // A null scene, or a position past the last mesh, gives null.
    Mesh3D* mesh = scene ? scene->meshes : nullptr;
    for (int i = 0; mesh && i < position; ++i)
        mesh = mesh->next;
    return mesh;
}

int meshCount(const Scene3D* scene)
{
    int count = 0;
    for (Mesh3D* mesh = scene->meshes; mesh; mesh = mesh->next)
        ++count;
    return count;
}

int materialCount(const Scene3D* scene)
{
    int count = 0;
    for (Material3D* m = scene->materials; m; m = m->next)
        ++count;
    return count;
}

Material3D* material(const Scene3D* scene, const char* name)
{
    return findByName(scene->materials, name);
}

CheckCapture::CheckCapture()
{
    // Only the condition text is kept. The lambda captures this, so the capture must end before
    // the object is destroyed, and the destructor does exactly that.
    previous = setCheckReportSink(
        [this](const char* condition, const char*, int) { conditions.push_back(condition); });
}

CheckCapture::~CheckCapture()
{
    setCheckReportSink(previous);
}

int CheckCapture::count(const std::string& condition) const
{
    int n = 0;
    for (const std::string& c : conditions)
        n += c == condition;
    return n;
}
