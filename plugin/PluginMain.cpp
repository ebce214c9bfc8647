#include "plugin/PluginMain.h"

#include "plugin/PluginDialogs.h"
#include "plugin/ReadHandlers.h"
#include "plugin/SuiteHolders.h"

#include <new>

void* paramBlock = nullptr;
HostPluginRef pluginRef = 0;
const HostBasicSuite* basicSuite = nullptr;
intptr_t* globalsSlot = nullptr;
PluginGlobals* globals = nullptr;
int16_t* resultSlot = nullptr;
const HostDescriptorSuite* descriptorSuite = nullptr;
const HostListSuite* listSuite = nullptr;

static HostHandle globalsHandle()
{
    return reinterpret_cast<HostHandle>(*globalsSlot);
}

static int16_t fail(int16_t result)
{
    *resultSlot = result;
    return result;
}

int16_t createGlobals()
{
    HostHandle handle = handleSuite()->newHandle(static_cast<int32_t>(sizeof(PluginGlobals)));
    if (!handle)
        return fail(resultOutOfMemory);
    *globalsSlot = reinterpret_cast<intptr_t>(handle);
    return 0;
}

int16_t lockGlobals()
{
    if (*globalsSlot == 0)
        return fail(resultNoGlobals);
    // Cleared first, so a lock that writes nothing is seen as failed.
    globals = nullptr;
    char* address = nullptr;
    handleSuite()->setLock(globalsHandle(), 1, &address, nullptr);
    globals = reinterpret_cast<PluginGlobals*>(address);
    if (!globals)
        return fail(resultOutOfMemory);
    return 0;
}

void unlockGlobals()
{
    if (*globalsSlot != 0) {
        char* address = reinterpret_cast<char*>(globals);
        handleSuite()->setLock(globalsHandle(), 0, &address, nullptr);
    }
    globals = nullptr;
}

void setImageRect(int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    HostFormatRecord* record = formatRecord();
    if (record->host32BitCoordinates && record->plugin32BitCoordinates) {
        record->rowRect32 = {top, left, bottom, right};
    } else {
        record->rowRect16 = {static_cast<int16_t>(top), static_cast<int16_t>(left),
                             static_cast<int16_t>(bottom), static_cast<int16_t>(right)};
    }
}

// Selector handlers. The prepare steps of all four groups only tell the host the plug-in
// needs no memory of its own.
static void prepareStep()
{
    formatRecord()->memoryRequest = 0;
}

static void startSecondGroup()
{
    formatRecord()->dataPointer = nullptr;
}

static void noStep() {}

static void (*const selectorHandlers[])() = {
    nullptr,                                                  // 0: about, handled before the checks
    prepareStep, readStart,        readContinue, readFinish,  // 1-4 read
    prepareStep, startSecondGroup, noStep,       noStep,      // 5-8
    prepareStep, estimateStart,    noStep,       noStep,      // 9-12 estimate
    prepareStep, noStep,           noStep,       noStep,      // 13-16
    noStep,                                                   // 17 single step
};
constexpr int16_t lastSelector = 17;

static bool endsSequence(int16_t selector)
{
    return selector == 4 || selector == 8 || selector == 12 || selector == 16 || selector == 17;
}

static bool hostCallbacksPresent(const HostFormatRecord* record)
{
    const HostResourceProcs* resources = record->resourceProcs;
    return resources && resources->countResources && resources->getResource && resources->addResource &&
           record->advanceState;
}

// What an error thrown inside a step reports to the host.
static int16_t resultOfCurrentException()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return resultOutOfMemory;
    } catch (...) {
        return resultHostCallbacksMissing;
    }
}

static void aboutStep(HostAboutRecord* about)
{
    basicSuite = about->basicSuite;
    pluginRef = about->pluginRef;
    try {
        showAbout();
    } catch (...) {
        // The about step reports nothing; a missing suite only means no about box.
    }
    releaseAllSuites();
}

// Creates the globals on the first call (locking them twice, as the host counts locks) or
// locks the existing ones. Returns false when the step must not run.
static bool takeGlobals()
{
    if (*globalsSlot != 0)
        return lockGlobals() == 0;
    if (createGlobals() != 0 || lockGlobals() != 0 || lockGlobals() != 0)
        return false;
    // A new handle holds whatever the host left there: no buffer is held yet.
    *globals = PluginGlobals{};
    return true;
}

extern "C" void PluginMain(int16_t selector, void* block, intptr_t* slot, int16_t* result)
{
    paramBlock = block;
    resultSlot = result;
    globalsSlot = slot;
    if (!block)
        return;
    if (selector == 0) {
        aboutStep(static_cast<HostAboutRecord*>(block));
        return;
    }
    if (!result || !slot)
        return;

    HostFormatRecord* record = formatRecord();
    pluginRef = record->pluginRef;
    basicSuite = record->basicSuite;
    if (!hostCallbacksPresent(record)) {
        *result = resultHostCallbacksMissing;
        return;
    }
    if (record->host32BitCoordinates)
        record->plugin32BitCoordinates = 1;

    bool locked = false;
    try {
        if (!takeGlobals())
            return;
        locked = true;
        if (selector >= 1 && selector <= lastSelector)
            selectorHandlers[selector]();
    } catch (...) {
        *result = resultOfCurrentException();
    }

    if (locked) {
        try {
            unlockGlobals();
        } catch (...) {
            *result = resultOfCurrentException();
        }
    }
    if (endsSequence(selector) || *result != 0)
        releaseAllSuites();
}
