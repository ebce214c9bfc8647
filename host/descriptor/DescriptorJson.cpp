/*
 * Renders a descriptor tree as indented JSON text by reading it from the store. descriptorToJson
 * checks that the reference is a descriptor. appendNode then opens a brace or bracket, writes an
 * optional "@class" member and then each entry, with keys passed through keyText and values
 * through appendValue. appendValue calls appendNode again for list and object values, one depth
 * level deeper. The text is built in a local string and moved into `out` only when the whole walk
 * succeeds, so a failure leaves `out` as it was.
 */
#include "host/descriptor/DescriptorJson.h"

#include "host/descriptor/DescriptorStore.h"
#include "host/descriptor/HostStrings.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <type_traits>
#include <utility>

// Text as a JSON string: 8-bit text read as Latin-1, or UTF-16 units, every character outside
// printable ASCII escaped.
template <class Text>
static void appendQuoted(std::string& out, const Text& text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (auto c : text) {
        unsigned unit = std::make_unsigned_t<typename Text::value_type>(c);
        if (unit == '"' || unit == '\\') {
            out += '\\';
            out += char(unit);
        } else if (unit >= 0x20 && unit < 0x7f) {
            out += char(unit);
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(unit >> shift) & 15];
        }
    }
    out += '"';
}

static std::string keyText(DescriptorKey key)
{
    // A text registered for the key in the key-identifier table takes precedence over the
    // four-character form.
    if (const std::string* name = KeyIdTable::instance().textOf(key))
        return *name;
    std::string text;
    // The bytes are read from the most significant down, so bytes 'a','b','c','d' in that order
    // give "abcd". A single byte outside printable ASCII switches the whole key to the hex form.
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((key >> shift) & 0xff);
        if (c < 0x20 || c > 0x7e) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "0x%08X", unsigned(key));
            return buffer;
        }
        text += c;
    }
    return text;
}

static void indent(std::string& out, int depth)
{
    out += '\n';
    out.append(size_t(depth) * 2, ' ');
}

static bool appendNode(std::string& out, uint32_t ref, const DescriptorKey* classKey, int depth);

static bool appendValue(std::string& out, const DescValue& value, int depth)
{
    char buffer[40];
    switch (value.kind) {
    case DescKind::Integer:
        out += std::to_string(value.integer);
        return true;
    case DescKind::Float:
        // JSON has no literal for NaN or infinity, so these become strings.
        if (std::isnan(value.number))
            out += "\"nan\"";
        else if (std::isinf(value.number))
            out += value.number > 0 ? "\"inf\"" : "\"-inf\"";
        else {
            // Seventeen significant digits are enough for the text to read back as the same
            // double, so 0.1 prints as 0.10000000000000001.
            std::snprintf(buffer, sizeof buffer, "%.17g", value.number);
            out += buffer;
        }
        return true;
    case DescKind::Boolean:
        out += value.integer ? "true" : "false";
        return true;
    case DescKind::String:
        appendQuoted(out, std::string_view(value.payload, value.size));
        return true;
    case DescKind::Data: {
        static const char hex[] = "0123456789abcdef";
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(valueBytes(value));
        const size_t length = valueSize(value);
        out += "{\"length\": " + std::to_string(length) + ", \"hex\": \"";
        // The string is grown once to its final size and then filled in place, two hex characters
        // per byte: three bytes add six characters.
        size_t at = out.size();
        out.resize(at + 2 * length);
        for (size_t i = 0; i < length; ++i) {
            out[at++] = hex[bytes[i] >> 4];
            out[at++] = hex[bytes[i] & 15];
        }
        out += "\"}";
        return true;
    }
    case DescKind::HostString:
        appendQuoted(out, value.wide());
        return true;
    case DescKind::List:
        return appendNode(out, value.node, nullptr, depth);
    case DescKind::Object:
        return appendNode(out, value.node, &value.classKey, depth);
    }
    // A kind byte matching none of the cases makes the whole render fail.
    return false;
}

static bool appendNode(std::string& out, uint32_t ref, const DescriptorKey* classKey, int depth)
{
    const DescriptorStore& store = DescriptorStore::instance();
    const DescNode* node = store.find(ref);
    // The depth is checked at every node, so a tree nested deeper than kMaxDescriptorDepth, or a
    // nested reference the store no longer resolves, fails the render.
    if (!node || depth > kMaxDescriptorDepth)
        return false;
    out += node->isList ? '[' : '{';
    bool first = true;
    if (classKey) {
        indent(out, depth + 1);
        out += "\"@class\": ";
        appendQuoted(out, keyText(*classKey));
        first = false;
    }
    for (const DescEntry& entry : store.entries(ref)) {
        if (!first)
            out += ',';
        first = false;
        indent(out, depth + 1);
        if (!node->isList) {
            appendQuoted(out, keyText(entry.key));
            out += ": ";
        }
        if (!appendValue(out, entry.value, depth + 1))
            return false;
    }
    // An empty node closes on the same line ("{}" or "[]"); a non-empty one closes on its own
    // line, indented to the node's depth.
    if (!first)
        indent(out, depth);
    out += node->isList ? ']' : '}';
    return true;
}

bool descriptorToJson(DescriptorRef descriptor, std::string& out)
{
    if (!DescriptorStore::instance().findDescriptor(descriptor))
        return false;
    std::string text;
    if (!appendNode(text, descriptor, nullptr, 0))
        return false;
    text += '\n';
    out = std::move(text);
    return true;
}
