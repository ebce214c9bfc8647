/*
 * Builds the host's scene descriptor from a Scene3D. ObjectWriter puts keyed values into one
 * descriptor and ListWriter appends to one list, and each nests the other through fill callbacks.
 * Both skip every write after the first failed put, so a caller checks ok() once at the end.
 * Per-record writers map each light, camera, mesh, material and instance to a keyed object.
 * writeScene walks the scene's linked lists into top-level lists, flattens the top descriptor into
 * a host handle and frees it. A descriptor or list the host does not take is freed where it was
 * made, and with release set each mesh array is freed as soon as it is written.
 */
#include "scene/SceneDescriptor.h"

#include "scene/FreeScene.h"
#include "scene/Scene3D.h"

#include <cstdint>
#include <cstring>

namespace {

// Both host suites travel together so that every nested writer, whichever kind it is, can make
// descriptors and lists.
struct Suites {
    const HostDescriptorSuite* descriptors;
    const HostListSuite* lists;
};

class ListWriter;

// Puts values into one descriptor in call order. After the first failure the remaining puts
// are skipped and the writer reports the failure.
class ObjectWriter {
public:
    // The writer does not own the target; whoever made the descriptor frees it or hands it over.
    ObjectWriter(const Suites& suites, DescriptorRef target) : suites_(suites), target_(target) {}

    bool ok() const { return ok_; }
    // Once false the flag stays false; fail() lets a helper record an error that no suite call
    // reported.
    void fail() { ok_ = false; }

