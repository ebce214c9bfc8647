// The benchmark runner refuses what it cannot use before it runs anything, shows in its table what
// each program did, and reads a target as not met when a run it is measured from did not finish. When
// the system fails it (a call that fails, a stop signal, its own death), it ends as it says and leaves
// nothing behind, not even what a program started in a session of its own; whatever fails, it never
// signals every process, its own group or init. The runs are made under a system call filter that ends
// the runner, before the call is made, should it call kill with -1, 0 or 1, and that makes the calls
// fail that a case needs to fail. This test takes in what the runner leaves behind, so that it can tell
// it from any other process and end it.

#include "bench/BenchTargets.h"
#include "tests/scripts/ScriptsTestSupport.h"
#include "tests/scripts/SystemCallGuard.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sched.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the system is made to refuse the runner and what it starts, as a strained machine or a
// sandbox would.
struct Faults {
    bool fork = false;             // starting a process: EAGAIN, as at a process limit
    bool pidfd = false;            // pidfd_open: ENOSYS, as before Linux 5.3
    bool limit = false;            // setting an address-space limit: EPERM
    std::vector<Rule> calls = {};  // other calls, each with its answer
};

std::vector<sock_filter> filterFor(const Faults& faults)
{
    const uint32_t refused = SECCOMP_RET_ERRNO;
    std::vector<Rule> rules = faults.calls;
    if (faults.fork) {
        // fork and posix_spawn, whichever call they make; threads still start.
        rules.push_back({__NR_clone3, {}, refused | EAGAIN});
        rules.push_back({__NR_clone, {{0, false, ArgumentTest::NoneOf, CLONE_VM}}, refused | EAGAIN});
        rules.push_back({__NR_clone, {{0, false, ArgumentTest::AnyOf, CLONE_VFORK}}, refused | EAGAIN});
#ifdef __NR_fork
        rules.push_back({__NR_fork, {}, refused | EAGAIN});
        rules.push_back({__NR_vfork, {}, refused | EAGAIN});
#endif
    }
    if (faults.pidfd)
        rules.push_back({SYS_pidfd_open, {}, refused | ENOSYS});
    if (faults.limit) {
        // Setting RLIMIT_AS (a new limit given: its pointer is not null); reading it still works.
        for (const bool high : {false, true})
            rules.push_back(
                {__NR_prlimit64,
                 {{1, false, ArgumentTest::Equal, RLIMIT_AS}, {2, high, ArgumentTest::NotEqual, 0}},
                 refused | EPERM});
#ifdef __NR_setrlimit
        rules.push_back({__NR_setrlimit, {{0, false, ArgumentTest::Equal, RLIMIT_AS}}, refused | EPERM});
#endif
    }
    return guardFilter(rules);
}

// How the runner is started, beside its arguments.
struct Start {
    Faults faults;
    std::vector<int> blocked;     // signals it is started with blocked
    std::vector<int> ignored;     // and with ignored
    int standardOutputCopy = -1;  // a descriptor it inherits without close-on-exec: its standard output
    int testPipe = -1;            // the read end of a pipe only this test writes to, given as descriptor 5
    QProcessEnvironment extra;    // added to its environment
    // A command that starts the runner with exec, followed by the runner and its arguments (as "$@"
    // in a shell), or none: the runner is then started itself.
    QStringList through = {};
};

// Starts the runner with `arguments` as `start` says, under the guard.
void startRunner(QProcess& process, const QStringList& arguments, const Start& start = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(start.extra);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    const QString runner = localPath(BENCH_RUN_PATH);
    const QString program = start.through.isEmpty() ? runner : start.through.front();
    const QStringList all =
        start.through.isEmpty() ? arguments : start.through.mid(1) + QStringList{runner} + arguments;
    startGuarded(process, program, all, filterFor(start.faults), [start]() KX_CHILD_SETUP {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const int signal : start.blocked)
            sigaddset(&blocked, signal);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        for (const int signal : start.ignored)
            std::signal(signal, SIG_IGN);
        if (start.standardOutputCopy >= 0)
            dup2(1, start.standardOutputCopy);
        if (start.testPipe >= 0 && (dup2(start.testPipe, 5) != 5 || fcntl(5, F_SETFD, 0) != 0))
            _exit(125);
    });
}

// Waits `seconds` at most for the runner to end, which a signal must not do.
ProgramRun finish(QProcess& process, int seconds)
{
    const ProgramRun run = waitForProgram(process, "the runner", seconds, false);
    if (run.signal != 0)
        ADD_FAILURE() << "the runner was ended by signal " << run.signal
                      << (run.signal == SIGSYS ? ", at a kill of -1, 0 or 1" : "");
    return run;
}

// Runs the runner, which runs the programs of the benchmark or stand-ins: a guard against a hang.
ProgramRun runRunner(const QStringList& arguments, const Faults& faults = {})
{
    QProcess process;
    Start start;
    start.faults = faults;
    startRunner(process, arguments, start);
    return finish(process, 30);
}

// The programs the runner times, and the folder of its inputs.
struct Programs {
    QString floor = localPath(READ_FLOOR_PATH);
    QString kxhost = localPath(KXHOST_PATH);
    QString modulePart = localPath(MODULE_PART_PATH);
};

