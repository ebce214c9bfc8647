// The scripts end what they start, and only that, whatever stops them and whenever: each of the
// eight stop signals to each script while a step runs, a signal at any moment of a step, a script
// started with the signals blocked or ignored, SIGQUIT from a script's start, a step whose step.pl is
// killed, step.pl's exit statuses, and a step that uses a terminal set to `stty tostop`.
// The scripts run as copies in trees of stand-ins (a build that holds until it is ended), under the
// system call guard, in sessions of their own; this test takes in what they leave behind, so that a
// process left running is found wherever it went.

#include "tests/scripts/ScriptsTestSupport.h"
#include "tests/scripts/SystemCallGuard.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The stop signals, with the names the scripts give them.
struct StopSignal {
    int number;
    const char* name;
};
const StopSignal kStopSignals[] = {{SIGINT, "INT"},   {SIGTERM, "TERM"}, {SIGHUP, "HUP"},
                                   {SIGQUIT, "QUIT"}, {SIGALRM, "ALRM"}, {SIGUSR1, "USR1"},
                                   {SIGUSR2, "USR2"}, {SIGPIPE, "PIPE"}};

// A stand-in that holds: it starts a child, writes both ids to $KX_PIDS and waits for it (a minute).
const QByteArray kHolds = "#!/bin/sh\n"
                          "sleep 60 &\n"
                          "echo \"$$ $!\" > \"$KX_PIDS\"\n"
                          "wait\n";

// The same, but it and its child ignore SIGTERM: only SIGKILL ends them.
const QByteArray kHoldsThroughSigterm = "#!/bin/sh\ntrap '' TERM\n" + kHolds.mid(kHolds.indexOf('\n') + 1);

// The environment with the tree's stand-ins first on the path, where they write their ids, and a
// temporary folder of the tree's own, which a script that has ended leaves empty.
QProcessEnvironment standInEnvironment(const QTemporaryDir& tree)
{
    QProcessEnvironment environment = withTools(tree);
    environment.insert("KX_PIDS", tree.filePath("pids"));
    QDir().mkpath(tree.filePath("tmp"));
    environment.insert("TMPDIR", tree.filePath("tmp"));
    return environment;
}

// What a script left in the tree's temporary folder.
QStringList leftInTemporaryFolder(const QTemporaryDir& tree)
{
    return QDir(tree.filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Holds the stand-ins whose ids were written to the tree's file, once both are there.
void holdStandIns(const QTemporaryDir& tree, std::deque<HeldProcess>& held)
{
    for (const pid_t id : idsWrittenTo(tree.filePath("pids"), 2, 60))
        held.emplace_back(id);
}

// Waits for a script that was signalled: it must end within a few seconds, having ended its step.
ProgramRun finishScript(QProcess& script)
{
    ProgramRun run = waitForProgram(script, "the script", 15, false);
    if (run.signal == SIGSYS)
        ADD_FAILURE() << "the script signalled -1, 0 or 1";
    return run;
}

// A fuzzer that finds an input that runs too long while fuzzing, and holds when run on it alone.
const QByteArray kTimesOutThenHolds =
    "#!/bin/sh\n"
    "case $1 in -dict=*) echo 'artifact_prefix=x; Test unit written to slow-input'; exit 70 ;; esac\n" +
    kHolds.mid(kHolds.indexOf('\n') + 1);

// Each script, with the stand-in that holds while the signal comes and the step it runs then.
struct HeldScript {
    QString script;
    QStringList arguments;
    QString standIn;  // in the tree
    std::string step;
    QByteArray holds = kHolds;  // what the stand-in runs
};

// A tree for `c`: the script, a set-up and CMake that do nothing, what the script runs before the
// step that holds (ctest, the runner's check of bench.sh's arguments, and bench.sh's inputs, written
// since the writer last changed, so that it writes only those missing), and the stand-in that holds.
bool makeTree(const QTemporaryDir& tree, const HeldScript& c)
{
    QFile written(tree.filePath("build/release/bench/inputs/complete"));
    return !copyScriptWithQuietBuild(tree, c.script).isEmpty() &&
           // What test.sh runs first, before its build.
           (c.script == "format.sh" || writeFile(tree.filePath("scripts/format.sh"), "exit 0\n")) &&
           writeFile(tree.filePath("source.cpp"), "int main() {}\n") &&
           writeStandIn(tree.filePath("tools/ctest"), "#!/bin/sh\nexit 0\n") &&
           writeStandIn(tree.filePath("build/release/bench/bench_run"), "#!/bin/sh\nexit 0\n") &&
           writeStandIn(tree.filePath(c.standIn), c.holds) && QDir().mkpath(QFileInfo(written).path()) &&
           written.open(QIODevice::WriteOnly) &&
           written.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime);
}

}  // namespace

