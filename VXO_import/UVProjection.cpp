#include "VXO_import/UVProjection.h"

#include "VXO_import/VXO_read.h"
#include "common/io/LargeArrays.h"

#include "scene/Scene3D.h"

#include <cfloat>
#include <cmath>
#include <vector>

// The projections work with a ten-decimal pi and reciprocals of it; the coordinates they make depend
// on exactly these values.
static const double kHalfPi = 1.5707963268;
static const double kPi = 3.1415926536;
static const double kInvTwoPi = 0.15915494309137826;  // 1 / (2 * kPi)
static const double kInvPi = 0.3183098861827565;      // 1 / kPi
static const double kSeamThreshold = 0.6;

// u and v component indices per axis: u is entry axis, v is entry axis + 3.
static const int32_t projectionAxisTable[6] = {2, 0, 0, 1, 2, 1};

void matrix3Identity(Matrix3& matrix)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            matrix.m[r][c] = r == c ? 1.0 : 0.0;
    }
}

void matrix3Scale(Matrix3& matrix, const Vector3& scale)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            matrix.m[r][c] = r == c ? scale.v[r] : 0.0;
    }
}

Matrix3 matrix3Rotation(double angle, int16_t axis)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    switch (axis) {
    case 0:
        return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
    case 1:
        return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
    case 2:
        return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
    default: {
        Matrix3 identity;
        matrix3Identity(identity);
        return identity;
    }
    }
}

Matrix3 matrix3Multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 product;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += a.m[r][k] * b.m[k][c];
            product.m[r][c] = sum;
        }
    }
    return product;
}

Vector3 matrix3TransformVector(const Matrix3& matrix, const Vector3& vector)
{
    Vector3 result;
    for (int r = 0; r < 3; ++r)
        result.v[r] =
            matrix.m[r][0] * vector.v[0] + matrix.m[r][1] * vector.v[1] + matrix.m[r][2] * vector.v[2];
    return result;
}

Matrix3 buildTextureMatrix(const Vector3& rotation, const Vector3& size, Matrix3& scale)
{
    matrix3Scale(scale, size);
    const Matrix3 xy =
        matrix3Multiply(matrix3Rotation(-rotation.v[0], 0), matrix3Rotation(-rotation.v[1], 1));
    return matrix3Multiply(xy, matrix3Rotation(-rotation.v[2], 2));
}

double polarAngle(double a, double b)
{
    if (a == 0.0)
        return b > 0.0 ? kHalfPi : -kHalfPi;
    double angle = std::atan(b / a);
    if (a < 0.0)
        angle += b < 0.0 ? -kPi : kPi;
    return angle;
}

void appendNameSuffix(std::string& name)
{
    name += 'x';
}

std::string makeUniqueVMapName(const KXVXOReader& reader, const std::string& name)
{
    // Kept maps are never dropped, so a name once taken stays taken: the search for a base name goes on
    // from the suffix the last search for it ended at.
    size_t& suffixes = reader.m_uniqueSuffixes[name];
    std::string candidate = name + std::string(suffixes, 'x');
    while (reader.carriesMapName(candidate)) {
        appendNameSuffix(candidate);
        ++suffixes;
    }
    return candidate;
}

// Rounds to single precision, holding values beyond its range at its largest finite value. A value that
// cannot be worked out (a point or texture frame read as NaN or infinity) gives 0.
static float toFloat(double value)
{
    if (std::isnan(value))
        return 0.0f;
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return float(value);
}

// A texture of size 0 along a component has no extent there: every point sits at its middle.
static double sized(double value, double size)
{
    return size != 0.0 ? value / size : 0.0;
}

// The fractional part of a wrapped coordinate, taken after rounding to single precision.
static float wrapped(double value)
{
    const float rounded = toFloat(value);
    return float(double(rounded) - std::floor(double(rounded)));
}

// The axis a cubic projection uses for a face: the largest component of its normal, ties to the later axis.
static int cubicAxis(const Mesh3D* mesh, const Face3D& face)
{
    const Vector3D& p0 = mesh->vertices[face.vertexIndices[0]];
    const Vector3D& p1 = mesh->vertices[face.vertexIndices[1]];
    const Vector3D& pl = mesh->vertices[face.vertexIndices[face.cornerCount - 1]];
    const double ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const double bx = pl.x - p0.x, by = pl.y - p0.y, bz = pl.z - p0.z;
    const double nx = std::fabs(ay * bz - az * by);
    const double ny = std::fabs(az * bx - ax * bz);
    const double nz = std::fabs(ax * by - ay * bx);
    if (nx > ny && nx > nz)
        return 0;
    if (ny > nz)
        return 1;
    return 2;
}

// Undoes the jump of u where a face crosses the seam of a wrapped projection: the corners are compared
// round the face, last with first first, and of a pair more than the threshold apart the smaller value
// is moved up by one turn. Each comparison sees the values as the earlier ones left them.
static void fixSeam(std::vector<float>& values, size_t firstCorner, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        const size_t i = count - 1 - k;
        const size_t j = (i + 1) % count;
        float& a = values[2 * (firstCorner + i)];
        float& b = values[2 * (firstCorner + j)];
        if (std::fabs(double(a) - double(b)) > kSeamThreshold) {
            if (a < b)
                a += 1.0f;
            else
                b += 1.0f;
        }
    }
}

// u of a wrapped projection from the angle of (a, b) round the height axis.
static float wrappedU(double a, double b, double wrapWidth)
{
    const double theta = polarAngle(a, b);
    return wrapped((0.5 - (theta + kHalfPi) * kInvTwoPi) * wrapWidth);
}

