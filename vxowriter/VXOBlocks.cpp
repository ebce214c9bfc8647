/*
 * Writes one colour image-map texture block into the open surface chunk as nested sub-chunks. It
 * writes an IMAP header with channel, opacity and enable, then a TMAP of centre, size and
 * rotation, then projection, axis, image and wrap settings. A VMAP name is added only when one is
 * given.
 */
#include "vxowriter/VXOBlocks.h"

void writeImageBlock(VXOWriter& w, const ImageBlockSpec& b)
{
    w.sub("BLOK");
    w.sub("IMAP").s0("\x80");
    w.sub("CHAN").id4("COLR").end();
    w.sub("OPAC").u2(b.opacityType).f4(1).vx(0).end();
    w.sub("ENAB").u2(1).end();
    w.end();
    w.sub("TMAP");
    w.sub("CNTR").f4(b.centre[0]).f4(b.centre[1]).f4(b.centre[2]).vx(0).end();
    w.sub("SIZE").f4(b.size[0]).f4(b.size[1]).f4(b.size[2]).vx(0).end();
    w.sub("ROTA").f4(b.rotation[0]).f4(b.rotation[1]).f4(b.rotation[2]).vx(0).end();
    w.end();
    w.sub("PROJ").u2(b.projection).end();
    w.sub("AXIS").u2(b.axis).end();
    w.sub("IMAG").vx(uint32_t(b.image)).end();
    w.sub("WRAP").u2(1).u2(1).end();
    w.sub("WRPW").f4(b.wrapWidth).vx(0).end();
    w.sub("WRPH").f4(b.wrapHeight).vx(0).end();
    if (!b.vmapName.empty())
        w.sub("VMAP").s0(b.vmapName).end();
    w.end();
}
