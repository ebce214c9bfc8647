/*
 * Checks the 4x4 matrix and quaternion helpers. Matrices are 16 doubles read as four groups of
 * four, with the translation at elements 12 to 14. Points are multiplied on the left as row
 * vectors, so in a product the first matrix is applied first. The fourth element of each group, at
 * 3, 7, 11 and 15, is left out of affine inversion and point transforms. Most tests prefill
 * outputs with fillDistinct so any element a function fails to write shows up, and several pass
 * one object as both input and output to check aliasing.
 */
#include "scene/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares element by element within an absolute tolerance; a tolerance of 0 demands exact
// equality.
void expectMatrixNear(const Matrix4 expected, const Matrix4 actual, double tolerance = 1e-12)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

void expectVectorNear(const Vector3D& expected, const Vector3D& actual, double tolerance = 1e-12)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// A matrix with every element set apart, projective row included.
void fillDistinct(Matrix4 m)
{
    // The values 0.5 to 15.5 are all distinct and none is 0 or 1, so no element of an identity or
    // builder result can match by chance.
    for (int i = 0; i < 16; ++i)
        m[i] = 0.5 + i;
}

TEST(Matrix4, IdentityAndCopy)
{
    Matrix4 m;
    fillDistinct(m);
    setIdentity(m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], (i == 0 || i == 5 || i == 10 || i == 15) ? 1.0 : 0.0) << i;

    Matrix4 source, dest;
    fillDistinct(source);
    setIdentity(dest);
    copyMatrix(dest, source);
    EXPECT_EQ(0, std::memcmp(source, dest, sizeof(Matrix4)));
}

TEST(Matrix4, ProductAppliesTheFirstMatrixFirst)
{
    Matrix4 scale, move, product;
    scaleMatrix(scale, {2, 2, 2});
    translationMatrix(move, {1, 0, 0});
    // The scale is applied first: (1, 0, 0) becomes (2, 0, 0) and then moves to (3, 0, 0); the
    // other order would give (4, 0, 0).
    multiplyMatrices(scale, move, product);
    Vector3D p{1, 0, 0}, out{};
    transformPoint(product, p, &out);
    expectVectorNear({3, 0, 0}, out);

    // The element formula, on matrices with every element distinct.
    Matrix4 a, b;
    fillDistinct(a);
    for (int i = 0; i < 16; ++i)
        b[i] = 1.0 / (i + 1);
    multiplyMatrices(a, b, product);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * i + k] * b[4 * k + j];
            EXPECT_DOUBLE_EQ(sum, product[4 * i + j]) << i << "," << j;
        }
}

TEST(Matrix4, TranslationsAdd)
{
    Matrix4 t1, t2, product, expected;
    translationMatrix(t1, {1, 2, 3});
    translationMatrix(t2, {10, 20, 30});
    // Translations (1, 2, 3) and (10, 20, 30) compose to (11, 22, 33).
    multiplyMatrices(t1, t2, product);
    translationMatrix(expected, {11, 22, 33});
    expectMatrixNear(expected, product);
}

TEST(Matrix4, ProductIntoOneOfItsInputs)
{
    Matrix4 a, b, separate;
    fillDistinct(a);
    for (int i = 0; i < 16; ++i)
        b[i] = 16.0 - i;
    multiplyMatrices(a, b, separate);
    // Writing into the first input must give the same bits as a separate output, so no element of
    // a may be overwritten while it is still needed.
    multiplyMatrices(a, b, a);
    EXPECT_EQ(0, std::memcmp(separate, a, sizeof(Matrix4)));
}

struct InverseCase {
    const char* name;
    Matrix4 source;
    Matrix4 expected;
};

