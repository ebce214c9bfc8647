#pragma once

#include "VXORecords.h"

#include <QFile>

#include <cstdint>
#include <string>

class QDataStream;
class QString;
class VXOReader;

// The object file to load and the reader to call; the reader is not owned. loadVXO opens the file,
// which closes when this object is destroyed.
class VXOFile : public QFile {
public:
    VXOFile(const QString &path, VXOReader *reader) : QFile(path), reader(reader) {}

    VXOReader *const reader;
};

// Reads the whole FORM and calls the file's reader for each piece. Returns finish()'s result, or false
// when the file cannot be opened, is not a "VXO2" FORM, ends right after its form type, or a reader
// operation returns false. std::bad_alloc passes through with everything of the current chunk released.
bool loadVXO(VXOFile *file);

// Field readers; each returns the bytes it used.
int readVX(QDataStream &in, int32_t &value);
int readS0(QDataStream &in, std::string &text);

// Texture-block readers of a surface chunk; each returns the byte count of its region as read.
int readTextureBlock(QDataStream &in, int size, VXOTextureBlock &block);
int readBlockHeader(QDataStream &in, VXOTextureBlock &block);
int readImageMap(QDataStream &in, VXOTextureBlock &block, int size);
int readTextureMap(QDataStream &in, VXOTextureMap &map, int size);