    // The key is exactly four characters plus terminator, turned into a code by fourCC; a put
    // counts as done only when the suite returns 0.
    void integer(const char (&key)[5], int32_t value)
    {
        if (ok_)
            ok_ = suites_.descriptors->putInteger(target_, fourCC(key), value) == 0;
    }
    void number(const char (&key)[5], double value)
    {
        if (ok_)
            ok_ = suites_.descriptors->putFloat(target_, fourCC(key), value) == 0;
    }
    void boolean(const char (&key)[5], bool value)
    {
        if (ok_)
            ok_ = suites_.descriptors->putBoolean(target_, fourCC(key), value ? 1 : 0) == 0;
    }
    // Text from a fixed buffer of `size` bytes; a buffer without terminator is sent cut.
    void text(const char (&key)[5], const char* buffer, size_t size);
    // `count` elements of `elementSize` bytes, written only when the count is not 0.
    void block(const char (&key)[5], int32_t count, const void* elements, size_t elementSize);
    void data(const char (&key)[5], size_t length, const void* bytes);
    // A list made and filled by `fill(ListWriter&)`, then put under `key`.
    template <class Fill>
    void list(const char (&key)[5], Fill fill);
    // Puts 16 doubles, in array order, as a float list under 'Mtrx'.
    void matrix(const double* values);

private:
    Suites suites_;
    DescriptorRef target_;
    bool ok_ = true;
};

// Appends elements to one list in call order, with the same failure rule.
class ListWriter {
public:
    // Like ObjectWriter, it does not own its target list.
    ListWriter(const Suites& suites, ListRef target) : suites_(suites), target_(target) {}

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    void number(double value)
    {
        if (ok_)
            ok_ = suites_.lists->putFloat(target_, value) == 0;
    }
    // A descriptor made and filled by `fill(ObjectWriter&)`, then appended with `classKey`.
    template <class Fill>
    void object(const char (&classKey)[5], Fill fill);
    // Appends a descriptor made elsewhere; it is freed when the list does not take it.
    void adopt(const char (&classKey)[5], DescriptorRef object);

private:
    Suites suites_;
    ListRef target_;
    bool ok_ = true;
};

void ObjectWriter::text(const char (&key)[5], const char* buffer, size_t size)
{
    if (!ok_)
        return;
    // A terminator within the first size bytes means the string already ends inside the buffer, so
    // it is sent without copying.
    if (std::memchr(buffer, 0, size)) {
        ok_ = suites_.descriptors->putString(target_, fourCC(key), buffer) == 0;
        return;
    }
    // Otherwise at most kPathSize - 1 bytes are copied and terminated: a 40-byte name without
    // terminator goes out as 39 characters.
    char bounded[kPathSize];
    size_t length = (size < sizeof bounded ? size : sizeof bounded) - 1;
    std::memcpy(bounded, buffer, length);
    bounded[length] = '\0';
    ok_ = suites_.descriptors->putString(target_, fourCC(key), bounded) == 0;
}

void ObjectWriter::data(const char (&key)[5], size_t length, const void* bytes)
{
    if (!ok_)
        return;
    // The suite takes a 32-bit length, so anything above INT32_MAX fails the writer instead of
    // being truncated.
    if (length > size_t(INT32_MAX)) {
        ok_ = false;
        return;
    }
    ok_ = suites_.descriptors->putData(target_, fourCC(key), int32_t(length), bytes) == 0;
}

void ObjectWriter::block(const char (&key)[5], int32_t count, const void* elements, size_t elementSize)
{
    // A count of 0 writes no key at all and is not a failure, so a reader later finds the key
    // absent.
    if (!ok_ || count == 0)
        return;
    // Negative counts, a missing array and byte totals above INT32_MAX fail; the total is checked
    // by division so it cannot wrap: with 24-byte elements the largest count accepted is 89478485.
    if (count < 0 || !elements || size_t(count) > size_t(INT32_MAX) / elementSize) {
        ok_ = false;
        return;
    }
    data(key, size_t(count) * elementSize, elements);
}

template <class Fill>
void ObjectWriter::list(const char (&key)[5], Fill fill)
{
    if (!ok_)
        return;
    ListRef made = 0;
    // A list the suite reports as made but null is treated as a failure as well.
    if (suites_.lists->make(&made) != 0 || !made) {
        ok_ = false;
        return;
    }
    ListWriter writer(suites_, made);
    fill(writer);
    // When filling failed or the descriptor refused the list, the list is still this writer's and
    // is freed here; after a successful put it is not freed again.
    if (!writer.ok() || suites_.descriptors->putList(target_, fourCC(key), made) != 0) {
        suites_.lists->free(made);
        ok_ = false;
    }
}

void ObjectWriter::matrix(const double* values)
{
    // The lambda copies only the pointer, so values must point at 16 doubles for as long as the
    // fill runs.
    list("Mtrx", [values](ListWriter& elements) {
        for (int i = 0; i < 16; ++i)
            elements.number(values[i]);
    });
}

template <class Fill>
void ListWriter::object(const char (&classKey)[5], Fill fill)
{
    if (!ok_)
        return;
    DescriptorRef made = 0;
    if (suites_.descriptors->make(&made) != 0 || !made) {
        ok_ = false;
        return;
    }
    ObjectWriter writer(suites_, made);
    fill(writer);
    // A descriptor whose filling failed is freed and never appended.
    if (!writer.ok()) {
        suites_.descriptors->free(made);
        ok_ = false;
        return;
    }
    // Ownership then passes through adopt, which frees the descriptor if the list refuses it.
    adopt(classKey, made);
}

void ListWriter::adopt(const char (&classKey)[5], DescriptorRef object)
{
    // Even a writer that has already failed frees the object, so a caller handing a descriptor
    // over never frees it itself.
    if (ok_ && suites_.lists->putObject(target_, fourCC(classKey), object) == 0)
        return;
    suites_.descriptors->free(object);
    ok_ = false;
}

}  // namespace

// No checks are needed between the puts, since each is skipped once an earlier one failed; the put
// order is the order values enter the descriptor.
static void writeLight(ObjectWriter& out, const Light3D& light)
{
    out.text("Nm  ", light.name, kNameSize);
    out.number("X   ", light.x);
    out.number("Y   ", light.y);
    out.number("Z   ", light.z);
    out.number("tarx", light.targetX);
    out.number("tary", light.targetY);
    out.number("tarz", light.targetZ);
    out.number("Rd  ", light.red);
    out.number("Grn ", light.green);
    out.number("Bl  ", light.blue);
    out.number("hots", light.hotspot);
    out.number("FlOf", light.falloff);
    out.integer("shdw", light.shadow);
    out.boolean("attn", light.attenuate);
    out.integer("attt", light.attenuationType);
    out.number("atta", light.attenuationA);
    out.number("attb", light.attenuationB);
    out.number("attc", light.attenuationC);
    out.number("orad", light.outerRadius);
    out.number("irad", light.innerRadius);
    out.number("mult", light.multiplier);
    out.integer("Type", light.type);
}