TEST(Matrix4, InvertAffineCases)
{
    // A singular linear part ("parallel axes", whose first two groups are parallel) and a NaN
    // element both give the identity. For "projective row ignored", diag(2, 4, 8) inverts to
    // diag(0.5, 0.25, 0.125), the translation (2, 4, 8) becomes -(2/2, 4/4, 8/8) = (-1, -1, -1),
    // elements 3, 7 and 11 become 0 and element 15 becomes 1.
    const InverseCase cases[] = {
        {"translation",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}},
        {"uniform scale",
         {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1},
         {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1}},
        {"parallel axes",
         {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 5, 5, 5, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"tiny scale",
         {1e-5, 0, 0, 0, 0, 1e-5, 0, 0, 0, 0, 1e-5, 0, 0, 0, 0, 1},
         {1e5, 0, 0, 0, 0, 1e5, 0, 0, 0, 0, 1e5, 0, 0, 0, 0, 1}},
        {"projective row ignored",
         {2, 0, 0, 7, 0, 4, 0, 7, 0, 0, 8, 7, 2, 4, 8, 7},
         {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.125, 0, -1, -1, -1, 1}},
        {"not a number",
         {kNaN, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const InverseCase& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 out;
        fillDistinct(out);
        invertAffine(c.source, out);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(c.expected[i], out[i], 1e-9 * std::fabs(c.expected[i]) + 1e-12) << i;
    }
}

TEST(Matrix4, InverseUndoesAGeneralAffineMatrix)
{
    Matrix4 m = {0.8, 0.3, -0.2, 0, -0.1, 1.5, 0.4, 0, 0.25, -0.6, 2.0, 0, 3, -4, 5, 1};
    Matrix4 inverse, product, identity;
    invertAffine(m, inverse);
    multiplyMatrices(m, inverse, product);
    setIdentity(identity);
    expectMatrixNear(identity, product);

    // In place gives the same inverse.
    invertAffine(m, m);
    expectMatrixNear(inverse, m, 0);
}

TEST(Matrix4, PointsAndDirections)
{
    Matrix4 m = {0, 1, 0, 9, -1, 0, 0, 9, 0, 0, 2, 9, 10, 20, 30, 9};
    Vector3D p{1, 2, 3}, out{};
    transformPoint(m, p, &out);
    // The point (1, 2, 3) takes 1 times the first group, 2 times the second and 3 times the third,
    // plus the translation: x = 0 - 2 + 0 + 10 = 8. The 9s in the fourth column are ignored.
    expectVectorNear({10 - 2, 20 + 1, 30 + 6}, out);
    // transformDirection takes the vector first and skips the translation, giving (-2, 1, 6) from
    // the same matrix.
    transformDirection(p, m, &out);
    expectVectorNear({-2, 1, 6}, out);

    // Output over the input.
    transformPoint(m, p, &p);
    expectVectorNear({8, 21, 36}, p);
}

TEST(Matrix4, ScaleAndTranslationBuilders)
{
    Matrix4 m;
    fillDistinct(m);
    scaleMatrix(m, {2, 3, 4});
    const Matrix4 scaled = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    expectMatrixNear(scaled, m, 0);

    translationMatrix(m, {5, 6, 7});
    const Matrix4 moved = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    expectMatrixNear(moved, m, 0);

    // addTranslation adds to the existing translation: 5 + 1, 6 + 1 and 7 - 7.
    addTranslation(m, {1, 1, -7});
    EXPECT_EQ(6.0, m[12]);
    EXPECT_EQ(7.0, m[13]);
    EXPECT_EQ(0.0, m[14]);
}

TEST(Matrix4, ApplyScaleScalesEachColumnAndKeepsTheLast)
{
    Matrix4 m, out;
    fillDistinct(m);
    // Element j of each group of four is scaled by s[j], and element 3 of every group is copied
    // unchanged.
    applyScale({2, 3, 4}, m, out);
    const double s[3] = {2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(m[4 * i + j] * s[j], out[4 * i + j]);
        EXPECT_EQ(m[4 * i + 3], out[4 * i + 3]);
    }

    // A unit scale copies, not-a-number elements included.
    m[6] = kNaN;
    applyScale({1, 1, 1}, m, out);
    // A unit scale must copy exactly; memcmp passes with the NaN present, where an == comparison
    // would not.
    EXPECT_EQ(0, std::memcmp(m, out, sizeof(Matrix4)));
}

TEST(Matrix4, ApplyTranslation)
{
    Matrix4 m = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, out;
    // On an affine matrix only the translation changes: (1, 2, 3) + (10, 20, 30).
    applyTranslation({10, 20, 30}, m, out);
    const Matrix4 expected = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 11, 22, 33, 1};
    expectMatrixNear(expected, out, 0);

    // With a projective row, each group gains its last element times t.
    Matrix4 projective;
    fillDistinct(projective);
    // Each group of four gains its fourth element w times t in its first three elements; in an
    // affine matrix only the last group has a nonzero w.
    applyTranslation({1, 2, 3}, projective, out);
    for (int i = 0; i < 4; ++i) {
        const double w = projective[4 * i + 3];
        EXPECT_DOUBLE_EQ(projective[4 * i] + w * 1, out[4 * i]);
        EXPECT_DOUBLE_EQ(projective[4 * i + 1] + w * 2, out[4 * i + 1]);
        EXPECT_DOUBLE_EQ(projective[4 * i + 2] + w * 3, out[4 * i + 2]);
        EXPECT_EQ(w, out[4 * i + 3]);
    }
}

TEST(Matrix4, EulerAnglesOfIdentityAndRotations)
{
    double angles[3] = {9, 9, 9}, position[3] = {9, 9, 9};
    Matrix4 m;
    setIdentity(m);
    m[12] = 4;
    m[13] = 5;
    m[14] = 6;
    // The identity rotation gives zero angles, and the translation comes back as the position.
    matrixToEuler(m, angles, position);
    EXPECT_EQ(0.0, angles[0]);
    EXPECT_EQ(0.0, angles[1]);
    EXPECT_EQ(0.0, angles[2]);
    EXPECT_EQ(4.0, position[0]);
    EXPECT_EQ(5.0, position[1]);
    EXPECT_EQ(6.0, position[2]);

    // 30 degrees about x, then about z, as quatToMatrix builds them.
    const double half = 15.0 / 57.29577951308232;
    quatToMatrix({std::cos(half), std::sin(half), 0, 0}, m);
    matrixToEuler(m, angles, position);
    EXPECT_NEAR(30.0, angles[0], 1e-9);
    EXPECT_NEAR(0.0, angles[1], 1e-9);
    EXPECT_NEAR(0.0, angles[2], 1e-9);
    quatToMatrix({std::cos(half), 0, 0, std::sin(half)}, m);
    matrixToEuler(m, angles, position);
    EXPECT_NEAR(0.0, angles[0], 1e-9);
    EXPECT_NEAR(30.0, angles[2], 1e-9);
}

TEST(Matrix4, EulerAnglesAtThePole)
{
    // m2 = -1: a quarter turn that takes the gimbal branch.
    Matrix4 m = {0, 0, -1, 0, 0.6, 0.8, 0, 0, 0.8, -0.6, 0, 0, 0, 0, 0, 1};
    double angles[3], position[3];
    // Element 2 at -1 gives a second angle of 90 degrees. At the pole the first angle is expected
    // to be exactly 0, and the third to equal atan2(0.6, 0.8) in degrees.
    matrixToEuler(m, angles, position);
    EXPECT_EQ(0.0, angles[0]);
    EXPECT_NEAR(90.0, angles[1], 1e-12);
    EXPECT_NEAR(std::atan2(0.6, 0.8) * 57.29577951308232, angles[2], 1e-12);

    // A scaled matrix beyond the pole gives the pole, never NaN.
    m[2] = -2;
    // Element 2 outside [-1, 1] is held at the pole: -2 still gives 90 degrees and 3 gives -90,
    // with no NaN.
    matrixToEuler(m, angles, position);
    EXPECT_EQ(0.0, angles[0]);
    EXPECT_NEAR(90.0, angles[1], 1e-12);
    EXPECT_FALSE(std::isnan(angles[2]));
    m[2] = 3;
    matrixToEuler(m, angles, position);
    EXPECT_NEAR(-90.0, angles[1], 1e-12);
}

TEST(Quaternion, Inverse)
{
    Quaternion out{9, 9, 9, 9};
    // The inverse is the conjugate divided by the squared norm. (2, 0, 0, 0) gives w = 0.5, and
    // (1, 1, 1, 1), with squared norm 4, gives (0.25, -0.25, -0.25, -0.25).
    quatInverse({2, 0, 0, 0}, &out);
    EXPECT_DOUBLE_EQ(0.5, out.w);
    EXPECT_EQ(0.0, out.x);
    quatInverse({1, 1, 1, 1}, &out);
    EXPECT_DOUBLE_EQ(0.25, out.w);
    EXPECT_DOUBLE_EQ(-0.25, out.x);
    EXPECT_DOUBLE_EQ(-0.25, out.y);
    EXPECT_DOUBLE_EQ(-0.25, out.z);

    // q times its inverse is the unit quaternion.
    const Quaternion q{0.3, -1.2, 0.5, 2.0};
    Quaternion inverse{}, product{};
    quatInverse(q, &inverse);
    quatMultiply(q, inverse, &product);
    EXPECT_NEAR(1.0, product.w, 1e-12);
    EXPECT_NEAR(0.0, product.x, 1e-12);
    EXPECT_NEAR(0.0, product.y, 1e-12);
    EXPECT_NEAR(0.0, product.z, 1e-12);

    // Zero and not-a-number leave the output alone.
    out = {7, 7, 7, 7};
    // A zero quaternion and one holding a NaN are not inverted, and out keeps its 7s.
    quatInverse({0, 0, 0, 0}, &out);
    quatInverse({kNaN, 0, 0, 0}, &out);
    EXPECT_EQ(7.0, out.w);
    EXPECT_EQ(7.0, out.z);
}

TEST(Quaternion, ProductIsBTimesA)
{
    Quaternion out{};
    // j i = -k
    quatMultiply({0, 1, 0, 0}, {0, 0, 1, 0}, &out);
    EXPECT_EQ(0.0, out.w);
    EXPECT_EQ(0.0, out.x);
    EXPECT_EQ(0.0, out.y);
    EXPECT_EQ(-1.0, out.z);

    // Of unit quaternions, the product's matrix is the matrix product in the order b, a (the
    // matrices of quatToMatrix turn the other way from the point transforms).
    const double na = std::sqrt(0.81 + 0.01 + 0.09 + 0.04);
    const Quaternion a{0.9 / na, 0.1 / na, -0.3 / na, 0.2 / na}, b{0.5, 0.5, 0.5, -0.5};
    quatMultiply(a, b, &out);
    Matrix4 ma, mb, mba, mProduct;
    quatToMatrix(a, ma);
    quatToMatrix(b, mb);
    quatToMatrix(out, mProduct);
    // The matrix product is mb times ma because the quaternion product is b a.
    multiplyMatrices(mb, ma, mba);
    expectMatrixNear(mba, mProduct);

    // Output over an input.
    Quaternion c{0, 1, 0, 0};
    // The result must not depend on out being separate from c.
    quatMultiply(c, {0, 0, 1, 0}, &c);
    EXPECT_EQ(-1.0, c.z);
    EXPECT_EQ(0.0, c.x);
}

TEST(Quaternion, ToMatrix)
{
    Matrix4 m, identity;
    fillDistinct(m);
    quatToMatrix({1, 0, 0, 0}, m);
    setIdentity(identity);
    expectMatrixNear(identity, m, 0);

    // Not normalised first: only x, y and z enter the diagonal.
    quatToMatrix({2, 0, 0, 0}, m);
    expectMatrixNear(identity, m, 0);
    // (0, 1, 0, 0) is a half turn about x: x stays, and y and z flip sign.
    quatToMatrix({0, 1, 0, 0}, m);
    EXPECT_EQ(1.0, m[0]);
    EXPECT_EQ(-1.0, m[5]);
    EXPECT_EQ(-1.0, m[10]);
}

TEST(Vector3DHelpers, DotNormalizeAndSquareRoot)
{
    // 1*4 + 2*5 + 3*6 = 32.
    EXPECT_EQ(32.0, dot3({1, 2, 3}, {4, 5, 6}));

    struct Case {
        Vector3D in, expected;
    } cases[] = {
        {{3, 0, 4}, {0.6, 0, 0.8}},
        {{0, 0, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, -1, 0}},
        {{0, 0, -2}, {0, 0, -1}},
    };
    for (Case& c : cases) {
        Vector3D v = c.in;
        normalize3(&v);
        expectVectorNear(c.expected, v, 1e-15);
    }

    EXPECT_EQ(1.5, sqrtFloat(2.25f));
    // sqrtFloat widens its float argument to double before taking the root, so it equals the root
    // of 0.1f as a double and differs from sqrt(0.1).
    EXPECT_EQ(std::sqrt(static_cast<double>(0.1f)), sqrtFloat(0.1f));
    EXPECT_NE(std::sqrt(0.1), sqrtFloat(0.1f));
}

}  // namespace
