#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Builds VXO files field by field for tests and sample files, in the file's big-endian order.
// form(), chunk() and sub() open a FORM, a chunk (I4 size) or a sub-chunk (U2 size); end() closes the
// innermost one, writing its size and a pad byte when the data is odd. A whole file reads:
//
//     VXOWriter w;
//     w.form().chunk("PNTS").f4(1).f4(2).f4(3).end().end();
//
// Broken files are stated with raw fields: header() writes a chunk header with any size, cut() drops
// the end of the data.
class VXOWriter {
public:
    VXOWriter& id4(const char (&id)[5]);
    VXOWriter& u1(uint8_t value);
    VXOWriter& u2(uint16_t value);
    VXOWriter& u4(uint32_t value);
    VXOWriter& i4(int32_t value);
    VXOWriter& f4(float value);
    VXOWriter& f4Bits(uint32_t bits);  // a float given by its bit pattern
    VXOWriter& vx(uint32_t index);     // two bytes below 0xFF00, else four
    VXOWriter& vx4(uint32_t index);    // always the four-byte form
    VXOWriter& s0(const std::string& text);
    VXOWriter& bytes(std::initializer_list<uint8_t> values);

    VXOWriter& form(const char (&type)[5] = "VXO2");
    VXOWriter& chunk(const char (&id)[5]);
    VXOWriter& sub(const char (&id)[5]);
    VXOWriter& end();

    VXOWriter& header(const char (&id)[5], uint32_t size);     // chunk header with a stated size
    VXOWriter& subHeader(const char (&id)[5], uint16_t size);  // sub-chunk header with a stated size
    VXOWriter& cut(size_t bytesToDrop);

    size_t size() const { return m_data.size(); }
    // The file as built; every open FORM, chunk or sub-chunk must have been closed.
    const std::string& data() const;
    bool save(const std::string& path) const;

private:
    struct Open {
        size_t sizeAt;  // offset of the size field
        int sizeBytes;  // 4 or 2
        bool isForm;    // a FORM counts its bytes after the size field and has no pad byte
    };

    void patch(size_t at, uint32_t value, int bytes);

    std::string m_data;
    std::vector<Open> m_open;
};
