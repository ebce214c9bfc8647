#include "VXO_import/VXOReader.h"

VXOReader::VXOReader() = default;

VXOReader::~VXOReader() = default;

bool VXOReader::takeVMap(VXOVMap& vmap)
{
    return addVMap(vmap);
}

bool VXOReader::finish()
{
    return true;
}
