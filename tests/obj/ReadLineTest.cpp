// Line reading shared by the object and library readers.

#include "tests/obj/OBJFixtures.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<std::string, bool>>;

// Every line readLine gives until the end of the stream, with its result.
Lines readAll(const TextFolder& folder, const std::string& bytes, std::size_t lineSize)
{
    // Writes the bytes to a file in the fixture folder, then reopens it through the C library in
    // text mode ("r"), which is how readLine is driven.
    folder.write("lines.txt", bytes);
    const QByteArray name = QFile::encodeName(folder.path("lines.txt"));
    std::FILE* file = std::fopen(name.constData(), "r");
    Lines lines;
    // If the file cannot be opened, an empty list comes back, so the comparison in the caller
    // fails instead of reading a null stream.
    if (!file)
        return lines;
    std::vector<char> line(lineSize);
    // feof turns true only after a read has hit the end, so a stream ending in a line feed yields
    // one more, empty line, as the expected lists show; the cap of 100 stops a readLine that never
    // reaches the end.
    while (!std::feof(file) && lines.size() < 100) {
        const bool whole = readLine(line.data(), lineSize, file);
        // The string is built up to the first NUL, so this relies on readLine terminating the
        // buffer on every call.
        lines.emplace_back(line.data(), whole);
    }
    std::fclose(file);
    return lines;
}

TEST(ReadLine, SplitsAndTrims)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t lineSize;
        Lines expected;
    };
    // With lineSize 8 a cut line holds at most 7 characters and reports false; "abcdefg\n" fills
    // the buffer exactly, so its line feed is read on the next call as an empty, whole line.
    const Case cases[] = {
        {"no line end at the end", "a\nb", 64, {{"a", true}, {"b", true}}},
        {"line feed at the end", "a\n", 64, {{"a", true}, {"", true}}},
        {"carriage return and line feed", "a\r\nb", 64, {{"a", true}, {"", true}, {"b", true}}},
        {"carriage return alone", "a\rb", 64, {{"a", true}, {"b", true}}},
        {"white space trimmed", "  x \t y \t\n", 64, {{"x \t y", true}, {"", true}}},
        {"empty stream", "", 64, {{"", true}}},
        {"long line cut, untrimmed", " abcdefghij\n", 8, {{" abcdef", false}, {"ghij", true}, {"", true}}},
        {"exactly full before its end", "abcdefg\nh", 8, {{"abcdefg", false}, {"", true}, {"h", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextFolder folder;
        EXPECT_EQ(readAll(folder, c.bytes, c.lineSize), c.expected);
    }
}

TEST(ReadLine, FullSizeLine)
{
    TextFolder folder;
    // The first read takes kOBJLineSize - 1 characters, leaving (kOBJLineSize + 9) - (kOBJLineSize
    // - 1) = 10 for the second; with no line feed at the end there is no third line.
    const std::string longText(kOBJLineSize + 9, 'x');
    const Lines lines = readAll(folder, longText, kOBJLineSize);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first.size(), kOBJLineSize - 1);
    EXPECT_FALSE(lines[0].second);
    EXPECT_EQ(lines[1], (std::pair<std::string, bool>(std::string(10, 'x'), true)));
}

}  // namespace
