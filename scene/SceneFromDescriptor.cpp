/*
 * Rebuilds a new Scene3D from a host handle. The handle is turned into a top descriptor,
 * ObjectReader copies keyed values into record fields, and readRecords turns each host list into a
 * linked list of new records. HeldDescriptor and HeldList free every descriptor and list they are
 * given when they leave scope, so host objects read here are released on every path. Records are
 * linked into the scene before they are filled, so when a read fails, freeScene can free the
 * partly built scene. Absent or mistyped values leave fields as made; reading fails only on
 * running out of memory, on face data that does not fit its index block, or on a handle the host
 * cannot open.
 */
#include "scene/SceneFromDescriptor.h"

#include "scene/FreeScene.h"
#include "scene/Scene3D.h"

#include <cstring>

// Name capacities of the format: the scene's, lights', cameras' and meshes' names are read with
// 40 bytes, the other names with the whole record buffer.
static const int32_t kShortNameCapacity = 40;

namespace {

// Both suites travel together so readers and holders can reach descriptors and lists alike.
struct Suites {
    const HostDescriptorSuite* descriptors;
    const HostListSuite* lists;
};

// A descriptor obtained from the host, freed when it goes out of scope.
class HeldDescriptor {
public:
    // The ref is taken as given; 0 is allowed and never freed. Copying is deleted so each ref is
    // freed exactly once.
    HeldDescriptor(const Suites& suites, DescriptorRef ref) : suites_(suites), ref_(ref) {}
    ~HeldDescriptor()
    {
        if (ref_)
            suites_.descriptors->free(ref_);
    }
    HeldDescriptor(const HeldDescriptor&) = delete;
    HeldDescriptor& operator=(const HeldDescriptor&) = delete;

    DescriptorRef get() const { return ref_; }

private:
    Suites suites_;
    DescriptorRef ref_;
};

// A list obtained from the host, freed when it goes out of scope; its elements are read by
// position.
class HeldList {
public:
    HeldList(const Suites& suites, ListRef ref) : suites_(suites), ref_(ref) {}
    ~HeldList()
    {
        if (ref_)
            suites_.lists->free(ref_);
    }
    HeldList(const HeldList&) = delete;
    HeldList& operator=(const HeldList&) = delete;

    // False when the list was absent or could not be fetched; count() and the getters then give
    // nothing.
    bool given() const { return ref_ != 0; }

    uint32_t count() const
    {
        uint32_t n = 0;
        // A failed count reads as 0, so loops over the list simply do not run.
        if (!ref_ || suites_.lists->count(ref_, &n) != 0)
            return 0;
        return n;
    }
    // The object at `index` with its class preset to `classKey`; 0 when the list does not give it.
    DescriptorRef object(uint32_t index, const char (&classKey)[5]) const
    {
        // The class goes to the suite by address; its value afterwards is not looked at.
        DescriptorKey actualClass = fourCC(classKey);
        DescriptorRef element = 0;
        if (!ref_ || suites_.lists->getObject(ref_, index, &actualClass, &element) != 0)
            return 0;
        return element;
    }
    void number(uint32_t index, double& field) const
    {
        double value = 0;
        // A failed get leaves the field untouched.
        if (ref_ && suites_.lists->getFloat(ref_, index, &value) == 0)
            field = value;
    }

private:
    Suites suites_;
    ListRef ref_;
};

// Reads the values of one descriptor into record fields. A value that is absent, or of another
// kind, leaves its field as it was.
class ObjectReader {
public:
    // The reader does not own its source; whoever fetched it keeps and frees it.
    ObjectReader(const Suites& suites, DescriptorRef source) : suites_(suites), source_(source) {}

    const Suites& suites() const { return suites_; }
    DescriptorRef source() const { return source_; }