static void writeCamera(ObjectWriter& out, const Camera3D& camera)
{
    out.text("Nm  ", camera.name, kNameSize);
    out.number("X   ", camera.x);
    out.number("Y   ", camera.y);
    out.number("Z   ", camera.z);
    out.number("tarx", camera.targetX);
    out.number("tary", camera.targetY);
    out.number("tarz", camera.targetZ);
    out.number("bank", camera.bank);
    out.number("Lns ", camera.lens);
    out.boolean("orth", camera.orthographic);
    out.number("aspr", camera.aspectRatio);
    out.number("zmfc", camera.zoomFactor);
}

// Words of one 'facl' element: the face's nine fields with its addresses (and the spare word,
// which no builder sets) written as 0, since they mean nothing outside this process.
static const int kFaceWords = 9;

// Writes 'facl' with nine words per face, then 'faci' with four index words per corner. A mesh
// with no corners in total fails the writer.
static void writeFaces(ObjectWriter& out, Mesh3D& mesh, bool release)
{
    if (!out.ok())
        return;
    // Refuses a negative count, a null face array for a positive count, and counts whose 36-byte
    // elements would pass INT32_MAX bytes, that is more than 59652323 faces.
    if (mesh.faceCount < 0 || (mesh.faceCount > 0 && !mesh.faces) ||
        size_t(mesh.faceCount) > size_t(INT32_MAX) / (kFaceWords * sizeof(int32_t))) {
        out.fail();
        return;
    }
    if (mesh.faceCount > 0) {
        int32_t* words =
            static_cast<int32_t*>(checkedAllocArray(size_t(mesh.faceCount) * kFaceWords, sizeof(int32_t)));
        if (!words) {
            out.fail();
            return;
        }
        for (int32_t f = 0; f < mesh.faceCount; ++f) {
            const Face3D& face = mesh.faces[f];
            // Word 0 is the corner count and words 2 to 4 the two tags and the material index;
            // words 1 and 5 to 8 are always 0.
            int32_t element[kFaceWords] = {
                face.cornerCount, 0, face.tag0, face.tag1, face.materialIndex, 0, 0, 0, 0};
            std::memcpy(words + size_t(f) * kFaceWords, element, sizeof element);
        }
        out.data("facl", size_t(mesh.faceCount) * kFaceWords * sizeof(int32_t), words);
        freeBlock(words);
    }

    // The corner indices: vertex, normal, UV and auxiliary index per corner, face by face.
    size_t corners = 0;
    // Every face is checked before any index is copied, so the copy loop below can read all four
    // arrays of each corner without further tests.
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
        const Face3D& face = mesh.faces[f];
        if (face.cornerCount < 0 || (face.cornerCount > 0 && (!face.vertexIndices || !face.normalIndices ||
                                                              !face.uvIndices || !face.auxIndices))) {
            out.fail();
            return;
        }
        corners += size_t(face.cornerCount);
    }
    // Each corner takes 16 bytes. Zero corners, including a mesh with no faces, fails the whole
    // scene. Example: a triangle and a quad give 7 corners, 28 words, 112 bytes.
    if (corners == 0 || corners > size_t(INT32_MAX) / 16) {
        out.fail();
        return;
    }
    int32_t* indices = static_cast<int32_t*>(checkedAllocArray(corners * 4, sizeof(int32_t)));
    if (!indices) {
        out.fail();
        return;
    }
    int32_t* at = indices;
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
        const Face3D& face = mesh.faces[f];
        for (int32_t c = 0; c < face.cornerCount; ++c) {
            *at++ = face.vertexIndices[c];
            *at++ = face.normalIndices[c];
            *at++ = face.uvIndices[c];
            *at++ = face.auxIndices[c];
        }
    }
    // The faces can go here because the put below reads only the buffer the indices were copied
    // into.
    if (release)
        freeMeshFaces(&mesh);
    out.data("faci", corners * 16, indices);
    freeBlock(indices);
}