QStringList programsAnd(const QString& inputs, const Programs& programs = {})
{
    return {"--floor",       programs.floor,      "--kxhost", programs.kxhost,
            "--module-part", programs.modulePart, "--inputs", inputs};
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Words put back together, one space apart.
std::string joined(std::vector<std::string>::const_iterator first,
                   std::vector<std::string>::const_iterator last)
{
    std::string text;
    for (; first != last; ++first)
        text += (text.empty() ? "" : " ") + *first;
    return text;
}

}  // namespace

TEST(BenchRunTest, RefusesWhatItCannotUseBeforeRunningAnything)
{
    // Empty: a runner that went on would print its table, each input missing, and succeed.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());

    // What follows "--" is bench.sh's command line, refused in its name.
    const std::string runs = "bench: --runs takes a whole number from 1 to 999999999, not ";
    const std::string timeout = "bench: --timeout takes a number of seconds above 0 and up to 86400, not ";
    struct Case {
        QStringList arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--runs", "0"}, runs + "'0'"},
        {{"--runs", "abc"}, runs + "'abc'"},
        {{"--runs", "-3"}, runs + "'-3'"},
        {{"--runs", "1234567890"}, runs + "'1234567890'"},
        {{"--runs", ""}, runs + "''"},
        {{"--timeout", "-1"}, timeout + "'-1'"},
        {{"--timeout", "x"}, timeout + "'x'"},
        {{"--timeout", "0"}, timeout + "'0'"},
        {{"--timeout", "0.0"}, timeout + "'0.0'"},
        {{"--timeout", "1.5.2"}, timeout + "'1.5.2'"},
        {{"--timeout", "."}, timeout + "'.'"},
        {{"--timeout", "90000"}, timeout + "'90000'"},
        {{"--bogus"}, "bench: unknown option '--bogus'"},
        {{"-r", "3"}, "bench: unknown option '-r'"},
        {{"sphere-1m.vxo", "--timeout"}, "bench: --timeout needs a value"},
        {{"nosuch.vxo"}, "bench: " + noInputMatches("nosuch.vxo", benchInputs())},
        {{"sphere-1m.vxo", "zzz-*"}, "bench: " + noInputMatches("zzz-*", benchInputs())},
        {{""}, "bench: " + noInputMatches("", benchInputs())},
        // The runner's own options are not the user's: bench.sh names its programs and inputs.
        {{"--kxhost", "/bin/false"}, "bench: unknown option '--kxhost'"},
        {{"--floor", "x"}, "bench: unknown option '--floor'"},
        {{"--module-part", "x"}, "bench: unknown option '--module-part'"},
        {{"--inputs", "x"}, "bench: unknown option '--inputs'"},
        {{"--check"}, "bench: unknown option '--check'"},
        // A "--" ends the options: what follows is an input's name or pattern.
        {{"--", "--runs"}, "bench: " + noInputMatches("--runs", benchInputs())},
        {{"sphere-1m.vxo", "--", "-r"}, "bench: " + noInputMatches("-r", benchInputs())},
    };
    const std::string usage =
        "\nusage: bash scripts/bench.sh [--help] [--runs N] [--timeout SECONDS] [--] [INPUT...]\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const bool checkOnly : {false, true}) {
            // As bench.sh checks them first, and as it then runs them.
            const QStringList check = checkOnly ? QStringList{"--check"} : QStringList{};
            const ProgramRun run =
                runRunner(check + programsAnd(inputs.path()) + QStringList{"--"} + c.arguments);
            EXPECT_EQ(run.status, 2) << run.output;
            EXPECT_EQ(run.errors, c.message + usage);
            EXPECT_EQ(run.output, "");
        }
    }

    // The runner's own arguments, before "--": the programs and the inputs, each with its value.
    const QStringList programs = programsAnd(inputs.path());
    const Case runnerCases[] = {
        {programs.mid(0, 6) + QStringList{"--", "sphere-1m.vxo"}, "bench_run: --inputs is missing"},
        {programs.mid(2) + QStringList{"--"}, "bench_run: --floor is missing"},
        {programs.mid(0, 7), "bench_run: --inputs needs a value"},
        {programs + QStringList{"--runs", "3"}, "bench_run: unexpected argument '--runs'"},
        {programs + QStringList{"sphere-1m.vxo"}, "bench_run: unexpected argument 'sphere-1m.vxo'"},
    };
    for (const Case& c : runnerCases) {
        SCOPED_TRACE(c.message);
        const ProgramRun run = runRunner(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(contains(run.errors, c.message + "\nusage: bench_run ")) << run.errors;
        EXPECT_EQ(run.output, "");
    }

    // What it takes passes the check, which runs nothing and prints nothing.
    const ProgramRun checked =
        runRunner(programsAnd(inputs.path()) +
                  QStringList{"--check", "--", "--runs", "3", "--timeout", "0.5", "sphere-1m.vxo", "fan-*"});
    EXPECT_EQ(checked.status, 0) << checked.errors;
    EXPECT_EQ(checked.output, "");
    EXPECT_EQ(checked.errors, "");
}

