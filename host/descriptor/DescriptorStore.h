#pragma once
// The host stand-in's descriptors and lists: a real in-memory tree of keyed values behind the
// descriptor and list suites. References are 32-bit identifiers in one table (a list reference
// handed where a descriptor is expected is refused). Puts take ownership of the descriptors and
// lists they are given, so freeing the top descriptor frees the whole tree; gets of lists and
// objects hand out free-standing copies that the caller frees.

#include "scene/DescriptorSuites.h"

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
// holder's pool, and the handle a descriptor is made into (or read from) keeps them from then on.
constexpr size_t kLargeDataSize = 64 * 1024;

// Holds a large data block alive: the value's own block, shared with its copies, or the contents
// of a handle.
using KeptBytes = std::shared_ptr<const void>;

struct DescValue {
    DescKind kind = DescKind::Integer;
    DescriptorKey classKey = 0;  // Object
    int32_t integer = 0;         // Integer; Boolean as 0 or 1
    // List or Object: the nested node, owned by the holder of this value. Large Data: the block's
    // place among the holder's kept blocks.
    uint32_t node = 0;
    double number = 0;  // Float
    // String text (without terminator), Data bytes, or HostString text as UTF-16 units of two
    // bytes, low byte first, the form a handle holds them in. Small ones live in the holder's pool.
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
inline bool isNested(const DescValue& value)
{
    return value.kind == DescKind::List || value.kind == DescKind::Object;
}

// A descriptor entry under its key; list elements carry key 0.
struct DescEntry {
    DescriptorKey key = 0;
    DescValue value;
};

struct DescNode {
    bool isList = false;
    uint32_t owner = 0;              // the node this one was put into; 0 while free-standing
    uint32_t nested = 0;             // entries that hold a nested node
    std::vector<DescEntry> entries;  // in the order first put
    std::vector<char> pool;          // the payloads of the entries that are not large data
    std::vector<KeptBytes> kept;     // the blocks of the large data entries
};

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
    // The value under `key`, or null.
    const DescValue* get(uint32_t descriptor, DescriptorKey key) const;
    // A free-standing deep copy of a node; 0 when memory runs out or the budget is spent.
    uint32_t copy(uint32_t ref);

    // Copies the payload `value` points at into the node (large data into a block of its own) and
    // points `value` at the copy. On failure (bad_alloc) the node holds what it held.
    static void storePayload(DescNode& node, DescValue& value);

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

    // Nodes live in slots that are used again; identifiers are not: `slots_` maps the identifiers
    // from `firstId_` on to their slots (kNoSlot once freed).
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    std::vector<DescNode> nodes_;
    std::vector<uint32_t> slots_;
    std::vector<uint32_t> freeSlots_;
    uint32_t firstId_ = 1;
    uint32_t nextId_ = 1;
    size_t descriptors_ = 0;
    size_t lists_ = 0;
    long makeBudget_ = -1;
};

// The suite tables filled with the store's operations.
const HostDescriptorSuite* hostDescriptorSuite();
const HostListSuite* hostListSuite();
