// An interrupted test run leaves no process that a test started. Ctrl-C on a terminal (or SIGTERM to
// ctest's group) reaches the tests' own process group alone, while the programs the tests start lead
// groups or sessions of their own; so each is tied to its test (tieToTest) and gets SIGTERM when the
// test dies, however it dies, on which a script ends the steps it started before it exits. A stand-in
// for such a test (script_starter) starts run.sh in a tree whose CMake writes its process ids and
// waits while it builds, then the starter is killed, as an interrupted test dies.

#include "tests/scripts/ScriptsTestSupport.h"
#include "tests/scripts/SystemCallGuard.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <csignal>
#include <deque>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TEST(InterruptedTest, AScriptEndsItsStepWhenTheTestThatStartedItDies)
{
    const QByteArray build = "#!/usr/bin/env bash\n"
                             "[[ $1 == --build ]] || exit 0\n"
                             "sleep 60 &\n"
                             "echo \"$$ $!\" > \"$KX_PIDS\"\n"
                             "wait\n";
    struct Case {
        QString how;  // the starter's
        std::string what;
    };
    const Case cases[] = {
        {"run", "runProgram"},
        {"guarded", "startScript, under the guard in a session of its own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("run.sh started by " + c.what);
        QTemporaryDir tree(temporaryFolder());
        ASSERT_TRUE(tree.isValid());
        const QString script = copyScriptWithQuietBuild(tree, "run.sh");
        ASSERT_FALSE(script.isEmpty());
        ASSERT_TRUE(writeStandIn(tree.filePath("tools/cmake"), build));
        const QString pids = tree.filePath("pids");
        const QString scriptPid = tree.filePath("script pid");
        const QString output = tree.filePath("output");
        QProcessEnvironment environment = withTools(tree);
        environment.insert("KX_PIDS", pids);

        // What the starter leaves when it dies is then this test's own, to wait for or end.
        Adopter adopter;
        // The starter signals nothing, but the script it starts does: under the guard, in a session of
        // its own.
        QProcess starter;
        starter.setProcessEnvironment(environment);
        starter.setStandardInputFile(QProcess::nullDevice());
        startGuarded(starter, localPath(SCRIPT_STARTER_PATH), {c.how, output, scriptPid, script},
                     guardFilter());
        ASSERT_TRUE(starter.waitForStarted(-1)) << starter.errorString().toStdString();

        // The step and the script are held while they surely run: the step waits for the test, and
        // the script for the step.
        const std::vector<pid_t> stepIds = idsWrittenTo(pids, 2, 60);
        const std::vector<pid_t> scriptIds = idsWrittenTo(scriptPid, 1, 1);
        std::deque<HeldProcess> steps;
        for (const pid_t id : stepIds)
            steps.emplace_back(id);
        const HeldProcess bash(scriptIds.empty() ? 0 : scriptIds.front());
        EXPECT_EQ(stepIds.size(), 2u)
            << readFile(output).toStdString() << starter.readAllStandardError().toStdString();
        EXPECT_TRUE(bash.held());

        // The starter dies as an interrupted test does (its id is its own: not yet waited for).
        EXPECT_TRUE(signalScript(starter, SIGKILL));
        starter.waitForFinished(-1);
        EXPECT_EQ(starter.exitStatus(), QProcess::CrashExit);

        // The script ends its step, and then itself, as stopped by SIGTERM.
        for (const HeldProcess& step : steps) {
            EXPECT_TRUE(step.held());
            EXPECT_TRUE(step.endsWithin(10))
                << "the script's step still runs after the test that started it died";
        }
        if (bash.endsWithin(10)) {
            // It is this test's child since the starter died.
            int status = 0;
            EXPECT_EQ(waitpid(scriptIds.front(), &status, WNOHANG), scriptIds.front());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM)
                << "the script ended with the wait status " << status;
        } else {
            ADD_FAILURE() << "the script still runs after the test that started it died";
        }
        EXPECT_TRUE(
            contains(readFile(output).toStdString(), "run: interrupted by SIGTERM; the build was stopped\n"))
            << readFile(output).toStdString();
        EXPECT_EQ(adopter.leftRunning(5), std::vector<std::string>());
        for (const HeldProcess& step : steps)
            step.kill();
    }
}