TEST(BenchRunTest, TargetsOfRunsThatFailedAreNotMet)
{
    // Bytes that the floor reads through, but that kxhost and the module part cannot import: both
    // fail at once, which left alone would measure as fast as can be.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(writeFile(inputs.filePath("sphere-1m.vxo"), QByteArray("this is no VXO file, only text\n")));

    const ProgramRun run =
        runRunner(programsAnd(inputs.path()) + QStringList{"--", "--runs", "2", "sphere-1m.vxo"});
    ASSERT_EQ(run.status, 0) << run.errors;

    const std::vector<std::string> lines = linesOf(run.output);
    const auto heading = std::find(lines.begin(), lines.end(), "Targets, from the best times of this run:");
    ASSERT_NE(heading, lines.end()) << run.output;
    const std::vector<std::string> targets(std::next(heading), lines.end());
    const char* const expected[][2] = {
        {"  sphere-1m.vxo: module part / floor ", "NOT MET (module part: exit "},
        {"  sphere-1m.vxo: module part peak / floor peak ", "NOT MET (module part: exit "},
    };
    ASSERT_EQ(targets.size(), std::size(expected)) << run.output;
    for (size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(targets[i].rfind(expected[i][0], 0), 0u) << targets[i];
        EXPECT_TRUE(contains(targets[i], expected[i][1])) << targets[i];
        EXPECT_FALSE(contains(targets[i], " met")) << targets[i];
    }
}

