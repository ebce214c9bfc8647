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

uint32_t DescriptorStore::create(bool isList)
{
    if (makeBudget_ == 0 || nextId_ == 0)
        return 0;
    try {
        DescNode node;
        node.isList = isList;
        nodes_.emplace(nextId_, std::move(node));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (makeBudget_ > 0)
        --makeBudget_;
    return nextId_++;
}

void DescriptorStore::destroy(uint32_t ref)
{
    // Iterative, so that a deep tree cannot exhaust the stack.
    std::vector<uint32_t> pending{ref};
    while (!pending.empty()) {
        uint32_t id = pending.back();
        pending.pop_back();
        auto it = nodes_.find(id);
        if (it == nodes_.end())
            continue;
        for (const DescEntry& entry : it->second.entries)
            if (entry.value.kind == DescKind::List || entry.value.kind == DescKind::Object)
                pending.push_back(entry.value.node);
        nodes_.erase(it);
    }
}

const DescNode* DescriptorStore::find(uint32_t ref) const
{
    auto it = nodes_.find(ref);
    return it == nodes_.end() ? nullptr : &it->second;
}

DescNode* DescriptorStore::find(uint32_t ref)
{
    auto it = nodes_.find(ref);
    return it == nodes_.end() ? nullptr : &it->second;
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

SuiteResult DescriptorStore::put(uint32_t holder, bool holderIsList, DescriptorKey key, DescValue value)
{
    DescNode* target = find(holder);
    if (!target || target->isList != holderIsList)
        return kDescBadParameter;
    bool nested = value.kind == DescKind::List || value.kind == DescKind::Object;
    if (nested) {
        const DescNode* child = find(value.node);
        if (!child || child->isList != (value.kind == DescKind::List) || child->owner != 0 ||
            holds(value.node, holder))
            return kDescBadParameter;
    }
    uint32_t released = 0;
    uint32_t child = nested ? value.node : 0;
    try {
        auto same = target->entries.end();
        if (!holderIsList)
            same = std::find_if(target->entries.begin(), target->entries.end(),
                                [key](const DescEntry& e) { return e.key == key; });
        if (same == target->entries.end()) {
            target->entries.push_back(DescEntry{holderIsList ? 0 : key, std::move(value)});
        } else {
            if (same->value.kind == DescKind::List || same->value.kind == DescKind::Object)
                released = same->value.node;
            same->value = std::move(value);
        }
    } catch (const std::bad_alloc&) {
        return kDescOutOfMemory;
    }
    if (child)
        find(child)->owner = holder;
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
    const DescNode* source = find(ref);
    if (!source || depth > kMaxDescriptorDepth)
        return 0;
    uint32_t id = create(source->isList);
    if (!id)
        return 0;
    for (size_t i = 0; i < find(ref)->entries.size(); ++i) {
        DescEntry entry = find(ref)->entries[i];
        uint32_t child = 0;
        if (entry.value.kind == DescKind::List || entry.value.kind == DescKind::Object) {
            child = copyAt(entry.value.node, depth + 1);
            if (!child) {
                destroy(id);
                return 0;
            }
            entry.value.node = child;
            find(child)->owner = id;
        }
        try {
            find(id)->entries.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            destroy(child);
            destroy(id);
            return 0;
        }
    }
    return id;
}

size_t DescriptorStore::liveDescriptors() const
{
    return size_t(std::count_if(nodes_.begin(), nodes_.end(), [](const auto& n) { return !n.second.isList; }));
}

size_t DescriptorStore::liveLists() const
{
    return size_t(std::count_if(nodes_.begin(), nodes_.end(), [](const auto& n) { return n.second.isList; }));
}

void DescriptorStore::clear()
{
    nodes_.clear();
    makeBudget_ = -1;
}

void assignBytes(std::string& target, const char* bytes, size_t length)
{
    target.clear();
    target.reserve(length);
    adviseHugePages(&target[0], length);
    target.assign(bytes, length);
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
    return guarded([&] { return store().put(holder, holderIsList, key, std::move(value)); });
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
static SuiteResult handOutCopy(SuiteResult found, const DescValue* value, DescriptorKey* classKey, uint32_t* out)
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
    return putValue(descriptor, false, key, DescKind::Integer, std::move(v));
}

static SuiteResult descPutFloat(DescriptorRef descriptor, DescriptorKey key, double value)
{
    DescValue v;
    v.number = value;
    return putValue(descriptor, false, key, DescKind::Float, std::move(v));
}

static SuiteResult descPutString(DescriptorRef descriptor, DescriptorKey key, const char* text)
{
    if (!text)
        return kDescBadParameter;
    return guarded([&] {
        DescValue v;
        v.bytes = text;
        return putValue(descriptor, false, key, DescKind::String, std::move(v));
    });
}

static SuiteResult descPutBoolean(DescriptorRef descriptor, DescriptorKey key, uint8_t value)
{
    DescValue v;
    v.integer = value ? 1 : 0;
    return putValue(descriptor, false, key, DescKind::Boolean, std::move(v));
}

static SuiteResult descPutList(DescriptorRef descriptor, DescriptorKey key, ListRef list)
{
    DescValue v;
    v.node = list;
    return putValue(descriptor, false, key, DescKind::List, std::move(v));
}

static SuiteResult descPutObject(DescriptorRef descriptor, DescriptorKey key, DescriptorKey classKey,
                                 DescriptorRef object)
{
    DescValue v;
    v.classKey = classKey;
    v.node = object;
    return putValue(descriptor, false, key, DescKind::Object, std::move(v));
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
        size_t n = std::min(found->bytes.size(), size_t(capacity) - 1);
        std::memcpy(buffer, found->bytes.data(), n);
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
    const HandleStore& handles = HandleStore::instance();
    if (!handles.contains(handle))
        return kDescNoHandle;
    return guarded([&] { return parseDescriptor(handles.bytes(handle), size_t(handles.size(handle)), descriptor); });
}

// Host strings go in as copies of their text and come out as new strings the caller releases.
static SuiteResult descPutHostString(DescriptorRef descriptor, DescriptorKey key, HostString text)
{
    const std::u16string* found = HostStringStore::instance().find(text);
    if (!found)
        return kDescBadParameter;
    return guarded([&] {
        DescValue v;
        v.wide = *found;
        return putValue(descriptor, false, key, DescKind::HostString, std::move(v));
    });
}

static SuiteResult descGetHostString(DescriptorRef descriptor, DescriptorKey key, HostString* text)
{
    const DescValue* found = nullptr;
    SuiteResult result = text ? lookUp(descriptor, key, DescKind::HostString, &found) : kDescBadParameter;
    if (result != 0)
        return result;
    return guarded([&]() -> SuiteResult {
        HostString made = HostStringStore::instance().create(found->wide);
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
    return guarded([&] {
        DescValue v;
        assignBytes(v.bytes, static_cast<const char*>(bytes), size_t(length));
        return putValue(descriptor, false, key, DescKind::Data, std::move(v));
    });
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
    return putValue(list, true, 0, DescKind::Float, std::move(v));
}

static SuiteResult listPutObject(ListRef list, DescriptorKey classKey, DescriptorRef object)
{
    DescValue v;
    v.classKey = classKey;
    v.node = object;
    return putValue(list, true, 0, DescKind::Object, std::move(v));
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