TEST(ScriptSignalTest, EveryStopSignalEndsTheStepOfEveryScript)
{
    const HeldScript scripts[] = {
        {"run.sh", {}, "tools/cmake", "the build"},
        {"bench.sh", {"--runs", "1", "sphere-100k*"}, "tools/cmake", "the build"},
        {"fuzz.sh", {"obj"}, "tools/cmake", "the build"},
        {"test.sh", {}, "tools/cmake", "the build"},
        {"wintest.sh", {}, "tools/cmake", "the build"},
        {"check32.sh", {}, "tools/cmake", "the build"},
        {"format.sh", {"--check"}, "tools/clang-format-14", "the check"},
        {"format.sh", {"--check"}, "tools/find", "the file search"},
        // The steps after the build: a fuzzer run again on an input that ran too long, the writing of
        // the inputs that are missing, a fuzz run of test.sh's and the Windows tests under wine.
        {"fuzz.sh", {"obj"}, "build/fuzz/fuzz/fuzz_obj", "the obj fuzzer", kTimesOutThenHolds},
        {"bench.sh",
         {"--runs", "1", "sphere-100k*"},
         "build/release/bench/make_bench_inputs",
         "the input writer"},
        {"test.sh", {}, "scripts/fuzz.sh", "the import fuzz run"},
        {"wintest.sh", {}, "tools/xvfb-run", "the test run"},
    };
    Adopter adopter;
    for (const HeldScript& c : scripts) {
        for (const StopSignal& stop : kStopSignals) {
            SCOPED_TRACE(c.script.toStdString() + " stopped by SIG" + stop.name + " during " + c.step);
            QTemporaryDir tree(temporaryFolder());
            ASSERT_TRUE(tree.isValid());
            ASSERT_TRUE(makeTree(tree, c));
            QProcess script;
            ASSERT_TRUE(startScript(script, standInEnvironment(tree),
                                    QStringList{tree.filePath("scripts/" + c.script)} + c.arguments));
            std::deque<HeldProcess> held;
            holdStandIns(tree, held);
            ASSERT_EQ(held.size(), 2u) << script.readAllStandardError().toStdString();
            EXPECT_TRUE(signalScript(script, stop.number));
            const ProgramRun run = finishScript(script);
            EXPECT_EQ(run.status, 128 + stop.number) << run.errors;
            EXPECT_TRUE(contains(run.errors, QFileInfo(c.script).baseName().toStdString() +
                                                 ": interrupted by SIG" + stop.name + "; " + c.step +
                                                 " was stopped\n"))
                << run.errors;
            for (const HeldProcess& standIn : held) {
                EXPECT_TRUE(standIn.endsWithin(0)) << "the step still runs once the script has ended";
                standIn.kill();
            }
            EXPECT_EQ(adopter.leftRunning(0), std::vector<std::string>{});
            EXPECT_EQ(leftInTemporaryFolder(tree), QStringList{});
        }
    }
}

