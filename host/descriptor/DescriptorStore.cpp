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
    static DescriptorStore store;
    return store;
}

std::u16string DescValue::wide() const
{
    std::u16string text(size / 2, u'\0');
    const auto* units = reinterpret_cast<const uint8_t*>(payload);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(units[2 * i] | units[2 * i + 1] << 8);
    return text;
}

// At least `count` places in `items`, growing by doubling.
template <class Items>
static void roomFor(Items& items, size_t count)
{
    if (items.capacity() < count)
        items.reserve(std::max(count, 2 * items.capacity()));
}

uint32_t DescriptorStore::create(bool isList)
{
    if (makeBudget_ == 0 || nextId_ == 0)
        return 0;
    uint32_t slot = 0;
    try {
        roomFor(slots_, slots_.size() + 1);
        if (freeSlots_.empty()) {
            // Room for every slot on the free list, so that freeing never allocates.
            roomFor(freeSlots_, nodes_.size() + 1);
            nodes_.emplace_back();
            slot = uint32_t(nodes_.size() - 1);
        } else {
            slot = freeSlots_.back();
            freeSlots_.pop_back();
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    slots_.push_back(slot);
    nodes_[slot].isList = isList;
    nodes_[slot].owner = 0;
    nodes_[slot].nested = 0;
    ++(isList ? lists_ : descriptors_);
    if (makeBudget_ > 0)
        --makeBudget_;
    return nextId_++;
}

// Frees one node's own storage and its slot; its nested nodes are the caller's.
void DescriptorStore::release(uint32_t ref)
{
    uint32_t& slot = slots_[ref - firstId_];
    DescNode& node = nodes_[slot];
    --(node.isList ? lists_ : descriptors_);
    std::vector<DescEntry>().swap(node.entries);
    std::vector<char>().swap(node.pool);
    std::vector<KeptBytes>().swap(node.kept);
    freeSlots_.push_back(slot);
    slot = kNoSlot;
    // With nothing left, the identifiers handed out so far need no slots.
    if (descriptors_ + lists_ == 0) {
        slots_.clear();
        firstId_ = nextId_;
    }
}

void DescriptorStore::destroy(uint32_t ref)
{
    if (!find(ref))
        return;
    // Down to a node's last nested node, and back up through the owners once none is left: no
    // entry is looked at twice, and nothing is allocated.
    uint32_t current = ref;
    while (current) {
        DescNode* node = find(current);
        uint32_t child = 0;
        while (!child && node->nested > 0) {
            const DescValue& last = node->entries.back().value;
            if (isNested(last)) {
                --node->nested;
                if (find(last.node))
                    child = last.node;
            }
            node->entries.pop_back();
        }
        if (child) {
            current = child;
            continue;
        }
        const uint32_t up = current == ref ? 0 : node->owner;
        release(current);
        current = up;
    }
}

const DescNode* DescriptorStore::find(uint32_t ref) const
{
    if (ref < firstId_ || ref - firstId_ >= slots_.size() || slots_[ref - firstId_] == kNoSlot)
        return nullptr;
    return &nodes_[slots_[ref - firstId_]];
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
    for (const DescNode* n = find(node); n; n = find(node = n->owner))
        if (node == holder)
            return true;
    return false;
}

static bool inPool(const DescValue& value)
{
    return value.size > 0 && (value.kind == DescKind::String || value.kind == DescKind::HostString ||
                              (value.kind == DescKind::Data && !isLargeData(value)));
}

// Makes room for `more` bytes in the node's pool. A pool that must grow is made anew from the
// payloads still in use, so what replaced values left behind goes with it.
static void reservePool(DescNode& node, size_t more)
{
    if (node.pool.capacity() - node.pool.size() >= more)
        return;
    size_t live = 0;
    for (const DescEntry& entry : node.entries)
        if (inPool(entry.value))
            live += entry.value.size;
    std::vector<char> fresh;
    fresh.reserve(std::max<size_t>(2 * (live + more), 64));
    for (DescEntry& entry : node.entries) {
        if (!inPool(entry.value))
            continue;
        const char* from = entry.value.payload;
        entry.value.payload = fresh.data() + fresh.size();
        fresh.insert(fresh.end(), from, from + entry.value.size);
    }
    node.pool.swap(fresh);
}

void DescriptorStore::storePayload(DescNode& node, DescValue& value)
{
    if (value.size == 0) {
        value.payload = "";
    } else if (isLargeData(value)) {
        std::shared_ptr<char> block(new char[value.size], std::default_delete<char[]>());
        adviseHugePages(block.get(), value.size);
        std::memcpy(block.get(), value.payload, value.size);
        node.kept.push_back(block);
        value.node = uint32_t(node.kept.size() - 1);
        value.payload = block.get();
    } else {
        reservePool(node, value.size);
        char* at = node.pool.data() + node.pool.size();
        node.pool.insert(node.pool.end(), value.payload, value.payload + value.size);
        value.payload = at;
    }
}

// Room for one more entry, growing by half: few nodes get many entries, and a node of a few
// keys is left little spare room.
static void growEntries(std::vector<DescEntry>& entries)
{
    if (entries.size() == entries.capacity())
        entries.reserve(std::max<size_t>(4, entries.size() + entries.size() / 2));
}

SuiteResult DescriptorStore::put(uint32_t holder, bool holderIsList, DescriptorKey key, DescValue value)
{
    DescNode* target = find(holder);
    if (!target || target->isList != holderIsList)
        return kDescBadParameter;
    const bool nested = isNested(value);
    if (nested) {
        const DescNode* child = find(value.node);
        if (!child || child->isList != (value.kind == DescKind::List) || child->owner != 0 ||
            holds(value.node, holder))
            return kDescBadParameter;
    } else {
        value.node = 0;
    }
    DescEntry* same = nullptr;
    if (!holderIsList)
        for (DescEntry& entry : target->entries)
            if (entry.key == key) {
                same = &entry;
                break;
            }
    try {
        if (!same)
            growEntries(target->entries);
        storePayload(*target, value);
    } catch (const std::bad_alloc&) {
        return kDescOutOfMemory;
    }
    uint32_t released = 0;
    if (!same) {
        target->entries.push_back(DescEntry{holderIsList ? 0 : key, value});
    } else {
        if (isNested(same->value)) {
            released = same->value.node;
            --target->nested;
        } else if (isLargeData(same->value)) {
            target->kept[same->value.node].reset();
        }
        same->value = value;
    }
    if (nested) {
        ++target->nested;
        find(value.node)->owner = holder;
    }
    if (released)
        destroy(released);
    return 0;
}

const DescValue* DescriptorStore::get(uint32_t descriptor, DescriptorKey key) const
{
    const DescNode* node = findDescriptor(descriptor);
    if (!node)
        return nullptr;
    for (const DescEntry& entry : node->entries)
        if (entry.key == key)
            return &entry.value;
    return nullptr;
}

uint32_t DescriptorStore::copy(uint32_t ref)
{
    return copyAt(ref, 0);
}

uint32_t DescriptorStore::copyAt(uint32_t ref, int depth)
{
    if (!find(ref) || depth > kMaxDescriptorDepth)
        return 0;
    uint32_t id = create(find(ref)->isList);
    if (!id)
        return 0;
    try {
        const DescNode& source = *find(ref);
        DescNode& made = *find(id);
        made.pool = source.pool;
        made.kept = source.kept;  // large blocks are shared, never written
        made.entries = source.entries;
        made.nested = source.nested;
        for (DescEntry& entry : made.entries) {
            if (inPool(entry.value))
                entry.value.payload = made.pool.data() + (entry.value.payload - source.pool.data());
            else if (isNested(entry.value))
                entry.value.node = 0;  // until its own copy is made
        }
    } catch (const std::bad_alloc&) {
        destroy(id);
        return 0;
    }
    for (size_t i = 0; i < find(id)->entries.size(); ++i) {
        const DescValue& original = find(ref)->entries[i].value;
        if (!isNested(original))
            continue;
        uint32_t child = copyAt(original.node, depth + 1);
        if (!child) {
            destroy(id);
            return 0;
        }
        find(id)->entries[i].value.node = child;
        find(child)->owner = id;
    }
    return id;
}

void DescriptorStore::clear()
{
    nodes_.clear();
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
static SuiteResult lookUp(DescriptorRef descriptor, DescriptorKey key, DescKind kind, const DescValue** value)
{
    if (!store().findDescriptor(descriptor))
        return kDescBadParameter;
    *value = store().get(descriptor, key);
    if (!*value)
        return kDescKeyMissing;
    return (*value)->kind == kind ? 0 : kDescBadParameter;
}

// Hands out a free-standing copy of a nested node; 0 in `out` when there is none.
static SuiteResult handOutCopy(SuiteResult found, const DescValue* value, DescriptorKey* classKey,
                               uint32_t* out)
{
    *out = 0;
    if (found != 0)
        return found;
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
    *present = store().get(descriptor, key) ? 1 : 0;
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
    const DescValue* found = nullptr;
    SuiteResult result = value ? lookUp(descriptor, key, DescKind::Integer, &found) : kDescBadParameter;
    if (result == 0)
        *value = found->integer;
    return result;
}

static SuiteResult descGetFloat(DescriptorRef descriptor, DescriptorKey key, double* value)
{
    const DescValue* found = nullptr;
    SuiteResult result = value ? lookUp(descriptor, key, DescKind::Float, &found) : kDescBadParameter;
    if (result == 0)
        *value = found->number;
    return result;
}

static SuiteResult descGetString(DescriptorRef descriptor, DescriptorKey key, char* buffer, int32_t capacity)
{
    const DescValue* found = nullptr;
    if (!buffer || capacity <= 0)
        return kDescBadParameter;
    SuiteResult result = lookUp(descriptor, key, DescKind::String, &found);
    if (result == 0) {
        // Always terminated: text longer than the buffer is cut.
        size_t n = std::min(size_t(found->size), size_t(capacity) - 1);
        std::memcpy(buffer, found->payload, n);
        buffer[n] = '\0';
    }
    return result;
}

static SuiteResult descGetBoolean(DescriptorRef descriptor, DescriptorKey key, uint8_t* value)
{
    const DescValue* found = nullptr;
    SuiteResult result = value ? lookUp(descriptor, key, DescKind::Boolean, &found) : kDescBadParameter;
    if (result == 0)
        *value = uint8_t(found->integer);
    return result;
}

static SuiteResult descGetList(DescriptorRef descriptor, DescriptorKey key, ListRef* list)
{
    if (!list)
        return kDescBadParameter;
    const DescValue* found = nullptr;
    SuiteResult result = lookUp(descriptor, key, DescKind::List, &found);
    return handOutCopy(result, found, nullptr, list);
}

static SuiteResult descGetObject(DescriptorRef descriptor, DescriptorKey key, DescriptorKey* classKey,
                                 DescriptorRef* object)
{
    if (!object)
        return kDescBadParameter;
    const DescValue* found = nullptr;
    SuiteResult result = lookUp(descriptor, key, DescKind::Object, &found);
    return handOutCopy(result, found, classKey, object);
}

static SuiteResult descToHandle(DescriptorRef descriptor, HostHandle* handle)
{
    if (!handle)
        return kDescBadParameter;
    return guarded([&]() -> SuiteResult {
        // Counted first, then written once, straight into the handle.
        size_t size = 0;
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
    if (found->size() > UINT32_MAX / 2)
        return kDescBadParameter;
    return guarded([&] {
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
    const DescValue* found = nullptr;
    SuiteResult result = text ? lookUp(descriptor, key, DescKind::HostString, &found) : kDescBadParameter;
    if (result != 0)
        return result;
    return guarded([&]() -> SuiteResult {
        HostString made = HostStringStore::instance().create(found->wide());
        if (!made)
            return kDescOutOfMemory;
        *text = made;
        return 0;
    });
}

static SuiteResult descPutData(DescriptorRef descriptor, DescriptorKey key, int32_t length, const void* bytes)
{
    if (length < 0 || (length > 0 && !bytes))
        return kDescBadParameter;
    DescValue v;
    v.payload = length > 0 ? static_cast<const char*>(bytes) : "";
    v.size = uint32_t(length);
    return putValue(descriptor, false, key, DescKind::Data, v);
}

static SuiteResult descGetDataLength(DescriptorRef descriptor, DescriptorKey key, int32_t* length)
{
    const DescValue* found = nullptr;
    SuiteResult result = length ? lookUp(descriptor, key, DescKind::Data, &found) : kDescBadParameter;
    if (result == 0)
        *length = int32_t(valueSize(*found));
    return result;
}

static SuiteResult descGetData(DescriptorRef descriptor, DescriptorKey key, void* buffer)
{
    const DescValue* found = nullptr;
    SuiteResult result = buffer ? lookUp(descriptor, key, DescKind::Data, &found) : kDescBadParameter;
    if (result == 0 && valueSize(*found) > 0)
        std::memcpy(buffer, valueBytes(*found), valueSize(*found));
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
    *count = uint32_t(node->entries.size());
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
static SuiteResult element(ListRef list, uint32_t index, DescKind kind, const DescValue** value)
{
    const DescNode* node = store().findList(list);
    if (!node)
        return kDescBadParameter;
    if (index >= node->entries.size())
        return kDescKeyMissing;
    *value = &node->entries[index].value;
    return (*value)->kind == kind ? 0 : kDescBadParameter;
}

static SuiteResult listGetFloat(ListRef list, uint32_t index, double* value)
{
    const DescValue* found = nullptr;
    SuiteResult result = value ? element(list, index, DescKind::Float, &found) : kDescBadParameter;
    if (result == 0)
        *value = found->number;
    return result;
}

static SuiteResult listGetObject(ListRef list, uint32_t index, DescriptorKey* classKey, DescriptorRef* object)
{
    if (!object)
        return kDescBadParameter;
    const DescValue* found = nullptr;
    SuiteResult result = element(list, index, DescKind::Object, &found);
    // A class preset by the caller must be the element's own, as the host requires; 0 takes any.
    if (result == 0 && classKey && *classKey != 0 && *classKey != found->classKey)
        result = kDescBadParameter;
    return handOutCopy(result, found, classKey, object);
}

const HostDescriptorSuite* hostDescriptorSuite()
{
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
