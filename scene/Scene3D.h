// The in-memory 3D scene: plain records on the heap, kept in singly linked
// lists, with their allocators and list operations.
//
// Every record is a trivially copyable block obtained through checkedAlloc and
// released with freeBlock (or, for a whole scene, freeScene). Nothing here
// throws; failures come back as null or false.
#pragma once

#include "scene/HostLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Buffer sizes, terminator included.
constexpr std::size_t kNameSize = 80;
constexpr std::size_t kPathSize = 2048;

constexpr int kMapSlotCount = 7;

struct Vector3D {
    double x, y, z;
};

struct TexCoord2D {
    double u, v;
};

// One polygon. Once added to a mesh the mesh owns the four index arrays.
struct Face3D {
    int32_t cornerCount;
    int32_t* vertexIndices;
    int32_t tag0;
    int32_t tag1;
    int32_t materialIndex;
    int32_t* normalIndices;
    int32_t* auxIndices;
    int32_t* uvIndices;
    int32_t spare;
};

// Vertices and texture coordinates travel to the host as raw blocks.
static_assert(sizeof(Vector3D) == 24, "Vector3D is a 24-byte wire element");
static_assert(offsetof(Vector3D, y) == 8 && offsetof(Vector3D, z) == 16, "Vector3D is x, y, z");
static_assert(sizeof(TexCoord2D) == 16, "TexCoord2D is a 16-byte wire element");
static_assert(offsetof(TexCoord2D, v) == 8, "TexCoord2D is u, v");

// On the host's target a face is its wire element: nine 32-bit words in field order.
KX_HOST_OFFSET(Face3D, cornerCount, 0);
KX_HOST_OFFSET(Face3D, vertexIndices, 4);
KX_HOST_OFFSET(Face3D, tag0, 8);
KX_HOST_OFFSET(Face3D, tag1, 12);
KX_HOST_OFFSET(Face3D, materialIndex, 16);
KX_HOST_OFFSET(Face3D, normalIndices, 20);
KX_HOST_OFFSET(Face3D, auxIndices, 24);
KX_HOST_OFFSET(Face3D, uvIndices, 28);
KX_HOST_OFFSET(Face3D, spare, 32);
KX_HOST_SIZE(Face3D, 36);

// A block of face index arrays that a mesh hands out one face after another.
struct IndexBlock {
    IndexBlock* next;
    std::size_t capacity;  // int32 slots after the header
    std::size_t used;
};

struct Mesh3D {
    char name[kNameSize];
    Mesh3D* next;
    int32_t vertexCount;
    Vector3D* vertices;
    int32_t uvCount;
    TexCoord2D* uvs;
    int32_t faceCount;
    Face3D* faces;
    int32_t lineCount;  // shared by lncl, lnfl and lnmt
    Vector3D* lncl;
    Vector3D* lnfl;
    int32_t* lnmt;
    int32_t flag;
    int32_t hidden;
    int32_t shadow;
    double matrix[16];
    bool hmat;
    bool hsmt;
    int32_t normalCount;
    Vector3D* normals;
    int32_t vnvlCount;
    Vector3D* vnvl;
    // When not null, the index arrays of all the faces lie in these blocks (newest first), and the
    // mesh releases the blocks instead of each face's arrays.
    IndexBlock* indexBlocks;
};

// One texture slot; the slot's position in Material3D::maps is its kind
// (0 colour texture, 1 reflection image, 2 bump, 3 specular, 4 opacity, 6 ambient).
struct MaterialMap3D {
    char path[kPathSize];
    double strength;
    double uScale, vScale;
    double uOffset, vOffset;
    double angle;
    int32_t flag;  // 16 while the slot is unused
    bool msty;
};

struct Material3D {
    char name[kNameSize];
    Material3D* next;
    double ambientRed, ambientGreen, ambientBlue;
    double diffuseRed, diffuseGreen, diffuseBlue;
    double specularRed, specularGreen, specularBlue;
    double emissiveRed, emissiveGreen, emissiveBlue;
    double shininess;
    double shininess2;
    double transparency;
    double reflection;
    int32_t selfIllumination;
    int32_t shading;
    MaterialMap3D maps[kMapSlotCount];
    bool twoSided;
    bool wireframe;
    bool decal;
    double wireframeSize;
};

struct Camera3D {
    char name[kNameSize];
    Camera3D* next;
    double x, y, z;
    double targetX, targetY, targetZ;
    double bank;
    double lens;
    bool orthographic;
    double aspectRatio;
    double zoomFactor;
};

struct Light3D {
    char name[kNameSize];
    Light3D* next;
    int32_t type;
    double x, y, z;
    double targetX, targetY, targetZ;
    double red, green, blue;
    double hotspot;
    double falloff;
    int32_t shadow;
    bool attenuate;
    int32_t attenuationType;
    double attenuationA, attenuationB, attenuationC;
    double outerRadius;
    double innerRadius;
    double multiplier;
};

struct KeyFrame3D {
    double frame;
    int32_t frameFlags;
    double tension;
    double continuity;
    double bias;
    double easeTo;
    double easeFrom;
    double roll;
    double value;
    double vectorX, vectorY, vectorZ;
    bool useQuaternion;
    double quatW, quatX, quatY, quatZ;
};

