#pragma once
// The host's descriptor suite and list suite: procedure tables through which the module builds
// and reads trees of keyed values. Plain types only; shared by the scene converters, the shell
// and the host stand-in.

#include "scene/HostLayout.h"

#include <cstddef>
#include <cstdint>

// A block of memory owned by the host (handle suite, handle callbacks, descriptor handles).
typedef struct HostHandleOpaque* HostHandle;

// A host string of the host's string suite.
typedef struct HostStringOpaque* HostString;

// Opaque 32-bit references to the host's descriptors and lists; 0 is none.
typedef uint32_t DescriptorRef;
typedef uint32_t ListRef;

// Keys and class keys: four-character codes as 32-bit integers, first character most significant.
typedef uint32_t DescriptorKey;

// Result of a suite operation: 0 for success, else a host error.
typedef int32_t SuiteResult;

// The key of a four-character code such as "Nm  " (short codes are padded with spaces by the caller).
constexpr DescriptorKey fourCC(const char (&code)[5])
{
    return (DescriptorKey(uint8_t(code[0])) << 24) | (DescriptorKey(uint8_t(code[1])) << 16) |
           (DescriptorKey(uint8_t(code[2])) << 8) | DescriptorKey(uint8_t(code[3]));
}

// A table position the module never calls.
typedef void (*SuiteSlot)(void);

constexpr const char* kHostDescriptorSuiteName = "4b7e2a91-3d5c-4f08-a6e3-9c1d7b2e5f60";
constexpr int32_t kHostDescriptorSuiteVersion = 2;
constexpr const char* kHostListSuiteName = "4b7e2a92-3d5c-4f08-a6e3-9c1d7b2e5f60";
constexpr int32_t kHostListSuiteVersion = 1;

// Gets write their out value only when the key is present; gets of lists and objects yield 0
// when it is absent. Descriptors from fromHandle and getObject are the caller's to free.
struct HostDescriptorSuite {
    SuiteResult (*make)(DescriptorRef* descriptor);                                           // 0
    SuiteResult (*free)(DescriptorRef descriptor);                                            // 1
    SuiteSlot reserved2[2];                                                                   // 2-3
    SuiteResult (*hasKey)(DescriptorRef descriptor, DescriptorKey key, uint8_t* present);     // 4
    SuiteSlot reserved5[4];                                                                   // 5-8
    SuiteResult (*putInteger)(DescriptorRef descriptor, DescriptorKey key, int32_t value);    // 9
    SuiteResult (*putFloat)(DescriptorRef descriptor, DescriptorKey key, double value);       // 10
    SuiteSlot reserved11[1];                                                                  // 11
    SuiteResult (*putString)(DescriptorRef descriptor, DescriptorKey key, const char* text);  // 12
    SuiteResult (*putBoolean)(DescriptorRef descriptor, DescriptorKey key, uint8_t value);    // 13
    SuiteResult (*putList)(DescriptorRef descriptor, DescriptorKey key, ListRef list);        // 14
    SuiteResult (*putObject)(DescriptorRef descriptor, DescriptorKey key, DescriptorKey classKey,
                             DescriptorRef object);                                          // 15
    SuiteSlot reserved16[6];                                                                 // 16-21
    SuiteResult (*getInteger)(DescriptorRef descriptor, DescriptorKey key, int32_t* value);  // 22
    SuiteResult (*getFloat)(DescriptorRef descriptor, DescriptorKey key, double* value);     // 23
    SuiteSlot reserved24[2];                                                                 // 24-25
    SuiteResult (*getString)(DescriptorRef descriptor, DescriptorKey key, char* buffer,
                             int32_t capacity);                                              // 26
    SuiteResult (*getBoolean)(DescriptorRef descriptor, DescriptorKey key, uint8_t* value);  // 27
    SuiteResult (*getList)(DescriptorRef descriptor, DescriptorKey key, ListRef* list);      // 28
    SuiteResult (*getObject)(DescriptorRef descriptor, DescriptorKey key, DescriptorKey* classKey,
                             DescriptorRef* object);                                              // 29
    SuiteSlot reserved30[9];                                                                      // 30-38
    SuiteResult (*toHandle)(DescriptorRef descriptor, HostHandle* handle);                        // 39
    SuiteResult (*fromHandle)(HostHandle handle, DescriptorRef* descriptor);                      // 40
    SuiteResult (*putHostString)(DescriptorRef descriptor, DescriptorKey key, HostString text);   // 41
    SuiteResult (*getHostString)(DescriptorRef descriptor, DescriptorKey key, HostString* text);  // 42
    SuiteResult (*putData)(DescriptorRef descriptor, DescriptorKey key, int32_t length,
                           const void* bytes);                                                   // 43
    SuiteResult (*getDataLength)(DescriptorRef descriptor, DescriptorKey key, int32_t* length);  // 44
    SuiteResult (*getData)(DescriptorRef descriptor, DescriptorKey key, void* buffer);           // 45
};

