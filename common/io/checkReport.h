#pragma once

#include <functional>

// Internal-check reports of the readers. A failed check names its condition (or message), the source
// module and the line; it is a diagnostic only and never stops the caller. Reports go to standard error
// unless a sink is installed (tests capture them that way).

using CheckReportSink = std::function<void(const char *condition, const char *module, int line)>;

void reportCheck(const char *condition, const char *module, int line);

// Installs a sink for the reports and returns the previous one; an empty sink restores standard error.
CheckReportSink setCheckReportSink(CheckReportSink sink);

// Reports the condition's own text when it does not hold.
#define KX_CHECK(condition, module) ((condition) ? void(0) : reportCheck(#condition, module, __LINE__))
