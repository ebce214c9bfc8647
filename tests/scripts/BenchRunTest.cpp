// The benchmark runner refuses what it cannot use before it runs anything, shows in its table what
// each program did, and reads a target as not met when a run it is measured from did not finish. When
// the system fails it (a program that cannot be started, no pidfd_open, a stop signal), it ends as it
// says and leaves nothing behind; whatever fails, it never signals every process, its own group or
// init. The runs are made under a system call filter that ends the runner, before the call is made,
// should it call kill with -1, 0 or 1, and that makes the calls fail that a case needs to fail.

#include "bench/BenchTargets.h"
#include "tests/scripts/ScriptsTestSupport.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <regex>
#include <sched.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

#if defined(__x86_64__)
const uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
const uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "the runner's tests filter the system calls of x86-64 and AArch64 only"
#endif

// What the system is made to refuse the runner and what it starts, as a strained machine or a
// sandbox would.
struct Faults {
    bool fork = false;   // starting a process: EAGAIN, as at a process limit
    bool pidfd = false;  // pidfd_open: ENOSYS, as before Linux 5.3
    bool limit = false;  // setting an address-space limit: EPERM
};

// A test of one 32-bit half of a system call's argument.
struct ArgumentTest {
    int argument;
    bool high;  // the upper half
    enum { Equal, NotEqual, AnyOf, NoneOf } how;
    uint32_t value;  // for AnyOf and NoneOf, bits
};

// A system call, the tests its arguments must pass, and the filter's answer when they do.
struct Rule {
    long call;
    std::vector<ArgumentTest> tests;
    uint32_t answer;
};

// A seccomp program that answers the first rule a call matches, and lets any other call through.
std::vector<sock_filter> filterOf(const std::vector<Rule>& rules)
{
    const auto load = [](size_t offset) {
        return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, uint32_t(offset));
    };
    std::vector<sock_filter> program = {
        load(offsetof(seccomp_data, arch)), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),  // another architecture's calls
    };
    const uint8_t next = 0xFF;  // a jump past the rule's block, worked out once the block is known
    for (const Rule& rule : rules) {
        std::vector<sock_filter> block = {load(offsetof(seccomp_data, nr)),
                                          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(rule.call), 0, next)};
        for (const ArgumentTest& test : rule.tests) {
            block.push_back(
                load(offsetof(seccomp_data, args) + 8 * size_t(test.argument) + (test.high ? 4 : 0)));
            if (test.how == ArgumentTest::Equal)
                block.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, test.value, 0, next));
            else if (test.how == ArgumentTest::NotEqual)
                block.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, test.value, next, 0));
            else if (test.how == ArgumentTest::AnyOf)
                block.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, test.value, 0, next));
            else
                block.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, test.value, next, 0));
        }
        block.push_back(BPF_STMT(BPF_RET | BPF_K, rule.answer));
        for (size_t i = 0; i < block.size(); ++i) {
            const uint8_t pastBlock = uint8_t(block.size() - i - 1);
            if (block[i].code & BPF_JMP) {
                block[i].jt = block[i].jt == next ? pastBlock : block[i].jt;
                block[i].jf = block[i].jf == next ? pastBlock : block[i].jf;
            }
        }
        program.insert(program.end(), block.begin(), block.end());
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

std::vector<sock_filter> filterFor(const Faults& faults)
{
    const uint32_t refused = SECCOMP_RET_ERRNO;
    // kill(-1) signals every process, kill(0) the caller's group, kill(1) init: the runner is ended
    // by SIGSYS instead.
    std::vector<Rule> rules;
    for (const uint32_t pid : {uint32_t(-1), 0u, 1u})
        rules.push_back({__NR_kill, {{0, false, ArgumentTest::Equal, pid}}, SECCOMP_RET_KILL_PROCESS});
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
    return filterOf(rules);
}

// Starts the runner with `arguments` under the filter for `faults`, with `extra` added to the
// environment.
void startRunner(QProcess& process, const QStringList& arguments, const Faults& faults = {},
                 const QProcessEnvironment& extra = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    const std::vector<sock_filter> filter = filterFor(faults);
    process.setChildProcessModifier([filter] {
        // The stop signals' usual actions, whatever this test was started with.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, SIG_DFL);
        const sock_fprog program{static_cast<unsigned short>(filter.size()),
                                 const_cast<sock_filter*>(filter.data())};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            const char message[] = "cannot filter the runner's system calls\n";
            [[maybe_unused]] const ssize_t written = write(2, message, sizeof message - 1);
            _exit(125);
        }
    });
    process.start(localPath(BENCH_RUN_PATH), arguments);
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
    startRunner(process, arguments, faults);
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

