/*
 * Drives a plug-in module through PluginMain calls and records what it does through the host's
 * procedures. The constructor points the format and about records at callback tables and fields
 * held inside the Host. It also registers the Host in a file-level pointer, so procedures called
 * without context can reach it. readFile runs selectors 1 to 4 through call, swaps in the 3D-layer
 * record when the module asks for it, and copies the scene descriptor the module hands back. The
 * buffer, suite and scripting-descriptor methods keep their own maps and token sets, which check
 * the ids and tokens the module passes back; the destructor clears them.
 */
#include "host/Host.h"

#include "host/HostProcs.h"
#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"

#include <QFile>

#include <cassert>
#include <new>

// Set by the constructor and cleared by the destructor; it is null when no Host is alive, and
// current() reports it to the procedures as it stands.
static Host* currentHost = nullptr;

// These names, with the versions listed in suiteTable, are matched exactly against what the module
// asks for.
static const char* const kHandleSuiteName = "Kalvex Handle Suite for Plug-ins";
static const char* const kDialogSuiteName = "ZDM Dialog Suite";
static const char* const kItemSuiteName = "ZDM Item Suite";
static const char* const kTrackerSuiteName = "ZDM Tracker Suite";
static const char* const kFileListSuiteName = "Kalvex GetFileList Suite for Plug-ins";
static const char* const kAccessSuiteName = "QN Access Suite";

// The kind of a scripting-descriptor value as the host's read procedures report it.
static uint32_t typeOfKind(DescKind kind)
{
    // String and HostString both report as text.
    switch (kind) {
    case DescKind::Integer:
        return fourCC("long");
    case DescKind::Float:
        return fourCC("doub");
    case DescKind::String:
    case DescKind::HostString:
        return fourCC("TEXT");
    case DescKind::Boolean:
        return fourCC("bool");
    case DescKind::List:
        return fourCC("VlLs");
    case DescKind::Object:
        return fourCC("Objc");
    case DescKind::Data:
        return fourCC("tdta");
    }
    // A value outside the listed kinds reports 0.
    return 0;
}

Host* Host::current()
{
    return currentHost;
}

Host::Host()
    : record_(new HostFormatRecord{}), layer_(new Host3DLayerRecord{}),
      dialogs_(module_, reinterpret_cast<HostPluginRef>(this))
{
    // A second Host while one is alive would replace currentHost under the first one's module.
    assert(!currentHost && "one host stand-in at a time");
    currentHost = this;
    // The plug-in reference is this object's address, the same value the dialog manager was given
    // above.
    pluginRef_ = reinterpret_cast<HostPluginRef>(this);

    basicSuite_ = standInBasicSuite();
    bufferProcs_ = standInBufferProcs();
    handleProcs_ = standInHandleProcs();
    resourceProcs_ = standInResourceProcs();
    writeProcs_ = standInWriteProcs();
    readProcs_ = standInReadProcs();

    descriptorParameters_.version = 0;
    descriptorParameters_.playMode = 1;
    descriptorParameters_.writeProcs = &writeProcs_;
    descriptorParameters_.readProcs = &readProcs_;

    // Every pointer stored here refers to a member of this Host, which is why Host cannot be
    // copied: a copy's records would point back into the original.
    HostFormatRecord& r = *record_;
    r.bufferProcs = &bufferProcs_;
    r.resourceProcs = &resourceProcs_;
    r.handleProcs = &handleProcs_;
    r.advanceState = standInAdvanceState;
    r.descriptorParameters = &descriptorParameters_;
    r.basicSuite = &basicSuite_;
    r.pluginRef = pluginRef_;
    r.fileSpec = &fileSpec_;

    about_.hostWindowInfo = &windowInfo_;
    about_.basicSuite = &basicSuite_;
    about_.pluginRef = pluginRef_;
}

Host::~Host()
{
    // Unloading first lets the module's exit processing release suites while this Host is still
    // the current one; currentHost is cleared only at the end.
    unloadModule();
    dropSceneCopy();
    HandleStore& handles = HandleStore::instance();
    handles.dispose(descriptorParameters_.descriptor);
    // Tokens the module never closed still own their descriptors, so both are destroyed here.
    for (ReadToken* token : readTokens_) {
        DescriptorStore::instance().destroy(token->descriptor);
        delete token;
    }
    for (WriteToken* token : writeTokens_) {
        DescriptorStore::instance().destroy(token->descriptor);
        delete token;
    }
    // Blocks kept for the resource callbacks are owned by the host and disposed of with it.
    for (auto& typed : resources)
        for (HostHandle handle : typed.second)
            handles.dispose(handle);
    currentHost = nullptr;
}

