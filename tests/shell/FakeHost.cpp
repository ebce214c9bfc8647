/*
 * A scripted host that drives PluginMain in shell tests. FakeHost holds the parameter record, the
 * about record, the globals slot and the result, and sets currentHost so the static callbacks here
 * can read its script (buttons pressed, texts typed, suites to refuse, null or replace) and append
 * to its log. The plugin reaches the callbacks through suite tables that fakeAcquire serves by
 * name, and through the record's resource, buffer and handle procs. Dialogs are FakeDialog objects
 * local to fakeModal; the dialog and item references given to the plugin are their addresses.
 * Construction and destruction clear the suite holders and shared stores, so one FakeHost at a
 * time runs each test from a clean state.
 */
#include "tests/shell/FakeHost.h"
#include "tests/shell/TestImporter.h"

#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HandleStore.h"
#include "plugin/PluginMain.h"
#include "plugin/SuiteHolders.h"

#include <cstring>

// Set by the constructor and cleared by the destructor; only note tolerates there being no host.
FakeHost* currentHost = nullptr;
static void note(const std::string& entry)
{
    if (currentHost)
        currentHost->log.push_back(entry);
}

// The back pointer to the dialog lets getDialog answer from the item alone.
struct FakeDialogItem {
    int32_t id;
    std::string text;
    HostItemNotifyProc notify = nullptr;
    struct FakeDialog* dialog = nullptr;
    HostItemTrackProc tracker = nullptr;
};

struct FakeDialog {
    std::map<int32_t, FakeDialogItem> items;
    HostDialogTrackProc tracker = nullptr;
    bool ended = false;
};

// The about box as a user works it: buttons, then one tracker action.
static void workAboutBox(FakeDialog& dialog)
{
    // Pressed buttons notify in script order; operator[] creates an unprepared id as an item with
    // no notify.
    for (int32_t id : currentHost->pressed) {
        FakeDialogItem& item = dialog.items[id];
        if (item.notify)
            item.notify(reinterpret_cast<HostItem>(&item), nullptr);
    }
    // The tracker reference is the address of trackerAction, which fakeGetAction reads back. Item
    // 0 selects the dialog's own tracker; otherwise only that item's tracker runs.
    HostTracker tracker = reinterpret_cast<HostTracker>(&currentHost->trackerAction);
    if (currentHost->trackedItem == 0 && dialog.tracker) {
        dialog.tracker(reinterpret_cast<HostDialog>(&dialog), tracker);
    } else if (currentHost->trackedItem != 0) {
        FakeDialogItem& item = dialog.items[currentHost->trackedItem];
        if (item.tracker)
            item.tracker(reinterpret_cast<HostItem>(&item), tracker);
    }
    // "ended" is logged only if the plugin called endModal during the buttons or the tracking.
    if (dialog.ended)
        note("ended");
}

static FakeDialogItem* itemOf(HostItem item)
{
    return reinterpret_cast<FakeDialogItem*>(item);
}

// Dialog suite.
static int32_t fakeModal(HostPluginRef, const char*, int32_t id, int32_t, HostDialogInitProc init, void*,
                         int32_t)
{
    // Dialog 105 is worked as the about box: its preset texts are filled in, the script is played,
    // and 0 is returned. Any other dialog records its texts after init and then either cancels (2)
    // or applies the typed texts, notifies OK (item 1) and returns 1.
    note("modal " + std::to_string(id));
    FakeDialog dialog;
    for (int32_t item : {1, 2, 1006, 1007, 1008, 1009, 1010})
        dialog.items[item] = FakeDialogItem{item, "", nullptr, &dialog};
    if (id == 105)
        for (auto& text : currentHost->aboutTexts)
            dialog.items[text.first].text = text.second;
    init(reinterpret_cast<HostDialog>(&dialog));
    if (id == 105) {
        workAboutBox(dialog);
        return 0;
    }
    for (auto& entry : dialog.items)
        currentHost->shownTexts[entry.first] = entry.second.text;
    if (currentHost->pressCancel)
        return 2;
    for (auto& typed : currentHost->typedTexts)
        dialog.items[typed.first].text = typed.second;
    FakeDialogItem& ok = dialog.items[1];
    if (ok.notify)
        ok.notify(reinterpret_cast<HostItem>(&ok), nullptr);
    return 1;
}

static void fakeDialogSetTracker(HostDialog dialog, HostDialogTrackProc tracker)
{
    reinterpret_cast<FakeDialog*>(dialog)->tracker = tracker;
}

static HostItem fakeGetItem(HostDialog dialog, int32_t id)
{
    // An id that was not prepared is added as an empty item instead of failing.
    return reinterpret_cast<HostItem>(&reinterpret_cast<FakeDialog*>(dialog)->items[id]);
}