// List puts append in call order; elements are counted from 0.
struct HostListSuite {
    SuiteResult (*make)(ListRef* list);                                                    // 0
    SuiteResult (*free)(ListRef list);                                                     // 1
    SuiteSlot reserved2[1];                                                                // 2
    SuiteResult (*count)(ListRef list, uint32_t* count);                                   // 3
    SuiteSlot reserved4[1];                                                                // 4
    SuiteResult (*putFloat)(ListRef list, double value);                                   // 5
    SuiteSlot reserved6[4];                                                                // 6-9
    SuiteResult (*putObject)(ListRef list, DescriptorKey classKey, DescriptorRef object);  // 10
    SuiteSlot reserved11[7];                                                               // 11-17
    SuiteResult (*getFloat)(ListRef list, uint32_t index, double* value);                  // 18
    SuiteSlot reserved19[5];                                                               // 19-23
    SuiteResult (*getObject)(ListRef list, uint32_t index, DescriptorKey* classKey,
                             DescriptorRef* object);  // 24
};

KX_SUITE_POSITION(HostDescriptorSuite, make, 0);
KX_SUITE_POSITION(HostDescriptorSuite, free, 1);
KX_SUITE_POSITION(HostDescriptorSuite, reserved2, 2);
KX_SUITE_POSITION(HostDescriptorSuite, hasKey, 4);
KX_SUITE_POSITION(HostDescriptorSuite, reserved5, 5);
KX_SUITE_POSITION(HostDescriptorSuite, putInteger, 9);
KX_SUITE_POSITION(HostDescriptorSuite, putFloat, 10);
KX_SUITE_POSITION(HostDescriptorSuite, reserved11, 11);
KX_SUITE_POSITION(HostDescriptorSuite, putString, 12);
KX_SUITE_POSITION(HostDescriptorSuite, putBoolean, 13);
KX_SUITE_POSITION(HostDescriptorSuite, putList, 14);
KX_SUITE_POSITION(HostDescriptorSuite, putObject, 15);
KX_SUITE_POSITION(HostDescriptorSuite, reserved16, 16);
KX_SUITE_POSITION(HostDescriptorSuite, getInteger, 22);
KX_SUITE_POSITION(HostDescriptorSuite, getFloat, 23);
KX_SUITE_POSITION(HostDescriptorSuite, reserved24, 24);
KX_SUITE_POSITION(HostDescriptorSuite, getString, 26);
KX_SUITE_POSITION(HostDescriptorSuite, getBoolean, 27);
KX_SUITE_POSITION(HostDescriptorSuite, getList, 28);
KX_SUITE_POSITION(HostDescriptorSuite, getObject, 29);
KX_SUITE_POSITION(HostDescriptorSuite, reserved30, 30);
KX_SUITE_POSITION(HostDescriptorSuite, toHandle, 39);
KX_SUITE_POSITION(HostDescriptorSuite, fromHandle, 40);
KX_SUITE_POSITION(HostDescriptorSuite, putHostString, 41);
KX_SUITE_POSITION(HostDescriptorSuite, getHostString, 42);
KX_SUITE_POSITION(HostDescriptorSuite, putData, 43);
KX_SUITE_POSITION(HostDescriptorSuite, getDataLength, 44);
KX_SUITE_POSITION(HostDescriptorSuite, getData, 45);
KX_SUITE_SIZE(HostDescriptorSuite, 46);