bool Host::loadModule(const std::string& path, std::string& error)
{
    // An image already open is closed first, with its globals handle disposed of, so its globals
    // never reach the new module.
    unloadModule();
    moduleGone_ = false;
    return module_.load(path, error);
}

void Host::unloadModule()
{
    if (!module_.loaded())
        return;
    // moduleGone_ keeps what unload reported until the next load resets it.
    moduleGone_ = module_.unload();
    // The slot's value is treated as the handle the module stored there; it is reset to 0 so the
    // next module starts with empty globals.
    HandleStore::instance().dispose(reinterpret_cast<HostHandle>(globalsSlot_));
    globalsSlot_ = 0;
}

int16_t Host::call(int16_t selector)
{
    if (beforeCall)
        beforeCall(selector);
    // With no entry point the module is not called and the preset value comes back: with
    // resultOnEntry at -50 the call returns -50.
    resultSlot_ = resultOnEntry;
    void* block = selector == 0 ? static_cast<void*>(&about_) : static_cast<void*>(record_.get());
    if (module_.entry())
        module_.entry()(selector, block, &globalsSlot_, &resultSlot_);
    return resultSlot_;
}

void Host::setFile(const std::u16string& path)
{
    path_ = path;
    // fileSpec_ keeps a pointer into path_, so the record stays valid only until path_ is assigned
    // again.
    fileSpec_.path = path_.c_str();
}

int16_t Host::readFile(const std::u16string& path)
{
    setFile(path);
    // Everything a previous read left behind is cleared, so the getters describe only this read.
    dropSceneCopy();
    handedOver_ = nullptr;
    sceneReadResult_ = 0;
    rows.clear();
    *layer_ = Host3DLayerRecord{};
    // The field starts at 0; a module that wants the layer record sets it to 1 during selector 1
    // or 2, and only then is it replaced with the record's address.
    record_->layer3D = 0;

    int16_t result = call(1);
    // Failures of selectors 1 and 2 return at once, without selector 4.
    if (result != 0)
        return result;
    result = call(2);
    if (result != 0)
        return result;
    if (supports3DLayers && record_->layer3D == 1)
        record_->layer3D = reinterpret_cast<intptr_t>(layer_.get());
    result = call(3);
    // The copy is taken between continue and finish, while the module still owns the handle it
    // handed over.
    takeSceneCopy();
    int16_t finish = call(4);
    // The continue result wins: continue -108 and finish 0 give -108; continue 0 and finish -50
    // give -50.
    return result != 0 ? result : finish;
}

// A path in the file system's encoding as the file record holds it.
static std::u16string fromLocalPath(const std::string& localPath)
{
    // decodeName converts from the file system's local 8-bit encoding.
    return QFile::decodeName(QByteArray::fromStdString(localPath)).toStdU16String();
}

void Host::setFile(const std::string& localPath)
{
    setFile(fromLocalPath(localPath));
}

int16_t Host::readFile(const std::string& localPath)
{
    return readFile(fromLocalPath(localPath));
}

// The host reads the layer's descriptor before read finish gives the handle back.
void Host::takeSceneCopy()
{
    // Nothing is taken when the module changed layer3D away from the record's address or left the
    // scene descriptor null.
    if (record_->layer3D != reinterpret_cast<intptr_t>(layer_.get()) || !layer_->sceneDescriptor)
        return;
    // The handle is recorded even when reading it fails, so the caller can still see what was
    // handed over.
    handedOver_ = layer_->sceneDescriptor;
    DescriptorRef copy = 0;
    sceneReadResult_ = hostDescriptorSuite()->fromHandle(handedOver_, &copy);
    if (sceneReadResult_ == 0)
        receivedScene_ = copy;
}

void Host::dropSceneCopy()
{
    if (receivedScene_)
        DescriptorStore::instance().destroy(receivedScene_);
    receivedScene_ = 0;
}

