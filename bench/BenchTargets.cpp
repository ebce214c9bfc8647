#include "bench/BenchTargets.h"

#include <cstdio>
#include <cstring>

bool finished(const Summary& s)
{
    return s.ran && s.end == Summary::End::Exited && s.status == 0;
}

std::string signalName(int signal)
{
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
    return s.status == 0 ? "ok" : "exit " + std::to_string(s.status);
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

std::string floorText(const Summary& s, double limitSeconds)
{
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
    return finished(s) && finished(floor) && floor.best > 0 ? ratioText(s.best / floor.best) : "-";
}

std::string sizeRatioText(const Summary& s, double fileBytes)
{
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
        onlyFirstTimedOut = onlyFirstTimedOut && i == 0 && timedOut;
        unfinished += unfinished.empty() ? "" : ", ";
        if (timedOut) {
            unfinished += run.name + " timed out";
        } else {
            unfinished += run.name + ": " + statusText(s);
            // A failure under an address-space limit is most likely for want of memory.
            if (run.addressLimitMB && s.end != Summary::End::NotStarted)
                unfinished += " under the " + std::to_string(run.addressLimitMB) + " MB limit";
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
    std::snprintf(head, sizeof head, "  %-58s %s (target <= %.0f) ", what.c_str(), valueText, limit);
    if (unfinished.empty())
        return head + std::string(value <= limit ? "met" : "NOT MET");
    if (onlyFirstTimedOut)
        unfinished += "; the value is a lower bound";
    return head + ("NOT MET (" + unfinished + ")");
}
