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

UVMapName makeUniqueVMapName(const KXVXOReader& reader, const UVMapName& name)
{
    // Kept maps are never dropped, so a name once taken stays taken: the search for a base name goes on
    // from the suffix the last search for it ended at. An "x" appended is one suffix more.
    size_t& suffixes = reader.m_uniqueSuffixes[name];
    UVMapName candidate = name;
    candidate.suffixes += suffixes;
    while (reader.carriesMapName(candidate)) {
        ++candidate.suffixes;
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
static int8_t cubicAxis(const Mesh3D* mesh, const Face3D& face)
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

std::vector<int8_t> cubicFaceAxes(const Mesh3D* mesh)
{
    std::vector<int8_t> axes;
    reserveLarge(axes, size_t(mesh->faceCount));
    int8_t axis = -1;
    for (int32_t f = 0; f < mesh->faceCount; ++f) {
        const Face3D& face = mesh->faces[f];
        if (face.cornerCount >= 3)
            axis = cubicAxis(mesh, face);
        axes.push_back(axis);
    }
    return axes;
}

// Undoes the jump of u where a face crosses the seam of a wrapped projection: the corners are compared
// round the face, last with first first, and of a pair more than the threshold apart the smaller value
// is moved up by one turn. Each comparison sees the values as the earlier ones left them.
static void fixSeam(float* values, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        const size_t i = count - 1 - k;
        const size_t j = (i + 1) % count;
        float& a = values[2 * i];
        float& b = values[2 * j];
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

void projectFace(const UVProjection& projection, const Mesh3D* mesh, const Face3D& face, int faceAxis,
                 float* values)
{
    const ProjectionKind kind = projection.kind;
    const int axis = projection.axis;
    const double* size = projection.size;
    // The cubic projection takes the axis of the face (the block's before the first face that has one).
    const int along = kind == ProjectionCubic && faceAxis >= 0 ? faceAxis : axis;
    const int uAt = projectionAxisTable[along];
    const int vAt = projectionAxisTable[along + 3];
    for (int32_t c = 0; c < face.cornerCount; ++c) {
        const Vector3D& p = mesh->vertices[face.vertexIndices[c]];
        const Vector3 offset{
            {p.x - projection.centre[0], p.y - projection.centre[1], p.z - projection.centre[2]}};
        Vector3 t = matrix3TransformVector(projection.matrix, offset);
        float& u = values[2 * c];
        float& v = values[2 * c + 1];
        if (kind == ProjectionPlanar || kind == ProjectionCubic) {
            u = toFloat(sized(t.v[uAt], size[uAt]) + 0.5);
            v = toFloat(sized(t.v[vAt], size[vAt]) + 0.5);
            continue;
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
        u = wrappedU(a, b, projection.wrapWidth);
        if (kind == ProjectionCylindrical) {
            v = toFloat(sized(t.v[axis], size[axis]) + 0.5);
        } else {
            const double phi = polarAngle(std::sqrt(a * a + b * b), t.v[axis]);
            v = wrapped((phi * kInvPi + 0.5) * projection.wrapHeight);
        }
    }
    if ((kind == ProjectionCylindrical || kind == ProjectionSpherical) && face.cornerCount >= 3)
        fixSeam(values, size_t(face.cornerCount));
}

UVMapName projectUVs(const VXOSurface& surface, KXVXOReader& reader, const VXOTextureBlock& block,
                     ProjectionKind kind)
{
    const int32_t tag = reader.findTagIndex(surface.name);
    if (tag < 0)
        return UVMapName();
    // For a tag carried by a few of many meshes (5,000 projected surfaces over 20,000 one-triangle
    // layers): the carrying meshes are known without a walk of all of them.
    const std::vector<Mesh3D*> meshes = reader.meshesCarryingTag(tag);
    if (meshes.empty())
        return UVMapName();
    const UVMapName name = makeUniqueVMapName(reader, "VX_planar");

    const VXOTextureMap& frame = block.textureMap;
    const Vector3 rotation{
        {-double(frame.rotation[1]), double(frame.rotation[0]), -double(frame.rotation[2])}};
    const Vector3 size{{frame.size[0], frame.size[1], frame.size[2]}};
    UVProjection projection;
    projection.kind = kind;
    Matrix3 scale;
    projection.matrix = buildTextureMatrix(rotation, size, scale);
    // An axis beyond Z is taken as Z.
    projection.axis = block.imageMap.axis > 2 ? 2 : block.imageMap.axis;
    for (int i = 0; i < 3; ++i) {
        projection.centre[i] = frame.centre[i];
        projection.size[i] = frame.size[i];
    }
    projection.wrapWidth = block.imageMap.wrapWidth;
    projection.wrapHeight = block.imageMap.wrapHeight;
    // No coordinates yet: they are made at the end for the faces that take them (25,000 projected
    // surfaces over 200,000 triangles of one layer would otherwise hold every face's for each).
    reader.projections.push_back(projection);

    const int32_t nameIndex = reader.findOrAddUVName(name);
    for (Mesh3D* mesh : meshes)
        reader.keepProjectedMap(mesh, nameIndex, int32_t(reader.projections.size() - 1));
    return name;
}