// A script that test.sh runs as a step ends its own step, says so and removes what it made before test.sh
// stops, however long its step takes to end: here the step ignores SIGTERM until the SIGKILL that ends
// the grace time. Its line names the signal that was sent, whether to test.sh alone or to the whole
// group, as a terminal's Ctrl-C is.
TEST(ScriptSignalTest, ANestedScriptEndsItsOwnStepBeforeItsCallerStops)
{
    struct Nested {
        QString script;
        QString standIn;        // in the tree
        std::string innerLine;  // after "SIGINT; "
        std::string outerLine;
    };
    const Nested nested[] = {
        {"format.sh", "tools/clang-format-14", "the check was stopped", "the style check was stopped"},
        {"fuzz.sh", "build/fuzz/fuzz/fuzz_import", "the import fuzzer was stopped",
         "the import fuzz run was stopped"},
    };
    Adopter adopter;
    for (const Nested& c : nested) {
        for (const bool toGroup : {false, true}) {
            SCOPED_TRACE(c.script.toStdString() +
                         (toGroup ? ", SIGINT to the group" : ", SIGINT to test.sh"));
            QTemporaryDir tree(temporaryFolder());
            ASSERT_TRUE(tree.isValid());
            const QString script = copyScriptWithQuietBuild(tree, "test.sh");
            ASSERT_FALSE(script.isEmpty());
            ASSERT_FALSE(copyScript(tree, c.script).isEmpty());
            if (c.script != "format.sh") {
                ASSERT_TRUE(writeFile(tree.filePath("scripts/format.sh"), "exit 0\n"));
            }
            ASSERT_TRUE(writeFile(tree.filePath("source.cpp"), "int main() {}\n"));
            ASSERT_TRUE(writeStandIn(tree.filePath("tools/ctest"), "#!/bin/sh\nexit 0\n"));
            ASSERT_TRUE(writeStandIn(tree.filePath(c.standIn), kHoldsThroughSigterm));
            QProcess test;
            ASSERT_TRUE(startScript(test, standInEnvironment(tree), {script}));
            std::deque<HeldProcess> held;
            holdStandIns(tree, held);
            ASSERT_EQ(held.size(), 2u) << test.readAllStandardError().toStdString();
            EXPECT_TRUE(signalScript(test, SIGINT, toGroup));
            const ProgramRun run = finishScript(test);
            EXPECT_EQ(run.status, 128 + SIGINT) << run.errors;
            const std::string inner = QFileInfo(c.script).baseName().toStdString() +
                                      ": interrupted by SIGINT; " + c.innerLine + "\n";
            const std::string outer = "test: interrupted by SIGINT; " + c.outerLine + "\n";
            EXPECT_TRUE(contains(run.errors, inner)) << run.errors;
            EXPECT_TRUE(contains(run.errors, outer)) << run.errors;
            EXPECT_LT(run.errors.find(inner), run.errors.find(outer)) << run.errors;
            for (const HeldProcess& standIn : held)
                EXPECT_TRUE(standIn.endsWithin(0)) << "the step still runs once the script has ended";
            // The fuzzer's temporary folder is gone with the run.
            EXPECT_EQ(
                QDir(tree.filePath("build/fuzz/tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                QStringList{});
            EXPECT_EQ(leftInTemporaryFolder(tree), QStringList{});
            EXPECT_EQ(adopter.leftRunning(0), std::vector<std::string>{});
        }
    }
}

// A step that does not end on SIGTERM gets SIGKILL three seconds later, never sooner, whatever the
// moment within a second that the step was stopped.
TEST(ScriptSignalTest, AStepHasThreeSecondsToEnd)
{
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    ASSERT_FALSE(copyScript(tree, "run.sh").isEmpty());
    ASSERT_TRUE(writeStandIn(tree.filePath("tools/holds"), kHoldsThroughSigterm));
    Adopter adopter;
    for (const int millisecond : {50, 500, 950}) {
        SCOPED_TRACE("stopped " + std::to_string(millisecond) + " ms into a second");
        QProcess step;
        step.setProcessEnvironment(standInEnvironment(tree));
        startGuarded(step, "perl", {tree.filePath("scripts/lib/step.pl"), "--", tree.filePath("tools/holds")},
                     guardFilter());
        ASSERT_TRUE(step.waitForStarted(-1));
        std::deque<HeldProcess> held;
        holdStandIns(tree, held);
        ASSERT_EQ(held.size(), 2u) << step.readAllStandardError().toStdString();
        while (QDateTime::currentMSecsSinceEpoch() % 1000 != millisecond)
            QThread::msleep(1);
        EXPECT_TRUE(signalScript(step, SIGTERM));
        // A busy machine can only make the SIGKILL later.
        QThread::msleep(2800);
        for (const HeldProcess& standIn : held)
            EXPECT_FALSE(standIn.endsWithin(0)) << "killed before its three seconds";
        const ProgramRun run = finishScript(step);
        EXPECT_EQ(run.status, 128 + SIGTERM) << run.errors;
        for (const HeldProcess& standIn : held)
            EXPECT_TRUE(standIn.endsWithin(0));
        QFile::remove(tree.filePath("pids"));
        EXPECT_EQ(adopter.leftRunning(0), std::vector<std::string>{});
    }
}

// The set-up lets the package manager finish, since one stopped half-way can leave the system's
// packages broken, and then stops: whether the signal is sent to the script alone or to its whole
// group, as a terminal's Ctrl-C is, which reaches the package manager too.
TEST(ScriptSignalTest, SetUpLetsThePackageManagerFinishThenStops)
{
    // setup.sh itself, and the set-up as the run command (as every other script) runs it.
    struct SetUp {
        QString script;
        QStringList arguments;
    };
    const SetUp setUps[] = {{"setup.sh", {"build"}}, {"run.sh", {}}};
    Adopter adopter;
    for (const SetUp& c : setUps) {
        for (const StopSignal& stop : kStopSignals) {
            for (const bool toGroup : {false, true}) {
                SCOPED_TRACE(c.script.toStdString() + " stopped by SIG" + stop.name +
                             (toGroup ? ", sent to its group" : ""));
                QTemporaryDir tree(temporaryFolder());
                ASSERT_TRUE(tree.isValid());
                const QString script = copyScript(tree, c.script);
                ASSERT_FALSE(script.isEmpty());
                if (c.script != "setup.sh") {
                    ASSERT_FALSE(copyScript(tree, "setup.sh").isEmpty());
                }
                // Every package is missing, the user is root, and apt-get installs until the test lets
                // it finish.
                ASSERT_TRUE(writeStandIn(tree.filePath("tools/dpkg-query"), "#!/bin/sh\nexit 1\n"));
                ASSERT_TRUE(writeStandIn(tree.filePath("tools/id"), "#!/bin/sh\necho 0\n"));
                ASSERT_TRUE(writeStandIn(tree.filePath("tools/apt-get"),
                                         "#!/bin/sh\n"
                                         "[ \"$1\" = install ] || exit 0\n"
                                         "echo \"$$ $$\" > \"$KX_PIDS\"\n"
                                         "while [ ! -e \"$KX_PIDS.go\" ]; do sleep 0.05; done\n"
                                         "echo finished > \"$KX_PIDS.finished\"\n"));
                QProcess run;
                ASSERT_TRUE(startScript(run, standInEnvironment(tree), QStringList{script} + c.arguments));
                std::deque<HeldProcess> held;
                holdStandIns(tree, held);
                ASSERT_EQ(held.size(), 2u) << run.readAllStandardError().toStdString();
                EXPECT_TRUE(signalScript(run, stop.number, toGroup));
                ASSERT_TRUE(writeFile(tree.filePath("pids.go"), ""));
                const ProgramRun result = finishScript(run);
                EXPECT_EQ(result.status, 128 + stop.number) << result.errors;
                EXPECT_TRUE(contains(result.errors, QFileInfo(c.script).baseName().toStdString() +
                                                        ": interrupted by SIG" + stop.name + "\n"))
                    << result.errors;
                EXPECT_EQ(readFile(tree.filePath("pids.finished")), "finished\n")
                    << "apt-get was not let finish";
                EXPECT_EQ(adopter.leftRunning(0), std::vector<std::string>{});
            }
        }
    }
}

// A signal may come at any moment: before the step starts, while it starts, while it runs or as it
// ends. Whenever it comes, nothing the script started is left running once it has ended.
TEST(ScriptSignalTest, ASignalAtAnyMomentOfAStepLeavesNothingRunning)
{
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    ASSERT_FALSE(copyScript(tree, "run.sh").isEmpty());
    ASSERT_TRUE(writeFile(tree.filePath("scripts/step.sh"),
                          "set -euo pipefail\n"
                          "root=$(cd \"$(dirname \"${BASH_SOURCE[0]}\")/..\" && pwd)\n"
                          "script_name=step\n"
                          "source \"$root/scripts/lib/steps.sh\"\n"
                          "step \"the build\" \"$root/tools/holds\"\n"
                          "step \"the build\" \"$root/tools/holds\"\n"));
    ASSERT_TRUE(writeStandIn(tree.filePath("tools/holds"), kHolds));
    const QProcessEnvironment environment = standInEnvironment(tree);
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // From before the script has caught the signals to well into its first step.
    std::uniform_int_distribution<int> moment(0, 80);
    Adopter adopter;
    for (int i = 0; i < 200; ++i) {
        const int milliseconds = moment(random);
        SCOPED_TRACE("SIGTERM " + std::to_string(milliseconds) + " ms after the start");
        QFile::remove(tree.filePath("pids"));
        QProcess script;
        ASSERT_TRUE(startScript(script, environment, {tree.filePath("scripts/step.sh")}));
        QThread::msleep(milliseconds);
        EXPECT_TRUE(signalScript(script, SIGTERM));
        const ProgramRun run = finishScript(script);
        // Ended by the signal before it caught it, or by itself once it had.
        EXPECT_TRUE(run.signal == SIGTERM || run.status == 128 + SIGTERM) << run.errors;
        // A command substitution that the script started before it caught the signal ends by itself.
        ASSERT_EQ(adopter.leftRunning(2), std::vector<std::string>{});
    }
}

// A script started with a stop signal blocked starts again with it unblocked and with the arguments
// it was given, and acts on it at once; its steps start with no stop signal blocked, nor SIGCHLD. One
// started ignored (as nohup does) stays ignored, in its steps too. Each signal is blocked alone too,
// so that each bit of the mask is looked at.
TEST(ScriptSignalTest, BlockedStopSignalsActAtOnceAndIgnoredOnesStayIgnored)
{
    struct Case {
        std::vector<int> blocked;  // when the script starts
        bool hangUpIgnored;        // as nohup starts it
        StopSignal signal;         // sent once the build holds
    };
    std::vector<Case> cases;
    for (const StopSignal& stop : kStopSignals)
        cases.push_back({{stop.number}, false, stop});
    cases.push_back({{}, false, {SIGINT, "INT"}});
    std::vector<int> all;
    for (const StopSignal& stop : kStopSignals)
        all.push_back(stop.number);
    cases.push_back({all, true, {SIGTERM, "TERM"}});

    // The build writes the masks of blocked and ignored signals it was started with, then holds. Perl
    // leaves its mask as it was given, where a shell such as dash clears it.
    const QByteArray reportsMasks = "#!/usr/bin/perl\n"
                                    "open(my $status, '<', '/proc/self/status') or die $!;\n"
                                    "open(my $masks, '>', \"$ENV{KX_PIDS}.masks\") or die $!;\n"
                                    "print $masks grep { /^Sig(Blk|Ign):/ } <$status>;\n"
                                    "close($masks) or die $!;\n"
                                    "my $child = fork() // die $!;\n"
                                    "exec('sleep', '60') or die $! if $child == 0;\n"
                                    "open(my $ids, '>', $ENV{KX_PIDS}) or die $!;\n"
                                    "print $ids \"$$ $child\\n\";\n"
                                    "close($ids) or die $!;\n"
                                    "waitpid($child, 0);\n";
    // kxhost writes the arguments it was given, each ended by a NUL.
    const QByteArray writesArguments =
        "#!/usr/bin/env bash\nprintf '%s\\0' \"$@\" > \"$KX_PIDS.arguments\"\n";
    const QStringList arguments = {"--json", "my scène.vxo"};
    QByteArray given;
    for (const QString& argument : arguments)
        given += argument.toUtf8() + '\0';

    Adopter adopter;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocked.size()) + " blocked, SIGHUP " +
                     (c.hangUpIgnored ? "ignored" : "not ignored") + ", stopped by SIG" + c.signal.name);
        QTemporaryDir tree(temporaryFolder());
        ASSERT_TRUE(tree.isValid());
        const QString script = copyScriptWithQuietBuild(tree, "run.sh");
        ASSERT_FALSE(script.isEmpty());
        ASSERT_TRUE(writeStandIn(tree.filePath("build/release/host/kxhost"), writesArguments));
        const auto start = [&](QProcess& run, const QStringList& words) {
            return startScript(run, standInEnvironment(tree), QStringList{script} + words,
                               [&c]() KX_CHILD_SETUP {
                                   sigset_t blocked;
                                   sigemptyset(&blocked);
                                   for (const int signal : c.blocked)
                                       sigaddset(&blocked, signal);
                                   sigprocmask(SIG_BLOCK, &blocked, nullptr);
                                   if (c.hangUpIgnored)
                                       std::signal(SIGHUP, SIG_IGN);
                               });
        };

        // Built at once, it runs kxhost with the arguments it was given.
        QProcess built;
        ASSERT_TRUE(start(built, arguments));
        const ProgramRun imported = finishScript(built);
        EXPECT_EQ(imported.status, 0) << imported.errors;
        EXPECT_EQ(readFile(tree.filePath("pids.arguments")).toStdString(), given.toStdString())
            << imported.errors;

        ASSERT_TRUE(writeStandIn(tree.filePath("tools/cmake"), reportsMasks));
        QProcess holding;
        ASSERT_TRUE(start(holding, {}));
        std::deque<HeldProcess> held;
        holdStandIns(tree, held);
        ASSERT_EQ(held.size(), 2u) << holding.readAllStandardError().toStdString();

        // Signal N is bit N - 1 of the masks, written in hexadecimal.
        std::istringstream masks(readFile(tree.filePath("pids.masks")).toStdString());
        std::string field, blocked, ignored;
        masks >> field >> blocked >> field >> ignored;
        ASSERT_FALSE(blocked.empty() || ignored.empty()) << masks.str();
        const auto has = [](const std::string& mask, int signal) {
            return (std::stoull(mask, nullptr, 16) >> (signal - 1)) & 1;
        };
        for (const StopSignal& stop : kStopSignals) {
            EXPECT_FALSE(has(blocked, stop.number)) << "the build starts with SIG" << stop.name << " blocked";
            EXPECT_EQ(has(ignored, stop.number), c.hangUpIgnored && stop.number == SIGHUP)
                << "SIG" << stop.name;
        }
        EXPECT_FALSE(has(blocked, SIGCHLD)) << "the build starts with SIGCHLD blocked";

        // SIGHUP stays ignored: the script goes on.
        if (c.hangUpIgnored) {
            EXPECT_TRUE(signalScript(holding, SIGHUP));
            EXPECT_FALSE(holding.waitForFinished(1000)) << holding.readAllStandardError().toStdString();
        }
        EXPECT_TRUE(signalScript(holding, c.signal.number));
        const ProgramRun run = finishScript(holding);
        EXPECT_EQ(run.status, 128 + c.signal.number) << run.errors;
        EXPECT_TRUE(contains(run.errors, std::string("run: interrupted by SIG") + c.signal.name +
                                             "; the build was stopped\n"))
            << run.errors;
        for (const HeldProcess& standIn : held) {
            EXPECT_TRUE(standIn.endsWithin(0));
            standIn.kill();
        }
        EXPECT_EQ(adopter.leftRunning(0), std::vector<std::string>{});
    }
}

