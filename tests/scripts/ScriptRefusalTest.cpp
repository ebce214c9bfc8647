// The scripts refuse an argument they cannot use: they name it and exit with 2 before they touch a
// file, set anything up or build. Each runs as a copy in a tree of its own (a script's root is the
// folder above its own), so that a refusal gone missing shows at once and harms nothing: format.sh
// formats the tree's source, fuzz.sh and test.sh go on to a set-up script that the tree lacks,
// wintest.sh and check32.sh to a build of sources it lacks, and bench.sh to stand-ins for the set-up,
// CMake and the input writer. Beside the refusals: what the scripts set up and call, in trees of
// stand-ins, reached directly or through a link, and where their temporary files go; two scripts
// on one build folder; fuzz.sh interrupted while its fuzzer runs, and a timeout it replays; run.sh
// and bench.sh interrupted while they build or write; format.sh's check, side by side and on files
// named like options; and the run bit of every script.

#include "bench/BenchTargets.h"
#include "tests/scripts/ScriptsTestSupport.h"
#include "tests/scripts/SystemCallGuard.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <deque>
#include <functional>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Ends a script that has not ended within its hang guard, with its process group.
void endScript(QProcess& script)
{
    signalScript(script, SIGKILL, true);
    script.waitForFinished(-1);
}

// The entries of a folder; none when it does not exist.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The arguments as a shell would show them, for the trace of a case.
std::string shown(const QStringList& arguments)
{
    std::string text;
    for (const QString& argument : arguments)
        text += " '" + argument.toStdString() + "'";
    return text;
}

}  // namespace

TEST(ScriptRefusalTest, FormatTakesNothingOrCheck)
{
    const std::string usage = "usage: bash scripts/format.sh [--check]";
    const QByteArray messy = "int  main( ){return 0;}\n";  // what formatting changes
    const QByteArray tidy = "int main() { return 0; }\n";  // what it leaves as it is
    struct Case {
        QStringList arguments;
        int status;
        std::string message;
        bool formats;
        QString file = "messy.cpp";  // the tree's one source
        bool tidy = false;           // whether that source is in the house style
    };
    const Case cases[] = {
        {{"-help"}, 2, "format: unexpected argument '-help'; " + usage, false},
        {{"--", "--help"}, 2, "format: unexpected argument '--'; " + usage, false},
        {{"--chek"}, 2, "format: unexpected argument '--chek'; " + usage, false},
        {{""}, 2, "format: unexpected argument ''; " + usage, false},
        {{"--check", "--check"}, 2, "format: unexpected argument '--check'; " + usage, false},
        {{"--check", "two words"}, 2, "format: unexpected argument 'two words'; " + usage, false},
        // What it takes: --check lists the file and changes nothing, no argument formats it.
        {{"--check"}, 1, "  messy.cpp\n", false},
        {{}, 0, "", true},
        // A name that starts with - is a file like any other, never one of clang-format's options.
        {{"--check"}, 1, "  -weird.cpp\n", false, "-weird.cpp"},
        {{"--check"}, 0, "", false, "-weird.cpp", true},
        {{}, 0, "", true, "-weird.cpp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format.sh" + shown(c.arguments) + " on " + c.file.toStdString());
        [&] {
            QTemporaryDir tree(temporaryFolder());
            ASSERT_TRUE(tree.isValid());
            const QString script = copyScript(tree, "format.sh");
            ASSERT_FALSE(script.isEmpty());
            // A style of the tree's own: clang-format would otherwise take the first one above it,
            // which is the project's own when the temporary folder lies in the build folder.
            ASSERT_TRUE(writeFile(tree.filePath(".clang-format"), "BasedOnStyle: LLVM\n"));
            const QString source = tree.filePath(c.file);
            ASSERT_TRUE(writeFile(source, c.tidy ? tidy : messy));

            const ProgramRun run = runProgram("bash", QStringList{script} + c.arguments);
            EXPECT_EQ(run.status, c.status) << run.errors;
            EXPECT_TRUE(contains(run.errors, c.message)) << run.errors;
            EXPECT_EQ(readFile(source), c.formats || c.tidy ? tidy : messy);
        }();
    }
}

TEST(ScriptRefusalTest, FuzzTakesATargetAndAWholeNumberOfSeconds)
{
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScript(tree, "fuzz.sh");
    ASSERT_FALSE(script.isEmpty());

    const std::string usage = "usage: bash scripts/fuzz.sh {import|obj|scene_descriptor|layer3d} [seconds]";
    const std::string seconds = "fuzz: seconds must be a whole number from 1 to 999999999, not ";
    struct Case {
        QStringList arguments;
        std::string message;
    };
    const Case refused[] = {
        {{"obj", "abc"}, seconds + "'abc'"},
        {{"obj", "0"}, seconds + "'0'"},
        {{"obj", "000"}, seconds + "'000'"},
        {{"obj", "-5"}, seconds + "'-5'"},
        {{"obj", "2.5"}, seconds + "'2.5'"},
        {{"obj", " 5"}, seconds + "' 5'"},
        {{"obj", ""}, seconds + "''"},
        {{"obj", "1234567890"}, seconds + "'1234567890'"},
        {{"nosuch", "5"}, "fuzz: unknown target 'nosuch'"},
        {{"obj import"}, "fuzz: unknown target 'obj import'"},
        {{""}, "fuzz: unknown target ''"},
        {{"obj", "5", "extra"}, "fuzz: unexpected argument 'extra'"},
        {{}, "fuzz: no target named"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE("fuzz.sh" + shown(c.arguments));
        const ProgramRun run = runProgram("bash", QStringList{script} + c.arguments);
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_TRUE(contains(run.errors, c.message + "\n")) << run.errors;
        EXPECT_TRUE(contains(run.errors, usage)) << run.errors;
        EXPECT_EQ(run.output, "");
        // Nothing built: the tree holds the script alone.
        EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"scripts"});
    }

    // What it takes goes on to the set-up, which this tree lacks.
    const QStringList accepted[] = {{"obj"}, {"layer3d", "05"}, {"import", "999999999"}};
    for (const QStringList& arguments : accepted) {
        SCOPED_TRACE("fuzz.sh" + shown(arguments));
        const ProgramRun run = runProgram("bash", QStringList{script} + arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, 2);
        EXPECT_TRUE(contains(run.errors, "/scripts/setup.sh: No such file or directory")) << run.errors;
        EXPECT_FALSE(contains(run.errors, "fuzz:")) << run.errors;
    }
}

