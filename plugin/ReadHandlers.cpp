/*
 * Handles the read and estimate steps of the file-format protocol through the locked PluginGlobals
 * and the result slot. readStart declares an 8-bit RGB layout with four interleaved planes and
 * fixes the document size from the host's request, the size prompt or the flat 1024-pixel square,
 * and asks the host for a 3D layer. readContinue imports the VXO file, converts the scene into a
 * descriptor while ConversionSuites holds the descriptor and list suites, then gives the
 * descriptor to the host's layer record or delivers rows from the held buffer. readFinish frees
 * that buffer and, when a layer record exists, disposes of its descriptor and replaces the
 * scripting descriptor with an empty one.
 */
#include "plugin/ReadHandlers.h"

#include "plugin/HostBuffers.h"
#include "plugin/PluginDialogs.h"
#include "plugin/PluginMain.h"
#include "plugin/SuiteHolders.h"

#include "VXO_import/VXOImport.h"
#include "scene/FreeScene.h"
#include "scene/SceneDescriptor.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

constexpr int16_t imageModeRGB = 3;
constexpr int32_t resolution72 = 0x00480000;  // 72.0 in 16.16 fixed point
constexpr int16_t flatImageSide = 1024;
constexpr int16_t resultMissingArgument = -1715;

// The layer field holds 0 (none), 1 (asked for) or the address of the host's record.
static Host3DLayerRecord* layerRecord(intptr_t layerField)
{
    // The values 0 and 1 are markers and not addresses, so both give no record.
    return layerField == 0 || layerField == 1 ? nullptr : reinterpret_cast<Host3DLayerRecord*>(layerField);
}

static void disposeThroughHandleProcs(HostHandle handle)
{
    // The handle procs of the format record are used here, not the handle suite; nothing is freed
    // when they are missing.
    const HostHandleProcs* procs = formatRecord()->handleProcs;
    if (procs && procs->disposeHandle)
        procs->disposeHandle(handle);
}

void readStart()
{
    HostFormatRecord* record = formatRecord();
    // rowsPerStrip also serves as the side of the flat image, and the prompt defaults start at
    // 1024 × 1024.
    globals->rowsPerStrip = flatImageSide;
    globals->defaultWidth = flatImageSide;
    globals->defaultHeight = flatImageSide;
    globals->bufferId = 0;
    globals->pixelBuffer = nullptr;

    record->imageMode = imageModeRGB;
    record->bitDepth = 8;
    record->planeCount = 4;
    record->horizontalResolution = resolution72;
    record->verticalResolution = resolution72;
    record->firstPlane = 0;
    record->lastPlane = 3;
    // The four planes are interleaved: a pixel takes 4 bytes and its planes lie 1 byte apart; the
    // plane order 2, 1, 0, 3 reverses the first three byte positions and keeps the fourth in
    // place.
    record->columnStep = 4;
    record->planeStep = 1;
    record->planeOrder[0] = 2;
    record->planeOrder[1] = 1;
    record->planeOrder[2] = 0;
    record->planeOrder[3] = 3;

    // A request of zero or less counts as no request.
    int32_t width = record->requestedWidth > 0 ? record->requestedWidth : 0;
    int32_t height = record->requestedHeight > 0 ? record->requestedHeight : 0;
    if (!record->flatImageOnly) {
        // When either side is missing the prompt sets both, so a request of 800 × 0 shows the
        // prompt at 1024 × 1024 and uses whatever it returns.
        if (width == 0 || height == 0) {
            if (!askImageSize()) {
                *resultSlot = resultUserCancelled;
                return;
            }
            width = globals->defaultWidth;
            height = globals->defaultHeight;
        }
        if (*resultSlot != 0)
            return;
        // A row step the record cannot hold is a document the module cannot describe.
        const int64_t rowStep = int64_t(width) * 4;
        if (rowStep > std::numeric_limits<int32_t>::max() || rowStep < std::numeric_limits<int32_t>::min()) {
            *resultSlot = resultOutOfMemory;
            return;
        }
        record->rowStep = int32_t(rowStep);
    } else {
        // The flat image is 1024 × 1024 with a row step of 4096, so the buffer holds 1024 × 4096 =
        // 4,194,304 bytes.
        width = height = globals->rowsPerStrip;
        record->rowStep = width * 4;
        *resultSlot = allocateHostBuffer(record->bufferProcs, globals->rowsPerStrip * record->rowStep,
                                         &globals->bufferId);
    }

    // The 16-bit fields hold the size only up to 32767; the 32-bit fields carry it in full.
    record->imageWidth = static_cast<int16_t>(width);
    record->imageHeight = static_cast<int16_t>(height);
    record->imageWidth32 = width;
    record->imageHeight32 = height;
    record->dataPointer = nullptr;

    // bufferId was reset above, so only an allocation in the flat branch gets here; it is locked
    // on success and freed when the allocation reported an error.
    if (globals->bufferId != 0) {
        if (*resultSlot == 0) {
            globals->pixelBuffer = static_cast<char*>(lockHostBuffer(record->bufferProcs, globals->bufferId));
        } else {
            freeHostBuffer(record->bufferProcs, globals->bufferId);
            globals->bufferId = 0;
        }
    }
    // Writing 1 asks the host for a 3D layer; by readContinue the field may hold the host's record
    // instead.
    record->layer3D = 1;
}