    bool has(const char (&key)[5]) const
    {
        uint8_t present = 0;
        // True only when the query itself succeeds and also reports the key present.
        return suites_.descriptors->hasKey(source_, fourCC(key), &present) == 0 && present != 0;
    }
    void integer(const char (&key)[5], int32_t& field) const
    {
        int32_t value = 0;
        if (suites_.descriptors->getInteger(source_, fourCC(key), &value) == 0)
            field = value;
    }
    void number(const char (&key)[5], double& field) const
    {
        double value = 0;
        if (suites_.descriptors->getFloat(source_, fourCC(key), &value) == 0)
            field = value;
    }
    void boolean(const char (&key)[5], bool& field) const
    {
        uint8_t value = 0;
        if (suites_.descriptors->getBoolean(source_, fourCC(key), &value) == 0)
            field = value != 0;
    }
    // At most `capacity` bytes, always terminated inside them.
    void text(const char (&key)[5], char* buffer, int32_t capacity) const
    {
        // The suite's result is ignored; either way the last byte is forced to 0. With capacity 40
        // at most 39 characters remain, and a failed read keeps the buffer's earlier text.
        // capacity must be at least 1.
        suites_.descriptors->getString(source_, fourCC(key), buffer, capacity);
        buffer[capacity - 1] = '\0';
    }
    // The list under `key`; not given when it is absent.
    ListRef list(const char (&key)[5]) const
    {
        ListRef value = 0;
        // A failed get gives 0, which a HeldList treats as not given.
        if (suites_.descriptors->getList(source_, fourCC(key), &value) != 0)
            return 0;
        return value;
    }
    // The length of the data block under `key`; -1 when there is none.
    int32_t dataLength(const char (&key)[5]) const
    {
        int32_t length = -1;
        // A negative length reported by the suite also counts as no block.
        if (suites_.descriptors->getDataLength(source_, fourCC(key), &length) != 0 || length < 0)
            return -1;
        return length;
    }
    bool data(const char (&key)[5], void* buffer) const
    {
        // buffer must hold at least dataLength(key) bytes.
        return suites_.descriptors->getData(source_, fourCC(key), buffer) == 0;
    }

private:
    Suites suites_;
    DescriptorRef source_;
};

}  // namespace

// Reads list `key` of `in`: one record per element the list gives, made by `make`, appended to
// `head` and then filled by `fill(ObjectReader&, Record&)`. Elements the list does not give are
// skipped. False when memory runs out.
template <class Record, class Make, class Fill>
static bool readRecords(const ObjectReader& in, const char (&key)[5], const char (&classKey)[5],
                        Record*& head, Make make, Fill fill)
{
    // An absent list key leaves head as it was and is not a failure.
    if (!in.has(key))
        return true;
    HeldList list(in.suites(), in.list(key));
    const uint32_t count = list.count();
    Record* tail = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        // The record is made before its element is fetched; when the element is missing, the
        // record is freed again with freeBlock.
        Record* record = make();
        if (!record)
            return false;
        HeldDescriptor element(in.suites(), list.object(i, classKey));
        if (!element.get()) {
            freeBlock(record);
            continue;
        }
        // Linked before filling so that a fill failing half-way leaves the record in the scene,
        // where freeScene reaches it.
        appendToList(head, tail, record);
        // The element descriptor is freed at the end of each pass by HeldDescriptor, and the list
        // is freed on return by HeldList.
        if (!fill(ObjectReader(in.suites(), element.get()), *record))
            return false;
    }
    return true;
}

static void readMatrix(const ObjectReader& in, double* matrix)
{
    // An absent 'Mtrx' or an unreadable list leaves the matrix alone; otherwise each of the 16
    // entries is read separately, so missing elements keep their old values.
    if (!in.has("Mtrx"))
        return;
    HeldList list(in.suites(), in.list("Mtrx"));
    if (!list.given())
        return;
    for (uint32_t i = 0; i < 16; ++i)
        list.number(i, matrix[i]);
}

static bool readLight(const ObjectReader& in, Light3D& light)
{
    in.text("Nm  ", light.name, kShortNameCapacity);
    in.number("X   ", light.x);
    in.number("Y   ", light.y);
    in.number("Z   ", light.z);
    in.number("tarx", light.targetX);
    in.number("tary", light.targetY);
    in.number("tarz", light.targetZ);
    in.number("Rd  ", light.red);
    in.number("Grn ", light.green);
    in.number("Bl  ", light.blue);
    in.number("hots", light.hotspot);
    in.number("FlOf", light.falloff);
    in.integer("shdw", light.shadow);
    in.boolean("attn", light.attenuate);
    in.integer("attt", light.attenuationType);
    in.number("atta", light.attenuationA);
    in.number("attb", light.attenuationB);
    in.number("attc", light.attenuationC);
    in.number("orad", light.outerRadius);
    in.number("irad", light.innerRadius);
    in.number("mult", light.multiplier);
    in.integer("Type", light.type);
    // Always true; the bool result only matches what readRecords expects of a fill.
    return true;
}

