#pragma once
// Layout checks of the records and procedure tables that pass between host and module.
//
// The host fixes its records for its 32-bit target (4-byte pointers); KX_HOST_OFFSET and
// KX_HOST_SIZE check a record's byte offsets and size there and nowhere else, since on a 64-bit
// build pointer fields are wider and later fields move (harmless: both sides share the headers).
// The 32-bit compile check (scripts/check32.sh) compiles every header that uses them.
//
// A suite is a table of procedure pointers, one per position; KX_SUITE_POSITION and
// KX_SUITE_SIZE check the positions and the table's length in entries on every build.

#include <cstddef>
#include <cstdint>

#if UINTPTR_MAX == 0xFFFFFFFFu
#define KX_HOST_OFFSET(record, field, offset) \
    static_assert(offsetof(record, field) == (offset), #record "." #field " must lie at byte " #offset)
#define KX_HOST_SIZE(record, size) static_assert(sizeof(record) == (size), #record " must be " #size " bytes")
#else
#define KX_HOST_OFFSET(record, field, offset) static_assert(true, "")
#define KX_HOST_SIZE(record, size) static_assert(true, "")
#endif

#define KX_SUITE_POSITION(suite, entry, position) \
    static_assert(offsetof(suite, entry) == (position) * sizeof(void (*)()), #suite "." #entry " position")
#define KX_SUITE_SIZE(suite, entries) \
    static_assert(sizeof(suite) == (entries) * sizeof(void (*)()), #suite " has " #entries " entries")
