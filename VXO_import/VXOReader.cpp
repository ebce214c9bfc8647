#include "VXO_import/VXOReader.h"

VXOReader::VXOReader() = default;

VXOReader::~VXOReader() = default;

bool VXOReader::finish()
{
    return true;
}
