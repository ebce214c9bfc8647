#pragma once
// Runs a program of the project as a user does, from an argument list, so that paths reach it as
// they are, whatever letters or spaces they hold.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>
#include <sys/resource.h>

struct ProgramRun {
    int status = -1;     // the exit status; -1 when the program did not start or did not exit
    std::string output;  // standard output, with standard error when merged
    std::string errors;  // standard error, unless merged
};

struct RunOptions {
    bool merged = false;    // standard error mixed into `output`, in the order written
    QString input;          // the file on standard input; nothing when empty
    QString workingDir;     // the current folder; the test's own when empty
    QString outputFile;     // the file standard output (and merged standard error) goes to; none when empty
    int memoryLimitMB = 0;  // when set, a program taking more memory than this many megabytes is stopped
};

// A path in the file system's encoding, as compiled into a test or given by the system.
inline QString localPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Stops what `process` runs once it takes more than `megabytes` of memory, so that a program reading
// without end fails its test instead of the machine. A build with AddressSanitizer reserves far more
// address space than that for itself, so there the sanitizer watches the memory in use instead.
inline void limitMemory(QProcess& process, int megabytes)
{
#ifdef __SANITIZE_ADDRESS__
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") +
                                           ":hard_rss_limit_mb=" + QString::number(megabytes));
    process.setProcessEnvironment(environment);
#else
    process.setChildProcessModifier([megabytes] {
        const rlimit limit{rlim_t(megabytes) << 20, rlim_t(megabytes) << 20};
        setrlimit(RLIMIT_AS, &limit);
    });
#endif
}

// Runs `program` with `arguments` and waits for it to end.
inline ProgramRun runProgram(const QString& program, const QStringList& arguments,
                             const RunOptions& options = {})
{
    QProcess process;
    process.setProcessChannelMode(options.merged ? QProcess::MergedChannels : QProcess::SeparateChannels);
    process.setStandardInputFile(options.input.isEmpty() ? QProcess::nullDevice() : options.input);
    if (!options.workingDir.isEmpty())
        process.setWorkingDirectory(options.workingDir);
    if (!options.outputFile.isEmpty())
        process.setStandardOutputFile(options.outputFile);
    if (options.memoryLimitMB > 0)
        limitMemory(process, options.memoryLimitMB);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted(-1)) {
        ADD_FAILURE() << "cannot start " << program.toStdString() << ": "
                      << process.errorString().toStdString();
        return run;
    }
    // A program that waits for what never comes fails the test instead of hanging it.
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << program.toStdString() << " did not end";
        process.kill();
        process.waitForFinished(-1);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    }
    run.output = process.readAllStandardOutput().toStdString();
    if (!options.merged)
        run.errors = process.readAllStandardError().toStdString();
    return run;
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