TEST(BenchRunTest, TableShowsWhatEachProgramDid)
{
    // The sample object, which every program reads, as an input with no limit and as one under an
    // address-space limit; text that only the floor reads through; an OBJ file; and stand-ins for the
    // programs: one that runs until it is stopped, one that ends at once, one that fails, one that
    // ends by a signal, one that its child kills, and one that cannot be run.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    const QString sample = localPath(PROJECT_SOURCE_DIR) + "/examples/sample.vxo";
    ASSERT_TRUE(QFile::copy(sample, inputs.filePath("cone-40k.vxo")));
    ASSERT_TRUE(QFile::copy(sample, inputs.filePath("fan-64-angles-40k.vxo")));
    ASSERT_TRUE(writeFile(inputs.filePath("sphere-1m.vxo"), "this is no VXO file, only text\n"));
    ASSERT_TRUE(writeFile(inputs.filePath("usemtl-20k.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    const QString endless = inputs.filePath("endless"), quick = inputs.filePath("quick"),
                  failing = inputs.filePath("failing"), crashing = inputs.filePath("crashing"),
                  notProgram = inputs.filePath("not a program"),
                  killedByAnother = inputs.filePath("killed by another");
    ASSERT_TRUE(writeStandIn(endless, "#!/bin/sh\nexec sleep 600\n"));
    ASSERT_TRUE(writeStandIn(quick, "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(writeStandIn(failing, "#!/bin/sh\nexit 1\n"));
    ASSERT_TRUE(writeStandIn(crashing, "#!/bin/sh\nkill -SEGV $$\n"));
    ASSERT_TRUE(writeStandIn(killedByAnother, "#!/bin/sh\nsh -c 'kill -KILL $PPID'\nexec sleep 600\n"));
    ASSERT_TRUE(writeFile(notProgram, "#!/bin/sh\nexit 0\n"));  // not executable

    const std::string noTargets = "No speed or memory target is measured on these inputs.";
    const std::string targets = "Targets, from the best times of this run:";
    const std::string time = "[0-9]+\\.[0-9]{3}/[0-9]+\\.[0-9]{3}", ratio = "[0-9]+\\.[0-9]x";
    const std::string limitRefused = "cannot set its 3072 MiB limit \\(setrlimit: Operation not permitted\\)";
    struct Case {
        const char* what;
        QStringList arguments;  // the user's, after --runs 1
        Programs programs;
        Faults faults;
        std::string input;  // the row looked at
        // Patterns of the row's cells: the floor's; kxhost's time, then its two ratios; the module
        // part's time and ratio to the floor; the result column.
        std::string floor, hostTime, hostRatios, moduleTime, moduleRatio, result;
        std::string end;  // the line after the table
    };
    const Case cases[] = {
        {"every run finished; its targets are measured, and none for an input that is missing",
         {"cone-40k.vxo", "sphere-200k.vxo"},
         {},
         {},
         "cone-40k.vxo",
         time,
         time,
         ratio + " " + ratio,
         time,
         ratio,
         "kxhost: 0, ok; module part: 0, ok",
         targets},
        {"failed runs: no ratio, and targets that are not met",
         {"sphere-1m.vxo"},
         {},
         {},
         "sphere-1m.vxo",
         time,
         time,
         "- -",
         time,
         "-",
         "kxhost: [0-9]+, exit 1; module part: [0-9]+, exit 1",
         targets},
        // A limit that the floor, reading a line of text, meets even on a loaded machine.
        {"stopped at the limit, shown as such (whatever came of the others under that limit)",
         {"--timeout", "2.5", "sphere-1m.vxo"},
         {localPath(READ_FLOOR_PATH), endless},
         {},
         "sphere-1m.vxo",
         time,
         ">2\\.5 s",
         "- -",
         ".*",
         ".*",
         "kxhost: 0, timeout; .*",
         targets},
        {"kxhost offers only VXO files; the floor reads an OBJ file too",
         {"usemtl-20k.obj"},
         {},
         {},
         "usemtl-20k.obj",
         time,
         "-",
         "- -",
         time,
         ratio,
         "kxhost: not run \\(OBJ\\); module part: 0, ok",
         targets},
        {"a floor that failed shows how, not a time",
         {"cone-40k.vxo"},
         {failing},
         {},
         "cone-40k.vxo",
         "exit 1",
         time,
         "- " + ratio,
         time,
         "-",
         "kxhost: 0, ok; module part: 0, ok",
         targets},
        {"a run ended by a signal names it",
         {"cone-40k.vxo"},
         {localPath(READ_FLOOR_PATH), crashing},
         {},
         "cone-40k.vxo",
         time,
         time,
         "- -",
         time,
         ratio,
         "kxhost: 0, SIGSEGV; module part: 0, ok",
         targets},
        {"a run that another process ended by SIGKILL is not one stopped at the limit",
         {"--timeout", "20", "cone-40k.vxo"},
         {localPath(READ_FLOOR_PATH), killedByAnother},
         {},
         "cone-40k.vxo",
         time,
         time,
         "- -",
         time,
         ratio,
         "kxhost: 0, SIGKILL; module part: 0, ok",
         targets},
        {"a program that cannot be run",
         {"cone-40k.vxo"},
         {localPath(READ_FLOOR_PATH), notProgram},
         {},
         "cone-40k.vxo",
         time,
         "-",
         "- -",
         time,
         ratio,
         "kxhost: 0, cannot be run \\(execv: Permission denied\\); module part: 0, ok",
         targets},
        {"a limit that cannot be set",
         {"fan-64-angles-40k.vxo"},
         {},
         {false, false, true},
         "fan-64-angles-40k.vxo",
         time,
         "-",
         "- -",
         "-",
         "-",
         "kxhost: 0, " + limitRefused + "; module part: 0, " + limitRefused + "; under 3072 MiB",
         targets},
        // The runner waits for its programs without pidfd_open: a system that lacks it measures the same.
        {"a system without pidfd_open (before Linux 5.3) measures programs that end at once",
         {"--timeout", "3", "cone-40k.vxo"},
         {quick, quick, quick},
         {false, true, false},
         "cone-40k.vxo",
         time,
         time,
         ratio + " " + ratio,
         time,
         ratio,
         "kxhost: 0, ok; module part: 0, ok",
         targets},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.arguments.join(' ').toStdString());
        [&] {
            const ProgramRun run = runRunner(programsAnd(inputs.path(), c.programs) +
                                                 QStringList{"--", "--runs", "1"} + c.arguments,
                                             c.faults);
            ASSERT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.errors, "");

            const std::string inputRow = rowOf(run.output, c.input);
            ASSERT_FALSE(inputRow.empty()) << run.output;
            const std::vector<std::string> lines = linesOf(run.output);
            const auto row = std::find(lines.begin(), lines.end(), inputRow);
            const auto columns = cells(*row);
            ASSERT_EQ(columns.size(), 5u) << *row;
            const std::vector<std::string>&host = columns[2], &module = columns[3];
            ASSERT_GE(host.size(), 4u) << *row;
            ASSERT_GE(module.size(), 3u) << *row;

            const auto matches = [](const std::string& text, const std::string& pattern) {
                return std::regex_match(text, std::regex(pattern));
            };
            EXPECT_TRUE(matches(joined(columns[1].begin(), columns[1].end()), c.floor)) << *row;
            EXPECT_TRUE(matches(joined(host.begin(), host.end() - 3), c.hostTime)) << *row;
            EXPECT_TRUE(matches(host[host.size() - 3] + " " + host.back(), c.hostRatios)) << *row;
            EXPECT_TRUE(matches(joined(module.begin(), module.end() - 2), c.moduleTime)) << *row;
            EXPECT_TRUE(matches(module[module.size() - 2], c.moduleRatio)) << *row;
            EXPECT_TRUE(matches(joined(columns[4].begin(), columns[4].end()), c.result)) << *row;

            // The targets' heading, or the line that says there are none, after the blank line.
            const auto blank = std::find(std::next(row), lines.end(), "");
            ASSERT_NE(blank, lines.end()) << run.output;
            ASSERT_NE(std::next(blank), lines.end()) << run.output;
            EXPECT_EQ(*std::next(blank), c.end) << run.output;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 2) << run.output;
        }();
    }

    // An input that is missing has no row of figures, and so no target.
    const ProgramRun missing =
        runRunner(programsAnd(inputs.path()) + QStringList{"--", "--runs", "1", "sphere-200k.vxo"});
    ASSERT_EQ(missing.status, 0) << missing.errors;
    EXPECT_TRUE(
        std::regex_search(missing.output, std::regex("\nsphere-200k\\.vxo +missing\n\n" + noTargets + "\n$")))
        << missing.output;
}

TEST(BenchRunTest, ACallThatFailsStopsTheBenchmark)
{
    // The floor leaves a process in a session of its own and runs until it is stopped, so that a
    // runner that fails while it runs must end both.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(copySample(inputs.filePath("cone-40k.vxo")));
    Programs programs;
    programs.floor = inputs.filePath("endless");
    const QByteArray left = inputs.filePath("left").toUtf8();
    ASSERT_TRUE(writeStandIn(programs.floor, "#!/bin/sh\nsetsid sh -c 'echo $$ > \"$0\"; exec sleep 600' '" +
                                                 left + "' &\nwhile [ ! -s '" + left +
                                                 "' ]; do sleep 0.05; done\nexec sleep 600\n"));

    const uint32_t refused = SECCOMP_RET_ERRNO;
    struct Case {
        const char* what;
        Faults faults;
        std::string errors;
    };
    const Case cases[] = {
        {"no process to be had",
         {true},
         "bench: cannot start the floor: fork: Resource temporarily unavailable\n"},
        // The pipes made for each program, close-on-exec alone; the runner's own wake-up pipe is made
        // non-blocking too.
        {"no pipe for the program",
         {false,
          false,
          false,
          {{__NR_pipe2, {{1, false, ArgumentTest::Equal, O_CLOEXEC}}, refused | EMFILE}}},
         "bench: cannot start the floor: pipe2: Too many open files\n"},
        {"no process taken in",
         {false,
          false,
          false,
          {{__NR_prctl, {{0, false, ArgumentTest::Equal, PR_SET_CHILD_SUBREAPER}}, refused | EPERM}}},
         "bench: cannot take in the programs' processes: prctl: Operation not permitted\n"},
        {"the end of the program cannot be looked for",
         {false, false, false, {{__NR_waitid, {}, refused | ENOMEM}}},
         "bench: cannot wait for the floor: waitid: Cannot allocate memory\n"},
        {"no wait for the program's end",
         {false,
          false,
          false,
          {
#ifdef __NR_poll
              {__NR_poll, {}, refused | ENOMEM},
#endif
              {__NR_ppoll, {}, refused | ENOMEM}}},
         "bench: cannot wait for the floor: poll: Cannot allocate memory\n"},
        // The wait that measures the program (its resource use asked for), not those for what is left.
        {"the program's resource use cannot be had",
         {false, false, false, {{__NR_wait4, {{3, false, ArgumentTest::NotEqual, 0}}, refused | EINVAL}}},
         "bench: cannot wait for the floor: wait4: Invalid argument\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Adopter adopter;
        const ProgramRun run =
            runRunner(programsAnd(inputs.path(), programs) +
                          QStringList{"--", "--runs", "1", "--timeout", "1", "cone-40k.vxo"},
                      c.faults);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_FALSE(contains(run.output, "cone-40k.vxo")) << run.output;
        EXPECT_FALSE(contains(run.output, "Targets")) << run.output;
        EXPECT_EQ(adopter.leftRunning(10), std::vector<std::string>{});
    }
}

// Sends `signal` to the runner, which this test has not waited for yet.
void signalRunner(QProcess& process, int signal)
{
    const pid_t runner = pid_t(process.processId());
    ASSERT_GT(runner, 1) << "the runner does not run";
    ASSERT_EQ(kill(runner, signal), 0) << std::strerror(errno);
}

TEST(BenchRunTest, AStopSignalEndsTheProgramAndAllItStarted)
{
    // In place of kxhost, a program that starts another, writes both their ids and waits.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(copySample(inputs.filePath("cone-40k.vxo")));
    const QString ids = inputs.filePath("ids");
    Programs programs;
    programs.kxhost = inputs.filePath("starts another");
    ASSERT_TRUE(
        writeStandIn(programs.kxhost, "#!/bin/sh\nsleep 600 &\necho $$ $! > '" + ids.toUtf8() + "'\nwait\n"));

    struct Case {
        int signal;
        std::string name;
        // Whether the runner is started with the stop signals blocked, and SIGCHLD, which tells it that
        // a program has ended, too.
        bool blocked;
    };
    const Case cases[] = {
        {SIGINT, "SIGINT", false},   {SIGTERM, "SIGTERM", false}, {SIGHUP, "SIGHUP", false},
        {SIGQUIT, "SIGQUIT", false}, {SIGALRM, "SIGALRM", false}, {SIGUSR1, "SIGUSR1", false},
        {SIGUSR2, "SIGUSR2", false}, {SIGPIPE, "SIGPIPE", false}, {SIGINT, "SIGINT", true},
        {SIGTERM, "SIGTERM", true},  {SIGHUP, "SIGHUP", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.blocked ? ", started with the signals blocked" : ""));
        Adopter adopter;
        QFile::remove(ids);
        // The runner's temporary files, if it made any, would go here.
        QTemporaryDir temporary(temporaryFolder());
        ASSERT_TRUE(temporary.isValid());
        Start start;
        start.extra.insert("TMPDIR", temporary.path());
        if (c.blocked)
            start.blocked = {SIGINT, SIGTERM, SIGHUP, SIGCHLD};

        QProcess process;
        startRunner(process,
                    programsAnd(inputs.path(), programs) + QStringList{"--", "--runs", "1", "cone-40k.vxo"},
                    start);
        ASSERT_TRUE(process.waitForStarted(-1)) << process.errorString().toStdString();
        // Once the stand-in runs (a few seconds at most), the runner is signalled.
        ASSERT_EQ(idsWrittenTo(ids, 2, 20).size(), 2u) << "the stand-in did not start";
        signalRunner(process, c.signal);
        const ProgramRun run = finish(process, 10);

        EXPECT_EQ(run.status, 128 + c.signal);
        EXPECT_EQ(run.errors, "bench: interrupted by " + c.name + "\n");
        EXPECT_EQ(adopter.leftRunning(10), std::vector<std::string>{});
        EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{});
    }
}

TEST(BenchRunTest, ASignalIgnoredAtTheStartStaysIgnored)
{
    // In place of kxhost, a program that writes which signals it was started with ignored, then its id,
    // and waits for a file before it ends.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(copySample(inputs.filePath("cone-40k.vxo")));
    const QByteArray ids = inputs.filePath("ids").toUtf8(), ignored = inputs.filePath("ignored").toUtf8(),
                     go = inputs.filePath("go").toUtf8();
    Programs programs;
    programs.kxhost = inputs.filePath("waits");
    ASSERT_TRUE(writeStandIn(programs.kxhost, "#!/bin/sh\nsed -n 's/^SigIgn:\\t//p' /proc/$$/status > '" +
                                                  ignored + "'\necho $$ > '" + ids + "'\nwhile [ ! -e '" +
                                                  go + "' ]; do sleep 0.05; done\nexit 0\n"));

    // As nohup starts a program, and one started with a signal both ignored and blocked.
    for (const int signal : {SIGHUP, SIGQUIT}) {
        for (const bool blocked : {false, true}) {
            SCOPED_TRACE("SIG" + std::string(sigabbrev_np(signal)) + (blocked ? ", blocked too" : ""));
            Adopter adopter;
            for (const QByteArray& file : {ids, ignored, go})
                QFile::remove(QString::fromUtf8(file));
            Start start;
            start.ignored = {signal};
            if (blocked)
                start.blocked = {signal};
            QProcess process;
            startRunner(process,
                        programsAnd(inputs.path(), programs) +
                            QStringList{"--", "--runs", "1", "cone-40k.vxo"},
                        start);
            ASSERT_TRUE(process.waitForStarted(-1)) << process.errorString().toStdString();
            ASSERT_EQ(idsWrittenTo(QString::fromUtf8(ids), 1, 20).size(), 1u) << "the stand-in did not start";
            // A runner that acted on the signal would end before the stand-in sees the file.
            signalRunner(process, signal);
            ASSERT_TRUE(writeFile(QString::fromUtf8(go), ""));
            const ProgramRun run = finish(process, 30);

            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.errors, "");
            EXPECT_TRUE(contains(run.output, "kxhost: 0, ok; module part: 0, ok")) << run.output;
            // The program too was started with it ignored.
            const unsigned long long mask =
                std::stoull("0" + readFile(QString::fromUtf8(ignored)).trimmed().toStdString(), nullptr, 16);
            EXPECT_TRUE(mask & (1ull << (signal - 1))) << std::hex << mask;
            EXPECT_EQ(adopter.leftRunning(10), std::vector<std::string>{});
        }
    }
}