// A step writes to and reads from the terminal as the script does, though the terminal stops
// background writers (`stty tostop`): the script neither hangs nor stops.
TEST(ScriptSignalTest, AStepUsesTheTerminalWhateverItsSettings)
{
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScriptWithQuietBuild(tree, "run.sh");
    ASSERT_FALSE(script.isEmpty());
    ASSERT_TRUE(writeStandIn(tree.filePath("tools/cmake"),
                             "#!/bin/sh\n[ \"$1\" = --build ] || exit 0\n"
                             "echo 'the build asks'\nread -r answer\necho \"the build read $answer\"\n"));
    ASSERT_TRUE(writeStandIn(tree.filePath("build/release/host/kxhost"), "#!/bin/sh\necho 'kxhost ran'\n"));
    ASSERT_TRUE(writeFile(tree.filePath("answer"), "yes\n"));
    QProcessEnvironment environment = standInEnvironment(tree);
    environment.insert("KX_SCRIPT", script);
    RunOptions options;
    options.input = tree.filePath("answer");
    options.deadlineSeconds = 30;
    // script(1) runs the command on a terminal of its own; the script's path comes through the
    // environment, not the command's text.
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setStandardInputFile(tree.filePath("answer"));
    startGuarded(run, "script", {"-qec", "stty tostop && exec bash \"$KX_SCRIPT\"", "/dev/null"},
                 guardFilter());
    const ProgramRun result = waitForProgram(run, "script", 30, false);
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_TRUE(contains(result.output, "the build read yes")) << result.output;
    EXPECT_TRUE(contains(result.output, "kxhost ran")) << result.output;
}