struct KeyTrack3D {
    char name[kNameSize];
    KeyTrack3D* next;
    int32_t flag;
    int32_t keyCount;
    KeyFrame3D* keys;  // keyCount elements, owned by the track
};

struct Instance3D {
    char name[kNameSize];
    Instance3D* next;
    char instanceName[kNameSize];
    int32_t noId;
    int32_t prId;
    int32_t flgO;
    int32_t flgT;
    double pivotX, pivotY, pivotZ;
    bool pvPr;
    bool lcMt;
    double matrix[16];
    bool rgBl;
    int32_t type;
    KeyTrack3D* positionTracks;
    KeyTrack3D* rotationTracks;
    KeyTrack3D* scaleTracks;
    KeyTrack3D* colorTracks;
    KeyTrack3D* fovTracks;
    KeyTrack3D* hotspotTracks;
    KeyTrack3D* falloffTracks;
    KeyTrack3D* rollTracks;
    KeyTrack3D* hideTracks;
    KeyTrack3D* morphTracks;
};

// The root of an imported scene; owns every record reachable from it.
struct Scene3D {
    Light3D* lights;
    Camera3D* cameras;
    Mesh3D* meshes;
    Material3D* materials;
    Instance3D* instances;
    double ambientRed, ambientGreen, ambientBlue;
    double units;
    char name[kNameSize];
    int32_t animationStart;
    int32_t animationFrame;
    double framesPerSecond;
};

// Allocates size bytes (uninitialised). The C library's error indicator is
// cleared first; a failed request, or one that leaves the indicator set,
// gives null. A request for 0 bytes still yields a block.
void* checkedAlloc(std::size_t size);

// checkedAlloc for count elements of elementSize bytes; null when the total
// does not fit a size_t.
void* checkedAllocArray(std::size_t count, std::size_t elementSize);

// Test hook: the next passCount allocations succeed, then the failCount
// allocations after them fail. (0, 0) turns injection off.
void injectAllocFailures(int passCount, int failCount);

// Releases a block from checkedAlloc; null is ignored.
void freeBlock(void* block);

// Test hook: each non-null block freeBlock releases is first handed to
// observer. Null turns it off.
void observeFreedBlocks(void (*observer)(void* block));

// Asks for the 2 MB-aligned part of a large block (4 MB or more) to be backed by huge pages, where
// the system offers them on request: one fault then maps 2 MB instead of 4 KB. checkedAlloc does
// this for its own blocks.
void adviseHugePages(void* block, std::size_t size);

// A zero-filled block for one record (null links and arrays, zero numbers,
// empty texts), or null.
template <class Record>
Record* allocZeroed()
{
    void* block = checkedAlloc(sizeof(Record));
    if (!block)
        return nullptr;
    std::memset(block, 0, sizeof(Record));
    return static_cast<Record*>(block);
}

// Copies a name into a record's name buffer, cut at kNameSize - 1 bytes.
// Null text gives the empty name.
void storeName(char* dest, const char* text);

// True when a stored name equals text under the same cut storeName applies.
bool sameName(const char* stored, const char* text);

// Copies a texture path into a map slot. A path that does not fit is refused:
// the slot keeps the path it held and the result is false.
bool storeMapPath(MaterialMap3D* map, const char* path);

// Allocators: a fresh record with its defaults, or null when memory runs out.
Material3D* newMaterial();
Mesh3D* newMesh();
Camera3D* newCamera();
Light3D* newLight();
Instance3D* newInstance();
// A track with keyCount keys (zero-filled); null when either block cannot be had.
KeyTrack3D* newKeyTrack(int32_t keyCount, int32_t flag);

// Gives an existing scene its defaults, leaving the list heads alone.
void initSceneDefaults(Scene3D* scene);
// A new empty scene with its defaults; null when memory runs out.
Scene3D* newScene();

// Lists keep creation order: records are appended at the tail. A caller that appends many records
// keeps the last one it appended in tail (null at first), so the walk to the end starts there.
template <class Record>
void appendToList(Record*& head, Record*& tail, Record* record)
{
    if (!record)
        return;
    record->next = nullptr;
    Record* last = tail ? tail : head;
    if (!last) {
        head = record;
    } else {
        while (last->next)
            last = last->next;
        last->next = record;
    }
    tail = record;
}

template <class Record>
void appendToList(Record*& head, Record* record)
{
    Record* tail = nullptr;
    appendToList(head, tail, record);
}

// The first record whose name equals text, or null.
template <class Record>
Record* findByName(Record* head, const char* text)
{
    if (!text)
        return nullptr;
    for (Record* r = head; r; r = r->next) {
        if (sameName(r->name, text))
            return r;
    }
    return nullptr;
}

// Releases the records of one list (not their arrays) and empties it.
template <class Record>
void freeList(Record*& head)
{
    while (head) {
        Record* next = head->next;
        freeBlock(head);
        head = next;
    }
}

// The first record of that name among cameras, instances, lights, materials
// and meshes, searched in that order; null when none matches.
void* findAnyByName(Scene3D* scene, const char* text);

// The scene's material of that name, created and appended when absent.
Material3D* findOrCreateMaterial(const char* name, Scene3D* scene);

// 0-based position of the first material of that name, or -1.
int32_t findMaterialIndex(Scene3D* scene, const char* name);

// The material at a 0-based position, or null when the list is shorter.
Material3D* materialAtIndex(Scene3D* scene, int32_t position);
