#include "bench/BenchTargets.h"

#include <cstdio>

std::string statusText(const Summary& s)
{
    if (!s.ran)
        return "";
    if (s.status == -1)
        return "timeout";
    if (s.status == -2)
        return "signal";
    return s.status == 0 ? "ok" : "exit " + std::to_string(s.status);
}

std::string targetLine(const std::string& what, double value, double limit,
                       const std::vector<TargetRun>& from)
{
    std::string unfinished;
    bool onlyFirstTimedOut = true;
    for (size_t i = 0; i < from.size(); ++i) {
        const TargetRun& run = from[i];
        const int status = run.summary->status;
        if (status == 0)
            continue;
        onlyFirstTimedOut = onlyFirstTimedOut && i == 0 && status == -1;
        unfinished += unfinished.empty() ? "" : ", ";
        if (status == -1) {
            unfinished += run.name + " timed out";
        } else {
            unfinished += run.name + ": " + statusText(*run.summary);
            // A failure under an address-space limit is most likely for want of memory.
            if (run.addressLimitMB)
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
    if (!unfinished.empty())
        return head + ("NOT MET (" + unfinished + ")");
    return head + std::string(value <= limit ? "met" : "NOT MET");
}
