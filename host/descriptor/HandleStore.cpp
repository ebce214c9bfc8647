/*
 * Keeps each handle as a Block in a map under a 32-bit identifier carried inside the HostHandle
 * itself, with a second map of dispose counts that outlives the blocks. Contents sit in a shared
 * byte vector: keeper hands out a share of it, and lock and setSize first call ownContents, so a
 * shared vector is copied before the handle's bytes can change under a holder. Identifiers count
 * up from 1 and are never used again; once the counter wraps to 0, add refuses.
 */
#include "host/descriptor/HandleStore.h"

#include <algorithm>
#include <new>

HandleStore& HandleStore::instance()
{
    static HandleStore store;
    return store;
}

// The identifier is the pointer value cut to 32 bits; handleFromId widens it back, so every
// identifier the store makes survives the round trip.
uint32_t handleId(HostHandle handle)
{
    return uint32_t(reinterpret_cast<uintptr_t>(handle));
}

HostHandle handleFromId(uint32_t id)
{
    return reinterpret_cast<HostHandle>(uintptr_t(id));
}

HandleStore::Block* HandleStore::find(HostHandle handle)
{
    auto it = handles_.find(handleId(handle));
    return it == handles_.end() ? nullptr : &it->second;
}

const HandleStore::Block* HandleStore::find(HostHandle handle) const
{
    auto it = handles_.find(handleId(handle));
    return it == handles_.end() ? nullptr : &it->second;
}

HostHandle HandleStore::create(int32_t size)
{
    return add(size, true);
}

HostHandle HandleStore::createUnfilled(int32_t size)
{
    return add(size, false);
}

HostHandle HandleStore::add(int32_t size, bool filled)
{
    if (size < 0 || createBudget_ == 0 || nextId_ == 0)
        return nullptr;
    try {
        Block block;
        // The vector holds at least one byte even for size 0, so a lock has an address, while
        // block.size keeps the size asked for: size 0 gives a one-byte vector and a size of 0.
        block.bytes = std::make_shared<Bytes>(std::max<size_t>(size_t(size), 1));
        // The spare byte of a size-0 handle is set even when unfilled, because a caller of
        // createUnfilled has no byte of its own to write.
        if (filled || size == 0)
            std::fill(block.bytes->begin(), block.bytes->end(), newHandleFill_);
        block.size = size;
        // nextId_ moves on only after both maps hold the entry, so a failed attempt leaves the
        // identifier for the next one.
        uint32_t id = nextId_;
        // The handle's dispose counter is made with it, so that a dispose never allocates.
        auto counter = disposes_.emplace(id, 0);
        // When the block cannot be stored, the counter just made is taken out again, so no count
        // remains for a handle that never existed; the rethrow reaches the outer catch, which
        // returns null.
        try {
            handles_.emplace(id, std::move(block));
        } catch (const std::bad_alloc&) {
            disposes_.erase(counter.first);
            throw;
        }
        ++nextId_;
        // A negative budget means no limit and is left as it is.
        if (createBudget_ > 0)
            --createBudget_;
        return handleFromId(id);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool HandleStore::dispose(HostHandle handle)
{
    if (!handle)
        return true;
    // The counter stays after the block is erased, so a second dispose of the same handle is still
    // counted and returns false.
    auto counter = disposes_.find(handleId(handle));
    if (counter != disposes_.end()) {
        ++counter->second;
    } else {
        // A handle this store never made: counted while memory allows.
        try {
            disposes_.emplace(handleId(handle), 1);
        } catch (const std::bad_alloc&) {
        }
    }
    return handles_.erase(handleId(handle)) == 1;
}

// Gives the block contents no descriptor keeps; false when memory for the copy runs out.
bool HandleStore::ownContents(Block& block)
{
    // A use count of 1 means only the handle holds the vector; otherwise keepers share it, and the
    // handle moves to a fresh copy while their bytes stay as they were.
    if (block.bytes.use_count() == 1)
        return true;
    try {
        block.bytes = std::make_shared<Bytes>(*block.bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void* HandleStore::lock(HostHandle handle)
{
    Block* block = find(handle);
    if (!block || !ownContents(*block))
        return nullptr;
    // Each lock adds one; setSize refuses while the count is above zero.
    ++block->locks;
    return block->bytes->data();
}

std::shared_ptr<const void> HandleStore::keeper(HostHandle handle)
{
    Block* block = find(handle);
    if (!block)
        return nullptr;
    return block->bytes;
}

bool HandleStore::unlock(HostHandle handle)
{
    Block* block = find(handle);
    if (!block)
        return false;
    // An unlock without a matching lock leaves the count at zero and still returns true.
    if (block->locks > 0)
        --block->locks;
    return true;
}

int32_t HandleStore::size(HostHandle handle) const
{
    const Block* block = find(handle);
    return block ? block->size : -1;
}

bool HandleStore::setSize(HostHandle handle, int32_t size)
{
    Block* block = find(handle);
    // ownContents comes last, so a call refused for any other reason copies nothing; a keeper
    // keeps the old size and bytes.
    if (!block || block->locks > 0 || size < 0 || !ownContents(*block))
        return false;
    Bytes& bytes = *block->bytes;
    const size_t kept = bytes.size();
    try {
        // The max keeps the one spare byte when the size is 0.
        bytes.resize(std::max<size_t>(size_t(size), 1));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Only bytes past the old vector length are zeroed: shrinking 4 to 2 and growing back to 4
    // zeroes bytes 2 and 3 here.
    if (bytes.size() > kept)
        std::fill(bytes.begin() + ptrdiff_t(kept), bytes.end(), 0);
    // An empty handle keeps one spare byte, zero, so that it reads as zero if it grows again.
    if (size == 0)
        bytes[0] = 0;
    block->size = size;
    return true;
}

bool HandleStore::contains(HostHandle handle) const
{
    return find(handle) != nullptr;
}

bool HandleStore::isLocked(HostHandle handle) const
{
    const Block* block = find(handle);
    return block && block->locks > 0;
}

const uint8_t* HandleStore::bytes(HostHandle handle) const
{
    const Block* block = find(handle);
    // Reads the vector directly, without ownContents, so the address may point into bytes a keeper
    // shares.
    return block ? block->bytes->data() : nullptr;
}

int HandleStore::disposeCount(HostHandle handle) const
{
    auto it = disposes_.find(handleId(handle));
    return it == disposes_.end() ? 0 : it->second;
}

void HandleStore::clear()
{
    // Blocks still held by keepers stay alive through their shares.
    handles_.clear();
    disposes_.clear();
    createBudget_ = -1;
    newHandleFill_ = 0;
}

static void disposeRegularHandle(HostHandle handle)
{
    // The result of dispose is dropped, since the suite entry returns nothing.
    HandleStore::instance().dispose(handle);
}

const HostHandleDisposeSuite* hostHandleDisposeSuite()
{
    // Built once on first use; entries the lambda does not set stay null from the
    // value-initialization of s.
    static const HostHandleDisposeSuite suite = [] {
        HostHandleDisposeSuite s{};
        s.disposeRegularHandle = disposeRegularHandle;
        return s;
    }();
    return &suite;
}
