#include "host/Host.h"
#include "host/HostProcs.h"
#include "host/descriptor/HandleStore.h"

static constexpr int32_t kBadParameter = -50;
static constexpr int32_t kOutOfMemory = -108;

static int32_t basicAcquire(const char* name, int32_t version, const void** suite)
{
    Host* host = Host::current();
    if (!host || !name || !suite)
        return kBadParameter;
    return answerWithin(kOutOfMemory, [&] { return host->acquire(name, version, suite); });
}

static int32_t basicRelease(const char* name, int32_t version)
{
    Host* host = Host::current();
    if (!host || !name)
        return kBadParameter;
    return answerWithin(kOutOfMemory, [&] { return host->release(name, version); });
}

HostBasicSuite standInBasicSuite()
{
    HostBasicSuite suite{};
    suite.acquire = basicAcquire;
    suite.release = basicRelease;
    return suite;
}

// A record the host cannot make for lack of memory is lost; the call itself goes on.
static void recordHandle(HandleEvent::Kind kind, HostHandle handle)
{
    if (Host* host = Host::current())
        doWithin([&] { host->handleEvents.push_back(HandleEvent{kind, handle}); });
}

static HostHandle suiteNewHandle(int32_t size)
{
    HostHandle handle = HandleStore::instance().create(size);
    recordHandle(HandleEvent::New, handle);
    return handle;
}

static void suiteDisposeHandle(HostHandle handle)
{
    recordHandle(HandleEvent::Dispose, handle);
    HandleStore::instance().dispose(handle);
}

// Locking writes the address of the contents (null for an unknown handle); unlocking leaves
// the caller's address alone.
static void suiteSetLock(HostHandle handle, HostBoolean lock, char** address, HostBoolean* oldLock)
{
    HandleStore& store = HandleStore::instance();
    recordHandle(lock ? HandleEvent::Lock : HandleEvent::Unlock, handle);
    if (oldLock)
        *oldLock = store.isLocked(handle);
    if (lock) {
        void* contents = store.lock(handle);
        if (address)
            *address = static_cast<char*>(contents);
    } else {
        store.unlock(handle);
    }
}

const HostHandleSuite* standInHandleSuite()
{
    static const HostHandleSuite suite = [] {
        HostHandleSuite s{};
        s.newHandle = suiteNewHandle;
        s.disposeHandle = suiteDisposeHandle;
        s.setLock = suiteSetLock;
        return s;
    }();
    return &suite;
}

// Opening an address in the browser is recorded; the command-line host shows it.
static int32_t fileListBrowse(const char* address)
{
    Host* host = Host::current();
    if (!host || !address)
        return kBadParameter;
    return answerWithin(kOutOfMemory, [&] {
        host->browsed.push_back(address);
        return 0;
    });
}

const HostFileListSuite* standInFileListSuite()
{
    static const HostFileListSuite suite = [] {
        HostFileListSuite s{};
        s.browse = fileListBrowse;
        return s;
    }();
    return &suite;
}

// The access reference of the loaded plug-in is the host itself.
static int32_t accessGetPluginAccess(HostPluginRef pluginRef, HostAccess* access)
{
    Host* host = Host::current();
    if (!host || !access || pluginRef != host->pluginRef() || !host->module().loaded())
        return kBadParameter;
    *access = reinterpret_cast<HostAccess>(host);
    return 0;
}

// The module's image is its own resource module: the second word stays 0.
static int32_t accessGetAccessInfo(HostAccess access, HostAccessInfo* info)
{
    Host* host = Host::current();
    if (!host || !info || access != reinterpret_cast<HostAccess>(host) || !host->module().loaded())
        return kBadParameter;
    info->defaultModule = host->module().instance();
    info->resourceModule = 0;
    return 0;
}

const HostAccessSuite* standInAccessSuite()
{
    static const HostAccessSuite suite = [] {
        HostAccessSuite s{};
        s.getPluginAccess = accessGetPluginAccess;
        s.getAccessInfo = accessGetAccessInfo;
        return s;
    }();
    return &suite;
}
