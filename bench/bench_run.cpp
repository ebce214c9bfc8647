// Runs the benchmark: for each input, the floor program, kxhost and the module's part alone, a few
// times each in turn, and prints the best and median wall time, the peak resident memory and the
// ratios to the floor, then the speed and memory targets as measured in this run: the module part
// against the floor on the same file.
//
// Usage: bench_run --floor PATH --kxhost PATH --module-part PATH --inputs FOLDER [--check]
//                  [-- [--runs N] [--timeout SECONDS] [input...]]
//        bench_run --help
//
// scripts/bench.sh names the programs and the inputs' folder; what follows "--" is its user's command
// line, so the runner takes there only the user's options and refuses the rest in the script's name.
// The inputs, their limits and targets are those of bench/inputs.txt. An input argument is a file name
// or a shell pattern such as 'fan-*'. With --check it only checks the arguments. An unknown option, a
// missing or bad value, an inputs' folder that is not there and an input argument that names no input
// (with the names it could have meant) are refused with exit status 2 before anything runs; a "--"
// among the user's arguments ends the options.
//
// Each program runs in a process group of its own, which is ended with it: at the time limit, when
// the runner is stopped by a signal it catches (it then says so and exits with 128 + the signal), and
// after a run that finished. The runner then ends every process it still has, which takes in what a
// program left behind in another group or session, so that nothing it started is left running; the
// children it was started with (a wrapper's background job, when the wrapper execs the runner) are its
// parent's, not its programs': it leaves them alone, neither ending them nor waiting for them. The
// system ends the program when the runner dies, however that happens; what the program started may
// outlive a runner that dies of a signal it cannot catch, such as SIGKILL. The runner keeps no file:
// the program's standard error goes through a pipe, and a program gets no descriptor of the runner's
// but its standard input, output and error. A call that fails to start or wait for a program stops the
// benchmark with a line naming it and exit status 1; what fails in the child before the program starts
// is named in the table.

#include "bench/BenchTargets.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <iterator>
#include <map>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether an input argument, a file name or a shell pattern such as 'fan-*', names `input`.
bool names(const std::string& pattern, const BenchInput& input)
{
    return fnmatch(pattern.c_str(), input.file.c_str(), 0) == 0;
}

struct Run {
    double seconds = 0;
    long peakKB = 0;
    Summary::End end = Summary::End::Exited;
    int status = 0;
    std::string failure;
    long stderrBytes = 0;
};

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string reason()
{
    return std::strerror(errno);
}

// The signals that stop the benchmark: those that a person or another program sends to end one, whose
// usual action would end the runner and leave the program running. SIGINT, SIGQUIT (Ctrl-\) and
// SIGHUP come from a terminal, SIGTERM from kill, SIGALRM, SIGUSR1 and SIGUSR2 from tools and scripts
// that end a program with them, SIGPIPE from a reader of the table that went away (the write then
// fails, and the runner says the table cannot be written). The others keep their usual actions: those
// that say the runner itself is broken (SIGSEGV, SIGABRT...) or went past a limit it was given
// (SIGXCPU, SIGXFSZ), after which, as after SIGKILL, nothing of the runner's can act; the system then
// ends the program (see becomeProgram). A signal that the runner was started with ignored (as nohup
// does for SIGHUP) stays ignored; one it was started with blocked is unblocked.
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE};
bool caught[std::size(kStopSignals)] = {};

// The last stop signal received, and the pipe that wakes the runner's wait when a signal comes: a stop
// signal, or SIGCHLD when the program ends.
volatile sig_atomic_t interruptedBy = 0;
int wakeRead = -1, wakeWrite = -1;

// The process group of the program running (its leader's id, which the runner has not waited for), 0
// between runs.
pid_t running = 0;

void onSignal(int signal)
{
    const int saved = errno;
    if (signal != SIGCHLD)
        interruptedBy = signal;
    const char byte = 0;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
    errno = saved;
}

// Signals the process group that the runner made for a program. Never anything else: a group id of 1
// or less is none of the runner's (kill(-1) would signal every process, kill(0) the runner's own
// group). A group that has ended already is no failure.
bool killGroup(pid_t group)
{
    if (group <= 1) {
        errno = EINVAL;
        return false;
    }
    return kill(-group, SIGKILL) == 0 || errno == ESRCH;
}

