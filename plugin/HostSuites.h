#pragma once
// The host suites the shell acquires by name and version through the basic suite. Each suite
// is a table of procedure pointers; a member's index in its struct is its table position, and
// positions the module never calls are reserved pointer slots.

#include "plugin/HostRecords.h"
#include "scene/HostLayout.h"

#include <cstddef>
#include <cstdint>

struct HostBasicSuite {
    int32_t (*acquire)(const char* name, int32_t version, const void** suite);  // 0 on success
    int32_t (*release)(const char* name, int32_t version);
};

// "Kalvex Handle Suite for Plug-ins", version 2.
struct HostHandleSuite {
    HostHandle (*newHandle)(int32_t size);     // null on failure
    void (*disposeHandle)(HostHandle handle);  // accepts null
    void* reserved2;
    // Locks (1) or unlocks (0); locking writes the data address, null on failure.
    void (*setLock)(HostHandle handle, HostBoolean lock, char** address, HostBoolean* oldLock);
};

typedef struct HostDialogOpaque* HostDialog;
typedef struct HostItemOpaque* HostItem;
typedef struct HostTrackerOpaque* HostTracker;
typedef struct HostNotifierOpaque* HostNotifier;

// Procedures of the module that the dialog manager calls back.
typedef int32_t (*HostDialogInitProc)(HostDialog dialog);
typedef HostBoolean (*HostDialogTrackProc)(HostDialog dialog, HostTracker tracker);
typedef HostBoolean (*HostItemTrackProc)(HostItem item, HostTracker tracker);
typedef void (*HostItemNotifyProc)(HostItem item, HostNotifier notifier);

// "ZDM Dialog Suite", version 5.
struct HostDialogSuite {
    void* reserved0;
    // Runs the module's dialog resource modally; returns the item that ended it (2: Cancel).
    int32_t (*modal)(HostPluginRef pluginRef, const char* name, int32_t resourceId, int32_t style,
                     HostDialogInitProc init, void* userData, int32_t options);
    void* reserved2[6];
    void (*setTracker)(HostDialog dialog, HostDialogTrackProc tracker);
    void* reserved9[60];
    HostItem (*getItem)(HostDialog dialog, int32_t itemId);
    void* reserved70[8];
    void (*endModal)(HostDialog dialog, int32_t modalResult, HostBoolean cancelling);
};

// "ZDM Item Suite", version 4.
struct HostItemSuite {
    void* reserved0[5];
    void (*setTracker)(HostItem item, HostItemTrackProc tracker);
    void* reserved6[4];
    void (*setNotify)(HostItem item, HostItemNotifyProc notify);
    void* reserved11;
    void (*defaultNotify)(HostItem item, HostNotifier notifier);  // standard handling (OK ends)
    void* reserved13[9];
    int32_t (*getId)(HostItem item);
    HostDialog (*getDialog)(HostItem item);
    void* reserved24[48];
    void (*setText)(HostItem item, const char* text);
    void (*getText)(HostItem item, char* buffer, int32_t capacity);  // zero-terminated
};

// "ZDM Tracker Suite", version 1.
struct HostTrackerSuite {
    void* reserved0;
    int32_t (*getAction)(HostTracker tracker);
};

// "Kalvex GetFileList Suite for Plug-ins", version 4.
struct HostFileListSuite {
    void* reserved0[3];
    int32_t (*browse)(const char* address);  // opens a web address in the browser
};

typedef struct HostAccessOpaque* HostAccess;

// The two module words of an access reference; the second, else the first, is the module.
struct HostAccessInfo {
    uintptr_t defaultModule;
    uintptr_t resourceModule;
};

// "QN Access Suite", version 3.
struct HostAccessSuite {
    void* reserved0[2];
    int32_t (*getPluginAccess)(HostPluginRef pluginRef, HostAccess* access);
    void* reserved3[3];
    int32_t (*getAccessInfo)(HostAccess access, HostAccessInfo* info);
};

KX_SUITE_POSITION(HostBasicSuite, acquire, 0);
KX_SUITE_POSITION(HostBasicSuite, release, 1);
KX_SUITE_SIZE(HostBasicSuite, 2);

KX_SUITE_POSITION(HostHandleSuite, newHandle, 0);
KX_SUITE_POSITION(HostHandleSuite, disposeHandle, 1);
KX_SUITE_POSITION(HostHandleSuite, reserved2, 2);
KX_SUITE_POSITION(HostHandleSuite, setLock, 3);
KX_SUITE_SIZE(HostHandleSuite, 4);

KX_SUITE_POSITION(HostDialogSuite, reserved0, 0);
KX_SUITE_POSITION(HostDialogSuite, modal, 1);
KX_SUITE_POSITION(HostDialogSuite, reserved2, 2);
KX_SUITE_POSITION(HostDialogSuite, setTracker, 8);
KX_SUITE_POSITION(HostDialogSuite, reserved9, 9);
KX_SUITE_POSITION(HostDialogSuite, getItem, 69);
KX_SUITE_POSITION(HostDialogSuite, reserved70, 70);
KX_SUITE_POSITION(HostDialogSuite, endModal, 78);
KX_SUITE_SIZE(HostDialogSuite, 79);

KX_SUITE_POSITION(HostItemSuite, reserved0, 0);
KX_SUITE_POSITION(HostItemSuite, setTracker, 5);
KX_SUITE_POSITION(HostItemSuite, reserved6, 6);
KX_SUITE_POSITION(HostItemSuite, setNotify, 10);
KX_SUITE_POSITION(HostItemSuite, reserved11, 11);
KX_SUITE_POSITION(HostItemSuite, defaultNotify, 12);
KX_SUITE_POSITION(HostItemSuite, reserved13, 13);
KX_SUITE_POSITION(HostItemSuite, getId, 22);
KX_SUITE_POSITION(HostItemSuite, getDialog, 23);
KX_SUITE_POSITION(HostItemSuite, reserved24, 24);
KX_SUITE_POSITION(HostItemSuite, setText, 72);
KX_SUITE_POSITION(HostItemSuite, getText, 73);
KX_SUITE_SIZE(HostItemSuite, 74);

KX_SUITE_POSITION(HostTrackerSuite, reserved0, 0);
KX_SUITE_POSITION(HostTrackerSuite, getAction, 1);
KX_SUITE_SIZE(HostTrackerSuite, 2);

KX_SUITE_POSITION(HostFileListSuite, reserved0, 0);
KX_SUITE_POSITION(HostFileListSuite, browse, 3);
KX_SUITE_SIZE(HostFileListSuite, 4);

KX_SUITE_POSITION(HostAccessSuite, reserved0, 0);
KX_SUITE_POSITION(HostAccessSuite, getPluginAccess, 2);
KX_SUITE_POSITION(HostAccessSuite, reserved3, 3);
KX_SUITE_POSITION(HostAccessSuite, getAccessInfo, 6);
KX_SUITE_SIZE(HostAccessSuite, 7);

// The two words the access suite writes, at the host's offsets.
KX_HOST_OFFSET(HostAccessInfo, defaultModule, 0);
KX_HOST_OFFSET(HostAccessInfo, resourceModule, 4);
KX_HOST_SIZE(HostAccessInfo, 8);
