/*
 * Checks the records a fuzz target builds from input bytes, and compares two such records.
 * NonFiniteInInput scans the raw input for infinity and NaN bit patterns, and for very large
 * finite doubles. FieldCheck then accepts a non-finite number only if the same canonical pattern
 * occurs in the input. Each record type has one fieldsOf list of member pointers, and both
 * checkFields and sameFields walk it with a lambda. checkScene and checkLayer check one record for
 * terminated names, non-negative counts, non-null arrays and indices in range. requireSameScene
 * and requireSameLayer require two records to match bit for bit, except the field of view, which
 * gets a rounding tolerance.
 */
#include "fuzz/FuzzChecks.h"

#include "scene/Layer3D.h"
#include "scene/Scene3D.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Prints the failed condition with its file and line to stderr, then aborts, so the fuzzer reports
// a crash carrying the message.
void fuzzBroken(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "fuzz: broken: %s (%s line %d)\n", condition, file, line);
    std::abort();
}

// ---- Numbers the input holds ----

static uint64_t canonicalDouble(uint64_t bits)
{
    // Clearing the sign bit makes +inf and -inf, and NaNs that differ only in sign, share one
    // pattern.
    bits &= 0x7FFFFFFFFFFFFFFFull;
    // Any value above infinity's pattern is a NaN. Setting the quiet bit gives a signalling NaN
    // the same pattern as its quiet form, e.g. 0x7FF0000000000001 becomes 0x7FF8000000000001.
    if (bits > 0x7FF0000000000000ull)
        bits |= 0x0008000000000000ull;
    return bits;
}

// Does the same for single precision, widened to 64 bits so it fits the same pattern set. For
// example, 0xFF800000 (-inf) becomes 0x7F800000, and a signalling NaN gains bit 0x00400000.
static uint64_t canonicalSingle(uint32_t bits)
{
    bits &= 0x7FFFFFFFu;
    if (bits > 0x7F800000u)
        bits |= 0x00400000u;
    return bits;
}

NonFiniteInInput NonFiniteInInput::singlesBigEndian(const uint8_t* data, size_t size)
{
    NonFiniteInInput input;
    input.singles_ = true;
    // Reads a 4-byte window at every byte offset, not only aligned ones. Writing the bound as i +
    // 4 <= size keeps inputs shorter than 4 bytes from underflowing and simply records nothing.
    for (size_t i = 0; i + 4 <= size; ++i) {
        const uint32_t bits =
            uint32_t(data[i]) << 24 | uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8 | data[i + 3];
        // All exponent bits set means infinity or NaN. Finite singles are not kept, so large_
        // stays empty and overflowsTimes returns false in this mode.
        if ((bits & 0x7F800000u) == 0x7F800000u)
            input.patterns_.insert(canonicalSingle(bits));
    }
    return input;
}

NonFiniteInInput NonFiniteInInput::doublesLittleEndian(const uint8_t* data, size_t size)
{
    NonFiniteInInput input;
    for (size_t i = 0; i + 8 <= size; ++i) {
        uint64_t bits = 0;
        // Going from b = 7 down shifts the highest byte in first, so data[i] ends up as the lowest
        // byte, which is little-endian order.
        for (int b = 7; b >= 0; --b)
            bits = bits << 8 | data[i + size_t(b)];
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Non-finite doubles are recorded as patterns. Finite doubles above 1e300 in magnitude are
        // kept, since scaling them may overflow to infinity later.
        if (!std::isfinite(value))
            input.patterns_.insert(canonicalDouble(bits));
        else if (std::fabs(value) > 1e300)
            input.large_.push_back(value);
    }
    return input;
}

bool NonFiniteInInput::allows(double value) const
{
    // Finite values are always allowed, whatever the input held.
    if (std::isfinite(value))
        return true;
    if (singles_) {
        // In single mode the double is narrowed to float first, because the patterns were recorded
        // from 4-byte floats.
        const float single = float(value);
        uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        return patterns_.count(canonicalSingle(bits)) != 0;
    }
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return patterns_.count(canonicalDouble(bits)) != 0;
}