TEST(ScriptRefusalTest, FuzzStopsItsFuzzerWhenInterrupted)
{
    // fuzz.sh's tree: a set-up and a CMake that do nothing, and a fuzzer that leaves a folder in its
    // temporary folder as the import fuzzer does when stopped, writes its process id and runs until
    // it is stopped and the test lets it go (a minute at most).
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScriptWithQuietBuild(tree, "fuzz.sh");
    ASSERT_FALSE(script.isEmpty());
    ASSERT_TRUE(writeStandIn(tree.filePath("build/fuzz/fuzz/fuzz_obj"),
                             "#!/bin/sh\n"
                             "folder=$(mktemp -d) && : > \"$folder/object.vxo\" || exit 1\n"
                             "stopping=false\n"
                             "trap 'stopping=true; : > \"$KX_STOPPING\"' INT TERM HUP\n"
                             "echo $$ > \"$KX_FUZZER_PID\"\n"
                             "n=0\n"
                             "while [ $n -lt 600 ] && ! { $stopping && [ -e \"$KX_GO\" ]; }; do\n"
                             "  sleep 0.1; n=$((n + 1))\n"
                             "done\n"));
    const QString pidFile = tree.filePath("fuzzer.pid");
    const QString stopping = tree.filePath("stopping");
    const QString go = tree.filePath("go");
    // The temporary folder the script is given, which must stay empty.
    const QString temporary = tree.filePath("tmp");
    QProcessEnvironment environment = withTools(tree);
    environment.insert("KX_FUZZER_PID", pidFile);
    environment.insert("KX_STOPPING", stopping);
    environment.insert("KX_GO", go);
    environment.insert("TMPDIR", temporary);

    struct Case {
        int signal;
        bool toGroup;  // Ctrl-C on a terminal signals the whole group
        std::string message;
        int second = 0;  // a signal sent again while the script waits for the stopped fuzzer
    };
    const Case cases[] = {
        {SIGINT, true, "fuzz: interrupted by SIGINT; the obj fuzzer was stopped\n"},
        {SIGINT, false, "fuzz: interrupted by SIGINT; the obj fuzzer was stopped\n"},
        {SIGTERM, false, "fuzz: interrupted by SIGTERM; the obj fuzzer was stopped\n"},
        {SIGHUP, false, "fuzz: interrupted by SIGHUP; the obj fuzzer was stopped\n"},
        {SIGTERM, false, "fuzz: interrupted by SIGTERM; the obj fuzzer was stopped\n", SIGINT},
        {SIGINT, true, "fuzz: interrupted by SIGINT; the obj fuzzer was stopped\n", SIGINT},
        {SIGHUP, false, "fuzz: interrupted by SIGHUP; the obj fuzzer was stopped\n", SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.toGroup ? "signals to the script's group" : "signals to the script") +
                     (c.second ? ", a second one while it waits for the fuzzer" : "") + ", expecting " +
                     c.message);
        for (const QString& file : {pidFile, stopping, go})
            QFile::remove(file);
        QDir(temporary).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(temporary));
        QProcess fuzz;
        ASSERT_TRUE(startScript(fuzz, environment, {script, "obj"})) << fuzz.errorString().toStdString();

        // Once the fuzzer runs, the signal; the fuzzer is held while it surely runs, waiting for it.
        const std::vector<pid_t> ids = idsWrittenTo(pidFile, 1, 20);
        const HeldProcess fuzzer(ids.empty() ? 0 : ids.front());
        EXPECT_TRUE(fuzzer.held()) << fuzz.readAllStandardError().toStdString();
        EXPECT_TRUE(signalScript(fuzz, c.signal, c.toGroup));
        if (c.second) {
            EXPECT_TRUE(within(20, [&] { return QFileInfo::exists(stopping); }))
                << "the fuzzer was not stopped";
            EXPECT_TRUE(signalScript(fuzz, c.second, c.toGroup));
        }
        EXPECT_TRUE(writeFile(go, {}));
        const bool ended = fuzz.waitForFinished(20000);
        EXPECT_TRUE(ended) << "fuzz.sh did not end";
        if (!ended)
            endScript(fuzz);
        const std::string errors = fuzz.readAllStandardError().toStdString();
        EXPECT_EQ(fuzz.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(fuzz.exitCode(), 128 + c.signal) << errors;
        EXPECT_TRUE(contains(errors, c.message)) << errors;
        EXPECT_FALSE(contains(errors, "FAILED")) << errors;
        // The fuzzer ended with the script, which waited for it, and nothing is left of the run's
        // temporary files, in the folder given or in the build folder.
        EXPECT_TRUE(fuzzer.endsWithin(0)) << "the fuzzer still runs";
        fuzzer.kill();
        EXPECT_EQ(entries(temporary), QStringList());
        EXPECT_EQ(entries(tree.filePath("build/fuzz/tmp")), QStringList());
    }
}

