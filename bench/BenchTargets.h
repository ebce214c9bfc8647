#pragma once
// The benchmark's runs as measured, the table's cells that show them, and its targets judged from them.

#include <string>
#include <vector>

// The runs of one program on one input.
struct Summary {
    bool ran = false;
    double best = 0, median = 0;
    long peakKB = 0;
    // 0 when every run finished; else how the run that did not ended: its exit status, -1 when it was
    // stopped by the time limit, -2 when killed by another signal.
    int status = 0;
    long stderrBytes = 0;
};

// "ok", "timeout", "signal" or "exit N"; empty for a program that was not run.
std::string statusText(const Summary& s);

// The wall time cell: "best/median" in seconds, ">LIMIT s" when a run was stopped at the time limit
// `limitSeconds`, "-" for a program that was not run.
std::string timeText(const Summary& s, double limitSeconds);

// The best time of `s` as a multiple of the floor's best ("2.5x"), and its peak resident memory as a
// multiple of the file size. A run that was stopped or failed says nothing of the import's cost, so
// either ratio is "-" unless every run it is worked out from finished.
std::string floorRatioText(const Summary& s, const Summary& floor);
std::string sizeRatioText(const Summary& s, double fileBytes);

// A run a target is measured from, by the name its line gives it ("kxhost", "floor"), with the
// address-space limit it ran under (0: none).
struct TargetRun {
    std::string name;
    const Summary* summary;
    long addressLimitMB = 0;
};

// A target's line: its value against the limit, then "met" or "NOT MET". Only runs that finished
// meet a target: when one of `from` did not, the line reads NOT MET and names it. Its value is then
// shown as a lower bound when only the first run (the one measured, the others being its references)
// was stopped by the time limit, and else not at all.
std::string targetLine(const std::string& what, double value, double limit,
                       const std::vector<TargetRun>& from);
