// Global memory, files, module file names, version information and the tick count for systems
// other than Windows.
#ifndef _WIN32

#include "platform/win32.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <set>
#include <string>

#include "platform/ResourceParser.h"

// ---- Global memory ----

namespace {
// A global-memory handle points to this record, not to the data. GlobalLock hands out `data`, and
// the count of locks lives here.
struct GlobalBlock {
    unsigned char* data;  // never null: a zero-sized block still owns one byte
    SIZE_T size;
    UINT lockCount;
    bool movable;  // a movable block of 0 bytes is discarded: it cannot be locked
};
}  // namespace

// liveBlocks decides which handles are valid, and blockOfData maps each block's current data
// pointer back to its record for GlobalHandle. Allocation, resizing and freeing change both maps
// together.
static std::set<GlobalBlock*> liveBlocks;
static std::map<const void*, GlobalBlock*> blockOfData;

// Larger requests fail, as they would in a 32-bit process; tests may lower the ceiling.
static constexpr SIZE_T kLargestBlock = 0x7FFFFFFF;
static SIZE_T largestBlock = kLargestBlock;

// Zero restores the default ceiling. For example, after a ceiling of 16, GlobalAlloc for 17 bytes
// fails with ERROR_NOT_ENOUGH_MEMORY.
void kxSetLargestGlobalBlock(SIZE_T largest)
{
    largestBlock = largest ? largest : kLargestBlock;
}

