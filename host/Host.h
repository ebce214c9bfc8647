#pragma once
// The host stand-in: loads a file-format plug-in module, hands it the parameter block, the
// callback sets and the suites the module expects, calls PluginMain step by step and records what
// the module does, so that tests and the command-line host can see it.
//
// The host's procedures carry no context, so one Host at a time is the current one; it must stay
// alive until the module is unloaded.
//
// No exception reaches the module: when memory runs out inside a procedure the module calls, the
// procedure fails as it can (out of memory, a null handle or token, or a lost record). The host's
// own steps that the module is not in the middle of (loading the module, setting up a read) throw
// std::bad_alloc instead.

#include "host/DialogManager.h"
#include "host/PluginModule.h"
#include "plugin/HostRecords.h"
#include "plugin/HostSuites.h"
#include "scene/DescriptorSuites.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Result the stand-in's basic suite gives for a suite it does not offer.
constexpr int32_t kSuiteUnavailable = -1;

// An acquisition or release through the basic suite.
struct SuiteEvent {
    enum Kind { Acquire, Release } kind = Acquire;
    std::string name;
    int32_t version = 0;
    int32_t result = 0;  // of an acquisition
};

// A call of the handle suite.
struct HandleEvent {
    enum Kind { New, Dispose, Lock, Unlock } kind = New;
    HostHandle handle = nullptr;
};

// One row rectangle handed over through advanceState.
struct RowDelivery {
    HostRect16 rect16{};
    HostRect32 rect32{};
    const void* data = nullptr;
    int32_t bufferId = 0;   // the locked host buffer holding `data`, 0 when none does
    ptrdiff_t offset = -1;  // of `data` in that buffer
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host* current();

    // The module. Unloading closes the image first (its exit processing releases what it still
    // holds through the basic suite), then disposes of the globals handle the host kept for it.
    bool loadModule(const std::string& path, std::string& error);
    void unloadModule();
    const PluginModule& module() const { return module_; }
    // Whether the last unload removed the image from the process.
    bool moduleGone() const { return moduleGone_; }

    // One call of PluginMain: the about record for selector 0, else the format record. The result
    // slot is set to `resultOnEntry` first; returns the result slot afterwards.
    int16_t call(int16_t selector);
    // The read sequence on `path`: selectors 1 to 4, offering the 3D-layer record after read start
    // when the host supports 3D layers, taking its copy of the scene descriptor after read
    // continue; read finish runs whenever read start succeeded. Returns the first failure, else 0.
    int16_t readFile(const std::u16string& path);
    // The same for a path in the file system's own encoding, as a shell or file dialog gives it.
    int16_t readFile(const std::string& localPath);
    // The file that the file record names from now on, for steps called one by one.
    void setFile(const std::u16string& path);
    void setFile(const std::string& localPath);
    // Selector 0.
    void showAbout() { call(0); }

    // Runs before every call with the selector about to be sent; tests change the records here.
    std::function<void(int16_t selector)> beforeCall;
    bool supports3DLayers = true;
    int16_t resultOnEntry = 0;

    // The records the host hands over; tests may change any field between calls.
    HostFormatRecord& record() { return *record_; }
    HostAboutRecord& aboutRecord() { return about_; }
    Host3DLayerRecord& layerRecord() { return *layer_; }
    HostDescriptorParameters& descriptorParameters() { return descriptorParameters_; }
    HostBufferProcs& bufferProcs() { return bufferProcs_; }
    HostHandleProcs& handleProcs() { return handleProcs_; }
    HostResourceProcs& resourceProcs() { return resourceProcs_; }
    HostWriteDescriptorProcs& writeProcs() { return writeProcs_; }
    HostReadDescriptorProcs& readProcs() { return readProcs_; }
    HostBasicSuite& basicSuite() { return basicSuite_; }
    intptr_t& globalsSlot() { return globalsSlot_; }
    int16_t& resultSlot() { return resultSlot_; }
    HostPluginRef pluginRef() const { return pluginRef_; }

