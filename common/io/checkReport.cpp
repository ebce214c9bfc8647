#include "checkReport.h"

#include <cstdio>
#include <utility>

static CheckReportSink &currentSink()
{
    static CheckReportSink sink;
    return sink;
}

void reportCheck(const char *condition, const char *module, int line)
{
    const CheckReportSink &sink = currentSink();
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
