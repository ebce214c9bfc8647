#include "host/CommandLineHost.h"

#include "host/Host.h"
#include "host/ReadableFile.h"
#include "host/ResultText.h"
#include "host/SceneSummary.h"
#include "host/TerminalDialogs.h"
#include "host/descriptor/DescriptorJson.h"

#include <QByteArray>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>

static void usage(std::ostream& out, const char* defaultModule)
{
    out << "usage: kxhost [options] [--] FILE.vxo\n"
           "       kxhost [options] about\n"
           "Imports FILE.vxo through the plug-in module and prints what the host received;\n"
           "'about' shows the plug-in's about box.\n"
           "  --module PATH  the plug-in module (default "
        << defaultModule
        << ")\n"
           "  --size WxH     the document size the host proposes (no size prompt)\n"
           "  --flat         ask for a flat image: the plug-in hands over pixel rows\n"
           "  --no-3d        act as a host without 3D layers\n"
           "  --json         print the whole scene descriptor as JSON\n"
           "  -h, --help     print this usage\n"
           "  --             end of the options: what follows is the file's name, even when it\n"
           "                 starts with - or is 'about'\n";
}

// A side of the document: a whole number of pixels from 1 to what the host's 32-bit fields hold,
// written in digits alone.
static bool parseSide(const std::string& text, int32_t& side)
{
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, side);
    return read.ec == std::errc() && read.ptr == end && side > 0;
}

static bool parseSize(const std::string& text, int32_t& width, int32_t& height)
{
    const size_t times = text.find('x');
    return times != std::string::npos && parseSide(text.substr(0, times), width) &&
           parseSide(text.substr(times + 1), height);
}

// The host hands the plug-in the file's name as UTF-16, decoded from the name's bytes as UTF-8: a name
// that is not valid UTF-8 would reach the plug-in as another name, which it cannot open.
static bool nameReachesThePlugIn(const std::string& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path);
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// Writes `text` (`what` it is: the report, the usage) to standard output and returns the exit status:
// 0, or 1 with the system's reason when it cannot be written in full (a full disk), since an output
// lost is a failed run. A reader that has gone ends kxhost by SIGPIPE before that, as any command.
static int writeOutput(const std::string& text, const char* what)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return 0;
    // Taken before writing to standard error, which may change it.
    const int error = errno;
    std::cerr << "kxhost: cannot write " << what << ": " << std::strerror(error) << '\n';
    return 1;
}

static int writeReport(const std::string& report)
{
    return writeOutput(report, "the report");
}

