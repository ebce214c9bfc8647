#include "host/descriptor/DescriptorBytes.h"

#include "scene/Scene3D.h"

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

    void large(KeptBlock&, uint32_t length) { size += length; }
    void u32(uint32_t) { size += 4; }
    void raw(const void*, size_t length) { size += length; }
};

// Writes the flattened form into memory that holds the counted size. With a keeper (the owner of
// that memory), large Data values are then kept there instead of in their own blocks.
struct MemorySink {
    uint8_t* at;
    KeptBytes keeper;

    void large(KeptBlock& block, uint32_t length)
    {
        const char* written = reinterpret_cast<const char*>(at);
        if (!keeper) {
            raw(block.bytes, length);
            return;
        }
        // A block nothing else holds is dropped piece by piece as it is moved, so that a large
        // block is not held twice on the way.
        const bool last = block.keeper.use_count() == 1;
        for (size_t done = 0; done < length; done += kMovePiece) {
            const size_t piece = std::min<size_t>(kMovePiece, length - done);
            raw(block.bytes + done, piece);
            if (last)
                releasePages(block.bytes + done, piece);
        }
        block.keeper = keeper;
        block.bytes = written;
    }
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

// A node's bytes are the flattened form already, but for its nested nodes, which follow their
// kind (and class key) in place of their identifiers, and its large data blocks, which follow
// their length in place of their place among the kept blocks.
template <class Sink>
static bool flattenNode(DescNode& node, Sink& out, int depth)
{
    if (depth > kMaxDescriptorDepth)
        return false;
    out.u32(node.count);
    const char* bytes = node.bytes.data();
    size_t written = 0;
    if (node.nested > 0 || !node.kept.empty()) {
        for (size_t at = 0; at < node.bytes.size();) {
            const size_t value = at + (node.isList ? 0 : 4) + 1;
            const DescKind kind = DescKind(bytes[value - 1]);
            at = entryEnd(node, at);
            if (isNested(kind)) {
                out.raw(bytes + written, at - 4 - written);
                written = at;
                DescNode* nested = DescriptorStore::instance().find(loadWord(bytes + at - 4));
                if (!nested || !flattenNode(*nested, out, depth + 1))
                    return false;
            } else if (kind == DescKind::Data && loadWord(bytes + value) >= kLargeDataSize) {
                out.raw(bytes + written, value + 4 - written);
                written = at;
                out.large(node.kept[loadWord(bytes + value + 4)], loadWord(bytes + value));
            }
        }
    }
    out.raw(bytes + written, node.bytes.size() - written);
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

    bool skip(size_t length)
    {
        if (length > left)
            return false;
        at += length;
        left -= length;
        return true;
    }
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
};

struct Parser {
    ByteReader in;
    KeptBytes keeper;  // what holds the bytes, when large data may stay in them
};

// The bytes a node is given: runs of the input as they stand, and words in between.
struct NodeBytes {
    DescNode& node;

    void append(const void* bytes, size_t length)
    {
        const char* from = static_cast<const char*>(bytes);
        roomFor(node.bytes, node.bytes.size() + length, 64);
        node.bytes.insert(node.bytes.end(), from, from + length);
    }
    void word(uint32_t value)
    {
        const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                  uint8_t(value >> 24)};
        append(bytes, 4);
    }
};

}  // namespace

// Descriptors longer than this check their keys for repeats in a set instead of by a search.
constexpr uint32_t kSearchedKeys = 32;
constexpr uint32_t kReservedEntries = 64;

// Fills the empty node `id`, which is already attached to its holder (or is the top), so that
// freeing the top on failure frees whatever was built. The node takes the bytes of its entries
// in runs, from `run` to where the reader is, up to each nested node or large data block.
static bool parseNode(Parser& parser, uint32_t id, int depth)
{
    DescriptorStore& store = DescriptorStore::instance();
    ByteReader& in = parser.in;
    uint32_t count;
    if (depth > kMaxDescriptorDepth || !in.u32(count))
        return false;
    const bool isList = store.find(id)->isList;
    // A node of a few entries gets room for them at once: sixteen bytes each, an object element's
    // nine in a list. Longer ones grow as they are read.
    if (count <= kReservedEntries)
        store.find(id)->bytes.reserve(count * (isList ? 9 : 16));
    DescriptorKey shortKeys[kSearchedKeys];
    std::unordered_set<DescriptorKey> keys;  // a key appears once in a descriptor
    const uint8_t* run = in.at;
    for (uint32_t i = 0; i < count; ++i) {
        DescriptorKey key = 0;
        uint8_t kind;
        if ((!isList && !in.u32(key)) || !in.u8(kind))
            return false;
        if (!isList) {
            store.find(id)->keyBits |= keyBit(key);
            if (count > kSearchedKeys) {
                if (!keys.insert(key).second)
                    return false;
            } else {
                if (std::find(shortKeys, shortKeys + i, key) != shortKeys + i)
                    return false;
                shortKeys[i] = key;
            }
        }
        uint32_t word;
        switch (DescKind(kind)) {
        case DescKind::Integer:
            if (!in.skip(4))
                return false;
            break;
        case DescKind::Float:
            if (!in.skip(8))
                return false;
            break;
        case DescKind::Boolean: {
            uint8_t flag;
            if (!in.u8(flag) || flag > 1)
                return false;
            break;
        }
        case DescKind::String:
            if (!in.u32(word) || word > in.left || std::memchr(in.at, '\0', word))
                return false;
            in.skip(word);
            break;
        case DescKind::Data: {
            if (!in.u32(word) || word > in.left)
                return false;
            if (word < kLargeDataSize) {
                in.skip(word);
                break;
            }
            // A large block: its own, or the bytes' own when they are kept.
            KeptBlock block;
            if (parser.keeper) {
                block.keeper = parser.keeper;
                block.bytes = reinterpret_cast<const char*>(in.at);
            } else {
                std::shared_ptr<char> copy(new char[word], std::default_delete<char[]>());
                adviseHugePages(copy.get(), word);
                std::memcpy(copy.get(), in.at, word);
                block.bytes = copy.get();
                block.keeper = std::move(copy);
            }
            DescNode& node = *store.find(id);
            roomFor(node.kept, node.kept.size() + 1);
            NodeBytes out{node};
            out.append(run, size_t(in.at - run));
            out.word(uint32_t(node.kept.size()));
            node.kept.push_back(std::move(block));
            ++node.count;
            in.skip(word);
            run = in.at;
            continue;
        }
        case DescKind::HostString:
            if (!in.u32(word) || word > in.left / 2)
                return false;
            in.skip(2 * size_t(word));
            break;
        case DescKind::Object:
            if (!in.skip(4))
                return false;
            [[fallthrough]];
        case DescKind::List: {
            const uint32_t nested = store.create(DescKind(kind) == DescKind::List);
            if (!nested)
                return false;
            store.find(nested)->owner = id;
            try {
                DescNode& node = *store.find(id);
                NodeBytes out{node};
                out.append(run, size_t(in.at - run));
                out.word(nested);
                ++node.count;
                ++node.nested;
            } catch (...) {
                store.destroy(nested);
                throw;
            }
            if (!parseNode(parser, nested, depth + 1))
                return false;
            run = in.at;
            continue;
        }
        default:
            return false;
        }
        ++store.find(id)->count;
    }
    NodeBytes{*store.find(id)}.append(run, size_t(in.at - run));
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
