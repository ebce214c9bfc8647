#pragma once
// Folders for the scripts and the benchmark runner, whose paths hold a space and a letter beyond
// ASCII, as a user's may.

#include "tests/support/RunProgram.h"

#include <QDir>

#include <string>

// The template of a QTemporaryDir under the system's temporary folder.
inline QString temporaryFolder()
{
    return QDir::tempPath() + QString::fromUtf8("/kx scripts été-XXXXXX");
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