// fuzz.sh's fuzzer keeps its temporary files in a folder of the run's own inside the build folder,
// which is gone once the run has ended.
TEST(ScriptSignalTest, FuzzKeepsTheFuzzersTemporaryFilesInItsBuildFolder)
{
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScriptWithQuietBuild(tree, "fuzz.sh");
    ASSERT_FALSE(script.isEmpty());
    ASSERT_TRUE(writeStandIn(tree.filePath("build/fuzz/fuzz/fuzz_obj"),
                             "#!/bin/sh\n[ -d \"$TMPDIR\" ] && echo \"$TMPDIR\" > \"$KX_PIDS\"\n"));
    const ProgramRun run =
        runProgram("env", {"PATH=" + tree.filePath("tools") + ":" + qEnvironmentVariable("PATH"),
                           "KX_PIDS=" + tree.filePath("pids"), "bash", script, "obj", "1"});
    EXPECT_EQ(run.status, 0) << run.errors;
    const QString folder = QString::fromUtf8(readFile(tree.filePath("pids"))).trimmed();
    EXPECT_TRUE(folder.startsWith(realPath(tree) + "/build/fuzz/tmp/obj.")) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
}

// A script started with no standard input at all runs its steps with nothing to read.
TEST(ScriptSignalTest, AScriptStartedWithoutInputRunsItsSteps)
{
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScriptWithQuietBuild(tree, "run.sh");
    ASSERT_FALSE(script.isEmpty());
    ASSERT_TRUE(writeStandIn(
        tree.filePath("tools/cmake"),
        "#!/bin/sh\nif read -r line; then echo \"the build read $line\"; fi\necho 'the build ran'\n"));
    ASSERT_TRUE(writeStandIn(tree.filePath("build/release/host/kxhost"), "#!/bin/sh\necho 'kxhost ran'\n"));
    QProcess run;
    ASSERT_TRUE(startScript(run, withTools(tree), {script}, []() KX_CHILD_SETUP { close(0); }));
    const ProgramRun result = finishScript(run);
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(contains(result.errors, "the build ran\n")) << result.errors;
    EXPECT_FALSE(contains(result.errors, "the build read")) << result.errors;
    EXPECT_EQ(result.output, "kxhost ran\n");
}

