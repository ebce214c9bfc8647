/*
 * Implements the matrix, vector and quaternion math over plain double arrays. Each writer builds
 * its result in a local before storing it, which is what lets an output alias an input. applyScale
 * and applyTranslation build an elementary matrix and go through multiplyMatrices. invertAffine
 * and matrixToEuler read only the 3 by 3 part and the translation.
 */
#include "scene/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static const double kDegreesPerRadian = 57.29577951308232;

void setIdentity(Matrix4 out)
{
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0;
    out[0] = out[5] = out[10] = out[15] = 1.0;
}

void copyMatrix(Matrix4 dest, const Matrix4 source)
{
    // memmove rather than memcpy, so dest may be source itself.
    std::memmove(dest, source, sizeof(Matrix4));
}

void multiplyMatrices(const Matrix4 a, const Matrix4 b, Matrix4 out)
{
    // Each element is row i of a against column j of b, e.g. product[6] = a4 b2 + a5 b6 + a6 b10 +
    // a7 b14.
    Matrix4 product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            product[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                                 a[4 * i + 3] * b[12 + j];
        }
    }
    copyMatrix(out, product);
}

void invertAffine(const Matrix4 m, Matrix4 out)
{
    // The determinant's six products, summed by sign, so that singularity is judged relative to
    // the size of the terms rather than against a fixed bound.
    const double products[6] = {
        m[0] * m[5] * m[10],   m[4] * m[9] * m[2],     m[8] * m[1] * m[6],
        -(m[8] * m[5] * m[2]), -(m[4] * m[1] * m[10]), -(m[0] * m[9] * m[6]),
    };
    double positive = 0.0;
    double negative = 0.0;
    for (double p : products) {
        if (p >= 0.0)
            positive += p;
        else
            negative += p;
    }
    const double determinant = positive + negative;

    Matrix4 d;
    setIdentity(d);
    // Example: terms summing to +1e6 and -(1e6 - 1e-7) leave a determinant of 1e-7. That is below
    // about 2e6 * 1e-12 = 2e-6, so the matrix counts as singular and the identity is returned.
    if (determinant == 0.0 || !std::isfinite(determinant) ||
        std::fabs(determinant) < (positive - negative) * 1e-12) {
        copyMatrix(out, d);
        return;
    }

    // d0 to d10 are the adjugate of the 3 by 3 part scaled by 1/determinant; d3, d7 and d11 stay 0
    // and d15 stays 1 from setIdentity.
    const double k = 1.0 / determinant;
    d[0] = (m[5] * m[10] - m[6] * m[9]) * k;
    d[1] = -(m[1] * m[10] - m[2] * m[9]) * k;
    d[2] = (m[1] * m[6] - m[2] * m[5]) * k;
    d[4] = -(m[4] * m[10] - m[6] * m[8]) * k;
    d[5] = (m[0] * m[10] - m[2] * m[8]) * k;
    d[6] = -(m[0] * m[6] - m[2] * m[4]) * k;
    d[8] = (m[4] * m[9] - m[5] * m[8]) * k;
    d[9] = -(m[0] * m[9] - m[1] * m[8]) * k;
    d[10] = (m[0] * m[5] - m[1] * m[4]) * k;
    // The new translation is minus the old one put through the inverted 3 by 3 part, so a point
    // moved by m and then by out comes back to itself.
    d[12] = -(m[12] * d[0] + m[13] * d[4] + m[14] * d[8]);
    d[13] = -(m[12] * d[1] + m[13] * d[5] + m[14] * d[9]);
    d[14] = -(m[12] * d[2] + m[13] * d[6] + m[14] * d[10]);
    copyMatrix(out, d);
}

void transformPoint(const Matrix4 m, const Vector3D& point, Vector3D* out)
{
    // Copied first so out may point at point.
    const Vector3D p = point;
    out->x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    out->y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    out->z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
}

void transformDirection(const Vector3D& direction, const Matrix4 m, Vector3D* out)
{
    const Vector3D v = direction;
    out->x = m[0] * v.x + m[4] * v.y + m[8] * v.z;
    out->y = m[1] * v.x + m[5] * v.y + m[9] * v.z;
    out->z = m[2] * v.x + m[6] * v.y + m[10] * v.z;
}

void scaleMatrix(Matrix4 out, const Vector3D& s)
{
    const Vector3D scale = s;
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0;
    out[0] = scale.x;
    out[5] = scale.y;
    out[10] = scale.z;
    out[15] = 1.0;
}

