// The command-line host with one allocation failed: after start-up, the request numbered by the
// environment variable KX_FAIL_ALLOCATION (counted from 0) fails, wherever it is made: in the host,
// the module or QtCore. When the run makes fewer requests it says so on standard error.

#include "host/CommandLineHost.h"
#include "tests/support/FailingNew.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    startCommandLineHost();
    const char* failAt = std::getenv("KX_FAIL_ALLOCATION");
    if (failAt)
        armAllocationFailure(std::atol(failAt));
    const int status = runCommandLineHost(argc, argv, "");
    if (failAt && !disarmAllocationFailure())
        std::fputs("kxhost_failing: no request failed\n", stderr);
    return status;
}