// The processes whose parent is the runner, ended ones included, as /proc lists them; `failure` says
// why when they cannot be listed.
std::vector<pid_t> childrenOfRunner(std::string& failure)
{
    std::vector<pid_t> children;
    DIR* processes = opendir("/proc");
    if (!processes) {
        failure = "opendir /proc: " + reason();
        return children;
    }
    const pid_t self = getpid();
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(processes);
        if (!entry) {
            if (errno != 0)
                failure = "readdir /proc: " + reason();
            break;
        }
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (*end != 0 || id <= 1)
            continue;  // not a process, or init
        // "ID (NAME) STATE PARENT ...", where NAME is at most 15 bytes and may hold any of them.
        const std::string path = "/proc/" + std::to_string(id) + "/stat";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;  // it has ended meanwhile
        char text[256];
        const ssize_t got = read(fd, text, sizeof text - 1);
        close(fd);
        if (got <= 0)
            continue;
        text[got] = 0;
        const char* nameEnd = std::strrchr(text, ')');
        int parent = 0;
        if (nameEnd && std::sscanf(nameEnd + 1, " %*c %d", &parent) == 1 && parent == self)
            children.push_back(pid_t(id));
    }
    closedir(processes);
    return children;
}

// The children the runner was started with, which its parent left it through exec (a wrapper's
// background job): listed before it starts a program or takes in an orphan, so that none of its
// programs' processes is among them. They are not the runner's to end: it never signals them and never
// waits for them, not even for one that has ended, so that each keeps its id while the runner runs (as
// a zombie, once ended, until the runner exits and the system gives it to another parent). No process
// the runner takes in later can then have the id of one of them, and the list never needs to forget an
// id. Until it is taken, the runner has started nothing, so that there is nothing to end.
std::vector<pid_t> inherited;
bool inheritedListed = false;

// Ends and waits for every process the runner still has but those it was started with: what the
// programs left behind in other groups or sessions comes to the runner as their parents end, since it
// takes in its descendants' orphans. A child that the runner has not waited for keeps its id, so that
// signalling it is safe; its children come to the runner in turn. Once /proc lists no child but those
// it was started with, none of its programs' processes is left: each would have a parent among the
// runner's children. Empty, or why it cannot.
std::string endChildren()
{
    if (!inheritedListed)
        return "";
    for (;;) {
        std::string failure;
        std::vector<pid_t> children = childrenOfRunner(failure);
        if (!failure.empty())
            return failure;
        if (children.empty()) {
            // None listed, ended ones included: the runner has no child left, so that this reaps none,
            // unless /proc is not the runner's, which a child it does not list shows.
            pid_t ended;
            while ((ended = waitpid(-1, nullptr, WNOHANG)) < 0 && errno == EINTR) {
            }
            if (ended < 0)
                return errno == ECHILD ? "" : "waitpid: " + reason();
            return "/proc lists none of its processes";
        }
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [](pid_t child) {
                                          return std::find(inherited.begin(), inherited.end(), child) !=
                                                 inherited.end();
                                      }),
                       children.end());
        if (children.empty())
            return "";
        for (const pid_t child : children) {
            if (kill(child, SIGKILL) != 0)
                return "kill: " + reason();
        }
        for (const pid_t child : children) {
            while (waitpid(child, nullptr, 0) < 0) {
                if (errno != EINTR)
                    return "waitpid: " + reason();
            }
        }
    }
}

// Ends the program running, all it started and every other process the runner still has, and waits
// for them; false, once it has said why, when it cannot.
bool endRunning()
{
    const pid_t group = running;
    running = 0;
    bool ended = true;
    if (group > 1 && !killGroup(group)) {
        std::fprintf(stderr, "bench: cannot stop the program running (process group %d): kill: %s\n",
                     int(group), reason().c_str());
        ended = false;
    }
    const std::string failure = endChildren();
    if (!failure.empty()) {
        std::fprintf(stderr, "bench: cannot end what the programs left running: %s\n", failure.c_str());
        ended = false;
    }
    return ended;
}

