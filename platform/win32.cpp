// Our own implementation of the Win32 subset of platform/win32.h for systems other than Windows.
#ifndef _WIN32

#include "platform/win32.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <algorithm>
#include <string>

#include "platform/ImageResources.h"
#include "platform/ResourceParser.h"

static DWORD lastError = ERROR_SUCCESS;

DWORD WINAPI GetLastError(void)
{
    return lastError;
}

void WINAPI SetLastError(DWORD error)
{
    lastError = error;
}

// A module handle is the address at which the image is loaded, as on Windows.
static HMODULE imageContaining(const void* address)
{
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fbase)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

// Handles are not counted here: an image stays loaded as long as its loader keeps it.
BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module)
{
    if (!module) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
        *module = imageContaining(name);
    else if (!name)  // the program's own image holds its program headers
        *module = imageContaining(reinterpret_cast<const void*>(getauxval(AT_PHDR)));
    else
        *module = nullptr;
    if (!*module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

static res::Bytes moduleBytes(HMODULE module)
{
    const unsigned char* bytes = nullptr;
    std::uint32_t size = 0;
    if (!imageResources(module, &bytes, &size))
        return res::Bytes{};
    return res::Bytes{bytes, size};
}

static res::Id idOf(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return res::Id::ofNumber(LOWORD(name));
    std::u16string text;
    for (const char* c = name; *c; ++c)
        text.push_back(char16_t(static_cast<unsigned char>(*c)));
    return res::Id::ofText(text);
}

// Walks the module's entries; the handle of a resource is the address of its header.
static HRSRC findInModule(HMODULE module, LPCSTR type, LPCSTR name, int language)
{
    res::Bytes file = moduleBytes(module);
    if (!file.data) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    res::Id wantedType = idOf(type), wantedName = idOf(name);
    bool typeSeen = false, nameSeen = false;
    res::Entry entry;
    for (std::size_t offset = 0, next = 0; offset < file.size; offset = next) {
        if (!res::readEntry(file, offset, entry, next))
            break;
        if (entry.type != wantedType)
            continue;
        typeSeen = true;
        if (entry.name != wantedName)
            continue;
        nameSeen = true;
        if (language == res::anyLanguage || entry.language == language)
            return reinterpret_cast<HRSRC>(const_cast<unsigned char*>(file.data + offset));
    }
    SetLastError(!typeSeen   ? ERROR_RESOURCE_TYPE_NOT_FOUND
                 : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND
                             : ERROR_RESOURCE_LANG_NOT_FOUND);
    return nullptr;
}

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    return findInModule(module, type, name, res::anyLanguage);
}

// Language 0 (neutral) takes the resource in whatever language it has.
HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language)
{
    return findInModule(module, type, name, language == 0 ? res::anyLanguage : language);
}

// The entry behind a resource handle, which must lie within the module's resources.
static bool entryOf(HMODULE module, HRSRC resource, res::Entry& entry)
{
    res::Bytes file = moduleBytes(module);
    auto at = reinterpret_cast<const unsigned char*>(resource);
    std::size_t next = 0;
    if (!file.data || !at || at < file.data || at >= file.data + file.size ||
        !res::readEntry(file, std::size_t(at - file.data), entry, next)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource)
{
    res::Entry entry;
    if (!entryOf(module, resource, entry))
        return nullptr;
    return const_cast<unsigned char*>(entry.data.data);
}

LPVOID WINAPI LockResource(HGLOBAL loaded)
{
    return loaded;
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource)
{
    res::Entry entry;
    if (!entryOf(module, resource, entry))
        return 0;
    return DWORD(entry.data.size);
}

// UTF-16 text reaches 8-bit callers as Latin-1, characters beyond it as '?'.
int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax)
{
    if (!buffer || bufferMax <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = '\0';
    if (id > 0xFFFF) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    HRSRC block = FindResourceA(instance, MAKEINTRESOURCEA(id / 16 + 1), RT_STRING);
    res::Entry entry;
    if (!block || !entryOf(instance, block, entry))
        return 0;
    std::u16string text;
    if (!res::readTableString(entry.data, id % 16, text) || text.empty()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    std::string narrow = res::toLatin1(text);
    std::size_t count = std::min(narrow.size(), std::size_t(bufferMax - 1));
    narrow.copy(buffer, count);
    buffer[count] = '\0';
    return int(count);
}

#endif
