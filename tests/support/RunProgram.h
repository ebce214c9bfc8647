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

#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ProgramRun {
    int status = -1;     // the exit status; -1 when the program did not start or did not exit
    int signal = 0;      // the signal that ended the program, when one did
    std::string output;  // standard output, with standard error when merged
    std::string errors;  // standard error, unless merged
};

struct RunOptions {
    bool merged = false;    // standard error mixed into `output`, in the order written
    QString input;          // the file on standard input; nothing when empty
    QString workingDir;     // the current folder; the test's own when empty
    QString outputFile;     // the file standard output (and merged standard error) goes to; none when empty
    int memoryLimitMB = 0;  // when set, a program taking more memory than this many megabytes is stopped
    // A program still running after this many seconds is stopped and fails the test: a run that could
    // wait for ever sets a few seconds, so that it fails at once.
    int deadlineSeconds = 120;
    // When not empty, the program's path and its arguments byte for byte, in place of those given as
    // text: a name that is not valid in the file system's encoding (Latin-1 where UTF-8 is read) is no text.
    std::vector<std::string> byteCommand;
};

// Marks the set-up QProcess runs in the child between fork and exec. QProcess runs it in a child that
// shares this process's memory and stack (vfork), and the child never returns from it: a frame guarded
// by the address sanitizer would leave its guards behind in this process's stack and fail a later,
// sound call here. So the set-up, and what it calls of the test's own, is not instrumented.
#define KX_CHILD_SETUP __attribute__((no_sanitize("address")))

// Ties a program that the test starts in a process group of its own, which the terminal's Ctrl-C does
// not reach, to the test `test` (its id, taken before the start): when the test ends, however it ends,
// the program gets SIGTERM, with that signal's usual action and unblocked, and a script among such
// programs can still end the steps it started before it exits; at once should the test have ended
// already, which is when this returns false and the program must not be run. Called in the child
// between fork and exec, by every start of a program in a group of its own.
inline KX_CHILD_SETUP bool tieToTest(pid_t test)
{
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    return sigaction(SIGTERM, &usual, nullptr) == 0 && sigprocmask(SIG_UNBLOCK, &term, nullptr) == 0 &&
           prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && getppid() == test;
}

// A path in the file system's encoding, as compiled into a test or given by the system.
inline QString localPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Limits what `process` runs to `megabytes` of memory, so that a program reading without end fails its
// test instead of the machine; returns the limit of address space the child is to set itself. A build
// with AddressSanitizer reserves far more address space than that for itself, so there the sanitizer
// watches the memory in use instead, and the child sets no limit.
#ifdef __SANITIZE_ADDRESS__
inline rlim_t limitMemory(QProcess& process, int megabytes)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") +
                                           ":hard_rss_limit_mb=" + QString::number(megabytes));
    process.setProcessEnvironment(environment);
    return 0;
}
#else
inline rlim_t limitMemory(QProcess&, int megabytes)
{
    return rlim_t(megabytes) << 20;
}
#endif

// Ends the program `process` runs, and with it every process of the group it leads when it leads one,
// so that nothing it started is left behind. The group is signalled only while the program is this
// process's child not yet waited for (SIGCHLD held meanwhile, so that no handler waits for it), since
// until then its id, which is the group's, is no other process's.
inline void endProgramAndGroup(QProcess& process)
{
    const pid_t pid = pid_t(process.processId());
    sigset_t childEnded, previous;
    sigemptyset(&childEnded);
    sigaddset(&childEnded, SIGCHLD);
    const bool held = pthread_sigmask(SIG_BLOCK, &childEnded, &previous) == 0;
    siginfo_t info{};
    if (held && pid > 1 && waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT | __WALL) == 0 &&
        getpgid(pid) == pid && kill(-pid, SIGKILL) != 0 && errno != ESRCH)
        ADD_FAILURE() << "cannot end the process group " << pid << ": " << std::strerror(errno);
    if (held)
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    process.kill();
    process.waitForFinished(-1);
}

// Waits for `program`, which `process` has started, to end and takes what it wrote (standard error
// too unless it was `merged` into the output). A program that waits for what never comes is stopped
// after `deadlineSeconds`, with what it started in its process group, and fails the test instead of
// hanging it.
inline ProgramRun waitForProgram(QProcess& process, const QString& program, int deadlineSeconds, bool merged)
{
    ProgramRun run;
    if (!process.waitForStarted(-1)) {
        ADD_FAILURE() << "cannot start " << program.toStdString() << ": "
                      << process.errorString().toStdString();
        return run;
    }
    if (!process.waitForFinished(deadlineSeconds * 1000)) {
        ADD_FAILURE() << program.toStdString() << " did not end within " << deadlineSeconds << " s";
        endProgramAndGroup(process);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    } else {
        // QProcess gives the signal's number as the code of a program a signal ended.
        run.signal = process.exitCode();
    }
    run.output = process.readAllStandardOutput().toStdString();
    if (!merged)
        run.errors = process.readAllStandardError().toStdString();
    return run;
}

// Runs `program` with `arguments` and waits for it to end. The program runs in a process group of its
// own, which its deadline ends whole; should the test end first, the program gets SIGTERM.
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
    const rlim_t memoryLimit = options.memoryLimitMB > 0 ? limitMemory(process, options.memoryLimitMB) : 0;
    // QProcess passes text alone, so for a command byte for byte the child it starts, its standard
    // channels set up, runs the program itself. All is made ready here: between fork and exec the
    // child only calls what is safe there.
    std::vector<std::string> command = options.byteCommand;
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t test = getpid();
    process.setChildProcessModifier([&]() KX_CHILD_SETUP {
        auto fail = [](const char* message) KX_CHILD_SETUP {
            [[maybe_unused]] const ssize_t written = write(2, message, std::strlen(message));
            _exit(127);
        };
        // A group of its own, for the deadline to end whole.
        if (setpgid(0, 0) != 0)
            fail("cannot run the program in a process group of its own\n");
        // Out of the test's group, the program still ends when the test does.
        if (!tieToTest(test))
            fail("cannot tie the program to the test\n");
        const rlimit limit{memoryLimit, memoryLimit};
        if (memoryLimit > 0 && setrlimit(RLIMIT_AS, &limit) != 0)
            fail("cannot limit the program's memory\n");
        if (argv[0]) {
            execv(argv[0], argv.data());
            _exit(127);
        }
    });
    process.start(program, arguments);
    return waitForProgram(process, program, options.deadlineSeconds, options.merged);
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
