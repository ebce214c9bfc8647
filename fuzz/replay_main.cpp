// Runs a fuzz target without libFuzzer: over every given file (folders are read file by file) and over
// a fixed set of damaged copies of each: cuts, byte changes, sizes and counts set to edge values, and
// keywords written over the data. The copies depend on the file's bytes only, so a run repeats exactly.
//
// Usage: fuzz_<target>_replay [-dict=<target>.dict] [-mutations=N] file-or-folder...

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Present in sanitizer builds: called before the process dies of a report.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

using Bytes = std::string;

// A keyword of the dictionary and the size or count field that follows it in a file: its width (4 for a
// chunk or a count, 2 for a sub-chunk, 0 for none) and byte order.
struct Keyword {
    Bytes text;
    int sizeBytes;
    bool littleEndian;
};

// Reads the libFuzzer dictionary: lines name="value" with \xNN escapes; the name's prefix gives the
// field after the keyword: chunk_ a big-endian 32-bit size, sub_ a big-endian 16-bit size, count_ a
// little-endian 32-bit count or length.
static bool readDictionary(const QString& path, std::vector<Keyword>& keywords)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const std::string line = file.readLine().trimmed().toStdString();
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open)
            continue;
        Keyword keyword;
        const bool count = line.rfind("count_", 0) == 0;
        keyword.sizeBytes = line.rfind("chunk_", 0) == 0 || count ? 4 : line.rfind("sub_", 0) == 0 ? 2 : 0;
        keyword.littleEndian = count;
        for (size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 3 < close && line[i + 1] == 'x') {
                keyword.text.push_back(char(std::stoi(line.substr(i + 2, 2), nullptr, 16)));
                i += 3;
            } else if (line[i] == '\\' && i + 1 < close) {
                keyword.text.push_back(line[++i]);
            } else {
                keyword.text.push_back(line[i]);
            }
        }
        keywords.push_back(keyword);
    }
    return true;
}

// A small generator of its own, so that the copies are the same on every machine.
class Random {
public:
    explicit Random(const Bytes& seed)
    {
        for (unsigned char c : seed)
            m_state = (m_state ^ c) * 0x100000001B3ull;
    }
    uint64_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    size_t below(size_t n) { return n ? size_t(next() % n) : 0; }

private:
    uint64_t m_state = 0xCBF29CE484222325ull;
};

// The byte of a field that holds bits 8 * i upwards.
static size_t byteAt(size_t at, int i, int bytes, bool littleEndian)
{
    return at + size_t(littleEndian ? i : bytes - 1 - i);
}

static void putField(Bytes& data, size_t at, uint32_t value, int bytes, bool littleEndian)
{
    for (int i = 0; i < bytes; ++i) {
        const size_t to = byteAt(at, i, bytes, littleEndian);
        if (to < data.size())
            data[to] = char(value >> (8 * i));
    }
}

static uint32_t getField(const Bytes& data, size_t at, int bytes, bool littleEndian)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const size_t from = byteAt(at, i, bytes, littleEndian);
        if (from < data.size())
            value |= uint32_t(uint8_t(data[from])) << (8 * i);
    }
    return value;
}

