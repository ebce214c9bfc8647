// The host version read from a program that carries a host's version block (fixture/host.rc):
// "kalvex elements 12", file version "12.05", a pre-release Windows NT file, German strings in
// code page 1252.
#include <gtest/gtest.h>

#include "plugin/sdk/HostVersion.h"

#include <cstring>

namespace {
// Signatures used as list entries and family keys; only elements matches this program's version
// block.
constexpr uint32_t kalvex = 0x4B4C5658, elements = 0x4B4C5645, express = 0x4B4C5650, veltrix = 0x564C5458;
// The packed version of that block: major 12 in the top byte, then minor 0 and bugfix 5 in the
// next two nibbles, and platform 10 in the low bits, 0x0C05000A.
constexpr uint32_t packed = (12u << 24) | (0u << 20) | (5u << 16) | 10u;
}  // namespace

TEST(HostVersion, ReadFromTheExecutable)
{
    HostVersion version;
    // Filled with 0xAA so that every checked field, reserved included, is shown to be written.
    std::memset(&version, 0xAA, sizeof version);
    EXPECT_EQ(readHostVersion(version), 0);
    EXPECT_EQ(version.signature, elements);  // the name's case does not matter
    EXPECT_EQ(version.major, 12);
    EXPECT_EQ(version.minor, 0);
    EXPECT_EQ(version.bugfix, 5);  // "05": two digits make a bugfix
    // The pre-release flag gives stage 2 and the NT file gives platform 10, the same values the
    // flag and platform helpers give below.
    EXPECT_EQ(version.stage, 2);
    EXPECT_EQ(version.reserved, 0);
    EXPECT_EQ(version.platform, 10);
}

TEST(HostVersion, ListsAndFamilies)
{
    const uint32_t withElements[] = {veltrix, elements, 0};
    const uint32_t without[] = {kalvex, veltrix, 0};
    const uint32_t empty[] = {0};
    // The list ends at a 0 entry; elements is in it, so the packed version comes back, and 0 comes
    // back otherwise.
    EXPECT_EQ(hostVersionIfOneOf(withElements), packed);
    EXPECT_EQ(hostVersionIfOneOf(without), 0u);
    EXPECT_EQ(hostVersionIfOneOf(empty), 0u);
    // A null list answers 0, like an empty one.
    EXPECT_EQ(hostVersionIfOneOf(nullptr), 0u);

    // Kalvex's family takes its lighter editions; Express's own family does not take Elements.
    EXPECT_EQ(hostVersionForFamily(kalvex), packed);
    EXPECT_EQ(hostVersionForFamily(elements), packed);
    EXPECT_EQ(hostVersionForFamily(express), 0u);
    EXPECT_EQ(hostVersionForFamily(veltrix), 0u);
    EXPECT_EQ(hostVersionForFamily(0), 0u);
    EXPECT_EQ(hostVersionForFamily(0x12345678), 0u);
}

TEST(HostVersion, NamesFlagsAndPlatforms)
{
    struct Name {
        const char* text;
        uint32_t signature;
    };
    const Name names[] = {{"Kalvex", kalvex},
                          {"KALVEX 2024", kalvex},
                          {"Kalvex Express 3", express},
                          {"Veltrix Studio", 0x564C5453},
                          {"Ostrel", 0x4F535452},
                          {"The Kalvex", 0},
                          {"Kalve", 0},
                          {"", 0}};
    for (const Name& n : names)
        EXPECT_EQ(signatureFromHostName(n.text), n.signature) << n.text;
    EXPECT_EQ(signatureFromHostName(nullptr), 0u);

    // The stage depends on both flags: 3 and 1 give 0, 2 and 3 give 2, 1 and 2 give 3.
    EXPECT_EQ(stageFromFlags(3, 1), 0);
    EXPECT_EQ(stageFromFlags(2, 3), 2);
    EXPECT_EQ(stageFromFlags(1, 2), 3);
    // File OS codes 1, 0x00040000 and 0x00040004 map to platforms 11, 10 and 12.
    EXPECT_EQ(platformFromFileOS(1), 11);
    EXPECT_EQ(platformFromFileOS(0x00040000), 10);
    EXPECT_EQ(platformFromFileOS(0x00040004), 12);

    // Stages 0 and 4 are unknown and 3 is known; platform 10 is known but 9 and 13 are not;
    // signature 1 is known and 0 is not.
    EXPECT_FALSE(isKnownStage(0));
    EXPECT_TRUE(isKnownStage(3));
    EXPECT_FALSE(isKnownStage(4));
    EXPECT_TRUE(isKnownPlatform(10));
    EXPECT_FALSE(isKnownPlatform(9));
    EXPECT_FALSE(isKnownPlatform(13));
    EXPECT_TRUE(isKnownSignature(1));
    EXPECT_FALSE(isKnownSignature(0));

    HostVersion version;
    std::memset(&version, 0xFF, sizeof version);
    // clearHostVersion zeroes every byte, padding included, as the memcmp against a
    // value-initialised version shows.
    clearHostVersion(version);
    const HostVersion zero{};
    EXPECT_EQ(std::memcmp(&version, &zero, sizeof version), 0);
}