// Stops the benchmark with a line saying why, then ends the program running.
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "bench: %s\n", message.c_str());
    endRunning();
    std::exit(1);
}

// After a stop signal: ends the program running, says so and exits with 128 + the signal.
void checkInterrupted()
{
    const int signal = interruptedBy;
    if (signal == 0)
        return;
    endRunning();
    std::fprintf(stderr, "bench: interrupted by %s\n", signalName(signal).c_str());
    std::exit(128 + signal);
}

// Lists the children the runner was started with; it stops the benchmark when it cannot.
void listInherited()
{
    std::string failure;
    inherited = childrenOfRunner(failure);
    if (!failure.empty())
        fail("cannot list the processes the runner was started with: " + failure);
    inheritedListed = true;
}

void catchSignals()
{
    // Before it becomes a parent of what its programs leave, the children it has are its parent's.
    listInherited();
    // The processes a program starts and leaves behind come to the runner when their parent ends, so
    // that it can end them and wait for them.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        fail("cannot take in the programs' processes: prctl: " + reason());
    int wake[2];
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        fail("cannot wait for the programs: pipe2: " + reason());
    wakeRead = wake[0];
    wakeWrite = wake[1];
    struct sigaction action = {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGCHLD, &action, nullptr) != 0)
        fail("cannot wait for the programs: sigaction: " + reason());
    // The signals the runner acts on, blocked or not when it was started.
    sigset_t handled;
    sigemptyset(&handled);
    sigaddset(&handled, SIGCHLD);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction old;
        if (sigaction(kStopSignals[i], nullptr, &old) != 0)
            fail("cannot catch " + signalName(kStopSignals[i]) + ": sigaction: " + reason());
        if (old.sa_handler == SIG_IGN)
            continue;
        if (sigaction(kStopSignals[i], &action, nullptr) != 0)
            fail("cannot catch " + signalName(kStopSignals[i]) + ": sigaction: " + reason());
        caught[i] = true;
        sigaddset(&handled, kStopSignals[i]);
    }
    if (sigprocmask(SIG_UNBLOCK, &handled, nullptr) != 0)
        fail("cannot catch the stop signals: sigprocmask: " + reason());
}

// What a child does before it becomes the program, in order; the first that fails is reported to the
// runner through a pipe that exec closes.
enum class Step { EndWithRunner, ProcessGroup, Redirect, NullDevice, Limit, Exec };
struct ChildFailure {
    Step step;
    int error;
};

// In the child: ended with the runner `runner`, its own process group, /dev/null for input and output,
// `stderrFd` for standard error, the address-space limit, then the program.
[[noreturn]] void becomeProgram(char* const* args, pid_t runner, int stderrFd, int reportFd,
                                long addressLimitMB)
{
    const auto failed = [reportFd](Step step) {
        const ChildFailure failure{step, errno};
        [[maybe_unused]] const ssize_t written = write(reportFd, &failure, sizeof failure);
        _exit(127);
    };
    // The program gets the signals' usual actions (exec keeps only what is ignored).
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        if (caught[i])
            signal(kStopSignals[i], SIG_DFL);
    }
    signal(SIGCHLD, SIG_DFL);
    // The system ends the program when the runner dies, however that happens. A runner that has died
    // already has left the child to another parent: it ends at once.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        failed(Step::EndWithRunner);
    if (getppid() != runner)
        _exit(127);
    if (setpgid(0, 0) != 0)
        failed(Step::ProcessGroup);
    if (dup2(stderrFd, 2) < 0)
        failed(Step::Redirect);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        failed(Step::NullDevice);
    if (dup2(null, 0) < 0 || dup2(null, 1) < 0)
        failed(Step::Redirect);
    if (addressLimitMB > 0) {
        const rlimit limit{rlim_t(addressLimitMB) << 20, rlim_t(addressLimitMB) << 20};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            failed(Step::Limit);
    }
    execv(args[0], args);
    failed(Step::Exec);
    _exit(127);
}

