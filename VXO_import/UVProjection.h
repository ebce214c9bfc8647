#pragma once

#include "common/io/VXORecords.h"

#include <cstdint>
#include <string>

class KXVXOReader;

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

// Appends the "x" that makes a generated map name differ from one already taken.
void appendNameSuffix(std::string& name);
// name itself when no kept map carries it, else name with as many "x" appended as needed.
std::string makeUniqueVMapName(const KXVXOReader& reader, const std::string& name);

// Projects every face of each mesh that carries the surface, as one per-face TXUV map per mesh handed
// to the reader's takeProjectedMap. Returns the maps' name, or empty when no face carries the surface.
std::string projectUVs(const VXOSurface& surface, KXVXOReader& reader, const VXOTextureBlock& block,
                       ProjectionKind kind);
