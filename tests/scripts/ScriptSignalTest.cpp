// The scripts end what they start, and only that, whatever stops them and whenever: each of the
// eight stop signals to each script while a step runs, a signal at any moment of a step, a script
// started with the signals blocked or ignored, and a step that uses a terminal set to `stty tostop`.
// The scripts run as copies in trees of stand-ins (a build that holds until it is ended), under the
// system call guard, in sessions of their own; this test takes in what they leave behind, so that a
// process left running is found wherever it went.

#include "tests/scripts/ScriptsTestSupport.h"
#include "tests/scripts/SystemCallGuard.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <deque>
#include <random>
#include <string>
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

// The environment with the tree's stand-ins first on the path, and where they write their ids.
QProcessEnvironment standInEnvironment(const QTemporaryDir& tree)
{
    QProcessEnvironment environment = withTools(tree);
    environment.insert("KX_PIDS", tree.filePath("pids"));
    return environment;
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

// Each script, with the stand-in that holds while the signal comes and the step it runs then.
struct HeldScript {
    QString script;
    QStringList arguments;
    QString standIn;  // in the tree
    std::string step;
};

// A tree for `c`: the script, a set-up and CMake that do nothing, and the stand-in that holds.
bool makeTree(const QTemporaryDir& tree, const HeldScript& c)
{
    return !copyScriptWithQuietBuild(tree, c.script).isEmpty() &&
           // What test.sh runs first, before its build.
           (c.script == "format.sh" || writeFile(tree.filePath("scripts/format.sh"), "exit 0\n")) &&
           writeFile(tree.filePath("source.cpp"), "int main() {}\n") &&
           writeStandIn(tree.filePath(c.standIn), kHolds);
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
    };
    Adopter adopter;
    for (const HeldScript& c : scripts) {
        for (const StopSignal& stop : kStopSignals) {
            SCOPED_TRACE(c.script.toStdString() + " stopped by SIG" + stop.name);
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
    Adopter adopter;
    for (const StopSignal& stop : kStopSignals) {
        for (const bool toGroup : {false, true}) {
            SCOPED_TRACE(std::string("setup.sh stopped by SIG") + stop.name +
                         (toGroup ? ", sent to its group" : ""));
            QTemporaryDir tree(temporaryFolder());
            ASSERT_TRUE(tree.isValid());
            ASSERT_FALSE(copyScript(tree, "setup.sh").isEmpty());
            // Every package is missing, the user is root, and apt-get takes a second to install.
            ASSERT_TRUE(writeStandIn(tree.filePath("tools/dpkg-query"), "#!/bin/sh\nexit 1\n"));
            ASSERT_TRUE(writeStandIn(tree.filePath("tools/id"), "#!/bin/sh\necho 0\n"));
            ASSERT_TRUE(writeStandIn(tree.filePath("tools/apt-get"),
                                     "#!/bin/sh\n"
                                     "[ \"$1\" = install ] || exit 0\n"
                                     "echo \"$$ $$\" > \"$KX_PIDS\"\n"
                                     "sleep 1\n"
                                     "echo finished > \"$KX_PIDS.finished\"\n"));
            QProcess script;
            ASSERT_TRUE(
                startScript(script, standInEnvironment(tree), {tree.filePath("scripts/setup.sh"), "build"}));
            std::deque<HeldProcess> held;
            holdStandIns(tree, held);
            ASSERT_EQ(held.size(), 2u) << script.readAllStandardError().toStdString();
            EXPECT_TRUE(signalScript(script, stop.number, toGroup));
            const ProgramRun run = finishScript(script);
            EXPECT_EQ(run.status, 128 + stop.number) << run.errors;
            EXPECT_TRUE(contains(run.errors, std::string("setup: interrupted by SIG") + stop.name + "\n"))
                << run.errors;
            EXPECT_EQ(readFile(tree.filePath("pids.finished")), "finished\n") << "apt-get was not let finish";
            EXPECT_EQ(adopter.leftRunning(0), std::vector<std::string>{});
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

// A script started with the stop signals blocked acts on them at once, and its steps start with them
// unblocked; one started ignored (as nohup does) stays ignored, in its steps too.
TEST(ScriptSignalTest, BlockedStopSignalsActAtOnceAndIgnoredOnesStayIgnored)
{
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    ASSERT_FALSE(copyScriptWithQuietBuild(tree, "run.sh").isEmpty());
    // The build writes its masks of blocked and ignored signals, then holds.
    ASSERT_TRUE(writeStandIn(tree.filePath("tools/cmake"),
                             "#!/bin/sh\ngrep -E '^Sig(Blk|Ign):' /proc/$$/status > \"$KX_PIDS.masks\"\n" +
                                 kHolds.mid(kHolds.indexOf('\n') + 1)));
    Adopter adopter;
    QProcess script;
    startScript(script, standInEnvironment(tree), {tree.filePath("scripts/run.sh")}, []() KX_CHILD_SETUP {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (const StopSignal& stop : kStopSignals)
            sigaddset(&blocked, stop.number);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        std::signal(SIGHUP, SIG_IGN);
    });
    std::deque<HeldProcess> held;
    holdStandIns(tree, held);
    ASSERT_EQ(held.size(), 2u) << script.readAllStandardError().toStdString();

    // Signal N is bit N - 1 of the masks, written in hexadecimal.
    std::istringstream masks(readFile(tree.filePath("pids.masks")).toStdString());
    std::string field, blocked, ignored;
    masks >> field >> blocked >> field >> ignored;
    ASSERT_FALSE(blocked.empty() || ignored.empty()) << masks.str();
    for (const StopSignal& stop : kStopSignals) {
        const bool isBlocked = (std::stoull(blocked, nullptr, 16) >> (stop.number - 1)) & 1;
        const bool isIgnored = (std::stoull(ignored, nullptr, 16) >> (stop.number - 1)) & 1;
        EXPECT_FALSE(isBlocked) << "the build starts with SIG" << stop.name << " blocked";
        EXPECT_EQ(isIgnored, stop.number == SIGHUP) << "SIG" << stop.name;
    }

    // SIGHUP stays ignored: the script goes on.
    EXPECT_TRUE(signalScript(script, SIGHUP));
    EXPECT_FALSE(script.waitForFinished(1000)) << script.readAllStandardError().toStdString();
    EXPECT_TRUE(signalScript(script, SIGTERM));
    const ProgramRun run = finishScript(script);
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.errors;
    EXPECT_TRUE(contains(run.errors, "run: interrupted by SIGTERM; the build was stopped\n")) << run.errors;
    for (const HeldProcess& standIn : held)
        EXPECT_TRUE(standIn.endsWithin(0));
    EXPECT_EQ(adopter.leftRunning(0), std::vector<std::string>{});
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
