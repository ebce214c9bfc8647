// The runs of programs that the tests make: each program in a process group of its own, which its
// deadline ends whole.

#include "tests/support/RunProgram.h"

#include <gtest/gtest-spi.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

namespace {

// What /proc/PID/stat tells of a process: its state, parent and process group.
struct ProcessStat {
    char state = 0;
    pid_t parent = 0;
    pid_t group = 0;
};

// Parses a line of /proc/PID/stat: the fields after the name in brackets, which may hold anything.
bool parseStat(const std::string& line, ProcessStat& stat)
{
    const size_t name = line.rfind(')');
    if (name == std::string::npos)
        return false;
    std::istringstream fields(line.substr(name + 1));
    return bool(fields >> stat.state >> stat.parent >> stat.group);
}

// Whether `pid` is a process that still runs (one that has ended but is not yet waited for by its
// parent runs no more) in the process group `group` or in the test's own, where a stand-in's child lands
// when its shell is not in a group of its own. Only looked at: an id another process has taken since
// is in neither group.
bool stillRuns(pid_t pid, pid_t group)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    ProcessStat stat;
    return std::getline(file, line) && parseStat(line, stat) &&
           (stat.group == group || stat.group == getpgrp()) && stat.state != 'Z' && stat.state != 'X';
}

std::vector<pid_t> idsIn(const QString& path)
{
    std::ifstream file(path.toStdString());
    std::vector<pid_t> ids;
    for (pid_t id = 0; file >> id;)
        ids.push_back(id);
    return ids;
}

}  // namespace

// Each program runs in a process group of its own, as its child, whichever way it is started: with
// its arguments as text or byte for byte, with a memory limit or not.
TEST(RunProgram, EachProgramLeadsAGroupOfItsOwn)
{
    struct Case {
        const char* what;
        bool bytes;
        int memoryLimitMB;
    };
    const Case cases[] = {
        {"arguments as text", false, 0},
        {"arguments byte for byte", true, 0},
        {"a memory limit", false, 512},
        {"a memory limit, arguments byte for byte", true, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.memoryLimitMB = c.memoryLimitMB;
        if (c.bytes)
            options.byteCommand = {"/bin/cat", "/proc/self/stat", "/proc/self/limits"};
        const ProgramRun run = runProgram("/bin/cat", {"/proc/self/stat", "/proc/self/limits"}, options);
        ASSERT_EQ(run.status, 0) << run.errors;
        const std::string statLine = run.output.substr(0, run.output.find('\n'));
        ProcessStat stat;
        ASSERT_TRUE(parseStat(statLine, stat)) << run.output;
        EXPECT_EQ(stat.parent, getpid());
        EXPECT_EQ(stat.group, pid_t(std::stol(statLine))) << statLine;
        EXPECT_NE(stat.group, getpgrp());
#ifndef __SANITIZE_ADDRESS__
        // The memory limit is set in the child as before.
        if (c.memoryLimitMB > 0) {
            const std::string name = "Max address space";
            const size_t line = run.output.find(name);
            ASSERT_NE(line, std::string::npos) << run.output;
            std::istringstream limits(run.output.substr(line + name.size()));
            uint64_t soft = 0, hard = 0;
            EXPECT_TRUE(limits >> soft >> hard) << run.output;
            EXPECT_EQ(soft, uint64_t(c.memoryLimitMB) << 20);
            EXPECT_EQ(hard, uint64_t(c.memoryLimitMB) << 20);
        }
#endif
    }
}

// A program still running at its deadline is ended with what it started in its group: here a shell
// that waits for a sleep it started, and writes down both their ids first.
TEST(RunProgram, TheDeadlineEndsTheWholeGroup)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString ids = folder.filePath("ids");
    RunOptions options;
    // Time enough to start the sleep on a loaded machine; the run is meant to reach it.
    options.deadlineSeconds = 10;
    testing::TestPartResultArray failures;
    ProgramRun run;
    {
        const testing::ScopedFakeTestPartResultReporter expected(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        run =
            runProgram("/bin/sh", {"-c", "sleep 600 & echo $$ $! > \"$1\"; wait", "stand-in", ids}, options);
    }
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(contains(failures.GetTestPartResult(0).message(), "did not end within 10 s"))
        << failures.GetTestPartResult(0).message();
    EXPECT_EQ(run.status, -1);
    const std::vector<pid_t> started = idsIn(ids);
    ASSERT_EQ(started.size(), 2u) << "the stand-in did not start its sleep";
    const pid_t group = started[0];
    EXPECT_GT(group, 1);
    // The shell was waited for; the sleep ends as soon as the signal reaches it, which a loaded machine
    // may take a moment to do.
    for (int tries = 0; tries < 3000 && stillRuns(started[1], group); ++tries)
        usleep(10000);
    for (const pid_t id : started)
        EXPECT_FALSE(stillRuns(id, group)) << "process " << id << " of the stand-in's group is left";
}