static VXOVMap projectMesh(const Mesh3D* mesh, const std::string& name, const VXOTextureBlock& block,
                           const Matrix3& matrix, int axis, ProjectionKind kind)
{
    VXOVMap map;
    map.name = name;
    map.type = vxoID("TXUV");
    map.dimension = 2;
    map.isVMAD = true;

    const VXOTextureMap& frame = block.textureMap;
    const double size[3] = {frame.size[0], frame.size[1], frame.size[2]};
    const double wrapWidth = block.imageMap.wrapWidth;
    const double wrapHeight = block.imageMap.wrapHeight;
    int uIndex = projectionAxisTable[axis];
    int vIndex = projectionAxisTable[axis + 3];
    size_t corners = 0;
    for (int32_t f = 0; f < mesh->faceCount; ++f)
        corners += size_t(mesh->faces[f].cornerCount);
    reserveLarge(map.values, 2 * corners);
    reserveLarge(map.points, corners);
    reserveLarge(map.polygons, corners);

    // The coordinates of a point in the frame; u and v from the given components.
    const auto project = [&](const Vector3D& p, int uAt, int vAt, float& u, float& v) {
        const Vector3 offset{{p.x - frame.centre[0], p.y - frame.centre[1], p.z - frame.centre[2]}};
        Vector3 t = matrix3TransformVector(matrix, offset);
        if (kind == ProjectionPlanar || kind == ProjectionCubic) {
            u = toFloat(sized(t.v[uAt], size[uAt]) + 0.5);
            v = toFloat(sized(t.v[vAt], size[vAt]) + 0.5);
            return;
        }
        // Turn the frame so that the angle runs the same way round every height axis.
        if (axis == 0) {
            t.v[1] = -t.v[1];
        } else if (axis == 1) {
            t.v[0] = -t.v[0];
        } else {
            t.v[0] = -t.v[0];
            t.v[1] = -t.v[1];
        }
        const double a = t.v[uAt];
        const double b = t.v[vAt];
        u = wrappedU(a, b, wrapWidth);
        if (kind == ProjectionCylindrical) {
            v = toFloat(sized(t.v[axis], size[axis]) + 0.5);
        } else {
            const double phi = polarAngle(std::sqrt(a * a + b * b), t.v[axis]);
            v = wrapped((phi * kInvPi + 0.5) * wrapHeight);
        }
    };

    // Where the components do not change from face to face, a point shared by several corners is
    // worked out once (when the points are no more than the corners, so that this costs no more).
    std::vector<float> pointValues;
    if (kind != ProjectionCubic && size_t(mesh->vertexCount) <= corners) {
        reserveLarge(pointValues, 2 * size_t(mesh->vertexCount));
        pointValues.resize(2 * size_t(mesh->vertexCount));
        for (int32_t i = 0; i < mesh->vertexCount; ++i)
            project(mesh->vertices[i], uIndex, vIndex, pointValues[2 * size_t(i)],
                    pointValues[2 * size_t(i) + 1]);
    }

    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const Face3D& face = mesh->faces[f];
        const bool polygon = face.cornerCount >= 3;
        if (kind == ProjectionCubic && polygon) {
            const int faceAxis = cubicAxis(mesh, face);
            uIndex = projectionAxisTable[faceAxis];
            vIndex = projectionAxisTable[faceAxis + 3];
        }
        const size_t firstCorner = map.points.size();
        for (int32_t c = 0; c < face.cornerCount; ++c) {
            const int32_t point = face.vertexIndices[c];
            float u, v;
            if (!pointValues.empty()) {
                u = pointValues[2 * size_t(point)];
                v = pointValues[2 * size_t(point) + 1];
            } else {
                project(mesh->vertices[point], uIndex, vIndex, u, v);
            }
            map.values.push_back(u);
            map.values.push_back(v);
            map.points.push_back(point);
            map.polygons.push_back(f);
        }
        if ((kind == ProjectionCylindrical || kind == ProjectionSpherical) && polygon)
            fixSeam(map.values, firstCorner, map.points.size() - firstCorner);
    }
    return map;
}

std::string projectUVs(const VXOSurface& surface, KXVXOReader& reader, const VXOTextureBlock& block,
                       ProjectionKind kind)
{
    const int32_t tag = reader.findTagIndex(surface.name);
    if (tag < 0)
        return std::string();

    std::vector<Mesh3D*> meshes;
    for (Mesh3D* mesh = reader.scene->meshes; mesh; mesh = mesh->next) {
        if (reader.meshCarriesTag(mesh, tag))
            meshes.push_back(mesh);
    }
    if (meshes.empty())
        return std::string();
    const std::string name = makeUniqueVMapName(reader, "VX_planar");

    const VXOTextureMap& frame = block.textureMap;
    const Vector3 rotation{
        {-double(frame.rotation[1]), double(frame.rotation[0]), -double(frame.rotation[2])}};
    const Vector3 size{{frame.size[0], frame.size[1], frame.size[2]}};
    Matrix3 scale;
    const Matrix3 matrix = buildTextureMatrix(rotation, size, scale);
    // An axis beyond Z is taken as Z.
    const int axis = block.imageMap.axis > 2 ? 2 : block.imageMap.axis;

    for (Mesh3D* mesh : meshes) {
        VXOVMap map = projectMesh(mesh, name, block, matrix, axis, kind);
        reader.takeProjectedMap(mesh, map);
    }
    return name;
}