// The step's program ends when what runs it is killed with SIGKILL, as the system's out-of-memory
// killer does, which leaves it no moment to act: the system gives the program SIGTERM.
TEST(ScriptSignalTest, AStepEndsWhenWhatRunsItIsKilled)
{
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScriptWithQuietBuild(tree, "run.sh");
    ASSERT_FALSE(script.isEmpty());
    // The build writes its id, its parent's, which runs the step, and its child's, then holds.
    ASSERT_TRUE(writeStandIn(tree.filePath("tools/cmake"),
                             "#!/bin/sh\nsleep 60 &\necho \"$$ $PPID $!\" > \"$KX_PIDS\"\nwait\n"));
    Adopter adopter;
    QProcess run;
    ASSERT_TRUE(startScript(run, standInEnvironment(tree), {script}));
    const std::vector<pid_t> ids = idsWrittenTo(tree.filePath("pids"), 3, 60);
    ASSERT_EQ(ids.size(), 3u) << run.readAllStandardError().toStdString();
    const HeldProcess build(ids[0]), runsIt(ids[1]), child(ids[2]);
    ASSERT_TRUE(build.held() && runsIt.held() && child.held());
    // What runs the build is held while it surely runs: the build, which still runs after, is its child.
    std::ifstream status("/proc/" + std::to_string(ids[0]) + "/status");
    long parent = 0;
    for (std::string line; parent == 0 && std::getline(status, line);) {
        if (line.rfind("PPid:", 0) == 0)
            std::istringstream(line.substr(5)) >> parent;
    }
    ASSERT_FALSE(build.endsWithin(0));
    ASSERT_EQ(parent, long(ids[1]));

    runsIt.kill();
    EXPECT_TRUE(build.endsWithin(10)) << "the build still runs after what ran it was killed";
    // What the build started is left to it; the script goes on as after a build that failed.
    child.kill();
    finishScript(run);
    EXPECT_EQ(adopter.leftRunning(10), std::vector<std::string>{});
}

