#include "host/descriptor/DescriptorBytes.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

static const char kTag[4] = {'K', 'X', 'D', 'S'};
static const uint32_t kVersion = 1;

namespace {

// Large data move into the handle in pieces of this size.
constexpr size_t kMovePiece = 4 << 20;

// Hands the whole pages inside [bytes, bytes + length) back to the system; they read as zero
// afterwards, so this is only for bytes that are no longer needed.
static void releasePages(const char* bytes, size_t length)
{
#if defined(__linux__)
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(bytes) + length) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
#else
    (void)bytes;
    (void)length;
#endif
}

// Counts the bytes of the flattened form.
struct SizeSink {
    size_t size = 0;

    void payload(DescNode&, DescValue& value) { size += 4 + value.size; }
    void u8(uint8_t) { ++size; }
    void u32(uint32_t) { size += 4; }
    void raw(const void*, size_t length) { size += length; }
};

// Writes the flattened form into memory that holds the counted size. With a keeper (the owner of
// that memory), large Data values are then kept there instead of in their own blocks.
struct MemorySink {
    uint8_t* at;
    KeptBytes keeper;

    void payload(DescNode& node, DescValue& value)
    {
        u32(value.size);
        const char* written = reinterpret_cast<const char*>(at);
        if (!keeper || !isLargeData(value)) {
            raw(value.payload, value.size);
            return;
        }
        KeptBytes& block = node.kept[value.node];
        // A block nothing else holds is dropped piece by piece as it is moved, so that a large
        // block is not held twice on the way.
        const bool last = block.use_count() == 1;
        for (size_t done = 0; done < value.size; done += kMovePiece) {
            const size_t piece = std::min<size_t>(kMovePiece, value.size - done);
            raw(value.payload + done, piece);
            if (last)
                releasePages(value.payload + done, piece);
        }
        block = keeper;
        value.payload = written;
    }

    void u8(uint8_t value) { *at++ = value; }
    void u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            *at++ = uint8_t(value >> (8 * i));
    }
    void raw(const void* bytes, size_t length)
    {
        if (length)
            std::memcpy(at, bytes, length);
        at += length;
    }
};

}  // namespace

template <class Sink>
static bool flattenNode(DescNode& node, Sink& out, int depth);

template <class Sink>
static bool flattenValue(DescNode& holder, DescValue& value, Sink& out, int depth)
{
    out.u8(uint8_t(value.kind));
    switch (value.kind) {
    case DescKind::Integer:
        out.u32(uint32_t(value.integer));
        return true;
    case DescKind::Float: {
        uint64_t bits;
        std::memcpy(&bits, &value.number, sizeof bits);
        out.u32(uint32_t(bits));
        out.u32(uint32_t(bits >> 32));
        return true;
    }
    case DescKind::Boolean:
        out.u8(uint8_t(value.integer));
        return true;
    case DescKind::String:
    case DescKind::Data:
        out.payload(holder, value);
        return true;
    case DescKind::HostString:
        // Held as the handle holds it: the unit count, then the units.
        out.u32(value.size / 2);
        out.raw(value.payload, value.size);
        return true;
    case DescKind::Object:
        out.u32(value.classKey);
        [[fallthrough]];
    case DescKind::List: {
        DescNode* nested = DescriptorStore::instance().find(value.node);
        return nested && flattenNode(*nested, out, depth + 1);
    }
    }
    return false;
}

template <class Sink>
static bool flattenNode(DescNode& node, Sink& out, int depth)
{
    if (depth > kMaxDescriptorDepth)
        return false;
    out.u32(uint32_t(node.entries.size()));
    for (DescEntry& entry : node.entries) {
        if (!node.isList)
            out.u32(entry.key);
        if (!flattenValue(node, entry.value, out, depth))
            return false;
    }
    return true;
}

template <class Sink>
static bool flattenTop(DescNode& node, Sink& out)
{
    out.raw(kTag, 4);
    out.u32(kVersion);
    return flattenNode(node, out, 0);
}

// The descriptor node itself, for the walk.
static DescNode* descriptorNode(DescriptorRef descriptor)
{
    DescriptorStore& store = DescriptorStore::instance();
    return store.findDescriptor(descriptor) ? store.find(descriptor) : nullptr;
}

bool flattenedSize(DescriptorRef descriptor, size_t& size)
{
    DescNode* node = descriptorNode(descriptor);
    SizeSink counter;
    if (!node || !flattenTop(*node, counter))
        return false;
    size = counter.size;
    return true;
}

void writeFlattened(DescriptorRef descriptor, uint8_t* out, KeptBytes keeper)
{
    DescNode* node = descriptorNode(descriptor);
    MemorySink writer{out, std::move(keeper)};
    if (node)
        flattenTop(*node, writer);
}

bool flattenDescriptor(DescriptorRef descriptor, std::vector<uint8_t>& out)
{
    size_t size = 0;
    if (!flattenedSize(descriptor, size))
        return false;
    const size_t start = out.size();
    out.resize(start + size);
    writeFlattened(descriptor, out.data() + start);
    return true;
}

namespace {

// Reads only bytes that are there.
struct ByteReader {
    const uint8_t* at;
    size_t left;

