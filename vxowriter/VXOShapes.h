#pragma once

#include <cstdint>
#include <string>

// A textured UV sphere round the origin, as a modeller writes one: `rings` rings of 2 * rings quads
// each (the quads at the poles have two corners at one place), 2 * rings * (rings + 1) points.
// The upper half carries the smoothed surface "Smooth", textured through the per-point UV map "UV"
// (the quads closing the seam take their corners at the seam from a per-face entry); the lower half
// carries "Planar", with a generated planar projection.
std::string sphereObject(uint32_t rings);
