#pragma once

#include "common/io/VXORecords.h"

#include <QFile>

#include <cstdint>
#include <string>

class QString;
class VXOReader;

// How far loadVXO went, kept up to date as it goes, so that a caller can tell the user where a load
// that failed, or that std::bad_alloc ended, stopped. The load itself does not depend on it.
struct VXOLoadProgress {
    enum Step {
        Opening,  // the file is not open yet
        Header,   // the file is read into memory and its start is looked at: the load stops here when
                  // the file does not start with a FORM of type "VXO2"
        Chunks,   // the FORM's chunks are walked
        Finish,   // every chunk was read; the reader's finish() is called
        Done,     // the load went through
    };
    Step step = Opening;
    // While the chunks are walked: the id of the chunk being read (0 before the first one) and the byte
    // where its header starts, or where the first one would start.
    uint32_t chunk = 0;
    int64_t chunkStart = 0;
};

// The object file to load and the reader to call; the reader is not owned. loadVXO opens the file,
// which closes when this object is destroyed.
class VXOFile : public QFile {
public:
    VXOFile(const QString& path, VXOReader* reader) : QFile(path), reader(reader) {}

    VXOReader* const reader;
    VXOLoadProgress progress;
};

// Reads the file into memory at once, then reads the whole FORM from there and calls the file's reader for
// each piece. Returns finish()'s result, or false when the file cannot be opened, is not a "VXO2" FORM, ends
// right after its form type, or a reader operation returns false. std::bad_alloc passes through with
// everything of the current chunk released.
bool loadVXO(VXOFile* file);

// The bytes of a file in memory and a read position. A read that needs more bytes than are left yields
// 0 and leaves the position at the end of the data.
class VXOBytes {
public:
    VXOBytes(const char* data, int64_t size) : data_(reinterpret_cast<const uint8_t*>(data)), size_(size) {}

    bool atEnd() const { return pos_ >= size_; }
    int64_t pos() const { return pos_; }
    int64_t size() const { return size_; }
    // To a position from 0 to size().
    void seek(int64_t pos) { pos_ = pos; }

    uint8_t u1()
    {
        if (pos_ >= size_)
            return 0;
        return data_[pos_++];
    }
    uint16_t u2()
    {
        const uint8_t* p = take(2);
        return p ? uint16_t(p[0] << 8 | p[1]) : 0;
    }
    uint32_t u4()
    {
        const uint8_t* p = take(4);
        return p ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3] : 0;
    }

private:
    // The next `count` bytes, or null (with the position at the end) when fewer are left.
    const uint8_t* take(int64_t count)
    {
        if (size_ - pos_ < count) {
            pos_ = size_;
            return nullptr;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += count;
        return p;
    }

    const uint8_t* data_;
    int64_t size_;
    int64_t pos_ = 0;
};

// Field readers; each returns the bytes it used.
int readVX(VXOBytes& in, int32_t& value);
int readS0(VXOBytes& in, std::string& text);

// Texture-block readers of a surface chunk; each returns the byte count of its region as read.
int readTextureBlock(VXOBytes& in, int size, VXOTextureBlock& block);
int readBlockHeader(VXOBytes& in, VXOTextureBlock& block);
int readImageMap(VXOBytes& in, VXOTextureBlock& block, int size);
int readTextureMap(VXOBytes& in, VXOTextureMap& map, int size);