// Puts a mesh array as a block; with `release`, then frees it and leaves the mesh without it.
template <class Element>
static void sendArray(ObjectWriter& out, const char (&key)[5], Element*& array, int32_t& count, bool release)
{
    // The release happens even when the put failed or was skipped, so with release the mesh loses
    // the array either way, as the header promises.
    out.block(key, count, array, sizeof(Element));
    if (release) {
        freeBlock(array);
        array = nullptr;
        count = 0;
    }
}

// With `release`, each array is freed as soon as it is in the descriptor (see
// sceneToDescriptorReleasing).
static void writeMesh(ObjectWriter& out, Mesh3D& mesh, bool release)
{
    out.text("Nm  ", mesh.name, kNameSize);
    sendArray(out, "verl", mesh.vertices, mesh.vertexCount, release);
    sendArray(out, "nrml", mesh.normals, mesh.normalCount, release);
    // The three line blocks share their count.
    out.block("lncl", mesh.lineCount, mesh.lncl, sizeof(Vector3D));
    out.block("lnfl", mesh.lineCount, mesh.lnfl, sizeof(Vector3D));
    sendArray(out, "lnmt", mesh.lnmt, mesh.lineCount, release);
    if (release) {
        freeBlock(mesh.lncl);
        freeBlock(mesh.lnfl);
        mesh.lncl = mesh.lnfl = nullptr;
    }
    sendArray(out, "vnvl", mesh.vnvl, mesh.vnvlCount, release);
    sendArray(out, "uvl ", mesh.uvs, mesh.uvCount, release);
    writeFaces(out, mesh, release);
    out.matrix(mesh.matrix);
    out.integer("flag", mesh.flag);
    out.integer("hidn", mesh.hidden);
    out.integer("shdw", mesh.shadow);
    out.boolean("hmat", mesh.hmat);
    out.boolean("hsmt", mesh.hsmt);
}

static void writeMap(ObjectWriter& out, const MaterialMap3D& map, int32_t kind)
{
    out.integer("Type", kind);
    out.text("Nm  ", map.path, kPathSize);
    out.number("srgh", map.strength);
    out.number("uscl", map.uScale);
    out.number("vscl", map.vScale);
    out.number("uoff", map.uOffset);
    out.number("voff", map.vOffset);
    out.number("Angl", map.angle);
    out.integer("flag", map.flag);
    out.boolean("msty", map.msty);
}

static void writeMaterial(ObjectWriter& out, const Material3D& material)
{
    out.text("Nm  ", material.name, kNameSize);
    out.number("ared", material.ambientRed);
    out.number("agrn", material.ambientGreen);
    out.number("ablu", material.ambientBlue);
    out.number("dred", material.diffuseRed);
    out.number("dgrn", material.diffuseGreen);
    out.number("dblu", material.diffuseBlue);
    out.number("sred", material.specularRed);
    out.number("sgrn", material.specularGreen);
    out.number("sblu", material.specularBlue);
    out.number("ered", material.emissiveRed);
    out.number("egrn", material.emissiveGreen);
    out.number("eblu", material.emissiveBlue);
    out.number("shin", material.shininess);
    out.number("shi2", material.shininess2);
    out.number("Trns", material.transparency);
    out.number("refl", material.reflection);
    out.integer("self", material.selfIllumination);
    out.integer("shad", material.shading);
    out.boolean("twos", material.twoSided);
    out.boolean("wire", material.wireframe);
    out.boolean("decl", material.decal);
    out.number("wfsz", material.wireframeSize);
    // Writes one 'mapo' per slot, its 'Type' set to the slot index k; after a failed slot the
    // remaining object() calls are skipped.
    out.list("mapl", [&material](ListWriter& maps) {
        for (int32_t k = 0; k < kMapSlotCount; ++k)
            maps.object("mapo", [&](ObjectWriter& map) { writeMap(map, material.maps[k], k); });
    });
}

