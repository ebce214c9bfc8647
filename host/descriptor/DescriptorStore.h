#pragma once
// The host stand-in's descriptors and lists: a real in-memory tree of keyed values behind the
// descriptor and list suites. References are 32-bit identifiers in one table (a list reference
// handed where a descriptor is expected is refused). Puts take ownership of the descriptors and
// lists they are given, so freeing the top descriptor frees the whole tree; gets of lists and
// objects hand out free-standing copies that the caller frees.

#include "scene/DescriptorSuites.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Results of the stand-in's suite operations.
constexpr SuiteResult kDescBadParameter = -50;  // unknown reference, wrong kind, bad argument, corrupt bytes
constexpr SuiteResult kDescOutOfMemory = -108;
constexpr SuiteResult kDescNoHandle = -109;     // unknown handle
constexpr SuiteResult kDescKeyMissing = -1715;  // key or element not present

// Deepest nesting that copies, flattening, parsing and dumps follow; deeper trees are refused.
constexpr int kMaxDescriptorDepth = 256;

enum class DescKind : uint8_t { Integer = 1, Float, String, Boolean, List, Object, Data, HostString };

// Data values from this size on are large: each has a block of its own instead of a place in its
// holder's bytes, and the handle a descriptor is made into (or read from) keeps them from then on.
constexpr size_t kLargeDataSize = 64 * 1024;

// Holds a large data block alive: the value's own block, shared with its copies, or the contents
// of a handle.
using KeptBytes = std::shared_ptr<const void>;

struct KeptBlock {
    KeptBytes keeper;
    const char* bytes = nullptr;
};

// A value as read from its holder.
struct DescValue {
    DescKind kind = DescKind::Integer;
    DescriptorKey classKey = 0;  // Object
    int32_t integer = 0;         // Integer; Boolean as 0 or 1
    // List or Object: the nested node, owned by the holder of this value. Large Data: the block's
    // place among the holder's kept blocks.
    uint32_t node = 0;
    double number = 0;  // Float
    // String text (without terminator), Data bytes, or HostString text as UTF-16 units of two
    // bytes, low byte first, the form a handle holds them in.
    const char* payload = "";
    uint32_t size = 0;

    std::string bytes() const { return std::string(payload, size); }
    std::u16string wide() const;
};

// The bytes of a String or Data value.
inline const char* valueBytes(const DescValue& value)
{
    return value.payload;
}
inline size_t valueSize(const DescValue& value)
{
    return value.size;
}
inline bool isLargeData(const DescValue& value)
{
    return value.kind == DescKind::Data && value.size >= kLargeDataSize;
}
inline bool isNested(DescKind kind)
{
    return kind == DescKind::List || kind == DescKind::Object;
}

// A descriptor entry under its key; list elements carry key 0.
struct DescEntry {
    DescriptorKey key = 0;
    DescValue value;
};

struct DescNode {
    bool isList = false;
    uint32_t owner = 0;    // the node this one was put into; 0 while free-standing
    uint32_t count = 0;    // entries
    uint32_t nested = 0;   // entries that hold a nested node
    uint64_t keyBits = 0;  // keyBit() of every key of a descriptor: most searches for a new key end here
    // The entries in the order first put, each as a handle holds it (a descriptor's with their
    // key), except that a nested node is its identifier (after an object's class key) and a
    // large data block its length and its place in `kept`.
    std::vector<char> bytes;
    std::vector<KeptBlock> kept;
    // Where the entry numbered `markIndex` starts: a list is read in order without a search from
    // its head each time, and a destroy picks up where it left the node.
    mutable uint32_t markIndex = 0;
    mutable size_t markOffset = 0;
};

// One of 64 bits picked by a hash of the key.
inline uint64_t keyBit(DescriptorKey key)
{
    return uint64_t(1) << ((key * 0x9E3779B1u) >> 26);
}

