#pragma once
// The benchmark's inputs, its runs as measured, the table's cells that show them, and its targets
// judged from them.

#include <string>
#include <vector>

// An input of the benchmark, as bench/inputs.txt lists it. Its targets measure the module part against
// the floor on the same file, in the same run.
struct BenchInput {
    std::string file;
    long addressLimitMB = 0;  // the limit kxhost and the module part run under, in MiB (2^20 bytes); 0: none
    int expectedStatus = 0;   // what kxhost and the module part exit with: 1 for a file the import turns down
    double timeLimit = 0;     // the module part's best time at most this multiple of the floor's
    // The corners of the busy point that sets its cost, whose smoothing grows as their number to the
    // power 1.5 where the floor grows linearly: the floor is then scaled by the square root of their
    // number. 0: none, the cost grows with the file as the floor does.
    long busyCorners = 0;
    double peakLimit = 0;     // the module part's peak memory at most this multiple of the floor's; 0: none
    std::string description;  // what it loads
};

// The floor a time target is measured against, as a multiple of the floor program's best time: 1, or
// the square root of its busy point's corners.
double floorScale(const BenchInput& input);

// The names of an input's time and memory targets ("cone-40k.vxo: module part / floor").
std::string timeTargetName(const BenchInput& input);
std::string peakTargetName(const BenchInput& input);

// Reads the lines of an input list in the form of bench/inputs.txt into `inputs`; false with a line
// in `error` that names the first line it cannot read.
bool readBenchInputs(const std::string& text, std::vector<BenchInput>& inputs, std::string& error);

// The inputs of bench/inputs.txt as it was when the runner was built, in the order of the table.
const std::vector<BenchInput>& benchInputs();

// Why an input argument, a file name or a shell pattern, names no input: "no input matches 'X'", then
// the inputs it could have meant (names it is part of, or a few letters away from), else all of them.
std::string noInputMatches(const std::string& pattern, const std::vector<BenchInput>& inputs);

// The runs of one program on one input.
struct Summary {
    // How the last run ended; the runs stop at the first that did not exit with status 0.
    enum class End {
        Exited,     // by itself, with `status`
        TimedOut,   // stopped at the time limit
        Signalled,  // ended by signal `status`
        NotStarted  // the program could not be started: `failure` says why
    };
    bool ran = false;
    int expected = 0;  // the exit status of a run that ended as it should (1 for an input turned down)
    double best = 0, median = 0;
    long peakKB = 0;
    End end = End::Exited;
    int status = 0;
    std::string failure;  // such as "cannot set its 3072 MiB limit (setrlimit: Operation not permitted)"
    long stderrBytes = 0;
};

// Whether every run ended as it should: exited with the status expected.
bool finished(const Summary& s);

// A signal by its name ("SIGSEGV"), or by its number when it has none.
std::string signalName(int signal);

// "ok", "exit N", "timeout", the signal's name ("SIGSEGV") or why the program did not start; empty for a
// program that was not run. Where an exit status other than 0 is expected, "exit N, as expected" or,
// for another status, what it was and what was expected.
std::string statusText(const Summary& s);

// The wall time cell: "best/median" in seconds, ">LIMIT s" when a run was stopped at the time limit
// `limitSeconds`, "-" for a program that was not run or could not be started.
std::string timeText(const Summary& s, double limitSeconds);

// The floor's cell, which has no result column beside it: its time when every run finished, else how
// the run that did not ended (">LIMIT s", "exit 1", "SIGSEGV", or why it could not be started).
std::string floorText(const Summary& s, double limitSeconds);

// The peak resident memory cell, in MB of 10^6 bytes; "-" for a program that was not run or could not
// be started.
double peakMB(const Summary& s);
std::string peakText(const Summary& s);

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
// meet a target: when one of `from` did not, the line reads NOT MET and names it. When only the first
// run (the one measured, the others being its references) was stopped by the time limit, the value it
// would have had is above the one measured: it is shown as ">VALUE" and the line says it is a lower
// bound. Else a line built on a run that did not finish shows no value ("-").
std::string targetLine(const std::string& what, double value, double limit,
                       const std::vector<TargetRun>& from);