// A track list of an instance, written only when it holds a track.
static void writeTracks(ObjectWriter& out, const Suites& suites, const char (&key)[5],
                        const char (&classKey)[5], KeyTrack3D* tracks)
{
    // A null head writes no key at all rather than an empty list.
    if (!tracks)
        return;
    out.list(key, [&](ListWriter& list) {
        // list.ok() ends the walk at the first failure, so the lambda's check and the loop
        // condition both stop it.
        for (KeyTrack3D* track = tracks; track && list.ok(); track = track->next) {
            DescriptorRef made = 0;
            // trackToDescriptor frees its own descriptor when it fails, so nothing is left to free
            // here; the failed list then makes ObjectWriter::list free the list.
            if (!trackToDescriptor(suites.descriptors, suites.lists, track, &made)) {
                list.fail();
                return;
            }
            // adopt frees made if the list refuses it.
            list.adopt(classKey, made);
        }
    });
}

static void writeInstance(ObjectWriter& out, const Suites& suites, const Instance3D& instance)
{
    out.text("Nm  ", instance.name, kNameSize);
    out.text("InsN", instance.instanceName, kNameSize);
    out.integer("flgO", instance.flgO);
    out.integer("flgT", instance.flgT);
    out.integer("NoID", instance.noId);
    out.integer("PrID", instance.prId);
    out.integer("tYpE", instance.type);
    // The pivot is sent as a one-element list holding a single 'PvtO' object.
    out.list("PvLs", [&instance](ListWriter& pivots) {
        pivots.object("PvtO", [&instance](ObjectWriter& pivot) {
            pivot.number("PvtX", instance.pivotX);
            pivot.number("PvtY", instance.pivotY);
            pivot.number("PvtZ", instance.pivotZ);
        });
    });
    out.matrix(instance.matrix);
    out.boolean("PvPr", instance.pvPr);
    out.boolean("LcMt", instance.lcMt);
    out.boolean("RgBl", instance.rgBl);
    // Each track kind has its own list key and element class; kinds with no tracks write no key.
    writeTracks(out, suites, "PosL", "acPs", instance.positionTracks);
    writeTracks(out, suites, "SclL", "acSc", instance.scaleTracks);
    writeTracks(out, suites, "RotL", "acRt", instance.rotationTracks);
    writeTracks(out, suites, "FOVl", "acFV", instance.fovTracks);
    writeTracks(out, suites, "RolL", "acRl", instance.rollTracks);
    writeTracks(out, suites, "ColL", "acCl", instance.colorTracks);
    writeTracks(out, suites, "HotL", "acHt", instance.hotspotTracks);
    writeTracks(out, suites, "FalL", "acFo", instance.falloffTracks);
    writeTracks(out, suites, "HidL", "acHd", instance.hideTracks);
    writeTracks(out, suites, "MorL", "acMp", instance.morphTracks);
}

static void writeKey(ObjectWriter& out, const KeyFrame3D& key)
{
    out.number("KAfn", key.frame);
    out.integer("KAff", key.frameFlags);
    out.number("KAft", key.tension);
    out.number("KAfc", key.continuity);
    out.number("KAfb", key.bias);
    out.number("KAet", key.easeTo);
    out.number("KAef", key.easeFrom);
    out.number("KAro", key.roll);
    out.number("KAvl", key.value);
    out.number("KAvx", key.vectorX);
    out.number("KAvy", key.vectorY);
    out.number("KAvz", key.vectorZ);
    out.boolean("KAuq", key.useQuaternion);
    out.number("KAqw", key.quatW);
    out.number("KAqx", key.quatX);
    out.number("KAqy", key.quatY);
    out.number("KAqz", key.quatZ);
}

bool trackToDescriptor(const HostDescriptorSuite* descriptorSuite, const HostListSuite* listSuite,
                       KeyTrack3D* track, DescriptorRef* descriptor)
{
    // A track that claims keys but has no key array is refused before anything is made.
    if (!descriptorSuite || !listSuite || !track || !descriptor || (track->keyCount > 0 && !track->keys))
        return false;
    const Suites suites{descriptorSuite, listSuite};
    DescriptorRef made = 0;
    if (descriptorSuite->make(&made) != 0 || !made)
        return false;
    ObjectWriter out(suites, made);
    out.text("FlNn", track->name, kNameSize);
    out.integer("flag", track->flag);
    // 'KeyS' repeats the count that the 'KAFL' list holds element by element.
    out.integer("KeyS", track->keyCount);
    out.list("KAFL", [track](ListWriter& keys) {
        for (int32_t i = 0; i < track->keyCount; ++i)
            keys.object("KAFC", [&](ObjectWriter& key) { writeKey(key, track->keys[i]); });
    });
    // One check covers every put above, since each one was skipped after the first failure; the
    // half-filled descriptor is freed and the caller's location stays unwritten.
    if (!out.ok()) {
        descriptorSuite->free(made);
        return false;
    }
    *descriptor = made;
    return true;
}

