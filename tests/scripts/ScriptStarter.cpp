// A stand-in for a test that starts a script, for the rows that end it as an interrupted test ends:
//
//     script_starter run|guarded OUTPUT PID-FILE SCRIPT [ARGUMENT...]
//
// starts bash on SCRIPT with its arguments, as the tests start programs in groups of their own: by
// runProgram ("run") or by startScript, under the guard in a session of its own ("guarded"). The
// script's standard output and error go to the file OUTPUT, its process id to PID-FILE once it runs.
// It waits for the script and exits with its status. Built for the tests alone, never shipped.

#include "tests/scripts/SystemCallGuard.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const char usage[] = "usage: script_starter run|guarded OUTPUT PID-FILE SCRIPT [ARGUMENT...]\n";
    if (!arguments.isEmpty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arguments.size() < 4 || (arguments[0] != "run" && arguments[0] != "guarded")) {
        std::fputs(usage, stderr);
        return 2;
    }
    const bool guarded = arguments.takeFirst() == "guarded";
    const QString output = arguments.takeFirst();
    // bash writes its id, then becomes the script's bash in the same process.
    const QStringList command =
        QStringList{"-c", "echo $$ > \"$0\" && exec bash \"$@\"", arguments.takeFirst()} + arguments;
    if (!guarded) {
        RunOptions options;
        options.merged = true;
        options.outputFile = output;
        const ProgramRun run = runProgram("bash", command, options);
        return run.status >= 0 ? run.status : 128 + run.signal;
    }
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.setStandardOutputFile(output);
    if (!startScript(script, QProcessEnvironment::systemEnvironment(), command))
        return 127;
    const ProgramRun run = waitForProgram(script, "the script", 120, true);
    return run.status >= 0 ? run.status : 128 + run.signal;
}