bool NonFiniteInInput::overflowsTimes(double value, double factor) const
{
    // Only an infinite value can be explained by overflow. It is, when some large input number
    // times factor is itself infinite, e.g. 1e308 times 60.
    if (!std::isinf(value))
        return false;
    for (double large : large_) {
        if (std::isinf(large * factor))
            return true;
    }
    return false;
}

// ---- The fields of each record ----
//
// fieldsOf(record type, f) calls f with a pointer to each plain member: numbers, integers, flags,
// names and matrices. Arrays, lists and nested records are walked beside it.

template <class F>
static void fieldsOf(const Scene3D*, F f)
{
    // These lists feed both checkFields and sameFields, so a member left out here is neither
    // checked nor compared. Every listed member must have a type that FieldCheck and FieldSame
    // overload, or the code does not compile.
    f(&Scene3D::ambientRed), f(&Scene3D::ambientGreen), f(&Scene3D::ambientBlue), f(&Scene3D::units);
    f(&Scene3D::name), f(&Scene3D::animationStart), f(&Scene3D::animationFrame), f(&Scene3D::framesPerSecond);
}

template <class F>
static void fieldsOf(const Light3D*, F f)
{
    f(&Light3D::name), f(&Light3D::type), f(&Light3D::x), f(&Light3D::y), f(&Light3D::z);
    f(&Light3D::targetX), f(&Light3D::targetY), f(&Light3D::targetZ);
    f(&Light3D::red), f(&Light3D::green), f(&Light3D::blue), f(&Light3D::hotspot), f(&Light3D::falloff);
    f(&Light3D::shadow), f(&Light3D::attenuate), f(&Light3D::attenuationType);
    f(&Light3D::attenuationA), f(&Light3D::attenuationB), f(&Light3D::attenuationC);
    f(&Light3D::outerRadius), f(&Light3D::innerRadius), f(&Light3D::multiplier);
}

template <class F>
static void fieldsOf(const Camera3D*, F f)
{
    f(&Camera3D::name), f(&Camera3D::x), f(&Camera3D::y), f(&Camera3D::z);
    f(&Camera3D::targetX), f(&Camera3D::targetY), f(&Camera3D::targetZ), f(&Camera3D::bank),
        f(&Camera3D::lens);
    f(&Camera3D::orthographic), f(&Camera3D::aspectRatio), f(&Camera3D::zoomFactor);
}

template <class F>
static void fieldsOf(const Mesh3D*, F f)
{
    // The mesh's counted arrays and faces are not listed here; checkMesh and sameMesh walk them
    // with their counts.
    f(&Mesh3D::name), f(&Mesh3D::flag), f(&Mesh3D::hidden), f(&Mesh3D::shadow), f(&Mesh3D::matrix);
    f(&Mesh3D::hmat), f(&Mesh3D::hsmt);
}

template <class F>
static void fieldsOf(const MaterialMap3D*, F f)
{
    f(&MaterialMap3D::path), f(&MaterialMap3D::strength), f(&MaterialMap3D::uScale),
        f(&MaterialMap3D::vScale);
    f(&MaterialMap3D::uOffset), f(&MaterialMap3D::vOffset), f(&MaterialMap3D::angle), f(&MaterialMap3D::flag);
    f(&MaterialMap3D::msty);
}

