// Shared by the 3D-layer tests: the stand-in's five suites, a record set up for a 600 by 800
// layer, and readers of the trees the stand-in holds under string keys.
#pragma once

#include "tests/descriptor/DescriptorTestSupport.h"

#include "scene/Layer3D.h"
#include "scene/MeshArrays.h"
#include "scene/Scene3D.h"
#include "tests/scene/SceneFixtures.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using KeyList = std::vector<std::pair<std::string, DescKind>>;

constexpr DescKind kI = DescKind::Integer, kF = DescKind::Float, kB = DescKind::Boolean, kL = DescKind::List,
                   kO = DescKind::Object, kH = DescKind::HostString;

struct Layer3DTest : StandInTest {
    const HostKeyIdSuite* ks = hostKeyIdSuite();
    const HostZStringSuite* zs = hostZStringSuite();
    DescriptorSuites suites{hostDescriptorSuite(), hostListSuite(), hostKeyIdSuite(), hostZStringSuite(),
                            hostHandleDisposeSuite()};
    Layer3DInfo record;

    void SetUp() override
    {
        StandInTest::SetUp();
        initLayer3DInfo(&record, Layer3DSize{600, 800});
    }
    void TearDown() override
    {
        injectAllocFailures(0, 0);
        freeLayer3DInfo(&record);
        StandInTest::TearDown();
    }

    // The identifier of a string key.
    DescriptorKey key(const char* text) { return KeyIdTable::instance().idOf(text); }

    // A key's text: a string key's own text, else its four characters.
    static std::string keyText(DescriptorKey key)
    {
        if (const std::string* text = KeyIdTable::instance().textOf(key))
            return *text;
        std::string code;
        for (int shift = 24; shift >= 0; shift -= 8)
            code += char((key >> shift) & 0xff);
        return code;
    }

    // The keys of a descriptor with the kinds of their values, in order.
    static KeyList keysOf(uint32_t node)
    {
        KeyList result;
        if (DescriptorStore::instance().findDescriptor(node))
            for (const DescEntry& entry : DescriptorStore::instance().entries(node))
                result.emplace_back(keyText(entry.key), entry.value.kind);
        return result;
    }

    // The value under a key (string key, or a four-character code); fails the test when absent.
    DescValue at(uint32_t node, Layer3DKey name)
    {
        DescriptorKey id = name.text ? key(name.text) : name.code;
        DescValue value;
        EXPECT_TRUE(DescriptorStore::instance().get(node, id, value)) << "missing key " << keyText(id);
        return value;
    }

    bool has(uint32_t node, const char* name)
    {
        DescValue value;
        return DescriptorStore::instance().get(node, key(name), value);
    }

    // The elements of a list.
    static std::vector<DescEntry> elements(uint32_t list)
    {
        EXPECT_NE(DescriptorStore::instance().findList(list), nullptr);
        return DescriptorStore::instance().entries(list);
    }

    // A new descriptor, freed by the test.
    DescriptorRef makeDescriptor()
    {
        DescriptorRef d = 0;
        EXPECT_EQ(ds->make(&d), 0);
        return d;
    }

    // A UTF-16 text in a block the record owns.
    static char16_t* ownedText(const std::u16string& text, size_t size = 0)
    {
        size = std::max(size, text.size() + 1);
        char16_t* block = static_cast<char16_t*>(checkedAllocArray(size, sizeof(char16_t)));
        std::fill(block, block + size, u'\0');
        std::copy(text.begin(), text.end(), block);
        return block;
    }

    // Saved states with these names (null for none), each starting as the current state.
    void giveStates(std::initializer_list<const char16_t*> names)
    {
        record.stateCount = uint32_t(names.size());
        record.stateNames = static_cast<char16_t**>(checkedAllocArray(names.size(), sizeof(char16_t*)));
        record.states = static_cast<State3D*>(checkedAllocArray(names.size(), sizeof(State3D)));
        size_t i = 0;
        for (const char16_t* name : names) {
            record.stateNames[i] = name ? ownedText(name, kStateNameSize) : nullptr;
            record.states[i] = record.currentState;
            ++i;
        }
    }

    // Textures with these names and paths (null for none), types and visible flags.
    void giveTextures(std::vector<const char16_t*> names, std::vector<const char16_t*> paths,
                      std::vector<int32_t> types, std::vector<bool> visible)
    {
        size_t n = names.size();
        record.textureCount = uint32_t(n);
        record.textureNames = static_cast<char16_t**>(checkedAllocArray(n, sizeof(char16_t*)));
        record.texturePaths = static_cast<char16_t**>(checkedAllocArray(n, sizeof(char16_t*)));
        record.textureTypes = static_cast<int32_t*>(checkedAllocArray(n, sizeof(int32_t)));
        record.textureVisible = static_cast<bool*>(checkedAllocArray(n, sizeof(bool)));
        for (size_t i = 0; i < n; ++i) {
            record.textureNames[i] = names[i] ? ownedText(names[i]) : nullptr;
            record.texturePaths[i] = paths[i] ? ownedText(paths[i]) : nullptr;
            record.textureTypes[i] = types[i];
            record.textureVisible[i] = visible[i];
        }
    }

    // A scene of one mesh with one triangle, owned by the record.
    void giveScene()
    {
        Scene3D* scene = newScene();
        Mesh3D* mesh = newMesh();
        storeName(mesh->name, "tri");
        appendToList(scene->meshes, mesh);
        int32_t hint = 8, faceHint = 8;
        for (int v = 0; v < 3; ++v)
            addVertex(mesh, hint, v, 2 * v, 3 * v);
        Face3D face = makeFace(3);
        addFace(mesh, faceHint, face);
        record.scene = scene;
    }
};
