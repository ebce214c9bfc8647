/*
 * Defaults for the optional operations: reserving and finishing go on, and taking a map adds it.
 */
#include "VXO_import/VXOReader.h"

VXOReader::VXOReader() = default;

VXOReader::~VXOReader() = default;

bool VXOReader::reservePolygons(int64_t, int64_t)
{
    return true;
}

bool VXOReader::takeVMap(VXOVMap& vmap)
{
    return addVMap(vmap);
}

bool VXOReader::finish()
{
    return true;
}