    bool u8(uint8_t& value)
    {
        if (left < 1)
            return false;
        value = *at++;
        --left;
        return true;
    }
    bool u32(uint32_t& value)
    {
        if (left < 4)
            return false;
        value = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        at += 4;
        left -= 4;
        return true;
    }
    // Points `value` at the next `length` bytes.
    bool take(DescValue& value, size_t length)
    {
        if (length > left || length > UINT32_MAX)
            return false;
        value.payload = reinterpret_cast<const char*>(at);
        value.size = uint32_t(length);
        at += length;
        left -= length;
        return true;
    }
};

struct Parser {
    ByteReader in;
    KeptBytes keeper;  // what holds the bytes, when large data may stay in them
};

}  // namespace

// Descriptors longer than this check their keys for repeats in a set instead of by a search.
constexpr uint32_t kSearchedKeys = 32;

static bool hasKey(const DescNode& node, DescriptorKey key)
{
    for (const DescEntry& entry : node.entries)
        if (entry.key == key)
            return true;
    return false;
}

// Fills the empty node `id`, which is already attached to its holder (or is the top), so that
// freeing the top on failure frees whatever was built.
static bool parseNode(Parser& parser, uint32_t id, int depth)
{
    DescriptorStore& store = DescriptorStore::instance();
    ByteReader& in = parser.in;
    uint32_t count;
    if (depth > kMaxDescriptorDepth || !in.u32(count))
        return false;
    const bool isList = store.find(id)->isList;
    // Room for the entries the bytes can hold: at least two bytes each, six with a key.
    store.find(id)->entries.reserve(std::min<size_t>(count, in.left / (isList ? 2 : 6)));
    std::unordered_set<DescriptorKey> keys;  // a key appears once in a descriptor
    for (uint32_t i = 0; i < count; ++i) {
        DescEntry entry;
        uint8_t kind;
        if ((!isList && !in.u32(entry.key)) || !in.u8(kind))
            return false;
        if (!isList &&
            (count > kSearchedKeys ? !keys.insert(entry.key).second : hasKey(*store.find(id), entry.key)))
            return false;
        DescValue& value = entry.value;
        value.kind = DescKind(kind);
        uint32_t word;
        switch (value.kind) {
        case DescKind::Integer:
            if (!in.u32(word))
                return false;
            value.integer = int32_t(word);
            break;
        case DescKind::Float: {
            uint32_t high;
            if (!in.u32(word) || !in.u32(high))
                return false;
            uint64_t bits = uint64_t(high) << 32 | word;
            std::memcpy(&value.number, &bits, sizeof bits);
            break;
        }
        case DescKind::Boolean: {
            uint8_t flag;
            if (!in.u8(flag) || flag > 1)
                return false;
            value.integer = flag;
            break;
        }
        case DescKind::String:
            if (!in.u32(word) || !in.take(value, word) || std::memchr(value.payload, '\0', value.size))
                return false;
            break;
        case DescKind::Data:
            if (!in.u32(word) || !in.take(value, word))
                return false;
            break;
        case DescKind::HostString:
            if (!in.u32(word) || word > in.left / 2 || !in.take(value, 2 * size_t(word)))
                return false;
            break;
        case DescKind::Object:
            if (!in.u32(value.classKey))
                return false;
            [[fallthrough]];
        case DescKind::List:
            value.node = store.create(value.kind == DescKind::List);
            if (!value.node)
                return false;
            store.find(value.node)->owner = id;
            break;
        default:
            return false;
        }
        const uint32_t nested = isNested(value) ? value.node : 0;
        try {
            DescNode& node = *store.find(id);
            if (isLargeData(value) && parser.keeper) {
                // Stays in the handle's bytes.
                node.kept.push_back(parser.keeper);
                value.node = uint32_t(node.kept.size() - 1);
            } else if (!nested) {
                DescriptorStore::storePayload(node, value);
            }
            node.entries.push_back(entry);
            if (nested)
                ++node.nested;
        } catch (...) {
            store.destroy(nested);
            throw;
        }
        if (nested && !parseNode(parser, nested, depth + 1))
            return false;
    }
    return true;
}

SuiteResult parseDescriptor(const uint8_t* bytes, size_t length, DescriptorRef* out, KeptBytes keeper)
{
    Parser parser{ByteReader{bytes, bytes ? length : 0}, std::move(keeper)};
    ByteReader& in = parser.in;
    uint32_t version;
    if (in.left < 4 || std::memcmp(in.at, kTag, 4) != 0)
        return kDescBadParameter;
    in.at += 4;
    in.left -= 4;
    if (!in.u32(version) || version != kVersion)
        return kDescBadParameter;
    DescriptorStore& store = DescriptorStore::instance();
    DescriptorRef top = store.create(false);
    if (!top)
        return kDescOutOfMemory;
    bool ok = false;
    try {
        ok = parseNode(parser, top, 0) && in.left == 0;
    } catch (const std::bad_alloc&) {
        store.destroy(top);
        return kDescOutOfMemory;
    }
    if (!ok) {
        store.destroy(top);
        return kDescBadParameter;
    }
    *out = top;
    return 0;
}
