// 3D math over doubles for the scene model: 4 by 4 matrices, point and direction transforms,
// quaternions, Euler angles and small vector helpers.
//
// A matrix is 16 doubles m0 to m15 in memory order, the layout of the records' `matrix` fields.
// Each group of four (m0-m3, m4-m7, m8-m11) is the image of one axis, m12-m14 the translation,
// and m3, m7, m11, m15 the projective row, which the transforms do not read:
//   x' = m0 x + m4 y + m8 z + m12,  y' = m1 x + m5 y + m9 z + m13,  z' = m2 x + m6 y + m10 z + m14.
//
// Every operation that writes a matrix or vector also accepts its output in place of an input:
// results are computed before they are stored.
#pragma once

#include "scene/Scene3D.h"

using Matrix4 = double[16];

// w is the scalar part.
struct Quaternion {
    double w, x, y, z;
};

// All elements 0 except m0 = m5 = m10 = m15 = 1.
void setIdentity(Matrix4 out);
void copyMatrix(Matrix4 dest, const Matrix4 source);

// The transform that applies a first and then b:
// out[4i+j] = a[4i] b[j] + a[4i+1] b[4+j] + a[4i+2] b[8+j] + a[4i+3] b[12+j].
void multiplyMatrices(const Matrix4 a, const Matrix4 b, Matrix4 out);

// Inverse of the affine part of source (its projective row is ignored). A singular source, whose
// determinant is 0, not finite, or tiny against the magnitude of its products, gives the identity.
void invertAffine(const Matrix4 source, Matrix4 out);

void transformPoint(const Matrix4 m, const Vector3D& point, Vector3D* out);
// The same without translation.
void transformDirection(const Vector3D& direction, const Matrix4 m, Vector3D* out);

// Zero matrix with m0 = s.x, m5 = s.y, m10 = s.z, m15 = 1.
void scaleMatrix(Matrix4 out, const Vector3D& s);
// m followed by the scale s; a copy of m when s is exactly (1, 1, 1).
void applyScale(const Vector3D& s, const Matrix4 m, Matrix4 out);

// Identity with the translation t.
void translationMatrix(Matrix4 out, const Vector3D& t);
// Adds t to the translation of m.
void addTranslation(Matrix4 m, const Vector3D& t);
// m followed by the translation t.
void applyTranslation(const Vector3D& t, const Matrix4 m, Matrix4 out);

// Rotation angles about x, y and z in degrees, and the translation, of a rotation matrix.
// Near the poles (|cos| of the y angle at most 0.005) the x angle is 0 and z takes the whole turn.
void matrixToEuler(const Matrix4 m, double angles[3], double position[3]);

// (w, -x, -y, -z) / |q|^2; out is left alone when q is zero (or not a number).
void quatInverse(const Quaternion& q, Quaternion* out);
// The Hamilton product b a: the rotation by a followed by the rotation by b.
void quatMultiply(const Quaternion& a, const Quaternion& b, Quaternion* out);
// The rotation matrix of q, which is not normalised first.
void quatToMatrix(const Quaternion& q, Matrix4 out);

double dot3(const Vector3D& a, const Vector3D& b);
// Scales v to length 1; a zero vector becomes (0, 0, 1).
void normalize3(Vector3D* v);
double sqrtFloat(float value);