static void fakeEndModal(HostDialog dialog, int32_t, HostBoolean)
{
    reinterpret_cast<FakeDialog*>(dialog)->ended = true;
}

// Item suite.
static void fakeItemSetTracker(HostItem item, HostItemTrackProc tracker)
{
    itemOf(item)->tracker = tracker;
}
static void fakeSetNotify(HostItem item, HostItemNotifyProc notify)
{
    itemOf(item)->notify = notify;
}
static void fakeDefaultNotify(HostItem, HostNotifier)
{
    note("defaultNotify");
}
static int32_t fakeGetId(HostItem item)
{
    return itemOf(item)->id;
}
static HostDialog fakeGetDialog(HostItem item)
{
    return reinterpret_cast<HostDialog>(itemOf(item)->dialog);
}
static void fakeSetText(HostItem item, const char* text)
{
    itemOf(item)->text = text;
}
static void fakeGetText(HostItem item, char* buffer, int32_t capacity)
{
    // The copy is limited to capacity - 1 and the last byte is always set to zero, so capacity 4
    // with "hello" gives "hel". Capacity must be at least 1.
    std::strncpy(buffer, itemOf(item)->text.c_str(), capacity - 1);
    buffer[capacity - 1] = '\0';
}

// Handle suite; handles are the addresses of the fake's byte vectors.
static HostHandle fakeNewHandle(int32_t size)
{
    note("new");
    // The FakeHost owns the storage and dispose only logs, so the data stays valid until the
    // FakeHost is destroyed.
    currentHost->handles.push_back(std::make_unique<std::vector<char>>(size));
    return reinterpret_cast<HostHandle>(currentHost->handles.back().get());
}
static void fakeDisposeHandle(HostHandle handle)
{
    note(handle ? "suite dispose" : "suite dispose null");
}
static void fakeSetLock(HostHandle handle, HostBoolean lock, char** address, HostBoolean*)
{
    note(lock ? "lock 1" : "lock 0");
    // Unlocking writes nothing to address, and the last argument is ignored.
    if (lock)
        *address = reinterpret_cast<std::vector<char>*>(handle)->data();
}

static HostDialogSuite makeDialogSuite()
{
    HostDialogSuite suite{};
    suite.modal = fakeModal;
    suite.setTracker = fakeDialogSetTracker;
    suite.getItem = fakeGetItem;
    suite.endModal = fakeEndModal;
    return suite;
}

static HostItemSuite makeItemSuite()
{
    HostItemSuite suite{};
    suite.setTracker = fakeItemSetTracker;
    suite.setNotify = fakeSetNotify;
    suite.defaultNotify = fakeDefaultNotify;
    suite.getId = fakeGetId;
    suite.getDialog = fakeGetDialog;
    suite.setText = fakeSetText;
    suite.getText = fakeGetText;
    return suite;
}

static const HostDialogSuite dialogTable = makeDialogSuite();
static const HostItemSuite itemTable = makeItemSuite();
static const HostHandleSuite handleTable = {fakeNewHandle, fakeDisposeHandle, nullptr, fakeSetLock};
static int32_t fakeGetAction(HostTracker tracker)
{
    return *reinterpret_cast<int32_t*>(tracker);
}

static int32_t fakeBrowse(const char* address)
{
    currentHost->browsed.push_back(address);
    return 0;
}

// The access reference is the FakeHost's own address; the result code comes from the script.
static int32_t fakeGetPluginAccess(HostPluginRef, HostAccess* access)
{
    *access = reinterpret_cast<HostAccess>(currentHost);
    return currentHost->accessResult;
}

static int32_t fakeGetAccessInfo(HostAccess, HostAccessInfo* info)
{
    *info = currentHost->accessInfo;
    return currentHost->accessInfoResult;
}

static const HostTrackerSuite trackerTable = {nullptr, fakeGetAction};
static const HostFileListSuite fileListTable = {{}, fakeBrowse};
static const HostAccessSuite accessTable = {{}, fakeGetPluginAccess, {}, fakeGetAccessInfo};

// Basic suite.
static int32_t fakeAcquire(const char* name, int32_t, const void** suite)
{
    // Each request is logged. A refused name returns -1 before any other check, a null suite
    // returns success with nullptr, and a replacement wins over the built-in tables. Unknown names
    // give -2.
    note(std::string("acquire ") + name);
    if (currentHost->refusedSuites.count(name))
        return -1;
    if (currentHost->nullSuites.count(name)) {
        *suite = nullptr;
        return 0;
    }
    const auto replaced = currentHost->replacedSuites.find(name);
    if (replaced != currentHost->replacedSuites.end()) {
        *suite = replaced->second;
        return 0;
    }
    // The descriptor and list entries are the real host implementations, not fakes.
    const std::map<std::string, const void*> tables = {
        {"ZDM Dialog Suite", &dialogTable},
        {"ZDM Item Suite", &itemTable},
        {"ZDM Tracker Suite", &trackerTable},
        {"Kalvex Handle Suite for Plug-ins", &handleTable},
        {"Kalvex GetFileList Suite for Plug-ins", &fileListTable},
        {"QN Access Suite", &accessTable},
        {kHostDescriptorSuiteName, hostDescriptorSuite()},
        {kHostListSuiteName, hostListSuite()},
    };
    auto found = tables.find(name);
    if (found == tables.end())
        return -2;
    *suite = found->second;
    return 0;
}