const void* Host::suiteTable(const std::string& name, int32_t version) const
{
    struct Offer {
        const char* name;
        int32_t version;
        const void* table;
    };
    const Offer offers[] = {
        {kHostDescriptorSuiteName, kHostDescriptorSuiteVersion, hostDescriptorSuite()},
        {kHostListSuiteName, kHostListSuiteVersion, hostListSuite()},
        {kHandleSuiteName, 2, standInHandleSuite()},
        {kDialogSuiteName, 5, DialogManager::dialogSuite()},
        {kItemSuiteName, 4, DialogManager::itemSuite()},
        {kTrackerSuiteName, 1, DialogManager::trackerSuite()},
        {kFileListSuiteName, 4, standInFileListSuite()},
        {kAccessSuiteName, 3, standInAccessSuite()},
    };
    // Name and version must both match exactly: asking for the dialog suite at version 4 finds
    // nothing.
    for (const Offer& offer : offers)
        if (name == offer.name && version == offer.version)
            return offer.table;
    return nullptr;
}

// An acquisition or release changes nothing unless it is recorded: the room for its record is
// made first.
int32_t Host::acquire(const char* name, int32_t version, const void** suite)
{
    SuiteEvent event;
    event.kind = SuiteEvent::Acquire;
    event.name = name;
    event.version = version;
    // If reserving throws, nothing has been counted or handed out yet; after it, push_back cannot
    // throw.
    roomFor(suiteEvents, suiteEvents.size() + 1);
    const void* table = suiteTable(name, version);
    auto refused = refused_.find(name);
    // Checks run in this order: a refused name answers its error even when a table exists. A null
    // suite answers 0 but is not counted in heldSuites, so releasing it later answers
    // kSuiteUnavailable.
    if (refused != refused_.end()) {
        event.result = refused->second;
    } else if (nullSuites_.count(name)) {
        *suite = nullptr;
    } else if (!table) {
        event.result = kSuiteUnavailable;
    } else {
        ++heldSuites[name];
        *suite = table;
    }
    suiteEvents.push_back(std::move(event));
    return suiteEvents.back().result;
}

int32_t Host::release(const char* name, int32_t version)
{
    SuiteEvent event;
    event.kind = SuiteEvent::Release;
    event.name = name;
    event.version = version;
    roomFor(suiteEvents, suiteEvents.size() + 1);
    // Releases match by name only, ignoring the version. A name is erased when its count reaches
    // 0, so heldSuites lists only suites still held, and one release too many answers
    // kSuiteUnavailable.
    auto held = heldSuites.find(name);
    if (held == heldSuites.end())
        event.result = kSuiteUnavailable;
    else if (--held->second == 0)
        heldSuites.erase(held);
    suiteEvents.push_back(std::move(event));
    return suiteEvents.back().result;
}

int16_t Host::allocateBuffer(int32_t size, int32_t* bufferId)
{
    // Each request is recorded before any check, refused ones included.
    bufferAllocations.push_back(size);
    if (bufferAllocationResult != 0)
        return bufferAllocationResult;
    // With the default bufferSpace of 64 << 20, that is 67108864 bytes, a request for 67108865
    // answers -108, as does a size of 0.
    if (size <= 0 || size > bufferSpace)
        return -108;
    try {
        Buffer buffer;
        buffer.bytes.assign(size_t(size), 0);
        // Ids start at 1 and are never reused, so 0 can mark a row that lies in no buffer.
        int32_t id = nextBufferId_++;
        buffers_.emplace(id, std::move(buffer));
        *bufferId = id;
        return 0;
    } catch (const std::bad_alloc&) {
        return -108;
    }
}

void* Host::lockBuffer(int32_t bufferId)
{
    auto it = buffers_.find(bufferId);
    // An unknown id is recorded even when locks are set to fail.
    if (it == buffers_.end())
        unknownBufferIds.push_back(bufferId);
    // A failed lock is not counted, so it needs no unlock.
    if (bufferLocksFail || it == buffers_.end())
        return nullptr;
    ++it->second.locks;
    return it->second.bytes.data();
}

void Host::unlockBuffer(int32_t bufferId)
{
    // Extra unlocks leave the count at 0 rather than taking it below.
    auto it = buffers_.find(bufferId);
    if (it == buffers_.end())
        unknownBufferIds.push_back(bufferId);
    else if (it->second.locks > 0)
        --it->second.locks;
}

void Host::freeBuffer(int32_t bufferId)
{
    // A buffer is freed whether or not it is still locked.
    if (buffers_.erase(bufferId) == 0)
        unknownBufferIds.push_back(bufferId);
}

