/*
 * Checks callback sets that the host passes in before a wrapper uses them. Each silent test
 * requires a non-null set, the exact version the wrapper knows, a count that covers its procedures
 * and non-null entries for the ones it calls. The warn forms run the same test and, on failure,
 * turn a host version number into a CountedString and show one alert through showAlert. They
 * choose the too-new message only when the set's version was above the expected one. Each answers
 * the availability result unchanged.
 */
#include "plugin/sdk/CallbackChecks.h"

#include "plugin/HostBuffers.h"
#include "plugin/sdk/Alerts.h"
#include "plugin/sdk/NumberText.h"

// The version step of the set tests: a newer set is refused and reported. Entries are read only
// after the version and the count say they are there.
static bool versionMatches(int16_t version, int16_t expected, bool* newerVersion)
{
    // A lower version only answers false; *newerVersion stays as the caller set it, so the alert
    // then names the version needed.
    if (version > expected && newerVersion)
        *newerVersion = true;
    return version == expected;
}

bool singleProcAvailable(HostProc proc)
{
    return proc != nullptr;
}

bool handleProcsAvailable(const HostHandleProcs* procs, bool* newerVersion)
{
    return procs && versionMatches(procs->version, 1, newerVersion) && procs->count >= 8 &&
           procs->newHandle && procs->disposeHandle && procs->getSize && procs->setSize;
}

bool resourceProcsAvailable(const HostResourceProcs* procs, bool* newerVersion)
{
    return procs && versionMatches(procs->version, 3, newerVersion) && procs->count >= 4 &&
           procs->countResources && procs->getResource && procs->deleteResource && procs->addResource;
}

bool twoProcSetAvailable(const HostTwoProcSet* procs, bool* newerVersion)
{
    return procs && versionMatches(procs->version, 1, newerVersion) && procs->count >= 2 &&
           procs->entries[0] && procs->entries[1];
}

bool threeProcSetAvailable(const HostThreeProcSet* procs, bool* newerVersion)
{
    return procs && versionMatches(procs->version, 1, newerVersion) && procs->count >= 3 &&
           procs->entries[0] && procs->entries[1] && procs->entries[2];
}

bool descriptorProcsAvailable(const HostDescriptorParameters* parameters)
{
    if (!parameters || parameters->version != 0)
        return false;
    const HostReadDescriptorProcs* read = parameters->readProcs;
    const HostWriteDescriptorProcs* write = parameters->writeProcs;
    if (!read || !write)
        return false;
    // Both sets must have version 0; only the read set's open, close, next and reserved entries
    // are tested, while the write set is tested only for its count.
    if (read->version != 0 || read->count < 18 || write->version != 0 || write->count < 16)
        return false;
    if (!read->open || !read->close || !read->next)
        return false;
    for (void* entry : read->reserved)
        if (!entry)
            return false;
    return true;
}

// Tells the user the host version needed (string 16992), or that the host is newer than the
// plug-in knows (string 16993).
static void warnHostVersion(const CountedString& versionText, bool newerVersion)
{
    showAlert(newerVersion ? stringHostTooNew : stringHostVersionNeeded, &versionText);
}

static bool warnUnlessAvailable(bool available, bool newerVersion, double version)
{
    if (available)
        return true;
    CountedString text;
    // The version is turned into text with one decimal before the alert; the handle and resource
    // checks pass 3.0 here.
    numberToText(version, 1, text);
    warnHostVersion(text, newerVersion);
    return false;
}

bool warnSingleProcAvailable(HostProc proc, SingleProcVersion version)
{
    if (singleProcAvailable(proc))
        return true;
    CountedString text;
    if (version == singleProcVersion252) {
        // 2.502 with three decimals, its second last character made a full stop: 2.5.2.
        numberToText(2.502, 3, text);
        text.bytes[text.length() - 1] = '.';
    } else {
        // singleProcVersion25, and any value other than the two named ones, falls to 2.5.
        numberToText(version == singleProcVersion30 ? 3.0 : 2.5, 1, text);
    }
    // A single procedure carries no version, so the too-new message is never chosen here.
    warnHostVersion(text, false);
    return false;
}

bool warnHandleProcsAvailable(const HostHandleProcs* procs)
{
    bool newer = false;
    const bool available = handleProcsAvailable(procs, &newer);
    // Handle and resource sets report 3.0 as the version needed, two-procedure and buffer sets
    // 2.5, and three-procedure and descriptor sets 4.0.
    return warnUnlessAvailable(available, newer, 3.0);
}

bool warnResourceProcsAvailable(const HostResourceProcs* procs)
{
    bool newer = false;
    const bool available = resourceProcsAvailable(procs, &newer);
    return warnUnlessAvailable(available, newer, 3.0);
}

bool warnTwoProcSetAvailable(const HostTwoProcSet* procs)
{
    bool newer = false;
    const bool available = twoProcSetAvailable(procs, &newer);
    return warnUnlessAvailable(available, newer, 2.5);
}

bool warnThreeProcSetAvailable(const HostThreeProcSet* procs)
{
    bool newer = false;
    const bool available = threeProcSetAvailable(procs, &newer);
    return warnUnlessAvailable(available, newer, 4.0);
}

bool warnBufferProcsAvailable(const HostBufferProcs* procs)
{
    bool newer = false;
    const bool available = bufferProcsAvailable(procs, &newer);
    return warnUnlessAvailable(available, newer, 2.5);
}

bool warnDescriptorProcsAvailable(const HostDescriptorParameters* parameters)
{
    // The descriptor test has no newer-version answer, so this alert always names 4.0 as the
    // version needed.
    return warnUnlessAvailable(descriptorProcsAvailable(parameters), false, 4.0);
}