template <class F>
static void fieldsOf(const Material3D*, F f)
{
    f(&Material3D::name), f(&Material3D::ambientRed), f(&Material3D::ambientGreen),
        f(&Material3D::ambientBlue);
    f(&Material3D::diffuseRed), f(&Material3D::diffuseGreen), f(&Material3D::diffuseBlue);
    f(&Material3D::specularRed), f(&Material3D::specularGreen), f(&Material3D::specularBlue);
    f(&Material3D::emissiveRed), f(&Material3D::emissiveGreen), f(&Material3D::emissiveBlue);
    f(&Material3D::shininess), f(&Material3D::shininess2), f(&Material3D::transparency);
    f(&Material3D::reflection), f(&Material3D::selfIllumination), f(&Material3D::shading);
    f(&Material3D::twoSided), f(&Material3D::wireframe), f(&Material3D::decal), f(&Material3D::wireframeSize);
}

template <class F>
static void fieldsOf(const KeyFrame3D*, F f)
{
    f(&KeyFrame3D::frame), f(&KeyFrame3D::frameFlags), f(&KeyFrame3D::tension), f(&KeyFrame3D::continuity);
    f(&KeyFrame3D::bias), f(&KeyFrame3D::easeTo), f(&KeyFrame3D::easeFrom), f(&KeyFrame3D::roll);
    f(&KeyFrame3D::value), f(&KeyFrame3D::vectorX), f(&KeyFrame3D::vectorY), f(&KeyFrame3D::vectorZ);
    f(&KeyFrame3D::useQuaternion), f(&KeyFrame3D::quatW), f(&KeyFrame3D::quatX), f(&KeyFrame3D::quatY);
    f(&KeyFrame3D::quatZ);
}

template <class F>
static void fieldsOf(const KeyTrack3D*, F f)
{
    f(&KeyTrack3D::name), f(&KeyTrack3D::flag), f(&KeyTrack3D::keyCount);
}

template <class F>
static void fieldsOf(const Instance3D*, F f)
{
    f(&Instance3D::name), f(&Instance3D::instanceName), f(&Instance3D::noId), f(&Instance3D::prId);
    f(&Instance3D::flgO), f(&Instance3D::flgT), f(&Instance3D::pivotX), f(&Instance3D::pivotY);
    f(&Instance3D::pivotZ), f(&Instance3D::pvPr), f(&Instance3D::lcMt), f(&Instance3D::matrix);
    f(&Instance3D::rgBl), f(&Instance3D::type);
}

// The ten track-list heads of an instance, so that checking and comparing walk every list the same
// way.
static KeyTrack3D* Instance3D::*const kTrackLists[] = {
    &Instance3D::positionTracks, &Instance3D::rotationTracks, &Instance3D::scaleTracks,
    &Instance3D::colorTracks,    &Instance3D::fovTracks,      &Instance3D::hotspotTracks,
    &Instance3D::falloffTracks,  &Instance3D::rollTracks,     &Instance3D::hideTracks,
    &Instance3D::morphTracks,
};

template <class F>
static void fieldsOf(const Position3D*, F f)
{
    f(&Position3D::x), f(&Position3D::y), f(&Position3D::z);
    f(&Position3D::angleX), f(&Position3D::angleY), f(&Position3D::angleZ);
}

template <class F>
static void fieldsOf(const CrossSection3D*, F f)
{
    f(&CrossSection3D::planeRed), f(&CrossSection3D::planeGreen), f(&CrossSection3D::planeBlue);
    f(&CrossSection3D::intersectionRed), f(&CrossSection3D::intersectionGreen);
    f(&CrossSection3D::intersectionBlue), f(&CrossSection3D::offset), f(&CrossSection3D::planeTilt1);
    f(&CrossSection3D::planeTilt2), f(&CrossSection3D::planeOpacity), f(&CrossSection3D::alignment);
    f(&CrossSection3D::enabled), f(&CrossSection3D::planeFlip), f(&CrossSection3D::planeVisible);
    f(&CrossSection3D::intersectionVisible);
}

