// The Win32 layer's module handles and resource functions, on this program's embedded resources
// and on a module loaded with dlopen. Under wine the same cases, where they are not about our
// layer's own workings, check that Windows answers alike.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include "platform/ImageResources.h"
#include "platform/ResourceParser.h"
#endif
#include "platform/win32.h"

#ifndef _WIN32
extern "C" const unsigned char* kxModuleResources(std::uint32_t* size);
#endif

namespace {

HMODULE programHandle()
{
    HMODULE module = nullptr;
    EXPECT_TRUE(GetModuleHandleExA(0, nullptr, &module));
    return module;
}

#ifndef _WIN32
// A resource as the parser sees it in this program's bytes.
res::Bytes parsedData(const res::Id& type, const res::Id& name)
{
    std::uint32_t size = 0;
    const unsigned char* bytes = kxModuleResources(&size);
    std::vector<res::Entry> entries;
    EXPECT_TRUE(res::parseResFile(res::Bytes{bytes, size}, entries));
    const res::Entry* entry = res::findEntry(entries, type, name);
    return entry ? entry->data : res::Bytes{};
}
#endif

}  // namespace

TEST(Win32Module, HandleOfTheProgramFromAnAddressInIt)
{
    HMODULE program = programHandle();
    ASSERT_TRUE(program);
    HMODULE fromAddress = nullptr;
    EXPECT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(&programHandle), &fromAddress));
    EXPECT_EQ(fromAddress, program);

    // A heap address lies in no image; names of images are not looked up here.
    auto heap = std::make_unique<int>(0);
    HMODULE none = program;
    SetLastError(0);
    EXPECT_FALSE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                    reinterpret_cast<LPCSTR>(heap.get()), &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(GetModuleHandleExA(0, "vxo.k7x", &none));
    EXPECT_FALSE(GetModuleHandleExA(0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Win32Resources, FindLoadLockAndSize)
{
    struct Case {
        LPCSTR name;
        LPCSTR type;
        std::uint16_t typeNumber;  // the type as the compiled resources hold it:
        const char16_t* typeText;  // a number, or a name in capitals
    };
    const Case cases[] = {
        {MAKEINTRESOURCEA(102), RT_DIALOG, 5, nullptr}, {MAKEINTRESOURCEA(16050), RT_DIALOG, 5, nullptr},
        {MAKEINTRESOURCEA(16000), "PIPL", 0, u"PIPL"},  {MAKEINTRESOURCEA(16000), "aete", 0, u"AETE"},
        {MAKEINTRESOURCEA(1), RT_VERSION, 16, nullptr}, {MAKEINTRESOURCEA(2), RT_MANIFEST, 24, nullptr},
    };
    // A case that fails ends there, and the next one runs.
    const auto check = [](HMODULE module, const Case& c) {
        HRSRC found = FindResourceA(module, c.name, c.type);
        ASSERT_TRUE(found);
        HGLOBAL loaded = LoadResource(module, found);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(LockResource(loaded));
        EXPECT_GT(SizeofResource(module, found), 0u);
#ifndef _WIN32  // Linux only: where our layer finds the bytes.
        const res::Id type = c.typeText ? res::Id::ofText(c.typeText) : res::Id::ofNumber(c.typeNumber);
        res::Bytes expected = parsedData(type, res::Id::ofNumber(LOWORD(c.name)));
        EXPECT_EQ(LockResource(loaded), static_cast<const void*>(expected.data));
        EXPECT_EQ(SizeofResource(module, found), DWORD(expected.size));
#endif
    };
    for (HMODULE module : {HMODULE(nullptr), programHandle()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(LOWORD(c.name));
            check(module, c);
        }
    }
}

TEST(Win32Resources, MissingResourcesAndLanguages)
{
    struct Case {
        LPCSTR name;
        LPCSTR type;
        WORD language;
        bool found;
        DWORD error;
    };
    const Case cases[] = {
        {MAKEINTRESOURCEA(102), RT_DIALOG, MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), true, 0},
        {MAKEINTRESOURCEA(102), RT_DIALOG, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), true, 0},
        {MAKEINTRESOURCEA(102), RT_DIALOG, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), false,
         ERROR_RESOURCE_LANG_NOT_FOUND},
        {MAKEINTRESOURCEA(16000), RT_DIALOG, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), true, 0},
        {MAKEINTRESOURCEA(103), RT_DIALOG, 0, false, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEA(16000), "PIPLX", 0, false, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"ABOUT", RT_DIALOG, 0, false, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(LOWORD(c.name)) : std::string(c.name));
        SetLastError(0);
        HRSRC found = FindResourceExA(nullptr, c.type, c.name, c.language);
        EXPECT_EQ(found != nullptr, c.found);
        if (!c.found) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

