#include "obj/OBJScene.h"
#include "scene/Scene3D.h"

#include <gtest/gtest.h>

namespace {

// Without an object path the reader opens nothing: no scene, and nothing it made is kept (the
// leak check of the sanitised build sees the default material and mesh released).
TEST(NewOBJScene, WithoutAPathGivesNoSceneAndKeepsNothing)
{
    EXPECT_EQ(nullptr, newOBJScene());
}

TEST(NewOBJScene, EveryAllocationFailureGivesNoSceneAndKeepsNothing)
{
    for (int passes = 0; passes < 4; ++passes) {
        SCOPED_TRACE(passes);
        injectAllocFailures(passes, 1);
        EXPECT_EQ(nullptr, newOBJScene());
        injectAllocFailures(0, 0);
    }
}

}  // namespace