// The damaged copies of one file, at most count of them.
static std::vector<Bytes> mutations(const Bytes& original, const std::vector<Keyword>& keywords, size_t count)
{
    std::vector<Bytes> out;
    const size_t size = original.size();

    // Cuts: every length within the header, then lengths spread over the file.
    for (size_t length = 0; length < std::min<size_t>(size, 24); ++length)
        out.push_back(original.substr(0, length));
    const size_t cuts = std::min<size_t>(size, count / 4);
    for (size_t k = 1; k < cuts && size > 24; ++k)
        out.push_back(original.substr(0, 24 + (size - 24) * k / cuts));

    // Sizes: each size or count field found after a keyword, set to edge values.
    std::vector<Bytes> sized;
    for (size_t at = 0; at < size; ++at) {
        for (const Keyword& keyword : keywords) {
            const size_t length = keyword.text.size();
            if (keyword.sizeBytes == 0 || length == 0 || original.compare(at, length, keyword.text) != 0)
                continue;
            const size_t field = at + length;
            const uint32_t old = getField(original, field, keyword.sizeBytes, keyword.littleEndian);
            const uint32_t top = keyword.sizeBytes == 4 ? 0xFFFFFFFFu : 0xFFFFu;
            for (uint32_t value : {0u, 1u, old - 1, old + 1, old / 2, old * 2, top / 2, top / 2 + 1, top}) {
                Bytes copy = original;
                putField(copy, field, value & top, keyword.sizeBytes, keyword.littleEndian);
                sized.push_back(copy);
            }
        }
    }
    Random random(original);
    // Keep an even spread when there are more than the budget allows.
    const size_t sizeBudget = std::min(sized.size(), count / 3);
    for (size_t k = 0; k < sizeBudget; ++k)
        out.push_back(sized[k * sized.size() / sizeBudget]);

    // Byte changes and keywords written over the data, one to four per copy.
    static const uint8_t edgeBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    while (out.size() < count && size > 0) {
        Bytes copy = original;
        const size_t changes = 1 + random.below(4);
        for (size_t c = 0; c < changes; ++c) {
            const size_t at = random.below(size);
            switch (random.below(3)) {
            case 0:
                copy[at] = char(uint8_t(copy[at]) ^ (1u << random.below(8)));
                break;
            case 1:
                copy[at] = char(edgeBytes[random.below(sizeof edgeBytes)]);
                break;
            default:
                if (!keywords.empty()) {
                    const Bytes& text = keywords[random.below(keywords.size())].text;
                    copy.replace(at, std::min(text.size(), size - at), text.substr(0, size - at));
                }
                break;
            }
        }
        out.push_back(copy);
    }
    if (out.size() > count)
        out.resize(count);
    return out;
}

// The input being run, kept so that a failure can say which one it was and leave a copy of it.
static const Bytes* currentInput = nullptr;
static std::string currentName;
// The copy of a failing input: the program's name and "-failed", in the current folder.
static std::string failedCopy;

static void saveFailedInput()
{
    if (!currentInput)
        return;
    std::fprintf(stderr, "fuzz_replay: failed on %s; the input is in %s\n", currentName.c_str(),
                 failedCopy.c_str());
    if (std::FILE* file = std::fopen(failedCopy.c_str(), "wb")) {
        std::fwrite(currentInput->data(), 1, currentInput->size(), file);
        std::fclose(file);
    }
    currentInput = nullptr;
}

static void onAbort(int)
{
    saveFailedInput();
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

static void run(const Bytes& data, const std::string& name)
{
    currentInput = &data;
    currentName = name;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    currentInput = nullptr;
}

static bool readFile(const QString& path, Bytes& data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    data.assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

int main(int argc, char** argv)
{
    std::vector<Keyword> keywords;
    size_t count = 400;
    failedCopy = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString() + "-failed";
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("-dict=")) {
            if (!readDictionary(arg.mid(6), keywords)) {
                std::fprintf(stderr, "fuzz_replay: cannot read %s\n", argv[i] + 6);
                return 2;
            }
        } else if (arg.startsWith("-mutations=")) {
            count = size_t(arg.mid(11).toUInt());
        } else if (QFileInfo(arg).isDir()) {
            const QDir folder(arg);
            for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
                files << folder.filePath(name);
        } else {
            files << arg;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: fuzz_<target>_replay [-dict=file] [-mutations=N] file-or-folder...\n");
        return 2;
    }

    std::signal(SIGABRT, onAbort);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(saveFailedInput);

    size_t inputs = 0;
    for (const QString& path : files) {
        Bytes original;
        if (!readFile(path, original)) {
            std::fprintf(stderr, "fuzz_replay: cannot read %s\n", qPrintable(path));
            return 2;
        }
        const std::string name = path.toStdString();
        run(original, name);
        ++inputs;
        const std::vector<Bytes> copies = mutations(original, keywords, count);
        for (size_t k = 0; k < copies.size(); ++k) {
            run(copies[k], name + " copy " + std::to_string(k));
            ++inputs;
        }
    }
    std::printf("fuzz_replay: %zu inputs from %lld files, every result sound\n", inputs,
                qlonglong(files.size()));
    return 0;
}
