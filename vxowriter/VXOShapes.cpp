/*
 * Builds a textured sphere as VXO bytes. It writes rings + 1 rows of 2 × rings points from pole to
 * pole and one quad for each ring and segment. The upper half of the rings is tagged Smooth and
 * the rest Planar. A per-point UV map is fixed at the seam by per-polygon entries, and both
 * surfaces take their image from clip 1.
 */
#include "vxowriter/VXOShapes.h"

#include "vxowriter/VXOBlocks.h"

#include <cmath>

std::string sphereObject(uint32_t rings)
{
    // With rings = 4 there are 8 segments, 5 rows of 8 = 40 points and 32 quads. The first and
    // last rows all sit at a pole, since sin(theta) is 0 there.
    const uint32_t segments = 2 * rings;
    const double pi = 3.14159265358979323846;
    // The segment is taken modulo segments, so segment + 1 on the last segment returns the row's
    // first point and closes the ring.
    auto pointAt = [segments](uint32_t ring, uint32_t segment) {
        return ring * segments + segment % segments;
    };

    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Smooth").s0("Planar").end();
    w.chunk("CLIP").u4(1).sub("STIL").s0("sphere.tga").end().end();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("Sphere").end();

    w.chunk("PNTS");
    for (uint32_t ring = 0; ring <= rings; ++ring) {
        const double theta = pi * ring / rings;
        for (uint32_t segment = 0; segment < segments; ++segment) {
            const double phi = 2 * pi * segment / segments;
            w.f4(float(std::sin(theta) * std::cos(phi))).f4(float(std::cos(theta)));
            w.f4(float(std::sin(theta) * std::sin(phi)));
        }
    }
    w.end();

    w.chunk("POLS").id4("FACE");
    for (uint32_t ring = 0; ring < rings; ++ring) {
        for (uint32_t segment = 0; segment < segments; ++segment) {
            w.u2(4).vx(pointAt(ring, segment)).vx(pointAt(ring, segment + 1));
            w.vx(pointAt(ring + 1, segment + 1)).vx(pointAt(ring + 1, segment));
        }
    }
    w.end();

    const uint32_t polygons = rings * segments;
    w.chunk("PTAG").id4("SURF");
    for (uint32_t polygon = 0; polygon < polygons; ++polygon)
        w.vx(polygon).vx(polygon / segments < rings / 2 ? 0 : 1);
    w.end();

    // v is 1 on the top row and falls to 0 on the bottom row.
    auto v = [rings](uint32_t ring) { return 1 - float(ring) / float(rings); };
    w.chunk("VMAP").id4("TXUV").u2(2).s0("UV");
    for (uint32_t ring = 0; ring <= rings; ++ring) {
        for (uint32_t segment = 0; segment < segments; ++segment)
            w.vx(pointAt(ring, segment)).f4(float(segment) / float(segments)).f4(v(ring));
    }
    w.end();
    // The last quad of each ring meets the first point of the ring again, at u = 1.
    w.chunk("VMAD").id4("TXUV").u2(2).s0("UV");
    for (uint32_t ring = 0; ring < rings; ++ring) {
        // This is the ring's last quad, whose wrapped corners have u = 0 in the point map. The
        // VMAD entries give that quad u = 1 at those corners instead.
        const uint32_t polygon = ring * segments + segments - 1;
        w.vx(pointAt(ring, 0)).vx(polygon).f4(1).f4(v(ring));
        w.vx(pointAt(ring + 1, 0)).vx(polygon).f4(1).f4(v(ring + 1));
    }
    w.end();

    w.chunk("SURF").s0("Smooth").s0("");
    w.sub("COLR").f4(0.8f).f4(0.7f).f4(0.6f).vx(0).end();
    w.sub("DIFF").f4(1).vx(0).end();
    w.sub("SMAN").f4(float(89 * pi / 180)).end();
    ImageBlockSpec uvBlock;
    uvBlock.projection = 5;
    uvBlock.vmapName = "UV";
    writeImageBlock(w, uvBlock);
    w.end();

    w.chunk("SURF").s0("Planar").s0("");
    w.sub("COLR").f4(0.3f).f4(0.4f).f4(0.5f).vx(0).end();
    w.sub("DIFF").f4(0.9f).vx(0).end();
    ImageBlockSpec planarBlock;
    planarBlock.projection = 0;
    planarBlock.axis = 1;
    planarBlock.size = {2, 2, 2};
    writeImageBlock(w, planarBlock);
    w.end();

    w.end();
    return w.data();
}
