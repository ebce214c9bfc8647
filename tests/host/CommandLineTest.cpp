// The command-line host, run as a user runs it (no terminal on its input).

#include "tests/host/CommandLine.h"
#include "tests/host/ImportFixtures.h"

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

TEST(CommandLineHost, AboutShowsTheAboutBox)
{
    ProgramRun run = kxhost({"about"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "[Veltrix Object Importer]")) << run.output;
    EXPECT_TRUE(contains(run.output, "Veltrix Object Loader")) << run.output;
    // Both address buttons are offered by number.
    EXPECT_TRUE(contains(run.output, "[1008] www.")) << run.output;
    EXPECT_TRUE(contains(run.output, "[2] www.")) << run.output;
    // The copyright sign of the 8-bit dialog text reaches the terminal as UTF-8.
    EXPECT_TRUE(contains(run.output, "Copyright \xC2\xA9")) << run.output;
}

// Each wrong command line is refused before any file is opened, naming what was wrong.
TEST(CommandLineHost, WrongUseIsRefusedWithItsUsage)
{
    struct Case {
        Arguments arguments;
        std::string says;
    };
    const std::string sizeRule = "--size takes WIDTHxHEIGHT, each a whole number from 1 to 2147483647";
    const Case cases[] = {
        {{}, "no file named"},
        {{""}, "an empty argument where a file name belongs"},
        {{"--size", "0x5", "a.vxo"}, sizeRule + ", e.g. 800x600, not 0x5"},
        {{"--size", "800", "a.vxo"}, "not 800\n"},
        {{"--size", "4294967396x100", "a.vxo"}, "not 4294967396x100\n"},
        {{"--size", "100x2147483648", "a.vxo"}, "not 100x2147483648\n"},
        {{"--size", "-5x5", "a.vxo"}, "not -5x5\n"},
        {{"--size", "+5x5", "a.vxo"}, "not +5x5\n"},
        {{"--size", " 5x5", "a.vxo"}, "not  5x5\n"},
        {{"--size", "5x5x", "a.vxo"}, "not 5x5x\n"},
        {{"--size", "5x", "a.vxo"}, "not 5x\n"},
        {{"--size", "0x10x10", "a.vxo"}, "not 0x10x10\n"},
        {{"a.vxo", "--size"}, "--size needs a value (WIDTHxHEIGHT)"},
        {{"--size", "", "a.vxo"}, "--size needs a value (WIDTHxHEIGHT)"},
        {{"a.vxo", "--module"}, "--module needs a value (PATH)"},
        {{"--frobnicate", "a.vxo"}, "unknown option --frobnicate"},
        {{"a.vxo", "b.vxo"}, "one file at a time: a.vxo and b.vxo were both named"},
        {{"--flat", "--size", "100x100", SAMPLE_PATH}, "--size is not used with --flat"},
        {{"--size", "100x100", "--flat", SAMPLE_PATH}, "--size is not used with --flat"},
        {{"--json", "--no-3d", SAMPLE_PATH}, "--json is not used with --no-3d: a host without 3D layers"},
        {{"--no-3d", SAMPLE_PATH, "--json"}, "--json is not used with --no-3d"},
        {{"--size", "100x100", "about"}, "about takes no option but --module"},
        {{"about", "--flat"}, "about takes no option but --module"},
        {{"--no-3d", "about"}, "about takes no option but --module"},
        {{"--json", "about"}, "about takes no option but --module"},
        {{"--"}, "no file named"},
        {{"--size", "5x5", "--"}, "no file named"},
        {{"--", ""}, "an empty argument where a file name belongs"},
        {{"--", "a.vxo", "--flat"}, "one file at a time: a.vxo and --flat were both named"},
        {{"a.vxo", "--", "--"}, "one file at a time: a.vxo and -- were both named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        ProgramRun run = kxhost(c.arguments, true);
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_TRUE(run.output.empty()) << run.output;
        EXPECT_EQ(run.errors.rfind("kxhost: ", 0), 0u) << run.errors;
        EXPECT_TRUE(contains(run.errors, c.says)) << run.errors;
        EXPECT_TRUE(contains(run.errors, "usage: kxhost")) << run.errors;
        EXPECT_FALSE(contains(run.errors, "cannot open")) << run.errors;
    }
}

// After --, every argument is the file's name: one that starts with - imports, and an option or
// "about" there is a file that is looked for as such.
TEST(CommandLineHost, DoubleDashEndsTheOptions)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(redTriangle().save(folder.filePath("-dash.vxo").toStdString()));
    RunOptions options;
    options.merged = true;
    options.workingDir = folder.path();
    const ProgramRun imported =
        runProgram(KXHOST_PATH, withModule({"--size", "5x5", "--", "-dash.vxo"}), options);
    EXPECT_EQ(imported.status, 0) << imported.output;
    EXPECT_TRUE(contains(imported.output, "Document: 5 x 5 pixels")) << imported.output;
    EXPECT_TRUE(contains(imported.output, "Scene: 1 meshes")) << imported.output;
    for (const char* name : {"--json", "--help", "-", "--", "about"}) {
        SCOPED_TRACE(name);
        const ProgramRun run = runProgram(KXHOST_PATH, withModule({"--", name}), options);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, std::string("kxhost: cannot open ") + name + ": No such file or directory\n");
    }
    // The usage tells of it.
    const ProgramRun usage = kxhost({"--help"});
    EXPECT_EQ(usage.status, 0) << usage.output;
    EXPECT_TRUE(contains(usage.output, "usage: kxhost [options] [--] FILE.vxo\n")) << usage.output;
    EXPECT_TRUE(contains(usage.output, "\n  --             end of the options")) << usage.output;
}