// The descriptor and list suites, held only around the conversion and released whatever
// happens in between.
namespace {
// The destructor releases both suites even when the import or the conversion throws.
struct ConversionSuites {
    ConversionSuites()
    {
        acquire(kHostDescriptorSuiteName, kHostDescriptorSuiteVersion, descriptorSuite);
        acquire(kHostListSuiteName, kHostListSuiteVersion, listSuite);
    }
    ~ConversionSuites()
    {
        release(kHostDescriptorSuiteName, kHostDescriptorSuiteVersion, descriptorSuite);
        release(kHostListSuiteName, kHostListSuiteVersion, listSuite);
    }
    ConversionSuites(const ConversionSuites&) = delete;
    ConversionSuites& operator=(const ConversionSuites&) = delete;

    // The host's answer is not examined: a suite it does not provide stays null.
    template <class Suite>
    static void acquire(const char* name, int32_t version, const Suite*& suite)
    {
        // A suite that is already held is not acquired again, and release calls the host only for
        // a non-null suite, so a failed acquire is never released.
        if (suite || !basicSuite)
            return;
        const void* provided = nullptr;
        basicSuite->acquire(name, version, &provided);
        suite = static_cast<const Suite*>(provided);
    }
    template <class Suite>
    static void release(const char* name, int32_t version, const Suite*& suite)
    {
        if (suite && basicSuite)
            basicSuite->release(name, version);
        suite = nullptr;
    }
};
}  // namespace

void readContinue()
{
    HostFormatRecord* record = formatRecord();
    const intptr_t layerField = record->layer3D;
    // The whole path goes to the import, however long it is.
    const HostFileSpec* file = record->fileSpec;
    // A missing file spec or path gives an empty path.
    const std::u16string path = file && file->path ? file->path : u"";

    Scene3D* scene = nullptr;
    HostHandle descriptor = nullptr;
    bool converted = false;
    {
        // The braces end the suites' lifetime before the rows are delivered.
        ConversionSuites suites;
        scene = importVXOFile(path.c_str());
        if (scene && descriptorSuite && listSuite)
            converted = sceneToDescriptorReleasing(descriptorSuite, listSuite, scene, &descriptor);
    }
    if (!converted) {
        *resultSlot = resultNoSceneDescriptor;
        freeScene(scene);
        return;
    }

    // With a layer record, the descriptor is handed to it, and readFinish disposes of it later.
    Host3DLayerRecord* layer = layerRecord(layerField);
    if (layer) {
        layer->hostWord12 = 0;
        layer->hostWord20 = 0;
        layer->sceneDescriptor = descriptor;
        layer->hostFlag1084 = 1;
    }
    // Rows go out when only a flat image is wanted or when no layer record took the scene; without
    // a layer the descriptor has no owner and is freed here.
    if (record->flatImageOnly || !layer)
        deliverRows();
    if (!layer && descriptor)
        disposeThroughHandleProcs(descriptor);
    freeScene(scene);
    // The data pointer is cleared so it no longer points into the buffer after the step.
    record->dataPointer = nullptr;
}

