#pragma once
// Runs the command-line host as a user does: with nothing on its input, or with a terminal on
// which the user has typed ahead.

#include "tests/support/RunProgram.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

using Arguments = std::vector<std::string>;

// Whether `name` is text in the file system's encoding, so that it reaches a program as it is.
inline bool isText(const std::string& name)
{
    return QFile::encodeName(localPath(name)).toStdString() == name;
}

// Runs `program` with `arguments`, both in the file system's encoding. A path or an argument that is no
// text there, such as a name in Latin-1, reaches the program byte for byte all the same.
inline ProgramRun runProgram(const std::string& program, const Arguments& arguments, RunOptions options = {})
{
    QStringList list;
    bool text = isText(program);
    for (const std::string& argument : arguments) {
        list << localPath(argument);
        text = text && isText(argument);
    }
    if (!text) {
        options.byteCommand = {program};
        options.byteCommand.insert(options.byteCommand.end(), arguments.begin(), arguments.end());
    }
    return runProgram(localPath(program), list, options);
}

// kxhost's arguments with the module under test.
inline Arguments withModule(const Arguments& arguments)
{
    Arguments all{"--module", VXO_MODULE_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

// kxhost with the module under test and nothing on its input. With `apart`, run.output holds
// standard output alone and run.errors standard error; else run.output holds both.
inline ProgramRun kxhost(const Arguments& arguments, bool apart = false)
{
    RunOptions options;
    options.merged = !apart;
    return runProgram(KXHOST_PATH, withModule(arguments), options);
}

// kxhost on a terminal on which `typed` has been typed ahead, followed by end of input so that a
// run asking for more does not wait for ever. Standard output and error are kept apart, with the
// other `options` as given.
inline ProgramRun kxhostOnTerminal(const Arguments& arguments, const std::string& typed,
                                   RunOptions options = {})
{
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    int user = -1;
    options.merged = false;
    if (terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0) {
        const char* name = ptsname(terminal);
        options.input = name;
        // Open on this side, the terminal keeps what was typed until kxhost reads it.
        user = open(name, O_RDWR | O_NOCTTY);
    }
    if (user < 0) {
        ADD_FAILURE() << "no terminal to run kxhost on";
        if (terminal >= 0)
            close(terminal);
        return {};
    }
    const std::string keys = typed + "\x04";
    EXPECT_EQ(write(terminal, keys.data(), keys.size()), ssize_t(keys.size()));
    ProgramRun run = runProgram(KXHOST_PATH, withModule(arguments), options);
    close(user);
    close(terminal);
    return run;
}
