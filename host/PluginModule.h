#pragma once
// A plug-in module loaded the way the host loads one: the image is opened, its embedded resources
// are read, and the entry point is the one its property list names.

#include "platform/ResourceParser.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" typedef void (*PluginEntryProc)(int16_t selector, void* paramBlock, intptr_t* globalsSlot,
                                           int16_t* result);

class PluginModule {
public:
    PluginModule() = default;
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    ~PluginModule();

    // Opens the module at `path` and finds its entry point through the property list's 'wx86'.
    // False with `error` set when the file is no loadable file-format plug-in; nothing stays open.
    // Throws std::bad_alloc when memory runs out, with nothing open either.
    bool load(const std::string& path, std::string& error);
    // Closes the image; true when it is gone from the process afterwards.
    bool unload();
    bool loaded() const { return image_ != nullptr; }

    PluginEntryProc entry() const { return entry_; }
    // The address at which the image is loaded: the module's instance handle.
    uintptr_t instance() const { return instance_; }
    const std::string& path() const { return path_; }

    // The module's resources, kept as a copy that outlives the image.
    const std::vector<res::Entry>& resources() const { return entries_; }
    const res::PropertyList& properties() const { return properties_; }
    // The module's dialog template `id`, in any language; false when missing or damaged.
    bool findDialog(int32_t id, res::Dialog& dialog) const;

private:
    bool open(const std::string& path, std::string& error);
    bool fail(std::string& error, const std::string& message);

    void* image_ = nullptr;
    std::string path_;
    std::vector<unsigned char> resourceBytes_;
    std::vector<res::Entry> entries_;
    res::PropertyList properties_;
    PluginEntryProc entry_ = nullptr;
    uintptr_t instance_ = 0;
};
