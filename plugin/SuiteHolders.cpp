/*
 * Keeps one table entry per host suite, holding the host's name and version, the pointer the host
 * hands back and the result of the last acquisition. Callers reach suites through getSuite or the
 * typed accessors, which acquire lazily through the global basic suite and throw SuiteAcquireError
 * when that fails. releaseSuite hands a pointer back and empties its holder, and releaseAllSuites
 * does so for the later holders in a fixed order. A static object releases whatever is still held
 * when static objects are destroyed. getModuleInstance caches in moduleInstance the module handle
 * that the access suite reports.
 */
#include "plugin/SuiteHolders.h"

#include "plugin/PluginMain.h"

SuiteHolder suiteHolders[suiteHolderCount] = {
    {nullptr, 5, "ZDM Dialog Suite", 0},
    {nullptr, 4, "ZDM Item Suite", 0},
    {nullptr, 2, "ZDM Notifier Suite", 0},
    {nullptr, 1, "ZDM Tracker Suite", 0},
    {nullptr, 2, "4b7e2a91-3d5c-4f08-a6e3-9c1d7b2e5f60", 0},
    {nullptr, 2, "8e3f6c15-0a7b-4d92-b1c8-2f5e9a0d7c34", 0},
    {nullptr, 3, "4b7e2a93-3d5c-4f08-a6e3-9c1d7b2e5f60", 0},
    {nullptr, 1, "4b7e2a92-3d5c-4f08-a6e3-9c1d7b2e5f60", 0},
    {nullptr, 1, "2d9a4e73-b6f1-4c05-8e27-5a3c1f8b9d06", 0},
    {nullptr, 1, "Kalvex UIHooks Suite for Plug-ins", 0},
    {nullptr, 2, "Kalvex Handle Suite for Plug-ins", 0},
    {nullptr, 1, "QR ZString Suite", 0},
    {nullptr, 3, "QN Access Suite", 0},
    {nullptr, 4, "Kalvex GetFileList Suite for Plug-ins", 0},
    {nullptr, 1, "Kalvex Buffer Suite for Plug-ins", 0},
    {nullptr, 3, "Kalvex ChannelPorts Suite for Plug-ins", 0},
    {nullptr, 5, "QN Runtime Suite", 0},
    {nullptr, 1, "Kalvex Property Suite for Plug-ins", 0},
    {nullptr, 1, "Kalvex Alias Utility Suite", 0},
    {nullptr, 3, "Kalvex Resource Suite for Plug-ins", 0},
};

const char* SuiteAcquireError::what() const noexcept
{
    return "host suite unavailable";
}

void acquireSuite(SuiteHolder& holder)
{
    if (!basicSuite)
        throw SuiteAcquireError(suiteErrorNoBasicSuite);
    // The host writes the suite pointer straight into the holder, and the result is stored before
    // any throw so it can still be inspected afterwards.
    holder.lastError = basicSuite->acquire(holder.name, holder.version, &holder.suite);
    if (holder.lastError != 0)
        throw SuiteAcquireError(static_cast<uint32_t>(holder.lastError));
}

const void* getSuite(SuiteHolder& holder)
{
    // Only an empty holder is acquired; a host that answered success with a null pointer is asked
    // again on every call.
    if (!holder.suite)
        acquireSuite(holder);
    return holder.suite;
}

void releaseSuite(SuiteHolder& holder)
{
    // Without a basic suite the holder keeps its pointer, so a later call made once a basic suite
    // is known can still release it.
    if (holder.suite && holder.name && basicSuite) {
        basicSuite->release(holder.name, holder.version);
        holder.suite = nullptr;
    }
}

void releaseAllSuites()
{
    // The handle suite goes before the UI hooks suite.
    static const SuiteHolderIndex order[] = {
        holderDescriptor, holderUnused6,  holderKeyId,  holderList,     holderUnused9, holderHandle,
        holderUIHooks,    holderZString,  holderAccess, holderFileList, holderBuffer,  holderChannelPorts,
        holderRuntime,    holderProperty, holderAlias,  holderResource};
    for (SuiteHolderIndex index : order)
        releaseSuite(suiteHolders[index]);
}

// A suite the caller cannot do without: a host that reports success without one fails the
// same way as a refusal.
template <class Suite>
static const Suite* requiredSuite(SuiteHolderIndex index)
{
    const void* suite = getSuite(suiteHolders[index]);
    if (!suite)
        throw SuiteAcquireError(suiteErrorNoBasicSuite);
    return static_cast<const Suite*>(suite);
}

const HostDialogSuite* dialogSuite()
{
    return static_cast<const HostDialogSuite*>(getSuite(suiteHolders[holderDialog]));
}

const HostItemSuite* itemSuite()
{
    return requiredSuite<HostItemSuite>(holderItem);
}

const HostTrackerSuite* trackerSuite()
{
    return requiredSuite<HostTrackerSuite>(holderTracker);
}

const HostHandleSuite* handleSuite()
{
    return requiredSuite<HostHandleSuite>(holderHandle);
}

const HostAccessSuite* accessSuite()
{
    return requiredSuite<HostAccessSuite>(holderAccess);
}

const HostFileListSuite* fileListSuite()
{
    return requiredSuite<HostFileListSuite>(holderFileList);
}

HINSTANCE moduleInstance = nullptr;

HINSTANCE getModuleInstance(HostPluginRef pluginRef)
{
    const HostAccessSuite* access = accessSuite();
    HostAccess reference = nullptr;
    // When the host gives no access reference, the cached value comes back untouched, but a failed
    // info query below clears it to null.
    if (access->getPluginAccess(pluginRef, &reference) != 0 || !reference)
        return moduleInstance;
    HostAccessInfo info = {0, 0};
    if (access->getAccessInfo(reference, &info) != 0) {
        moduleInstance = nullptr;
        return nullptr;
    }
    // The resource module wins when it is non-zero; with resourceModule 0 and defaultModule set,
    // the default module becomes the instance.
    const uintptr_t module = info.resourceModule ? info.resourceModule : info.defaultModule;
    moduleInstance = reinterpret_cast<HINSTANCE>(module);
    return moduleInstance;
}

// At unload every holder still filled is released, holder 20 first and the dialog suite last,
// through the basic suite of the last call.
static struct SuiteTableUnload {
    ~SuiteTableUnload()
    {
        // releaseSuite skips empty holders, so holders already emptied by releaseAllSuites cost
        // nothing here.
        for (int index = suiteHolderCount - 1; index >= 0; --index)
            releaseSuite(suiteHolders[index]);
    }
} suiteTableUnload;