// The field of view aside: it changes unit on the way.
template <class F>
static void fieldsOf(const State3D*, F f)
{
    f(&State3D::objectScaleX), f(&State3D::objectScaleY), f(&State3D::objectScaleZ);
    f(&State3D::orthographic), f(&State3D::renderMode), f(&State3D::lightMode), f(&State3D::time);
    f(&State3D::auxiliaryRed), f(&State3D::auxiliaryGreen), f(&State3D::auxiliaryBlue);
    f(&State3D::faceRed), f(&State3D::faceGreen), f(&State3D::faceBlue), f(&State3D::opacity);
    f(&State3D::lineWidth), f(&State3D::creaseValue), f(&State3D::orthographicScale);
}

// The texture functions aside: they are read, never written.
template <class F>
static void fieldsOf(const Layer3DInfo*, F f)
{
    f(&Layer3DInfo::originVertical), f(&Layer3DInfo::originHorizontal), f(&Layer3DInfo::sizeVertical);
    f(&Layer3DInfo::sizeHorizontal), f(&Layer3DInfo::scaleY), f(&Layer3DInfo::scaleX);
    f(&Layer3DInfo::duration), f(&Layer3DInfo::offsetHeight), f(&Layer3DInfo::offsetWidth);
    f(&Layer3DInfo::documentHeight), f(&Layer3DInfo::documentWidth), f(&Layer3DInfo::viewIndex);
    f(&Layer3DInfo::texturesExternal), f(&Layer3DInfo::texturesVisible);
}

// ---- Checks of one record ----

namespace {

// Every value is read, so that the sanitizers see an array shorter than its count.
volatile int32_t readValue;

// Names are terminated within their buffers; numbers, when `numbers` is set, are finite or as the
// input holds them.
struct FieldCheck {
    const NonFiniteInInput& input;
    // When numbers is false, a double is still copied into the call, so the load happens and a
    // sanitizer still sees an out-of-bounds read.
    bool numbers;

    void operator()(double value) const { REQUIRE(!numbers || input.allows(value)); }
    // Integers and flags are only stored to the volatile readValue, so the load cannot be
    // optimized away.
    void operator()(int16_t value) const { readValue = value; }
    void operator()(int32_t value) const { readValue = value; }
    void operator()(bool value) const { readValue = value; }
    template <size_t N>
    void operator()(const char (&text)[N]) const
    {
        // memchr stops at the first zero byte and never looks past N, so an unterminated name
        // fails here instead of being read beyond its buffer.
        REQUIRE(std::memchr(text, '\0', N) != nullptr);
    }
    template <size_t N>
    void operator()(const double (&values)[N]) const
    {
        // A matrix is checked element by element under the same rule as a single number.
        for (double value : values)
            (*this)(value);
    }
};

}  // namespace

template <class Record>
static void checkFields(const Record& record, const FieldCheck& check)
{
    // record.*member picks the FieldCheck overload from the member's type, e.g. a char array goes
    // to the name check and a double array to the matrix loop.
    fieldsOf(&record, [&](auto member) { check(record.*member); });
}

template <class Element>
static void checkArray(const Element* array, int32_t count, const FieldCheck& check)
{
    // A negative count is rejected before the loop. A null array is allowed only with a count of
    // zero.
    REQUIRE(count >= 0);
    REQUIRE(count == 0 || array);
    for (int32_t i = 0; i < count; ++i)
        check(array[i]);
}

// Vectors and texture coordinates are checked per component, since FieldCheck has no overload for
// the structs themselves.
static void checkArray(const Vector3D* array, int32_t count, const FieldCheck& check)
{
    REQUIRE(count >= 0);
    REQUIRE(count == 0 || array);
    for (int32_t i = 0; i < count; ++i)
        check(array[i].x), check(array[i].y), check(array[i].z);
}

static void checkArray(const TexCoord2D* array, int32_t count, const FieldCheck& check)
{
    REQUIRE(count >= 0);
    REQUIRE(count == 0 || array);
    for (int32_t i = 0; i < count; ++i)
        check(array[i].u), check(array[i].v);
}

