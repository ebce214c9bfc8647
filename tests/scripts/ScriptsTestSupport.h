#pragma once
// Folders for the scripts and the benchmark runner, whose paths hold a space and a letter beyond
// ASCII, as a user's may; trees of copied scripts and stand-ins; and the processes they start, held
// and taken in.

#include "tests/support/RunProgram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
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

// Copies scripts/NAME of the project into the tree, with what the scripts source from scripts/lib
// and, for bench.sh, the list of inputs it checks its arguments against; the copy's path, or an empty
// one on failure.
inline QString copyScript(const QTemporaryDir& tree, const QString& name)
{
    const QString source = localPath(PROJECT_SOURCE_DIR);
    const QString scripts = source + "/scripts/";
    const QString copy = tree.filePath("scripts/" + name);
    if (!QDir(tree.path()).mkpath("scripts/lib") || !QFile::copy(scripts + name, copy))
        return {};
    if (name == "bench.sh" && (!QDir(tree.path()).mkpath("bench") ||
                               !QFile::copy(source + "/bench/inputs.txt", tree.filePath("bench/inputs.txt"))))
        return {};
    for (const QString& file : QDir(scripts + "lib").entryList(QDir::Files)) {
        const QString target = tree.filePath("scripts/lib/" + file);
        if (!QFileInfo::exists(target) && !QFile::copy(scripts + "lib/" + file, target))
            return {};
    }
    return copy;
}

// Copies scripts/NAME into the tree, beside a set-up and a CMake (first on the path of withTools)
// that do nothing; the copy's path, or an empty one on failure.
inline QString copyScriptWithQuietBuild(const QTemporaryDir& tree, const QString& name)
{
    const QString copy = copyScript(tree, name);
    if (copy.isEmpty() || !writeFile(tree.filePath("scripts/setup.sh"), "exit 0\n") ||
        !writeStandIn(tree.filePath("tools/cmake"), "#!/bin/sh\nexit 0\n"))
        return {};
    return copy;
}

// The tree's path as the scripts see it, with no link on the way.
inline QString realPath(const QTemporaryDir& tree)
{
    return QFileInfo(tree.path()).canonicalFilePath();
}

// Signals a script the test started, or its process group, while it still runs: never an id of 1 or
// less, which would name no process of the test's (or all of them).
inline bool signalScript(const QProcess& script, int signal, bool toGroup = false)
{
    const pid_t id = pid_t(script.processId());
    return script.state() == QProcess::Running && id > 1 && kill(toGroup ? -id : id, signal) == 0;
}

// Whether `done` holds within `seconds`, asked every tenth of a second: a hang guard, not a timing.
inline bool within(int seconds, const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(seconds * 1000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// The environment with the tree's tools first on the path.
inline QProcessEnvironment withTools(const QTemporaryDir& tree)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", tree.filePath("tools") + ":" + environment.value("PATH"));
    return environment;
}

// A process that a script started, held from a moment it surely ran by a pidfd: checked and ended
// as itself even once its id could name another process.
class HeldProcess {
public:
    explicit HeldProcess(pid_t id) : fd_(id > 1 ? int(syscall(SYS_pidfd_open, id, 0)) : -1) {}
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;
    ~HeldProcess()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool held() const { return fd_ >= 0; }
    // Whether it ends within `seconds` (a hang guard).
    bool endsWithin(int seconds) const
    {
        pollfd ended{fd_, POLLIN, 0};
        return fd_ >= 0 && poll(&ended, 1, seconds * 1000) == 1;
    }
    void kill() const
    {
        if (fd_ >= 0)
            syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0);
    }

private:
    int fd_;
};

// Makes this test the parent of what a program it started (the runner, a script) leaves behind when it
// ends, as the runner is of what its programs leave (a subreaper): such a process is then this test's
// own child, whose id no other process can take until this test has waited for it, so that it can be
// told apart and ended safely. Only once that program has ended may it be asked what is left.
class Adopter {
public:
    Adopter() { EXPECT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0) << std::strerror(errno); }
    ~Adopter()
    {
        leftRunning(0);
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }

    // Waits up to `seconds` for the processes left to this test to end by themselves, and ends those
    // that still run then; what they were ("ID (COMMAND LINE)"), if any.
    std::vector<std::string> leftRunning(int seconds)
    {
        std::vector<std::string> left;
        const QDeadlineTimer deadline(seconds * 1000);
        for (std::vector<pid_t> children = ownChildren(); !children.empty(); children = ownChildren()) {
            for (const pid_t child : children) {
                siginfo_t ended = {};
                if (waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG) == 0 && ended.si_pid == child)
                    continue;
                if (!deadline.hasExpired())
                    continue;
                left.push_back(std::to_string(child) + " (" + commandLine(child) + ")");
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
            }
            QThread::msleep(20);
        }
        return left;
    }

private:
    static std::vector<pid_t> ownChildren()
    {
        std::vector<pid_t> children;
        for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            std::ifstream list("/proc/self/task/" + task.toStdString() + "/children");
            for (long id; list >> id;) {
                if (id > 1)  // as every child's is: never init's
                    children.push_back(pid_t(id));
            }
        }
        return children;
    }

    static std::string commandLine(pid_t id)
    {
        std::ifstream file("/proc/" + std::to_string(id) + "/cmdline");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::replace(text.begin(), text.end(), '\0', ' ');
        return text;
    }
};
