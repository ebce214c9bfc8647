#include "fuzz/DescriptorInput.h"

#include "fuzz/FuzzChecks.h"

#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"
#include "host/descriptor/HostStrings.h"
#include "scene/Scene3D.h"
#include "scene/SceneDescriptor.h"

#include <cstdio>
#include <cstring>

// In the order the layer fuzzer's dictionary numbers them from 0x80000001.
static const char* const kLayer3DStringKeys[] = {
    "pixelSourceType",
    "descVersion",
    "origin",
    "scale",
    "x",
    "y",
    "frameReader",
    "FrameReader",
    "key3DTextureFunction",
    "key3DTextureSizeFunction",
    "frameReaderType",
    "documentSize",
    "offset",
    "width",
    "height",
    "key3DScene",
    "key3DViewIndex",
    "key3DFileName",
    "key3DDuration",
    "key3DStateList",
    "key3DState",
    "key3DStateName",
    "key3DTexturesExternal",
    "key3DTexturesVisible",
    "key3DTextureList",
    "key3DTextureObject",
    "key3DTextureName",
    "key3DTexturePath",
    "key3DTextureVisible",
    "key3DTextureType",
    "key3DCurrentCameraPosition",
    "key3DCurrentFOV",
    "key3DCurrentPosition",
    "key3DCurrentObjectXScale",
    "key3DCurrentObjectYScale",
    "key3DCurrentObjectZScale",
    "key3DOrthographic",
    "key3DOrthographicScale",
    "key3DAuxilaryColor",
    "key3DFaceColor",
    "red",
    "green",
    "blue",
    "key3DOpacity",
    "key3DLineWidth",
    "key3DCreaseValue",
    "key3DRenderMode",
    "key3DLightMode",
    "key3DTime",
    "key3DCrossSection",
    "key3DCrossSectionPlaneColor",
    "key3DCrossSectionIntersectionColor",
    "key3DCrossSectionOffset",
    "key3DCrossSectionPlaneTilt1",
    "key3DCrossSectionPlaneTilt2",
    "key3DCrossSectionPlaneOpacity",
    "key3DCrossSectionAlignment",
    "key3DCrossSectionEnabled",
    "key3DCrossSectionPlaneFlip",
    "key3DCrossSectionPlaneVisible",
    "key3DCrossSectionIntersectionVisible",
    "key3DXPos",
    "key3DYPos",
    "key3DZPos",
    "key3DXAngle",
    "key3DYAngle",
    "key3DZAngle",
};

DescriptorSuites standInSuites()
{
    return DescriptorSuites{hostDescriptorSuite(), hostListSuite(), hostKeyIdSuite(), hostZStringSuite(),
                            hostHandleDisposeSuite()};
}

HostHandle handleHolding(const uint8_t* data, size_t size)
{
    HandleStore& handles = HandleStore::instance();
    // Handle sizes are int32_t, so an input too large for that yields null rather than a cut-short
    // copy.
    if (size > size_t(INT32_MAX))
        return nullptr;
    HostHandle handle = handles.create(int32_t(size));
    REQUIRE(handle);
    // The copy is skipped for zero bytes, so data may then be null; the handle is unlocked either
    // way.
    if (size > 0)
        std::memcpy(handles.lock(handle), data, size);
    handles.unlock(handle);
    return handle;
}

bool writeHandle(HostHandle handle, const char* path)
{
    const HandleStore& handles = HandleStore::instance();
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const size_t size = size_t(handles.size(handle));
    const bool written = std::fwrite(handles.bytes(handle), 1, size, file) == size;
    // fclose runs even after a short write, so the file is always closed; either failure makes the
    // result false.
    return std::fclose(file) == 0 && written;
}

bool sceneSendable(Scene3D* scene)
{
    bool sendable = true;
    for (const Mesh3D* mesh = scene->meshes; mesh; mesh = mesh->next) {
        bool corners = false;
        // The loop stops testing once a face with corners is found. A mesh with no faces leaves
        // corners false, so the whole scene counts as unsendable.
        for (int32_t f = 0; f < mesh->faceCount; ++f)
            corners = corners || mesh->faces[f].cornerCount > 0;
        // A mesh with lines needs all three line arrays; one without lines passes whatever they
        // hold.
        const bool lines = mesh->lineCount == 0 || (mesh->lncl && mesh->lnfl && mesh->lnmt);
        sendable = sendable && corners && lines;
    }
    HostHandle handle = nullptr;
    const bool sent = sceneToDescriptor(hostDescriptorSuite(), hostListSuite(), scene, &handle);
    // The writer may refuse scenes this test would pass, but it must never refuse one the test
    // judged sendable.
    REQUIRE(sent || !sendable);
    if (sent)
        HandleStore::instance().dispose(handle);
    return sent;
}

void requireStandInEmpty()
{
    REQUIRE(DescriptorStore::instance().liveDescriptors() == 0);
    REQUIRE(DescriptorStore::instance().liveLists() == 0);
    REQUIRE(HostStringStore::instance().liveCount() == 0);
    REQUIRE(HandleStore::instance().liveCount() == 0);
    // The store counts the disposals of every handle it made; forgotten here, so that a run ends with
    // all it allocated released and a long run does not grow.
    HandleStore::instance().clear();
}

void fixLayer3DKeyIds()
{
    // Each lookup must give the next number. The first key, "pixelSourceType", gets 0x80000001,
    // and the 67th, "key3DZAngle", gets 0x80000043. The check fails if any key was used earlier
    // out of this order.
    DescriptorKey expected = 0x80000001u;
    for (const char* key : kLayer3DStringKeys)
        REQUIRE(KeyIdTable::instance().idOf(key) == expected++);
}