// step.pl, which runs each step, exits with 128 + the stop signal that stopped the step, 128 + 15 when
// the script lets go of its pipe, and else as its program did; the program and all it started have
// ended by then.
TEST(ScriptSignalTest, AStepEndsWithTheStatusOfWhatEndedIt)
{
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    struct Case {
        std::string what;
        QByteArray program;
        int signal;  // sent to step.pl once the program holds, or 0
        bool letGo;  // the test closes the pipe once the program holds
        int status;
    };
    std::vector<Case> cases;
    for (const StopSignal& stop : kStopSignals)
        cases.push_back(
            {std::string("stopped by SIG") + stop.name, kHolds, stop.number, false, 128 + stop.number});
    cases.push_back({"the pipe let go", kHolds, 0, true, 128 + SIGTERM});
    cases.push_back({"a program that fails", "#!/bin/sh\nexit 3\n", 0, false, 3});
    cases.push_back({"a program ended by a signal", "#!/bin/sh\nkill -USR1 $$\n", 0, false, 128 + SIGUSR1});
    const QString program = tree.filePath("program");
    const QString pids = tree.filePath("pids");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KX_PIDS", pids);
    Adopter adopter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(pids);
        ASSERT_TRUE(writeStandIn(program, c.program));
        // The pipe's read end is step.pl's descriptor 3; the write end is the test's alone.
        int pipe[2];
        ASSERT_EQ(pipe2(pipe, O_CLOEXEC), 0) << std::strerror(errno);
        QProcess step;
        step.setProcessEnvironment(environment);
        step.setStandardInputFile(QProcess::nullDevice());
        const int control = pipe[0];
        startGuarded(
            step, "perl",
            {localPath(PROJECT_SOURCE_DIR) + "/scripts/lib/step.pl", "--control", "3", "--", program},
            guardFilter(), [control]() KX_CHILD_SETUP {
                if (dup2(control, 3) != 3 || fcntl(3, F_SETFD, 0) != 0)
                    _exit(125);
            });
        close(pipe[0]);
        int letGo = pipe[1];
        EXPECT_TRUE(step.waitForStarted(-1)) << step.errorString().toStdString();
        std::deque<HeldProcess> held;
        if (c.signal != 0 || c.letGo) {
            for (const pid_t id : idsWrittenTo(pids, 2, 60))
                held.emplace_back(id);
            EXPECT_EQ(held.size(), 2u) << step.readAllStandardError().toStdString();
        }
        if (c.signal != 0) {
            EXPECT_TRUE(signalScript(step, c.signal));
        }
        if (c.letGo) {
            close(letGo);
            letGo = -1;
        }
        const ProgramRun run = finishScript(step);
        if (letGo >= 0)
            close(letGo);
        EXPECT_EQ(run.status, c.status) << run.errors;
        for (const HeldProcess& standIn : held) {
            EXPECT_TRUE(standIn.endsWithin(0)) << "the step still runs once step.pl has ended";
            standIn.kill();
        }
        EXPECT_EQ(adopter.leftRunning(0), std::vector<std::string>{});
    }
}