// The cells of a table row between its bars, as words: a time such as ">0.5 s" is two of them.
std::vector<std::vector<std::string>> cells(const std::string& row)
{
    std::vector<std::vector<std::string>> columns(1);
    std::istringstream words(row);
    std::string word;
    while (words >> word) {
        if (word == "|")
            columns.emplace_back();
        else
            columns.back().push_back(word);
    }
    return columns;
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
    const std::string usage = "\nusage: bash scripts/bench.sh [--runs N] [--timeout SECONDS] [INPUT...]\n";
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
        {"  sphere-1m: kxhost / floor ", "NOT MET (kxhost: exit "},
        {"  sphere-1m: module part / floor ", "NOT MET (module part: exit "},
        {"  sphere-1m: kxhost peak memory / file size ", "NOT MET (kxhost: exit "},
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
    // ends by a signal, and one that cannot be run.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    const QString sample = localPath(PROJECT_SOURCE_DIR) + "/examples/sample.vxo";
    ASSERT_TRUE(QFile::copy(sample, inputs.filePath("cone-40k.vxo")));
    ASSERT_TRUE(QFile::copy(sample, inputs.filePath("fan-64-angles-40k.vxo")));
    ASSERT_TRUE(writeFile(inputs.filePath("sphere-1m.vxo"), "this is no VXO file, only text\n"));
    ASSERT_TRUE(writeFile(inputs.filePath("usemtl-20k.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    const QString endless = inputs.filePath("endless"), quick = inputs.filePath("quick"),
                  failing = inputs.filePath("failing"), crashing = inputs.filePath("crashing"),
                  notProgram = inputs.filePath("not a program");
    ASSERT_TRUE(writeStandIn(endless, "#!/bin/sh\nexec sleep 600\n"));
    ASSERT_TRUE(writeStandIn(quick, "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(writeStandIn(failing, "#!/bin/sh\nexit 1\n"));
    ASSERT_TRUE(writeStandIn(crashing, "#!/bin/sh\nkill -SEGV $$\n"));
    ASSERT_TRUE(writeFile(notProgram, "#!/bin/sh\nexit 0\n"));  // not executable

    const std::string noTargets = "No speed or memory target is measured on these inputs.";
    const std::string targets = "Targets, from the best times of this run:";
    const std::string time = "[0-9]+\\.[0-9]{3}/[0-9]+\\.[0-9]{3}", ratio = "[0-9]+\\.[0-9]x";
    const std::string limitRefused = "cannot set its 3072 MB limit \\(setrlimit: Operation not permitted\\)";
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
        {"every run finished; no target is measured on this input, nor on one that is missing",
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
         noTargets},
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
        {"kxhost offers only VXO files",
         {"usemtl-20k.obj"},
         {},
         {},
         "usemtl-20k.obj",
         "-",
         "-",
         "- -",
         time,
         "-",
         "kxhost: not run \\(OBJ\\); module part: 0, ok",
         noTargets},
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
         noTargets},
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
         noTargets},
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
         noTargets},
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
         "kxhost: 0, " + limitRefused + "; module part: 0, " + limitRefused + "; under 3072 MB",
         noTargets},
        {"without pidfd_open, programs that end at once are not stopped",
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
         noTargets},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.arguments.join(' ').toStdString());
        [&] {
            const ProgramRun run = runRunner(programsAnd(inputs.path(), c.programs) +
                                                 QStringList{"--", "--runs", "1"} + c.arguments,
                                             c.faults);
            ASSERT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.errors, "");

            const std::vector<std::string> lines = linesOf(run.output);
            const auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.rfind(c.input + " ", 0) == 0;
            });
            ASSERT_NE(row, lines.end()) << run.output;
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
}

TEST(BenchRunTest, AProgramThatCannotBeStartedStopsTheBenchmark)
{
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(
        QFile::copy(localPath(PROJECT_SOURCE_DIR) + "/examples/sample.vxo", inputs.filePath("cone-40k.vxo")));

    // With no process to be had, the first program is not started, and nothing is measured.
    Faults faults;
    faults.fork = true;
    const ProgramRun run = runRunner(
        programsAnd(inputs.path()) + QStringList{"--", "--runs", "1", "--timeout", "0.25", "cone-40k.vxo"},
        faults);
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(run.errors, "bench: cannot start the floor: fork: Resource temporarily unavailable\n");
    EXPECT_FALSE(contains(run.output, "cone-40k.vxo")) << run.output;
    EXPECT_FALSE(contains(run.output, "Targets")) << run.output;
}

TEST(BenchRunTest, AStopSignalEndsTheProgramAndAllItStarted)
{
    // In place of kxhost, a program that starts another, writes both their ids and waits.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(
        QFile::copy(localPath(PROJECT_SOURCE_DIR) + "/examples/sample.vxo", inputs.filePath("cone-40k.vxo")));
    const QString ids = inputs.filePath("ids");
    Programs programs;
    programs.kxhost = inputs.filePath("starts another");
    ASSERT_TRUE(
        writeStandIn(programs.kxhost, "#!/bin/sh\nsleep 600 &\necho $$ $! > '" + ids.toUtf8() + "'\nwait\n"));

    const std::pair<int, std::string> stopSignals[] = {
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [signal, name] : stopSignals) {
        SCOPED_TRACE(name);
        QFile::remove(ids);
        // The runner's temporary files, if it made any, would go here.
        QTemporaryDir temporary(temporaryFolder());
        ASSERT_TRUE(temporary.isValid());
        QProcessEnvironment environment;
        environment.insert("TMPDIR", temporary.path());

        QProcess process;
        startRunner(process,
                    programsAnd(inputs.path(), programs) + QStringList{"--", "--runs", "1", "cone-40k.vxo"},
                    {}, environment);
        ASSERT_TRUE(process.waitForStarted(-1)) << process.errorString().toStdString();
        // Once the stand-in runs (a few seconds at most), the runner is signalled.
        const std::vector<pid_t> started = idsWrittenTo(ids, 2, 10);
        ASSERT_EQ(started.size(), 2u) << "the stand-in did not start";
        ASSERT_EQ(kill(pid_t(process.processId()), signal), 0);
        const ProgramRun run = finish(process, 10);

        EXPECT_EQ(run.status, 128 + signal);
        EXPECT_EQ(run.errors, "bench: interrupted by " + name + "\n");
        for (const pid_t id : started) {
            const bool gone = kill(id, 0) != 0 && errno == ESRCH;
            EXPECT_TRUE(gone) << "process " << id << " is left";
            if (!gone && id > 1)
                kill(id, SIGKILL);  // this test's own stand-in
        }
        EXPECT_EQ(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{});
    }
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
