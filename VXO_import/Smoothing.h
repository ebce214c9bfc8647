#pragma once

// The smoothed normals of a mesh's face corners: each corner's normal is the sum of the normals of the
// faces round its point that lie within their own surface's smoothing angle of its face, normalised.

#include <cstdint>
#include <memory>
#include <vector>

struct Mesh3D;

struct Normal {
    double x, y, z;
};

// What the smoothing needs of a material's surface.
struct Smoothing {
    float threshold;  // cosine of the smoothing angle; 0 or less: flat (not a number is not flat)
    bool doubleSided;
};

// What the smoothing reads of a face when it is a neighbour: its normal in single precision, and the
// cosine of its surface's smoothing angle, negated when the surface is double-sided; 0 when the face
// joins no sum (fewer than three corners, or a surface whose threshold is not above 0).
struct FaceSmoothing {
    float normal[3];
    float threshold;
};

FaceSmoothing faceSmoothing(int32_t cornerCount, const Smoothing& smoothing, const float* normal);

// The per-mesh tables of the smoothing: each face's FaceSmoothing, and for each point the run of faces
// that use it (a face once per corner), built by counting. Every element of the first three is written
// before it is read, so they are not cleared first.
struct SmoothingTables {
    SmoothingTables();
    ~SmoothingTables();

    std::unique_ptr<FaceSmoothing[]> faces;
    std::unique_ptr<int32_t[]> pointFaces;
    std::unique_ptr<size_t[]> pointStarts;
    std::vector<uint32_t> cornerCounts;
    // The smoothing of each material position.
    const std::vector<Smoothing>* materials = nullptr;

    // What is kept of the points shared by many corners while their corners are worked out.
    struct BusyPoints;
    std::unique_ptr<BusyPoints> busyPoints;
};

// The normal of the corner of face `face` at point `point`, in the file's frame. Any normals and
// thresholds are taken: a point whose faces hold one that is not finite is walked face by face.
Normal smoothVertexNormal(const Mesh3D* mesh, int32_t face, int32_t point, SmoothingTables& tables);
