// The host version read from a program without any version resource.
#include <gtest/gtest.h>

#include "plugin/sdk/HostVersion.h"

#include <cstring>

TEST(HostVersionWithoutAVersionBlock, NothingIsIdentified)
{
    HostVersion version;
    std::memset(&version, 0xAA, sizeof version);
    EXPECT_EQ(readHostVersion(version), 0);
    const HostVersion zero{};
    EXPECT_EQ(std::memcmp(&version, &zero, sizeof version), 0);
    const uint32_t kalvex[] = {0x4B4C5658, 0};
    EXPECT_EQ(hostVersionIfOneOf(kalvex), 0u);
    EXPECT_EQ(hostVersionForFamily(0x4B4C5658), 0u);
}
