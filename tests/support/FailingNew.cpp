/*
 * Replaces every form of operator new and delete for the program. Each new goes through allocate,
 * which asks failThisRequest whether this request is the one to fail, passing the address the
 * request came from. armAllocationFailure sets the countdown and the optional spared filter;
 * disarmAllocationFailure stops failing and reports whether a failure happened. Once armed,
 * exactly one counted request fails, after which all requests succeed until the next arming. Every
 * delete form hands the block to free, which works for blocks from both malloc and posix_memalign.
 */
#include "tests/support/FailingNew.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Only while armed are requests counted or failed.
bool g_armed = false;
// Counted requests still to pass before one fails.
long g_countdown = 0;
// Set by the one failure, which stops any further failure in this arming.
bool g_failed = false;
// When set, requests it accepts are neither counted nor failed.
bool (*g_spared)(void* caller) = nullptr;

// True when this request is the one to fail.
bool failThisRequest(void* caller)
{
    // Spared requests return before the countdown, so they leave it unchanged.
    if (!g_armed || g_failed || (g_spared && g_spared(caller)))
        return false;
    // With a countdown of 2, the first two counted requests pass and the third fails.
    if (g_countdown > 0) {
        --g_countdown;
        return false;
    }
    g_failed = true;
    return true;
}

void* allocate(std::size_t size, std::size_t alignment, bool nothrow, void* caller)
{
    if (failThisRequest(caller)) {
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    void* block = nullptr;
    // Plain forms pass alignment 0, which takes malloc. A zero size is raised to 1, so the block
    // is a distinct pointer that is not null.
    if (alignment <= alignof(std::max_align_t))
        block = std::malloc(size ? size : 1);
    else if (posix_memalign(&block, alignment, size ? size : 1) != 0)
        block = nullptr;
    // A real shortage behaves like the simulated one: the throwing forms throw, and the nothrow
    // forms return null.
    if (!block && !nothrow)
        throw std::bad_alloc();
    return block;
}

}  // namespace

// Where a request for memory comes from: the caller of the operator.
#define KX_CALLER __builtin_return_address(0)

// KX_CALLER expands inside each operator, so the address is in the code that asked for memory,
// which is what spared is given.
void* operator new(std::size_t size)
{
    return allocate(size, 0, false, KX_CALLER);
}
void* operator new[](std::size_t size)
{
    return allocate(size, 0, false, KX_CALLER);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0, true, KX_CALLER);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0, true, KX_CALLER);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, std::size_t(alignment), false, KX_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate(size, std::size_t(alignment), false, KX_CALLER);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(alignment), true, KX_CALLER);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(alignment), true, KX_CALLER);
}

// Size and alignment arguments are ignored by every form, since free needs neither.
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}

// The countdown and filter are set before armed, and any earlier failure is forgotten.
void armAllocationFailure(long countdown, bool (*spared)(void* caller))
{
    g_spared = spared;
    g_countdown = countdown;
    g_failed = false;
    g_armed = true;
}

// After a failure the countdown is 0; a value above 0 means fewer counted requests were made than
// the countdown allowed.
bool disarmAllocationFailure(long* left)
{
    g_armed = false;
    if (left)
        *left = g_countdown;
    return g_failed;
}
