#pragma once
// The command line of the benchmark's programs that take one file: the floor and the module part.

#include <string>

// Reads `[--] FILE` as kxhost reads its command line: the usage `usage` on standard output as soon as
// --help or -h is read (before a "--"), a wrong argument before it refused. A refusal names what is
// wrong after `program`'s name, then gives the usage, on standard error; a file that cannot be opened
// is refused too, before any work. Returns -1 with the file in `file` when the program is to go on,
// else its exit status: 0 after the usage, 1 when the usage cannot be written, 2 after a refusal.
int readFileArgument(int argc, char** argv, const char* program, const char* usage, std::string& file);
