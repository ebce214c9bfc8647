#pragma once
// The flattened form of a descriptor tree that "to handle" stores in a host handle and "from
// handle" reads back. Little-endian: the tag "KXDS", a uint32 version 1, then the top descriptor.
// A descriptor is a uint32 entry count and per entry a uint32 key and a value; a list is a uint32
// element count and its values. A value is a kind byte (DescKind) and: integer int32, float 8
// bytes of IEEE double, boolean one byte 0 or 1, string and data a uint32 length and the bytes,
// list a list, object a uint32 class key and a descriptor, host string a uint32 unit count and
// the UTF-16 units, two bytes each.

#include "host/descriptor/DescriptorStore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The byte count of the flattened tree of `descriptor`; false when it is no descriptor or nests too deep.
bool flattenedSize(DescriptorRef descriptor, size_t& size);
// Writes the flattened tree into `out`, which holds the bytes flattenedSize() counted. With a
// keeper (what owns `out`), the tree's large Data values are kept in `out` from then on.
void writeFlattened(DescriptorRef descriptor, uint8_t* out, KeptBytes keeper = nullptr);
// Appends the tree of `descriptor` to `out`; false when it is no descriptor or nests too deep.
bool flattenDescriptor(DescriptorRef descriptor, std::vector<uint8_t>& out);

// Builds a new free-standing descriptor from flattened bytes. Every count, length, kind and key is
// checked against the bytes that are there; bytes that are not exactly one valid tree give
// kDescBadParameter, and nothing is left behind on any failure. `out` is written only on success.
// With a keeper (what holds the bytes), large Data values stay in the bytes instead of being copied.
SuiteResult parseDescriptor(const uint8_t* bytes, size_t length, DescriptorRef* out,
                            KeptBytes keeper = nullptr);
