// What the fuzz targets require of what a reader gives back, and of a record read, written and read
// again. A broken rule aborts with the rule and its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

struct Scene3D;
struct Layer3DInfo;

[[noreturn]] void fuzzBroken(const char* condition, const char* file, int line);

#define REQUIRE(condition)                              \
    do {                                                \
        if (!(condition))                               \
            fuzzBroken(#condition, __FILE__, __LINE__); \
    } while (false)

// The NaN and infinity patterns an input holds, sign dropped and NaNs made quiet, so that a value that
// passes through from the input can be told from one a reader worked out.
class NonFiniteInInput {
public:
    // Text input: the readers take no number that is not finite from it.
    NonFiniteInInput() = default;
    // Every big-endian single-precision float at any offset (VXO files).
    static NonFiniteInInput singlesBigEndian(const uint8_t* data, size_t size);
    // Every little-endian double at any offset (flattened descriptors).
    static NonFiniteInInput doublesLittleEndian(const uint8_t* data, size_t size);

    // Finite, or not finite as the input holds it.
    bool allows(double value) const;
    // Not finite, and the input holds a number that gives infinity when multiplied by `factor`.
    bool overflowsTimes(double value, double factor) const;

private:
    bool singles_ = false;
    std::unordered_set<uint64_t> patterns_;
    std::vector<double> large_;  // doubles of the input too large for most factors
};

// How the face corners of a scene must index its arrays.
enum class CornerRule {
    Imported,  // every corner has a normal; a UV index names a coordinate, or is 0 when there are none
    OBJ,       // normal and UV indices name an element, or are 0 when the mesh has none
    Carried,   // indices as a descriptor carried them: not compared with the arrays
};

// Every list record, array and count hangs together (a descriptor may leave out some of the three
// line arrays that share one count), every name is terminated and every index array is there and in
// range by `rule`. Numbers: for imported scenes, points and UV coordinates are
// finite or passed on from the file as they are, and normals are finite; for the other readers every
// number of every record is finite or passed on as the input holds it.
void checkScene(const Scene3D* scene, CornerRule rule, const NonFiniteInInput& input);

// The same for a 3D-layer record and the scene it holds (the field of view may also overflow
// when it is turned into degrees).
void checkLayer(const Layer3DInfo* record, const NonFiniteInInput& input);

// Two scenes hold the same records with the same values (numbers bit for bit).
void requireSameScene(const Scene3D* a, const Scene3D* b);

// Two 3D-layer records hold the same values, their scenes included. The texture functions, which are
// never written, are not compared; a missing texture text equals an empty one; the field of view may
// differ by the rounding of turning it into radians and back.
void requireSameLayer(const Layer3DInfo* a, const Layer3DInfo* b);