// Only pointers still listed in liveBlocks are accepted, and the record is never read before that
// check. A freed or foreign handle sets ERROR_INVALID_HANDLE and yields null, so each caller
// returns its own failure value at once.
static GlobalBlock* knownBlock(HGLOBAL block)
{
    auto* b = static_cast<GlobalBlock*>(block);
    if (!b || !liveBlocks.count(b)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return b;
}

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (bytes > largestBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // At least one byte is allocated, so even a zero-sized block has a data pointer of its own to
    // key blockOfData by.
    auto* data = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
    // When the record cannot be made, the data is released again; when malloc itself failed,
    // `data` is null and std::free does nothing.
    auto* block =
        data ? new (std::nothrow) GlobalBlock{data, bytes, 0, (flags & GMEM_MOVEABLE) != 0} : nullptr;
    if (!block) {
        std::free(data);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT)
        std::memset(data, 0, bytes ? bytes : 1);
    liveBlocks.insert(block);
    blockOfData[data] = block;
    return block;
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags)
{
    GlobalBlock* block = knownBlock(handle);
    if (!block)
        return nullptr;
    // Windows fails a movable block resized to 0 bytes (only discardable ones, which we never
    // make, may be discarded that way).
    if (bytes > largestBlock || (bytes == 0 && block->movable)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* data = static_cast<unsigned char*>(std::realloc(block->data, bytes ? bytes : 1));
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Only the grown tail is cleared. For example, growing from 10 to 16 bytes with GMEM_ZEROINIT
    // zeroes bytes 10 to 15, and the first 10 bytes keep their contents.
    if ((flags & GMEM_ZEROINIT) && bytes > block->size)
        std::memset(data + block->size, 0, bytes - block->size);
    // realloc may move the data, so the old pointer's map entry is dropped before the new one is
    // added. If the address is unchanged, one entry remains.
    blockOfData.erase(block->data);
    block->data = data;
    block->size = bytes;
    blockOfData[data] = block;
    return block;
}

LPVOID WINAPI GlobalLock(HGLOBAL handle)
{
    GlobalBlock* block = knownBlock(handle);
    if (!block)
        return nullptr;
    // A movable block of 0 bytes counts as discarded. A fixed zero-sized block still locks and
    // returns its one owned byte.
    if (block->movable && block->size == 0) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    ++block->lockCount;
    return block->data;
}

// TRUE while the block stays locked, as on Windows.
BOOL WINAPI GlobalUnlock(HGLOBAL handle)
{
    GlobalBlock* block = knownBlock(handle);
    if (!block)
        return FALSE;
    // Unlocking a block that is not locked is no error: the count stays 0 and the result is FALSE.
    // ERROR_SUCCESS tells that FALSE apart from an invalid handle.
    if (block->lockCount > 0)
        --block->lockCount;
    SetLastError(ERROR_SUCCESS);
    return block->lockCount > 0;
}

SIZE_T WINAPI GlobalSize(HGLOBAL handle)
{
    GlobalBlock* block = knownBlock(handle);
    // The result is the size asked for, not the one-byte minimum. An unknown handle also yields 0,
    // but with ERROR_INVALID_HANDLE set.
    return block ? block->size : 0;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID address)
{
    // Only the exact data pointer of a block matches; an address inside a block is not found.
    auto found = blockOfData.find(address);
    if (found == blockOfData.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second;
}

// Null on success, the handle when it is not a block.
HGLOBAL WINAPI GlobalFree(HGLOBAL handle)
{
    GlobalBlock* block = knownBlock(handle);
    if (!block)
        return handle;
    // The block leaves both maps before its memory is released, so a later GlobalHandle on the old
    // data pointer fails.
    blockOfData.erase(block->data);
    liveBlocks.erase(block);
    std::free(block->data);
    delete block;
    return nullptr;
}

// ---- Files ----

namespace {
// A file handle points to this record, and openFiles validates it the way liveBlocks validates
// memory blocks.
struct OpenFile {
    int descriptor;
};
}  // namespace

static std::set<OpenFile*> openFiles;

static OpenFile* knownFile(HANDLE file)
{
    auto* f = static_cast<OpenFile*>(file);
    if (!f || !openFiles.count(f)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return f;
}

HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD,
                          HANDLE)
{
    // Read together with write gives O_RDWR, write alone gives O_WRONLY, and anything else (0
    // included) gives O_RDONLY.
    int flags = 0;
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE))
        flags = O_RDWR;
    else if (access & GENERIC_WRITE)
        flags = O_WRONLY;
    else
        flags = O_RDONLY;
    // Only two dispositions are served: CREATE_ALWAYS creates or truncates, and OPEN_EXISTING
    // fails on a missing file because O_CREAT is absent. Any other disposition clears the path, so
    // it is refused below as ERROR_INVALID_PARAMETER.
    if (creation == CREATE_ALWAYS)
        flags |= O_CREAT | O_TRUNC;
    else if (creation != OPEN_EXISTING)
        path = nullptr;
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Every failure of open is reported as ERROR_FILE_NOT_FOUND. Mode 0644 only matters when the
    // file is created.
    const int descriptor = open(path, flags | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* file = new OpenFile{descriptor};
    openFiles.insert(file);
    return file;
}

BOOL WINAPI CloseHandle(HANDLE object)
{
    OpenFile* file = knownFile(object);
    if (!file)
        return FALSE;
    // The record is removed whatever close returns, so the handle is invalid afterwards.
    close(file->descriptor);
    openFiles.erase(file);
    delete file;
    return TRUE;
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped)
{
    // Zeroing first means every failure with a count pointer leaves 0. An unknown handle keeps the
    // ERROR_INVALID_HANDLE set by knownFile instead of ERROR_INVALID_PARAMETER.
    if (read)
        *read = 0;
    OpenFile* file = knownFile(handle);
    if (!file || overlapped || (!buffer && count > 0) || !read) {
        if (file)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* to = static_cast<unsigned char*>(buffer);
    DWORD done = 0;
    // read() may return fewer bytes than asked, so the loop repeats until the count is met or end
    // of file is reached. For example, asking for 100 bytes with 60 left returns TRUE with 60.
    while (done < count) {
        const ssize_t n = ::read(file->descriptor, to + done, count - done);
        // Bytes already read before an error are still reported through `read`.
        if (n < 0) {
            *read = done;
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (n == 0)
            break;  // end of file
        done += DWORD(n);
    }
    *read = done;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (written)
        *written = 0;
    OpenFile* file = knownFile(handle);
    if (!file || overlapped || (!buffer && count > 0) || !written) {
        if (file)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* from = static_cast<const unsigned char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        const ssize_t n = ::write(file->descriptor, from + done, count - done);
        // A write that returns 0 also fails, so the loop cannot spin without progress.
        if (n <= 0) {
            *written = done;
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        done += DWORD(n);
    }
    *written = done;
    return TRUE;
}

// Without a high part the distance is a signed 32-bit move and the position must stay below 4 GB.
DWORD WINAPI SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD method)
{
    OpenFile* file = knownFile(handle);
    if (!file || method > FILE_END) {
        if (file)
            SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Without a high part, the 32-bit distance is sign-extended, so -1 moves back one byte. With a
    // high part, the two halves form one 64-bit distance; high 1 with low 0 moves 4 GB.
    int64_t move = distance;
    if (distanceHigh)
        move = int64_t((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance));
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    const off_t position = lseek(file->descriptor, off_t(move), whence);
    // Without a high part, a position of 0xFFFFFFFF or more fails, because that low value would
    // read as INVALID_SET_FILE_POINTER.
    if (position < 0 || (!distanceHigh && uint64_t(position) >= 0xFFFFFFFFu)) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = LONG(uint64_t(position) >> 32);
    // Clearing the error lets a caller with a high part tell a real low part of 0xFFFFFFFF from
    // failure.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(position) & 0xFFFFFFFFu);
}

// ---- Module file names ----

static std::string programPath()
{
    char path[PATH_MAX];
    // readlink does not terminate the text, so the string is built from the length it returns; any
    // failure gives an empty path.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

static std::string modulePath(HMODULE module)
{
    HMODULE program = nullptr;
    GetModuleHandleExA(0, nullptr, &program);
    // A null handle and the program's own handle both resolve through /proc/self/exe. Any other
    // handle must be the exact base of a loaded image, or the result is empty.
    if (!module || module == program)
        return programPath();
    Dl_info info{};
    if (!dladdr(module, &info) || info.dli_fbase != static_cast<void*>(module) || !info.dli_fname)
        return std::string();
    return info.dli_fname;
}

// A name that does not fit is cut to size - 1 characters; the result is then size.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size)
{
    const std::string name = modulePath(module);
    if (name.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!path || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A 20-character name with size 8 copies 7 characters and a terminator and returns 8. With
    // size 21 it copies all 20 characters and returns 20.
    const std::size_t n = name.size() < size ? name.size() : size - 1;
    name.copy(path, n);
    path[n] = '\0';
    if (n < name.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    SetLastError(ERROR_SUCCESS);
    return DWORD(n);
}

// ---- Version information ----

namespace {
// This record carries the wanted path into the dl_iterate_phdr callback and carries the found
// handle back out.
struct ImageSearch {
    std::string wanted;  // canonical path
    HMODULE module;
};
}  // namespace

static std::string canonicalPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

static int matchImage(dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<ImageSearch*>(data);
    // The main program appears with an empty name, so its path comes from programPath.
    const std::string name = info->dlpi_name && info->dlpi_name[0] ? info->dlpi_name : programPath();
    if (canonicalPath(name) != search->wanted)
        return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type != PT_LOAD)
            continue;
        // dlpi_addr is the image's load offset; adding p_vaddr gives the segment's run-time
        // address.
        const void* segment = reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
        HMODULE module = nullptr;
        // The first segment that yields a handle ends the walk: returning 1 stops dl_iterate_phdr,
        // which then returns 1 to versionResource.
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCSTR>(segment),
                               &module)) {
            search->module = module;
            return 1;
        }
    }
    return 0;
}

// The version resource of the loaded image whose file is path.
static bool versionResource(LPCSTR path, const unsigned char** bytes, DWORD* size)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Both sides are made canonical, so relative paths and symbolic links still match. A path that
    // does not exist, or a file that is not loaded, fails as ERROR_FILE_NOT_FOUND.
    ImageSearch search{canonicalPath(path), nullptr};
    if (search.wanted.empty() || !dl_iterate_phdr(matchImage, &search)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    HRSRC found = FindResourceA(search.module, MAKEINTRESOURCEA(1), RT_VERSION);
    HGLOBAL loaded = found ? LoadResource(search.module, found) : nullptr;
    if (!loaded)
        return false;
    *bytes = static_cast<const unsigned char*>(LockResource(loaded));
    *size = SizeofResource(search.module, found);
    // Fewer than 6 bytes cannot hold the root's three header words (length, value length and
    // type), so such a resource counts as absent.
    return *size >= 6;
}

// After the resource's bytes the block holds a mark with the block's size and then the room
// for the 8-bit copies of the texts, each at half the offset of its UTF-16 original.
static constexpr DWORD kBlockMark = 0x4B585642;  // "KXVB"

static DWORD markOffset(DWORD resourceSize)
{
    // Rounds up to a multiple of 4; for example, 346 becomes 348.
    return (resourceSize + 3) & ~DWORD(3);
}

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle)
{
    if (handle)
        *handle = 0;
    const unsigned char* bytes = nullptr;
    DWORD size = 0;
    if (!versionResource(path, &bytes, &size))
        return 0;
    // For a 346-byte resource the size is 348 + 8 + 173 + 2 = 531. The half-size room holds the
    // 8-bit copies, which need a byte for each UTF-16 unit.
    return markOffset(size) + 8 + size / 2 + 2;
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, LPVOID block)
{
    const unsigned char* bytes = nullptr;
    DWORD resourceSize = 0;
    if (!block) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!versionResource(path, &bytes, &resourceSize))
        return FALSE;
    // A short block gets the resource's first bytes, and the call succeeds, as on Windows.
    auto* to = static_cast<unsigned char*>(block);
    std::memcpy(to, bytes, size < resourceSize ? size : resourceSize);
    // The mark holds the caller's block size and is written only when it fits. Without it,
    // VerQueryValueA still returns binary values but refuses texts.
    if (size >= markOffset(resourceSize) + 8) {
        const DWORD mark[2] = {kBlockMark, size};
        std::memcpy(to + markOffset(resourceSize), mark, sizeof mark);
    }
    return TRUE;
}

// ASCII letters compare without regard to case, and each byte of `part` is widened as Latin-1;
// every other character must match exactly.
static bool sameKey(std::u16string_view key, const std::string& part)
{
    if (key.size() != part.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char16_t a = key[i], b = char16_t(static_cast<unsigned char>(part[i]));
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = char16_t(b - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length)
{
    if (!block || !subBlock || !value || !length) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *value = nullptr;
    *length = 0;
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(block));
    // The root's first word, read little-endian, is its total length, and parsing stops there so
    // the room after the resource is not read as nodes.
    const DWORD resourceSize = DWORD(bytes[0] | (bytes[1] << 8));
    res::VersionNode root;
    if (!res::parseVersionInfo(res::Bytes{bytes, resourceSize}, root)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    const res::VersionNode* node = &root;
    std::string path = subBlock;
    // The path is split at backslashes, and empty parts are skipped, so "\" stays at the root.
    // Each part selects the first child with a matching key, and a part that matches nothing
    // leaves `node` null and ends the walk.
    for (std::size_t start = 0; node && start <= path.size();) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        const res::VersionNode* child = nullptr;
        for (const res::VersionNode& c : node->children)
            if (sameKey(c.key, part)) {
                child = &c;
                break;
            }
        node = child;
    }
    // A binary node without value bytes counts as not found; a text node goes on even when empty.
    if (!node || (node->type != 1 && node->value.size == 0)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    // Binary values are returned as pointers straight into the block.
    if (node->type != 1) {
        *value = const_cast<unsigned char*>(node->value.data);
        *length = UINT(node->value.size);
        return TRUE;
    }
    // Texts are handed out as 8-bit copies in the block's room after the resource.
    DWORD mark[2] = {0, 0};
    const DWORD at = markOffset(resourceSize);
    std::memcpy(mark, bytes + at, sizeof mark);
    std::u16string text;
    // UTF-16 units are read little-endian up to the first zero unit or the end of the value.
    for (std::size_t i = 0; i + 1 < node->value.size; i += 2) {
        const char16_t unit = char16_t(node->value.data[i] | (node->value.data[i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    const std::string narrow = res::toLatin1(text);
    const std::size_t offset = std::size_t(node->value.data - bytes);
    // For a text at offset 200 of a 346-byte resource, the copy goes to 348 + 8 + 100 = 456. It
    // must end, terminator included, within the block size stored in the mark.
    const std::size_t copyAt = at + 8 + offset / 2;
    if (mark[0] != kBlockMark || copyAt + narrow.size() + 1 > mark[1]) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Each query writes the copy again at the same place.
    std::memcpy(bytes + copyAt, narrow.c_str(), narrow.size() + 1);
    *value = bytes + copyAt;
    *length = UINT(narrow.size() + 1);  // characters with the terminator, as on Windows
    return TRUE;
}

// ---- Tick count ----

static DWORD (*tickSource)(void) = nullptr;

DWORD WINAPI GetTickCount(void)
{
    // When a source is set, it replaces the clock entirely.
    if (tickSource)
        return tickSource();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds of the monotonic clock are cut to 32 bits, so the count wraps after 2^32 ms,
    // about 49.7 days.
    return DWORD(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

void kxSetTickCountSource(DWORD (*source)(void))
{
    // Null restores the monotonic clock.
    tickSource = source;
}

#endif
