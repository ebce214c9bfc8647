// Turning free-form names into identifiers.
#pragma once

#include <cstddef>

// Rewrites the name in place as an identifier: leading spaces and double quotes are dropped,
// then trailing white space, double quotes and characters that are not printable ASCII; a
// leading digit gets an N in front; every remaining character that is not an ASCII letter or
// digit becomes '_'. `size` is the buffer's size in bytes, terminator included: a result that
// does not fit (the N prefix needs one more byte) is cut to fit. The name is left unchanged when
// memory runs out.
void sanitizeName(char* name, std::size_t size);