std::string failureText(const ChildFailure& failure, long addressLimitMB)
{
    const std::string why = std::strerror(failure.error);
    switch (failure.step) {
    case Step::EndWithRunner:
        return "cannot be ended with the runner (prctl: " + why + ")";
    case Step::ProcessGroup:
        return "cannot run in a process group of its own (setpgid: " + why + ")";
    case Step::Redirect:
        return "cannot redirect its input and output (dup2: " + why + ")";
    case Step::NullDevice:
        return "cannot redirect its input and output (open /dev/null: " + why + ")";
    case Step::Limit:
        return "cannot set its " + std::to_string(addressLimitMB) + " MiB limit (setrlimit: " + why + ")";
    case Step::Exec:
        break;
    }
    return "cannot be run (execv: " + why + ")";
}

// Reads what is in `fd` without waiting; false at its end.
bool drain(int fd, long& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            bytes += got;
        } else if (got == 0) {
            return false;
        } else if (errno != EINTR) {
            if (errno == EAGAIN)
                return true;
            fail("cannot read from a pipe: read: " + reason());
        }
    }
}

// The child's report on `fd`, read once poll finds it or the child has ended (so that it never waits):
// true with `failure` filled when the child failed before the program started, false when the pipe
// closed without a word (the program started, or the child was ended before it could).
bool readReport(int fd, ChildFailure& failure, const std::string& name)
{
    ssize_t got;
    while ((got = read(fd, &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    if (got < 0)
        fail("cannot start " + name + ": read: " + reason());
    return got == sizeof failure;
}

// Runs `command` (`name` in messages) once in a process group of its own, and stops that group when
// it runs past `timeout` seconds. Its standard error goes through a pipe, whose bytes are counted.
Run runOnce(const std::string& name, const std::vector<std::string>& command, long addressLimitMB,
            double timeout)
{
    checkInterrupted();
    std::vector<char*> args;
    for (const std::string& arg : command)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int errors[2], report[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
        fail("cannot start " + name + ": pipe2: " + reason());
    if (pipe2(report, O_CLOEXEC) != 0)
        fail("cannot start " + name + ": pipe2: " + reason());
    // The runner reads without waiting; the program's standard error stays blocking.
    if (fcntl(errors[0], F_SETFL, O_NONBLOCK) != 0)
        fail("cannot start " + name + ": fcntl: " + reason());

    Run run;
    const pid_t runner = getpid();
    const double start = now();
    const pid_t child = fork();
    if (child < 0)
        fail("cannot start " + name + ": fork: " + reason());
    if (child == 0)
        becomeProgram(args.data(), runner, errors[1], report[1], addressLimitMB);
    running = child;
    // Made here too, so that the group exists whenever the runner may have to end it; the child
    // may have made it already, or be running the program (EACCES).
    if (setpgid(child, child) != 0 && errno != EACCES && errno != ESRCH)
        fail("cannot start " + name + ": setpgid: " + reason());
    close(errors[1]);
    close(report[1]);

    // Until the program ends or runs past the limit, its standard error is counted and the child's
    // report read: a failure before the program starts, or nothing once exec closes the pipe. A stop
    // signal and the limit act before the program starts too, however long exec takes or though the
    // child is stopped.
    ChildFailure failure;
    bool reported = false;
    // The wake-up pipe is watched with the others: a stop signal, or the program's end, that comes after
    // the checks in the loop and before poll sleeps would otherwise be seen only at the limit. No test
    // can send a signal into that moment, so nothing else would show it missing.
    pollfd waits[] = {{wakeRead, POLLIN, 0}, {report[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    bool stopped = false;
    for (;;) {
        long ignored = 0;
        drain(wakeRead, ignored);
        checkInterrupted();
        if (waits[1].revents != 0) {
            reported = readReport(report[0], failure, name);
            waits[1].fd = -1;
        }
        if (waits[2].revents != 0 && !drain(errors[0], run.stderrBytes))
            waits[2].fd = -1;  // every writer has closed it
        siginfo_t ended = {};
        if (waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0)
            fail("cannot wait for " + name + ": waitid: " + reason());
        if (ended.si_pid == child)
            break;
        const double left = start + timeout - now();
        if (left <= 0) {
            stopped = true;
            break;
        }
        if (poll(waits, std::size(waits), int(std::ceil(left * 1000))) < 0 && errno != EINTR)
            fail("cannot wait for " + name + ": poll: " + reason());
    }
    run.seconds = now() - start;
    // The group ends with its leader. The leader, not yet waited for, keeps the group's id from being
    // reused meanwhile.
    if (!killGroup(child))
        fail("cannot stop " + name + ": kill: " + reason());
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            fail("cannot wait for " + name + ": wait4: " + reason());
    }
    running = 0;  // its id may be another's from now on
    // The rest of the group, and what the program left in other groups or sessions.
    if (!endRunning())
        std::exit(1);
    // The child has ended: its report is there, or its pipe closed.
    if (waits[1].fd >= 0)
        reported = readReport(report[0], failure, name);
    close(report[0]);
    drain(errors[0], run.stderrBytes);
    close(errors[0]);
    run.peakKB = usage.ru_maxrss;
    if (reported) {
        run.end = Summary::End::NotStarted;
        run.failure = failureText(failure, addressLimitMB);
        return run;
    }
    if (WIFEXITED(status)) {
        // Ended by itself, even when that was at the limit.
        run.status = WEXITSTATUS(status);
    } else if (stopped && WTERMSIG(status) == SIGKILL) {
        run.end = Summary::End::TimedOut;
    } else {
        run.end = Summary::End::Signalled;
        run.status = WTERMSIG(status);
    }
    return run;
}

// A program to run on an input, and its runs so far.
struct Measured {
    Measured(const std::string& name, const std::vector<std::string>& command, long addressLimitMB = 0)
        : name(name), command(command), addressLimitMB(addressLimitMB)
    {
    }

    std::string name;
    std::vector<std::string> command;
    long addressLimitMB;
    Summary summary;
    std::vector<double> times;
};

// Runs the programs `runs` times each, in turn, so that a spell of load on the machine falls on all of
// them alike: their best times, the ones compared, come from the same stretch of the run. A program's
// runs stop at the first that does not finish; the others go on.
void measure(std::vector<Measured>& programs, int runs, double timeout)
{
    for (Measured& program : programs)
        program.summary.ran = true;
    for (int i = 0; i < runs; ++i) {
        for (Measured& program : programs) {
            Summary& summary = program.summary;
            if (i > 0 && !finished(summary))
                continue;  // one run that did not finish is enough
            const Run run = runOnce(program.name, program.command, program.addressLimitMB, timeout);
            program.times.push_back(run.seconds);
            summary.peakKB = std::max(summary.peakKB, run.peakKB);
            summary.end = run.end;
            summary.status = run.status;
            summary.failure = run.failure;
            summary.stderrBytes = run.stderrBytes;
        }
    }
    for (Measured& program : programs) {
        std::sort(program.times.begin(), program.times.end());
        program.summary.best = program.times.front();
        program.summary.median = program.times[program.times.size() / 2];
    }
}

// Sends what the table holds so far, or stops when it cannot be written.
void flushTable()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail("cannot write the table: " + reason());
}

// Descriptors 0 and 2 open, so that no pipe of the runner's takes the place of a child's standard
// input or error; a closed standard output is a table that cannot be written.
void openStandardDescriptors()
{
    if (fcntl(1, F_GETFD) < 0)
        fail("cannot write the table: " + reason());
    for (const int fd : {0, 2}) {
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd)
            fail("cannot open /dev/null: " + reason());
    }
}

// The descriptors the runner was started with beyond the standard three close when a program starts,
// so that a program gets only its standard input, output and error (the runner's own are opened
// close-on-exec). Done once, before any run, so that no run is timed with it; the list comes from
// /proc, which the runner needs anyway, rather than from close_range, which kernels before 5.11 lack
// in the form that marks descriptors close-on-exec.
void closeInheritedOnExec()
{
    DIR* descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        fail("cannot list the runner's descriptors: opendir /proc/self/fd: " + reason());
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(descriptors);
        if (!entry) {
            if (errno != 0)
                fail("cannot list the runner's descriptors: readdir /proc/self/fd: " + reason());
            break;
        }
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end != 0 || end == entry->d_name || fd < 3 || fd == dirfd(descriptors))
            continue;
        const int flags = fcntl(int(fd), F_GETFD);
        if (flags < 0 || fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC) != 0)
            fail("cannot keep descriptor " + std::to_string(fd) + " from the programs: fcntl: " + reason());
    }
    closedir(descriptors);
}

const char kUsage[] =
    "usage: bench_run --floor PATH --kxhost PATH --module-part PATH --inputs FOLDER [--check] "
    "[-- [--runs N] [--timeout SECONDS] [input...]]";

// The usage with what the runner does, for --help: bench.sh names its programs and takes the user's
// options, so the runner is rarely run by hand.
const char kHelp[] =
    "Times the floor program, kxhost and the module part on each input of bench/inputs.txt in FOLDER\n"
    "(those matching an input argument, or every one) and prints the table and the targets.\n"
    "bash scripts/bench.sh runs it; see bash scripts/bench.sh --help for the options after --.\n"
    "  --check     check the arguments and run nothing\n"
    "  -h, --help  print this usage\n";

int refuse(const std::string& message)
{
    std::fprintf(stderr, "bench_run: %s\n%s\n", message.c_str(), kUsage);
    return 2;
}

// The user's arguments are bench.sh's: they are refused as the script's, with its synopsis.
int refuseUserArgument(const std::string& message)
{
    std::fprintf(
        stderr,
        "bench: %s\nusage: bash scripts/bench.sh [--help] [--runs N] [--timeout SECONDS] [--] [INPUT...]\n",
        message.c_str());
    return 2;
}

// A number of runs: digits only, from 1 to 999999999.
bool readRuns(const std::string& text, int& runs)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    runs = std::atoi(text.c_str());
    return runs > 0;
}

