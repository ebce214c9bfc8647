// Fuzz target for the scene descriptor reader. Any bytes, as the handle the host hands over, give
// either no scene or one whose records hang together, whose names are terminated and whose numbers
// are finite or as the bytes hold them; a scene the writer can send reads back from what it sends as
// the same scene. Nothing is left behind in the host. A broken rule aborts.
//
// Built with libFuzzer (scripts/fuzz.sh) and, for ctest, with the replay driver of replay_main.cpp.

#include "fuzz/DescriptorInput.h"
#include "fuzz/FuzzChecks.h"

#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"
#include "scene/FreeScene.h"
#include "scene/Scene3D.h"
#include "scene/SceneDescriptor.h"
#include "scene/SceneFromDescriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const HostDescriptorSuite* descriptors = hostDescriptorSuite();
    const HostListSuite* lists = hostListSuite();
    HostHandle handle = handleHolding(data, size);
    if (!handle)
        return 0;
    Scene3D* scene = nullptr;
    const bool read = descriptorToScene(descriptors, lists, handle, &scene);
    HandleStore::instance().dispose(handle);
    REQUIRE(read == (scene != nullptr));
    if (scene) {
        checkScene(scene, CornerRule::Carried, NonFiniteInInput::doublesLittleEndian(data, size));
        HostHandle written = nullptr;
        if (sceneSendable(scene)) {
            REQUIRE(sceneToDescriptor(descriptors, lists, scene, &written));
            Scene3D* again = nullptr;
            REQUIRE(descriptorToScene(descriptors, lists, written, &again));
            HandleStore::instance().dispose(written);
            requireSameScene(scene, again);
            freeScene(again);
        }
        freeScene(scene);
    }
    requireStandInEmpty();
    return 0;
}
