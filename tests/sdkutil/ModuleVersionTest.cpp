// The host version read from a program whose version block names no known host: this program
// carries the module's own version block.
#include <gtest/gtest.h>

#include "plugin/sdk/HostVersion.h"

#include <cstring>

TEST(HostVersionOfAnUnknownHost, VersionButNoSignature)
{
    HostVersion version;
    std::memset(&version, 0xAA, sizeof version);
    EXPECT_EQ(readHostVersion(version), 0);
    EXPECT_EQ(version.signature, 0u);  // "VXO Format Plug-In" is no host
    EXPECT_EQ(version.major, 10);      // "10.0"
    EXPECT_EQ(version.minor, 0);
    EXPECT_EQ(version.bugfix, 0);
    EXPECT_EQ(version.stage, 3);  // no debug or pre-release flag
    EXPECT_EQ(version.reserved, 0);
    EXPECT_EQ(version.platform, 12);  // 32-bit Windows on NT is not the plain NT value

    const uint32_t everyHost[] = {0x4B4C5658, 0x4B4C5645, 0x564C5458, 0};
    EXPECT_EQ(hostVersionIfOneOf(everyHost), 0u);
    EXPECT_EQ(hostVersionForFamily(0x4B4C5658), 0u);
}
