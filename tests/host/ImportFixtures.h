#pragma once
// Small VXO object files for the import scenarios, written in code.

#include "vxowriter/VXOWriter.h"

#include <string>

// One layer with one triangle whose polygon uses the surface "Red" (colour 0.5, 0.25, 0.125).
inline VXOWriter redTriangle()
{
    VXOWriter w;
    w.form();
    w.chunk("TAGS").s0("Red").end();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("one").end();
    w.chunk("PNTS").f4(0).f4(0).f4(0).f4(1).f4(0).f4(0).f4(0).f4(1).f4(0).end();
    w.chunk("POLS").id4("FACE").u2(3).vx(0).vx(1).vx(2).end();
    w.chunk("PTAG").id4("SURF").vx(0).vx(0).end();
    w.chunk("SURF").s0("Red").s0("");
    w.sub("COLR").f4(0.5f).f4(0.25f).f4(0.125f).vx(0).end().sub("DIFF").f4(1).vx(0).end();
    w.end();
    w.end();
    return w;
}

// Two layers: a quad and a triangle in the first, points but no polygon in the second.
inline VXOWriter secondLayerWithoutFaces()
{
    VXOWriter w;
    w.form();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("faces").end();
    w.chunk("PNTS").f4(0).f4(0).f4(0).f4(1).f4(0).f4(0).f4(1).f4(1).f4(0).f4(0).f4(1).f4(0).end();
    w.chunk("POLS").id4("FACE").u2(4).vx(0).vx(1).vx(2).vx(3).u2(3).vx(0).vx(1).vx(2).end();
    w.chunk("LAYR").u2(1).u2(0).f4(0).f4(0).f4(0).s0("empty").end();
    w.chunk("PNTS").f4(0).f4(0).f4(0).end();
    w.end();
    return w;
}

// A FORM of another form type.
inline VXOWriter otherForm()
{
    VXOWriter w;
    w.form("ILBM").chunk("BMHD").u4(0).end().end();
    return w;
}