static bool readCamera(const ObjectReader& in, Camera3D& camera)
{
    in.text("Nm  ", camera.name, kShortNameCapacity);
    in.number("X   ", camera.x);
    in.number("Y   ", camera.y);
    in.number("Z   ", camera.z);
    in.number("tarx", camera.targetX);
    in.number("tary", camera.targetY);
    in.number("tarz", camera.targetZ);
    in.number("bank", camera.bank);
    in.number("Lns ", camera.lens);
    in.boolean("orth", camera.orthographic);
    in.number("aspr", camera.aspectRatio);
    in.number("zmfc", camera.zoomFactor);
    return true;
}

// A raw block of whole elements into a new array; the array holds the whole block, so a
// remainder shorter than an element is copied but not counted. A block that is absent, empty,
// not data, or that cannot be read gives no array and a count of 0 (`present` tells whether it
// was there). False when memory runs out.
template <class Element>
static bool readBlock(const ObjectReader& in, const char (&key)[5], Element*& array, int32_t& count,
                      bool* present = nullptr)
{
    // present becomes true as soon as the key exists, even when its data turns out unusable.
    if (present)
        *present = false;
    if (!in.has(key))
        return true;
    if (present)
        *present = true;
    // count is reset only when the key exists, so an absent key keeps the record's count.
    count = 0;
    const int32_t length = in.dataLength(key);
    // A length of -1 (no data) or one shorter than an element gives no array. Example: 100 bytes
    // of 12-byte elements allocate all 100 bytes and give a count of 8.
    if (length < int32_t(sizeof(Element)))
        return true;
    void* block = checkedAlloc(size_t(length));
    if (!block)
        return false;
    // An unreadable block is not a failure; the buffer is freed and count stays 0.
    if (!in.data(key, block)) {
        freeBlock(block);
        return true;
    }
    array = static_cast<Element*>(block);
    count = length / int32_t(sizeof(Element));
    return true;
}

// The three line arrays share one count: the smallest among the blocks present.
static bool readLines(const ObjectReader& in, Mesh3D& mesh)
{
    int32_t counts[3] = {0, 0, 0};
    bool present[3] = {false, false, false};
    if (!readBlock(in, "lncl", mesh.lncl, counts[0], &present[0]) ||
        !readBlock(in, "lnfl", mesh.lnfl, counts[1], &present[1]) ||
        !readBlock(in, "lnmt", mesh.lnmt, counts[2], &present[2]))
        return false;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (!present[i])
            continue;
        // The first present block sets the count and later ones can only lower it: lncl of 10,
        // lnfl of 8 and no lnmt give 8. With none present, lineCount keeps its value.
        mesh.lineCount = any ? (counts[i] < mesh.lineCount ? counts[i] : mesh.lineCount) : counts[i];
        any = true;
    }
    return true;
}

// A 'facl' element: nine little-endian 32-bit words, the index-array addresses among them.
static const int32_t kFaceElementSize = 36;

// The faces of 'facl', their index arrays null for now; a list that cannot be read gives no
// faces. The faces are the mesh's as soon as they exist, so a scene released half-way frees
// only what was made. False when memory runs out.
static bool readFaceList(const ObjectReader& in, Mesh3D& mesh)
{
    const int32_t length = in.dataLength("facl");
    // Bytes past whole elements are dropped: 80 bytes give 2 faces and 8 unused bytes; a missing
    // block (-1) gives none.
    const int32_t faceCount = length > 0 ? length / kFaceElementSize : 0;
    if (faceCount == 0)
        return true;
    int32_t* words = static_cast<int32_t*>(checkedAlloc(size_t(length)));
    if (!words)
        return false;
    // An unreadable block leaves the mesh without faces and is not a failure.
    if (!in.data("facl", words)) {
        freeBlock(words);
        return true;
    }
    mesh.faces = static_cast<Face3D*>(checkedAllocArray(size_t(faceCount), sizeof(Face3D)));
    if (!mesh.faces) {
        freeBlock(words);
        return false;
    }
    // faceCount is set as soon as the array exists, so freeScene sees every face even if a later
    // step fails.
    mesh.faceCount = faceCount;
    for (int32_t f = 0; f < faceCount; ++f) {
        const int32_t* w = words + size_t(f) * 9;
        Face3D& face = mesh.faces[f];
        // Zeroing leaves every index array null until readFaces fills it; words 1 and 5 to 7 are
        // never read.
        std::memset(&face, 0, sizeof face);
        face.cornerCount = w[0];
        face.tag0 = w[2];
        face.tag1 = w[3];
        face.materialIndex = w[4];
        face.spare = w[8];
    }
    freeBlock(words);
    return true;
}

