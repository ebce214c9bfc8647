#pragma once
// Plain-language meanings of the result codes a plug-in reports to the host.

#include <cstdint>

const char* resultMeaning(int16_t code);
