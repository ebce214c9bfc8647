#pragma once
// A JSON rendering of a descriptor tree, for people and scripts reading what the host received.
// A descriptor is an object whose members are its keys in order (four printable characters as
// they stand, string keys of the key-identifier suite as their text, other keys as "0x" and eight
// hex digits); an object value begins with its class key under the member name "@class".
// Integers and floats are numbers (floats that JSON cannot hold are the strings "nan", "inf",
// "-inf"), booleans true or false, strings JSON strings (bytes above 127 read as Latin-1), host
// strings JSON strings of their UTF-16 text, lists arrays, data blocks {"length": n, "hex": "..."}.

#include "scene/DescriptorSuites.h"

#include <string>

// False when `descriptor` is no descriptor of the stand-in or nests too deep.
bool descriptorToJson(DescriptorRef descriptor, std::string& out);
