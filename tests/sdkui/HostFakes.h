#pragma once
// The host side the dialogs reach through the suite holders: a basic suite that hands out an
// access suite and a file-list suite (or refuses them), recording the addresses browsed. Each
// test gets a fresh host; the destructor empties the holders and clears the modal hook.

#include "platform/win32.h"
#include "plugin/HostSuites.h"

#include <set>
#include <string>
#include <vector>

struct HostFakes {
    HostFakes();
    ~HostFakes();
    HostFakes(const HostFakes&) = delete;
    HostFakes& operator=(const HostFakes&) = delete;

    std::set<std::string> refusedSuites;
    std::vector<std::string> browsed;
    // The module words the access suite reports for any plug-in reference.
    HostAccessInfo accessInfo{0, 0};
};

// The handle of the test program's own image, which holds the module's resources.
HINSTANCE programInstance();
