#pragma once
// Global memory, files, the module file name, version information and the tick count for systems
// other than Windows (included by platform/win32.h).

#include "platform/win32.h"

#ifndef _WIN32

// Global memory: a block handle stays valid until GlobalFree; a movable block is reached through
// GlobalLock, whose address GlobalHandle maps back to the block.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// Files.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_DISCARDED 158

// Version information.
#define VS_FF_DEBUG 0x00000001L
#define VS_FF_PRERELEASE 0x00000002L
#define VOS__WINDOWS16 0x00000001L
#define VOS_NT 0x00040000L
#define VOS_NT_WINDOWS32 0x00040004L

typedef ULONG_PTR SIZE_T;
typedef UINT* PUINT;
typedef LONG* PLONG;
typedef struct KxOverlapped OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;
typedef struct KxSecurityAttributes* LPSECURITY_ATTRIBUTES;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
LPVOID WINAPI GlobalLock(HGLOBAL block);
BOOL WINAPI GlobalUnlock(HGLOBAL block);
SIZE_T WINAPI GlobalSize(HGLOBAL block);
HGLOBAL WINAPI GlobalHandle(LPCVOID address);
HGLOBAL WINAPI GlobalFree(HGLOBAL block);

// Paths are the file system's 8-bit names. Only the access, creation and attribute values above
// are known; the share mode, security attributes and template are ignored.
HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creation, DWORD attributes, HANDLE templateFile);
BOOL WINAPI CloseHandle(HANDLE object);
// Overlapped input and output are not supported: pass null.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);

// A null module names the program's own file.
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);

// The version block of a loaded image, found by its file name (the embedded version resource
// number 1). The block holds the resource and room for the 8-bit copies of its texts that
// VerQueryValueA hands out.
DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle);
BOOL WINAPI GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID block);
// "\\" gives the VS_FIXEDFILEINFO, "\\VarFileInfo\\Translation" the translation words and
// "\\StringFileInfo\\<key>\\<name>" a zero-terminated 8-bit text (length without terminator).
BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length);

// Milliseconds since the system started.
DWORD WINAPI GetTickCount(void);

}  // extern "C"

// Test hook: GlobalAlloc and GlobalReAlloc fail for blocks larger than largest (0 restores the
// default ceiling).
void kxSetLargestGlobalBlock(SIZE_T largest);

// Test hook: the tick count comes from source instead of the clock (null restores the clock).
void kxSetTickCountSource(DWORD (*source)(void));

#endif