void applyScale(const Vector3D& s, const Matrix4 m, Matrix4 out)
{
    if (s.x == 1.0 && s.y == 1.0 && s.z == 1.0) {
        copyMatrix(out, m);
        return;
    }
    Matrix4 scale;
    scaleMatrix(scale, s);
    multiplyMatrices(m, scale, out);
}

void translationMatrix(Matrix4 out, const Vector3D& t)
{
    const Vector3D move = t;
    setIdentity(out);
    out[12] = move.x;
    out[13] = move.y;
    out[14] = move.z;
}

void addTranslation(Matrix4 m, const Vector3D& t)
{
    // For an affine m (m3 = m7 = m11 = 0, m15 = 1) applyTranslation gives this same result. There,
    // though, each element becomes m[4i+j] + m[4i+3] t_j, so a nonzero m3, m7 or m11 also shifts
    // the axis groups.
    m[12] += t.x;
    m[13] += t.y;
    m[14] += t.z;
}

void applyTranslation(const Vector3D& t, const Matrix4 m, Matrix4 out)
{
    Matrix4 move;
    translationMatrix(move, t);
    multiplyMatrices(m, move, out);
}

void matrixToEuler(const Matrix4 m, double angles[3], double position[3])
{
    // A scaled or sheared matrix can hold |m2| > 1; it is taken as the pole rather than giving NaN.
    const double beta = -std::asin(std::clamp(m[2], -1.0, 1.0));
    // beta lies in [-pi/2, pi/2], so c is never negative, and dividing both atan2 arguments by it
    // leaves their angle unchanged.
    const double c = std::cos(beta);
    double aroundX = 0.0;
    double aroundZ;
    // 0.005 is the cosine of about 89.71 degrees, so the pole branch covers the last 0.29 degrees
    // or so on either side of a pole.
    if (std::fabs(c) > 0.005) {
        aroundX = std::atan2(-m[6] / c, m[10] / c);
        aroundZ = std::atan2(-m[1] / c, m[0] / c);
    } else {
        aroundZ = std::atan2(m[4], m[5]);
    }
    const double x = m[12], y = m[13], z = m[14];
    angles[0] = aroundX * kDegreesPerRadian;
    angles[1] = beta * kDegreesPerRadian;
    angles[2] = aroundZ * kDegreesPerRadian;
    position[0] = x;
    position[1] = y;
    position[2] = z;
}

void quatInverse(const Quaternion& q, Quaternion* out)
{
    const double n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    // For a unit q this is the conjugate: (0.6, 0.8, 0, 0) gives (0.6, -0.8, 0, 0).
    if (!(n > 0.0))
        return;
    *out = Quaternion{q.w / n, -q.x / n, -q.y / n, -q.z / n};
}

void quatMultiply(const Quaternion& a, const Quaternion& b, Quaternion* out)
{
    *out = Quaternion{
        b.w * a.w - a.x * b.x - a.y * b.y - a.z * b.z,
        a.w * b.x + a.x * b.w + a.z * b.y - a.y * b.z,
        a.w * b.y + a.y * b.w + a.x * b.z - a.z * b.x,
        a.w * b.z + a.z * b.w + a.y * b.x - a.x * b.y,
    };
}

void quatToMatrix(const Quaternion& q, Matrix4 out)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0;
    // No normalisation: q = (0, 2, 0, 0) gives m5 = m10 = 1 - 8 = -7, a scaling rather than a
    // rotation.
    out[0] = 1.0 - 2.0 * (y * y + z * z);
    out[1] = 2.0 * (x * y - w * z);
    out[2] = 2.0 * (x * z + w * y);
    out[4] = 2.0 * (x * y + w * z);
    out[5] = 1.0 - 2.0 * (x * x + z * z);
    out[6] = 2.0 * (y * z - w * x);
    out[8] = 2.0 * (x * z - w * y);
    out[9] = 2.0 * (y * z + w * x);
    out[10] = 1.0 - 2.0 * (x * x + y * y);
    out[15] = 1.0;
}

double dot3(const Vector3D& a, const Vector3D& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void normalize3(Vector3D* v)
{
    const double squared = v->x * v->x + v->y * v->y + v->z * v->z;
    // An exact unit length skips the root and the division. Otherwise, for example, (3, 4, 0)
    // gives length 5 and then (0.6, 0.8, 0).
    if (squared == 1.0)
        return;
    const double length = std::sqrt(squared);
    if (length == 0.0) {
        *v = Vector3D{0.0, 0.0, 1.0};
        return;
    }
    const double k = 1.0 / length;
    v->x *= k;
    v->y *= k;
    v->z *= k;
}

double sqrtFloat(float value)
{
    return std::sqrt(static_cast<double>(value));
}