// The faces of 'facl' with their corner indices rebuilt from 'faci' (four integers per corner:
// vertex, normal, UV, auxiliary).
static bool readFaces(const ObjectReader& in, Mesh3D& mesh)
{
    if (!in.has("facl"))
        return true;
    if (!readFaceList(in, mesh))
        return false;

    // Every corner takes four integers of 'faci'; a face list asking for more is refused.
    int64_t corners = 0;
    for (int32_t f = 0; f < mesh.faceCount; ++f) {
        // A negative corner count fails the read; the faces already made stay with the mesh.
        if (mesh.faces[f].cornerCount < 0)
            return false;
        corners += mesh.faces[f].cornerCount;
    }
    const int32_t indexLength = in.dataLength("faci");
    // indexCount counts whole four-byte integers; an absent 'faci' gives 0. 64-bit arithmetic
    // keeps corners * 4 from wrapping. Example: a triangle and a quad need 28 integers, so a
    // 'faci' of 100 bytes (25 integers) is refused.
    const int64_t indexCount = indexLength > 0 ? indexLength / 4 : 0;
    if (corners * 4 > indexCount)
        return false;

    int32_t* indices = nullptr;
    // With no corners nothing is read from 'faci'; with corners, an unreadable block fails the
    // read, unlike the other mesh blocks.
    if (corners > 0) {
        indices = static_cast<int32_t*>(checkedAlloc(size_t(indexLength)));
        if (!indices)
            return false;
        if (!in.data("faci", indices)) {
            freeBlock(indices);
            return false;
        }
    }
    const int32_t* next = indices;
    bool ok = true;
    // The check above keeps next within the integers read, since the faces consume exactly corners
    // * 4 of them in order.
    for (int32_t f = 0; f < mesh.faceCount && ok; ++f) {
        Face3D& face = mesh.faces[f];
        const size_t n = size_t(face.cornerCount);
        int32_t** arrays[] = {&face.vertexIndices, &face.normalIndices, &face.uvIndices, &face.auxIndices};
        // Each array is stored in the face as soon as it is allocated, so after a failure the ones
        // made so far stay with the face.
        for (int32_t** array : arrays) {
            *array = static_cast<int32_t*>(checkedAllocArray(n, sizeof(int32_t)));
            if (!*array) {
                ok = false;
                break;
            }
        }
        // The corner loop runs only when all four arrays exist; after a failure the outer loop
        // stops too.
        for (size_t c = 0; c < n && ok; ++c) {
            face.vertexIndices[c] = *next++;
            face.normalIndices[c] = *next++;
            face.uvIndices[c] = *next++;
            face.auxIndices[c] = *next++;
        }
    }
    freeBlock(indices);
    return ok;
}

static bool readMesh(const ObjectReader& in, Mesh3D& mesh)
{
    in.text("Nm  ", mesh.name, kShortNameCapacity);
    // Reading stops at the first false; arrays already read stay in the mesh, which readRecords
    // has already linked into the scene.
    if (!readBlock(in, "verl", mesh.vertices, mesh.vertexCount) ||
        !readBlock(in, "nrml", mesh.normals, mesh.normalCount) || !readLines(in, mesh) ||
        !readBlock(in, "vnvl", mesh.vnvl, mesh.vnvlCount) || !readBlock(in, "uvl ", mesh.uvs, mesh.uvCount) ||
        !readFaces(in, mesh))
        return false;
    readMatrix(in, mesh.matrix);
    in.integer("flag", mesh.flag);
    in.integer("hidn", mesh.hidden);
    in.integer("shdw", mesh.shadow);
    in.boolean("hmat", mesh.hmat);
    in.boolean("hsmt", mesh.hsmt);
    return true;
}

static void readMap(const ObjectReader& in, MaterialMap3D& map)
{
    in.text("Nm  ", map.path, int32_t(kPathSize));
    in.number("srgh", map.strength);
    in.number("uscl", map.uScale);
    in.number("vscl", map.vScale);
    in.number("uoff", map.uOffset);
    in.number("voff", map.vOffset);
    in.number("Angl", map.angle);
    in.integer("flag", map.flag);
    in.boolean("msty", map.msty);
}