static int32_t fakeRelease(const char* name, int32_t)
{
    note(std::string("release ") + name);
    return 0;
}

static const HostBasicSuite basicTable = {fakeAcquire, fakeRelease};

// The resource callbacks report no resources and accept additions without storing them.
static int16_t fakeCount(uint32_t)
{
    return 0;
}
static HostHandle fakeGetResource(uint32_t, int16_t)
{
    return nullptr;
}
static int16_t fakeAddResource(uint32_t, HostHandle)
{
    return 0;
}
static int16_t fakeAdvanceState()
{
    note("advance");
    return 0;
}

// Row buffer callbacks over the fake's one buffer (id 9).
static int16_t fakeAllocate(int32_t size, int32_t* bufferId)
{
    // There is only one buffer: each allocation replaces it, so an address from an earlier lock is
    // stale afterwards. The id is always 9.
    note("allocate " + std::to_string(size));
    currentHost->rowBuffer.assign(size, 0);
    *bufferId = 9;
    return 0;
}
static void* fakeBufferLock(int32_t, HostBoolean)
{
    note("buffer lock");
    return currentHost->rowBuffer.data();
}
static void fakeBufferUnlock(int32_t)
{
    note("buffer unlock");
}
static void fakeBufferFree(int32_t)
{
    note("buffer free");
}
static int32_t fakeBufferSpace()
{
    // Reports 2^30 bytes of free space.
    return 1 << 30;
}

// The handle callbacks dispose of descriptor handles in the stand-in's handle store.
static void fakeProcsDispose(HostHandle handle)
{
    // Unlike the handle suite's dispose, which only logs, this frees the handle in the HandleStore
    // that the descriptor suites use.
    note("procs dispose");
    HandleStore::instance().dispose(handle);
}

FakeHost::FakeHost()
{
    currentHost = this;
    // Each test starts with a freshly loaded module: no suite held.
    for (SuiteHolder& holder : suiteHolders)
        holder.suite = nullptr;
    // Only three resource callbacks are set.
    resourceProcs.version = 3;
    resourceProcs.count = 4;
    resourceProcs.countResources = fakeCount;
    resourceProcs.getResource = fakeGetResource;
    resourceProcs.addResource = fakeAddResource;
    record.resourceProcs = &resourceProcs;
    bufferProcs = {2, 5, fakeAllocate, fakeBufferLock, fakeBufferUnlock, fakeBufferFree, fakeBufferSpace};
    record.bufferProcs = &bufferProcs;
    handleProcs.version = 1;
    handleProcs.count = 8;
    handleProcs.disposeHandle = fakeProcsDispose;
    record.handleProcs = &handleProcs;
    record.advanceState = fakeAdvanceState;
    // The table is const and static; the cast only fits the record's field, and nothing may write
    // through it.
    record.basicSuite = const_cast<HostBasicSuite*>(&basicTable);
    record.fileSpec = &fileSpec;
    // Sharing the basic suite lets the about call (selector 0) acquire suites too.
    about.basicSuite = record.basicSuite;
    // The importer's recorded state starts fresh for each test.
    testImporter::importedPath.clear();
    testImporter::calls = 0;
    testImporter::triangle = false;
}

FakeHost::~FakeHost()
{
    for (SuiteHolder& holder : suiteHolders)
        holder.suite = nullptr;
    // The global basicSuite is cleared as well, so no later code reaches this host's tables.
    basicSuite = nullptr;
    currentHost = nullptr;
    // Descriptors and handles made during the test are dropped so the next FakeHost starts empty.
    DescriptorStore::instance().clear();
    HandleStore::instance().clear();
}

void FakeHost::call(int16_t selector)
{
    // Selector 0 gets the about record and every other selector the parameter record. globalsSlot
    // and result persist between calls, so a test can run several selectors in order.
    if (selector == 0)
        PluginMain(0, &about, &globalsSlot, &result);
    else
        PluginMain(selector, &record, &globalsSlot, &result);
}

int FakeHost::count(const std::string& prefix) const
{
    int n = 0;
    // Counts entries that start with the prefix: "lock" matches both "lock 1" and "lock 0", but
    // not "buffer lock".
    for (const std::string& entry : log)
        n += entry.compare(0, prefix.size(), prefix) == 0;
    return n;
}
