#include "host/PluginModule.h"

#include "platform/ImageResources.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <new>

static const uint32_t kFileFormatKind = res::code("K7XF");

static uint32_t littleEndian32(const unsigned char* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

PluginModule::~PluginModule()
{
    unload();
}

bool PluginModule::fail(std::string& error, const std::string& message)
{
    error = path_ + ": " + message;
    unload();
    return false;
}

bool PluginModule::load(const std::string& path, std::string& error)
{
    try {
        return open(path, error);
    } catch (const std::bad_alloc&) {
        unload();
        throw;
    }
}

bool PluginModule::open(const std::string& path, std::string& error)
{
    unload();
    path_ = path;
    resourceBytes_.clear();
    entries_.clear();
    properties_ = res::PropertyList{};
    // Every import is bound at once, as the image editor's loader does: a module that needs what
    // the process cannot give fails here rather than in the middle of a step.
    // The host loads the file it is given: a bare name is a file in the current folder, never one
    // the dynamic loader would search its own folders for.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    errno = 0;
    image_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!image_) {
        // The loader's own words do not always say that memory ran out; the error number does.
        const bool outOfMemory = errno == ENOMEM;
        const char* reason = dlerror();
        error = reason ? reason : path + ": cannot be opened";
        if (outOfMemory)
            error += " (memory ran out)";
        return false;
    }

    auto resources = reinterpret_cast<ModuleResourcesProc>(dlsym(image_, KX_MODULE_RESOURCES_SYMBOL));
    if (!resources)
        return fail(error, "carries no resources");
    uint32_t size = 0;
    const unsigned char* bytes = resources(&size);
    if (!bytes || size == 0)
        return fail(error, "carries no resources");
    resourceBytes_.assign(bytes, bytes + size);
    if (!res::parseResFile(res::Bytes{resourceBytes_.data(), resourceBytes_.size()}, entries_))
        return fail(error, "its resources are damaged");

    const res::Entry* pipl = nullptr;
    for (const res::Entry& entry : entries_) {
        if (entry.type == res::Id::ofText(u"PIPL")) {
            pipl = &entry;
            break;
        }
    }
    if (!pipl || !res::parsePropertyList(pipl->data, properties_))
        return fail(error, "has no property list");

    const res::Property* kind = res::findProperty(properties_, res::code("kind"));
    if (!kind || kind->data.size < 4 || littleEndian32(kind->data.data) != kFileFormatKind)
        return fail(error, "is no file-format plug-in");

    const res::Property* entryName = res::findProperty(properties_, res::code("wx86"));
    if (!entryName)
        return fail(error, "names no entry point");
    const char* name = reinterpret_cast<const char*>(entryName->data.data);
    if (!memchr(name, 0, entryName->data.size))
        return fail(error, "names no entry point");
    entry_ = reinterpret_cast<PluginEntryProc>(dlsym(image_, name));
    if (!entry_)
        return fail(error, std::string("has no entry point ") + name);

    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(entry_), &info) || !info.dli_fbase)
        return fail(error, "cannot be located in memory");
    instance_ = reinterpret_cast<uintptr_t>(info.dli_fbase);
    return true;
}

bool PluginModule::unload()
{
    entry_ = nullptr;
    instance_ = 0;
    if (!image_)
        return true;
    dlclose(image_);
    image_ = nullptr;
    void* stillThere = dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!stillThere)
        return true;
    dlclose(stillThere);
    return false;
}

bool PluginModule::findDialog(int32_t id, res::Dialog& dialog) const
{
    if (id < 0 || id > 0xFFFF)
        return false;
    const res::Entry* entry =
        res::findEntry(entries_, res::Id::ofNumber(res::typeDialog), res::Id::ofNumber(uint16_t(id)));
    return entry && res::parseDialog(entry->data, dialog);
}