// An index into `count` elements, or 0 when there are none and `zeroWithout` allows it.
static bool inRange(int32_t index, int32_t count, bool zeroWithout)
{
    // With count 3, indices 0 to 2 pass and 3 fails. With count 0, only index 0 passes, and only
    // when zeroWithout is set.
    return (index >= 0 && index < count) || (zeroWithout && count == 0 && index == 0);
}

static void checkMesh(const Mesh3D& mesh, int32_t materialCount, CornerRule rule,
                      const NonFiniteInInput& input)
{
    // For an imported mesh its own number fields are not checked, while its arrays still are.
    const bool imported = rule == CornerRule::Imported;
    checkFields(mesh, FieldCheck{input, !imported});
    // Points and coordinates pass on as the input gives them, normals are worked out or read.
    static const NonFiniteInInput none;
    const FieldCheck passed{input, true};
    // none holds no patterns, so computed accepts only finite values. Normals of an imported mesh
    // must therefore be finite even if the input held NaNs.
    const FieldCheck computed{none, true};
    checkArray(mesh.vertices, mesh.vertexCount, passed);
    checkArray(mesh.uvs, mesh.uvCount, passed);
    checkArray(mesh.normals, mesh.normalCount, imported ? computed : passed);
    checkArray(mesh.vnvl, mesh.vnvlCount, passed);
    // A scene descriptor may carry only some of the three line blocks: the count is that of the
    // blocks present, and an absent one leaves its array null.
    REQUIRE(imported || mesh.lineCount == 0 || mesh.lncl || mesh.lnfl || mesh.lnmt);
    // An absent block is checked with count 0, which matches its null array.
    checkArray(mesh.lncl, mesh.lncl ? mesh.lineCount : 0, passed);
    checkArray(mesh.lnfl, mesh.lnfl ? mesh.lineCount : 0, passed);
    checkArray(mesh.lnmt, mesh.lnmt ? mesh.lineCount : 0, passed);
    // An imported mesh with lines must carry all three line blocks.
    REQUIRE(!imported || mesh.lineCount == 0 || (mesh.lncl && mesh.lnfl && mesh.lnmt));
    REQUIRE(mesh.faceCount >= 0);
    REQUIRE(mesh.faceCount == 0 || mesh.faces);

    for (int32_t f = 0; f < mesh.faceCount; ++f) {
        const Face3D& face = mesh.faces[f];
        REQUIRE(face.cornerCount >= 0);
        // The Carried rule skips the material and corner index ranges. Only pointers, counts and
        // the auxiliary values are checked.
        if (rule != CornerRule::Carried)
            REQUIRE(face.materialIndex >= 0 && face.materialIndex < materialCount);
        if (face.cornerCount == 0)
            continue;
        // Only a face with corners needs its index arrays. The auxiliary array is required only
        // when the mesh is not imported.
        REQUIRE(face.vertexIndices && face.normalIndices && face.uvIndices);
        REQUIRE(imported || face.auxIndices);
        for (int32_t c = 0; c < face.cornerCount; ++c) {
            const int32_t vertex = face.vertexIndices[c], normal = face.normalIndices[c],
                          uv = face.uvIndices[c];
            if (!imported)
                passed(face.auxIndices[c]);
            if (rule == CornerRule::Carried)
                continue;
            REQUIRE(inRange(vertex, mesh.vertexCount, false));
            // A vertex index must always fall inside the vertices. Normal index 0 is allowed with
            // no normals unless the mesh is imported. UV index 0 is allowed whenever there are no
            // UVs.
            REQUIRE(inRange(normal, mesh.normalCount, !imported));
            REQUIRE(inRange(uv, mesh.uvCount, true));
        }
    }
}

template <class Record>
static int32_t countOf(const Record* head)
{
    // Counts the nodes by following next until null. An empty list gives 0, so any face then fails
    // the material index check unless the rule is Carried.
    int32_t count = 0;
    for (; head; head = head->next)
        ++count;
    return count;
}

