/*
 * Two tables back the key-identifier and string suites: KeyIdTable maps text to identifiers both
 * ways and never drops an entry, while HostStringStore keeps UTF-16 texts under counting
 * identifiers until they are released. The static suite functions check their pointers, turn a
 * null result or a bad_alloc into kDescOutOfMemory, and write through their out-pointer only on
 * success. Identifiers of both kinds travel as integers cast to the suites' handle types.
 */
#include "host/descriptor/HostStrings.h"

#include "host/descriptor/DescriptorStore.h"

#include <algorithm>
#include <new>

constexpr DescriptorKey kFirstStringKey = 0x80000001u;

KeyIdTable& KeyIdTable::instance()
{
    static KeyIdTable table;
    return table;
}

DescriptorKey KeyIdTable::idOf(const std::string& text)
{
    auto found = ids_.find(text);
    if (found != ids_.end())
        return found->second;
    // The cap keeps the identifiers within 32 bits: the largest one handed out is 0x80000001 +
    // 0x7FFFFFFE = 0xFFFFFFFF.
    if (ids_.size() >= 0x7FFFFFFFu)
        return 0;
    // Identifiers follow the table's size, which grows only here, so each new text gets the next
    // one.
    DescriptorKey id = kFirstStringKey + DescriptorKey(ids_.size());
    // texts_ is filled first; when ids_ then fails, erasing the identifier from texts_ undoes the
    // half-made entry (erasing an absent key does nothing), so the size and the next identifier
    // stay unchanged.
    try {
        texts_.emplace(id, text);
        ids_.emplace(text, id);
    } catch (const std::bad_alloc&) {
        texts_.erase(id);
        return 0;
    }
    return id;
}

const std::string* KeyIdTable::textOf(DescriptorKey id) const
{
    auto found = texts_.find(id);
    return found == texts_.end() ? nullptr : &found->second;
}

HostStringStore& HostStringStore::instance()
{
    static HostStringStore store;
    return store;
}

static uint32_t stringId(HostString string)
{
    return uint32_t(reinterpret_cast<uintptr_t>(string));
}

HostString HostStringStore::create(std::u16string text)
{
    // Stopping once nextId_ wraps to 0 keeps any string from getting identifier 0, which would
    // read as null.
    if (makeBudget_ == 0 || nextId_ == 0)
        return nullptr;
    try {
        strings_.emplace(nextId_, std::move(text));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (makeBudget_ > 0)
        --makeBudget_;
    // The identifier advances only after the text is stored.
    return reinterpret_cast<HostString>(uintptr_t(nextId_++));
}

bool HostStringStore::release(HostString string)
{
    return strings_.erase(stringId(string)) == 1;
}

const std::u16string* HostStringStore::find(HostString string) const
{
    auto found = strings_.find(stringId(string));
    return found == strings_.end() ? nullptr : &found->second;
}

void HostStringStore::clear()
{
    strings_.clear();
    makeBudget_ = -1;
}

// The suite operations. No exception may reach the module through a suite entry.

static SuiteResult keyStringToKey(const char* text, DescriptorKey* key)
{
    if (!text || !key)
        return kDescBadParameter;
    try {
        // The conversion to std::string takes the bytes up to the first zero and may itself throw
        // bad_alloc, which the catch below handles.
        DescriptorKey id = KeyIdTable::instance().idOf(text);
        if (!id)
            return kDescOutOfMemory;
        *key = id;
        return 0;
    } catch (const std::bad_alloc&) {
        return kDescOutOfMemory;
    }
}

static SuiteResult zstringMake(const char16_t* text, uint32_t length, HostString* string)
{
    // A null text is accepted only with length 0, and is then taken as empty.
    if (!string || (length > 0 && !text))
        return kDescBadParameter;
    try {
        HostString made = HostStringStore::instance().create(std::u16string(text ? text : u"", length));
        if (!made)
            return kDescOutOfMemory;
        *string = made;
        return 0;
    } catch (const std::bad_alloc&) {
        return kDescOutOfMemory;
    }
}

static SuiteResult zstringRelease(HostString string)
{
    return HostStringStore::instance().release(string) ? 0 : kDescBadParameter;
}

static SuiteResult zstringLength(HostString string, uint32_t* length)
{
    const std::u16string* text = HostStringStore::instance().find(string);
    // The size check keeps the cast to 32 bits from losing units.
    if (!text || !length || text->size() > UINT32_MAX)
        return kDescBadParameter;
    *length = uint32_t(text->size());
    return 0;
}

static SuiteResult zstringAsUTF16(HostString string, char16_t* buffer, uint32_t bufferSize)
{
    const std::u16string* text = HostStringStore::instance().find(string);
    if (!text || !buffer || bufferSize == 0)
        return kDescBadParameter;
    // Always terminated: text longer than the buffer is cut.
    size_t n = std::min(text->size(), size_t(bufferSize) - 1);
    std::copy(text->begin(), text->begin() + std::ptrdiff_t(n), buffer);
    buffer[n] = 0;
    return 0;
}

const HostKeyIdSuite* hostKeyIdSuite()
{
    static const HostKeyIdSuite suite = [] {
        HostKeyIdSuite s{};
        s.stringToKey = keyStringToKey;
        return s;
    }();
    return &suite;
}

const HostZStringSuite* hostZStringSuite()
{
    // Aggregate initialization fills the four entries in the order HostZStringSuite declares its
    // members.
    static const HostZStringSuite suite = {zstringMake, zstringRelease, zstringLength, zstringAsUTF16};
    return &suite;
}
