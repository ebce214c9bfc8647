#pragma once
// A small in-process host for driving the shell's entry point without the host stand-in:
// basic, handle, dialog and item suites that record what the module asks for, a scripted
// "user" for the size prompt, and switches to refuse suites.

#include "plugin/HostRecords.h"
#include "plugin/HostSuites.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct FakeDialogItem;

struct FakeHost {
    FakeHost();
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Calls PluginMain with the format record (or the about record for selector 0).
    void call(int16_t selector);
    // Entries of the log that start with prefix.
    int count(const std::string& prefix) const;

    // Switches.
    std::set<std::string> refusedSuites;                // acquisition answers an error
    std::set<std::string> nullSuites;                   // acquisition answers success without a suite
    std::map<std::string, const void*> replacedSuites;  // served instead of the fake's own
    std::map<int32_t, std::string> typedTexts;          // what the user types into the size prompt
    bool pressCancel = false;
    // The about box: item texts it opens with, the buttons pressed, then a tracker action on the
    // dialog (trackedItem 0) or on an item.
    std::map<int32_t, std::string> aboutTexts;
    std::vector<int32_t> pressed;
    int32_t trackerAction = 0;
    int32_t trackedItem = 0;
    std::vector<std::string> browsed;
    // The access suite's answers and module words.
    int32_t accessResult = 0;
    int32_t accessInfoResult = 0;
    HostAccessInfo accessInfo{0, 0};

    std::vector<std::string> log;  // "acquire <name>", "release <name>", "lock 1", "modal 102"...
    std::vector<std::unique_ptr<std::vector<char>>> handles;
    std::map<int32_t, std::string> shownTexts;  // item texts when the prompt opened

    // Row buffers the host lends (version 2, all entries), with its own bytes.
    std::vector<char> rowBuffer;
    HostBufferProcs bufferProcs{};
    HostHandleProcs handleProcs{};

    HostFormatRecord record{};
    HostAboutRecord about{};
    HostResourceProcs resourceProcs{};
    HostFileSpec fileSpec{};
    intptr_t globalsSlot = 0;
    int16_t result = 0;
};

// The fake whose suites answer the module's calls.
extern FakeHost* currentHost;
