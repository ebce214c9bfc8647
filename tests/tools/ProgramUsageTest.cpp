// Every program the project builds explains itself and refuses what it does not take: --help and -h
// print its usage on standard output and exit with 0; an unknown option or an argument too many is
// named on standard error with the usage, exit status 2. In every case it writes nothing.

#include "tests/support/RunProgram.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

namespace {

struct Program {
    const char* name;
    const char* path;
    std::string bogusSays;  // its refusal of the option --bogus, after "NAME: "
    // Arguments with one too many, where the program takes a fixed number: its usual ones and then one
    // more. Each names a folder of the run's working folder, which a program gone on would write into.
    QStringList tooMany;
    std::string tooManySays;  // the start of its refusal, after "NAME: "
};

const Program programs[] = {
    {"kxhost",
     KXHOST_PATH,
     "unknown option --bogus",
     {"a", "b"},
     "one file at a time: a and b were both named"},
    {"vxodump",
     VXODUMP_PATH,
     "unknown option --bogus",
     {"a", "b"},
     "one file at a time: a and b were both named"},
    {"make_sample",
     MAKE_SAMPLE_PATH,
     "unknown option --bogus",
     {"a", "b"},
     "one folder at a time: a and b were both named"},
    {"make_bench_inputs",
     MAKE_BENCH_INPUTS_PATH,
     "unknown option --bogus",
     {"--missing", "a", "b"},
     "no input is named 'b'"},
    {"bench_run",
     BENCH_RUN_PATH,
     "unexpected argument '--bogus'",
     {"--check", "a"},
     "unexpected argument 'a'"},
};

// What is in the working folder after a run: its two empty folders "a" and "b", unless the program
// wrote something.
QStringList everythingIn(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

}  // namespace

TEST(ProgramUsage, HelpIsAnsweredAndWrongArgumentsAreRefused)
{
    enum class Answer { Usage, Refusal };
    struct Case {
        QStringList arguments;
        Answer answer;
        std::string says;  // for a refusal, its first line after "NAME: "
    };
    for (const Program& program : programs) {
        const std::string name = program.name;
        const Case cases[] = {
            {{"--help"}, Answer::Usage, ""},
            {{"-h"}, Answer::Usage, ""},
            // Help is given as soon as it is read: what follows is not looked at.
            {{"-h", "--bogus"}, Answer::Usage, ""},
            {{"--bogus"}, Answer::Refusal, program.bogusSays},
            {program.tooMany, Answer::Refusal, program.tooManySays},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + c.arguments.join(' ').toStdString());
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            ASSERT_TRUE(QDir(folder.path()).mkpath("a"));
            ASSERT_TRUE(QDir(folder.path()).mkpath("b"));
            RunOptions options;
            options.workingDir = folder.path();
            options.deadlineSeconds = 30;
            const ProgramRun run = runProgram(localPath(program.path), c.arguments, options);
            const std::string usage = "usage: " + name + " ";
            if (c.answer == Answer::Usage) {
                EXPECT_EQ(run.status, 0) << run.errors;
                EXPECT_EQ(run.output.rfind(usage, 0), 0u) << run.output;
                EXPECT_TRUE(contains(run.output, "-h, --help")) << run.output;
                EXPECT_EQ(run.errors, "");
            } else {
                EXPECT_EQ(run.status, 2) << run.errors;
                EXPECT_EQ(run.output, "");
                EXPECT_EQ(run.errors.rfind(name + ": " + c.says + "\n", 0), 0u) << run.errors;
                EXPECT_TRUE(contains(run.errors, "\n" + usage)) << run.errors;
            }
            EXPECT_EQ(everythingIn(folder.path()), (QStringList{"a", "b"}));
        }
    }
}

// make_sample names the folder it cannot write into and the system's reason.
TEST(ProgramUsage, MakeSampleSaysWhyItCannotWrite)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        QString into;
        std::string reason;
    } cases[] = {
        {folder.filePath("no such folder"), std::strerror(ENOENT)},
        {folder.filePath("a file"), std::strerror(ENOTDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.into.toStdString());
        const ProgramRun run = runProgram(localPath(MAKE_SAMPLE_PATH), {c.into});
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.errors,
                  "make_sample: cannot write into " + c.into.toStdString() + ": " + c.reason + "\n");
    }
}