static int run(int argc, char** argv, const char* defaultModule)
{
    std::string modulePath = defaultModule;
    std::string target;
    int32_t width = 0, height = 0;
    bool sized = false, flat = false, no3D = false, json = false, about = false;
    // After --, every argument is a file name.
    bool options = true;
    // A wrong command line names what was wrong, then shows the usage.
    auto refuse = [defaultModule](const std::string& what) {
        std::cerr << "kxhost: " << what << '\n';
        usage(std::cerr, defaultModule);
        return 2;
    };
    // The run's one file; before --, "about" names the about box instead.
    auto takeFile = [&](const std::string& arg) {
        if (arg.empty())
            return refuse("an empty argument where a file name belongs");
        if (!target.empty())
            return refuse("one file at a time: " + target + " and " + arg + " were both named");
        target = arg;
        about = options && arg == "about";
        return 0;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options) {
            if (const int status = takeFile(arg))
                return status;
            continue;
        }
        const bool takesValue = arg == "--module" || arg == "--size";
        if (takesValue && (i + 1 == argc || argv[i + 1][0] == '\0'))
            return refuse(arg + " needs a value (" + (arg == "--size" ? "WIDTHxHEIGHT" : "PATH") + ")");
        if (arg == "--module") {
            modulePath = argv[++i];
        } else if (arg == "--size") {
            const std::string size = argv[++i];
            if (!parseSize(size, width, height))
                return refuse("--size takes WIDTHxHEIGHT, each a whole number from 1 to " +
                              std::to_string(std::numeric_limits<int32_t>::max()) + ", e.g. 800x600, not " +
                              size);
            sized = true;
        } else if (arg == "--flat") {
            flat = true;
        } else if (arg == "--no-3d") {
            no3D = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--") {
            options = false;
        } else if (arg == "--help" || arg == "-h") {
            std::ostringstream text;
            usage(text, defaultModule);
            return writeOutput(text.str(), "the usage");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return refuse("unknown option " + arg);
        } else if (const int status = takeFile(arg)) {
            return status;
        }
    }
    if (target.empty())
        return refuse("no file named");
    // The flat path hands over one strip of the plug-in's own size, whatever the host proposes.
    if (flat && sized)
        return refuse("--size is not used with --flat: a flat image has the plug-in's own size");
    // --json prints the scene descriptor, which only a host with 3D layers receives.
    if (json && no3D)
        return refuse(
            "--json is not used with --no-3d: a host without 3D layers receives no scene descriptor");
    // The about box imports nothing, so the import's options have nothing to change.
    if (about && (sized || flat || no3D || json))
        return refuse("about takes no option but --module");

    // The host opens the file before it starts the plug-in, as the image editor does.
    std::string error;
    if (!about && !canOpenForReading(target, error)) {
        std::cerr << "kxhost: cannot open " << target << ": " << error << '\n';
        return 1;
    }
    if (!about && !nameReachesThePlugIn(target)) {
        std::cerr << "kxhost: cannot open " << target
                  << ": the name is not valid UTF-8, which the plug-in needs\n";
        return 1;
    }

    Host host;
    if (!host.loadModule(modulePath, error)) {
        std::cerr << "kxhost: cannot load the plug-in: " << error << '\n';
        return 2;
    }
    // Standard output carries the report alone: dialogs and their questions go to standard error,
    // and with --json the JSON is the whole report, so the other lines go to standard error too.
    // The report is written as a whole at the end, where a failure to write it is seen; memory that
    // runs out while it is put together ends the run as anywhere else.
    std::ostringstream out;
    out.exceptions(std::ios::badbit);
    std::ostream& report = json ? static_cast<std::ostream&>(std::cerr) : out;
    bool interactive = isatty(STDIN_FILENO) != 0;
    host.dialogs().setUser([interactive](ModalDialog& dialog) {
        runDialogOnTerminal(dialog, std::cin, std::cerr, interactive);
    });

    if (about) {
        host.showAbout();
        for (const std::string& address : host.browsed)
            report << "Opened in the browser: " << address << '\n';
        return writeReport(out.str());
    }

    HostFormatRecord& record = host.record();
    record.requestedWidth = width;
    record.requestedHeight = height;
    record.flatImageOnly = flat ? 1 : 0;
    host.supports3DLayers = !no3D;

    int16_t result = host.readFile(target);
    if (result != 0) {
        std::cerr << "kxhost: import of " << target << " failed: result " << result << " ("
                  << resultMeaning(result) << ")\n";
        return 1;
    }
    if (host.handedOver() && !host.receivedScene()) {
        const int32_t readResult = host.sceneReadResult();
        std::cerr << "kxhost: the 3D layer of " << target << " cannot be read: result " << readResult << " ("
                  << resultMeaning(readResult) << ")\n";
        return 1;
    }
    report << "Document: " << record.imageWidth32 << " x " << record.imageHeight32 << " pixels\n";
    if (!host.rows.empty())
        report << "Rows handed over: " << host.rows.size() << '\n';
    if (!host.receivedScene()) {
        report << "No 3D layer was handed over.\n";
        return writeReport(out.str());
    }
    if (json) {
        std::string text;
        if (!descriptorToJson(host.receivedScene(), text)) {
            std::cerr << "kxhost: the scene descriptor cannot be shown\n";
            return 1;
        }
        text += '\n';
        return writeReport(text);
    }
    SceneSummary summary;
    summarizeScene(host.receivedScene(), summary);
    printSceneSummary(summary, out);
    return writeReport(out.str());
}

void startCommandLineHost()
{
    // Qt's data for this thread, made by asking for the thread.
    QThread::currentThread();
}

int runCommandLineHost(int argc, char** argv, const char* defaultModule)
{
    try {
        return run(argc, argv, defaultModule);
    } catch (const std::bad_alloc&) {
        std::cerr << "kxhost: memory ran out\n";
        return 2;
    }
}
