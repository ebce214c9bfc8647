#pragma once
// The host stand-in's memory handles: one store serves the handle suite, the handle callbacks and
// the descriptor handles. A handle is a 32-bit identifier carried in a HostHandle, never an address.

#include "scene/DescriptorSuites.h"
#include "scene/Scene3D.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class HandleStore {
public:
    // The one store of the process.
    static HandleStore& instance();

    // A new handle of `size` bytes, zero-filled unless a fill byte is set; null when the size is
    // negative, memory runs out or the creation budget is spent.
    HostHandle create(int32_t size);
    // The same without the fill, for a caller that writes every byte before handing the handle out.
    HostHandle createUnfilled(int32_t size);
    // Releases the handle, locked or not. Null is accepted and ignored; every other call is
    // counted, also for handles already gone (for one the store never made, while memory allows).
    // False when the handle is unknown. Allocates nothing for a handle the store made.
    bool dispose(HostHandle handle);
    // Address of the contents, valid until the handle is resized or disposed; null when unknown
    // (or when the contents are shared and memory for a copy runs out). Locks nest.
    void* lock(HostHandle handle);
    bool unlock(HostHandle handle);
    // Size in bytes; -1 when unknown.
    int32_t size(HostHandle handle) const;
    // Resizes, keeping the contents that fit and zero-filling the rest. False when the handle is
    // unknown or locked, the size negative, or memory runs out; the handle is then unchanged.
    bool setSize(HostHandle handle, int32_t size);

    bool contains(HostHandle handle) const;
    bool isLocked(HostHandle handle) const;
    // The contents for reading, without locking; null when unknown.
    const uint8_t* bytes(HostHandle handle) const;
    // Holds the present contents alive for as long as it is kept (null when the handle is unknown);
    // the handle itself moves to a copy before they could change.
    std::shared_ptr<const void> keeper(HostHandle handle);

    // Counters for tests.
    size_t liveCount() const { return handles_.size(); }
    int disposeCount(HostHandle handle) const;
    // Number of further creations that succeed; negative for no limit.
    void setCreateBudget(long budget) { createBudget_ = budget; }
    // The byte new handles are filled with, as a host that hands out memory as it finds it
    // would; 0 (zero-filled) by default.
    void setNewHandleFill(uint8_t fill) { newHandleFill_ = fill; }
    // Disposes of every handle and forgets the counters and the fill byte.
    void clear();

private:
    // Leaves new bytes as they are (the store fills what must be filled itself), on huge pages
    // where the block is large.
    template <class T>
    struct NoFillAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = NoFillAllocator<U>;
        };
        T* allocate(std::size_t count)
        {
            T* block = std::allocator<T>::allocate(count);
            adviseHugePages(block, count * sizeof(T));
            return block;
        }
        template <class U>
        void construct(U* at) noexcept
        {
            ::new (static_cast<void*>(at)) U;
        }
        template <class U, class... Args>
        void construct(U* at, Args&&... args)
        {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    };
    using Bytes = std::vector<uint8_t, NoFillAllocator<uint8_t>>;
    struct Block {
        // Never empty, so a lock always yields an address. Shared with the descriptors made into
        // the handle, which keep their large data blocks in it; a lock or resize while it is
        // shared first gives the handle a copy of its own.
        std::shared_ptr<Bytes> bytes;
        int32_t size = 0;
        int locks = 0;
    };
    HostHandle add(int32_t size, bool filled);
    static bool ownContents(Block& block);
    Block* find(HostHandle handle);
    const Block* find(HostHandle handle) const;

    std::map<uint32_t, Block> handles_;
    std::map<uint32_t, int> disposes_;
    uint32_t nextId_ = 1;
    long createBudget_ = -1;
    uint8_t newHandleFill_ = 0;
};

// The identifier inside a handle, and back.
uint32_t handleId(HostHandle handle);
HostHandle handleFromId(uint32_t id);

// The handle suite as the 3D-layer reader uses it: disposes of handles made by "to handle".
const HostHandleDisposeSuite* hostHandleDisposeSuite();
