/*
 * Reads the built-in list of benchmark inputs and formats the results of their runs for a report.
 * Each list line gives an input's name, an address-space limit, the exit status it should end
 * with, a time target (with an optional busy-point corner count), a peak target and a description;
 * readBenchInputs checks every field and refuses repeated names, and benchInputs parses the list
 * once and keeps it. The remaining functions turn a run Summary into the texts of a table: status,
 * best and median times, peak memory, ratios against a floor run or the file size, and a target
 * line that says whether a value met its limit and which runs kept it from being measured.
 */
#include "bench/BenchTargets.h"

#include "bench/BenchInputsText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace {

// True only when the text is non-empty and made of the given characters alone.
bool isNumber(const std::string& text, const char* letters)
{
    return !text.empty() && text.find_first_not_of(letters) == std::string::npos;
}

// A limit: a number above 0, written with digits and a decimal point.
bool readLimit(const std::string& text, double& limit)
{
    char* end = nullptr;
    limit = std::strtod(text.c_str(), &end);
    // isNumber lets "1.2.3" through, but strtod stops at the second point, so *end is not zero and
    // it fails; "0" fails the test above 0, and "-1" fails isNumber.
    return isNumber(text, "0123456789.") && *end == 0 && limit > 0;
}

// One line of the list: the name, the address-space limit, the exit status, the time target (LIMIT, or
// LIMIT@CORNERS for a busy point), the peak target (LIMIT or -) and what it loads.
bool readInput(const std::string& line, BenchInput& input)
{
    std::istringstream fields(line);
    std::string limit, status, time, peak;
    // The length caps keep atol and atoi within range; a status of up to three digits is checked
    // against 255 below.
    if (!(fields >> input.file >> limit >> status >> time >> peak) || !isNumber(limit, "0123456789") ||
        limit.size() > 6 || !isNumber(status, "0123456789") || status.size() > 3)
        return false;
    // The description is the rest of the line after the blanks that follow the peak field.
    std::getline(fields >> std::ws, input.description);
    input.addressLimitMB = std::atol(limit.c_str());
    input.expectedStatus = std::atoi(status.c_str());
    // For "2.5@40000" the corner count becomes 40000 and the time text is cut back to "2.5"; nine
    // digits at most keep the count below 2^31.
    const size_t at = time.find('@');
    if (at != std::string::npos) {
        const std::string corners = time.substr(at + 1);
        if (!isNumber(corners, "0123456789") || corners.size() > 9)
            return false;
        input.busyCorners = std::atol(corners.c_str());
        time.resize(at);
    }
    // An "@" with a count of 0 is refused, and so is a line with no description.
    return input.expectedStatus <= 255 && readLimit(time, input.timeLimit) &&
           (at == std::string::npos || input.busyCorners > 0) &&
           (peak == "-" || readLimit(peak, input.peakLimit)) && !input.description.empty();
}

// How many letters must be put in, taken out or changed to turn `a` into `b`.
size_t editDistance(const std::string& a, const std::string& b)
{
    // One row of the edit-distance table; diagonal carries the previous row's value at j - 1.
    // "cat" to "cut" gives 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

bool readBenchInputs(const std::string& text, std::vector<BenchInput>& inputs, std::string& error)
{
    std::istringstream lines(text);
    std::set<std::string> seen;
    int number = 0;
    // Blank and comment lines are counted too, so error messages give the line's place in the
    // text.
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        BenchInput input;
        if (!readInput(line, input)) {
            error =
                "line " + std::to_string(number) +
                " is not a name, a limit, an exit status, a time target, a peak target and what it loads: " +
                line;
            return false;
        }
        // A name that was already read fails the whole list.
        if (!seen.insert(input.file).second) {
            error = "line " + std::to_string(number) + " names " + input.file + " again";
            return false;
        }
        inputs.push_back(input);
    }
    return true;
}

const std::vector<BenchInput>& benchInputs()
{
    // Parsed once, on the first call; the list is built into the program, so a bad list ends the
    // process with status 1.
    static const std::vector<BenchInput> inputs = [] {
        std::vector<BenchInput> read;
        std::string error;
        if (!readBenchInputs(kBenchInputsText, read, error)) {
            std::fprintf(stderr, "bench: the list of inputs built in, from bench/inputs.txt: %s\n",
                         error.c_str());
            std::exit(1);
        }
        return read;
    }();
    return inputs;
}

double floorScale(const BenchInput& input)
{
    // A busy point's floor scales with the square root of its corners: 40000 corners give 200;
    // otherwise 1.
    return input.busyCorners > 0 ? std::sqrt(double(input.busyCorners)) : 1.0;
}

std::string timeTargetName(const BenchInput& input)
{
    // For exit status 2 and 40000 corners this gives "name, turned down (exit 2): module part /
    // (floor x sqrt 40000)".
    const std::string turnedDown =
        input.expectedStatus ? ", turned down (exit " + std::to_string(input.expectedStatus) + ")" : "";
    const std::string floor =
        input.busyCorners > 0 ? "(floor x sqrt " + std::to_string(input.busyCorners) + ")" : "floor";
    return input.file + turnedDown + ": module part / " + floor;
}

std::string peakTargetName(const BenchInput& input)
{
    return input.file + ": module part peak / floor peak";
}