    // Suites. A refused suite answers `error`; a null suite is reported as acquired but is null.
    void refuseSuite(const std::string& name, int32_t error = kSuiteUnavailable) { refused_[name] = error; }
    void offerNullSuite(const std::string& name) { nullSuites_.insert(name); }
    std::vector<SuiteEvent> suiteEvents;
    std::vector<HandleEvent> handleEvents;
    // Handles given back through the handle callbacks of the parameter block.
    std::vector<HostHandle> callbackDisposals;
    // Suites acquired and not yet released, by name.
    std::map<std::string, int> heldSuites;

    // Row buffers.
    int16_t bufferAllocationResult = 0;  // non-zero: allocations are refused with it
    bool bufferLocksFail = false;
    std::vector<int32_t> bufferAllocations;  // sizes asked for
    size_t liveBuffers() const { return buffers_.size(); }
    // Ids handed to lock, unlock or free that name no live buffer.
    std::vector<int32_t> unknownBufferIds;
    int32_t bufferSpace = 64 << 20;

    // Rows taken by advanceState, and its answer.
    std::vector<RowDelivery> rows;
    int16_t advanceStateResult = 0;

    // Addresses opened through the file-list suite.
    std::vector<std::string> browsed;

    DialogManager& dialogs() { return dialogs_; }

    // The scene descriptor found in the 3D-layer record after read continue, the host's own copy
    // (0 when none was handed over), and the handle it came in.
    DescriptorRef receivedScene() const { return receivedScene_; }
    HostHandle handedOver() const { return handedOver_; }
    // The result of reading the handed-over descriptor into that copy: 0 when it was read or
    // nothing was handed over, else the descriptor suite's result (-108 when memory ran out).
    SuiteResult sceneReadResult() const { return sceneReadResult_; }

    // Scripting descriptors currently open for reading or writing.
    size_t openScriptingTokens() const { return readTokens_.size() + writeTokens_.size(); }

    // Used by the host's procedures.
    const void* suiteTable(const std::string& name, int32_t version) const;
    int32_t acquire(const char* name, int32_t version, const void** suite);
    int32_t release(const char* name, int32_t version);
    int16_t allocateBuffer(int32_t size, int32_t* bufferId);
    void* lockBuffer(int32_t bufferId);
    void unlockBuffer(int32_t bufferId);
    void freeBuffer(int32_t bufferId);
    int16_t advanceState();
    HostWriteToken openWrite();
    int16_t closeWrite(HostWriteToken token, HostHandle* descriptor);
    HostReadToken openRead(HostHandle descriptor);
    bool readNext(HostReadToken token, uint32_t* key, uint32_t* type, int32_t* flags);
    int16_t closeRead(HostReadToken token);
    std::map<uint32_t, std::vector<HostHandle>> resources;  // the resource callbacks' blocks

private:
    struct Buffer {
        std::vector<unsigned char> bytes;
        int locks = 0;
    };
    struct ReadToken {
        DescriptorRef descriptor = 0;
        size_t next = 0;  // where the next entry starts in the descriptor's bytes
    };
    struct WriteToken {
        DescriptorRef descriptor = 0;
    };

    void takeSceneCopy();
    void dropSceneCopy();

    PluginModule module_;
    bool moduleGone_ = false;

    std::unique_ptr<HostFormatRecord> record_;
    std::unique_ptr<Host3DLayerRecord> layer_;
    HostAboutRecord about_{};
    HostWindowInfo windowInfo_{};
    HostFileSpec fileSpec_{};
    std::u16string path_;
    HostDescriptorParameters descriptorParameters_{};
    HostBufferProcs bufferProcs_{};
    HostHandleProcs handleProcs_{};
    HostResourceProcs resourceProcs_{};
    HostWriteDescriptorProcs writeProcs_{};
    HostReadDescriptorProcs readProcs_{};
    HostBasicSuite basicSuite_{};
    HostPluginRef pluginRef_ = 0;
    intptr_t globalsSlot_ = 0;
    int16_t resultSlot_ = 0;

    std::map<std::string, int32_t> refused_;
    std::set<std::string> nullSuites_;

    std::map<int32_t, Buffer> buffers_;
    int32_t nextBufferId_ = 1;

    std::set<ReadToken*> readTokens_;
    std::set<WriteToken*> writeTokens_;

    DialogManager dialogs_;

    DescriptorRef receivedScene_ = 0;
    HostHandle handedOver_ = nullptr;
    SuiteResult sceneReadResult_ = 0;
};
