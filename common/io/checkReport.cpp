/*
 * Sends each failed-check report to one process-wide sink when one is installed, otherwise to
 * standard error; RepeatedCheck passes on only its first failure, counts the rest, and on
 * summarise() reports the count and rearms.
 */
#include "common/io/checkReport.h"

#include <cstdio>
#include <utility>

static CheckReportSink& currentSink()
{
    static CheckReportSink sink;
    return sink;
}

void reportCheck(const char* condition, const char* module, int line)
{
    const CheckReportSink& sink = currentSink();
    if (sink) {
        sink(condition, module, line);
        return;
    }
    std::fprintf(stderr, "Internal check failed: %s (%s, line %d)\n", condition, module, line);
}

CheckReportSink setCheckReportSink(CheckReportSink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}

void RepeatedCheck::report(int line)
{
    if (m_reported) {
        ++m_repeats;
        return;
    }
    m_reported = true;
    m_line = line;
    reportCheck(m_condition, m_module, line);
}

void RepeatedCheck::summarise()
{
    if (m_repeats > 0) {
        char text[256];
        // Example: condition "x > 0" after three further failures gives "x > 0 (3 more)" at the
        // first failure's line; a longer text is cut to fit 256 bytes.
        std::snprintf(text, sizeof text, "%s (%llu more)", m_condition, m_repeats);
        reportCheck(text, m_module, m_line);
    }
    m_repeats = 0;
    m_reported = false;
}
