// The scene descriptor the host receives for a set of fixed objects stays the same byte for byte:
// the sample object, the fuzz seeds and a generated sphere, against sizes and hashes recorded from
// the import as it was. Texture paths found beside the object name the fixture folder; that part of
// a path is written as "<folder>" before hashing, so the values hold wherever the test runs.

#include "tests/host/HostTestSupport.h"

#include "vxowriter/VXOShapes.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

struct Pinned {
    const char* name;
    std::string source;  // the file to copy; empty for the generated sphere
    int16_t result;      // of the read sequence
    size_t size;         // of the received bytes, folder written as "<folder>"; 0 when refused
    uint64_t hash;       // FNV-1a of those bytes
};

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Replaces `folder` at the start of every string value by "<folder>", fixing the string's length
// (a kind byte 3 and a little-endian uint32 length come before the text).
std::vector<uint8_t> withFolderNamed(std::vector<uint8_t> bytes, const std::string& folder)
{
    const std::string placeholder = "<folder>";
    // Compared as bytes: a char beyond ASCII is negative where char is signed.
    const std::vector<uint8_t> name(folder.begin(), folder.end());
    std::vector<uint8_t> out;
    size_t from = 0;
    for (;;) {
        auto at = std::search(bytes.begin() + from, bytes.end(), name.begin(), name.end());
        if (at == bytes.end())
            break;
        size_t offset = size_t(at - bytes.begin());
        EXPECT_GE(offset, 5u);
        EXPECT_EQ(bytes[offset - 5], 3) << "the folder outside a string";
        uint32_t length;
        std::memcpy(&length, &bytes[offset - 4], 4);
        length = uint32_t(length - folder.size() + placeholder.size());
        out.insert(out.end(), bytes.begin() + from, bytes.begin() + offset - 4);
        out.insert(out.end(), reinterpret_cast<uint8_t*>(&length), reinterpret_cast<uint8_t*>(&length) + 4);
        out.insert(out.end(), placeholder.begin(), placeholder.end());
        from = offset + folder.size();
    }
    out.insert(out.end(), bytes.begin() + from, bytes.end());
    return out;
}

struct SceneBytes : FolderTest {
    void SetUp() override
    {
        FolderTest::SetUp();
        makeFolder("kxhost_bytes_");
        // Every image the fixtures name, so that each path is found in the folder.
        for (const char* image : {"sample_checker.tga", "image.tga", "colour.tga", "sky.tga", "sphere.tga"})
            place(image, "");
        h().record().requestedWidth = 800;
        h().record().requestedHeight = 600;
    }

    // The bytes of the descriptor handle in the 3D-layer record, as they are when read finish comes.
    std::vector<uint8_t> received(const std::string& path, int16_t& result)
    {
        std::vector<uint8_t> bytes;
        h().beforeCall = [&](int16_t selector) {
            HostHandle handle = h().layerRecord().sceneDescriptor;
            if (selector != 4 || !handle)
                return;
            const uint8_t* data = HandleStore::instance().bytes(handle);
            bytes.assign(data, data + HandleStore::instance().size(handle));
        };
        result = h().readFile(path);
        h().beforeCall = nullptr;
        return withFolderNamed(bytes, folder);
    }
};

}  // namespace

TEST_F(SceneBytes, ReceivedDescriptorsMatchTheRecordedOnes)
{
    const std::string seeds = FUZZ_SEEDS_PATH;
    const Pinned pinned[] = {
        {"sample.vxo", SAMPLE_PATH, 0, 11321, 0xeeef624a4a418d1full},
        {"projection0.vxo", seeds + "/projection0.vxo", 0, 5479, 0xcba262eec05a6889ull},
        {"projection1.vxo", seeds + "/projection1.vxo", 0, 5479, 0xe6cd1f5dbc2e1589ull},
        {"projection2.vxo", seeds + "/projection2.vxo", 0, 5479, 0x1551a5078feb751dull},
        {"projection3.vxo", seeds + "/projection3.vxo", 0, 5479, 0x3bc20b2403fa9f6full},
        {"projection4.vxo", seeds + "/projection4.vxo", 0, 5479, 0xaebd2225dd8c0801ull},
        {"projection5.vxo", seeds + "/projection5.vxo", 0, 5383, 0x5b0300b3dbe2b93cull},
        {"surface.vxo", seeds + "/surface.vxo", 0, 3014, 0x40266c20c2f82f26ull},
        {"other_chunks.vxo", seeds + "/other_chunks.vxo", -30501, 0, 0xcbf29ce484222325ull},
        {"infinite-point-cylindrical.vxo", FUZZ_CORPUS_PATH "/infinite-point-cylindrical.vxo", 0, 5415,
         0x14ce1645f3883804ull},
        {"sphere.vxo", "", 0, 82402, 0xc303ac3840f12453ull},
    };
    for (const Pinned& fixture : pinned) {
        SCOPED_TRACE(fixture.name);
        std::string path =
            place(fixture.name, fixture.source.empty() ? sphereObject(12) : readAll(fixture.source));
        int16_t result = 0;
        std::vector<uint8_t> bytes = received(path, result);
        EXPECT_EQ(result, fixture.result);
        EXPECT_EQ(bytes.size(), fixture.size);
        EXPECT_EQ(fnv1a(bytes), fixture.hash);
    }
}

TEST_F(SceneBytes, TexturePathsFoundBesideTheObjectAreWrittenWithTheFolderNamed)
{
    std::string path = place("sample.vxo", readAll(SAMPLE_PATH));
    int16_t result = -1;
    std::vector<uint8_t> bytes = received(path, result);
    ASSERT_EQ(result, 0);
    const std::string expected = "<folder>/sample_checker.tga";
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), expected.begin(), expected.end()), bytes.end());
}
