#pragma once
// Runs the command-line host as a user does: with nothing on its input, or with a terminal on
// which the user has typed ahead.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct ProgramRun {
    int status = -1;
    std::string output;  // standard output and error, or standard output alone
    std::string errors;  // standard error, when kept apart from standard output
};

// Runs a shell command and takes its standard output.
inline ProgramRun runCommand(const std::string& command)
{
    ProgramRun run;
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

// kxhost with the module under test and the arguments, before any redirection.
inline std::string kxhostCommand(const std::string& arguments)
{
    return std::string(KXHOST_PATH) + " --module " + VXO_MODULE_PATH + " " + arguments;
}

// With outputOnly, run.output holds standard output alone and standard error is dropped. A
// `launcher` (a command and its options) runs kxhost, e.g. as another user.
inline ProgramRun kxhost(const std::string& arguments, bool outputOnly = false,
                         const std::string& launcher = "")
{
    return runCommand(launcher + " " + kxhostCommand(arguments) + " </dev/null " +
                      (outputOnly ? "2>/dev/null" : "2>&1"));
}

// Keeps standard output (run.output) and standard error (run.errors) apart. With `onTerminal`
// standard input is a terminal on which `typed` has been typed ahead, followed by end of input so
// that a run asking for more does not wait for ever; else nothing is on standard input.
inline ProgramRun kxhostApart(const std::string& arguments, bool onTerminal, const std::string& typed = "")
{
    std::string input = "/dev/null";
    int terminal = -1, user = -1;
    if (onTerminal) {
        terminal = posix_openpt(O_RDWR | O_NOCTTY);
        if (terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0) {
            input = ptsname(terminal);
            // Open on this side, the terminal keeps what was typed until kxhost reads it.
            user = open(input.c_str(), O_RDWR | O_NOCTTY);
        }
        if (user < 0) {
            ADD_FAILURE() << "no terminal to run kxhost on";
            if (terminal >= 0)
                close(terminal);
            return {};
        }
        const std::string keys = typed + "\x04";
        EXPECT_EQ(write(terminal, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    const std::string errorsPath = testing::TempDir() + "kxhost_errors_" + std::to_string(getpid());
    ProgramRun run = runCommand(kxhostCommand(arguments) + " <" + input + " 2>" + errorsPath);
    std::ifstream errors(errorsPath, std::ios::binary);
    run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    std::remove(errorsPath.c_str());
    if (onTerminal) {
        close(user);
        close(terminal);
    }
    return run;
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}
