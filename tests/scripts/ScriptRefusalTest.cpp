// format.sh and fuzz.sh refuse an argument they cannot use: they name it and exit with 2 before they
// touch a file, set anything up or build. Each runs as a copy in a tree of its own (a script's root is
// the folder above its own), so that a refusal gone missing shows at once: format.sh formats the
// tree's source, fuzz.sh goes on to a set-up script that the tree lacks.

#include "tests/scripts/ScriptsTestSupport.h"

#include <QTemporaryDir>

namespace {

// Copies scripts/NAME of the project into the tree; the copy's path, or an empty one on failure.
QString copyScript(const QTemporaryDir& tree, const QString& name)
{
    const QString copy = tree.filePath("scripts/" + name);
    if (!QDir(tree.path()).mkpath("scripts") ||
        !QFile::copy(localPath(PROJECT_SOURCE_DIR) + "/scripts/" + name, copy))
        return {};
    return copy;
}

// The arguments as a shell would show them, for the trace of a case.
std::string shown(const QStringList& arguments)
{
    std::string text;
    for (const QString& argument : arguments)
        text += " '" + argument.toStdString() + "'";
    return text;
}

}  // namespace

TEST(ScriptRefusalTest, FormatTakesNothingOrCheck)
{
    const std::string usage = "usage: bash scripts/format.sh [--check]";
    const QByteArray messy = "int  main( ){return 0;}\n";  // what formatting changes
    struct Case {
        QStringList arguments;
        int status;
        std::string message;
        bool formats;
    };
    const Case cases[] = {
        {{"--help"}, 2, "format: unexpected argument '--help'; " + usage, false},
        {{"--chek"}, 2, "format: unexpected argument '--chek'; " + usage, false},
        {{""}, 2, "format: unexpected argument ''; " + usage, false},
        {{"--check", "--check"}, 2, "format: unexpected argument '--check'; " + usage, false},
        {{"--check", "two words"}, 2, "format: unexpected argument 'two words'; " + usage, false},
        // What it takes: --check lists the file and changes nothing, no argument formats it.
        {{"--check"}, 1, "  messy.cpp", false},
        {{}, 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format.sh" + shown(c.arguments));
        [&] {
            QTemporaryDir tree(temporaryFolder());
            ASSERT_TRUE(tree.isValid());
            const QString script = copyScript(tree, "format.sh");
            ASSERT_FALSE(script.isEmpty());
            const QString source = tree.filePath("messy.cpp");
            ASSERT_TRUE(writeFile(source, messy));

            const ProgramRun run = runProgram("bash", QStringList{script} + c.arguments);
            EXPECT_EQ(run.status, c.status) << run.errors;
            EXPECT_TRUE(contains(run.errors, c.message)) << run.errors;
            EXPECT_EQ(readFile(source) != messy, c.formats);
        }();
    }
}

TEST(ScriptRefusalTest, FuzzTakesATargetAndAWholeNumberOfSeconds)
{
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    const QString script = copyScript(tree, "fuzz.sh");
    ASSERT_FALSE(script.isEmpty());

    const std::string usage = "usage: bash scripts/fuzz.sh {import|obj|scene_descriptor|layer3d} [seconds]";
    const std::string seconds = "fuzz: seconds must be a whole number from 1 to 999999999, not ";
    struct Case {
        QStringList arguments;
        std::string message;
    };
    const Case refused[] = {
        {{"obj", "abc"}, seconds + "'abc'"},
        {{"obj", "0"}, seconds + "'0'"},
        {{"obj", "000"}, seconds + "'000'"},
        {{"obj", "-5"}, seconds + "'-5'"},
        {{"obj", "2.5"}, seconds + "'2.5'"},
        {{"obj", " 5"}, seconds + "' 5'"},
        {{"obj", ""}, seconds + "''"},
        {{"obj", "1234567890"}, seconds + "'1234567890'"},
        {{"nosuch", "5"}, "fuzz: unknown target 'nosuch'"},
        {{"obj import"}, "fuzz: unknown target 'obj import'"},
        {{""}, "fuzz: unknown target ''"},
        {{"obj", "5", "extra"}, "fuzz: unexpected argument 'extra'"},
        {{}, usage},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE("fuzz.sh" + shown(c.arguments));
        const ProgramRun run = runProgram("bash", QStringList{script} + c.arguments);
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_TRUE(contains(run.errors, c.message + "\n")) << run.errors;
        EXPECT_TRUE(contains(run.errors, usage)) << run.errors;
        EXPECT_EQ(run.output, "");
        // Nothing built: the tree holds the script alone.
        EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"scripts"});
    }

    // What it takes goes on to the set-up, which this tree lacks.
    const QStringList accepted[] = {{"obj"}, {"layer3d", "05"}, {"import", "999999999"}};
    for (const QStringList& arguments : accepted) {
        SCOPED_TRACE("fuzz.sh" + shown(arguments));
        const ProgramRun run = runProgram("bash", QStringList{script} + arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, 2);
        EXPECT_TRUE(contains(run.errors, "/scripts/setup.sh: No such file or directory")) << run.errors;
        EXPECT_FALSE(contains(run.errors, "fuzz:")) << run.errors;
    }
}
