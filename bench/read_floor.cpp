// The floor of the benchmark: reads a VXO file and decodes every point and polygon index into arrays,
// nothing else. What an import cannot do without.
//
// Usage: read_floor FILE

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

static uint32_t u4(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_floor FILE\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file)
        return 1;
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::vector<uint8_t> data(size_t(length > 0 ? length : 0));
    const size_t got = std::fread(data.data(), 1, data.size(), file);
    std::fclose(file);
    if (got != data.size() || data.size() < 12)
        return 1;

    std::vector<float> points;
    std::vector<uint32_t> polygonStarts;
    std::vector<int32_t> indices;
    size_t at = 12;
    while (at + 8 <= data.size()) {
        const uint32_t id = u4(&data[at]);
        const size_t size = u4(&data[at + 4]);
        const size_t start = at + 8;
        const size_t end = std::min(data.size(), start + size);
        if (id == u4(reinterpret_cast<const uint8_t*>("PNTS"))) {
            for (size_t p = start; p + 12 <= end; p += 4) {
                const uint32_t bits = u4(&data[p]);
                float value;
                std::memcpy(&value, &bits, 4);
                points.push_back(value);
            }
        } else if (id == u4(reinterpret_cast<const uint8_t*>("POLS"))) {
            size_t p = start + 4;
            while (p + 2 <= end) {
                const int count = (data[p] << 8 | data[p + 1]) & 0x3FF;
                p += 2;
                polygonStarts.push_back(uint32_t(indices.size()));
                for (int i = 0; i < count && p + 2 <= end; ++i) {
                    if (data[p] == 0xFF && p + 4 <= end) {
                        indices.push_back(int32_t(u4(&data[p]) & 0xFFFFFF));
                        p += 4;
                    } else {
                        indices.push_back(data[p] << 8 | data[p + 1]);
                        p += 2;
                    }
                }
            }
        }
        at = start + size + (size & 1);
    }
    std::printf("%zu points, %zu polygons, %zu corners\n", points.size() / 3, polygonStarts.size(),
                indices.size());
    return 0;
}
