#include "plugin/sdk/HostVersion.h"

#include "platform/win32.h"
#include "plugin/PluginMain.h"
#include "plugin/sdk/CountedString.h"
#include "plugin/sdk/NumberText.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {
struct HostName {
    const char* name;
    uint32_t signature;
};
}  // namespace

// Known host programs by the start of their internal name; longer names before their prefixes.
static const HostName kHostNames[11] = {
    {"Kalvex Elements", 0x4B4C5645},  // 'KLVE'
    {"Kalvex Express", 0x4B4C5650},   // 'KLVP'
    {"Kalvex", 0x4B4C5658},           // 'KLVX'
    {"Veltrix Studio", 0x564C5453},   // 'VLTS'
    {"Veltrix", 0x564C5458},          // 'VLTX'
    {"Morvane Canvas", 0x4D564356},   // 'MVCV'
    {"Morvane Draw", 0x4D564452},     // 'MVDR'
    {"Halvorn Paint", 0x484C5650},    // 'HLVP'
    {"Halvorn", 0x484C564E},          // 'HLVN'
    {"Ostrel Photo", 0x4F535450},     // 'OSTP'
    {"Ostrel", 0x4F535452},           // 'OSTR'
};

// Families of compatible hosts, each ended by 0: a host accepts itself and those listed after it.
static const uint32_t kHostFamilies[23] = {
    0x4B4C5650, 0,                          // Kalvex Express
    0x4B4C5645, 0,                          // Kalvex Elements
    0x4B4C5658, 0x4B4C5645, 0x4B4C5650, 0,  // Kalvex and its lighter editions
    0x564C5453, 0,                          // Veltrix Studio
    0x564C5458, 0x564C5453, 0,              // Veltrix
    0x4D564452, 0,                          // Morvane Draw
    0x4D564356, 0x4D564452, 0,              // Morvane Canvas
    0x484C564E, 0x484C5650, 0,              // Halvorn
    0x4F535452, 0,                          // Ostrel
};

static HostVersion cachedVersion{};
static bool cachedVersionRead = false;

void clearHostVersion(HostVersion& version)
{
    std::memset(&version, 0, sizeof version);
}

uint32_t signatureFromHostName(const char* name)
{
    if (!name)
        return 0;
    for (const HostName& row : kHostNames)
        if (findText(name, row.name, true, 255) == 0)
            return row.signature;
    return 0;
}

uint8_t stageFromFlags(uint32_t flagsMask, uint32_t flags)
{
    const uint32_t set = flagsMask & flags;
    if (set & VS_FF_DEBUG)
        return 0;
    if (set & VS_FF_PRERELEASE)
        return 2;
    return 3;
}

uint8_t platformFromFileOS(uint32_t fileOS)
{
    if (fileOS == VOS__WINDOWS16)
        return 11;
    if (fileOS == VOS_NT)
        return 10;
    return 12;
}

bool isKnownPlatform(uint8_t platform)
{
    return platform >= 10 && platform <= 12;
}

bool isKnownStage(uint8_t stage)
{
    return stage >= 1 && stage <= 3;
}

bool isKnownSignature(uint32_t signature)
{
    return signature != 0;
}

// Up to 254 characters of the zero-terminated text at block + at, never past the block's end.
static void textInBlock(const unsigned char* block, int32_t size, int32_t at, CountedString& text)
{
    resetCountedString(text);
    int32_t n = 0;
    while (at + n < size && n < 254 && block[at + n] != 0)
        ++n;
    if (at < size)
        appendChars(text, int16_t(n), int16_t(0), block + at);
}

// Major from the part before the last separator, minor and bugfix from the part after it.
static void parseVersionText(CountedString& text, HostVersion& version)
{
    CountedString after;
    resetCountedString(after);
    splitAtDecimalSeparator(after, text);
    int32_t major = 0, n = 0;
    parseIntegerText(text, &major);
    parseIntegerText(after, &n);
    version.major = uint8_t(major);
    version.minor = 0;
    version.bugfix = 0;
    if (n > 9) {
        version.minor = uint8_t(n / 10);
        version.bugfix = uint8_t(n % 10);
    } else if (after.length() <= 1) {
        version.minor = uint8_t(n);
    } else {
        version.bugfix = uint8_t(n);
    }
}