// The largest sizes the host's fields hold are taken: the module, not kxhost, finds the document
// too wide.
TEST(CommandLineHost, SizesUpToTheLargestAreTaken)
{
    for (const char* size : {"2147483647x1", "1x2147483647"}) {
        SCOPED_TRACE(size);
        ProgramRun run = kxhost({"--size", size, SAMPLE_PATH});
        EXPECT_NE(run.status, 2) << run.output;
        EXPECT_FALSE(contains(run.output, "usage")) << run.output;
    }
    ProgramRun run = kxhost({"--size", "1x1", SAMPLE_PATH});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Document: 1 x 1 pixels")) << run.output;
}

TEST(CommandLineHost, AModuleThatCannotBeLoadedIsReported)
{
    ProgramRun run = kxhost({"--module", "/nonexistent/vxo.k7x", "about"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(contains(run.output, "cannot load the plug-in")) << run.output;
}

namespace {

// A folder of kxhost and its module copied elsewhere, removed at the end of the test. Its name is
// taken as bytes, whether or not they are text.
class CopiedBuild {
public:
    // In `parent`, a folder name ending in '/'.
    explicit CopiedBuild(const std::string& name, const std::string& parent = testing::TempDir())
        : folder_(parent + name + " " + std::to_string(getpid()))
    {
        std::filesystem::create_directories(folder_);
    }
    ~CopiedBuild()
    {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    const std::string& folder() const { return folder_; }

    // Copies `file` to `to` (relative to the folder), with its permissions; returns the new path.
    std::string copy(const std::string& file, const std::string& to) const
    {
        const std::filesystem::path target = folder_ + "/" + to;
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        EXPECT_TRUE(std::filesystem::copy_file(file, target, error))
            << file << " to " << to << ": " << error.message();
        return target.string();
    }

private:
    std::string folder_;
};

// `path` relative to the build tree, as a moved tree keeps it.
std::string inBuildTree(const char* path)
{
    return QDir(localPath(BUILD_DIR)).relativeFilePath(localPath(path)).toStdString();
}

}  // namespace

// kxhost finds its module from where it is, so a build copied or moved to a folder whose name holds
// a space and letters beyond ASCII, in UTF-8 or not, runs as it did; a bare module name is a file in the
// current folder.
TEST(CommandLineHost, RunsFromAnyFolderWithItsOwnModule)
{
    CopiedBuild copies("kxhost copied \xC3\xA9t\xC3\xA9");
    const std::string beside = copies.copy(KXHOST_PATH, "beside/kxhost");
    const std::string besideModule = copies.copy(VXO_MODULE_PATH, "beside/vxo.k7x");
    const std::string moved = copies.copy(KXHOST_PATH, "moved tree/" + inBuildTree(KXHOST_PATH));
    const std::string movedModule =
        copies.copy(VXO_MODULE_PATH, "moved tree/" + inBuildTree(VXO_MODULE_PATH));
    CopiedBuild latin1("kxhost copied \xE9t\xE9");
    ASSERT_FALSE(isText(latin1.folder()));
    const std::string movedLatin1 = latin1.copy(KXHOST_PATH, "moved tree/" + inBuildTree(KXHOST_PATH));
    const std::string movedLatin1Module =
        latin1.copy(VXO_MODULE_PATH, "moved tree/" + inBuildTree(VXO_MODULE_PATH));
    const std::string sample = copies.copy(SAMPLE_PATH, "objects \xCE\xA9/sample.vxo");
    struct Case {
        const char* what;
        std::string program;
        Arguments arguments;
        std::string module;  // the module the usage names as the default
        std::string workingDir;
    };
    const Case cases[] = {
        {"the module beside kxhost", beside, {}, besideModule, ""},
        {"the module where the build tree puts it", moved, {}, movedModule, ""},
        {"the module where the build tree puts it, in a folder named in Latin-1",
         movedLatin1,
         {},
         movedLatin1Module,
         ""},
        {"a bare module name, in the current folder",
         moved,
         {"--module", "vxo.k7x"},
         movedModule,
         copies.folder() + "/beside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.merged = true;
        options.workingDir = localPath(c.workingDir);
        const ProgramRun usage = runProgram(c.program, {"--help"}, options);
        EXPECT_TRUE(contains(usage.output, "(default " + c.module + ")")) << usage.output;
        Arguments arguments = c.arguments;
        arguments.insert(arguments.end(), {"--size", "8x8", sample});
        const ProgramRun run = runProgram(c.program, arguments, options);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(contains(run.output, "Scene: 2 meshes")) << run.output;
    }
    // Without a file of that name in the current folder, a bare name is not looked for elsewhere.
    RunOptions options;
    options.merged = true;
    options.workingDir = localPath(copies.folder());
    const ProgramRun run = runProgram(beside, {"--module", "vxo.k7x", "about"}, options);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(contains(run.output, "cannot load the plug-in: ./vxo.k7x")) << run.output;
}

namespace {

// A program writing to a FIFO, waiting in open() for a reader to come. Whether one came is known once
// its wait is ended by a signal: open() then fails with EINTR when no reader came, and has returned the
// FIFO when one did, even if that reader has gone since.
class WaitingWriter {
public:
    explicit WaitingWriter(const std::string& fifo)
    {
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // Without SA_RESTART, so that the signal ends the wait in open().
            struct sigaction wake {};
            wake.sa_handler = [](int) {};
            sigaction(SIGUSR1, &wake, nullptr);
            close(ready[0]);
            close(ready[1]);
            const int file = open(fifo.c_str(), O_WRONLY);
            _exit(file >= 0 ? kReaderCame : errno == EINTR ? kNoReader : kFailed);
        }
        if (pid_ < 0)
            ADD_FAILURE() << "fork: " << std::strerror(errno);
        close(ready[1]);
        char byte;
        // The end of the pipe: the writer is about to open the FIFO.
        EXPECT_EQ(read(ready[0], &byte, 1), 0);
        close(ready[0]);
        // From then on it sleeps nowhere but in open().
        for (int tries = 0; owned() && !asleep(); ++tries) {
            if (tries == 1000) {
                ADD_FAILURE() << "the writer does not wait on the FIFO";
                break;
            }
            usleep(10000);
        }
    }
    ~WaitingWriter()
    {
        if (owned()) {
            kill(pid_, SIGKILL);
            reap();
        }
    }

    // Ends the writer; true when no reader ever opened the FIFO.
    bool noReaderCame()
    {
        if (!owned())
            return false;
        EXPECT_EQ(kill(pid_, SIGUSR1), 0) << std::strerror(errno);
        const int status = reap();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != kFailed) << status;
        return WIFEXITED(status) && WEXITSTATUS(status) == kNoReader;
    }

private:
    static constexpr int kNoReader = 0, kReaderCame = 3, kFailed = 4;

    // Whether the writer is this test's child, started and not yet waited for: the only process it
    // signals.
    bool owned() const { return pid_ > 1; }

    // Waits for the writer to end and forgets its id, which is free for another process from then on;
    // returns its wait status, or -1 when it cannot be had.
    int reap()
    {
        int status = 0;
        pid_t waited;
        do
            waited = waitpid(pid_, &status, 0);
        while (waited < 0 && errno == EINTR);
        EXPECT_EQ(waited, pid_) << std::strerror(errno);
        pid_ = -1;
        return waited > 0 ? status : -1;
    }

    // Its state in /proc/PID/stat, which follows the name in brackets, says it sleeps.
    bool asleep() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t name = line.rfind(')');
        return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
    }

    pid_t pid_ = -1;
};

}  // namespace

namespace {

// Whether the user nobody can reach what `folder` holds: it and every folder on its path can be
// searched by others.
bool openToOthers(const std::string& folder)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical(folder, error);
    for (; !error; path = path.parent_path()) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !(info.st_mode & S_IXOTH))
            return false;
        if (path == path.root_path())
            return true;
    }
    return false;
}

