#pragma once

#include "common/io/VXORecords.h"

#include <cstdint>
#include <string>
#include <vector>

class KXVXOReader;
struct Face3D;
struct Mesh3D;
struct UVMapName;

// Generated texture coordinates for a surface whose colour texture asks for a projection.

enum ProjectionKind {
    ProjectionPlanar = 0,
    ProjectionCylindrical = 1,
    ProjectionSpherical = 2,
    ProjectionCubic = 3
};

// 3x3 matrices, row-major.
struct Matrix3 {
    double m[3][3];
};

struct Vector3 {
    double v[3];
};

void matrix3Identity(Matrix3& matrix);
// The three components of scale on the diagonal, zeros elsewhere.
void matrix3Scale(Matrix3& matrix, const Vector3& scale);
// Rotation about axis 0 (X), 1 (Y) or 2 (Z); any other axis gives the identity.
Matrix3 matrix3Rotation(double angle, int16_t axis);
Matrix3 matrix3Multiply(const Matrix3& a, const Matrix3& b);
Vector3 matrix3TransformVector(const Matrix3& matrix, const Vector3& vector);
// Rx(-r0) * Ry(-r1) * Rz(-r2); the scale matrix of size comes back in scale.
Matrix3 buildTextureMatrix(const Vector3& rotation, const Vector3& size, Matrix3& scale);
// Angle of the vector (a, b), from -pi to pi, with the module's ten-decimal pi.
double polarAngle(double a, double b);

// name itself when no kept map carries it, else name with as many "x" appended as needed.
UVMapName makeUniqueVMapName(const KXVXOReader& reader, const UVMapName& name);

// A projection as a surface's texture block asks for it.
struct UVProjection {
    ProjectionKind kind;
    int axis;  // the height axis of the block, 0 (X) to 2 (Z)
    Matrix3 matrix;
    double centre[3];
    double size[3];
    double wrapWidth, wrapHeight;
};

// Records the surface's projection, and a per-face TXUV map of it for the faces each mesh that carries
// the surface has now (the reader's keepProjectedMap). Returns the maps' name, or empty when no face
// carries the surface. The coordinates are made when the meshes are finished (projectFace), for the
// faces that look the map up: the geometry they are made from does not change before that.
UVMapName projectUVs(const VXOSurface& surface, KXVXOReader& reader, const VXOTextureBlock& block,
                     ProjectionKind kind);

// The axis the cubic projection takes at each face of a mesh: that of the last face at or before it
// with three or more corners, from the largest component of its normal; -1 before the first such face.
std::vector<int8_t> cubicFaceAxes(const Mesh3D* mesh);
// The coordinates of a face's corners in file order, u and v of each into values (2 * cornerCount
// floats). faceAxis is the face's entry of cubicFaceAxes (read by the cubic projection only).
void projectFace(const UVProjection& projection, const Mesh3D* mesh, const Face3D& face, int faceAxis,
                 float* values);