// A little-endian word of a node's bytes.
inline uint32_t loadWord(const char* at)
{
    const auto* b = reinterpret_cast<const uint8_t*>(at);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
inline DescKind kindAt(const DescNode& node, size_t offset)
{
    return DescKind(node.bytes[offset + (node.isList ? 0 : 4)]);
}
// The offset just past the entry that starts at `offset` of a node's bytes.
inline size_t entryEnd(const DescNode& node, size_t offset)
{
    size_t at = offset + (node.isList ? 0 : 4);
    switch (DescKind(node.bytes[at++])) {
    case DescKind::Integer:
    case DescKind::List:
        return at + 4;
    case DescKind::Float:
    case DescKind::Object:
        return at + 8;
    case DescKind::Boolean:
        return at + 1;
    case DescKind::String:
        return at + 4 + loadWord(&node.bytes[at]);
    case DescKind::Data: {
        const uint32_t length = loadWord(&node.bytes[at]);
        return at + 4 + (length >= kLargeDataSize ? 4 : length);
    }
    case DescKind::HostString:
        return at + 4 + 2 * size_t(loadWord(&node.bytes[at]));
    }
    return node.bytes.size();
}
// Reads the entry that starts at `offset`; returns the offset just past it.
size_t readEntry(const DescNode& node, size_t offset, DescEntry& entry);

class DescriptorStore {
public:
    // The one store of the process.
    static DescriptorStore& instance();

    // A new empty free-standing node; 0 when the make budget is spent or memory runs out.
    uint32_t create(bool isList);
    // Frees the node and everything it owns.
    void destroy(uint32_t ref);
    const DescNode* find(uint32_t ref) const;
    DescNode* find(uint32_t ref);
    const DescNode* findDescriptor(uint32_t ref) const;
    const DescNode* findList(uint32_t ref) const;

    // Stores `value` under `key` of a descriptor (replacing an earlier value in its place, freeing
    // what it owned) or appends it to a list (key ignored). A payload is copied into the holder. A
    // nested node must be free-standing, of the right kind and not the holder itself or one of its
    // holders; it is then owned.
    SuiteResult put(uint32_t holder, bool holderIsList, DescriptorKey key, DescValue value);
    // The value under `key`; false when the descriptor or the key is not there.
    bool get(uint32_t descriptor, DescriptorKey key, DescValue& value) const;
    // The element at `index` of a list; false when the list or the element is not there.
    bool element(uint32_t list, uint32_t index, DescValue& value) const;
    // The entries of a node in order; none when it is not there.
    std::vector<DescEntry> entries(uint32_t ref) const;
    // A free-standing deep copy of a node; 0 when memory runs out or the budget is spent.
    uint32_t copy(uint32_t ref);

    // Counters and switches for tests.
    size_t liveDescriptors() const { return descriptors_; }
    size_t liveLists() const { return lists_; }
    // Number of further makes (descriptors and lists, copies included) that succeed; negative for no limit.
    void setMakeBudget(long budget) { makeBudget_ = budget; }
    // Frees every node and lifts the budget.
    void clear();

private:
    bool holds(uint32_t holder, uint32_t node) const;
    uint32_t copyAt(uint32_t ref, int depth);
    void release(uint32_t ref);

    DescNode& node(uint32_t slot) const { return chunks_[slot / kChunk][slot % kChunk]; }

    // Nodes live in slots that are used again; identifiers are not: `slots_` maps the identifiers
    // from `firstId_` on to their slots (kNoSlot once freed). The slots come in chunks, so that
    // new ones leave the others where they are.
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    static constexpr uint32_t kChunk = 1024;
    std::vector<std::unique_ptr<DescNode[]>> chunks_;
    uint32_t slotCount_ = 0;
    std::vector<uint32_t> slots_;
    std::vector<uint32_t> freeSlots_;
    uint32_t firstId_ = 1;
    uint32_t nextId_ = 1;
    size_t descriptors_ = 0;
    size_t lists_ = 0;
    long makeBudget_ = -1;
};

// At least `count` places in `items`, growing by doubling (from `least`).
template <class Items>
void roomFor(Items& items, size_t count, size_t least = 0)
{
    if (items.capacity() < count)
        items.reserve(std::max({count, 2 * items.capacity(), least}));
}

// The suite tables filled with the store's operations.
const HostDescriptorSuite* hostDescriptorSuite();
const HostListSuite* hostListSuite();
