#pragma once
// Folders for the scripts and the benchmark runner, whose paths hold a space and a letter beyond
// ASCII, as a user's may.

#include "tests/support/RunProgram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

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

// Writes a program that runs in place of a real one, with the folders it lies in.
inline bool writeStandIn(const QString& path, const QByteArray& script)
{
    return QDir().mkpath(QFileInfo(path).path()) && writeFile(path, script) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Puts the project's sample object at `path`, as an input a program reads in a test.
inline bool copySample(const QString& path)
{
    return QFile::copy(localPath(PROJECT_SOURCE_DIR) + "/examples/sample.vxo", path);
}

// The row of `input` in the benchmark's table; empty when the table has none.
inline std::string rowOf(const std::string& table, const std::string& input)
{
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(input + " ", 0) == 0)
            return line;
    }
    return {};
}

// The cells of a table row between its bars, as words: a time such as ">0.5 s" is two of them.
inline std::vector<std::vector<std::string>> cells(const std::string& row)
{
    std::vector<std::vector<std::string>> columns(1);
    std::istringstream words(row);
    for (std::string word; words >> word;) {
        if (word == "|")
            columns.emplace_back();
        else
            columns.back().push_back(word);
    }
    return columns;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The process ids a stand-in writes to `path`, on one line, once it runs: `count` of them, or what
// the line held when `seconds` have passed without it.
inline std::vector<pid_t> idsWrittenTo(const QString& path, size_t count, int seconds)
{
    const QDeadlineTimer deadline(seconds * 1000);
    for (;;) {
        std::vector<pid_t> ids;
        const QByteArray line = readFile(path);
        std::istringstream words(line.endsWith('\n') ? line.toStdString() : std::string());
        for (long id; words >> id;)
            ids.push_back(pid_t(id));
        if (ids.size() >= count || deadline.hasExpired())
            return ids;
        QThread::msleep(20);
    }
}
