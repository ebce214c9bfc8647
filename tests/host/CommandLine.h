#pragma once
// Runs the command-line host as a user does, with nothing on its input.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and error, or standard output alone
};

// With outputOnly, run.output holds standard output alone and standard error is dropped. A
// `launcher` (a command and its options) runs kxhost, e.g. as another user.
inline ProgramRun kxhost(const std::string& arguments, bool outputOnly = false,
                         const std::string& launcher = "")
{
    ProgramRun run;
    const std::string command = launcher + " " + KXHOST_PATH + " --module " + VXO_MODULE_PATH + " " +
                                arguments + " </dev/null " + (outputOnly ? "2>/dev/null" : "2>&1");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> chunk;
    size_t n = 0;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        run.output.append(chunk.data(), n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
