// The host version read from a program that carries the version block of one case of the table
// in CMakeLists.txt, which also gives the case's name (KX_CASE) and what must be found
// (KX_SIGNATURE, KX_MAJOR, KX_MINOR, KX_BUGFIX).
#include <gtest/gtest.h>

#include "plugin/sdk/HostVersion.h"

#include <cstring>

// Named after the case, so each program's test has a name of its own.
#define KX_CASE_TEST(name) TEST(HostVersionCase, name)

KX_CASE_TEST(KX_CASE)
{
    HostVersion version;
    std::memset(&version, 0xAA, sizeof version);
    EXPECT_EQ(readHostVersion(version), 0);
    EXPECT_EQ(version.signature, uint32_t(KX_SIGNATURE));
    EXPECT_EQ(version.major, KX_MAJOR);
    EXPECT_EQ(version.minor, KX_MINOR);
    EXPECT_EQ(version.bugfix, KX_BUGFIX);
    EXPECT_EQ(version.reserved, 0);
}