static void checkTracks(const KeyTrack3D* track, const FieldCheck& check)
{
    for (; track; track = track->next) {
        checkFields(*track, check);
        // keyCount is checked as a field first, then bounds the key loop. Each key frame is
        // checked with the same rule as its track.
        REQUIRE(track->keyCount >= 0);
        REQUIRE(track->keyCount == 0 || track->keys);
        for (int32_t k = 0; k < track->keyCount; ++k)
            checkFields(track->keys[k], check);
    }
}

void checkScene(const Scene3D* scene, CornerRule rule, const NonFiniteInInput& input)
{
    // Imported records other than the meshes' arrays are worked out from the file's numbers; only
    // their names are checked.
    const FieldCheck check{input, rule != CornerRule::Imported};
    checkFields(*scene, check);
    for (const Light3D* light = scene->lights; light; light = light->next)
        checkFields(*light, check);
    for (const Camera3D* camera = scene->cameras; camera; camera = camera->next)
        checkFields(*camera, check);
    for (const Material3D* material = scene->materials; material; material = material->next) {
        checkFields(*material, check);
        // Each map slot is checked, used or not.
        for (const MaterialMap3D& map : material->maps)
            checkFields(map, check);
    }
    for (const Instance3D* instance = scene->instances; instance; instance = instance->next) {
        checkFields(*instance, check);
        for (KeyTrack3D* Instance3D::*list : kTrackLists)
            checkTracks(instance->*list, check);
    }
    // Material indices in faces are checked against the length of the material list. With 2
    // materials, only 0 and 1 pass.
    const int32_t materialCount = countOf(scene->materials);
    for (const Mesh3D* mesh = scene->meshes; mesh; mesh = mesh->next)
        checkMesh(*mesh, materialCount, rule, input);
}

// A UTF-16 text read up to its terminator, within `size` units when that is known.
static void checkText(const char16_t* text, size_t size = SIZE_MAX)
{
    // A null text counts as absent and passes.
    if (!text)
        return;
    size_t length = 0;
    while (length < size && text[length] != 0)
        ++length;
    // length reaches size only if no terminator was found in time. With size 4 and the units
    // "abcd" and no zero, length is 4 and the check fails. The default SIZE_MAX means the text is
    // read up to its terminator with no bound.
    REQUIRE(length < size);
}

static void checkState(const State3D& state, const NonFiniteInInput& input)
{
    const FieldCheck check{input, true};
    checkFields(state, check);
    checkFields(state.cameraPosition, check);
    checkFields(state.objectPosition, check);
    checkFields(state.crossSection, check);
    // The field of view may also be infinite when a large input number times kRadiansToDegrees
    // overflows, since its unit changes on the way.
    REQUIRE(input.allows(state.fieldOfView) || input.overflowsTimes(state.fieldOfView, kRadiansToDegrees));
}

void checkLayer(const Layer3DInfo* record, const NonFiniteInInput& input)
{
    const FieldCheck check{input, true};
    checkFields(*record, check);
    checkText(record->fileName);
    // Both arrays must exist once stateCount is nonzero. Each state name is then bounded by
    // kStateNameSize units.
    REQUIRE(record->stateCount == 0 || (record->stateNames && record->states));
    for (uint32_t i = 0; i < record->stateCount; ++i) {
        checkText(record->stateNames[i], kStateNameSize);
        checkState(record->states[i], input);
    }
    REQUIRE(record->textureCount == 0 ||
            (record->textureNames && record->texturePaths && record->textureTypes && record->textureVisible));
    for (uint32_t i = 0; i < record->textureCount; ++i) {
        checkText(record->textureNames[i]);
        checkText(record->texturePaths[i]);
        // Texture types and flags go through FieldCheck only to be read.
        check(record->textureTypes[i]);
        check(record->textureVisible[i]);
    }
    checkState(record->currentState, input);
    if (record->scene)
        checkScene(record->scene, CornerRule::Carried, input);
}

