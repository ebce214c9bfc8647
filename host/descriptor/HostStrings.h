#pragma once
// The host stand-in's key identifiers and host strings, behind the key-identifier suite and the
// string suite.
//
// A string key gets its identifier from one table that lives as long as the process: the first
// text asked for gets 0x80000001, the next 0x80000002, and the same text always the same
// identifier. The high bit keeps them apart from the printable four-character codes.
//
// A host string is UTF-16 text owned by whoever made it (make, or a descriptor's get host
// string) until it is released; a descriptor's put host string copies the text. A host string is
// a 32-bit identifier carried in a HostString, never an address.

#include "scene/DescriptorSuites.h"

#include <cstdint>
#include <map>
#include <string>

class KeyIdTable {
public:
    static KeyIdTable& instance();

    // The identifier of `text`, made on first use; 0 when the table is full or memory runs out.
    DescriptorKey idOf(const std::string& text);
    // The text of an identifier, or null when it is none of the table's.
    const std::string* textOf(DescriptorKey id) const;

private:
    std::map<std::string, DescriptorKey> ids_;
    std::map<DescriptorKey, std::string> texts_;
};

class HostStringStore {
public:
    static HostStringStore& instance();

    // A new host string holding `text`; null when the make budget is spent or memory runs out.
    HostString create(std::u16string text);
    // False when the string is unknown (or already released).
    bool release(HostString string);
    // The text of a live string, or null.
    const std::u16string* find(HostString string) const;

    // Counters and switches for tests.
    size_t liveCount() const { return strings_.size(); }
    // Number of further makes that succeed; negative for no limit.
    void setMakeBudget(long budget) { makeBudget_ = budget; }
    // Releases every string and lifts the budget.
    void clear();

private:
    std::map<uint32_t, std::u16string> strings_;
    uint32_t nextId_ = 1;
    long makeBudget_ = -1;
};

// The suite tables filled with the stores' operations.
const HostKeyIdSuite* hostKeyIdSuite();
const HostZStringSuite* hostZStringSuite();
