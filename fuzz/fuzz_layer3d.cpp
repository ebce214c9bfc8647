// Fuzz target for the 3D-layer descriptor reader. Any bytes, parsed by the host's "from handle" into a
// descriptor, fill a record whose arrays and counts agree, whose texts are terminated and whose
// numbers are finite or as the bytes hold them (a field of view may also overflow when it is turned
// into degrees); the record written and read again is the same record. Nothing is left behind in the
// host. A broken rule aborts.
//
// Built with libFuzzer (scripts/fuzz.sh) and, for ctest, with the replay driver of replay_main.cpp.

#include "fuzz/DescriptorInput.h"
#include "fuzz/FuzzChecks.h"

#include "host/descriptor/HandleStore.h"
#include "scene/FreeScene.h"
#include "scene/Layer3D.h"

// The size a new layer's record starts with, vertical first.
static const Layer3DSize kLayerSize{600, 800};

// The record read from a descriptor of the stand-in, which stays the caller's.
static void readLayer(const DescriptorSuites& suites, DescriptorRef descriptor, Layer3DInfo& record)
{
    initLayer3DInfo(&record, kLayerSize);
    REQUIRE(descriptorToLayer3DInfo(&suites, descriptor, &record) == 0);
}

// The record written into a new descriptor, flattened into a handle and parsed back.
static DescriptorRef writtenAndParsed(const DescriptorSuites& suites, const Layer3DInfo& record)
{
    const HostDescriptorSuite* descriptors = suites.descriptorSuite;
    DescriptorRef written = 0;
    REQUIRE(descriptors->make(&written) == 0 && written);
    REQUIRE(writeLayer3DInfo(&suites, written, &record) == 0);
    HostHandle flat = nullptr;
    REQUIRE(descriptors->toHandle(written, &flat) == 0 && flat);
    descriptors->free(written);
    DescriptorRef parsed = 0;
    REQUIRE(descriptors->fromHandle(flat, &parsed) == 0 && parsed);
    HandleStore::instance().dispose(flat);
    return parsed;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool keysFixed = (fixLayer3DKeyIds(), true);
    (void)keysFixed;
    const DescriptorSuites suites = standInSuites();
    const HostDescriptorSuite* descriptors = suites.descriptorSuite;

    HostHandle handle = handleHolding(data, size);
    if (!handle)
        return 0;
    DescriptorRef descriptor = 0;
    const bool parsed = descriptors->fromHandle(handle, &descriptor) == 0 && descriptor;
    HandleStore::instance().dispose(handle);
    if (!parsed) {
        requireStandInEmpty();
        return 0;
    }

    Layer3DInfo record;
    readLayer(suites, descriptor, record);
    descriptors->free(descriptor);
    checkLayer(&record, NonFiniteInInput::doublesLittleEndian(data, size));

    // A scene the writer cannot send is left out of the descriptor and does not come back.
    if (record.scene && !sceneSendable(record.scene)) {
        freeScene(record.scene);
        record.scene = nullptr;
    }
    DescriptorRef again = writtenAndParsed(suites, record);
    Layer3DInfo copy;
    readLayer(suites, again, copy);
    descriptors->free(again);
    requireSameLayer(&record, &copy);

    freeLayer3DInfo(&record);
    freeLayer3DInfo(&copy);
    requireStandInEmpty();
    return 0;
}