// ---- Comparisons ----

namespace {

struct FieldSame {
    // Doubles are compared by their bits, so a NaN matches a NaN with identical bits, and 0.0
    // differs from -0.0.
    void operator()(double a, double b) const { REQUIRE(std::memcmp(&a, &b, sizeof a) == 0); }
    void operator()(int16_t a, int16_t b) const { REQUIRE(a == b); }
    void operator()(int32_t a, int32_t b) const { REQUIRE(a == b); }
    void operator()(bool a, bool b) const { REQUIRE(a == b); }
    template <size_t N>
    void operator()(const char (&a)[N], const char (&b)[N]) const
    {
        // strcmp compares only up to the terminator, so bytes after it in the buffer may differ.
        REQUIRE(std::strcmp(a, b) == 0);
    }
    template <size_t N>
    void operator()(const double (&a)[N], const double (&b)[N]) const
    {
        REQUIRE(std::memcmp(a, b, sizeof a) == 0);
    }
};

}  // namespace

template <class Record>
static void sameFields(const Record& a, const Record& b)
{
    fieldsOf(&a, [&](auto member) { FieldSame()(a.*member, b.*member); });
}

// Two lists of the same length whose records `same` finds equal.
template <class Record, class Same>
static void sameLists(const Record* a, const Record* b, Same same)
{
    // Walks both lists in step. The check after the loop requires them to end together, so the
    // lengths match.
    for (; a && b; a = a->next, b = b->next)
        same(*a, *b);
    REQUIRE(!a && !b);
}

template <class Element>
static void sameArrays(const Element* a, const Element* b, int32_t count)
{
    // A zero count skips memcmp, so null arrays are accepted. Otherwise the elements are compared
    // as raw bytes.
    REQUIRE(count == 0 || std::memcmp(a, b, size_t(count) * sizeof(Element)) == 0);
}

static void sameMesh(const Mesh3D& a, const Mesh3D& b)
{
    sameFields(a, b);
    // Counts are compared before the arrays, so a's counts bound the reads of both meshes.
    REQUIRE(a.vertexCount == b.vertexCount && a.uvCount == b.uvCount && a.normalCount == b.normalCount);
    REQUIRE(a.vnvlCount == b.vnvlCount && a.lineCount == b.lineCount && a.faceCount == b.faceCount);
    sameArrays(a.vertices, b.vertices, a.vertexCount);
    sameArrays(a.uvs, b.uvs, a.uvCount);
    sameArrays(a.normals, b.normals, a.normalCount);
    sameArrays(a.vnvl, b.vnvl, a.vnvlCount);
    sameArrays(a.lncl, b.lncl, a.lineCount);
    sameArrays(a.lnfl, b.lnfl, a.lineCount);
    sameArrays(a.lnmt, b.lnmt, a.lineCount);
    for (int32_t f = 0; f < a.faceCount; ++f) {
        const Face3D &fa = a.faces[f], &fb = b.faces[f];
        // Corner counts match here, so fa.cornerCount bounds both faces' index arrays below.
        REQUIRE(fa.cornerCount == fb.cornerCount && fa.tag0 == fb.tag0 && fa.tag1 == fb.tag1);
        // The spare word carries nothing and is sent as 0.
        REQUIRE(fa.materialIndex == fb.materialIndex);
        sameArrays(fa.vertexIndices, fb.vertexIndices, fa.cornerCount);
        sameArrays(fa.normalIndices, fb.normalIndices, fa.cornerCount);
        sameArrays(fa.uvIndices, fb.uvIndices, fa.cornerCount);
        sameArrays(fa.auxIndices, fb.auxIndices, fa.cornerCount);
    }
}

static void sameTrack(const KeyTrack3D& a, const KeyTrack3D& b)
{
    sameFields(a, b);
    // sameFields has already required equal keyCount, so reading b's keys up to a.keyCount stays
    // within b.
    for (int32_t k = 0; k < a.keyCount; ++k)
        sameFields(a.keys[k], b.keys[k]);
}