// A time limit in seconds, written with digits and a decimal point: above 0 and up to a day.
bool readTimeout(const std::string& text, double& timeout)
{
    if (text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    timeout = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0 && timeout > 0 && timeout <= 86400;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string floorProgram, kxhost, modulePart, inputs;
    int runs = 3;
    double timeout = 120;
    bool checkOnly = false;
    std::vector<std::string> only;
    const std::map<std::string, std::string*> paths = {{"--floor", &floorProgram},
                                                       {"--kxhost", &kxhost},
                                                       {"--module-part", &modulePart},
                                                       {"--inputs", &inputs}};
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n%s", kUsage, kHelp);
            return 0;
        }
        if (arg == "--check") {
            checkOnly = true;
            continue;
        }
        const auto path = paths.find(arg);
        if (path == paths.end())
            return refuse("unexpected argument '" + arg + "'");
        if (i + 1 == argc)
            return refuse(arg + " needs a value");
        *path->second = argv[++i];
    }
    for (const auto& [option, value] : paths) {
        if (value->empty())
            return refuse(option + " is missing");
    }
    struct stat folder;
    if (stat(inputs.c_str(), &folder) != 0)
        return refuse("--inputs names no folder: '" + inputs + "': " + reason());
    if (!S_ISDIR(folder.st_mode))
        return refuse("--inputs names no folder: '" + inputs + "' is not a folder");
    // The user's arguments, after "--"; a "--" among them ends their options.
    bool optionsEnded = false;
    for (++i; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            only.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg != "--runs" && arg != "--timeout")
            return refuseUserArgument("unknown option '" + arg + "'");
        if (i + 1 == argc)
            return refuseUserArgument(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--runs" && !readRuns(value, runs))
            return refuseUserArgument("--runs takes a whole number from 1 to 999999999, not '" + value + "'");
        if (arg == "--timeout" && !readTimeout(value, timeout))
            return refuseUserArgument("--timeout takes a number of seconds above 0 and up to 86400, not '" +
                                      value + "'");
    }
    const std::vector<BenchInput>& cases = benchInputs();
    for (const std::string& pattern : only) {
        const auto named = [&](const BenchInput& c) { return names(pattern, c); };
        if (std::none_of(cases.begin(), cases.end(), named))
            return refuseUserArgument(noInputMatches(pattern, cases));
    }
    if (checkOnly)
        return 0;

    openStandardDescriptors();
    closeInheritedOnExec();
    catchSignals();
    std::printf("%d runs each, wall time best/median in seconds; size and peak resident memory in MB (10^6 "
                "bytes); limit %g s\n\n",
                runs, timeout);
    std::printf("%-28s %8s | %-13s | %-15s %6s %7s %6s | %-13s %6s %7s | %s\n", "input", "size MB", "floor",
                "kxhost", "xfloor", "peak", "xsize", "module part", "xfloor", "peak", "stderr bytes, result");
    flushTable();
    std::map<std::string, Summary> floors, module;
    for (const BenchInput& c : cases) {
        const auto named = [&](const std::string& pattern) { return names(pattern, c); };
        if (!only.empty() && std::none_of(only.begin(), only.end(), named))
            continue;
        const std::string path = inputs + "/" + c.file;
        struct stat info;
        if (stat(path.c_str(), &info) != 0) {
            std::printf("%-28s missing\n", c.file.c_str());
            continue;
        }
        const double sizeMB = double(info.st_size) / 1e6;
        const bool vxo = c.file.size() > 4 && c.file.compare(c.file.size() - 4, 4, ".vxo") == 0;
        // kxhost offers only VXO files: an OBJ file goes through the floor and the module part alone.
        std::vector<Measured> programs = {Measured("the floor", {floorProgram, path})};
        if (vxo)
            programs.emplace_back("kxhost", std::vector<std::string>{kxhost, "--size", "100x100", path},
                                  c.addressLimitMB);
        programs.emplace_back("the module part", std::vector<std::string>{modulePart, path},
                              c.addressLimitMB);
        for (size_t p = 1; p < programs.size(); ++p)
            programs[p].summary.expected = c.expectedStatus;
        measure(programs, runs, timeout);
        const Summary floor = programs.front().summary, alone = programs.back().summary;
        const Summary viaHost = vxo ? programs[1].summary : Summary();
        floors[c.file] = floor;
        module[c.file] = alone;
        const std::string hostResult =
            vxo ? std::to_string(viaHost.stderrBytes) + ", " + statusText(viaHost) : "not run (OBJ)";
        std::printf("%-28s %8.2f | %-13s | %-15s %6s %7s %6s | %-13s %6s %7s | kxhost: %s; module part: "
                    "%ld, %s%s\n",
                    c.file.c_str(), sizeMB, floorText(floor, timeout).c_str(),
                    timeText(viaHost, timeout).c_str(), floorRatioText(viaHost, floor).c_str(),
                    peakText(viaHost).c_str(), sizeRatioText(viaHost, double(info.st_size)).c_str(),
                    timeText(alone, timeout).c_str(), floorRatioText(alone, floor).c_str(),
                    peakText(alone).c_str(), hostResult.c_str(), alone.stderrBytes, statusText(alone).c_str(),
                    c.addressLimitMB ? ("; under " + std::to_string(c.addressLimitMB) + " MiB").c_str() : "");
        flushTable();
    }

    std::vector<std::string> targets;
    const auto check = [&](const std::string& what, double value, double limit,
                           const std::vector<TargetRun>& from) {
        targets.push_back(targetLine(what, value, limit, from));
    };
    for (const BenchInput& c : cases) {
        if (!module.count(c.file))
            continue;
        const Summary& floor = floors[c.file];
        const Summary& alone = module[c.file];
        const std::vector<TargetRun> from = {{"module part", &alone, c.addressLimitMB}, {"floor", &floor}};
        // An input that the import turns down is measured by how fast it is turned down.
        check(timeTargetName(c), alone.best / (floor.best * floorScale(c)), c.timeLimit, from);
        if (c.peakLimit > 0)
            check(peakTargetName(c), double(alone.peakKB) / double(floor.peakKB), c.peakLimit, from);
    }
    if (targets.empty()) {
        std::printf("\nNo speed or memory target is measured on these inputs.\n");
    } else {
        std::printf("\nTargets, from the best times of this run:\n");
        for (const std::string& line : targets)
            std::printf("%s\n", line.c_str());
    }
    flushTable();
    checkInterrupted();
    return 0;
}
