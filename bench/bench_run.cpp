// Runs the benchmark: for each input, the floor program, kxhost and the module's part alone, a few
// times each, one after the other, and prints the best and median wall time, the peak resident memory
// and the ratios to the floor, then the speed and memory targets as measured in this run.
//
// Usage: bench_run --floor PATH --kxhost PATH --module-part PATH --inputs FOLDER [--check]
//                  [-- [--runs N] [--timeout SECONDS] [input...]]
//
// scripts/bench.sh names the programs and the inputs' folder; what follows "--" is its user's command
// line, so the runner takes there only the user's options and refuses the rest in the script's name.
// An input argument is a file name or a shell pattern such as 'fan-*'. With --check it only checks the
// arguments. An unknown option, a missing or bad value and an input argument that names no input are
// refused with exit status 2 before anything runs.

#include "bench/BenchTargets.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <iterator>
#include <map>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Case {
    std::string file;
    long addressLimitMB;     // 0: none
    double sphereTimes = 2;  // time target, as a multiple of the sphere-200k's time through kxhost
    bool sizedPeak = false;  // peak memory target: 20 times the file size or 1.5 times the sphere-200k's
};

// The address-space limit of the inputs that can take gigabytes: such a run fails instead of exhausting
// the machine.
const long kLargeInputLimitMB = 3072;

// One row per input of the speed table.
const Case kCases[] = {
    {"sphere-100k.vxo", 0},
    {"sphere-200k.vxo", 0},
    {"sphere-1m.vxo", 0},
    {"cone-40k.vxo", 0},
    {"cone-200k.vxo", 0},
    {"cone-1m.vxo", 0},
    {"projected-4000.vxo", 0},
    {"projected-8000.vxo", 0},
    {"surfaces-20k-faces-200k.vxo", 0},
    {"surfaces-20k.vxo", 0},
    {"layers-40k.vxo", 0},
    {"uv-entries-80k.vxo", 0},
    {"empty-faces-1m.vxo", 0},
    {"projected-grid-50k.vxo", 250},
    {"usemtl-20k.obj", 0},
    {"mtllib-2000.obj", 0},
    // Busy points, projected surfaces over large layers and many textured surfaces.
    {"fan-64-angles-40k.vxo", kLargeInputLimitMB, 4, true},
    {"fan-64-angles-150k.vxo", kLargeInputLimitMB, 30, true},
    {"fan-sphere-pairs-40k.vxo", kLargeInputLimitMB, 2, true},
    {"fan-sphere-pairs-160k.vxo", kLargeInputLimitMB, 2, true},
    {"fan-sphere-pairs-640k.vxo", kLargeInputLimitMB, 2, true},
    {"shared-points-200.vxo", kLargeInputLimitMB, 2, true},
    {"shared-points-2000.vxo", kLargeInputLimitMB, 4, true},
    {"fan-at-threshold-100k.vxo", kLargeInputLimitMB, 2, true},
    {"projected-300-grid-20k.vxo", kLargeInputLimitMB, 2, true},
    {"projected-25k-tris-200k.vxo", kLargeInputLimitMB, 2, true},
    {"projected-16k-one-tri.vxo", kLargeInputLimitMB, 2, true},
    {"layers-20k-projected-5k.vxo", kLargeInputLimitMB, 2, true},
    {"layers-40k-projected-10k.vxo", kLargeInputLimitMB, 2, true},
};

