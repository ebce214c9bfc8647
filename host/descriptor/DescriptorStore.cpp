/*
 * Keeps every descriptor and list as a node whose entries are packed into one byte vector, and
 * implements the host descriptor and list suites on top of those nodes. Nodes live in fixed-size
 * chunks of slots. A reference is an identifier mapped to a slot through slots_, offset by
 * firstId_, and freed slots are reused. A nested list or object is a separate node: its identifier
 * sits in the last four bytes of the holder's entry, and its owner field points back to the
 * holder. This lets destroy walk a tree without recursion, while copy recurses with its depth
 * bounded by kMaxDescriptorDepth. The static suite functions check their arguments and run store
 * calls inside guarded(), so no exception escapes. Nested nodes are handed out as copies, never as
 * the stored node.
 */
#include "host/descriptor/DescriptorStore.h"

#include "host/descriptor/DescriptorBytes.h"
#include "host/descriptor/HandleStore.h"
#include "host/descriptor/HostStrings.h"
#include "scene/Scene3D.h"

#include <algorithm>
#include <cstring>
#include <new>

DescriptorStore& DescriptorStore::instance()
{
    // A function-local static, so there is one store for the process, built on first use.
    static DescriptorStore store;
    return store;
}

std::u16string DescValue::wide() const
{
    // `size` counts bytes, two per unit, low byte first: the bytes 0x41 0x00 give u'A'. An odd
    // trailing byte is dropped by the halving.
    std::u16string text(size / 2, u'\0');
    const auto* units = reinterpret_cast<const uint8_t*>(payload);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(units[2 * i] | units[2 * i + 1] << 8);
    return text;
}

// Decodes the entry at `offset` and returns the offset of the next one. Only descriptor entries
// begin with a key word; list entries start directly with the kind byte.
size_t readEntry(const DescNode& node, size_t offset, DescEntry& entry)
{
    const char* at = node.bytes.data() + offset;
    entry = DescEntry();
    if (!node.isList) {
        entry.key = loadWord(at);
        at += 4;
    }
    DescValue& value = entry.value;
    value.kind = DescKind(*at++);
    switch (value.kind) {
    case DescKind::Integer:
        value.integer = int32_t(loadWord(at));
        break;
    case DescKind::Float: {
        // A double is stored as two little-endian words, low word first, and rebuilt bit for bit
        // here.
        const uint64_t bits = uint64_t(loadWord(at + 4)) << 32 | loadWord(at);
        std::memcpy(&value.number, &bits, sizeof bits);
        break;
    }
    case DescKind::Boolean:
        value.integer = uint8_t(*at);
        break;
    case DescKind::String:
    case DescKind::Data:
        value.size = loadWord(at);
        value.payload = at + 4;
        // For large data the bytes are not inline: the word after the length is an index into
        // node.kept, whose block holds the bytes.
        if (isLargeData(value)) {
            value.node = loadWord(at + 4);
            value.payload = node.kept[value.node].bytes;
        }
        break;
    case DescKind::HostString:
        // The stored count is in UTF-16 units; `size` is kept in bytes.
        value.size = 2 * loadWord(at);
        value.payload = at + 4;
        break;
    case DescKind::Object:
        value.classKey = loadWord(at);
        value.node = loadWord(at + 4);
        break;
    case DescKind::List:
        value.node = loadWord(at);
        break;
    }
    return entryEnd(node, offset);
}