static bool writeScene(const HostDescriptorSuite* descriptorSuite, const HostListSuite* listSuite,
                       Scene3D* scene, HostHandle* handle, bool release)
{
    if (!descriptorSuite || !listSuite || !scene || !handle)
        return false;
    const Suites suites{descriptorSuite, listSuite};
    DescriptorRef top = 0;
    if (descriptorSuite->make(&top) != 0 || !top)
        return false;

    ObjectWriter out(suites, top);
    // 'VrsM' and 'VrsN' are written as the constants 1 and 0.
    out.integer("VrsM", 1);
    out.integer("VrsN", 0);
    out.number("GamR", scene->ambientRed);
    out.number("GamG", scene->ambientGreen);
    out.number("GamB", scene->ambientBlue);
    out.number("Gunt", scene->units);
    out.integer("Gast", scene->animationStart);
    out.integer("Gfrm", scene->animationFrame);
    out.number("Gfps", scene->framesPerSecond);
    out.text("GRNm", scene->name, kNameSize);
    out.list("lite", [scene](ListWriter& list) {
        for (const Light3D* light = scene->lights; light && list.ok(); light = light->next)
            list.object("litc", [light](ObjectWriter& o) { writeLight(o, *light); });
    });
    out.list("caml", [scene](ListWriter& list) {
        for (const Camera3D* camera = scene->cameras; camera && list.ok(); camera = camera->next)
            list.object("camc", [camera](ObjectWriter& o) { writeCamera(o, *camera); });
    });
    // Face counts are summed in 64 bits while the meshes are written, so the 'plyc' total cannot
    // wrap before the check below.
    int64_t faceTotal = 0;
    out.list("mshl", [scene, release, &faceTotal](ListWriter& list) {
        for (Mesh3D* mesh = scene->meshes; mesh && list.ok(); mesh = mesh->next) {
            faceTotal += mesh->faceCount;
            list.object("msho", [mesh, release](ObjectWriter& o) { writeMesh(o, *mesh, release); });
        }
    });
    out.list("mtll", [scene](ListWriter& list) {
        for (const Material3D* material = scene->materials; material && list.ok(); material = material->next)
            list.object("mtlo", [material](ObjectWriter& o) { writeMaterial(o, *material); });
    });
    out.list("KeFL", [scene, &suites](ListWriter& list) {
        for (const Instance3D* instance = scene->instances; instance && list.ok(); instance = instance->next)
            list.object("KeCS",
                        [instance, &suites](ObjectWriter& o) { writeInstance(o, suites, *instance); });
    });
    // A total beyond INT32_MAX fails the writer, and the 'plyc' put after it is then skipped, so
    // the narrowed value never reaches the host.
    if (faceTotal > INT32_MAX)
        out.fail();
    out.integer("plyc", int32_t(faceTotal));

    HostHandle made = nullptr;
    // The top descriptor is flattened only if every put succeeded; ok is settled before the free
    // so the result does not depend on it.
    bool ok = out.ok() && descriptorSuite->toHandle(top, &made) == 0 && made;
    // The top descriptor is freed in every case: on success the handle holds its flattened form,
    // and on failure nothing survives.
    descriptorSuite->free(top);
    if (ok)
        *handle = made;
    return ok;
}

bool sceneToDescriptor(const HostDescriptorSuite* descriptorSuite, const HostListSuite* listSuite,
                       Scene3D* scene, HostHandle* handle)
{
    // Without release the scene keeps all of its arrays.
    return writeScene(descriptorSuite, listSuite, scene, handle, false);
}

bool sceneToDescriptorReleasing(const HostDescriptorSuite* descriptorSuite, const HostListSuite* listSuite,
                                Scene3D* scene, HostHandle* handle)
{
    return writeScene(descriptorSuite, listSuite, scene, handle, true);
}