void deliverRows()
{
    HostFormatRecord* record = formatRecord();
    const int32_t rowsPerStrip = globals->rowsPerStrip;
    // Rows come only from a buffer the module holds.
    if (rowsPerStrip <= 0 || globals->bufferId == 0 || !globals->pixelBuffer)
        return;
    const int32_t height = record->imageHeight;
    const int32_t width = record->imageWidth;
    const std::ptrdiff_t rowStep = record->rowStep;
    // With height 2500 and 1024 rows per strip, the strips hold 1024, 1024 and 452 rows; the loop
    // stops when none are left.
    for (int32_t top = 0;;) {
        const int32_t rows = std::min(height - top, rowsPerStrip);
        if (rows <= 0)
            break;
        // Each strip starts again at the start of the buffer.
        for (int32_t i = 0; i < rows; ++i) {
            const int32_t row = top + i;
            setImageRect(row, 0, row + 1, width);
            // The offset uses i, the row's index within its strip, not its row in the document.
            record->dataPointer = globals->pixelBuffer + i * rowStep;
            *resultSlot = record->advanceState();
        }
        top += rows;
    }
}

void readFinish()
{
    HostFormatRecord* record = formatRecord();
    record->dataPointer = nullptr;
    if (globals->bufferId != 0) {
        // The buffer is unlocked before it is freed.
        unlockHostBuffer(record->bufferProcs, globals->bufferId);
        freeHostBuffer(record->bufferProcs, globals->bufferId);
        globals->bufferId = 0;
        globals->pixelBuffer = nullptr;
    }
    // The descriptor disposal and the scripting write happen only when the host supplied a layer
    // record.
    Host3DLayerRecord* layer = layerRecord(record->layer3D);
    if (!layer)
        return;
    if (layer->sceneDescriptor)
        disposeThroughHandleProcs(layer->sceneDescriptor);
    writeScriptingDescriptor();
}

int16_t writeScriptingDescriptor()
{
    HostDescriptorParameters* parameters = formatRecord()->descriptorParameters;
    if (!parameters || !parameters->writeProcs || !parameters->writeProcs->open ||
        !parameters->writeProcs->close)
        return 0;
    // Taken before the host opens a descriptor, so a missing suite leaves nothing open.
    const HostHandleSuite* handles = handleSuite();
    // The old descriptor is disposed only after open succeeds, and close returns the new empty
    // descriptor through empty.
    HostWriteToken token = parameters->writeProcs->open();
    if (!token)
        return 0;
    handles->disposeHandle(parameters->descriptor);
    HostHandle empty = nullptr;
    parameters->writeProcs->close(token, &empty);
    parameters->descriptor = empty;
    return 0;
}

// Reads the host's scripting descriptor to its end and disposes of it. Returns false when
// there was nothing to read; closeResult receives the host's answer to closing it.
static bool discardScriptingDescriptor(int16_t* closeResult)
{
    HostDescriptorParameters* parameters = formatRecord()->descriptorParameters;
    if (!parameters || !parameters->descriptor || !parameters->readProcs)
        return false;
    const HostReadDescriptorProcs* procs = parameters->readProcs;
    if (!procs->open || !procs->close || !procs->next)
        return false;
    const HostHandleSuite* handles = handleSuite();
    const uint32_t noKeys[] = {0};
    HostReadToken token = procs->open(parameters->descriptor, noKeys);
    if (!token)
        return false;
    uint32_t key = 0;
    uint32_t type = 0;
    int32_t flags = 0;
    // Every key is read and its value ignored, until next reports that none are left.
    while (procs->next(token, &key, &type, &flags)) {
    }
    *closeResult = procs->close(token);
    handles->disposeHandle(parameters->descriptor);
    parameters->descriptor = nullptr;
    return true;
}

bool readScriptingDescriptor()
{
    int16_t closeResult = 0;
    if (!discardScriptingDescriptor(&closeResult))
        return true;
    // A missing-argument answer from close is not reported.
    if (closeResult != 0 && closeResult != resultMissingArgument)
        *resultSlot = closeResult;
    // discardScriptingDescriptor returned true, so descriptorParameters is known to be non-null
    // here.
    return formatRecord()->descriptorParameters->playMode == 1;
}

bool readScriptingDescriptorQuietly()
{
    int16_t closeResult = 0;
    discardScriptingDescriptor(&closeResult);
    // The descriptor is read and disposed of like in the other form, but the answer is always
    // false.
    return false;
}

void estimateStart()
{
    HostFormatRecord* record = formatRecord();
    // Widened, so a large document cannot overflow the estimate.
    const int64_t bytes = int64_t(record->imageHeight) * record->rowStep;
    const int32_t estimate =
        static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, std::numeric_limits<int32_t>::max()));
    record->estimatedMinBytes = estimate;
    record->estimatedMaxBytes = estimate;
    record->dataPointer = nullptr;
}