TEST(ScriptRefusalTest, FuzzReplaysATimeoutAlone)
{
    // fuzz.sh's tree: a set-up and a CMake that do nothing, and a fuzzer whose first run finds an
    // input that times out. Run on that input alone it is slow again, or not; fuzzing again, it
    // finds nothing. It writes down each run.
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScriptWithQuietBuild(tree, "fuzz.sh");
    ASSERT_FALSE(script.isEmpty());
    ASSERT_TRUE(writeStandIn(tree.filePath("build/fuzz/fuzz/fuzz_obj"),
                             "#!/usr/bin/env bash\n"
                             "fuzzing=false\n"
                             "for arg; do\n"
                             "  case $arg in\n"
                             "    -max_total_time=*) fuzzing=true ;;\n"
                             "    -artifact_prefix=*) prefix=${arg#*=} ;;\n"
                             "  esac\n"
                             "done\n"
                             "if ! $fuzzing; then\n"
                             "  last=${!#} limit=\n"
                             "  [[ \" $* \" == *' -timeout=10 '* ]] && limit=' -timeout=10'\n"
                             "  echo \"replay ${last##*/}$limit\" >> \"$KX_CALLS\"\n"
                             "  exit \"$KX_REPLAY_STATUS\"\n"
                             "fi\n"
                             "echo fuzz >> \"$KX_CALLS\"\n"
                             "if [[ -e ${prefix}timeout-1 ]]; then\n"
                             "  echo 'Done 7 runs in 3 second(s)'\n"
                             "  exit 0\n"
                             "fi\n"
                             "echo slow > \"${prefix}timeout-1\"\n"
                             "echo '==1== ERROR: libFuzzer: timeout after 11 seconds'\n"
                             "echo \"artifact_prefix='$prefix'; Test unit written to ${prefix}timeout-1\"\n"
                             "exit 70\n"));
    const QString calls = tree.filePath("calls");
    const QString input = realPath(tree) + "/build/fuzz/artifacts/obj/timeout-1";

    struct Case {
        int replayStatus;  // of the fuzzer run on the input alone
        int status;
        std::string calls;
        std::string message;
        std::string output;
    };
    const Case cases[] = {
        // Fast alone: the machine was busy; the input stays and the fuzzer goes on.
        {0, 0, "fuzz\nreplay timeout-1 -timeout=10\nfuzz\n",
         "fuzz: " + input.toStdString() +
             " ran longer than 10 seconds while fuzzing but not alone: the machine was too busy; the input "
             "is "
             "kept, and the fuzzer goes on for the ",
         "Done 7 runs in 3 second(s)\n"},
        // Slow alone too: a finding.
        {70, 1, "fuzz\nreplay timeout-1 -timeout=10\n",
         "fuzz: " + input.toStdString() + " runs longer than 10 seconds alone too\n", ""},
        // Failing otherwise alone: a finding too.
        {1, 1, "fuzz\nreplay timeout-1 -timeout=10\n",
         "fuzz: " + input.toStdString() + " fails when run alone\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("the input run alone exits with " + std::to_string(c.replayStatus));
        QFile::remove(calls);
        QDir(tree.filePath("build/fuzz/artifacts")).removeRecursively();
        QProcessEnvironment environment = withTools(tree);
        environment.insert("KX_CALLS", calls);
        environment.insert("KX_REPLAY_STATUS", QString::number(c.replayStatus));
        QProcess fuzz;
        ASSERT_TRUE(startScript(fuzz, environment, {script, "obj", "30"}))
            << fuzz.errorString().toStdString();
        const bool ended = fuzz.waitForFinished(120000);
        EXPECT_TRUE(ended) << "fuzz.sh did not end";
        if (!ended)
            endScript(fuzz);
        const std::string errors = fuzz.readAllStandardError().toStdString();
        EXPECT_EQ(fuzz.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(fuzz.exitCode(), c.status) << errors;
        EXPECT_EQ(readFile(calls).toStdString(), c.calls) << errors;
        EXPECT_TRUE(contains(errors, c.message)) << errors;
        EXPECT_EQ(contains(errors, "fuzz: FAILED; the input is in "), c.status != 0) << errors;
        EXPECT_EQ(fuzz.readAllStandardOutput().toStdString(), c.output);
        EXPECT_EQ(readFile(input), "slow\n") << "the input is not kept";
    }
}

TEST(ScriptRefusalTest, ScriptsSetUpWhatTheyRun)
{
    // Each script runs in a tree of stand-ins that write down how they were called: the scripts it
    // calls, CMake, ctest and xvfb-run on the path, and the programs it builds (their first argument
    // only, a path by its last name), and say a line on standard output. ctest, xvfb-run (unless
    // named its file) and the fuzzer leave a folder in their temporary folder, as they do when stopped. None
    // of the tree's scripts carries the run bit, as in a tree unpacked without file modes. Each script is
    // reached directly and through a link from another folder.
    struct Case {
        QString script;
        QStringList arguments;
        QStringList calls;                       // in order, when the set-up succeeds
        std::optional<std::string> output = {};  // its standard output, where it holds one program's alone
        QStringList emptied = {};                // temporary folders in the tree emptied before use
        QString removed = {};                    // a folder the script's temporary files leave again
    };
    const Case cases[] = {
        {"check32.sh", {}, {"setup.sh build windows", "cmake -S", "cmake --build"}},
        {"wintest.sh", {}, {"setup.sh build windows", "cmake -S", "cmake --build", "xvfb-run -a"}},
        {"test.sh",
         {},
         {"setup.sh", "format.sh --check", "cmake -S", "cmake --build", "ctest --test-dir", "cmake -S",
          "cmake --build", "ctest --test-dir", "fuzz.sh import 30", "fuzz.sh obj 30",
          "fuzz.sh scene_descriptor 30", "fuzz.sh layer3d 30", "wintest.sh", "check32.sh"},
         {},
         {"build/asan/tmp", "build/release-tests/tmp"}},
        {"run.sh",
         {"--json"},
         {"setup.sh build", "cmake -S", "cmake --build", "kxhost --json"},
         "kxhost line\n"},
        {"bench.sh",
         {"--runs", "1"},
         {"setup.sh build", "cmake -S", "cmake --build", "bench_run --check", "make_bench_inputs inputs",
          "bench_run --floor"},
         "bench_run line\n"},
        {"fuzz.sh",
         {"obj", "5"},
         {"setup.sh build fuzz", "cmake -S", "cmake --build", "fuzz_obj obj.dict"},
         "Done 5 runs in 5 second(s)\n",
         {},
         "build/fuzz/tmp"},
    };
    const QByteArray script =
        "printf '%s\\n' \"${0##*/}${*:+ $*}\" >> \"$KX_CALLS\"\necho \"${0##*/} line\"\n";
    const QByteArray program = "#!/usr/bin/env bash\nprintf '%s\\n' \"${0##*/} ${1##*/}\" >> "
                               "\"$KX_CALLS\"\necho \"${0##*/} line\"\n";
    const QByteArray temporaryUser = program + "mktemp -d >/dev/null\n";
    for (const Case& c : cases) {
        for (const bool linked : {false, true}) {
            for (const int setupStatus : {0, 3}) {
                SCOPED_TRACE(c.script.toStdString() + (linked ? " through a link" : "") +
                             ", set-up exit status " + std::to_string(setupStatus));
                QTemporaryDir tree(temporaryFolder());
                ASSERT_TRUE(tree.isValid());
                ASSERT_FALSE(copyScript(tree, c.script).isEmpty());
                ASSERT_TRUE(writeFile(tree.filePath("scripts/setup.sh"),
                                      script + "exit " + QByteArray::number(setupStatus) + "\n"));
                // The scripts test.sh calls, beside the one under test.
                for (const char* name : {"format.sh", "fuzz.sh", "wintest.sh", "check32.sh"}) {
                    const QString path = tree.filePath(QString("scripts/") + name);
                    if (!QFileInfo::exists(path)) {
                        ASSERT_TRUE(writeFile(path, script));
                    }
                }
                ASSERT_TRUE(writeStandIn(tree.filePath("tools/cmake"), program));
                ASSERT_TRUE(writeStandIn(tree.filePath("tools/ctest"), temporaryUser));
                // As the real one, xvfb-run makes a folder for the server's authority file unless it
                // is named one with -f.
                ASSERT_TRUE(writeStandIn(tree.filePath("tools/xvfb-run"),
                                         program + "[[ $2 == -f ]] || mktemp -d >/dev/null\n"));
                ASSERT_TRUE(writeStandIn(tree.filePath("build/fuzz/fuzz/fuzz_obj"),
                                         temporaryUser + "echo 'Done 5 runs in 5 second(s)'\n"));
                for (const char* name : {"build/release/host/kxhost", "build/release/bench/bench_run",
                                         "build/release/bench/make_bench_inputs"})
                    ASSERT_TRUE(writeStandIn(tree.filePath(name), program));
                // What an earlier run left in the folders the script empties.
                for (const QString& folder : c.emptied)
                    ASSERT_TRUE(writeStandIn(tree.filePath(folder + "/left by an earlier run"), {}));
                const QString temporary = tree.filePath("tmp");
                ASSERT_TRUE(QDir().mkpath(temporary));
                QString path = tree.filePath("scripts/" + c.script);
                if (linked) {
                    const QString link = tree.filePath("elsewhere/further/link to " + c.script);
                    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
                    ASSERT_TRUE(QFile::link(path, link));
                    path = link;
                }
                const QString calls = tree.filePath("calls");

                const ProgramRun run =
                    runProgram("env", QStringList{"PATH=" + tree.filePath("tools") + ":" +
                                                      QProcessEnvironment::systemEnvironment().value("PATH"),
                                                  "KX_CALLS=" + calls, "TMPDIR=" + temporary, "bash", path} +
                                          c.arguments);
                // A set-up that fails stops the script before anything is built.
                const QStringList expected = setupStatus == 0 ? c.calls : c.calls.mid(0, 1);
                EXPECT_EQ(run.status, setupStatus) << run.errors;
                EXPECT_EQ(readFile(calls).toStdString(), expected.join('\n').toStdString() + "\n")
                    << run.errors;
                if (c.output && setupStatus == 0) {
                    EXPECT_EQ(run.output, *c.output) << run.errors;
                }
                // Temporary files go inside the build folder: none to the folder given.
                EXPECT_EQ(entries(temporary), QStringList());
                if (setupStatus == 0) {
                    for (const QString& folder : c.emptied)
                        EXPECT_FALSE(entries(tree.filePath(folder)).contains("left by an earlier run"))
                            << folder.toStdString();
                    if (!c.removed.isEmpty()) {
                        EXPECT_EQ(entries(tree.filePath(c.removed)), QStringList());
                    }
                }
            }
        }
    }
}

TEST(ScriptRefusalTest, RunNamesTheSampleOnlyWhenNoFileIsNamed)
{
    // run.sh passes its arguments to kxhost and adds the sample when they name no file. A stand-in
    // kxhost writes down the arguments it got, one a line; "SAMPLE" stands for the sample's path.
    struct Case {
        QStringList arguments;
        QStringList received;
    };
    const Case cases[] = {
        {{}, {"SAMPLE"}},
        {{"--json"}, {"--json", "SAMPLE"}},
        {{"my.vxo"}, {"my.vxo"}},
        {{"-"}, {"-"}},
        {{"--size", "5x5"}, {"--size", "5x5", "SAMPLE"}},
        {{"--module", "m.k7x", "--flat"}, {"--module", "m.k7x", "--flat", "SAMPLE"}},
        // A value is no file name, even one that looks like "--".
        {{"--size", "--"}, {"--size", "--", "SAMPLE"}},
        // After "--" every argument is a file name, as kxhost takes it.
        {{"--", "-dash.vxo"}, {"--", "-dash.vxo"}},
        {{"--size", "5x5", "--", "--json"}, {"--size", "5x5", "--", "--json"}},
        {{"--json", "--"}, {"--json", "--", "SAMPLE"}},
    };
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScriptWithQuietBuild(tree, "run.sh");
    ASSERT_FALSE(script.isEmpty());
    ASSERT_TRUE(
        writeStandIn(tree.filePath("build/release/host/kxhost"), "#!/bin/sh\nprintf '%s\\n' \"$@\"\n"));
    const QString sample = realPath(tree) + "/examples/sample.vxo";
    for (const Case& c : cases) {
        SCOPED_TRACE("run.sh" + shown(c.arguments));
        const ProgramRun run =
            runProgram("env", QStringList{"PATH=" + tree.filePath("tools") + ":" +
                                              QProcessEnvironment::systemEnvironment().value("PATH"),
                                          "bash", script} +
                                  c.arguments);
        QStringList expected = c.received;
        expected.replaceInStrings(QRegularExpression("^SAMPLE$"), sample);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.output, expected.join('\n').toStdString() + "\n") << run.errors;
    }
}

TEST(ScriptRefusalTest, ScriptsOnOneBuildFolderBuildInTurn)
{
    // Two scripts on one build folder, in a tree of stand-ins: CMake writes down when a build starts
    // and ends, and the first script's build ends only when the test lets it. The second waits for it
    // and says so; what the scripts run once built runs side by side: each fuzzer waits to see the
    // other run (a minute at most) and fails without.
    struct Case {
        QString first, second;
        QStringList firstArguments, secondArguments;
        QString folder;
        std::string message;  // the second's
    };
    const Case cases[] = {
        {"fuzz.sh",
         "fuzz.sh",
         {"import", "5"},
         {"obj", "5"},
         "build/fuzz",
         "fuzz: waiting for another script's configure and build of "},
        {"run.sh",
         "bench.sh",
         {},
         {"--runs", "1"},
         "build/release",
         "bench: waiting for another script's configure and build of "},
        {"bench.sh",
         "run.sh",
         {"--runs", "1"},
         {},
         "build/release",
         "run: waiting for another script's configure and build of "},
    };
    const QByteArray cmake = "#!/usr/bin/env bash\n"
                             "[[ $1 == --build ]] || exit 0\n"
                             "echo \"$KX_WHO build starts\" >> \"$KX_CALLS\"\n"
                             "n=0\n"
                             "while [[ $KX_WHO == first && ! -e $KX_GO ]] && ((n < 600)); do\n"
                             "  sleep 0.1; n=$((n + 1))\n"
                             "done\n"
                             "echo \"$KX_WHO build ends\" >> \"$KX_CALLS\"\n";
    const QByteArray fuzzer = "#!/usr/bin/env bash\n"
                              ": > \"$KX_RUNNING/${0##*/}\"\n"
                              "n=0\n"
                              "while (($(ls \"$KX_RUNNING\" | wc -l) < 2)); do\n"
                              "  ((n++ < 600)) || exit 1\n"
                              "  sleep 0.1\n"
                              "done\n"
                              "echo 'Done 1 runs in 1 second(s)'\n";
    for (const Case& c : cases) {
        SCOPED_TRACE((c.first + " then " + c.second).toStdString());
        QTemporaryDir tree(temporaryFolder());
        ASSERT_TRUE(tree.isValid());
        const QString first = copyScript(tree, c.first);
        const QString second = c.second == c.first ? first : copyScript(tree, c.second);
        ASSERT_FALSE(first.isEmpty());
        ASSERT_FALSE(second.isEmpty());
        ASSERT_TRUE(writeFile(tree.filePath("scripts/setup.sh"), "exit 0\n"));
        ASSERT_TRUE(writeStandIn(tree.filePath("tools/cmake"), cmake));
        for (const char* name : {"build/fuzz/fuzz/fuzz_import", "build/fuzz/fuzz/fuzz_obj"})
            ASSERT_TRUE(writeStandIn(tree.filePath(name), fuzzer));
        for (const char* name : {"build/release/host/kxhost", "build/release/bench/bench_run",
                                 "build/release/bench/make_bench_inputs"})
            ASSERT_TRUE(writeStandIn(tree.filePath(name), "#!/bin/sh\nexit 0\n"));
        const QString calls = tree.filePath("calls");
        const QString go = tree.filePath("go");
        const QString running = tree.filePath("running");
        ASSERT_TRUE(QDir().mkpath(running));
        QProcessEnvironment environment = withTools(tree);
        environment.insert("KX_CALLS", calls);
        environment.insert("KX_GO", go);
        environment.insert("KX_RUNNING", running);

        environment.insert("KX_WHO", "first");
        QProcess one;
        ASSERT_TRUE(startScript(one, environment, QStringList{first} + c.firstArguments));
        const bool building =
            within(60, [&] { return contains(readFile(calls).toStdString(), "first build starts"); });
        EXPECT_TRUE(building) << one.readAllStandardError().toStdString();
        environment.insert("KX_WHO", "second");
        QProcess two;
        ASSERT_TRUE(startScript(two, environment, QStringList{second} + c.secondArguments));
        // The second says it waits, on one line, and waits.
        std::string waiting;
        const std::string line =
            c.message + realPath(tree).toStdString() + "/" + c.folder.toStdString() + "\n";
        EXPECT_TRUE(within(60, [&] {
            two.waitForReadyRead(100);
            waiting += two.readAllStandardError().toStdString();
            return contains(waiting, line);
        })) << waiting;
        EXPECT_TRUE(writeFile(go, {}));

        for (QProcess* script : {&one, &two}) {
            const bool ended = script->waitForFinished(120000);
            EXPECT_TRUE(ended) << "a script did not end";
            if (!ended)
                endScript(*script);
            EXPECT_EQ(script->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(script->exitCode(), 0) << script->readAllStandardError().toStdString();
        }
        EXPECT_EQ(readFile(calls).toStdString(),
                  "first build starts\nfirst build ends\nsecond build starts\nsecond build ends\n");
    }
}

TEST(ScriptRefusalTest, RunAndBenchEndWhatTheyStartWhenInterrupted)
{
    // run.sh and bench.sh get SIGTERM while they build (CMake, and a ninja under it) or write the
    // inputs: the stand-in running writes its process ids and waits (a minute at most). The script
    // ends it, says so and exits with 128 + 15. Once the runner runs (a stand-in for the floor
    // program that waits), the script's process is the runner's, which hears the signal itself. The
    // script, and so the real runner bench.sh starts, runs under the guard in a session of its own
    // (startScript), which ends it should it signal every process, its own group or init.
    struct Case {
        QString script;
        QString standIn;  // in the tree
        QByteArray program;
        size_t ids;
        std::string message;
    };
    const QByteArray build = "#!/usr/bin/env bash\n"
                             "[[ $1 == --build ]] || exit 0\n"
                             "sleep 60 &\n"
                             "echo \"$$ $!\" > \"$KX_PIDS\"\n"
                             "wait\n";
    const QByteArray waits = "#!/bin/sh\necho $$ > \"$KX_PIDS\"\nexec sleep 60\n";
    const Case cases[] = {
        {"run.sh", "tools/cmake", build, 2, "run: interrupted by SIGTERM; the build was stopped\n"},
        {"bench.sh", "tools/cmake", build, 2, "bench: interrupted by SIGTERM; the build was stopped\n"},
        {"bench.sh", "build/release/bench/make_bench_inputs", waits, 1,
         "bench: interrupted by SIGTERM; the input writer was stopped\n"},
        {"bench.sh", "build/release/bench/read_floor", waits, 1, "bench: interrupted by SIGTERM\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.toStdString() + " stopped while " + c.standIn.toStdString() + " runs");
        QTemporaryDir tree(temporaryFolder());
        ASSERT_TRUE(tree.isValid());
        const QString script = copyScriptWithQuietBuild(tree, c.script);
        ASSERT_FALSE(script.isEmpty());
        // The writer writes the one input the runner is asked for, into the folder it is given last.
        ASSERT_TRUE(writeStandIn(tree.filePath("build/release/bench/make_bench_inputs"),
                                 "#!/usr/bin/env bash\n: > \"${!#}/sphere-100k.vxo\"\n"));
        for (const char* name : {"build/release/host/kxhost", "build/release/bench/read_floor",
                                 "build/release/bench/module_part"})
            ASSERT_TRUE(writeStandIn(tree.filePath(name), "#!/bin/sh\nexit 0\n"));
        ASSERT_TRUE(QFile::copy(localPath(BENCH_RUN_PATH), tree.filePath("build/release/bench/bench_run")));
        ASSERT_TRUE(writeStandIn(tree.filePath(c.standIn), c.program));
        const QString pids = tree.filePath("pids");
        QProcessEnvironment environment = withTools(tree);
        environment.insert("KX_PIDS", pids);

        QProcess process;
        ASSERT_TRUE(startScript(process, environment, {script, "--runs", "1", "sphere-100k*"}));
        // The stand-ins are held while they surely run, waiting for the test's signal.
        const std::vector<pid_t> ids = idsWrittenTo(pids, c.ids, 60);
        std::deque<HeldProcess> held;
        for (const pid_t id : ids)
            held.emplace_back(id);
        EXPECT_EQ(ids.size(), c.ids) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(signalScript(process, SIGTERM));
        // An interrupted script ends within a few seconds; the guard leaves room for a loaded machine.
        const bool ended = process.waitForFinished(15000);
        EXPECT_TRUE(ended) << c.script.toStdString() << " did not end";
        if (!ended)
            endScript(process);
        const std::string errors = process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit)
            << errors << (process.exitCode() == SIGSYS ? "ended by the guard, at a kill of -1, 0 or 1" : "");
        EXPECT_EQ(process.exitCode(), 128 + SIGTERM) << errors;
        EXPECT_TRUE(contains(errors, c.message)) << errors;
        for (const HeldProcess& standIn : held) {
            EXPECT_TRUE(standIn.held());
            EXPECT_TRUE(standIn.endsWithin(0)) << "what the script started still runs";
            standIn.kill();
        }
    }
}

TEST(ScriptRefusalTest, FormatChecksFilesSideBySide)
{
    // format.sh --check in a tree of sources, with a clang-format that finds fault with a file holding
    // "messy". Each check waits to see a second one running (a minute at most) and writes down the
    // file when it saw none. The list of files that fail is the same as one at a time gives, in order,
    // and names that start with - or hold spaces stay whole.
    struct Case {
        QStringList messy, tidy;
        int status;
        std::string errors;
    };
    const Case cases[] = {
        {{"h.h", "b messy.cpp", "-c.h", "d/-g messy.cpp"},
         {"a.cpp", "d/e f.h", "-z.cpp"},
         1,
         "format: these files are not in the house style (run: bash scripts/format.sh):\n  -c.h\n  b "
         "messy.cpp\n"
         "  d/-g messy.cpp\n  h.h\n"},
        {{}, {"a.cpp", "d/e f.h", "-z.cpp"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.messy.size()) + " files out of style");
        QTemporaryDir tree(temporaryFolder());
        ASSERT_TRUE(tree.isValid());
        const QString script = copyScript(tree, "format.sh");
        ASSERT_FALSE(script.isEmpty());
        for (const QString& name : c.messy)
            ASSERT_TRUE(writeStandIn(tree.filePath(name), "messy\n"));
        for (const QString& name : c.tidy)
            ASSERT_TRUE(writeStandIn(tree.filePath(name), "tidy\n"));
        const QString started = tree.filePath("started");
        const QString alone = tree.filePath("alone");
        ASSERT_TRUE(QDir().mkpath(started));
        ASSERT_TRUE(writeStandIn(tree.filePath("tools/clang-format-14"),
                                 "#!/usr/bin/env bash\n"
                                 "file=${!#}\n"
                                 ": > \"$KX_STARTED/$$\"\n"
                                 "n=0\n"
                                 "while (($(ls \"$KX_STARTED\" | wc -l) < 2 && n < 600)); do\n"
                                 "  sleep 0.1; n=$((n + 1))\n"
                                 "done\n"
                                 "(($(ls \"$KX_STARTED\" | wc -l) >= 2)) || echo \"$file\" >> \"$KX_ALONE\"\n"
                                 "! grep -q messy -- \"$file\" || {\n"
                                 "  echo \"$file:1:1: error: code should be clang-formatted "
                                 "[-Wclang-format-violations]\" >&2\n"
                                 "  exit 1\n"
                                 "}\n"));
        QProcessEnvironment environment = withTools(tree);
        environment.insert("KX_STARTED", started);
        environment.insert("KX_ALONE", alone);

        QProcess format;
        ASSERT_TRUE(startScript(format, environment, {script, "--check"}));
        const bool ended = format.waitForFinished(300000);
        EXPECT_TRUE(ended) << "format.sh did not end";
        if (!ended)
            endScript(format);
        EXPECT_EQ(format.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(format.exitCode(), c.status);
        EXPECT_EQ(format.readAllStandardError().toStdString(), c.errors);
        // Every file was checked, and beside another check.
        EXPECT_EQ(entries(started).size(), c.messy.size() + c.tidy.size());
        if (QThread::idealThreadCount() > 1) {
            EXPECT_EQ(readFile(alone), "") << "checked one at a time";
        }
    }
}

TEST(ScriptRefusalTest, FormatSaysWhenTheFormatterCannotRun)
{
    // A formatter that fails for another reason than the style is no verdict on the files: the check
    // could not run, and the line names the file and the formatter's own message.
    struct Case {
        const char* what;
        QByteArray formatter;
        std::string says;  // after "format: clang-format-14 failed on a.cpp (exit status "
    };
    const Case cases[] = {
        {"fails", "#!/bin/sh\necho 'cannot load its library' >&2\nexit 1\n", "1): cannot load its library"},
        {"cannot run", "#!/nonexistent/interpreter\n", "127): "},
        {"crashes", "#!/bin/sh\nkill -SEGV $$\n", "139): no message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("a formatter that ") + c.what);
        QTemporaryDir tree(temporaryFolder());
        ASSERT_TRUE(tree.isValid());
        const QString script = copyScript(tree, "format.sh");
        ASSERT_FALSE(script.isEmpty());
        ASSERT_TRUE(writeFile(tree.filePath("a.cpp"), "int main() {}\n"));
        ASSERT_TRUE(writeStandIn(tree.filePath("tools/clang-format-14"), c.formatter));
        QProcess format;
        ASSERT_TRUE(startScript(format, withTools(tree), {script, "--check"}));
        const ProgramRun run = waitForProgram(format, "format.sh", 60, false);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_TRUE(contains(run.errors, "format: clang-format-14 failed on a.cpp (exit status " + c.says))
            << run.errors;
        EXPECT_TRUE(contains(run.errors, "format: the check could not run\n")) << run.errors;
        EXPECT_FALSE(contains(run.errors, "house style")) << run.errors;
    }
}

TEST(ScriptRefusalTest, EveryScriptCarriesItsRunBit)
{
    // The scripts can be run directly, as ./scripts/run.sh; the run bit is part of each.
    const QString root = localPath(PROJECT_SOURCE_DIR);
    QStringList scripts;
    for (const QFileInfo& info : QDir(root + "/scripts").entryInfoList({"*.sh"}, QDir::Files))
        scripts << info.filePath();
    ASSERT_FALSE(scripts.isEmpty()) << "no script in " << root.toStdString() << "/scripts";
    scripts << root + "/.ci/run";
    for (const QString& script : scripts) {
        SCOPED_TRACE(script.toStdString());
        EXPECT_TRUE(QFileInfo::exists(script));
        EXPECT_TRUE(QFile::permissions(script) & QFile::ExeOwner) << "the script lacks its run bit";
    }
}

TEST(ScriptRefusalTest, TestWintestAndCheck32TakeNoArgument)
{
    for (const char* name : {"test", "wintest", "check32"}) {
        QTemporaryDir tree(temporaryFolder());
        ASSERT_TRUE(tree.isValid());
        const QString script = copyScript(tree, QString(name) + ".sh");
        ASSERT_FALSE(script.isEmpty());
        const std::string usage = std::string("usage: bash scripts/") + name + ".sh (takes no argument)\n";

        const QStringList refused[] = {{"--", "--help"}, {"--check"}, {"-"}, {""}, {"two words"}, {"x", "y"}};
        for (const QStringList& arguments : refused) {
            SCOPED_TRACE(name + (".sh" + shown(arguments)));
            const ProgramRun run = runProgram("bash", QStringList{script} + arguments);
            EXPECT_EQ(run.status, 2) << run.errors;
            EXPECT_EQ(run.errors, std::string(name) + ": unexpected argument '" + arguments[0].toStdString() +
                                      "'\n" + usage);
            EXPECT_EQ(run.output, "");
            // Nothing built: the tree holds the script alone.
            EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList{"scripts"});
        }

        // Without an argument it goes on, to a set-up script or sources that this tree lacks.
        SCOPED_TRACE(name + std::string(".sh"));
        const ProgramRun run = runProgram("bash", {script});
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, 2);
        EXPECT_FALSE(contains(run.errors, "unexpected argument")) << run.errors;
    }
}

TEST(ScriptRefusalTest, BenchTakesOnlyItsOwnOptions)
{
    // bench.sh's tree: a set-up that does nothing, the runner as built, and an input writer that writes
    // nothing but a line of what it was asked; a CMake that does nothing comes first on the path. Each
    // says a line on its standard output, which is the table's alone.
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScript(tree, "bench.sh");
    ASSERT_FALSE(script.isEmpty());
    const QString asked = tree.filePath("asked of the writer");
    ASSERT_TRUE(writeFile(tree.filePath("scripts/setup.sh"), "echo set-up line\n"));
    ASSERT_TRUE(writeStandIn(tree.filePath("tools/cmake"), "#!/bin/sh\necho cmake line\n"));
    ASSERT_TRUE(writeStandIn(tree.filePath("build/release/bench/make_bench_inputs"),
                             "#!/bin/sh\necho writer line\necho \"$*\" >> '" + asked.toUtf8() + "'\n"));
    ASSERT_TRUE(QFile::copy(localPath(BENCH_RUN_PATH), tree.filePath("build/release/bench/bench_run")));
    const QString inputs = tree.filePath("build/release/bench/inputs");
    const QString path =
        "PATH=" + tree.filePath("tools") + ":" + QProcessEnvironment::systemEnvironment().value("PATH");
    // The runner signals process groups: it runs in a session of its own, under the guard that ends it
    // should it signal every process, its own group or init.
    const auto bench = [&](const QStringList& arguments, const QString& outputFile = {}) {
        QProcess process;
        process.setStandardInputFile(QProcess::nullDevice());
        if (!outputFile.isEmpty())
            process.setStandardOutputFile(outputFile);
        startGuarded(process, "env", QStringList{path, "bash", script} + arguments, guardFilter());
        const ProgramRun run = waitForProgram(process, "bench.sh", 120, false);
        EXPECT_EQ(run.signal, 0) << "the runner was ended by a signal"
                                 << (run.signal == SIGSYS ? ", at a kill of -1, 0 or 1" : "");
        return run;
    };

    const std::string usage =
        "usage: bash scripts/bench.sh [--help] [--runs N] [--timeout SECONDS] [--] [INPUT...]\n";
    struct Case {
        QStringList arguments;
        std::string message;
    };
    const Case refused[] = {
        // The runner's own options: its programs and inputs are the script's to name.
        {{"--kxhost", "/bin/false"}, "bench: unknown option '--kxhost'"},
        {{"--floor", "x"}, "bench: unknown option '--floor'"},
        {{"--module-part", "x"}, "bench: unknown option '--module-part'"},
        {{"--inputs", "x"}, "bench: unknown option '--inputs'"},
        {{"--check"}, "bench: unknown option '--check'"},
        {{"sphere-1m.vxo", "--check"}, "bench: unknown option '--check'"},
        // Its own, with its synopsis rather than the runner's.
        {{"--runs", "0"}, "bench: --runs takes a whole number from 1 to 999999999, not '0'"},
        {{"--bogus"}, "bench: unknown option '--bogus'"},
        {{"nosuch.vxo"}, "bench: " + noInputMatches("nosuch.vxo", benchInputs())},
        {{"--", "--runs"}, "bench: " + noInputMatches("--runs", benchInputs())},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE("bench.sh" + shown(c.arguments));
        const ProgramRun run = bench(c.arguments);
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_TRUE(contains(run.errors, c.message + "\n" + usage)) << run.errors;
        EXPECT_FALSE(contains(run.errors, "bench_run")) << run.errors;
        EXPECT_EQ(run.output, "");
        // Refused before the inputs are written, in their folder made for the runner to check (and should
        // they have been, the next case starts afresh).
        EXPECT_TRUE(QDir(inputs).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(asked));
        QDir(inputs).removeRecursively();
        QFile::remove(asked);
    }

    // What it takes reaches the runner, after the inputs: all are written the first time, then only
    // those that are missing (all of them here, since the writer writes none). A "--" ends the
    // options. Standard output holds the table alone.
    struct Run {
        QStringList arguments;
        std::string asked;  // of the writer, by then
    };
    const std::string folder = inputs.toStdString();
    const Run runs[] = {
        {{"--runs", "1", "--timeout", "0.5", "sphere-100k*"}, folder + "\n"},
        {{"--runs", "1", "--timeout", "0.5", "--", "sphere-100k*"}, folder + "\n--missing " + folder + "\n"},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE("bench.sh" + shown(r.arguments));
        const ProgramRun run = bench(r.arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_TRUE(QFileInfo::exists(inputs + "/complete"));
        EXPECT_EQ(readFile(asked).toStdString(), r.asked);
        EXPECT_EQ(run.output.rfind("1 runs each, ", 0), 0u) << run.output;
        EXPECT_TRUE(contains(run.output, "; limit 0.5 s\n")) << run.output;
        EXPECT_TRUE(contains(run.output, "\nsphere-100k.vxo ")) << run.output;
        EXPECT_FALSE(contains(run.output, "sphere-200k.vxo")) << run.output;
        for (const char* line : {"set-up line\n", "cmake line\n", "writer line\n"}) {
            EXPECT_FALSE(contains(run.output, line)) << run.output;
            EXPECT_TRUE(contains(run.errors, line)) << run.errors;
        }
    }

    // A table that cannot be written fails, with the reason.
    const ProgramRun run = bench({"--runs", "1", "sphere-100k*"}, "/dev/full");
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_TRUE(contains(run.errors, "\nbench: cannot write the table: No space left on device\n"))
        << run.errors;
}

TEST(ScriptRefusalTest, BenchRefusesAWrongArgumentBeforeItSetsUp)
{
    // bench.sh in a tree with a set-up and a CMake that do nothing: one that went past its check would
    // make the build folder. Its refusal is the runner's, line for line, as the runner gives it for the
    // same arguments once built.
    const QStringList cases[] = {
        {"--bogus"},
        {"-"},
        {"--runs", "3", "--check"},
        {"--kxhost", "/bin/false"},
        {"--runs"},
        {"--runs", "0"},
        {"--runs", "000"},
        {"--runs", "1234567890"},
        {"--runs", "1.5"},
        {"--timeout"},
        {"--timeout", "0"},
        {"--timeout", "0.000"},
        {"--timeout", "."},
        {"--timeout", "1.2.3"},
        {"--timeout", "1e3"},
        {"--timeout", "86400.001"},
        {"--timeout", "0000086401"},
        {"--timeout", "-1"},
        {"sphere-2m.vxo"},
        {"sphere"},
        {"nothing-like-any-input"},
        {"fan-*", "[z]*"},
        {"@(cone-40k.vxo)"},
        {"--", "--runs"},
        {"--runs", "2", "--", "--bogus"},
    };
    // bench.sh in a tree of its own, with the tree's tools first on the path; whether it went on to
    // the build, which makes the build folder.
    struct Ran {
        ProgramRun run;
        bool built = false;
    };
    const auto bench = [](const QStringList& arguments) {
        Ran ran;
        QTemporaryDir tree(temporaryFolder());
        const QString script = tree.isValid() ? copyScriptWithQuietBuild(tree, "bench.sh") : QString();
        EXPECT_FALSE(script.isEmpty()) << "no tree for bench.sh";
        if (script.isEmpty())
            return ran;
        RunOptions options;
        options.deadlineSeconds = 60;
        const QString path = "PATH=" + withTools(tree).value("PATH");
        ran.run = runProgram("env", QStringList{path, "bash", script} + arguments, options);
        ran.built = QFileInfo::exists(tree.filePath("build/release"));
        return ran;
    };
    QTemporaryDir inputs;
    ASSERT_TRUE(inputs.isValid());
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE("bench.sh" + shown(arguments));
        const Ran ran = bench(arguments);
        EXPECT_EQ(ran.run.status, 2) << ran.run.errors;
        EXPECT_EQ(ran.run.output, "");
        EXPECT_EQ(ran.run.errors.rfind("bench: ", 0), 0u) << ran.run.errors;
        EXPECT_FALSE(ran.built) << "bench.sh went on to the build";

        const ProgramRun runner = runProgram(localPath(BENCH_RUN_PATH),
                                             QStringList{"--floor", "x", "--kxhost", "x", "--module-part",
                                                         "x", "--inputs", inputs.path(), "--check", "--"} +
                                                 arguments);
        EXPECT_EQ(runner.status, 2) << runner.errors;
        EXPECT_EQ(ran.run.errors, runner.errors);
    }

    // What it takes goes on to the set-up and the build.
    const QStringList accepted[] = {
        {},
        {"--runs", "000000001", "--timeout", "86400.000"},
        {"--timeout", ".5", "--runs", "999999999"},
        {"--timeout", "7.", "sphere-1m.vxo", "fan-*", "[a-c]*"},
        {"--", "cone-40k.vxo"},
    };
    for (const QStringList& arguments : accepted) {
        SCOPED_TRACE("bench.sh" + shown(arguments));
        const Ran ran = bench(arguments);
        EXPECT_NE(ran.run.status, 2) << ran.run.errors;
        EXPECT_FALSE(contains(ran.run.errors, "bench: ")) << ran.run.errors;
        EXPECT_TRUE(ran.built) << ran.run.errors;
    }
}

TEST(ScriptRefusalTest, ScriptsRunUnderAnotherShellSayToUseBash)
{
    // Run by a shell that is not bash, a script says so before it does anything, and exits with 2.
    const char* scripts[] = {"setup.sh",   "run.sh",    "test.sh", "wintest.sh",
                             "check32.sh", "format.sh", "fuzz.sh", "bench.sh"};
    for (const char* name : scripts) {
        SCOPED_TRACE(name);
        QTemporaryDir tree(temporaryFolder());
        ASSERT_TRUE(tree.isValid());
        const QString script = copyScript(tree, name);
        ASSERT_FALSE(script.isEmpty());
        const QStringList before = entries(tree.path());
        const ProgramRun run = runProgram("dash", {script});
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_EQ(run.errors, (script + ": a bash script: run it with bash " + script + "\n").toStdString());
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(entries(tree.path()), before);
    }
}

TEST(ScriptRefusalTest, CiEntryAnswersHelpAndTakesNoArgument)
{
    // .ci/run runs the test command, here a stand-in that leaves a mark, and only when given nothing.
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    ASSERT_TRUE(QDir(tree.path()).mkpath(".ci"));
    const QString entry = tree.filePath(".ci/run");
    ASSERT_TRUE(QFile::copy(localPath(PROJECT_SOURCE_DIR) + "/.ci/run", entry));
    ASSERT_TRUE(writeStandIn(tree.filePath("scripts/test.sh"), "echo ran > \"${0%/*}/ran\"\n"));
    const std::string usage = "usage: bash .ci/run (takes no argument)\n";
    struct Case {
        QStringList arguments;
        int status;
        bool asksHelp;
    };
    const Case cases[] = {
        {{"--help"}, 0, true}, {{"-h"}, 0, true}, {{"x"}, 2, false}, {{"--bogus"}, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(".ci/run" + shown(c.arguments));
        const ProgramRun run = runProgram("bash", QStringList{entry} + c.arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        if (c.asksHelp) {
            EXPECT_EQ(run.output.rfind(usage, 0), 0u) << run.output;
            EXPECT_EQ(run.errors, "");
        } else {
            EXPECT_EQ(run.errors, "ci: unexpected argument '" + c.arguments[0].toStdString() + "'\n" + usage);
            EXPECT_EQ(run.output, "");
        }
        EXPECT_FALSE(QFileInfo::exists(tree.filePath("scripts/ran"))) << "the test command ran";
    }
    const ProgramRun run = runProgram("bash", {entry});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(readFile(tree.filePath("scripts/ran")), "ran\n");
}

TEST(ScriptRefusalTest, EveryScriptAnswersHelp)
{
    // --help or -h, wherever it stands before a "--", gives the script's usage on standard output and
    // exit status 0 before anything is set up, built or touched: the tree lacks the set-up script and
    // the sources that a script gone on would need.
    const char* scripts[] = {"setup.sh",   "run.sh",    "test.sh", "wintest.sh",
                             "check32.sh", "format.sh", "fuzz.sh", "bench.sh"};
    const QStringList asked[] = {{"--help"}, {"-h"}, {"--bogus", "--help"}, {"obj", "5", "-h"}};
    for (const char* name : scripts) {
        for (const QStringList& arguments : asked) {
            SCOPED_TRACE(name + shown(arguments));
            QTemporaryDir tree(temporaryFolder());
            ASSERT_TRUE(tree.isValid());
            const QString script = copyScript(tree, name);
            ASSERT_FALSE(script.isEmpty());
            const QStringList before = entries(tree.path());
            const ProgramRun run = runProgram("bash", QStringList{script} + arguments);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.output.rfind(std::string("usage: bash scripts/") + name + " ", 0), 0u)
                << run.output;
            EXPECT_GT(std::count(run.output.begin(), run.output.end(), '\n'), 1) << "the usage alone";
            EXPECT_EQ(run.errors, "");
            EXPECT_EQ(entries(tree.path()), before);
        }
    }
}