struct Run {
    double seconds = 0;
    long peakKB = 0;
    int status = 0;  // exit status; -1 when killed by the time limit, -2 by another signal
    long stderrBytes = 0;
};

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Run runOnce(const std::vector<std::string>& command, long addressLimitMB, double timeout)
{
    Run run;
    char errorFile[] = "/tmp/kxbench-stderr-XXXXXX";
    const int errorFd = mkstemp(errorFile);
    const double start = now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(errorFd, 2);
        if (addressLimitMB > 0) {
            rlimit limit{rlim_t(addressLimitMB) << 20, rlim_t(addressLimitMB) << 20};
            setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> args;
        for (const std::string& arg : command)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    const int pidFd = int(syscall(SYS_pidfd_open, child, 0));
    pollfd waiting{pidFd, POLLIN, 0};
    bool killed = false;
    if (poll(&waiting, 1, int(timeout * 1000)) == 0) {
        kill(child, SIGKILL);
        killed = true;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.seconds = now() - start;
    close(pidFd);
    run.peakKB = usage.ru_maxrss;
    run.status = killed ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    struct stat info;
    run.stderrBytes = fstat(errorFd, &info) == 0 ? long(info.st_size) : 0;
    close(errorFd);
    unlink(errorFile);
    return run;
}

Summary measure(const std::vector<std::string>& command, long addressLimitMB, int runs, double timeout)
{
    std::vector<double> times;
    Summary summary;
    summary.ran = true;
    for (int i = 0; i < runs; ++i) {
        const Run run = runOnce(command, addressLimitMB, timeout);
        times.push_back(run.seconds);
        summary.peakKB = std::max(summary.peakKB, run.peakKB);
        summary.status = run.status;
        summary.stderrBytes = run.stderrBytes;
        if (run.status != 0)
            break;  // one run that did not finish is enough
    }
    std::sort(times.begin(), times.end());
    summary.best = times.front();
    summary.median = times[times.size() / 2];
    return summary;
}

const char kUsage[] =
    "usage: bench_run --floor PATH --kxhost PATH --module-part PATH --inputs FOLDER [--check] "
    "[-- [--runs N] [--timeout SECONDS] [input...]]";

int refuse(const std::string& message)
{
    std::fprintf(stderr, "bench_run: %s\n%s\n", message.c_str(), kUsage);
    return 2;
}

// The user's arguments are bench.sh's: they are refused as the script's, with its synopsis.
int refuseUserArgument(const std::string& message)
{
    std::fprintf(stderr,
                 "bench: %s\nusage: bash scripts/bench.sh [--runs N] [--timeout SECONDS] [INPUT...]\n",
                 message.c_str());
    return 2;
}

// A number of runs: digits only, from 1 to 999999999.
bool readRuns(const std::string& text, int& runs)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    runs = std::atoi(text.c_str());
    return runs > 0;
}

// A time limit in seconds, written with digits and a decimal point: above 0 and up to a day.
bool readTimeout(const std::string& text, double& timeout)
{
    if (text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    char* end = nullptr;
    timeout = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0 && timeout > 0 && timeout <= 86400;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string floorProgram, kxhost, modulePart, inputs;
    int runs = 5;
    double timeout = 120;
    bool checkOnly = false;
    std::vector<std::string> only;
    const std::map<std::string, std::string*> paths = {{"--floor", &floorProgram},
                                                       {"--kxhost", &kxhost},
                                                       {"--module-part", &modulePart},
                                                       {"--inputs", &inputs}};
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check") {
            checkOnly = true;
            continue;
        }
        const auto path = paths.find(arg);
        if (path == paths.end())
            return refuse("unexpected argument '" + arg + "'");
        if (i + 1 == argc)
            return refuse(arg + " needs a value");
        *path->second = argv[++i];
    }
    for (const auto& [option, value] : paths) {
        if (value->empty())
            return refuse(option + " is missing");
    }
    // The user's arguments, after "--".
    for (++i; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-') {
            only.push_back(arg);
            continue;
        }
        if (arg != "--runs" && arg != "--timeout")
            return refuseUserArgument("unknown option '" + arg + "'");
        if (i + 1 == argc)
            return refuseUserArgument(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--runs" && !readRuns(value, runs))
            return refuseUserArgument("--runs takes a whole number from 1 to 999999999, not '" + value + "'");
        if (arg == "--timeout" && !readTimeout(value, timeout))
            return refuseUserArgument("--timeout takes a number of seconds above 0 and up to 86400, not '" +
                                      value + "'");
    }
    for (const std::string& pattern : only) {
        const auto named = [&](const Case& c) { return fnmatch(pattern.c_str(), c.file.c_str(), 0) == 0; };
        if (std::none_of(std::begin(kCases), std::end(kCases), named))
            return refuseUserArgument("no input matches '" + pattern + "'");
    }
    if (checkOnly)
        return 0;

    std::printf("%d runs each, wall time best/median in seconds; peak resident memory in MB; limit %g s\n\n",
                runs, timeout);
    std::printf("%-28s %8s | %-13s | %-15s %6s %7s %6s | %-13s %6s %7s | %s\n", "input", "size MB", "floor",
                "kxhost", "xfloor", "peak", "xsize", "module part", "xfloor", "peak", "stderr bytes, result");
    std::map<std::string, Summary> host, module;
    std::map<std::string, Summary> floors;
    std::map<std::string, double> sizes;
    for (const Case& c : kCases) {
        const auto named = [&](const std::string& pattern) {
            return fnmatch(pattern.c_str(), c.file.c_str(), 0) == 0;
        };
        if (!only.empty() && std::none_of(only.begin(), only.end(), named))
            continue;
        const std::string path = inputs + "/" + c.file;
        struct stat info;
        if (stat(path.c_str(), &info) != 0) {
            std::printf("%-28s missing\n", c.file.c_str());
            continue;
        }
        const double sizeMB = double(info.st_size) / (1 << 20);
        const bool vxo = c.file.size() > 4 && c.file.compare(c.file.size() - 4, 4, ".vxo") == 0;
        Summary floor, viaHost, alone;
        if (vxo) {
            floor = measure({floorProgram, path}, 0, runs, timeout);
            viaHost = measure({kxhost, "--size", "100x100", path}, c.addressLimitMB, runs, timeout);
        }
        alone = measure({modulePart, path}, c.addressLimitMB, runs, timeout);
        floors[c.file] = floor;
        host[c.file] = viaHost;
        module[c.file] = alone;
        sizes[c.file] = double(info.st_size);
        char hostPeak[32] = "-";
        if (viaHost.ran)
            std::snprintf(hostPeak, sizeof hostPeak, "%.0f", double(viaHost.peakKB) / 1024);
        // kxhost offers only VXO files: an OBJ file goes through the module part alone.
        const std::string hostResult =
            vxo ? std::to_string(viaHost.stderrBytes) + ", " + statusText(viaHost) : "not run (OBJ)";
        std::printf("%-28s %8.2f | %-13s | %-15s %6s %7s %6s | %-13s %6s %7.0f | %s; %ld, %s%s\n",
                    c.file.c_str(), sizeMB, timeText(floor, timeout).c_str(),
                    timeText(viaHost, timeout).c_str(), floorRatioText(viaHost, floor).c_str(), hostPeak,
                    sizeRatioText(viaHost, double(info.st_size)).c_str(), timeText(alone, timeout).c_str(),
                    floorRatioText(alone, floor).c_str(), double(alone.peakKB) / 1024, hostResult.c_str(),
                    alone.stderrBytes, statusText(alone).c_str(),
                    c.addressLimitMB ? ("; under " + std::to_string(c.addressLimitMB) + " MB").c_str() : "");
        std::fflush(stdout);
    }

    std::vector<std::string> targets;
    const auto check = [&](const std::string& what, double value, double limit,
                           const std::vector<TargetRun>& from) {
        targets.push_back(targetLine(what, value, limit, from));
    };
    const auto has = [&](const std::string& file) { return host.count(file) && host[file].ran; };
    if (has("sphere-1m.vxo")) {
        const Summary& viaHost = host["sphere-1m.vxo"];
        const Summary& alone = module["sphere-1m.vxo"];
        const Summary& floor = floors["sphere-1m.vxo"];
        const TargetRun hostRun{"kxhost", &viaHost}, floorRun{"floor", &floor};
        check("sphere-1m: kxhost / floor", viaHost.best / floor.best, 4, {hostRun, floorRun});
        check("sphere-1m: module part / floor", alone.best / floor.best, 3,
              {{"module part", &alone}, floorRun});
        check("sphere-1m: kxhost peak memory / file size",
              double(viaHost.peakKB) * 1024 / sizes["sphere-1m.vxo"], 14, {hostRun});
        if (has("sphere-100k.vxo")) {
            const Summary& smaller = host["sphere-100k.vxo"];
            check("sphere-1m / sphere-100k through kxhost", viaHost.best / smaller.best, 12,
                  {hostRun, {"sphere-100k through kxhost", &smaller}});
        }
        if (has("cone-1m.vxo")) {
            const Summary& cone = host["cone-1m.vxo"];
            check("cone-1m / sphere-1m through kxhost", cone.best / viaHost.best, 3,
                  {{"kxhost", &cone}, {"sphere-1m through kxhost", &viaHost}});
        }
    }
    if (has("sphere-200k.vxo")) {
        const Summary& sphere = host["sphere-200k.vxo"];
        const TargetRun reference{"sphere-200k through kxhost", &sphere};
        for (const Case& c : kCases) {
            if (c.file.rfind("sphere-", 0) == 0 || c.file == "cone-1m.vxo" || !module.count(c.file))
                continue;
            // OBJ files do not go through kxhost: their targets are the module part's.
            const bool viaHost = host[c.file].ran;
            const Summary& s = viaHost ? host[c.file] : module[c.file];
            const TargetRun run{viaHost ? "kxhost" : "module part", &s, c.addressLimitMB};
            check(c.file + " / sphere-200k", s.best / sphere.best, c.sphereTimes, {run, reference});
            if (c.sizedPeak) {
                const double allowedMB =
                    std::max(20 * sizes[c.file], 1.5 * double(sphere.peakKB) * 1024) / (1 << 20);
                check(c.file + ": peak MB", double(s.peakKB) / 1024, allowedMB, {run, reference});
            }
        }
    }
    if (targets.empty()) {
        std::printf("\nNo speed or memory target is measured on these inputs.\n");
    } else {
        std::printf("\nTargets, from the best times of this run:\n");
        for (const std::string& line : targets)
            std::printf("%s\n", line.c_str());
    }
    return 0;
}