// A folder of the test's own, which others may enter, removed with all it holds at the end of the
// test. It lies in the test's temporary folder (TMPDIR's), unless the user nobody is to reach what it
// holds and cannot reach that folder, as in a checkout under /root: then in the system's temporary
// folder, where an interrupted run leaves it.
class OwnFolder {
public:
    explicit OwnFolder(bool forNobody)
    {
        const bool own = !forNobody || openToOthers(testing::TempDir());
        std::string name =
            (own ? testing::TempDir() : std::string(P_tmpdir) + "/") + "kxhost open \xC3\xA9t\xC3\xA9 XXXXXX";
        if (mkdtemp(name.data()) && chmod(name.c_str(), 0755) == 0)
            path_ = name;
        else
            ADD_FAILURE() << "cannot make a folder " << name << ": " << std::strerror(errno);
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    ~OwnFolder()
    {
        std::error_code error;
        if (!path_.empty())
            std::filesystem::remove_all(path_, error);
    }

    bool made() const { return !path_.empty(); }
    // The path of `name` in the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace

// A file the host cannot open for reading is refused with the system's reason before the plug-in
// starts, so before any prompt, and so is anything but a regular file, without being opened: a FIFO
// would keep kxhost waiting for a writer, or wake a writer waiting on it, /dev/zero would be read
// without end. So is a name the plug-in cannot be handed, one that is not UTF-8. Root reads a file
// without permissions, so root tries that one as the user nobody, with a copy of kxhost and its module
// that nobody can reach wherever the build is. The files, and that copy, lie in a folder of the test's
// own that nobody can reach (OwnFolder).
TEST(CommandLineHost, AFileThatCannotBeOpenedIsRefusedBeforeThePrompt)
{
    const OwnFolder files(geteuid() == 0);
    ASSERT_TRUE(files.made());
    const std::string unreadable = files / "unreadable.vxo";
    ASSERT_TRUE(redTriangle().save(unreadable));
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    const std::string folder = files / "folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string fifo = files / "fifo.vxo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string socketPath = files / "socket.vxo";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    // A copy of the sample that would import, but for its name in Latin-1.
    const std::string latin1 = files / "\xE9t\xE9.vxo";
    ASSERT_FALSE(isText(latin1));
    {
        std::ifstream from(SAMPLE_PATH, std::ios::binary);
        std::ofstream to(latin1, std::ios::binary);
        to << from.rdbuf();
        ASSERT_TRUE(from && to);
    }
    CopiedBuild copies("kxhost for nobody", files / "");
    ASSERT_EQ(chmod(copies.folder().c_str(), 0755), 0);
    const std::string copy = copies.copy(KXHOST_PATH, "kxhost");
    copies.copy(VXO_MODULE_PATH, "vxo.k7x");
    // A run that waits or reads without end fails the test at once instead of hanging it or filling
    // the machine's memory.
    RunOptions options;
    options.merged = true;
    options.memoryLimitMB = 4096;
    options.deadlineSeconds = 10;
    // As the user the file is closed to: nobody for root, else the user running the tests.
    auto asUser = [&](const Arguments& arguments) {
        if (geteuid() != 0)
            return runProgram(KXHOST_PATH, withModule(arguments), options);
        // Tied to the test as runProgram tied setpriv: a change of user clears that.
        Arguments launched{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "--pdeathsig=keep", copy};
        launched.insert(launched.end(), arguments.begin(), arguments.end());
        return runProgram("setpriv", launched, options);
    };
    struct Case {
        std::string path;
        const char* reason;
        bool closedToUser;
        bool writerWaits;  // a writer waits on the FIFO, and goes on waiting
    };
    const Case cases[] = {
        {files / "missing.vxo", "No such file or directory", false, false},
        {folder, "Is a directory", false, false},
        {unreadable, "Permission denied", true, false},
        {fifo, "not a regular file", false, false},
        {fifo, "not a regular file", false, true},
        {socketPath, "not a regular file", false, false},
        {"/dev/zero", "not a regular file", false, false},
        {"/dev/null", "not a regular file", false, false},
        {latin1, "the name is not valid UTF-8, which the plug-in needs", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.writerWaits ? " with a writer waiting" : ""));
        std::optional<WaitingWriter> writer;
        if (c.writerWaits)
            writer.emplace(c.path);
        ProgramRun run =
            c.closedToUser ? asUser({c.path}) : runProgram(KXHOST_PATH, withModule({c.path}), options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "kxhost: cannot open " + c.path + ": " + c.reason + "\n");
        if (writer) {
            EXPECT_TRUE(writer->noReaderCame()) << "kxhost opened the FIFO";
        }
    }
    // Readable, the same file imports for the same user.
    ASSERT_EQ(chmod(unreadable.c_str(), 0644), 0);
    ProgramRun run = asUser({"--size", "8x8", unreadable});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Scene: 1 meshes")) << run.output;
    close(listening);
}

// A report that cannot be written is a failed run with the system's reason, whichever report it is:
// the scene's summary, the JSON, the document of a host without 3D layers, the addresses the about
// box opened, or the usage asked for.
TEST(CommandLineHost, AReportThatCannotBeWrittenFails)
{
    struct Case {
        const char* what;
        Arguments arguments;
        std::string typed;  // on a terminal, when not empty
        std::string output = "the report";
    };
    const Case cases[] = {
        {"the summary", {"--size", "8x8", SAMPLE_PATH}, ""},
        // More than standard output's buffer holds, so writing fails part of the way through.
        {"the JSON", {"--json", "--size", "8x8", SAMPLE_PATH}, ""},
        {"no 3D layer", {"--no-3d", "--size", "8x8", SAMPLE_PATH}, ""},
        {"the about box", {"about"}, "1008\n\n"},
        {"the usage asked for", {"--help"}, "", "the usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string says = "kxhost: cannot write " + c.output + ": No space left on device\n";
        RunOptions options;
        options.outputFile = "/dev/full";
        ProgramRun run = c.typed.empty() ? runProgram(KXHOST_PATH, withModule(c.arguments), options)
                                         : kxhostOnTerminal(c.arguments, c.typed, options);
        EXPECT_EQ(run.status, 1) << run.errors;
        // The last line, after whatever the report's other lines and the dialogs left on standard error.
        EXPECT_EQ(run.errors.size() >= says.size() ? run.errors.substr(run.errors.size() - says.size()) : "",
                  says)
            << run.errors;
    }
}

// A reader that has gone, as `kxhost ... | head -1` leaves it, ends kxhost by SIGPIPE as it ends any
// command, with no line of its own.
TEST(CommandLineHost, AReaderThatHasGoneEndsKxhostBySigpipe)
{
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    close(ends[0]);
    RunOptions options;
    // The pipe's write end opened again for standard output.
    options.outputFile = QString("/proc/self/fd/%1").arg(ends[1]);
    for (const Arguments& arguments : {Arguments{"--size", "8x8", SAMPLE_PATH}, Arguments{"--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        ProgramRun run = runProgram(KXHOST_PATH, withModule(arguments), options);
        EXPECT_EQ(run.status, -1);
        EXPECT_EQ(run.signal, SIGPIPE);
        EXPECT_FALSE(contains(run.errors, "kxhost:")) << run.errors;
    }
    close(ends[1]);
}

TEST(CommandLineHost, JsonOutputIsTheJsonAlone)
{
    // Without --size the size prompt runs; with --flat rows are handed over too. Neither may
    // leave a line on standard output.
    for (const Arguments& options :
         {Arguments{"--json"}, {"--json", "--flat"}, {"--size", "64x32", "--json"}}) {
        SCOPED_TRACE(::testing::PrintToString(options));
        Arguments arguments = options;
        arguments.push_back(SAMPLE_PATH);
        ProgramRun run = kxhost(arguments, true);
        EXPECT_EQ(run.status, 0);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.output), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                         << run.output;
        EXPECT_TRUE(document.isObject()) << run.output;
    }
    // The prompt's texts still reach the user.
    ProgramRun run = kxhost({"--json", SAMPLE_PATH});
    EXPECT_TRUE(contains(run.output, "[VXO Import]")) << run.output;
}

TEST(CommandLineHost, ADocumentTooWideForItsRowStepFailsWithTheModulesResult)
{
    ProgramRun run = kxhost({"--size", "600000000x10", SAMPLE_PATH});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(contains(run.output, "result -108")) << run.output;
    EXPECT_FALSE(contains(run.output, "runtime error")) << run.output;
}

// Standard output holds the report alone, whoever answers the size prompt: the report of the size
// taken, as a run that proposes that size without a prompt prints it.
TEST(CommandLineHost, ThePromptStaysOffTheReport)
{
    struct Case {
        const char* what;
        bool onTerminal;
        std::string typed;
        std::string size;  // the one the plug-in proposes (1024 x 1024) unless typed
    };
    const Case cases[] = {
        {"no one to answer: the values shown are taken", false, "", "1024x1024"},
        {"sizes typed on a terminal", true, "40\n30\n", "40x30"},
        {"empty lines keep the values shown", true, "\n\n", "1024x1024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run =
            c.onTerminal ? kxhostOnTerminal({SAMPLE_PATH}, c.typed) : kxhost({SAMPLE_PATH}, true);
        EXPECT_EQ(run.status, 0) << run.errors;
        const ProgramRun proposed = kxhost({"--size", c.size, SAMPLE_PATH}, true);
        EXPECT_EQ(proposed.status, 0);
        if (proposed.status != 0)
            continue;
        EXPECT_TRUE(contains(proposed.output, "Scene: 2 meshes")) << proposed.output;
        EXPECT_EQ(run.output, proposed.output);
        EXPECT_TRUE(contains(run.errors, "[VXO Import]")) << run.errors;
        if (c.onTerminal) {
            EXPECT_TRUE(contains(run.errors, "Width [1024]: ")) << run.errors;
        }
    }
}

// The about box asks on standard error too; the addresses it opened are its report.
TEST(CommandLineHost, TheAboutBoxAsksApartFromWhatItOpened)
{
    ProgramRun run = kxhostOnTerminal({"about"}, "1008\n\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(contains(run.errors, "[1008] www.")) << run.errors;
    EXPECT_TRUE(contains(run.errors, "Button number to press")) << run.errors;
    EXPECT_EQ(run.output.rfind("Opened in the browser: http://www.", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}

// Only the numbers of its address buttons press anything; other answers are refused by name and the
// box goes on asking.
TEST(CommandLineHost, TheAboutBoxRefusesWhatIsNoButtonOfIt)
{
    ProgramRun run = kxhostOnTerminal({"about"}, "7\n1008x\nabc\n-1\n99999999999\n1008\n\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    for (const char* answer : {"7", "1008x", "abc", "-1", "99999999999"})
        EXPECT_TRUE(contains(run.errors, std::string("No such button: ") + answer + "\n")) << answer << "\n"
                                                                                           << run.errors;
    EXPECT_EQ(run.output.rfind("Opened in the browser: http://www.", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}
