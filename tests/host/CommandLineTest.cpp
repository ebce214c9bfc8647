// The command-line host, run as a user runs it (no terminal on its input).

#include "tests/host/CommandLine.h"
#include "tests/host/ImportFixtures.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <sys/stat.h>

TEST(CommandLineHost, AboutShowsTheAboutBox)
{
    ProgramRun run = kxhost("about");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "[Veltrix Object Importer]")) << run.output;
    EXPECT_TRUE(contains(run.output, "Veltrix Object Loader")) << run.output;
    // Both address buttons are offered by number.
    EXPECT_TRUE(contains(run.output, "[1008] www.")) << run.output;
    EXPECT_TRUE(contains(run.output, "[2] www.")) << run.output;
    // The copyright sign of the 8-bit dialog text reaches the terminal as UTF-8.
    EXPECT_TRUE(contains(run.output, "Copyright \xC2\xA9")) << run.output;
}

TEST(CommandLineHost, WrongUseIsRefusedWithItsUsage)
{
    const char* const wrong[] = {"", "--size 0x5 a.vxo", "--size 800 a.vxo", "--frobnicate a.vxo",
                                 "a.vxo b.vxo"};
    for (const char* arguments : wrong) {
        SCOPED_TRACE(arguments);
        ProgramRun run = kxhost(arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_TRUE(contains(run.output, "kxhost")) << run.output;
    }
}

TEST(CommandLineHost, AModuleThatCannotBeLoadedIsReported)
{
    ProgramRun run = kxhost("--module /nonexistent/vxo.k7x about");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(contains(run.output, "cannot load the plug-in")) << run.output;
}

// A file the host cannot open for reading is refused with the system's reason before the plug-in
// starts, so before any prompt. Root reads a file without permissions, so root tries that one as the
// user nobody.
TEST(CommandLineHost, AFileThatCannotBeOpenedIsRefusedBeforeThePrompt)
{
    const std::string base = testing::TempDir() + "kxhost_open_" + std::to_string(getpid());
    const std::string unreadable = base + "_unreadable.vxo";
    ASSERT_TRUE(redTriangle().save(unreadable));
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    const std::string folder = base + "_folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string asUser = geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups" : "";
    struct Case {
        std::string path;
        const char* reason;
        std::string launcher;
    };
    const Case cases[] = {
        {base + "_missing.vxo", "No such file or directory", ""},
        {folder, "Is a directory", ""},
        {unreadable, "Permission denied", asUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ProgramRun run = kxhost(c.path, false, c.launcher);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "kxhost: cannot open " + c.path + ": " + c.reason + "\n");
    }
    // Readable, the same file imports for the same user.
    ASSERT_EQ(chmod(unreadable.c_str(), 0644), 0);
    ProgramRun run = kxhost("--size 8x8 " + unreadable, false, asUser);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Scene: 1 meshes")) << run.output;
    std::remove(unreadable.c_str());
    rmdir(folder.c_str());
}

TEST(CommandLineHost, JsonOutputIsTheJsonAlone)
{
    // Without --size the size prompt runs; with --flat rows are handed over too. Neither may
    // leave a line on standard output.
    for (const std::string options : {"--json", "--json --flat", "--size 64x32 --json"}) {
        SCOPED_TRACE(options);
        ProgramRun run = kxhost(options + " " + SAMPLE_PATH, true);
        EXPECT_EQ(run.status, 0);
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.output), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                         << run.output;
        EXPECT_TRUE(document.isObject()) << run.output;
    }
    // The prompt's texts still reach the user.
    ProgramRun run = kxhost(std::string("--json ") + SAMPLE_PATH);
    EXPECT_TRUE(contains(run.output, "[VXO Import]")) << run.output;
}

TEST(CommandLineHost, ADocumentTooWideForItsRowStepFailsWithTheModulesResult)
{
    ProgramRun run = kxhost(std::string("--size 600000000x10 ") + SAMPLE_PATH);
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
        ProgramRun run = kxhostApart(SAMPLE_PATH, c.onTerminal, c.typed);
        EXPECT_EQ(run.status, 0) << run.errors;
        const ProgramRun proposed = kxhost("--size " + c.size + " " + SAMPLE_PATH, true);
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
    ProgramRun run = kxhostApart("about", true, "1008\n\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_TRUE(contains(run.errors, "[1008] www.")) << run.errors;
    EXPECT_TRUE(contains(run.errors, "Button number to press")) << run.errors;
    EXPECT_EQ(run.output.rfind("Opened in the browser: http://www.", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}