std::string noInputMatches(const std::string& pattern, const std::vector<BenchInput>& inputs)
{
    std::vector<std::string> close;
    for (const BenchInput& input : inputs) {
        // With no "." in the name, rfind gives npos and the stem is the whole name.
        const std::string stem = input.file.substr(0, input.file.rfind('.'));
        // A name is close when it contains a non-empty pattern, is within 3 edits of it, or its
        // stem is within 2; an empty pattern matches only names of 3 letters or fewer.
        if ((!pattern.empty() && input.file.find(pattern) != std::string::npos) ||
            editDistance(pattern, input.file) <= 3 || editDistance(pattern, stem) <= 2)
            close.push_back(input.file);
    }
    std::string text = "no input matches '" + pattern + "'; ";
    if (!close.empty()) {
        text += "did you mean ";
        for (size_t i = 0; i < close.size(); ++i)
            text += (i == 0 ? "" : i + 1 == close.size() ? " or " : ", ") + close[i];
        return text + "?";
    }
    // Every name, a few on each line.
    text += "the inputs are:";
    std::string line;
    for (const BenchInput& input : inputs) {
        // A new line is started when adding the next name would pass 100 characters; each line
        // begins with two blanks.
        if (!line.empty() && line.size() + 1 + input.file.size() > 100) {
            text += "\n" + line;
            line.clear();
        }
        line += (line.empty() ? "  " : " ") + input.file;
    }
    return text + "\n" + line;
}

bool finished(const Summary& s)
{
    // A run counts as finished only when it ran, exited by itself and ended with the status it was
    // expected to give.
    return s.ran && s.end == Summary::End::Exited && s.status == s.expected;
}

std::string signalName(int signal)
{
    // sigabbrev_np gives the abbreviation without "SIG", or null for a number it does not know.
    const char* name = sigabbrev_np(signal);
    return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

std::string statusText(const Summary& s)
{
    if (!s.ran)
        return "";
    switch (s.end) {
    case Summary::End::TimedOut:
        return "timeout";
    case Summary::End::Signalled:
        return signalName(s.status);
    case Summary::End::NotStarted:
        return s.failure;
    case Summary::End::Exited:
        break;
    }
    const std::string status = s.status == 0 ? "ok" : "exit " + std::to_string(s.status);
    // With no expected failure the text is just "ok" or "exit N".
    if (s.expected == 0)
        return status;
    if (s.status == s.expected)
        return status + ", as expected";
    return status + ", where exit " + std::to_string(s.expected) + " was expected";
}

std::string timeText(const Summary& s, double limitSeconds)
{
    if (!s.ran || s.end == Summary::End::NotStarted)
        return "-";
    char text[64];
    if (s.end == Summary::End::TimedOut)
        std::snprintf(text, sizeof text, ">%g s", limitSeconds);  // limits may be fractions of a second
    else
        std::snprintf(text, sizeof text, "%.3f/%.3f", s.best, s.median);
    return text;
}

double peakMB(const Summary& s)
{
    // The peak is given in kibibytes; 1000 of them are 1.024 MB.
    return double(s.peakKB) * 1024 / 1e6;
}

std::string peakText(const Summary& s)
{
    if (!s.ran || s.end == Summary::End::NotStarted)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", peakMB(s));
    return text;
}

std::string floorText(const Summary& s, double limitSeconds)
{
    // Finished and timed-out runs show their times; any other end shows why the run stopped.
    return !s.ran || finished(s) || s.end == Summary::End::TimedOut ? timeText(s, limitSeconds)
                                                                    : statusText(s);
}

namespace {

std::string ratioText(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1fx", ratio);
    return text;
}

}  // namespace

std::string floorRatioText(const Summary& s, const Summary& floor)
{
    // The ratio needs both runs finished and a floor best above zero, else "-".
    return finished(s) && finished(floor) && floor.best > 0 ? ratioText(s.best / floor.best) : "-";
}

std::string sizeRatioText(const Summary& s, double fileBytes)
{
    // Peak memory in bytes over the input file's size.
    return finished(s) && fileBytes > 0 ? ratioText(double(s.peakKB) * 1024 / fileBytes) : "-";
}

std::string targetLine(const std::string& what, double value, double limit,
                       const std::vector<TargetRun>& from)
{
    std::string unfinished;
    bool onlyFirstTimedOut = true;
    for (size_t i = 0; i < from.size(); ++i) {
        const TargetRun& run = from[i];
        const Summary& s = *run.summary;
        if (finished(s))
            continue;
        const bool timedOut = s.end == Summary::End::TimedOut;
        // True at the end only when the first run is the one unfinished run and it timed out.
        onlyFirstTimedOut = onlyFirstTimedOut && i == 0 && timedOut;
        unfinished += unfinished.empty() ? "" : ", ";
        if (timedOut) {
            unfinished += run.name + " timed out";
        } else {
            unfinished += run.name + ": " + statusText(s);
            // A failure under an address-space limit is most likely for want of memory.
            if (run.addressLimitMB && s.end != Summary::End::NotStarted)
                unfinished += " under the " + std::to_string(run.addressLimitMB) + " MiB limit";
        }
    }
    char valueText[32];
    if (unfinished.empty())
        std::snprintf(valueText, sizeof valueText, "%7.2f", value);
    else if (onlyFirstTimedOut)
        std::snprintf(valueText, sizeof valueText, ">%6.2f", value);
    else
        std::snprintf(valueText, sizeof valueText, "%7s", "-");
    char head[160];
    std::snprintf(head, sizeof head, "  %-66s %s (target <= %g) ", what.c_str(), valueText, limit);
    if (unfinished.empty())
        return head + std::string(value <= limit ? "met" : "NOT MET");
    if (onlyFirstTimedOut)
        unfinished += "; the value is a lower bound";
    return head + ("NOT MET (" + unfinished + ")");
}