void requireSameScene(const Scene3D* a, const Scene3D* b)
{
    REQUIRE(a && b);
    sameFields(*a, *b);
    // Instantiates sameFields for the record type so it can be passed as the comparison.
    sameLists(a->lights, b->lights, sameFields<Light3D>);
    sameLists(a->cameras, b->cameras, sameFields<Camera3D>);
    sameLists(a->meshes, b->meshes, sameMesh);
    sameLists(a->materials, b->materials, [](const Material3D& ma, const Material3D& mb) {
        sameFields(ma, mb);
        for (int k = 0; k < kMapSlotCount; ++k)
            sameFields(ma.maps[k], mb.maps[k]);
    });
    sameLists(a->instances, b->instances, [](const Instance3D& ia, const Instance3D& ib) {
        sameFields(ia, ib);
        for (KeyTrack3D* Instance3D::*list : kTrackLists)
            sameLists(ia.*list, ib.*list, sameTrack);
    });
}

static bool sameText(const char16_t* a, const char16_t* b)
{
    // A null text is treated as empty, so null and an empty text compare equal.
    a = a ? a : u"";
    b = b ? b : u"";
    // Advances while both share a unit, stopping at a's terminator or the first difference. The
    // final comparison then decides the result.
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Degrees to radians and back: equal up to the rounding of the two multiplications.
static bool sameAngle(double a, double b)
{
    // NaN matches only NaN, with any payload, unlike the bitwise FieldSame.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (a == b)
        return true;
    const double larger = std::fmax(std::fabs(a), std::fabs(b));
    // Near the largest double the way back may round to infinity.
    if (std::isinf(larger))
        return std::fmin(std::fabs(a), std::fabs(b)) > 1e307;
    // Uses a relative tolerance of 1e-14 of the larger magnitude, plus an absolute floor of 1e-300
    // for tiny values. For example, 1.0 and 1.0 + 1e-15 differ by 1e-15, which is within 1e-14, so
    // they match.
    return std::fabs(a - b) <= larger * 1e-14 || std::fabs(a - b) < 1e-300;
}

static void sameState(const State3D& a, const State3D& b)
{
    // fieldOfView is not in State3D's field list, so it is compared only by sameAngle below.
    sameFields(a, b);
    sameFields(a.cameraPosition, b.cameraPosition);
    sameFields(a.objectPosition, b.objectPosition);
    sameFields(a.crossSection, b.crossSection);
    REQUIRE(sameAngle(a.fieldOfView, b.fieldOfView));
}

void requireSameLayer(const Layer3DInfo* a, const Layer3DInfo* b)
{
    sameFields(*a, *b);
    REQUIRE(sameText(a->fileName, b->fileName));
    // Equal counts let a's count bound the loop over both records' arrays.
    REQUIRE(a->stateCount == b->stateCount);
    for (uint32_t i = 0; i < a->stateCount; ++i) {
        REQUIRE(sameText(a->stateNames[i], b->stateNames[i]));
        sameState(a->states[i], b->states[i]);
    }
    REQUIRE(a->textureCount == b->textureCount);
    for (uint32_t i = 0; i < a->textureCount; ++i) {
        REQUIRE(sameText(a->textureNames[i], b->textureNames[i]));
        REQUIRE(sameText(a->texturePaths[i], b->texturePaths[i]));
        REQUIRE(a->textureTypes[i] == b->textureTypes[i]);
        REQUIRE(a->textureVisible[i] == b->textureVisible[i]);
    }
    sameState(a->currentState, b->currentState);
    // Both layers must have a scene or both must lack one, before the scenes are compared.
    REQUIRE(!a->scene == !b->scene);
    if (a->scene)
        requireSameScene(a->scene, b->scene);
}
