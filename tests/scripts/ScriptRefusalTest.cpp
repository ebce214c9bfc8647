// The scripts refuse an argument they cannot use: they name it and exit with 2 before they touch a
// file, set anything up or build. Each runs as a copy in a tree of its own (a script's root is the
// folder above its own), so that a refusal gone missing shows at once and harms nothing: format.sh
// formats the tree's source, fuzz.sh and test.sh go on to a set-up script that the tree lacks,
// wintest.sh and check32.sh to a build of sources it lacks, and bench.sh to stand-ins for the set-up,
// CMake and the input writer. Beside the refusals: what the scripts set up and call, in trees of
// stand-ins; fuzz.sh interrupted while its fuzzer runs; format.sh on a file named like an option; and
// the run bit of every script.

#include "bench/BenchTargets.h"
#include "tests/scripts/ScriptsTestSupport.h"
#include "tests/scripts/SystemCallGuard.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Copies scripts/NAME of the project into the tree; the copy's path, or an empty one on failure.
QString copyScript(const QTemporaryDir& tree, const QString& name)
{
    const QString copy = tree.filePath("scripts/" + name);
    if (!QDir(tree.path()).mkpath("scripts") ||
        !QFile::copy(localPath(PROJECT_SOURCE_DIR) + "/scripts/" + name, copy))
        return {};
    return copy;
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
        {{"--help"}, 2, "format: unexpected argument '--help'; " + usage, false},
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
        {{}, usage},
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
    // fuzz.sh's tree: a set-up and a CMake that do nothing, and a fuzzer that writes its process id
    // and waits far longer than any case.
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScript(tree, "fuzz.sh");
    ASSERT_FALSE(script.isEmpty());
    ASSERT_TRUE(writeFile(tree.filePath("scripts/setup.sh"), "exit 0\n"));
    ASSERT_TRUE(writeStandIn(tree.filePath("tools/cmake"), "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(writeStandIn(tree.filePath("build/fuzz/fuzz/fuzz_obj"),
                             "#!/bin/sh\necho $$ > \"$KX_FUZZER_PID\"\nexec sleep 600\n"));
    const QString pidFile = tree.filePath("fuzzer.pid");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", tree.filePath("tools") + ":" + environment.value("PATH"));
    environment.insert("KX_FUZZER_PID", pidFile);

    struct Case {
        int signal;
        bool toGroup;  // Ctrl-C on a terminal signals the whole group, the script's fuzzer too
        std::string message;
    };
    const Case cases[] = {
        {SIGINT, true, "fuzz: interrupted by SIGINT; the obj fuzzer was stopped\n"},
        {SIGINT, false, "fuzz: interrupted by SIGINT; the obj fuzzer was stopped\n"},
        {SIGTERM, false, "fuzz: interrupted by SIGTERM; the obj fuzzer was stopped\n"},
        {SIGHUP, false, "fuzz: interrupted by SIGHUP; the obj fuzzer was stopped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.toGroup ? "signal to the script's group" : "signal to the script") +
                     ", expecting " + c.message);
        QFile::remove(pidFile);
        QProcess fuzz;
        fuzz.setProcessEnvironment(environment);
        fuzz.setStandardInputFile(QProcess::nullDevice());
        fuzz.setChildProcessModifier([] { setpgid(0, 0); });
        fuzz.start("bash", {script, "obj"});
        ASSERT_TRUE(fuzz.waitForStarted(-1)) << fuzz.errorString().toStdString();
        const pid_t scriptPid = pid_t(fuzz.processId());

        // Once the fuzzer runs, the signal; a script that does not end soon after fails at once.
        const std::vector<pid_t> ids = idsWrittenTo(pidFile, 1, 5);
        const pid_t fuzzerPid = ids.empty() ? 0 : ids.front();
        EXPECT_GT(fuzzerPid, 1) << fuzz.readAllStandardError().toStdString();
        EXPECT_EQ(kill(c.toGroup ? -scriptPid : scriptPid, c.signal), 0);
        const bool ended = fuzz.waitForFinished(5000);
        EXPECT_TRUE(ended) << "fuzz.sh did not end";
        if (!ended) {
            kill(-scriptPid, SIGKILL);
            fuzz.waitForFinished(-1);
        }
        const std::string errors = fuzz.readAllStandardError().toStdString();
        EXPECT_EQ(fuzz.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(fuzz.exitCode(), 128 + c.signal) << errors;
        EXPECT_TRUE(contains(errors, c.message)) << errors;
        EXPECT_FALSE(contains(errors, "FAILED")) << errors;
        // The fuzzer ended with the script, which waited for it.
        if (fuzzerPid > 1) {
            EXPECT_NE(kill(fuzzerPid, 0), 0) << "the fuzzer " << fuzzerPid << " still runs";
            kill(fuzzerPid, SIGKILL);
        }
    }
}

TEST(ScriptRefusalTest, ScriptsSetUpWhatTheyRun)
{
    // Each script runs in a tree of stand-ins that write down how they were called: the scripts it
    // calls, and CMake, ctest and xvfb-run on the path (their first argument only). None of the
    // tree's scripts carries the run bit, as in a tree unpacked without file modes.
    struct Case {
        QString script;
        QStringList calls;  // in order, when the set-up succeeds
    };
    const Case cases[] = {
        {"check32.sh", {"setup.sh build windows", "cmake -S", "cmake --build"}},
        {"wintest.sh", {"setup.sh build windows", "cmake -S", "cmake --build", "xvfb-run -a"}},
        {"test.sh",
         {"setup.sh", "format.sh --check", "cmake -S", "cmake --build", "ctest --test-dir", "cmake -S",
          "cmake --build", "ctest --test-dir", "fuzz.sh import 30", "fuzz.sh obj 30",
          "fuzz.sh scene_descriptor 30", "fuzz.sh layer3d 30", "wintest.sh", "check32.sh"}},
    };
    const QByteArray script = "printf '%s\\n' \"${0##*/}${*:+ $*}\" >> \"$KX_CALLS\"\n";
    const QByteArray program = "#!/usr/bin/env bash\nprintf '%s\\n' \"${0##*/} $1\" >> \"$KX_CALLS\"\n";
    for (const Case& c : cases) {
        for (const int setupStatus : {0, 3}) {
            SCOPED_TRACE(c.script.toStdString() + ", set-up exit status " + std::to_string(setupStatus));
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
            for (const char* name : {"cmake", "ctest", "xvfb-run"})
                ASSERT_TRUE(writeStandIn(tree.filePath(QString("tools/") + name), program));
            const QString calls = tree.filePath("calls");

            const ProgramRun run =
                runProgram("env", {"PATH=" + tree.filePath("tools") + ":" +
                                       QProcessEnvironment::systemEnvironment().value("PATH"),
                                   "KX_CALLS=" + calls, "bash", tree.filePath("scripts/" + c.script)});
            // A set-up that fails stops the script before anything is built.
            const QStringList expected = setupStatus == 0 ? c.calls : c.calls.mid(0, 1);
            EXPECT_EQ(run.status, setupStatus) << run.errors;
            EXPECT_EQ(readFile(calls).toStdString(), expected.join('\n').toStdString() + "\n") << run.errors;
        }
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

        const QStringList refused[] = {{"--help"}, {"--check"}, {"-"}, {""}, {"two words"}, {"x", "y"}};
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

    const std::string usage = "usage: bash scripts/bench.sh [--runs N] [--timeout SECONDS] [INPUT...]\n";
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