TEST(BenchRunTest, NothingAProgramStartedIsLeftRunning)
{
    // In place of kxhost, a program that leaves a process behind, then writes its id and either ends
    // or runs until it is stopped. A process in a session of its own, with a child of its own, is out
    // of the program's group: the runner finds it as it takes it in.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(copySample(inputs.filePath("cone-40k.vxo")));
    const QByteArray ids = inputs.filePath("ids").toUtf8(), left = inputs.filePath("left").toUtf8();
    const QByteArray inItsGroup = "sleep 600 &\n";
    const QByteArray inASessionOfItsOwn = "setsid sh -c 'sleep 600 & echo $$ $! > \"$0\"; exec sleep 600' '" +
                                          left + "' &\nwhile [ ! -s '" + left + "' ]; do sleep 0.05; done\n";
    struct Case {
        const char* what;
        QByteArray leaves, then;
        QStringList options;  // the user's, before the input
        int signal;           // sent to the runner once the program runs, or 0
        int status;
        std::string shown;  // in the output or, on a signal, standard error
    };
    const Case cases[] = {
        {"in its group, after a run that finished", inItsGroup, "exit 0", {}, 0, 0, "kxhost: 0, ok;"},
        {"in a session of its own, after a run that finished",
         inASessionOfItsOwn,
         "exit 0",
         {},
         0,
         0,
         "kxhost: 0, ok;"},
        {"in a session of its own, at the limit",
         inASessionOfItsOwn,
         "exec sleep 600",
         {"--timeout", "2"},
         0,
         0,
         "kxhost: 0, timeout;"},
        {"in a session of its own, on a stop signal",
         inASessionOfItsOwn,
         "exec sleep 600",
         {},
         SIGINT,
         128 + SIGINT,
         "bench: interrupted by SIGINT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Adopter adopter;
        QFile::remove(QString::fromUtf8(ids));
        QFile::remove(QString::fromUtf8(left));
        Programs programs;
        programs.kxhost = inputs.filePath("leaves a process");
        ASSERT_TRUE(writeStandIn(programs.kxhost,
                                 "#!/bin/sh\n" + c.leaves + "echo $$ > '" + ids + "'\n" + c.then + "\n"));

        QProcess process;
        startRunner(process, programsAnd(inputs.path(), programs) + QStringList{"--", "--runs", "1"} +
                                 c.options + QStringList{"cone-40k.vxo"});
        ASSERT_TRUE(process.waitForStarted(-1)) << process.errorString().toStdString();
        if (c.signal != 0) {
            ASSERT_EQ(idsWrittenTo(QString::fromUtf8(ids), 1, 20).size(), 1u) << "the stand-in did not start";
            signalRunner(process, c.signal);
        }
        const ProgramRun run = finish(process, 60);

        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_TRUE(contains(c.signal ? run.errors : run.output, c.shown)) << run.output << run.errors;
        EXPECT_EQ(adopter.leftRunning(10), std::vector<std::string>{});
    }
}

TEST(BenchRunTest, AProcessItWasStartedWithIsLeftAlone)
{
    // The runner started with exec by a shell that has a job in the background, as a wrapper of
    // bench.sh may start it: that job is the runner's child from its start, but its parent's, not a
    // program's. In place of kxhost, a program that leaves a process in a session of its own, which the
    // runner ends as ever, writes its id, and either ends or runs until it is stopped. The job reads a
    // pipe that only this test writes to, so that it ends when the test does, however the test ends.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(copySample(inputs.filePath("cone-40k.vxo")));
    const QString ids = inputs.filePath("ids"), job = inputs.filePath("job");
    int testPipe[2];
    ASSERT_EQ(pipe2(testPipe, O_CLOEXEC), 0) << std::strerror(errno);
    const std::unique_ptr<int[], void (*)(int*)> closed(testPipe, [](int* ends) {
        close(ends[0]);
        close(ends[1]);
    });
    Start start;
    start.testPipe = testPipe[0];
    // The paths are the shell's arguments, not its text: "$0" the file for the job's id, then the runner
    // and its arguments.
    start.through = {"bash", "-c", "cat <&5 >/dev/null & echo $! > \"$0\"; exec 5<&-; exec \"$@\"", job};
    struct Case {
        const char* what;
        QByteArray then;  // what the program does once it has written its id
        int signal;       // sent to the runner once the program runs, or 0
        int status;
        std::string shown;  // in the output or, on a signal, standard error
    };
    const Case cases[] = {
        {"after a run that finished", "exit 0", 0, 0, "kxhost: 0, ok;"},
        {"when the runner is stopped by SIGTERM", "exec sleep 600", SIGTERM, 128 + SIGTERM,
         "bench: interrupted by SIGTERM\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Adopter adopter;
        QFile::remove(ids);
        QFile::remove(job);
        Programs programs;
        programs.kxhost = inputs.filePath("leaves a process");
        ASSERT_TRUE(writeStandIn(programs.kxhost, "#!/bin/sh\nsetsid sleep 600 &\necho $$ > '" +
                                                      ids.toUtf8() + "'\n" + c.then + "\n"));

        QProcess process;
        startRunner(process,
                    programsAnd(inputs.path(), programs) + QStringList{"--", "--runs", "1", "cone-40k.vxo"},
                    start);
        ASSERT_TRUE(process.waitForStarted(-1)) << process.errorString().toStdString();
        const std::vector<pid_t> jobs = idsWrittenTo(job, 1, 20);
        ASSERT_EQ(jobs.size(), 1u) << "the shell did not start its job";
        if (c.signal != 0) {
            ASSERT_EQ(idsWrittenTo(ids, 1, 20).size(), 1u) << "the stand-in did not start";
            signalRunner(process, c.signal);
        }
        // Far less than the job runs: the runner does not wait for it.
        const ProgramRun run = finish(process, 30);

        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_TRUE(contains(c.signal ? run.errors : run.output, c.shown)) << run.output << run.errors;
        // The job still runs, taken in by this test as the runner ended, which ends it now; what the
        // program left was ended.
        EXPECT_EQ(adopter.leftRunning(0), std::vector<std::string>{std::to_string(jobs.front()) + " (cat )"});
    }
}

TEST(BenchRunTest, TheProgramDiesWithTheRunner)
{
    // Nothing of the runner's acts after SIGKILL (the OOM killer's signal): the system ends the program.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(copySample(inputs.filePath("cone-40k.vxo")));
    const QString ids = inputs.filePath("ids");
    Programs programs;
    programs.kxhost = inputs.filePath("waits");
    ASSERT_TRUE(
        writeStandIn(programs.kxhost, "#!/bin/sh\necho $$ > '" + ids.toUtf8() + "'\nexec sleep 600\n"));

    Adopter adopter;
    QProcess process;
    startRunner(process,
                programsAnd(inputs.path(), programs) + QStringList{"--", "--runs", "1", "cone-40k.vxo"});
    ASSERT_TRUE(process.waitForStarted(-1)) << process.errorString().toStdString();
    ASSERT_EQ(idsWrittenTo(ids, 1, 20).size(), 1u) << "the stand-in did not start";
    signalRunner(process, SIGKILL);
    const ProgramRun run = waitForProgram(process, "the runner", 10, false);
    EXPECT_EQ(run.signal, SIGKILL);
    // The program, taken in by this test, ends by itself.
    EXPECT_EQ(adopter.leftRunning(10), std::vector<std::string>{});
}

TEST(BenchRunTest, AStopSignalAndTheLimitActWhileAProgramStarts)
{
    // A floor whose file this test holds a lease on: exec, which opens it, waits until the lease is
    // given up (or the system breaks it, after 45 s by default).
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(copySample(inputs.filePath("cone-40k.vxo")));
    Programs programs;
    programs.floor = inputs.filePath("slow to start");
    ASSERT_TRUE(writeStandIn(programs.floor, "#!/bin/sh\nexit 0\n"));

    struct Case {
        const char* what;
        QStringList options;  // the user's, before the input
        int signal;           // sent once exec waits, or 0
        int status;
        std::string errors;
        std::string floor;  // the floor's cell, when the table is finished
    };
    const Case cases[] = {
        {"a stop signal", {}, SIGINT, 128 + SIGINT, "bench: interrupted by SIGINT\n", ""},
        {"the limit", {"--timeout", "1"}, 0, 0, "", ">1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Adopter adopter;
        const int held = open(QFile::encodeName(programs.floor).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0) << std::strerror(errno);
        // The lease's break is told to no process: SIGIO would end this test.
        ASSERT_EQ(fcntl(held, F_SETLEASE, F_WRLCK), 0) << std::strerror(errno);
        ASSERT_EQ(fcntl(held, F_SETOWN, 0), 0) << std::strerror(errno);

        QProcess process;
        startRunner(process, programsAnd(inputs.path(), programs) + QStringList{"--", "--runs", "1"} +
                                 c.options + QStringList{"cone-40k.vxo"});
        ASSERT_TRUE(process.waitForStarted(-1)) << process.errorString().toStdString();
        // Once exec waits for the lease, which is then being broken.
        const QDeadlineTimer guard(20000);
        while (fcntl(held, F_GETLEASE) == F_WRLCK && !guard.hasExpired())
            QThread::msleep(20);
        EXPECT_NE(fcntl(held, F_GETLEASE), F_WRLCK) << "the floor was not started";
        if (c.signal != 0)
            signalRunner(process, c.signal);
        // Far less than the time the system takes to break the lease itself.
        const ProgramRun run = finish(process, 20);
        EXPECT_EQ(fcntl(held, F_SETLEASE, F_UNLCK), 0) << std::strerror(errno);
        close(held);

        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(run.errors, c.errors);
        if (!c.floor.empty()) {
            const std::string row = rowOf(run.output, "cone-40k.vxo");
            ASSERT_FALSE(row.empty()) << run.output;
            const auto columns = cells(row);
            ASSERT_GE(columns.size(), 2u) << row;
            EXPECT_EQ(joined(columns[1].begin(), columns[1].end()), c.floor) << row;
        }
        EXPECT_EQ(adopter.leftRunning(10), std::vector<std::string>{});
    }
}

TEST(BenchRunTest, AProgramWritesNothingIntoTheTable)
{
    // The runner is started with a copy of its standard output, the table, on descriptor 7 (as
    // `bench.sh 7>&1` would give it), without close-on-exec. In place of kxhost, a program that writes
    // on its standard output and on descriptor 7.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(copySample(inputs.filePath("cone-40k.vxo")));
    Programs programs;
    programs.kxhost = inputs.filePath("writes");
    ASSERT_TRUE(writeStandIn(programs.kxhost, "#!/bin/sh\necho written on standard output\n"
                                              "echo written on descriptor 7 >&7\nexit 0\n"));

    Adopter adopter;
    QProcess process;
    Start start;
    start.standardOutputCopy = 7;
    startRunner(process,
                programsAnd(inputs.path(), programs) + QStringList{"--", "--runs", "1", "cone-40k.vxo"},
                start);
    const ProgramRun run = finish(process, 30);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(contains(run.output, "\ncone-40k.vxo ")) << run.output;
    EXPECT_FALSE(contains(run.output, "written on")) << run.output;
    EXPECT_EQ(adopter.leftRunning(10), std::vector<std::string>{});
}

TEST(BenchRunTest, InputWriterWritesWhatIsMissing)
{
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    const QString cone = inputs.filePath("cone-40k.vxo"), obj = inputs.filePath("usemtl-20k.obj");
    ASSERT_TRUE(writeFile(cone, "written before"));

    // With --missing, only what the folder lacks; without, every input named.
    const ProgramRun missing = runProgram(localPath(MAKE_BENCH_INPUTS_PATH),
                                          {"--missing", inputs.path(), "cone-40k.vxo", "usemtl-20k.obj"});
    EXPECT_EQ(missing.status, 0) << missing.errors;
    EXPECT_EQ(readFile(cone), "written before");
    EXPECT_TRUE(readFile(obj).contains("\nusemtl ")) << readFile(obj).left(80).toStdString();

    const ProgramRun every = runProgram(localPath(MAKE_BENCH_INPUTS_PATH), {inputs.path(), "cone-40k.vxo"});
    EXPECT_EQ(every.status, 0) << every.errors;
    EXPECT_TRUE(readFile(cone).startsWith("FORM")) << readFile(cone).left(16).toStdString();
    EXPECT_EQ(QDir(inputs.path()).entryList(QDir::Files), (QStringList{"cone-40k.vxo", "usemtl-20k.obj"}));
}
