// The benchmark runner's target lines: only runs that finished meet a target, and a line whose runs
// did not all finish says which did not and how.

#include "bench/BenchTargets.h"

#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

namespace {

Summary ended(Summary::End end, int status = 0, const std::string& failure = "")
{
    Summary s;
    s.ran = true;
    s.end = end;
    s.status = status;
    s.failure = failure;
    return s;
}

Summary exited(int status)
{
    return ended(Summary::End::Exited, status);
}

const Summary::End kTimedOut = Summary::End::TimedOut;
const std::string kLimitRefused = "cannot set its 3072 MB limit (setrlimit: Operation not permitted)";

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(BenchTargetsTest, OnlyFinishedRunsMeetATarget)
{
    const Summary finished = exited(0), timedOut = ended(kTimedOut), failed = exited(1),
                  killed = ended(Summary::End::Signalled, SIGSEGV),
                  notStarted = ended(Summary::End::NotStarted, 0, kLimitRefused);
    struct Case {
        const char* what;
        double value, limit;
        std::vector<TargetRun> from;
        std::string end;  // the value as shown, the limit and the verdict
    };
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
         "      - (target <= 2) NOT MET (kxhost: exit 1 under the 3072 MB limit)"},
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
        {"both unfinished",
         0.1,
         4,
         {{"kxhost", &timedOut, 250}, {"floor", &failed}},
         "      - (target <= 4) NOT MET (kxhost timed out, floor: exit 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string line = targetLine(std::string("sphere-1m: ") + c.what, c.value, c.limit, c.from);
        EXPECT_EQ(line.rfind(std::string("  sphere-1m: ") + c.what + " ", 0), 0u) << line;
        EXPECT_TRUE(endsWith(line, c.end)) << line;
    }
}

TEST(BenchTargetsTest, TableShowsTheLimitAndNoRatioForRunsThatDidNotFinish)
{
    // A run of 1.25 s best and 1.5 s median, peaking at 3 MB, over a floor of 0.5 s on a 2 MB file;
    // a stopped run's best is how long it took to be stopped.
    const auto measured = [](Summary::End end, int status, double best) {
        Summary s = ended(end, status, end == Summary::End::NotStarted ? kLimitRefused : "");
        s.best = best;
        s.median = 1.5;
        s.peakKB = 3072;
        return s;
    };
    const Summary::End exit = Summary::End::Exited;
    const Summary floor = measured(exit, 0, 0.5), stoppedFloor = measured(kTimedOut, 0, 0.5),
                  failedFloor = measured(exit, 1, 0.5), notRun;
    const double fileBytes = 2 << 20;
    struct Case {
        const char* what;
        Summary run;
        double limit;
        const Summary* floor;
        std::string time, floorCell, status, floorRatio, sizeRatio;
    };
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
         kLimitRefused, "-", "-"},
        {"not run", notRun, 120, &floor, "-", "-", "", "-", "-"},
        // Finished, over a floor that did not.
        {"floor stopped", measured(exit, 0, 1.25), 0.5, &stoppedFloor, "1.250/1.500", "1.250/1.500", "ok",
         "-", "1.5x"},
        {"floor failed", measured(exit, 0, 1.25), 120, &failedFloor, "1.250/1.500", "1.250/1.500", "ok", "-",
         "1.5x"},
        {"no floor", measured(exit, 0, 1.25), 120, &notRun, "1.250/1.500", "1.250/1.500", "ok", "-", "1.5x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(timeText(c.run, c.limit), c.time);
        EXPECT_EQ(floorText(c.run, c.limit), c.floorCell);
        EXPECT_EQ(statusText(c.run), c.status);
        EXPECT_EQ(floorRatioText(c.run, *c.floor), c.floorRatio);
        EXPECT_EQ(sizeRatioText(c.run, fileBytes), c.sizeRatio);
    }
}
