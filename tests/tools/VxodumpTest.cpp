// vxodump, run as a user runs it: its command line, and the reason it gives for a file it cannot read.

#include "tests/host/ImportFixtures.h"
#include "tests/support/RunProgram.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

ProgramRun vxodump(const QStringList& arguments, const QString& workingDir = {})
{
    RunOptions options;
    options.workingDir = workingDir;
    // A run that waits for input that never comes fails at once.
    options.deadlineSeconds = 30;
    return runProgram(localPath(VXODUMP_PATH), arguments, options);
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

}  // namespace

// --help prints the usage on standard output; without an argument it goes to standard error, as for
// any command line that cannot be run.
TEST(Vxodump, GivesItsUsage)
{
    const ProgramRun asked = vxodump({"--help"});
    EXPECT_EQ(asked.status, 0) << asked.errors;
    EXPECT_TRUE(startsWith(asked.output, "usage: vxodump [--] FILE.vxo\n")) << asked.output;
    EXPECT_TRUE(contains(asked.output, "\n  --sample ")) << asked.output;
    EXPECT_EQ(asked.errors, "");

    const ProgramRun bare = vxodump({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.output, "");
    EXPECT_TRUE(startsWith(bare.errors, "vxodump: no file named\n")) << bare.errors;
    EXPECT_EQ(bare.errors.substr(bare.errors.find('\n') + 1), asked.output);
}

// Each wrong command line is refused, naming what was wrong, with the usage and exit status 2, before
// any file is read.
TEST(Vxodump, RefusesAWrongCommandLine)
{
    struct Case {
        QStringList arguments;
        std::string says;
    };
    const Case cases[] = {
        {{"a.vxo", "b.vxo"}, "one file at a time: a.vxo and b.vxo were both named"},
        {{"--", "a.vxo", "--help"}, "one file at a time: a.vxo and --help were both named"},
        {{"--frobnicate", "a.vxo"}, "unknown option --frobnicate"},
        {{"-x.vxo"}, "unknown option -x.vxo"},
        {{""}, "an empty argument where a file name belongs"},
        {{"--"}, "no file named"},
        {{"--sample", "a.vxo"}, "--sample reads its own file, not a.vxo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = vxodump(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_TRUE(startsWith(run.errors, "vxodump: " + c.says + "\nusage: vxodump")) << run.errors;
    }
}

// A file that cannot be read is named with the reason: why it cannot be opened, that it is no VXO file,
// or where its reading stopped.
TEST(Vxodump, SaysWhyAFileCannotBeRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto file = [&](const char* name, const std::string& bytes) {
        const std::string path = QDir(folder.path()).filePath(name).toStdString();
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        EXPECT_TRUE(out.good()) << path;
        return path;
    };
    VXOWriter lwo2, eleven, twelve;
    lwo2.form("LWO2").chunk("TAGS").s0("a").end().end();
    eleven.id4("FORM").u4(4).id4("VXO2").cut(1);
    twelve.id4("FORM").u4(4).id4("VXO2");
    auto notVXO = [](const std::string& path) {
        return "vxodump: " + path + " is not a VXO file: it does not start with a FORM of type VXO2\n";
    };
    const std::string missing = QDir(folder.path()).filePath("missing.vxo").toStdString();
    const std::string directory = folder.path().toStdString();
    // Opening a FIFO would wait for a writer.
    const std::string fifo = QDir(folder.path()).filePath("fifo.vxo").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
    const std::string empty = file("empty.vxo", ""), text = file("text.vxo", "hello, world\n"),
                      form = file("lwo2.vxo", lwo2.data()), cut = file("eleven.vxo", eleven.data()),
                      header = file("twelve.vxo", twelve.data());
    const std::pair<std::string, std::string> cases[] = {
        {missing, "vxodump: cannot open " + missing + ": No such file or directory\n"},
        {directory, "vxodump: cannot open " + directory + ": Is a directory\n"},
        {"/dev/null", "vxodump: cannot open /dev/null: not a regular file\n"},
        {fifo, "vxodump: cannot open " + fifo + ": not a regular file\n"},
        {empty, notVXO(empty)},
        {text, notVXO(text)},
        {form, notVXO(form)},
        {cut, notVXO(cut)},
        {header, "vxodump: the reading of " + header +
                     " stopped at byte 12, before its first chunk: the file ends there\n"},
    };
    for (const auto& [path, says] : cases) {
        SCOPED_TRACE(path);
        const ProgramRun run = vxodump({localPath(path)});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, says);
    }
}

// A file that reads is dumped call by call, whatever its name; --sample writes its own.
TEST(Vxodump, DumpsAFileThatReads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(redTriangle().save(QDir(folder.path()).filePath("-dash.vxo").toStdString()));
    const ProgramRun dashed = vxodump({"--", "-dash.vxo"}, folder.path());
    EXPECT_EQ(dashed.status, 0) << dashed.errors;
    EXPECT_TRUE(contains(dashed.output, "addTag \"Red\"\nbeginLayer\naddPoints: 3 points\n"))
        << dashed.output;
    EXPECT_TRUE(contains(dashed.output, "addPolygon: 0 1 2\n")) << dashed.output;
    EXPECT_TRUE(contains(dashed.output, "\nfinish\nloadVXO: true\n")) << dashed.output;
    EXPECT_EQ(dashed.errors, "");

    const ProgramRun sample = vxodump({"--sample"});
    EXPECT_EQ(sample.status, 0) << sample.errors;
    EXPECT_TRUE(startsWith(sample.output, "Wrote a sample object to ")) << sample.output;
    EXPECT_TRUE(contains(sample.output, "addClip 1 STIL \"images/wood.png\"\n")) << sample.output;
    EXPECT_TRUE(contains(sample.output, "\nloadVXO: true\n")) << sample.output;
}
