#pragma once

#include "common/io/VXORecords.h"

#include <cstdint>
#include <string>
#include <vector>

// What the VXO chunk loader calls for each element it reads. Each operation returns true to go on;
// false ends the load at once, without finish(). The records passed in live for the one call.
class VXOReader {
public:
    VXOReader();
    virtual ~VXOReader();

    virtual bool beginLayer() = 0;
    // x, y, z of each point in turn.
    virtual bool addPoints(const std::vector<float>& points) = 0;
    // The polygons of the polygon chunk about to be read, counted beforehand with their corners: the
    // reader may make room for them at once. False ends the load like a failed addPolygon.
    virtual bool reservePolygons(int64_t polygons, int64_t corners);
    // One polygon's point indices in file order.
    virtual bool addPolygon(const std::vector<int32_t>& indices) = 0;
    virtual bool addSurface(const VXOSurface& surface) = 0;
    // Any map type; readers that only want texture coordinates check the type.
    virtual bool addVMap(const VXOVMap& vmap) = 0;
    // The same for a map its caller is done with: the reader may take its contents.
    virtual bool takeVMap(VXOVMap& vmap);
    virtual bool setPolygonSurface(int32_t polygon, int32_t tag) = 0;
    // One non-empty tag name.
    virtual bool addTag(const std::string& name) = 0;
    // The reader may change the clip, e.g. to resolve its file name.
    virtual bool addClip(VXOClip& clip) = 0;
    // Called once after the last chunk; its result is the result of the load.
    virtual bool finish();
};
