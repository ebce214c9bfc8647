// Wavefront OBJ object files and the MTL material libraries they name, read
// into a scene: one mesh for the whole object, one material per library
// material. Plain types only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct Scene3D;

// What loadOBJ works on; made and released by the caller.
struct OBJLoadContext {
    Scene3D* scene;              // filled; created empty with its defaults by the caller
    const char16_t* objectPath;  // zero-terminated UTF-16; may be null
};

// One line of text with its terminator.
constexpr std::size_t kOBJLineSize = 32768;
// A file path in UTF-16 units, terminator included.
constexpr std::size_t kOBJPathSize = 2048;

// Reads one line: characters up to a carriage return, a line feed or the end
// of the stream (neither end is stored). When lineSize - 1 characters have
// been stored the line stops there untrimmed and the result is false; the
// rest of the physical line is read as the next line. Otherwise the line is
// trimmed of leading and trailing white space and the result is true.
bool readLine(char* line, std::size_t lineSize, std::FILE* stream);

// Reads the material library at path into the context's scene. A library
// that cannot be opened changes nothing.
void loadMTL(const char16_t* path, OBJLoadContext* context);

// Reads the object file into the context's scene, with the material
// libraries it names. 1 when the file was read to its end, else 0:
// - the file cannot be opened or read: the scene stays, holding what was
//   read (at least the default material and the mesh);
// - memory runs out, or a face names an element the file does not have
//   (or an index that is no number): the scene is released with freeScene
//   and the context's scene set null.
int32_t loadOBJ(OBJLoadContext* context);