KX_SUITE_POSITION(HostListSuite, make, 0);
KX_SUITE_POSITION(HostListSuite, free, 1);
KX_SUITE_POSITION(HostListSuite, reserved2, 2);
KX_SUITE_POSITION(HostListSuite, count, 3);
KX_SUITE_POSITION(HostListSuite, reserved4, 4);
KX_SUITE_POSITION(HostListSuite, putFloat, 5);
KX_SUITE_POSITION(HostListSuite, reserved6, 6);
KX_SUITE_POSITION(HostListSuite, putObject, 10);
KX_SUITE_POSITION(HostListSuite, reserved11, 11);
KX_SUITE_POSITION(HostListSuite, getFloat, 18);
KX_SUITE_POSITION(HostListSuite, reserved19, 19);
KX_SUITE_POSITION(HostListSuite, getObject, 24);
KX_SUITE_SIZE(HostListSuite, 25);

// The host's key-identifier suite: turns the string keys of the 3D-layer descriptor ("origin",
// "key3DScene" ...) into the 32-bit identifiers that descriptors are keyed by.
constexpr const char* kHostKeyIdSuiteName = "4b7e2a93-3d5c-4f08-a6e3-9c1d7b2e5f60";
constexpr int32_t kHostKeyIdSuiteVersion = 3;

struct HostKeyIdSuite {
    SuiteSlot reserved0[1];                                            // 0
    SuiteResult (*stringToKey)(const char* text, DescriptorKey* key);  // 1
};

// The host's string suite: reference-counted host strings carrying UTF-16 text.
constexpr const char* kHostZStringSuiteName = "QR ZString Suite";
constexpr int32_t kHostZStringSuiteVersion = 1;

struct HostZStringSuite {
    // A new host string holding `length` units of `text` (no terminator needed), released by the caller.
    SuiteResult (*makeFromUTF16)(const char16_t* text, uint32_t length, HostString* string);  // 0
    SuiteResult (*release)(HostString string);                                                // 1
    // Units of text, without a terminator.
    SuiteResult (*lengthAsUTF16)(HostString string, uint32_t* length);  // 2
    // Copies the text with its terminator into `buffer` of `bufferSize` units; longer text is cut.
    SuiteResult (*asUTF16)(HostString string, char16_t* buffer, uint32_t bufferSize);  // 3
};

// The host's handle suite as the 3D-layer reader uses it: position 2 disposes of a handle that
// the descriptor suite's "to handle" made.
struct HostHandleDisposeSuite {
    SuiteSlot reserved0[2];                           // 0-1
    void (*disposeRegularHandle)(HostHandle handle);  // 2
};

KX_SUITE_POSITION(HostKeyIdSuite, reserved0, 0);
KX_SUITE_POSITION(HostKeyIdSuite, stringToKey, 1);
KX_SUITE_SIZE(HostKeyIdSuite, 2);

KX_SUITE_POSITION(HostZStringSuite, makeFromUTF16, 0);
KX_SUITE_POSITION(HostZStringSuite, release, 1);
KX_SUITE_POSITION(HostZStringSuite, lengthAsUTF16, 2);
KX_SUITE_POSITION(HostZStringSuite, asUTF16, 3);
KX_SUITE_SIZE(HostZStringSuite, 4);

KX_SUITE_POSITION(HostHandleDisposeSuite, reserved0, 0);
KX_SUITE_POSITION(HostHandleDisposeSuite, disposeRegularHandle, 2);
KX_SUITE_SIZE(HostHandleDisposeSuite, 3);
