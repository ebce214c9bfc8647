/*
 * Reads the single file argument of a one-file benchmark program, answers --help, and refuses
 * wrong arguments or a file that cannot be opened, all before any work.
 */
#include "bench/FileArgument.h"

#include "host/ReadableFile.h"

#include <cstdio>

int readFileArgument(int argc, char** argv, const char* program, const char* usage, std::string& file)
{
    const auto refuse = [&](const std::string& what) {
        std::fprintf(stderr, "%s: %s\n%s", program, what.c_str(), usage);
        return 2;
    };
    file.clear();
    bool options = true;  // after --, every argument is the file's name
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && (arg == "--help" || arg == "-h")) {
            std::fputs(usage, stdout);
            // Help exits 0 only if the usage reached standard output; a failed flush gives 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        // A lone "-" counts as a file name: only arguments longer than one byte that start with
        // '-' are options.
        if (options && arg == "--")
            options = false;
        else if (options && arg.size() > 1 && arg[0] == '-')
            return refuse("unknown option " + arg);
        else if (arg.empty())
            return refuse("an empty argument where a file name belongs");
        else if (!file.empty())
            return refuse("one file at a time: " + file + " and " + arg + " were both named");
        else
            file = arg;
    }
    if (file.empty())
        return refuse("no file named");
    std::string why;
    if (!canOpenForReading(file, why))
        return refuse("cannot open " + file + ": " + why);
    // -1 means go on with `file`, since 0, 1 and 2 are exit statuses.
    return -1;
}
