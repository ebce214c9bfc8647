// The smoothing functions on their own, handed normals and thresholds that an import never makes: a
// point's corners give what a walk of the rule over its faces gives, whichever way the point is
// worked out.

#include "VXO_import/Smoothing.h"

#include "scene/Scene3D.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Triangles that all meet at point 0, each with the normal and material given.
struct Fan {
    std::vector<std::array<float, 3>> normals;
    std::vector<int32_t> materials;
    std::vector<Smoothing> smoothing;  // by material
};

// Pseudo-random unit normals in a fixed order, materials 0 and 1 in turn: one-sided at 60 degrees
// and double-sided at 70.
Fan randomFan(int faces)
{
    Fan fan;
    fan.smoothing = {{float(std::cos(60 * 3.14159265358979323846 / 180)), false},
                     {float(std::cos(70 * 3.14159265358979323846 / 180)), true}};
    uint32_t state = 2024;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return double((state >> 8) & 0xffff) / 0xffff * 2 - 1;
    };
    for (int f = 0; f < faces; ++f) {
        const double x = next(), y = next(), z = next();
        const double scale = 1 / std::sqrt(x * x + y * y + z * z);
        fan.normals.push_back({float(x * scale), float(y * scale), float(z * scale)});
        fan.materials.push_back(f % 2);
    }
    return fan;
}

// The rule walked over every face of the point, in order: the face's own normal on a surface of
// threshold 0 or less, else the normalised sum of the faces that join by their own thresholds (the
// face's own normal when the sum has no length).
Normal walked(const Fan& fan, size_t f)
{
    const auto& own = fan.normals[f];
    const Normal ownNormal{own[0], own[1], own[2]};
    if (fan.smoothing[size_t(fan.materials[f])].threshold <= 0.0f)
        return ownNormal;
    Normal sum{0, 0, 0};
    for (size_t g = 0; g < fan.normals.size(); ++g) {
        const Smoothing& s = fan.smoothing[size_t(fan.materials[g])];
        if (!(s.threshold > 0.0f))
            continue;
        const auto& n = fan.normals[g];
        const double d = double(n[0]) * own[0] + double(n[1]) * own[1] + double(n[2]) * own[2];
        if (d > s.threshold)
            sum = {sum.x + n[0], sum.y + n[1], sum.z + n[2]};
        else if (s.doubleSided && d < -s.threshold)
            sum = {sum.x - n[0], sum.y - n[1], sum.z - n[2]};
    }
    const double length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    if (length == 0.0)
        return ownNormal;
    const double scale = 1.0 / length;
    return {sum.x * scale, sum.y * scale, sum.z * scale};
}

bool same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b || std::fabs(a - b) <= 1e-12;
}

// Hands the fan to the smoothing functions as the finishing step does and compares every corner at
// point 0 with the walk. Names the first corner that differs.
::testing::AssertionResult smoothsAsTheWalk(const Fan& fan)
{
    const size_t faces = fan.normals.size();
    std::vector<int32_t> corners(3 * faces, 0);
    std::vector<Face3D> faceRecords(faces);
    for (size_t f = 0; f < faces; ++f) {
        faceRecords[f] = Face3D{};
        faceRecords[f].cornerCount = 3;
        faceRecords[f].vertexIndices = &corners[3 * f];
        faceRecords[f].materialIndex = fan.materials[f];
    }
    Mesh3D mesh;
    std::memset(&mesh, 0, sizeof mesh);
    mesh.faceCount = int32_t(faces);
    mesh.faces = faceRecords.data();

    SmoothingTables tables;
    tables.materials = &fan.smoothing;
    tables.faces.reset(new FaceSmoothing[faces]);
    tables.pointFaces.reset(new int32_t[faces]);
    tables.pointStarts.reset(new size_t[1]{0});
    tables.cornerCounts.assign(1, uint32_t(faces));
    for (size_t f = 0; f < faces; ++f) {
        tables.faces[f] = faceSmoothing(3, fan.smoothing[size_t(fan.materials[f])], fan.normals[f].data());
        tables.pointFaces[f] = int32_t(f);
    }
    for (size_t f = 0; f < faces; ++f) {
        const Normal actual = smoothVertexNormal(&mesh, int32_t(f), 0, tables);
        const Normal expected = walked(fan, f);
        if (!same(actual.x, expected.x) || !same(actual.y, expected.y) || !same(actual.z, expected.z)) {
            return ::testing::AssertionFailure()
                   << "face " << f << ": (" << actual.x << ", " << actual.y << ", " << actual.z
                   << "), the walk gives (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Smoothing, NonFiniteNormalsAndThresholdsSmoothAsTheWalk)
{
    struct Case {
        std::string name;
        Fan fan;
    };
    std::vector<Case> cases;
    // Finite normals: the walk below 32 corners and beyond 128, the block between.
    for (int faces : {20, 40, 300})
        cases.push_back({std::to_string(faces) + " finite normals", randomFan(faces)});
    {
        Fan fan = randomFan(400);
        for (size_t f = 0; f < 400; f += 2)
            fan.normals[f] = {kNaN, kNaN, kNaN};
        cases.push_back({"200 NaN normals among 400", fan});
    }
    for (int faces : {40, 300}) {
        Fan fan = randomFan(faces);
        fan.normals[7] = {0.0f, kNaN, 1.0f};
        cases.push_back({"one NaN component among " + std::to_string(faces), fan});
        fan.normals[7] = {kInfinity, 0.0f, 0.0f};
        cases.push_back({"one infinite normal among " + std::to_string(faces), fan});
        fan.normals[7] = {-kInfinity, kInfinity, kNaN};
        cases.push_back({"one normal of every kind among " + std::to_string(faces), fan});
    }
    {
        Fan fan = randomFan(300);
        fan.smoothing[1].threshold = kInfinity;
        cases.push_back({"an infinite threshold", fan});
        fan.smoothing[1].threshold = kNaN;
        cases.push_back({"a threshold that is not a number", fan});
    }
    for (const Case& c : cases)
        EXPECT_TRUE(smoothsAsTheWalk(c.fan)) << c.name;
}

}  // namespace
