// The name and position index over a scene's materials answers as the list walks do.

#include "scene/MaterialLookup.h"
#include "tests/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int listLength(const Scene3D* scene)
{
    int n = 0;
    for (const Material3D* m = scene->materials; m; m = m->next)
        ++n;
    return n;
}

// Skin, a second Skin and Cloth.
Scene3D* sceneWithMaterials()
{
    Scene3D* scene = newScene();
    findOrCreateMaterial("Skin", scene);
    Material3D* twin = newMaterial();
    storeName(twin->name, "Skin");
    appendToList(scene->materials, twin);
    findOrCreateMaterial("Cloth", scene);
    return scene;
}

TEST(MaterialLookup, AnswersAsTheListWalksForManyNames)
{
    // Materials already in the list, one name twice (the first is found), then names through the
    // lookup: repeats, case, the empty name and long names that differ only past the stored length.
    Scene3D* scene = sceneWithMaterials();

    const std::string longName(kNameSize + 10, 'n');
    std::vector<std::string> names{"skin",  "Skin",   "",
                                   "Cloth", longName, longName.substr(0, kNameSize - 1) + "xyz"};
    for (int i = 0; i < 3000; ++i)
        names.push_back("m" + std::to_string(i % 1000));  // each name three times

    MaterialLookup lookup(scene);
    Scene3D* reference = sceneWithMaterials();
    for (const std::string& name : names) {
        SCOPED_TRACE(name.substr(0, 20));
        Material3D* found = lookup.findOrCreate(name.c_str());
        Material3D* expected = findOrCreateMaterial(name.c_str(), reference);
        ASSERT_NE(nullptr, found);
        ASSERT_STREQ(expected->name, found->name);
        const int32_t position = findMaterialIndex(reference, name.c_str());
        ASSERT_EQ(position, lookup.position(name.c_str()));
        ASSERT_EQ(found, lookup.at(position));
        ASSERT_EQ(found, materialAtIndex(scene, position));
    }
    EXPECT_EQ(listLength(reference), listLength(scene));
    // Three in the list; "skin", "" and the long name (both long names cut alike); m0 to m999.
    EXPECT_EQ(3 + 3 + 1000, listLength(scene));
    EXPECT_EQ(-1, lookup.position("absent"));
    EXPECT_EQ(nullptr, lookup.at(-1));
    EXPECT_EQ(nullptr, lookup.at(listLength(scene)));
    freeScene(reference);
    freeScene(scene);
}

TEST(MaterialLookup, AnEmptySceneAndNullNames)
{
    Scene3D* scene = newScene();
    MaterialLookup lookup(scene);
    EXPECT_EQ(-1, lookup.position("x"));
    EXPECT_EQ(nullptr, lookup.at(0));
    EXPECT_EQ(nullptr, lookup.findOrCreate(nullptr));
    EXPECT_EQ(-1, lookup.position(nullptr));
    Material3D* first = lookup.findOrCreate("x");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, scene->materials);
    EXPECT_EQ(0, lookup.position("x"));
    freeScene(scene);
}

struct MaterialLookupMemory : AllocInjectionReset {};

TEST_F(MaterialLookupMemory, AMaterialThatCannotBeMadeLeavesListAndIndexAsTheyWere)
{
    Scene3D* scene = newScene();
    MaterialLookup lookup(scene);
    Material3D* a = lookup.findOrCreate("a");
    injectAllocFailures(0, 1);
    EXPECT_EQ(nullptr, lookup.findOrCreate("b"));
    injectAllocFailures(0, 0);
    EXPECT_EQ(a, scene->materials);
    EXPECT_EQ(nullptr, a->next);
    EXPECT_EQ(-1, lookup.position("b"));
    // Asked again with memory to spare, the name gets its material at the next position.
    Material3D* b = lookup.findOrCreate("b");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(b, a->next);
    EXPECT_EQ(1, lookup.position("b"));
    freeScene(scene);
}

TEST(SceneLists, AppendingAfterAKnownTailKeepsTheOrder)
{
    // The tail a caller keeps, and a record linked behind its back: the walk goes on from the tail.
    Mesh3D* head = nullptr;
    Mesh3D* tail = nullptr;
    Mesh3D* meshes[4];
    for (int i = 0; i < 4; ++i) {
        meshes[i] = newMesh();
        if (i == 2)
            appendToList(head, meshes[i]);
        else
            appendToList(head, tail, meshes[i]);
    }
    EXPECT_EQ(meshes[3], tail);
    Mesh3D* m = head;
    for (int i = 0; i < 4; ++i, m = m->next)
        ASSERT_EQ(meshes[i], m);
    EXPECT_EQ(nullptr, m);
    freeList(head);
}

}  // namespace