static bool readMaterial(const ObjectReader& in, Material3D& material)
{
    in.text("Nm  ", material.name, int32_t(kNameSize));
    in.number("ared", material.ambientRed);
    in.number("agrn", material.ambientGreen);
    in.number("ablu", material.ambientBlue);
    in.number("dred", material.diffuseRed);
    in.number("dgrn", material.diffuseGreen);
    in.number("dblu", material.diffuseBlue);
    in.number("sred", material.specularRed);
    in.number("sgrn", material.specularGreen);
    in.number("sblu", material.specularBlue);
    in.number("ered", material.emissiveRed);
    in.number("egrn", material.emissiveGreen);
    in.number("eblu", material.emissiveBlue);
    in.number("shin", material.shininess);
    in.number("shi2", material.shininess2);
    in.number("Trns", material.transparency);
    in.number("refl", material.reflection);
    in.integer("self", material.selfIllumination);
    in.integer("shad", material.shading);
    in.boolean("twos", material.twoSided);
    in.boolean("wire", material.wireframe);
    in.boolean("decl", material.decal);
    in.number("wfsz", material.wireframeSize);

    // The element's position decides the slot; its 'Type' is not consulted.
    HeldList maps(in.suites(), in.list("mapl"));
    // At most kMapSlotCount elements are read; an absent list or a missing element leaves that
    // slot as it was.
    for (uint32_t k = 0; maps.given() && k < uint32_t(kMapSlotCount); ++k) {
        HeldDescriptor map(in.suites(), maps.object(k, "mapo"));
        if (map.get())
            readMap(ObjectReader(in.suites(), map.get()), material.maps[k]);
    }
    return true;
}

static KeyTrack3D* newEmptyTrack()
{
    // Wraps newKeyTrack to fit readRecords, whose make takes no arguments.
    return newKeyTrack(0, 0);
}

static bool readTracks(const ObjectReader& in, const char (&key)[5], const char (&classKey)[5],
                       KeyTrack3D*& head)
{
    return readRecords(in, key, classKey, head, newEmptyTrack,
                       [](const ObjectReader& track, KeyTrack3D& record) {
                           // Here descriptorToTrack returns false only when memory runs out, and
                           // that ends the read.
                           return descriptorToTrack(track.suites().descriptors, track.source(), &record,
                                                    track.suites().lists);
                       });
}

static bool readInstance(const ObjectReader& in, Instance3D& instance)
{
    in.text("Nm  ", instance.name, int32_t(kNameSize));
    in.text("InsN", instance.instanceName, int32_t(kNameSize));
    in.integer("flgO", instance.flgO);
    in.integer("flgT", instance.flgT);
    in.integer("NoID", instance.noId);
    in.integer("PrID", instance.prId);
    // type and lcMt are cleared first, so an absent key gives 0 and false whatever the record held
    // before.
    instance.type = 0;
    in.integer("tYpE", instance.type);

    HeldList pivots(in.suites(), in.list("PvLs"));
    // Only the first 'PvtO' of 'PvLs' is read; an absent list gives a HeldList of 0, whose
    // object() returns 0.
    HeldDescriptor pivot(in.suites(), pivots.object(0, "PvtO"));
    if (pivot.get()) {
        ObjectReader values(in.suites(), pivot.get());
        values.number("PvtX", instance.pivotX);
        values.number("PvtY", instance.pivotY);
        values.number("PvtZ", instance.pivotZ);
    }

    readMatrix(in, instance.matrix);
    in.boolean("PvPr", instance.pvPr);
    instance.lcMt = false;
    in.boolean("LcMt", instance.lcMt);
    in.boolean("RgBl", instance.rgBl);
    // Track kinds are read in this order, and the first failure skips the rest.
    return readTracks(in, "PosL", "acPs", instance.positionTracks) &&
           readTracks(in, "SclL", "acSc", instance.scaleTracks) &&
           readTracks(in, "RotL", "acRt", instance.rotationTracks) &&
           readTracks(in, "FOVl", "acFV", instance.fovTracks) &&
           readTracks(in, "RolL", "acRl", instance.rollTracks) &&
           readTracks(in, "ColL", "acCl", instance.colorTracks) &&
           readTracks(in, "HotL", "acHt", instance.hotspotTracks) &&
           readTracks(in, "FalL", "acFo", instance.falloffTracks) &&
           readTracks(in, "HidL", "acHd", instance.hideTracks) &&
           readTracks(in, "MorL", "acMp", instance.morphTracks);
}

