// The benchmark runner's target lines: only runs that finished meet a target, and a line whose runs
// did not all finish says which did not and how.

#include "bench/BenchTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

#include <string>
#include <vector>

namespace {

// Builds a Summary of a run that was started and ended as given; `ran` is set so the table and
// target code treat it as a run. Every other field keeps the value a default Summary has.
Summary ended(Summary::End end, int status = 0, const std::string& failure = "")
{
    Summary s;
    s.ran = true;
    s.end = end;
    s.status = status;
    s.failure = failure;
    return s;
}

// A run that exited with `status` where `expected` was wanted. `exited(1, 1)` is an input turned
// down as it should be and meets its target. `exited(0, 1)` is reported as "ok, where exit 1 was
// expected".
Summary exited(int status, int expected = 0)
{
    Summary s = ended(Summary::End::Exited, status);
    s.expected = expected;
    return s;
}

const Summary::End kTimedOut = Summary::End::TimedOut;
// The list's comment line. The reading test puts it first so that a line starting with # is shown
// to be skipped.
const std::string kListHead = "# name limit status time peak what\n";
// Failure text of a run that never started. The target line and both table cells show it verbatim.
const std::string kLimitRefused = "cannot set its 3072 MiB limit (setrlimit: Operation not permitted)";

// Checks the size first so that `compare` never gets an offset before the start of `text`. For
// "abc" and "bc" it compares from offset 1 over 2 characters.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(BenchTargetsTest, OnlyFinishedRunsMeetATarget)
{
    // These Summaries outlive the cases array because each TargetRun holds a pointer to one, as in
    // `&finished`. Where a TargetRun has a third field, it shows only in an exited run's failure,
    // as "exit 1 under the 3072 MiB limit". The timed-out run with 250 shows no limit.
    const Summary finished = exited(0), timedOut = ended(kTimedOut), failed = exited(1),
                  killed = ended(Summary::End::Signalled, SIGSEGV),
                  notStarted = ended(Summary::End::NotStarted, 0, kLimitRefused),
                  // On an input that the import turns down, with exit status 1.
        turnedDown = exited(1, 1), imported = exited(0, 1), otherFailure = exited(2, 1);
    struct Case {
        const char* what;
        double value, limit;
        std::vector<TargetRun> from;
        // The value is right-aligned in 7 characters with two decimals, so 1.86 becomes "   1.86"
        // and 4 becomes "   4.00". The limit is printed as given ("<= 4"). A timed-out measured
        // run prefixes ">" ("> 1.86"). Any other unfinished run replaces the value with "      -".
        std::string end;  // the value as shown, the limit and the verdict
    };
    // The first run is the measured one and the second is its reference. A timed-out reference
    // gives "-" rather than a lower bound. When both are unfinished, their reasons are joined with
    // ", " in run order.
    const Case cases[] = {
        {"within the limit",
         1.86,
         4,
         {{"kxhost", &finished}, {"floor", &finished}},
         "   1.86 (target <= 4) met"},
        {"at the limit", 4, 4, {{"kxhost", &finished}, {"floor", &finished}}, "   4.00 (target <= 4) met"},
        {"over the limit", 4.5, 4, {{"kxhost", &finished}}, "   4.50 (target <= 4) NOT MET"},
        // A value within the limit, measured from runs that did not finish.
        {"measured run timed out",
         1.86,
         4,
         {{"kxhost", &timedOut}, {"floor", &finished}},
         ">  1.86 (target <= 4) NOT MET (kxhost timed out; the value is a lower bound)"},
        {"measured run failed",
         0.5,
         2,
         {{"kxhost", &failed, 3072}, {"sphere-200k through kxhost", &finished}},
         "      - (target <= 2) NOT MET (kxhost: exit 1 under the 3072 MiB limit)"},
        {"measured run killed",
         0.5,
         3,
         {{"module part", &killed}},
         "      - (target <= 3) NOT MET (module part: SIGSEGV)"},
        {"measured run not started",
         0.5,
         2,
         {{"kxhost", &notStarted, 3072}, {"sphere-200k through kxhost", &finished}},
         "      - (target <= 2) NOT MET (kxhost: " + kLimitRefused + ")"},
        {"reference timed out",
         0.1,
         4,
         {{"kxhost", &finished}, {"floor", &timedOut}},
         "      - (target <= 4) NOT MET (floor timed out)"},
        {"reference failed",
         0.1,
         12,
         {{"kxhost", &finished}, {"sphere-100k through kxhost", &failed}},
         "      - (target <= 12) NOT MET (sphere-100k through kxhost: exit 1)"},
        // An input turned down as it should be meets its target unless it was too slow.
        {"turned down",
         1.5,
         2,
         {{"kxhost", &turnedDown}, {"sphere-200k through kxhost", &finished}},
         "   1.50 (target <= 2) met"},
        {"turned down too slowly",
         2.5,
         2,
         {{"kxhost", &turnedDown}, {"sphere-200k through kxhost", &finished}},
         "   2.50 (target <= 2) NOT MET"},
        {"imported where it is to be turned down",
         0.5,
         2,
         {{"kxhost", &imported}, {"sphere-200k through kxhost", &finished}},
         "      - (target <= 2) NOT MET (kxhost: ok, where exit 1 was expected)"},
        {"failed otherwise where it is to be turned down",
         0.5,
         2,
         {{"module part", &otherFailure}},
         "      - (target <= 2) NOT MET (module part: exit 2, where exit 1 was expected)"},
        {"both unfinished",
         0.1,
         4,
         {{"kxhost", &timedOut, 250}, {"floor", &failed}},
         "      - (target <= 4) NOT MET (kxhost timed out, floor: exit 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name passed in already carries the case's text, so the prefix check below matches
        // it.
        const std::string line = targetLine(std::string("sphere-1m: ") + c.what, c.value, c.limit, c.from);
        // `rfind(x, 0) == 0` is a starts-with test: the line begins with two spaces, the name and
        // a space. Only the start and the end are checked, so any padding before the value is
        // free.
        EXPECT_EQ(line.rfind(std::string("  sphere-1m: ") + c.what + " ", 0), 0u) << line;
        EXPECT_TRUE(endsWith(line, c.end)) << line;
    }
}

TEST(BenchTargetsTest, TableShowsTheLimitAndNoRatioForRunsThatDidNotFinish)
{
    // A run of 1.25 s best and 1.5 s median, peaking at 3 MB, over a floor of 0.5 s on a 2 MB file;
    // a stopped run's best is how long it took to be stopped.
    const auto measured = [](Summary::End end, int status, double best, int expected = 0) {
        // Only a run that was not started gets a failure text. Every run shares the 1.5 s median
        // and the 3072 KiB peak, and `best` varies per case.
        Summary s = ended(end, status, end == Summary::End::NotStarted ? kLimitRefused : "");
        s.expected = expected;
        s.best = best;
        s.median = 1.5;
        s.peakKB = 3072;
        return s;
    };
    const Summary::End exit = Summary::End::Exited;
    // `notRun` is a default Summary, never run. It serves both as a run and as a floor that is
    // missing.
    const Summary floor = measured(exit, 0, 0.5), stoppedFloor = measured(kTimedOut, 0, 0.5),
                  failedFloor = measured(exit, 1, 0.5), notRun;
    // 2 << 20 is 2,097,152 bytes, 2 MiB. The size ratio of 1.5x matches the 3072 KiB peak over
    // this 2048 KiB file.
    const double fileBytes = 2 << 20;
    struct Case {
        const char* what;
        Summary run;
        double limit;
        const Summary* floor;
        // `time` shows best and median to three decimals, as in "1.250/1.500". `floorRatio` is
        // best over the floor's best: 1.25 / 0.5 gives "2.5x".
        std::string time, floorCell, status, floorRatio, sizeRatio;
        std::string peak = "3";  // 3072 KiB in MB of 10^6 bytes
    };
    // A stopped run's time cell shows the limit as given, not its best: 120.04 shows as ">120 s"
    // and 0.25 as ">0.25 s". SIGRTMIN is not a compile-time constant, so that case builds its text
    // with `std::to_string`.
    const Case cases[] = {
        {"finished", measured(exit, 0, 1.25), 120, &floor, "1.250/1.500", "1.250/1.500", "ok", "2.5x",
         "1.5x"},
        {"stopped at 120 s", measured(kTimedOut, 0, 120.04), 120, &floor, ">120 s", ">120 s", "timeout", "-",
         "-"},
        {"stopped at 0.25 s", measured(kTimedOut, 0, 0.2513), 0.25, &floor, ">0.25 s", ">0.25 s", "timeout",
         "-", "-"},
        {"stopped at 86400 s", measured(kTimedOut, 0, 86400.2), 86400, &floor, ">86400 s", ">86400 s",
         "timeout", "-", "-"},
        // A time of its own, beside the result, but the floor's cell shows how it ended instead.
        {"failed", measured(exit, 1, 0.01), 120, &floor, "0.010/1.500", "exit 1", "exit 1", "-", "-"},
        {"killed", measured(Summary::End::Signalled, SIGSEGV, 0.01), 120, &floor, "0.010/1.500", "SIGSEGV",
         "SIGSEGV", "-", "-"},
        {"killed by a signal with no name", measured(Summary::End::Signalled, SIGRTMIN + 1, 0.01), 120,
         &floor, "0.010/1.500", "signal " + std::to_string(SIGRTMIN + 1),
         "signal " + std::to_string(SIGRTMIN + 1), "-", "-"},
        {"not started", measured(Summary::End::NotStarted, 0, 0.001), 120, &floor, "-", kLimitRefused,
         kLimitRefused, "-", "-", "-"},
        {"not run", notRun, 120, &floor, "-", "-", "", "-", "-", "-"},
        // On an input that the import turns down, with exit status 1.
        {"turned down", measured(exit, 1, 1.25, 1), 120, &floor, "1.250/1.500", "1.250/1.500",
         "exit 1, as expected", "2.5x", "1.5x"},
        {"imported where it is to be turned down", measured(exit, 0, 1.25, 1), 120, &floor, "1.250/1.500",
         "ok, where exit 1 was expected", "ok, where exit 1 was expected", "-", "-"},
        // Finished, over a floor that did not.
        {"floor stopped", measured(exit, 0, 1.25), 0.5, &stoppedFloor, "1.250/1.500", "1.250/1.500", "ok",
         "-", "1.5x"},
        {"floor failed", measured(exit, 0, 1.25), 120, &failedFloor, "1.250/1.500", "1.250/1.500", "ok", "-",
         "1.5x"},
        {"no floor", measured(exit, 0, 1.25), 120, &notRun, "1.250/1.500", "1.250/1.500", "ok", "-", "1.5x"},
    };
    // The floor ratio is "-" whenever the run or its floor did not finish (or did not run). The
    // size ratio needs only the run to have finished, as in the "floor stopped" case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(timeText(c.run, c.limit), c.time);
        EXPECT_EQ(floorText(c.run, c.limit), c.floorCell);
        EXPECT_EQ(statusText(c.run), c.status);
        EXPECT_EQ(floorRatioText(c.run, *c.floor), c.floorRatio);
        EXPECT_EQ(sizeRatioText(c.run, fileBytes), c.sizeRatio);
        EXPECT_EQ(peakText(c.run), c.peak);
    }
}

// A list line holds a file name, an address limit in MB, the expected exit status, and a time
// target with an optional @corners busy point. Then comes a peak target or "-", and the rest of
// the line as the description.
TEST(BenchTargetsTest, ListOfInputsIsReadLineByLine)
{
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // empty: read
    };
    const Case cases[] = {
        {"comments, blank lines and two inputs",
         kListHead +
             "\n  \nfan.vxo 3072 0 0.25@40000 1.5 one fan\nempty.vxo   0 1 2 -   faces  without corners\n",
         ""},
        {"a limit that is no number", "fan.vxo 3G 0 2 - one fan\n", "line 1 "},
        {"an exit status past 255", "fan.vxo 0 256 2 - one fan\n", "line 1 "},
        {"a time target of 0", "fan.vxo 0 0 0 - one fan\n", "line 1 "},
        {"no time target", "fan.vxo 0 0 - - one fan\n", "line 1 "},
        {"a time target that is no number", "fan.vxo 0 0 1.5.2 - one fan\n", "line 1 "},
        {"a busy point of no corners", "fan.vxo 0 0 2@0 - one fan\n", "line 1 "},
        {"a busy point whose corners are no number", "fan.vxo 0 0 2@4k - one fan\n", "line 1 "},
        {"a busy point without a limit", "fan.vxo 0 0 @40000 - one fan\n", "line 1 "},
        {"a peak target that is no number", "fan.vxo 0 0 2 peak one fan\n", "line 1 "},
        {"a peak target of 0", "fan.vxo 0 0 2 0 one fan\n", "line 1 "},
        {"no description", "# a comment\nfan.vxo 0 0 2 -   \n", "line 2 "},
        {"too few fields", "fan.vxo 0 0\n", "line 1 "},
        {"one name twice", "fan.vxo 0 0 2 - one fan\nfan.vxo 0 0 2 - another\n",
         "line 2 names fan.vxo again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BenchInput> inputs;
        std::string why;
        // The reader returns true exactly when the case expects no error.
        EXPECT_EQ(readBenchInputs(c.text, inputs, why), c.error.empty()) << why;
        // `rfind("", 0)` is always 0, so for cases that read this check passes whatever `why`
        // holds.
        EXPECT_EQ(why.rfind(c.error, 0), 0u) << why;
        if (!c.error.empty())
            continue;
        // Only the first case gets here, so these checks are written for its two inputs. Runs of
        // spaces between fields are accepted, while the description keeps its inner double space.
        ASSERT_EQ(inputs.size(), 2u);
        EXPECT_EQ(inputs[0].file, "fan.vxo");
        EXPECT_EQ(inputs[0].addressLimitMB, 3072);
        EXPECT_EQ(inputs[0].expectedStatus, 0);
        // 0.25 and 1.5 are exact in binary, so plain equality is enough here.
        EXPECT_EQ(inputs[0].timeLimit, 0.25);
        EXPECT_EQ(inputs[0].busyCorners, 40000);
        EXPECT_EQ(inputs[0].peakLimit, 1.5);
        EXPECT_EQ(inputs[0].description, "one fan");
        EXPECT_EQ(inputs[1].file, "empty.vxo");
        EXPECT_EQ(inputs[1].expectedStatus, 1);
        EXPECT_EQ(inputs[1].timeLimit, 2);
        // A time target without @ leaves `busyCorners` at 0, and a peak target of "-" reads as 0.
        EXPECT_EQ(inputs[1].busyCorners, 0);
        EXPECT_EQ(inputs[1].peakLimit, 0);
        EXPECT_EQ(inputs[1].description, "faces  without corners");
    }
}

TEST(BenchTargetsTest, ABusyPointScalesTheFloorByItsLaw)
{
    // A busy point's smoothing grows as its corners to the power 1.5, the floor as they do: the floor
    // is scaled by their square root. Any other input is measured against the floor as it is.
    struct Case {
        std::string list;
        // The scale is the square root of the busy point's corners: sqrt 40000 = 200 exactly. A
        // line without a busy point has scale 1.
        double scale;
        // The time name adds "x sqrt N" only for a busy point. A nonzero expected status adds ",
        // turned down (exit 1)" to the time name alone, while the peak name never changes.
        std::string timeName, peakName;
    };
    const Case cases[] = {
        {"fan.vxo 3072 0 0.25@40000 2 one fan\n", 200, "fan.vxo: module part / (floor x sqrt 40000)",
         "fan.vxo: module part peak / floor peak"},
        {"points.vxo 3072 0 0.5@1100 2 shared points\n", std::sqrt(1100.0),
         "points.vxo: module part / (floor x sqrt 1100)", "points.vxo: module part peak / floor peak"},
        {"cone.vxo 0 0 3 - one apex\n", 1, "cone.vxo: module part / floor",
         "cone.vxo: module part peak / floor peak"},
        // An input that the import turns down is measured by how fast it is turned down.
        {"empty.vxo 0 1 2 - no corners\n", 1, "empty.vxo, turned down (exit 1): module part / floor",
         "empty.vxo: module part peak / floor peak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        std::vector<BenchInput> inputs;
        std::string why;
        ASSERT_TRUE(readBenchInputs(c.list, inputs, why)) << why;
        ASSERT_EQ(inputs.size(), 1u);
        // `sqrt 1100` is irrational, so the comparison allows a few units in the last place rather
        // than exact equality.
        EXPECT_DOUBLE_EQ(floorScale(inputs[0]), c.scale);
        EXPECT_EQ(timeTargetName(inputs[0]), c.timeName);
        EXPECT_EQ(peakTargetName(inputs[0]), c.peakName);
    }
}
