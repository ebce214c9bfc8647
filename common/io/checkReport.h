#pragma once

#include <functional>

// Internal-check reports of the readers. A failed check names its condition (or message), the source
// module and the line; it is a diagnostic only and never stops the caller. Reports go to standard error
// unless a sink is installed (tests capture them that way).

using CheckReportSink = std::function<void(const char* condition, const char* module, int line)>;

void reportCheck(const char* condition, const char* module, int line);

// Installs a sink for the reports and returns the previous one; an empty sink restores standard error.
CheckReportSink setCheckReportSink(CheckReportSink sink);

// One check that may fail once per element (per face, per map): the first failure is reported at once,
// the others only counted, and summarise() reports how many followed, as "<condition> (N more)". So a
// cause met a million times writes two lines.
class RepeatedCheck {
public:
    RepeatedCheck(const char* condition, const char* module) : m_condition(condition), m_module(module) {}
    void report(int line);
    // Reports the repeats counted since the last summary, if any, and starts counting afresh.
    void summarise();

private:
    const char* m_condition;
    const char* m_module;
    int m_line = 0;
    unsigned long long m_repeats = 0;
    bool m_reported = false;
};

// Reports the condition's own text when it does not hold.
#define KX_CHECK(condition, module) ((condition) ? void(0) : reportCheck(#condition, module, __LINE__))