static void readKey(const ObjectReader& in, KeyFrame3D& key)
{
    in.number("KAfn", key.frame);
    in.integer("KAff", key.frameFlags);
    in.number("KAft", key.tension);
    in.number("KAfc", key.continuity);
    in.number("KAfb", key.bias);
    in.number("KAet", key.easeTo);
    in.number("KAef", key.easeFrom);
    in.number("KAro", key.roll);
    in.number("KAvl", key.value);
    in.number("KAvx", key.vectorX);
    in.number("KAvy", key.vectorY);
    in.number("KAvz", key.vectorZ);
    in.boolean("KAuq", key.useQuaternion);
    in.number("KAqw", key.quatW);
    in.number("KAqx", key.quatX);
    in.number("KAqy", key.quatY);
    in.number("KAqz", key.quatZ);
}

bool descriptorToTrack(const HostDescriptorSuite* descriptorSuite, DescriptorRef trackObject,
                       KeyTrack3D* track, const HostListSuite* listSuite)
{
    if (!descriptorSuite || !listSuite || !track)
        return false;
    const Suites suites{descriptorSuite, listSuite};
    // trackObject is read as given; each failed get on it leaves its field alone.
    const ObjectReader in(suites, trackObject);
    in.text("FlNn", track->name, int32_t(kNameSize));
    in.integer("flag", track->flag);
    int32_t declared = 0;
    in.integer("KeyS", declared);

    HeldList keys(suites, in.has("KAFL") ? in.list("KAFL") : 0);
    const uint32_t listed = keys.count();
    // The declared 'KeyS' is capped by the list length, and 0 or a negative value gives no keys:
    // 'KeyS' 5 over a 3-element list gives 3.
    const int32_t keyCount = declared <= 0 ? 0 : (uint32_t(declared) > listed ? int32_t(listed) : declared);

    // Keys the track already held are freed first, so they are not kept alongside the new ones.
    freeBlock(track->keys);
    track->keys = nullptr;
    track->keyCount = 0;
    if (keyCount == 0)
        return true;
    track->keys = static_cast<KeyFrame3D*>(checkedAllocArray(size_t(keyCount), sizeof(KeyFrame3D)));
    // On allocation failure the track is left with no keys and a count of 0.
    if (!track->keys)
        return false;
    // Keys are zeroed so that an element the list does not give stays all zero.
    std::memset(track->keys, 0, size_t(keyCount) * sizeof(KeyFrame3D));
    track->keyCount = keyCount;
    for (int32_t i = 0; i < keyCount; ++i) {
        HeldDescriptor key(suites, keys.object(uint32_t(i), "KAFC"));
        if (key.get())
            readKey(ObjectReader(suites, key.get()), track->keys[i]);
    }
    return true;
}

bool descriptorToScene(const HostDescriptorSuite* descriptorSuite, const HostListSuite* listSuite,
                       HostHandle handle, Scene3D** scene)
{
    if (!descriptorSuite || !listSuite || !handle || !scene)
        return false;
    // The scene starts zeroed, which stays the value of every field whose key is absent.
    Scene3D* made = allocZeroed<Scene3D>();
    if (!made)
        return false;
    DescriptorRef topRef = 0;
    if (descriptorSuite->fromHandle(handle, &topRef) != 0 || !topRef) {
        // Nothing hangs off the scene yet, so freeBlock is enough.
        freeBlock(made);
        return false;
    }
    const Suites suites{descriptorSuite, listSuite};
    // Held so that the top descriptor is freed on every return from here on.
    HeldDescriptor top(suites, topRef);
    const ObjectReader in(suites, topRef);

    // 'VrsM', 'VrsN' and 'plyc' are not read.
    in.number("GamR", made->ambientRed);
    in.number("GamG", made->ambientGreen);
    in.number("GamB", made->ambientBlue);
    in.number("Gunt", made->units);
    in.integer("Gast", made->animationStart);
    in.integer("Gfrm", made->animationFrame);
    in.number("Gfps", made->framesPerSecond);
    in.text("GRNm", made->name, kShortNameCapacity);

    // Record kinds are read in this order, and the first failure skips the rest.
    const bool ok = readRecords(in, "lite", "litc", made->lights, newLight, readLight) &&
                    readRecords(in, "caml", "camc", made->cameras, newCamera, readCamera) &&
                    readRecords(in, "mshl", "msho", made->meshes, allocZeroed<Mesh3D>, readMesh) &&
                    readRecords(in, "mtll", "mtlo", made->materials, newMaterial, readMaterial) &&
                    readRecords(in, "KeFL", "KeCS", made->instances, newInstance, readInstance);
    if (!ok) {
        // freeScene frees every record linked so far, filled or not; *scene stays unwritten.
        freeScene(made);
        return false;
    }
    *scene = made;
    return true;
}
