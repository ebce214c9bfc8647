/*
 * Appends big-endian fields to one byte string, building every wider value from u1 so the byte
 * order never depends on the host. form(), chunk() and sub() write a zero size placeholder and
 * push a record of where it sits. end() pops the innermost record and patches the real length in,
 * so opens and ends must pair up in nesting order. data() and save() throw while any record stays
 * open.
 */
#include "vxowriter/VXOWriter.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

VXOWriter& VXOWriter::id4(const char (&id)[5])
{
    m_data.append(id, 4);
    return *this;
}

VXOWriter& VXOWriter::u1(uint8_t value)
{
    m_data.push_back(char(value));
    return *this;
}

VXOWriter& VXOWriter::u2(uint16_t value)
{
    return u1(uint8_t(value >> 8)).u1(uint8_t(value));
}

VXOWriter& VXOWriter::u4(uint32_t value)
{
    return u2(uint16_t(value >> 16)).u2(uint16_t(value));
}

VXOWriter& VXOWriter::i4(int32_t value)
{
    return u4(uint32_t(value));
}

VXOWriter& VXOWriter::f4(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return u4(bits);
}

VXOWriter& VXOWriter::f4Bits(uint32_t bits)
{
    return u4(bits);
}

VXOWriter& VXOWriter::vx(uint32_t index)
{
    // Indices from 0xFF00 up take four bytes, with a top byte of FF marking the long form and only
    // the low 24 bits kept; e.g. 0xFF00 is written FF 00 FF 00.
    return index < 0xFF00 ? u2(uint16_t(index)) : vx4(index);
}

VXOWriter& VXOWriter::vx4(uint32_t index)
{
    return u4(0xFF000000u | (index & 0xFFFFFFu));
}

VXOWriter& VXOWriter::s0(const std::string& text)
{
    m_data.append(text);
    m_data.push_back('\0');
    // Text plus its terminator is padded to an even count: "ab" gives three bytes, so a fourth
    // zero follows.
    if ((text.size() + 1) & 1)
        m_data.push_back('\0');
    return *this;
}

VXOWriter& VXOWriter::bytes(std::initializer_list<uint8_t> values)
{
    for (uint8_t v : values)
        u1(v);
    return *this;
}

VXOWriter& VXOWriter::form(const char (&type)[5])
{
    id4("FORM");
    m_open.push_back({m_data.size(), 4, true});
    return u4(0).id4(type);
}

VXOWriter& VXOWriter::chunk(const char (&id)[5])
{
    id4(id);
    m_open.push_back({m_data.size(), 4, false});
    return u4(0);
}

VXOWriter& VXOWriter::sub(const char (&id)[5])
{
    id4(id);
    m_open.push_back({m_data.size(), 2, false});
    return u2(0);
}

VXOWriter& VXOWriter::end()
{
    if (m_open.empty())
        throw std::logic_error("VXOWriter::end without an open chunk");
    const Open open = m_open.back();
    m_open.pop_back();
    // The length counts everything after the size field, for a FORM including its type ID; e.g. a
    // chunk of three floats gives 12.
    const size_t length = m_data.size() - open.sizeAt - open.sizeBytes;
    patch(open.sizeAt, uint32_t(length), open.sizeBytes);
    // The pad byte is added after patching, so it is not counted in the size.
    if (!open.isForm && (length & 1))
        u1(0);
    return *this;
}

VXOWriter& VXOWriter::header(const char (&id)[5], uint32_t size)
{
    return id4(id).u4(size);
}

VXOWriter& VXOWriter::subHeader(const char (&id)[5], uint16_t size)
{
    return id4(id).u2(size);
}

VXOWriter& VXOWriter::cut(size_t bytesToDrop)
{
    // Dropping more than the data holds leaves it empty instead of wrapping the size.
    m_data.resize(bytesToDrop < m_data.size() ? m_data.size() - bytesToDrop : 0);
    return *this;
}

const std::string& VXOWriter::data() const
{
    if (!m_open.empty())
        throw std::logic_error("VXOWriter::data with an open chunk");
    return m_data;
}

bool VXOWriter::save(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The file is already opened and truncated when data() throws on an open chunk.
    out.write(data().data(), std::streamsize(m_data.size()));
    return bool(out.flush());
}

void VXOWriter::patch(size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        m_data[at + i] = char(value >> (8 * (bytes - 1 - i)));
}
