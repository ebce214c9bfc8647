// The benchmark runner refuses what it cannot use before it runs anything, and reads a target as not
// met when a run it is measured from did not finish.

#include "tests/scripts/ScriptsTestSupport.h"

#include <QTemporaryDir>

#include <sstream>

namespace {

// The programs the runner times, and the folder of its inputs.
QStringList programsAnd(const QString& inputs)
{
    return {"--floor",       localPath(READ_FLOOR_PATH),  "--kxhost", localPath(KXHOST_PATH),
            "--module-part", localPath(MODULE_PART_PATH), "--inputs", inputs};
}

}  // namespace

TEST(BenchRunTest, RefusesWhatItCannotUseBeforeRunningAnything)
{
    // Empty: a runner that went on would print its table, each input missing, and succeed.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());

    const std::string runs = "bench_run: --runs takes a whole number from 1 to 999999999, not ";
    const std::string timeout =
        "bench_run: --timeout takes a number of seconds above 0 and up to 86400, not ";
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
        {{"--bogus"}, "bench_run: unknown option '--bogus'"},
        {{"-r", "3"}, "bench_run: unknown option '-r'"},
        {{"sphere-1m.vxo", "--timeout"}, "bench_run: --timeout needs a value"},
        {{"nosuch.vxo"}, "bench_run: no input matches 'nosuch.vxo'"},
        {{"sphere-1m.vxo", "zzz-*"}, "bench_run: no input matches 'zzz-*'"},
        {{""}, "bench_run: no input matches ''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const bool checkOnly : {false, true}) {
            // As bench.sh checks them first, and as it then runs them.
            const QStringList check = checkOnly ? QStringList{"--check"} : QStringList{};
            const ProgramRun run =
                runProgram(localPath(BENCH_RUN_PATH), check + programsAnd(inputs.path()) + c.arguments);
            EXPECT_EQ(run.status, 2) << run.output;
            EXPECT_TRUE(contains(run.errors, c.message + "\nusage: bench_run ")) << run.errors;
            EXPECT_EQ(run.output, "");
        }
    }

    // A program or the inputs left out.
    const ProgramRun withoutInputs = runProgram(
        localPath(BENCH_RUN_PATH), programsAnd(inputs.path()).mid(0, 6) + QStringList{"sphere-1m.vxo"});
    EXPECT_EQ(withoutInputs.status, 2);
    EXPECT_TRUE(contains(withoutInputs.errors, "bench_run: --inputs is missing\n")) << withoutInputs.errors;
    EXPECT_EQ(withoutInputs.output, "");

    // What it takes passes the check, which runs nothing and prints nothing.
    const ProgramRun checked =
        runProgram(localPath(BENCH_RUN_PATH),
                   programsAnd(inputs.path()) +
                       QStringList{"--check", "--runs", "3", "--timeout", "0.5", "sphere-1m.vxo", "fan-*"});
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

    const ProgramRun run = runProgram(
        localPath(BENCH_RUN_PATH), programsAnd(inputs.path()) + QStringList{"--runs", "2", "sphere-1m.vxo"});
    ASSERT_EQ(run.status, 0) << run.errors;

    std::istringstream output(run.output);
    std::string line;
    while (std::getline(output, line) && line != "Targets, from the best times of this run:") {
    }
    std::vector<std::string> targets;
    while (std::getline(output, line))
        targets.push_back(line);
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