#ifndef _WIN32  // Linux only: Windows leaves unknown module and resource handles undefined.
TEST(Win32Resources, UnknownHandlesFailWithoutReading)
{
    int local = 0;
    HMODULE unknown = reinterpret_cast<HMODULE>(&local);
    SetLastError(0);
    EXPECT_EQ(FindResourceA(unknown, MAKEINTRESOURCEA(102), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
    char buffer[8] = "x";
    EXPECT_EQ(LoadStringA(unknown, 16990, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");

    // A resource handle that does not lie in the module's resources.
    HRSRC foreign = reinterpret_cast<HRSRC>(&local);
    EXPECT_EQ(LoadResource(nullptr, foreign), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, foreign), 0u);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    HRSRC dialog = FindResourceA(nullptr, MAKEINTRESOURCEA(102), RT_DIALOG);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(LoadResource(unknown, dialog), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, nullptr, RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}
#endif

TEST(Win32Resources, LoadStringCopiesWithinTheBuffer)
{
    struct Case {
        UINT id;
        int bufferMax;
        int result;
        std::string text;
    };
    const Case cases[] = {
        {16990, 256, 41, "An integer is required between ^1 and ^2."},
        {16990, 11, 10, "An integer"},
        {16990, 1, 0, ""},
        {16992, 256, 64, "This plug-in requires Morvane Kalvex\xAE ^1 or later functionality."},  // Latin-1
        {16001, 256, 0, ""},  // an unused number of a present block
        {500, 256, 0, ""},    // no such block
        {70000, 256, 0, ""},  // beyond 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<char> buffer(257, '#');
        EXPECT_EQ(LoadStringA(nullptr, c.id, buffer.data(), c.bufferMax), c.result);
        EXPECT_EQ(std::string(buffer.data()), c.text);
        EXPECT_EQ(buffer[c.bufferMax], '#');  // nothing written past the buffer
    }
#ifndef _WIN32  // Linux only: wine answers -1 for an empty buffer and writes through a null one.
    char untouched = '#';
    EXPECT_EQ(LoadStringA(nullptr, 16990, &untouched, 0), 0);
    EXPECT_EQ(untouched, '#');
    EXPECT_EQ(LoadStringA(nullptr, 16990, nullptr, 10), 0);
#endif
}

#ifndef _WIN32  // Linux only: a module's resources embedded and exported by our layer.
TEST(Win32Resources, LoadedModuleHasItsOwnResourcesAndUnloads)
{
    void* module = dlopen(FIXTURE_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << dlerror();

    auto handleOf = reinterpret_cast<HMODULE (*)()>(dlsym(module, "fixtureModuleHandle"));
    auto loadString = reinterpret_cast<int (*)(UINT, char*, int)>(dlsym(module, "fixtureLoadString"));
    auto resources = reinterpret_cast<ModuleResourcesProc>(dlsym(module, KX_MODULE_RESOURCES_SYMBOL));
    ASSERT_TRUE(handleOf && loadString && resources);

    // The module's handle is its own image, not the program's.
    HMODULE handle = handleOf();
    ASSERT_TRUE(handle);
    EXPECT_NE(handle, programHandle());

    // Its resource functions find its own strings from its handle ...
    char text[64];
    EXPECT_EQ(loadString(7, text, sizeof text), 21);
    EXPECT_STREQ(text, "fixture module string");
    EXPECT_EQ(loadString(16990, text, sizeof text), 0);
    // ... and the program's do not see them.
    EXPECT_EQ(LoadStringA(nullptr, 7, text, sizeof text), 0);

    // A host reads the module's resources through the exported function.
    std::uint32_t size = 0;
    const unsigned char* bytes = resources(&size);
    std::vector<res::Entry> entries;
    ASSERT_TRUE(res::parseResFile(res::Bytes{bytes, size}, entries));
    std::u16string fixtureString;
    EXPECT_TRUE(res::findString(entries, 7, fixtureString));
    EXPECT_EQ(fixtureString, u"fixture module string");
    const res::Entry* data =
        res::findEntry(entries, res::Id::ofNumber(res::typeRawData), res::Id::ofNumber(3));
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->data.data), data->data.size), "data");

    // The layer's own functions stay inside the module.
    EXPECT_EQ(dlsym(module, "FindResourceA"), nullptr);
    EXPECT_EQ(dlsym(module, "LoadStringA"), nullptr);
    EXPECT_EQ(dlsym(module, "GetModuleHandleExA"), nullptr);

    ASSERT_EQ(dlclose(module), 0);
    EXPECT_EQ(dlopen(FIXTURE_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
}
#endif