uint32_t DescriptorStore::create(bool isList)
{
    // A negative makeBudget_ means unlimited (clear sets -1), and a positive one counts down. A
    // zero budget, or an identifier counter that has wrapped to 0, refuses, so 0 is never a valid
    // reference.
    if (makeBudget_ == 0 || nextId_ == 0)
        return 0;
    uint32_t slot = 0;
    try {
        // Every container gets its room reserved before anything changes, so a bad_alloc leaves
        // the store as it was, and the push_back after the try block cannot throw.
        roomFor(slots_, slots_.size() + 1);
        if (freeSlots_.empty()) {
            // Room for every slot on the free list, so that freeing never allocates.
            roomFor(freeSlots_, slotCount_ + 1);
            // A new chunk starts at slot 0, kChunk, 2*kChunk and so on. Chunks are never moved, so
            // a node's address stays fixed.
            if (slotCount_ % kChunk == 0) {
                roomFor(chunks_, chunks_.size() + 1);
                chunks_.emplace_back(new DescNode[kChunk]);
            }
            slot = slotCount_++;
        } else {
            slot = freeSlots_.back();
            freeSlots_.pop_back();
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Each create appends exactly one slots_ entry and takes exactly one identifier, so identifier
    // nextId_ maps to index nextId_ - firstId_.
    slots_.push_back(slot);
    DescNode& node = this->node(slot);
    node.isList = isList;
    node.owner = 0;
    node.count = 0;
    node.nested = 0;
    node.keyBits = 0;
    node.markIndex = 0;
    node.markOffset = 0;
    ++(isList ? lists_ : descriptors_);
    if (makeBudget_ > 0)
        --makeBudget_;
    // Identifiers only increase and are never handed out twice.
    return nextId_++;
}

// Frees one node's own storage and its slot; its nested nodes are the caller's.
void DescriptorStore::release(uint32_t ref)
{
    // The slot entry is marked kNoSlot, so find rejects this identifier from now on, even after
    // its slot is reused.
    uint32_t& slot = slots_[ref - firstId_];
    DescNode& node = this->node(slot);
    --(node.isList ? lists_ : descriptors_);
    // Swapping with an empty vector gives the memory back, which clear() would keep as capacity.
    std::vector<char>().swap(node.bytes);
    std::vector<KeptBlock>().swap(node.kept);
    // This cannot allocate, because create reserved room for every slot on the free list.
    freeSlots_.push_back(slot);
    slot = kNoSlot;
    // With nothing left, the identifiers handed out so far need no slots.
    if (descriptors_ + lists_ == 0) {
        // Once no node is left, the identifier mapping restarts empty, and later identifiers map
        // from nextId_ onward.
        slots_.clear();
        firstId_ = nextId_;
    }
}

void DescriptorStore::destroy(uint32_t ref)
{
    if (!find(ref))
        return;
    // Down to a node's next nested node, and back up through the owners once none is left: no
    // entry is looked at twice, and nothing is allocated.
    find(ref)->markOffset = 0;
    uint32_t current = ref;
    while (current) {
        DescNode* node = find(current);
        uint32_t child = 0;
        // node->nested counts the nested entries not yet passed. It drops as each one is passed,
        // so the scan stops after the last nested entry without reading the rest of the bytes.
        // markOffset holds each node's position between visits.
        while (!child && node->nested > 0) {
            const bool nested = isNested(kindAt(*node, node->markOffset));
            node->markOffset = entryEnd(*node, node->markOffset);
            if (nested) {
                // A nested entry ends with the node's identifier.
                --node->nested;
                const uint32_t id = loadWord(&node->bytes[node->markOffset - 4]);
                // An identifier that does not resolve is passed over rather than followed.
                if (find(id))
                    child = id;
            }
        }
        if (child) {
            find(child)->markOffset = 0;
            current = child;
            continue;
        }
        // The walk stops at `ref` rather than climbing to its owner. A node dropped by put still
        // names its old holder as owner, and climbing would go past the tree being destroyed.
        const uint32_t up = current == ref ? 0 : node->owner;
        // A node is released only after all its nested nodes are gone, so the tree is freed
        // bottom-up. The owner is read before the release.
        release(current);
        current = up;
    }
}

const DescNode* DescriptorStore::find(uint32_t ref) const
{
    // Identifiers below firstId_ (cleared away), past the end of slots_, or already released all
    // give null.
    if (ref < firstId_ || ref - firstId_ >= slots_.size() || slots_[ref - firstId_] == kNoSlot)
        return nullptr;
    return &node(slots_[ref - firstId_]);
}

DescNode* DescriptorStore::find(uint32_t ref)
{
    return const_cast<DescNode*>(static_cast<const DescriptorStore*>(this)->find(ref));
}

const DescNode* DescriptorStore::findDescriptor(uint32_t ref) const
{
    const DescNode* node = find(ref);
    return node && !node->isList ? node : nullptr;
}

const DescNode* DescriptorStore::findList(uint32_t ref) const
{
    const DescNode* node = find(ref);
    return node && node->isList ? node : nullptr;
}

// True when `holder` is `node` or holds it at some depth.
bool DescriptorStore::holds(uint32_t holder, uint32_t node) const
{
    // Climbs the owner chain from `node`. put uses this to refuse a cycle: putting A into B when B
    // already sits somewhere inside A.
    for (const DescNode* n = find(node); n; n = find(node = n->owner))
        if (node == holder)
            return true;
    return false;
}

namespace {

// The bytes of an entry before its payload: at most a key, the kind and two words.
struct EntryHead {
    // Sixteen bytes cover the largest head: a 4-byte key, the kind byte and two 4-byte words, 13
    // bytes in all.
    char bytes[16];
    size_t size = 0;

    void u8(uint8_t value) { bytes[size++] = char(value); }
    void u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[size++] = char(uint8_t(value >> (8 * i)));
    }
};

}  // namespace

// The offset of the entry under `key` in a descriptor's bytes, or the end of them.
static size_t entryOf(const DescNode& node, DescriptorKey key)
{
    // keyBits works as a filter. A clear bit proves the key absent and skips the scan. A set bit
    // may belong to another key, so the scan can still reach the end without a match.
    if (!(node.keyBits & keyBit(key)))
        return node.bytes.size();
    size_t at = 0;
    // The first word of each descriptor entry is its key.
    while (at < node.bytes.size() && loadWord(&node.bytes[at]) != key)
        at = entryEnd(node, at);
    return at;
}

static void storeWord(char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char(uint8_t(value >> (8 * i)));
}

// Works in phases. It checks the arguments, encodes the head, then makes every allocation. Only
// after that does it change the node, and it destroys a replaced nested node last. A failure
// before the change leaves the node as it was.
SuiteResult DescriptorStore::put(uint32_t holder, bool holderIsList, DescriptorKey key, DescValue value)
{
    DescNode* target = find(holder);
    if (!target || target->isList != holderIsList)
        return kDescBadParameter;
    const bool nested = isNested(value.kind);
    if (nested) {
        const DescNode* child = find(value.node);
        // The node being put must exist and match the kind, must not already belong to another
        // holder, and must not hold the target, which would close a cycle.
        if (!child || child->isList != (value.kind == DescKind::List) || child->owner != 0 ||
            holds(value.node, holder))
            return kDescBadParameter;
    }
    const bool large = isLargeData(value);
    EntryHead head;
    if (!holderIsList)
        head.u32(key);
    head.u8(uint8_t(value.kind));
    size_t payload = 0;
    switch (value.kind) {
    case DescKind::Integer:
        head.u32(uint32_t(value.integer));
        break;
    case DescKind::Float: {
        uint64_t bits;
        std::memcpy(&bits, &value.number, sizeof bits);
        head.u32(uint32_t(bits));
        head.u32(uint32_t(bits >> 32));
        break;
    }
    case DescKind::Boolean:
        head.u8(uint8_t(value.integer));
        break;
    case DescKind::String:
    case DescKind::Data:
        head.u32(value.size);
        if (large)
            head.u32(uint32_t(target->kept.size()));
        else
            payload = value.size;
        break;
    case DescKind::HostString:
        // The stored count is UTF-16 units, half the byte size.
        head.u32(value.size / 2);
        payload = value.size;
        break;
    case DescKind::Object:
        head.u32(value.classKey);
        head.u32(value.node);
        break;
    case DescKind::List:
        head.u32(value.node);
        break;
    }
    // Lists always append. A descriptor replaces the entry under the same key at its old position,
    // so key order is kept.
    const size_t same = holderIsList ? target->bytes.size() : entryOf(*target, key);
    const bool replacing = same < target->bytes.size();
    const size_t sameEnd = replacing ? entryEnd(*target, same) : same;
    try {
        KeptBlock block;
        if (large) {
            // The bytes are copied into a shared block with an array deleter, so copies of the
            // node can share the block.
            std::shared_ptr<char> copy(new char[value.size], std::default_delete<char[]>());
            adviseHugePages(copy.get(), value.size);
            std::memcpy(copy.get(), value.payload, value.size);
            block.bytes = copy.get();
            block.keeper = std::move(copy);
        }
        // Capacity for the final size is reserved here, so the erase and inserts below do not
        // reallocate.
        roomFor(target->bytes, target->bytes.size() - (sameEnd - same) + head.size + payload, 128);
        if (large)
            target->kept.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
        return kDescOutOfMemory;
    }
    // From here on nothing allocates.
    uint32_t released = 0;
    if (replacing) {
        DescEntry old;
        readEntry(*target, same, old);
        if (isNested(old.value.kind)) {
            released = old.value.node;
            --target->nested;
        } else if (isLargeData(old.value)) {
            // The old block is emptied but its place in kept stays, so the indices stored in other
            // entries remain valid.
            target->kept[old.value.node] = KeptBlock();
        }
        target->bytes.erase(target->bytes.begin() + ptrdiff_t(same),
                            target->bytes.begin() + ptrdiff_t(sameEnd));
    } else {
        // Count and key bits change only for a new entry; a replacement keeps both.
        ++target->count;
        if (!holderIsList)
            target->keyBits |= keyBit(key);
    }
    auto at =
        target->bytes.insert(target->bytes.begin() + ptrdiff_t(same), head.bytes, head.bytes + head.size);
    if (payload)
        target->bytes.insert(at + ptrdiff_t(head.size), value.payload, value.payload + payload);
    if (nested) {
        ++target->nested;
        // Only now does the nested node belong to the holder; until the entry was in place it
        // stayed free-standing.
        find(value.node)->owner = holder;
    }
    if (released)
        destroy(released);
    return 0;
}

bool DescriptorStore::get(uint32_t descriptor, DescriptorKey key, DescValue& value) const
{
    const DescNode* node = findDescriptor(descriptor);
    if (!node)
        return false;
    const size_t at = entryOf(*node, key);
    if (at == node->bytes.size())
        return false;
    DescEntry entry;
    readEntry(*node, at, entry);
    value = entry.value;
    return true;
}

bool DescriptorStore::element(uint32_t list, uint32_t index, DescValue& value) const
{
    const DescNode* node = findList(list);
    if (!node || index >= node->count)
        return false;
    // markIndex and markOffset cache a cursor, so reading elements in order costs one step per
    // call. Asking for an earlier index rewinds to the start: index 2 after index 5 walks two
    // entries from 0.
    if (node->markIndex > index) {
        node->markIndex = 0;
        node->markOffset = 0;
    }
    for (; node->markIndex < index; ++node->markIndex)
        node->markOffset = entryEnd(*node, node->markOffset);
    DescEntry entry;
    readEntry(*node, node->markOffset, entry);
    value = entry.value;
    return true;
}

std::vector<DescEntry> DescriptorStore::entries(uint32_t ref) const
{
    std::vector<DescEntry> result;
    const DescNode* node = find(ref);
    if (!node)
        return result;
    // `count` entries are decoded in sequence, each starting where the previous one ended.
    result.resize(node->count);
    size_t at = 0;
    for (DescEntry& entry : result)
        at = readEntry(*node, at, entry);
    return result;
}

uint32_t DescriptorStore::copy(uint32_t ref)
{
    return copyAt(ref, 0);
}

uint32_t DescriptorStore::copyAt(uint32_t ref, int depth)
{
    if (!find(ref) || depth > kMaxDescriptorDepth)
        return 0;
    // The copy is a new free-standing node with the same bytes. Large blocks are shared, not
    // duplicated.
    uint32_t id = create(find(ref)->isList);
    if (!id)
        return 0;
    try {
        const DescNode& source = *find(ref);
        DescNode& made = *find(id);
        made.bytes = source.bytes;
        made.kept = source.kept;  // large blocks are shared, never written
        made.count = source.count;
        made.nested = source.nested;
        made.keyBits = source.keyBits;
    } catch (const std::bad_alloc&) {
        destroy(id);
        return 0;
    }
    if (find(id)->nested == 0)
        return id;
    // The nested nodes are none until each has its copy.
    DescNode& made = *find(id);
    // Every nested identifier in the copy is zeroed first. A failed child copy then makes
    // destroy(id) pass over those entries instead of reaching the source's nested nodes.
    for (size_t at = 0; at < made.bytes.size();) {
        const bool nested = isNested(kindAt(made, at));
        at = entryEnd(made, at);
        if (nested)
            storeWord(&made.bytes[at - 4], 0);
    }
    for (size_t at = 0; at < find(id)->bytes.size();) {
        const bool nested = isNested(kindAt(*find(id), at));
        at = entryEnd(*find(id), at);
        if (!nested)
            continue;
        // Each nested node is copied one level deeper. Past kMaxDescriptorDepth, or on a failed
        // create, this returns 0 and the partial copy is destroyed.
        const uint32_t child = copyAt(loadWord(&find(ref)->bytes[at - 4]), depth + 1);
        if (!child) {
            destroy(id);
            return 0;
        }
        storeWord(&find(id)->bytes[at - 4], child);
        // The child copy now belongs to the copied holder, so it goes with it on destroy.
        find(child)->owner = id;
    }
    return id;
}

void DescriptorStore::clear()
{
    // Drops every node at once, without walking trees. Setting firstId_ to nextId_ makes every old
    // identifier fail find, and the make budget returns to unlimited.
    chunks_.clear();
    slotCount_ = 0;
    slots_.clear();
    freeSlots_.clear();
    firstId_ = nextId_;
    descriptors_ = 0;
    lists_ = 0;
    makeBudget_ = -1;
}

// The suite operations. No exception may reach the module through a suite entry.

static DescriptorStore& store()
{
    return DescriptorStore::instance();
}

template <class Operation>
static SuiteResult guarded(Operation operation)
{
    // bad_alloc becomes out of memory; any other exception becomes a bad parameter.
    try {
        return operation();
    } catch (const std::bad_alloc&) {
        return kDescOutOfMemory;
    } catch (...) {
        return kDescBadParameter;
    }
}

static SuiteResult makeNode(bool isList, uint32_t* out)
{
    if (!out)
        return kDescBadParameter;
    *out = store().create(isList);
    // create returns 0 both for a spent budget and for an allocation failure, and both are
    // reported as out of memory.
    return *out ? 0 : kDescOutOfMemory;
}

static SuiteResult freeNode(bool isList, uint32_t ref)
{
    const DescNode* node = store().find(ref);
    // A node put into another belongs to its holder and goes with it.
    if (!node || node->isList != isList || node->owner != 0)
        return kDescBadParameter;
    store().destroy(ref);
    return 0;
}

static SuiteResult putValue(uint32_t holder, bool holderIsList, DescriptorKey key, DescKind kind,
                            DescValue value = DescValue())
{
    value.kind = kind;
    return guarded([&] { return store().put(holder, holderIsList, key, value); });
}

// The value under `key` when the descriptor exists and holds one of `kind`.
static SuiteResult lookUp(DescriptorRef descriptor, DescriptorKey key, DescKind kind, DescValue* value)
{
    // A missing descriptor or a value of another kind is a bad parameter; only an absent key is
    // reported as missing.
    if (!store().findDescriptor(descriptor))
        return kDescBadParameter;
    if (!store().get(descriptor, key, *value))
        return kDescKeyMissing;
    return value->kind == kind ? 0 : kDescBadParameter;
}

// Hands out a free-standing copy of a nested node; 0 in `out` when there is none.
static SuiteResult handOutCopy(SuiteResult found, const DescValue* value, DescriptorKey* classKey,
                               uint32_t* out)
{
    *out = 0;
    // An earlier failure passes through unchanged, with `out` already zeroed.
    if (found != 0)
        return found;
    // The caller gets its own free-standing copy, which it must free; the stored node stays with
    // its holder.
    uint32_t copy = store().copy(value->node);
    if (!copy)
        return kDescOutOfMemory;
    if (classKey)
        *classKey = value->classKey;
    *out = copy;
    return 0;
}

static SuiteResult descMake(DescriptorRef* descriptor)
{
    return makeNode(false, descriptor);
}

static SuiteResult descFree(DescriptorRef descriptor)
{
    return freeNode(false, descriptor);
}

static SuiteResult descHasKey(DescriptorRef descriptor, DescriptorKey key, uint8_t* present)
{
    if (!present || !store().findDescriptor(descriptor))
        return kDescBadParameter;
    DescValue value;
    *present = store().get(descriptor, key, value) ? 1 : 0;
    return 0;
}

static SuiteResult descPutInteger(DescriptorRef descriptor, DescriptorKey key, int32_t value)
{
    DescValue v;
    v.integer = value;
    return putValue(descriptor, false, key, DescKind::Integer, v);
}

static SuiteResult descPutFloat(DescriptorRef descriptor, DescriptorKey key, double value)
{
    DescValue v;
    v.number = value;
    return putValue(descriptor, false, key, DescKind::Float, v);
}

static SuiteResult descPutString(DescriptorRef descriptor, DescriptorKey key, const char* text)
{
    if (!text)
        return kDescBadParameter;
    const size_t length = std::strlen(text);
    // The length field is 32 bits, so longer text is refused.
    if (length > UINT32_MAX)
        return kDescBadParameter;
    DescValue v;
    v.payload = text;
    v.size = uint32_t(length);
    return putValue(descriptor, false, key, DescKind::String, v);
}

static SuiteResult descPutBoolean(DescriptorRef descriptor, DescriptorKey key, uint8_t value)
{
    DescValue v;
    // Any non-zero input is stored as 1.
    v.integer = value ? 1 : 0;
    return putValue(descriptor, false, key, DescKind::Boolean, v);
}

static SuiteResult descPutList(DescriptorRef descriptor, DescriptorKey key, ListRef list)
{
    DescValue v;
    v.node = list;
    return putValue(descriptor, false, key, DescKind::List, v);
}

static SuiteResult descPutObject(DescriptorRef descriptor, DescriptorKey key, DescriptorKey classKey,
                                 DescriptorRef object)
{
    DescValue v;
    v.classKey = classKey;
    v.node = object;
    return putValue(descriptor, false, key, DescKind::Object, v);
}

static SuiteResult descGetInteger(DescriptorRef descriptor, DescriptorKey key, int32_t* value)
{
    DescValue found;
    SuiteResult result = value ? lookUp(descriptor, key, DescKind::Integer, &found) : kDescBadParameter;
    if (result == 0)
        *value = found.integer;
    return result;
}

static SuiteResult descGetFloat(DescriptorRef descriptor, DescriptorKey key, double* value)
{
    DescValue found;
    SuiteResult result = value ? lookUp(descriptor, key, DescKind::Float, &found) : kDescBadParameter;
    if (result == 0)
        *value = found.number;
    return result;
}

static SuiteResult descGetString(DescriptorRef descriptor, DescriptorKey key, char* buffer, int32_t capacity)
{
    DescValue found;
    if (!buffer || capacity <= 0)
        return kDescBadParameter;
    SuiteResult result = lookUp(descriptor, key, DescKind::String, &found);
    if (result == 0) {
        // Always terminated: text longer than the buffer is cut.
        size_t n = std::min(size_t(found.size), size_t(capacity) - 1);
        std::memcpy(buffer, found.payload, n);
        buffer[n] = '\0';
    }
    return result;
}

static SuiteResult descGetBoolean(DescriptorRef descriptor, DescriptorKey key, uint8_t* value)
{
    DescValue found;
    SuiteResult result = value ? lookUp(descriptor, key, DescKind::Boolean, &found) : kDescBadParameter;
    if (result == 0)
        *value = uint8_t(found.integer);
    return result;
}

static SuiteResult descGetList(DescriptorRef descriptor, DescriptorKey key, ListRef* list)
{
    if (!list)
        return kDescBadParameter;
    DescValue found;
    SuiteResult result = lookUp(descriptor, key, DescKind::List, &found);
    return handOutCopy(result, &found, nullptr, list);
}

static SuiteResult descGetObject(DescriptorRef descriptor, DescriptorKey key, DescriptorKey* classKey,
                                 DescriptorRef* object)
{
    if (!object)
        return kDescBadParameter;
    DescValue found;
    SuiteResult result = lookUp(descriptor, key, DescKind::Object, &found);
    return handOutCopy(result, &found, classKey, object);
}

static SuiteResult descToHandle(DescriptorRef descriptor, HostHandle* handle)
{
    if (!handle)
        return kDescBadParameter;
    return guarded([&]() -> SuiteResult {
        // Counted first, then written once, straight into the handle.
        size_t size = 0;
        // Handle sizes are int32, so a larger tree is refused before anything is made.
        if (!flattenedSize(descriptor, size) || size > size_t(INT32_MAX))
            return kDescBadParameter;
        HandleStore& handles = HandleStore::instance();
        HostHandle made = handles.createUnfilled(int32_t(size));
        if (!made)
            return kDescOutOfMemory;
        // The large data blocks move into the handle: the descriptor keeps them there from now on.
        uint8_t* contents = static_cast<uint8_t*>(handles.lock(made));
        writeFlattened(descriptor, contents, handles.keeper(made));
        handles.unlock(made);
        *handle = made;
        return 0;
    });
}

static SuiteResult descFromHandle(HostHandle handle, DescriptorRef* descriptor)
{
    if (!descriptor)
        return kDescBadParameter;
    HandleStore& handles = HandleStore::instance();
    if (!handles.contains(handle))
        return kDescNoHandle;
    return guarded([&] {
        return parseDescriptor(handles.bytes(handle), size_t(handles.size(handle)), descriptor,
                               handles.keeper(handle));
    });
}

// Host strings go in as copies of their text and come out as new strings the caller releases.
static SuiteResult descPutHostString(DescriptorRef descriptor, DescriptorKey key, HostString text)
{
    const std::u16string* found = HostStringStore::instance().find(text);
    if (!found)
        return kDescBadParameter;
    // The byte size, twice the unit count, must fit the 32-bit size.
    if (found->size() > UINT32_MAX / 2)
        return kDescBadParameter;
    return guarded([&] {
        // Units are stored low byte first: u"A" becomes the bytes 'A', 0.
        std::string units(found->size() * 2, '\0');
        for (size_t i = 0; i < found->size(); ++i) {
            units[2 * i] = char(uint8_t((*found)[i]));
            units[2 * i + 1] = char(uint8_t((*found)[i] >> 8));
        }
        DescValue v;
        v.payload = units.data();
        v.size = uint32_t(units.size());
        return putValue(descriptor, false, key, DescKind::HostString, v);
    });
}

static SuiteResult descGetHostString(DescriptorRef descriptor, DescriptorKey key, HostString* text)
{
    DescValue found;
    SuiteResult result = text ? lookUp(descriptor, key, DescKind::HostString, &found) : kDescBadParameter;
    if (result != 0)
        return result;
    return guarded([&]() -> SuiteResult {
        // A new host string is made for each call.
        HostString made = HostStringStore::instance().create(found.wide());
        if (!made)
            return kDescOutOfMemory;
        *text = made;
        return 0;
    });
}

static SuiteResult descPutData(DescriptorRef descriptor, DescriptorKey key, int32_t length, const void* bytes)
{
    // A length of zero is accepted with null bytes, and the payload then points at an empty
    // literal rather than null.
    if (length < 0 || (length > 0 && !bytes))
        return kDescBadParameter;
    DescValue v;
    v.payload = length > 0 ? static_cast<const char*>(bytes) : "";
    v.size = uint32_t(length);
    return putValue(descriptor, false, key, DescKind::Data, v);
}

static SuiteResult descGetDataLength(DescriptorRef descriptor, DescriptorKey key, int32_t* length)
{
    DescValue found;
    SuiteResult result = length ? lookUp(descriptor, key, DescKind::Data, &found) : kDescBadParameter;
    if (result == 0)
        *length = int32_t(valueSize(found));
    return result;
}

static SuiteResult descGetData(DescriptorRef descriptor, DescriptorKey key, void* buffer)
{
    DescValue found;
    SuiteResult result = buffer ? lookUp(descriptor, key, DescKind::Data, &found) : kDescBadParameter;
    // The copy is skipped for empty data. Otherwise the buffer must hold the length that
    // descGetDataLength reports.
    if (result == 0 && valueSize(found) > 0)
        std::memcpy(buffer, valueBytes(found), valueSize(found));
    return result;
}

static SuiteResult listMake(ListRef* list)
{
    return makeNode(true, list);
}

static SuiteResult listFree(ListRef list)
{
    return freeNode(true, list);
}

static SuiteResult listCount(ListRef list, uint32_t* count)
{
    const DescNode* node = store().findList(list);
    if (!node || !count)
        return kDescBadParameter;
    *count = node->count;
    return 0;
}

static SuiteResult listPutFloat(ListRef list, double value)
{
    DescValue v;
    v.number = value;
    return putValue(list, true, 0, DescKind::Float, v);
}

static SuiteResult listPutObject(ListRef list, DescriptorKey classKey, DescriptorRef object)
{
    DescValue v;
    v.classKey = classKey;
    v.node = object;
    return putValue(list, true, 0, DescKind::Object, v);
}

// The element at `index` when the list exists and holds one of `kind` there.
static SuiteResult element(ListRef list, uint32_t index, DescKind kind, DescValue* value)
{
    const DescNode* node = store().findList(list);
    if (!node)
        return kDescBadParameter;
    // An index at or past the count is reported as a missing key.
    if (!store().element(list, index, *value))
        return kDescKeyMissing;
    return value->kind == kind ? 0 : kDescBadParameter;
}

static SuiteResult listGetFloat(ListRef list, uint32_t index, double* value)
{
    DescValue found;
    SuiteResult result = value ? element(list, index, DescKind::Float, &found) : kDescBadParameter;
    if (result == 0)
        *value = found.number;
    return result;
}

static SuiteResult listGetObject(ListRef list, uint32_t index, DescriptorKey* classKey, DescriptorRef* object)
{
    if (!object)
        return kDescBadParameter;
    DescValue found;
    SuiteResult result = element(list, index, DescKind::Object, &found);
    // A class preset by the caller must be the element's own, as the host requires; 0 takes any.
    if (result == 0 && classKey && *classKey != 0 && *classKey != found.classKey)
        result = kDescBadParameter;
    return handOutCopy(result, &found, classKey, object);
}

const HostDescriptorSuite* hostDescriptorSuite()
{
    // The table is built once, on the first call. s{} leaves any member not assigned here null.
    static const HostDescriptorSuite suite = [] {
        HostDescriptorSuite s{};
        s.make = descMake;
        s.free = descFree;
        s.hasKey = descHasKey;
        s.putInteger = descPutInteger;
        s.putFloat = descPutFloat;
        s.putString = descPutString;
        s.putBoolean = descPutBoolean;
        s.putList = descPutList;
        s.putObject = descPutObject;
        s.getInteger = descGetInteger;
        s.getFloat = descGetFloat;
        s.getString = descGetString;
        s.getBoolean = descGetBoolean;
        s.getList = descGetList;
        s.getObject = descGetObject;
        s.toHandle = descToHandle;
        s.fromHandle = descFromHandle;
        s.putHostString = descPutHostString;
        s.getHostString = descGetHostString;
        s.putData = descPutData;
        s.getDataLength = descGetDataLength;
        s.getData = descGetData;
        return s;
    }();
    return &suite;
}

const HostListSuite* hostListSuite()
{
    static const HostListSuite suite = [] {
        HostListSuite s{};
        s.make = listMake;
        s.free = listFree;
        s.count = listCount;
        s.putFloat = listPutFloat;
        s.putObject = listPutObject;
        s.getFloat = listGetFloat;
        s.getObject = listGetObject;
        return s;
    }();
    return &suite;
}
