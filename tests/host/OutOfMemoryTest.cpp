// Running out of memory anywhere in the command-line host after its start-up: each request for
// memory of an import is failed in turn, in a run of its own. Every run ends with the scene (exit 0),
// a failed import with its result (exit 1), or a message that memory ran out (exit 2); never with a
// signal, a leak (the sanitizer build ends a leaking run with its own status) or exit 0 without the
// 3D layer.

#include "tests/host/CommandLine.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <deque>
#include <map>
#include <memory>
#include <utility>

namespace {

struct FailedRun {
    long failAt = 0;
    bool signalled = false;
    int status = -1;
    std::string output;
    bool reached = true;  // whether the request numbered failAt was made and failed
};

std::unique_ptr<QProcess> startFailing(long failAt)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KX_FAIL_ALLOCATION", QString::number(failAt));
    // A sanitizer's report (a caught signal, a leak, undefined behaviour) ends the run with a status
    // of its own.
    for (const char* options : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        environment.insert(options, environment.value(options) + ":exitcode=99");
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(KXHOST_FAILING_PATH, {"--module", VXO_MODULE_PATH, "--size", "100x100", SAMPLE_PATH});
    return process;
}

FailedRun finish(QProcess& process, long failAt)
{
    FailedRun run;
    run.failAt = failAt;
    EXPECT_TRUE(process.waitForFinished(120000)) << "request " << failAt;
    run.signalled = process.exitStatus() == QProcess::CrashExit;
    run.status = process.exitCode();
    run.output = process.readAll().toStdString();
    run.reached = !contains(run.output, "no request failed");
    return run;
}

}  // namespace

TEST(CommandLineHostOutOfMemory, EachFailedRequestEndsWithTheSceneAResultOrAMessage)
{
    // The runs are independent: a few at a time, taken in the order they were started.
    const size_t window = 6;
    std::deque<std::pair<long, std::unique_ptr<QProcess>>> running;
    long next = 0;
    bool pastTheLast = false;
    std::map<std::string, long> outcomes;
    const QRegularExpression withResult("(failed|cannot be read): result -[0-9]+ \\([a-z]");
    while (!pastTheLast || !running.empty()) {
        while (!pastTheLast && running.size() < window) {
            running.emplace_back(next, startFailing(next));
            ++next;
        }
        const FailedRun run = finish(*running.front().second, running.front().first);
        running.pop_front();
        SCOPED_TRACE("request " + std::to_string(run.failAt) + ":\n" + run.output);
        ASSERT_FALSE(run.signalled);
        EXPECT_FALSE(contains(run.output, "Sanitizer"));
        if (!run.reached) {
            // Past the last request: the import as it is without failures.
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(contains(run.output, "Scene: 2 meshes"));
            pastTheLast = true;
            continue;
        }
        switch (run.status) {
        case 0:
            EXPECT_TRUE(contains(run.output, "Scene: 2 meshes"));
            ++outcomes["exit 0 with the scene"];
            break;
        case 1:
            EXPECT_TRUE(withResult.match(QString::fromStdString(run.output)).hasMatch());
            ++outcomes[contains(run.output, "cannot be read") ? "exit 1, 3D layer unreadable"
                                                              : "exit 1, import failed"];
            break;
        case 2:
            EXPECT_TRUE(contains(run.output, "memory ran out"));
            ++outcomes["exit 2, memory ran out"];
            break;
        default:
            ADD_FAILURE() << "exit status " << run.status;
        }
    }
    long failures = 0;
    std::string summary;
    for (const auto& outcome : outcomes) {
        failures += outcome.second;
        summary += "; " + outcome.first + ": " + std::to_string(outcome.second);
    }
    summary = std::to_string(failures) + " requests failed in turn" + summary;
    RecordProperty("outcomes", summary);
    std::printf("%s\n", summary.c_str());
    EXPECT_GT(outcomes["exit 1, import failed"], 0);
    EXPECT_GT(outcomes["exit 2, memory ran out"], 0);
}
