#pragma once
// Which program has loaded the plug-in and in which version, from the version resource of the
// process's executable file.

#include <cstdint>

#pragma pack(push, 2)
struct HostVersion {
    uint32_t signature;  // four-character host signature, 0 when the host is not identified
    uint8_t major;
    uint8_t minor;
    uint8_t bugfix;
    uint8_t stage;     // 0 debug build, 2 pre-release, 3 release
    uint8_t reserved;  // always 0
    uint8_t platform;  // 10 Windows NT, 11 16-bit Windows, 12 any other
};
#pragma pack(pop)
static_assert(sizeof(HostVersion) == 10, "HostVersion is 10 bytes");

void clearHostVersion(HostVersion& version);
// 0, also when the executable has no usable version resource (the version then stays clear);
// -108 when the version block cannot be allocated.
int16_t readHostVersion(HostVersion& version);

// The host's version packed as major << 24 | minor << 20 | bugfix << 16 | platform when its
// signature is in the zero-terminated list, else 0. The executable is read once per module life.
uint32_t hostVersionIfOneOf(const uint32_t* signatures);
// As hostVersionIfOneOf for signature and the signatures its family lists after it.
uint32_t hostVersionForFamily(uint32_t signature);

// The signature of the first known host name that name begins with (letter case ignored), or 0.
uint32_t signatureFromHostName(const char* name);
uint8_t stageFromFlags(uint32_t flagsMask, uint32_t flags);
uint8_t platformFromFileOS(uint32_t fileOS);
bool isKnownPlatform(uint8_t platform);
bool isKnownStage(uint8_t stage);
bool isKnownSignature(uint32_t signature);
