#pragma once
// The command-line host: imports a VXO file through the plug-in module, as the image editor would,
// and prints what the host received.

// The host's start-up. The image editor runs on QtCore, so its thread has Qt's data before any
// module is called: a QObject the module makes (its object file) then allocates nothing for the
// thread inside its constructor, where Qt could not unwind from a failed allocation.
void startCommandLineHost();

// Runs the command line after start-up and returns the exit status: 0 when the import (or the about
// box, or the usage asked for) went through and its report was written, 1 when the file cannot be
// opened, is no regular file or has a name that is not valid UTF-8 (with the reason), the import failed
// or its 3D layer cannot be read (with the result and its meaning), or the report or usage cannot be
// written to standard output (with the system's reason), 2 for a wrong command line, a module that
// cannot be loaded, or the host itself running out of memory.
// `defaultModule` is the module loaded without --module.
int runCommandLineHost(int argc, char** argv, const char* defaultModule);
