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
#include <unordered_map>
#include <vector>

// Results of the stand-in's suite operations.
constexpr SuiteResult kDescBadParameter = -50; // unknown reference, wrong kind, bad argument, corrupt bytes
constexpr SuiteResult kDescOutOfMemory = -108;
constexpr SuiteResult kDescNoHandle = -109;    // unknown handle
constexpr SuiteResult kDescKeyMissing = -1715; // key or element not present

// Deepest nesting that copies, flattening, parsing and dumps follow; deeper trees are refused.
constexpr int kMaxDescriptorDepth = 256;

enum class DescKind : uint8_t { Integer = 1, Float, String, Boolean, List, Object, Data, HostString };

struct DescValue {
    DescKind kind = DescKind::Integer;
    int32_t integer = 0;        // Integer; Boolean as 0 or 1
    double number = 0;          // Float
    std::string bytes;          // String text (without terminator) or Data bytes
    std::u16string wide;        // HostString text (without terminator)
    DescriptorKey classKey = 0; // Object
    uint32_t node = 0;          // List or Object: the nested node, owned by the holder of this value
    // Large Data bytes, once the descriptor has been made into a handle, are kept only there:
    // `kept` points into the handle's contents, which `keeper` holds on to; `bytes` is then empty.
    std::shared_ptr<const void> keeper;
    const char* kept = nullptr;
    size_t keptSize = 0;
};

// The bytes of a String or Data value, wherever they are kept.
inline const char* valueBytes(const DescValue& value)
{
    return value.kept ? value.kept : value.bytes.data();
}
inline size_t valueSize(const DescValue& value)
{
    return value.kept ? value.keptSize : value.bytes.size();
}

// A descriptor entry under its key; list elements carry key 0.
struct DescEntry {
    DescriptorKey key = 0;
    DescValue value;
};

struct DescNode {
    bool isList = false;
    uint32_t owner = 0; // the node this one was put into; 0 while free-standing
    std::vector<DescEntry> entries; // in the order first put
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
    // what it owned) or appends it to a list (key ignored). A nested node must be free-standing,
    // of the right kind and not the holder itself or one of its holders; it is then owned.
    SuiteResult put(uint32_t holder, bool holderIsList, DescriptorKey key, DescValue value);
    // The value under `key`, or null.
    const DescValue* get(uint32_t descriptor, DescriptorKey key) const;
    // A free-standing deep copy of a node; 0 when memory runs out or the budget is spent.
    uint32_t copy(uint32_t ref);

    // Counters and switches for tests.
    size_t liveDescriptors() const;
    size_t liveLists() const;
    // Number of further makes (descriptors and lists, copies included) that succeed; negative for no limit.
    void setMakeBudget(long budget) { makeBudget_ = budget; }
    // Frees every node and lifts the budget.
    void clear();

private:
    bool holds(uint32_t holder, uint32_t node) const;
    uint32_t copyAt(uint32_t ref, int depth);

    std::unordered_map<uint32_t, DescNode> nodes_;
    uint32_t nextId_ = 1;
    long makeBudget_ = -1;
};

// Copies bytes into a value's string, a large one on huge pages.
void assignBytes(std::string& target, const char* bytes, size_t length);

// The suite tables filled with the store's operations.
const HostDescriptorSuite* hostDescriptorSuite();
const HostListSuite* hostListSuite();