// SIGQUIT (Ctrl-\) stops a script from its start, as the other stop signals do: here while the first
// program it runs once it has found its root holds, until the test lets it go: setup.sh's package
// check, the set-up that the others run first, and format.sh's search for the sources. The script lets
// that program finish or ends it, then says it was stopped.
TEST(ScriptSignalTest, QuitStopsAScriptFromItsStart)
{
    // Writes its id, then waits for the test's file, or a signal, and does its work.
    const auto holdsThen = [](const QByteArray& work) {
        return "#!/bin/sh\necho $$ > \"$KX_PIDS\"\nwhile [ ! -e \"$KX_PIDS.go\" ]; do sleep 0.05; done\n" +
               work;
    };
    struct Case {
        QString script;
        QStringList arguments;
        QString standIn;  // in the tree
        QByteArray work;  // once let go
    };
    const Case cases[] = {
        {"setup.sh", {"build"}, "tools/dpkg-query", "echo 'install ok installed'\n"},
        {"run.sh", {}, "scripts/setup.sh", "exit 0\n"},
        {"bench.sh", {"--runs", "1", "sphere-100k*"}, "scripts/setup.sh", "exit 0\n"},
        {"fuzz.sh", {"obj"}, "scripts/setup.sh", "exit 0\n"},
        {"test.sh", {}, "scripts/setup.sh", "exit 0\n"},
        {"wintest.sh", {}, "scripts/setup.sh", "exit 0\n"},
        {"check32.sh", {}, "scripts/setup.sh", "exit 0\n"},
        {"format.sh", {}, "tools/find", "echo source.cpp\n"},
    };
    Adopter adopter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString() + " while " + c.standIn.toStdString() + " holds");
        QTemporaryDir tree(temporaryFolder());
        ASSERT_TRUE(tree.isValid());
        const QString script = copyScript(tree, c.script);
        ASSERT_FALSE(script.isEmpty());
        ASSERT_TRUE(writeStandIn(tree.filePath("tools/clang-format-14"), "#!/bin/sh\nexit 0\n"));
        ASSERT_TRUE(writeStandIn(tree.filePath(c.standIn), holdsThen(c.work)));
        QProcess run;
        ASSERT_TRUE(startScript(run, standInEnvironment(tree), QStringList{script} + c.arguments));
        const std::vector<pid_t> ids = idsWrittenTo(tree.filePath("pids"), 1, 60);
        ASSERT_EQ(ids.size(), 1u) << run.readAllStandardError().toStdString();
        const HeldProcess standIn(ids.front());
        EXPECT_TRUE(signalScript(run, SIGQUIT));
        EXPECT_TRUE(writeFile(tree.filePath("pids.go"), {}));
        const ProgramRun stopped = finishScript(run);
        EXPECT_EQ(stopped.status, 128 + SIGQUIT) << stopped.errors;
        EXPECT_TRUE(contains(stopped.errors,
                             QFileInfo(c.script).baseName().toStdString() + ": interrupted by SIGQUIT"))
            << stopped.errors;
        EXPECT_TRUE(standIn.endsWithin(10));
        standIn.kill();
        EXPECT_EQ(adopter.leftRunning(10), std::vector<std::string>{});
    }
}
