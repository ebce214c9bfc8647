// The benchmark runner refuses what it cannot use before it runs anything, shows in its table what
// each program did, and reads a target as not met when a run it is measured from did not finish.

#include "tests/scripts/ScriptsTestSupport.h"

#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <regex>
#include <sstream>

namespace {

// The programs the runner times, and the folder of its inputs.
QStringList programsAnd(const QString& inputs, const QString& kxhost = localPath(KXHOST_PATH))
{
    return {"--floor",       localPath(READ_FLOOR_PATH),  "--kxhost", kxhost,
            "--module-part", localPath(MODULE_PART_PATH), "--inputs", inputs};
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
        {{"nosuch.vxo"}, "bench: no input matches 'nosuch.vxo'"},
        {{"sphere-1m.vxo", "zzz-*"}, "bench: no input matches 'zzz-*'"},
        {{""}, "bench: no input matches ''"},
        // The runner's own options are not the user's: bench.sh names its programs and inputs.
        {{"--kxhost", "/bin/false"}, "bench: unknown option '--kxhost'"},
        {{"--floor", "x"}, "bench: unknown option '--floor'"},
        {{"--module-part", "x"}, "bench: unknown option '--module-part'"},
        {{"--inputs", "x"}, "bench: unknown option '--inputs'"},
        {{"--check"}, "bench: unknown option '--check'"},
        {{"--"}, "bench: unknown option '--'"},
    };
    const std::string usage = "\nusage: bash scripts/bench.sh [--runs N] [--timeout SECONDS] [INPUT...]\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const bool checkOnly : {false, true}) {
            // As bench.sh checks them first, and as it then runs them.
            const QStringList check = checkOnly ? QStringList{"--check"} : QStringList{};
            const ProgramRun run = runProgram(localPath(BENCH_RUN_PATH), check + programsAnd(inputs.path()) +
                                                                             QStringList{"--"} + c.arguments);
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
        const ProgramRun run = runProgram(localPath(BENCH_RUN_PATH), c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(contains(run.errors, c.message + "\nusage: bench_run ")) << run.errors;
        EXPECT_EQ(run.output, "");
    }

    // What it takes passes the check, which runs nothing and prints nothing.
    const ProgramRun checked =
        runProgram(localPath(BENCH_RUN_PATH),
                   programsAnd(inputs.path()) + QStringList{"--check", "--", "--runs", "3", "--timeout",
                                                            "0.5", "sphere-1m.vxo", "fan-*"});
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
        runProgram(localPath(BENCH_RUN_PATH),
                   programsAnd(inputs.path()) + QStringList{"--", "--runs", "2", "sphere-1m.vxo"});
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
    // The sample object, which every program reads; text that only the floor reads through; an OBJ
    // file; and in place of kxhost, a program that runs until it is stopped.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(
        QFile::copy(localPath(PROJECT_SOURCE_DIR) + "/examples/sample.vxo", inputs.filePath("cone-40k.vxo")));
    ASSERT_TRUE(writeFile(inputs.filePath("sphere-1m.vxo"), "this is no VXO file, only text\n"));
    ASSERT_TRUE(writeFile(inputs.filePath("usemtl-20k.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    const QString endless = inputs.filePath("endless");
    ASSERT_TRUE(writeStandIn(endless, "#!/bin/sh\nexec sleep 600\n"));

    const std::string noTargets = "No speed or memory target is measured on these inputs.";
    struct Case {
        QStringList arguments;  // the user's, after --runs 1
        QString kxhost;
        std::string input;     // the row looked at
        std::string hostTime;  // kxhost's time cell, as a pattern
        bool ratios;           // whether kxhost's ratios and the module part's are worked out
        std::string result;    // the result column, as a pattern
        std::string end;       // the line after the table
    };
    const QString kxhost = localPath(KXHOST_PATH);
    const std::string time = "[0-9]+\\.[0-9]{3}/[0-9]+\\.[0-9]{3}";
    const Case cases[] = {
        // Every run finished; no target is measured on this input, nor on one that is missing.
        {{"cone-40k.vxo", "sphere-200k.vxo"}, kxhost, "cone-40k.vxo", time, true, "0, ok; 0, ok", noTargets},
        // Failed runs: no ratio, and targets that are not met.
        {{"sphere-1m.vxo"},
         kxhost,
         "sphere-1m.vxo",
         time,
         false,
         "[0-9]+, exit 1; [0-9]+, exit 1",
         "Targets, from the best times of this run:"},
        // Stopped at the limit, shown as such (whatever came of the other programs under that limit).
        {{"--timeout", "0.25", "sphere-1m.vxo"},
         endless,
         "sphere-1m.vxo",
         ">0\\.25 s",
         false,
         "0, timeout; .*",
         "Targets, from the best times of this run:"},
        // kxhost offers only VXO files.
        {{"usemtl-20k.obj"}, kxhost, "usemtl-20k.obj", "-", false, "not run \\(OBJ\\); 0, ok", noTargets},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " with " + c.arguments.join(' ').toStdString());
        [&] {
            const ProgramRun run =
                runProgram(localPath(BENCH_RUN_PATH), programsAnd(inputs.path(), c.kxhost) +
                                                          QStringList{"--", "--runs", "1"} + c.arguments);
            ASSERT_EQ(run.status, 0) << run.errors;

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

            EXPECT_TRUE(std::regex_match(joined(host.begin(), host.end() - 3), std::regex(c.hostTime)))
                << *row;
            for (const std::string& ratio : {host[host.size() - 3], host.back(), module[module.size() - 2]})
                EXPECT_TRUE(std::regex_match(ratio, std::regex(c.ratios ? "[0-9]+\\.[0-9]x" : "-"))) << *row;
            EXPECT_TRUE(std::regex_match(joined(columns[4].begin(), columns[4].end()), std::regex(c.result)))
                << *row;

            // The targets' heading, or the line that says there are none, after the blank line.
            const auto blank = std::find(std::next(row), lines.end(), "");
            ASSERT_NE(blank, lines.end()) << run.output;
            ASSERT_NE(std::next(blank), lines.end()) << run.output;
            EXPECT_EQ(*std::next(blank), c.end) << run.output;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 2) << run.output;
        }();
    }
}