// The value of a version text found by searching the raw block: it starts `distance` bytes
// after the key, or two bytes later when the byte at distance + 1 is a NUL.
static int32_t rawValueStart(const unsigned char* block, int32_t size, int32_t key, int32_t distance)
{
    const int32_t padCheck = key + distance + 1;
    return (padCheck < size && block[padCheck] == 0) ? key + distance + 2 : key + distance;
}

int16_t readHostVersion(HostVersion& version)
{
    clearHostVersion(version);
    char path[256] = {};
    GetModuleFileNameA(nullptr, path, 255);
    DWORD unused = 0;
    // The block's size is a 16-bit number: larger blocks are not supported, and are refused before
    // the size is narrowed.
    const DWORD fullSize = GetFileVersionInfoSizeA(path, &unused);
    if (fullSize == 0 || fullSize > 32767)
        return 0;
    const int16_t size = int16_t(fullSize);
    auto* block = new (std::nothrow) unsigned char[size + 1]();
    if (!block)
        return resultOutOfMemory;
    if (!GetFileVersionInfoA(path, unused, DWORD(size), block)) {
        delete[] block;
        return 0;
    }

    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueA(block, "\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        VS_FIXEDFILEINFO fixed;
        std::memcpy(&fixed, value, sizeof fixed);
        version.stage = stageFromFlags(fixed.dwFileFlagsMask, fixed.dwFileFlags);
        version.reserved = 0;
        version.platform = platformFromFileOS(fixed.dwFileOS);
    }

    uint32_t key = 0x04090000;
    if (VerQueryValueA(block, "\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        const unsigned char* words = static_cast<const unsigned char*>(value);
        key = (uint32_t(words[0] | (words[1] << 8)) << 16) | uint32_t(words[2] | (words[3] << 8));
    }
    char keyText[9];
    std::snprintf(keyText, sizeof keyText, "%08lx", static_cast<unsigned long>(key));
    const std::string prefix = std::string("\\StringFileInfo\\") + keyText + "\\";

    CountedString versionText;
    if (VerQueryValueA(block, (prefix + "InternalName").c_str(), &value, &length)) {
        version.signature = signatureFromHostName(static_cast<const char*>(value));
        if (!VerQueryValueA(block, (prefix + "FileVersion").c_str(), &value, &length)) {
            delete[] block;
            return 0;
        }
        cToCountedString(static_cast<const char*>(value), versionText);
    } else {
        const int16_t name = findText(block, "InternalName", true, size);
        if (name >= 0) {
            CountedString hostName;
            textInBlock(block, size, rawValueStart(block, size, name, 14), hostName);
            version.signature = signatureFromHostName(hostName.chars());
        }
        const int16_t file = findText(block, "FileVersion", true, size);
        if (file < 0) {
            delete[] block;
            return 0;
        }
        textInBlock(block, size, rawValueStart(block, size, file, 12), versionText);
    }
    parseVersionText(versionText, version);
    delete[] block;
    return 0;
}

uint32_t hostVersionIfOneOf(const uint32_t* signatures)
{
    if (!cachedVersionRead) {
        if (readHostVersion(cachedVersion) != 0)
            clearHostVersion(cachedVersion);
        cachedVersionRead = true;
    }
    if (!signatures || cachedVersion.signature == 0 || cachedVersion.platform == 0 || signatures[0] == 0)
        return 0;
    for (const uint32_t* s = signatures; *s != 0; ++s)
        if (*s == cachedVersion.signature)
            return (uint32_t(cachedVersion.major) << 24) | (uint32_t(cachedVersion.minor) << 20) |
                   (uint32_t(cachedVersion.bugfix) << 16) | cachedVersion.platform;
    return 0;
}

uint32_t hostVersionForFamily(uint32_t signature)
{
    if (signature == 0)
        return 0;
    for (const uint32_t& entry : kHostFamilies)
        if (entry == signature)
            return hostVersionIfOneOf(&entry);
    return 0;
}
