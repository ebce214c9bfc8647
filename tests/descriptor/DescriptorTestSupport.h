// Shared by the descriptor tests: a clean stand-in per test and readers of the trees it holds.
#pragma once

#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"
#include "host/descriptor/HostStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Every test starts and ends with empty stores.
struct StandInTest : ::testing::Test {
    const HostDescriptorSuite* ds = hostDescriptorSuite();
    const HostListSuite* ls = hostListSuite();
    DescriptorStore& nodes = DescriptorStore::instance();
    HandleStore& handles = HandleStore::instance();
    HostStringStore& strings = HostStringStore::instance();

    void SetUp() override
    {
        nodes.clear();
        handles.clear();
        strings.clear();
    }
    void TearDown() override
    {
        nodes.clear();
        handles.clear();
        strings.clear();
    }
    bool nothingLive() const
    {
        return nodes.liveDescriptors() == 0 && nodes.liveLists() == 0 && handles.liveCount() == 0 &&
               strings.liveCount() == 0;
    }
};

inline std::string keyName(DescriptorKey key)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += char((key >> shift) & 0xff);
    return text;
}

// The keys of a descriptor, or the element kinds of a list, in order.
inline std::vector<std::pair<std::string, DescKind>> entriesOf(uint32_t node)
{
    std::vector<std::pair<std::string, DescKind>> result;
    const DescNode* found = DescriptorStore::instance().find(node);
    if (found)
        for (const DescEntry& entry : DescriptorStore::instance().entries(node))
            result.emplace_back(found->isList ? std::string() : keyName(entry.key), entry.value.kind);
    return result;
}

// The value under a key of a descriptor; fails the test when it is absent.
inline DescValue valueOf(uint32_t descriptor, const char (&key)[5])
{
    DescValue value;
    EXPECT_TRUE(DescriptorStore::instance().get(descriptor, fourCC(key), value)) << "missing key " << key;
    return value;
}

// The element at a position of a list.
inline DescValue elementOf(uint32_t list, size_t index)
{
    DescValue value;
    EXPECT_TRUE(DescriptorStore::instance().element(list, uint32_t(index), value))
        << "missing element " << index;
    return value;
}
