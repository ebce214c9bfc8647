// Running out of memory inside a procedure the module calls: each request for memory the procedure
// makes is failed in turn, on a fresh host. The procedure then answers out of memory, writes nothing
// to the caller, holds nothing for the module and records nothing. Every form of operator new is
// replaced in this program.

#include "tests/host/HostTestSupport.h"

#include "tests/support/FailingNew.h"

#include <functional>

namespace {

using StandInAllocTest = HostTest;

// What the caller's slot holds before the call.
constexpr intptr_t kUntouched = -1;

struct Procedure {
    const char* what;
    // Calls the procedure and returns its answer; `slot` gets what the procedure left in the caller's.
    std::function<int32_t(Host& host, intptr_t& slot)> call;
    size_t heldAfterwards;  // suites and buffers held for the module after a call that went through
};

int32_t acquire(Host& host, const char* name, int32_t version, intptr_t& slot)
{
    const void* suite = reinterpret_cast<const void*>(slot);
    const int32_t result = host.basicSuite().acquire(name, version, &suite);
    slot = reinterpret_cast<intptr_t>(suite);
    return result;
}

}  // namespace

TEST_F(StandInAllocTest, AFailedRequestForMemoryGivesOutOfMemoryAndLeavesNothing)
{
    const Procedure procedures[] = {
        {"acquiring an offered suite",
         [](Host& host, intptr_t& slot) { return acquire(host, kHandleSuite, 2, slot); }, 1},
        {"acquiring a suite offered as null",
         [](Host& host, intptr_t& slot) { return acquire(host, kDialogSuite, 5, slot); }, 0},
        {"allocating a buffer",
         [](Host& host, intptr_t& slot) {
             int32_t bufferId = int32_t(slot);
             const int16_t result = host.bufferProcs().allocate(4096, &bufferId);
             slot = bufferId;
             return int32_t(result);
         },
         1},
    };
    for (const Procedure& procedure : procedures) {
        SCOPED_TRACE(procedure.what);
        for (long failAt = 0;; ++failAt) {
            SCOPED_TRACE("failing request " + std::to_string(failAt));
            // A fresh host has no room yet for the records a call makes. Without one this procedure
            // ends here and the next one runs.
            if (!startHost())
                break;
            h().offerNullSuite(kDialogSuite);
            intptr_t slot = kUntouched;
            armAllocationFailure(failAt);
            const int32_t result = procedure.call(h(), slot);
            const bool failed = disarmAllocationFailure();
            const size_t held = h().heldSuites.size() + h().liveBuffers();
            if (!failed) {
                // Past the last request: the call went through, after at least one failed.
                EXPECT_EQ(result, 0);
                EXPECT_NE(slot, kUntouched);
                EXPECT_EQ(held, procedure.heldAfterwards);
                EXPECT_GT(failAt, 0);
                break;
            }
            EXPECT_EQ(result, kOutOfMemory);
            EXPECT_EQ(slot, kUntouched);
            EXPECT_EQ(held, 0u);
            EXPECT_TRUE(h().suiteEvents.empty());
        }
    }
}