// Records the rows described by the format record, and which locked buffer they lie in.
int16_t Host::advanceState()
{
    RowDelivery row;
    row.rect16 = record_->rowRect16;
    row.rect32 = record_->rowRect32;
    row.data = record_->dataPointer;
    auto address = reinterpret_cast<uintptr_t>(row.data);
    // Only buffers locked at this moment are matched, and the address just past the end counts as
    // outside. For example, a locked buffer 2 of 100 bytes at S with data at S + 40 gives bufferId
    // 2 and offset 40; data elsewhere leaves 0 and -1.
    for (auto& held : buffers_) {
        auto start = reinterpret_cast<uintptr_t>(held.second.bytes.data());
        if (held.second.locks > 0 && address >= start && address < start + held.second.bytes.size()) {
            row.bufferId = held.first;
            row.offset = ptrdiff_t(address - start);
        }
    }
    rows.push_back(row);
    // The answer is whatever advanceStateResult holds, so the caller decides what the module
    // receives.
    return advanceStateResult;
}

HostWriteToken Host::openWrite()
{
    DescriptorRef descriptor = 0;
    if (hostDescriptorSuite()->make(&descriptor) != 0 || !descriptor)
        return nullptr;
    try {
        // The token set is how later calls tell a live token from any other pointer. If inserting
        // throws, the unique_ptr frees the token and the catch destroys the descriptor.
        auto token = std::make_unique<WriteToken>(WriteToken{descriptor});
        writeTokens_.insert(token.get());
        return reinterpret_cast<HostWriteToken>(token.release());
    } catch (const std::bad_alloc&) {
        DescriptorStore::instance().destroy(descriptor);
        return nullptr;
    }
}

int16_t Host::closeWrite(HostWriteToken token, HostHandle* descriptor)
{
    auto* written = reinterpret_cast<WriteToken*>(token);
    // An unknown or already closed token answers -50 and changes nothing.
    if (!writeTokens_.count(written))
        return -50;
    writeTokens_.erase(written);
    HostHandle handle = nullptr;
    SuiteResult result = hostDescriptorSuite()->toHandle(written->descriptor, &handle);
    // The token and its descriptor are gone whether or not the conversion succeeded.
    DescriptorStore::instance().destroy(written->descriptor);
    delete written;
    if (result != 0)
        return int16_t(result);
    // With no place to put it, the handle is disposed of at once.
    if (descriptor)
        *descriptor = handle;
    else
        HandleStore::instance().dispose(handle);
    return 0;
}

HostReadToken Host::openRead(HostHandle descriptor)
{
    DescriptorRef parsed = 0;
    // A handle that does not parse yields no token.
    if (hostDescriptorSuite()->fromHandle(descriptor, &parsed) != 0)
        return nullptr;
    try {
        auto token = std::make_unique<ReadToken>(ReadToken{parsed, 0});
        readTokens_.insert(token.get());
        return reinterpret_cast<HostReadToken>(token.release());
    } catch (const std::bad_alloc&) {
        DescriptorStore::instance().destroy(parsed);
        return nullptr;
    }
}

bool Host::readNext(HostReadToken token, uint32_t* key, uint32_t* type, int32_t* flags)
{
    auto* reading = reinterpret_cast<ReadToken*>(token);
    if (!readTokens_.count(reading))
        return false;
    const DescNode* node = DescriptorStore::instance().findDescriptor(reading->descriptor);
    // Reading ends with false once next reaches the end of the descriptor's bytes, or when the
    // descriptor is gone.
    if (!node || reading->next >= node->bytes.size())
        return false;
    DescEntry entry;
    // readEntry returns where the following entry starts, which becomes the next position.
    reading->next = readEntry(*node, reading->next, entry);
    if (key)
        *key = entry.key;
    if (type)
        *type = typeOfKind(entry.value.kind);
    // Flags are always reported as 0.
    if (flags)
        *flags = 0;
    return true;
}

int16_t Host::closeRead(HostReadToken token)
{
    auto* reading = reinterpret_cast<ReadToken*>(token);
    // As with closeWrite, an unknown token answers -50.
    if (!readTokens_.count(reading))
        return -50;
    readTokens_.erase(reading);
    DescriptorStore::instance().destroy(reading->descriptor);
    delete reading;
    return 0;
}
