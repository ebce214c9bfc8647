// The benchmark's inputs as a user meets them: bench.sh --help lists every input the runner knows
// without building anything, a name that matches none is refused with the names it could have been,
// an inputs' folder that does not exist is refused, an input that the import turns down meets its
// target when it is turned down, a program that did not start shows no figures, the module part
// says why it failed, the floor counts the records it holds as the scene holds them, and the floor
// and the module part answer --help and refuse what they cannot use.

#include "bench/BenchTargets.h"
#include "tests/scripts/ScriptsTestSupport.h"
#include "vxowriter/VXOWriter.h"

#include <QTemporaryDir>

#include <regex>
#include <sstream>

namespace {

// The runner's own arguments: the programs, kxhost and the module part as built unless given, and the
// inputs' folder.
QStringList runnerArguments(const QString& inputs, const QString& kxhost = localPath(KXHOST_PATH),
                            const QString& modulePart = localPath(MODULE_PART_PATH))
{
    return {
        "--floor", localPath(READ_FLOOR_PATH), "--kxhost", kxhost, "--module-part", modulePart, "--inputs",
        inputs};
}

ProgramRun runRunner(const QStringList& arguments)
{
    RunOptions options;
    options.deadlineSeconds = 60;
    return runProgram(localPath(BENCH_RUN_PATH), arguments, options);
}

std::vector<std::string> namesOf(const std::vector<BenchInput>& inputs)
{
    std::vector<std::string> names;
    for (const BenchInput& input : inputs)
        names.push_back(input.file);
    return names;
}

// The floor's account of what it held: "P points, F polygons, C corners, M materials, L layers; ...".
std::string heldCounts(const std::string& output)
{
    return output.substr(0, output.find(';'));
}

// A layer of three faces without corners, which the import turns down.
std::string emptyFaces()
{
    VXOWriter w;
    w.form();
    w.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("Layer").end();
    w.chunk("PNTS").f4(0).f4(0).f4(0).end();
    w.chunk("POLS").id4("FACE").u2(0).u2(0).u2(0).end();
    w.end();
    return w.data();
}

}  // namespace

TEST(BenchInputsTest, HelpListsEveryInputWithoutBuildingAnything)
{
    // bench.sh, what it sources and the list of inputs alone: a script that went past its help would
    // look for the set-up script, which this tree lacks, and fail.
    QTemporaryDir tree(temporaryFolder());
    ASSERT_TRUE(tree.isValid());
    ASSERT_FALSE(copyScript(tree, "bench.sh").isEmpty());

    const std::vector<std::string> known = namesOf(benchInputs());
    ASSERT_FALSE(known.empty());
    for (const QStringList& arguments :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"--runs", "3", "--help", "cone-40k.vxo"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = runProgram("bash", QStringList{tree.filePath("scripts/bench.sh")} + arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.output.rfind("usage: bash scripts/bench.sh ", 0), 0u) << run.output;
        // One line per input, in the table's order, its name then what it loads.
        std::vector<std::string> listed;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream words(line);
            std::string name, what;
            if (line.rfind("  ", 0) == 0 && words >> name >> what && name.find('.') != std::string::npos)
                listed.push_back(name);
        }
        EXPECT_EQ(listed, known) << run.output;
        for (const BenchInput& input : benchInputs())
            EXPECT_TRUE(contains(run.output, input.description)) << input.file;
        EXPECT_EQ(QDir(tree.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  (QStringList{"bench", "scripts"}));
    }

    // The runner takes every name the help lists; the input writer writes each of them.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    QStringList names;
    for (const std::string& name : known)
        names << QString::fromStdString(name);
    const ProgramRun checked =
        runRunner(QStringList{"--check"} + runnerArguments(inputs.path()) + QStringList{"--"} + names);
    EXPECT_EQ(checked.status, 0) << checked.errors;
    const ProgramRun writer =
        runProgram(localPath(MAKE_BENCH_INPUTS_PATH), {inputs.path(), "no-such-input.vxo", "cone-40k.vxo"});
    EXPECT_EQ(writer.status, 2);
    EXPECT_EQ(writer.errors.rfind("make_bench_inputs: no input is named 'no-such-input.vxo'\nusage: "
                                  "make_bench_inputs ",
                                  0),
              0u)
        << writer.errors;
    EXPECT_EQ(QDir(inputs.path()).entryList(QDir::Files), QStringList{});
}

TEST(BenchInputsTest, ANameThatMatchesNoInputIsRefusedWithTheNamesItCouldHaveBeen)
{
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    struct Case {
        QString argument;
        std::string candidates;  // after "no input matches 'ARGUMENT'; "; empty: every input
    };
    const Case cases[] = {
        {"sphere-2m.vxo", "did you mean sphere-200k.vxo or sphere-1m.vxo?\n"},
        {"sphere-1m", "did you mean sphere-1m.vxo?\n"},
        {"cone-40k.obj", "did you mean cone-40k.vxo?\n"},
        {"shared-points", "did you mean shared-points-200.vxo or shared-points-2000.vxo?\n"},
        {"nosuch.vxo", ""},
        {"zzz-*", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        for (const bool checkOnly : {true, false})
            [&] {
                const QStringList check = checkOnly ? QStringList{"--check"} : QStringList{};
                const ProgramRun run = runRunner(check + runnerArguments(inputs.path()) +
                                                 QStringList{"--", "--runs", "1", c.argument});
                EXPECT_EQ(run.status, 2);
                EXPECT_EQ(run.output, "");
                const std::string head = "bench: no input matches '" + c.argument.toStdString() + "'; ";
                const std::string usage =
                    "usage: bash scripts/bench.sh [--help] [--runs N] [--timeout SECONDS] [--] [INPUT...]\n";
                ASSERT_EQ(run.errors.rfind(head, 0), 0u) << run.errors;
                ASSERT_GE(run.errors.size(), head.size() + usage.size()) << run.errors;
                ASSERT_EQ(run.errors.substr(run.errors.size() - usage.size()), usage) << run.errors;
                const std::string candidates =
                    run.errors.substr(head.size(), run.errors.size() - head.size() - usage.size());
                if (!c.candidates.empty()) {
                    EXPECT_EQ(candidates, c.candidates);
                    return;
                }
                // Every input, in the table's order, a few to a line.
                const std::string every = "the inputs are:\n";
                ASSERT_EQ(candidates.rfind(every, 0), 0u) << candidates;
                std::istringstream lines(candidates.substr(every.size()));
                std::vector<std::string> listed;
                for (std::string line; std::getline(lines, line);) {
                    EXPECT_LE(line.size(), 100u) << line;
                    std::istringstream words(line);
                    for (std::string word; words >> word;)
                        listed.push_back(word);
                }
                EXPECT_EQ(listed, namesOf(benchInputs()));
            }();
    }
}

TEST(BenchInputsTest, AnInputsFolderThatIsNotThereIsRefused)
{
    QTemporaryDir scratch(temporaryFolder());
    ASSERT_TRUE(scratch.isValid());
    const QString missing = scratch.filePath("no such folder"), file = scratch.filePath("a file");
    ASSERT_TRUE(writeFile(file, "not a folder\n"));
    struct Case {
        QString inputs;
        std::string message;
    };
    const Case cases[] = {
        {missing,
         "bench_run: --inputs names no folder: '" + missing.toStdString() + "': No such file or directory\n"},
        {file, "bench_run: --inputs names no folder: '" + file.toStdString() + "' is not a folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const bool checkOnly : {true, false}) {
            const QStringList check = checkOnly ? QStringList{"--check"} : QStringList{};
            const ProgramRun run = runRunner(check + runnerArguments(c.inputs) +
                                             QStringList{"--", "--runs", "1", "cone-40k.vxo"});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.errors.rfind(c.message + "usage: bench_run ", 0), 0u) << run.errors;
            EXPECT_EQ(run.output, "");
        }
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(BenchInputsTest, AnInputTheImportTurnsDownMeetsItsTargetWhenTurnedDown)
{
    // Faces without corners, which the import turns down, in place of the million; the sample object
    // as the reference sphere, which imports.
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(writeFile(inputs.filePath("empty-faces-1m.vxo"), QByteArray::fromStdString(emptyFaces())));
    ASSERT_TRUE(copySample(inputs.filePath("sphere-200k.vxo")));

    const ProgramRun run =
        runRunner(runnerArguments(inputs.path()) +
                  QStringList{"--", "--runs", "2", "empty-faces-1m.vxo", "sphere-200k.vxo"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto row = cells(rowOf(run.output, "empty-faces-1m.vxo"));
    ASSERT_EQ(row.size(), 5u) << run.output;
    std::ostringstream result;
    for (const std::string& word : row[4])
        result << word << ' ';
    EXPECT_TRUE(std::regex_match(result.str(), std::regex("kxhost: [0-9]+, exit 1, as expected; module part: "
                                                          "[0-9]+, exit 1, as expected ")))
        << result.str();
    // Both were measured, with their ratios: every run ended as expected.
    EXPECT_NE(row[2].back(), "-") << run.output;
    EXPECT_NE(row[3][row[3].size() - 2], "-") << run.output;

    // Its target is met, or not met for its time alone.
    const std::string target = "  empty-faces-1m.vxo, turned down (exit 1): module part / floor ";
    const size_t at = run.output.find("\n" + target);
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string line = run.output.substr(at + 1, run.output.find('\n', at + 1) - at - 1);
    EXPECT_TRUE(
        std::regex_match(line, std::regex(".* [0-9]+\\.[0-9]{2} \\(target <= [0-9.]+\\) (met|NOT MET)")))
        << line;
}

TEST(BenchInputsTest, AProgramThatDidNotStartShowsNoFigures)
{
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    ASSERT_TRUE(copySample(inputs.filePath("cone-40k.vxo")));
    const QString notProgram = inputs.filePath("not a program");
    ASSERT_TRUE(writeFile(notProgram, "#!/bin/sh\nexit 0\n"));  // not executable

    const ProgramRun run = runRunner(runnerArguments(inputs.path(), notProgram, notProgram) +
                                     QStringList{"--", "--runs", "1", "cone-40k.vxo"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto row = cells(rowOf(run.output, "cone-40k.vxo"));
    ASSERT_EQ(row.size(), 5u) << run.output;
    // kxhost's time, ratio to the floor, peak and ratio to the size; the module part's time, ratio
    // and peak.
    EXPECT_EQ(row[2], (std::vector<std::string>{"-", "-", "-", "-"})) << run.output;
    EXPECT_EQ(row[3], (std::vector<std::string>{"-", "-", "-"})) << run.output;
}

TEST(BenchInputsTest, ModulePartSaysWhyItFailed)
{
    QTemporaryDir inputs(temporaryFolder());
    ASSERT_TRUE(inputs.isValid());
    struct Case {
        const char* file;
        QByteArray bytes;
        std::string why;
    };
    const Case cases[] = {
        {"empty faces.vxo", QByteArray::fromStdString(emptyFaces()),
         "cannot be turned into a scene descriptor"},
        {"text.vxo", "this is no VXO file, only text\n", "cannot be imported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = inputs.filePath(c.file);
        ASSERT_TRUE(writeFile(path, c.bytes));
        const ProgramRun run = runProgram(localPath(MODULE_PART_PATH), {path});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(contains(run.errors, "module_part: " + path.toStdString() + " " + c.why + "\n"))
            << run.errors;
        EXPECT_EQ(run.output, "");
    }
}

TEST(BenchInputsTest, FloorHoldsARecordForEachMaterialAndLayer)
{
    // Surfaces of one name make one material, as do the usemtl lines and library entries of one name;
    // each layer is a mesh of its own; the default material comes on top.
    VXOWriter vxo;
    vxo.form();
    vxo.chunk("TAGS").s0("Red").s0("Blue").end();
    for (int layer = 0; layer < 2; ++layer) {
        vxo.chunk("LAYR").u2(0).u2(0).f4(0).f4(0).f4(0).s0("Layer").end();
        vxo.chunk("PNTS").f4(0).f4(0).f4(0).f4(1).f4(0).f4(0).f4(0).f4(1).f4(0).end();
        vxo.chunk("POLS").id4("FACE").u2(3).vx(0).vx(1).vx(2).u2(4).vx(0).vx(1).vx(2).vx(0).end();
    }
    for (const char* name : {"Red", "Blue", "Red"})
        vxo.chunk("SURF").s0(name).s0("").end();
    vxo.end();
    const std::string obj = "mtllib lib.mtl\nmtllib lib.mtl other.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                            "usemtl red\nf 1 2 3\nusemtl blue\nf 1 2 3\nusemtl red\nf 3 2 1\n";
    QTemporaryDir folder(temporaryFolder());
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(writeFile(folder.filePath("two layers.vxo"), QByteArray::fromStdString(vxo.data())));
    ASSERT_TRUE(writeFile(folder.filePath("ünï object.obj"), QByteArray::fromStdString(obj)));
    ASSERT_TRUE(writeFile(folder.filePath("lib.mtl"), "newmtl green\nKd 0 1 0\nnewmtl red\nKd 1 0 0\n"));
    struct Case {
        const char* file;
        std::string counts;
    };
    const Case cases[] = {
        {"two layers.vxo", "6 points, 4 polygons, 14 corners, 3 materials, 2 layers"},
        // other.mtl is not there: the reader goes on without it, and so does the floor.
        {"ünï object.obj", "3 points, 3 polygons, 9 corners, 4 materials, 1 layers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProgramRun run = runProgram(localPath(READ_FLOOR_PATH), {folder.filePath(c.file)});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(heldCounts(run.output), c.counts) << run.output;
    }
}

TEST(BenchInputsTest, FloorAndModulePartAnswerHelpAndRefuseWhatTheyCannotUse)
{
    QTemporaryDir folder(temporaryFolder());
    ASSERT_TRUE(folder.isValid());
    const QString sample = folder.filePath("a sample ä.vxo"), missing = folder.filePath("no such.vxo");
    ASSERT_TRUE(copySample(sample));
    const std::pair<const char*, QString> programs[] = {{"read_floor", localPath(READ_FLOOR_PATH)},
                                                        {"module_part", localPath(MODULE_PART_PATH)}};
    struct Case {
        QStringList arguments;
        int status;
        std::string message;  // the refusal's line; empty for the usage on standard output
    };
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{"-h"}, 0, ""},
        {{sample, "-h"}, 0, ""},
        // As kxhost reads its command line: the usage once it is asked for, not before.
        {{"-h", "--bogus", ""}, 0, ""},
        {{"--bogus", "--help"}, 2, "unknown option --bogus"},
        {{}, 2, "no file named"},
        {{"--bogus", sample}, 2, "unknown option --bogus"},
        {{"-"}, 2, "cannot open -: No such file or directory"},
        {{""}, 2, "an empty argument where a file name belongs"},
        {{sample, sample},
         2,
         "one file at a time: " + sample.toStdString() + " and " + sample.toStdString() + " were both named"},
        {{missing}, 2, "cannot open " + missing.toStdString() + ": No such file or directory"},
        {{folder.path()}, 2, "cannot open " + folder.path().toStdString() + ": Is a directory"},
        // After "--", "-h" is a file's name.
        {{"--", "-h"}, 2, "cannot open -h: No such file or directory"},
    };
    for (const auto& [name, program] : programs) {
        const std::string usage = std::string("usage: ") + name + " [--] FILE\n";
        for (const Case& c : cases) {
            SCOPED_TRACE(name + (" " + c.arguments.join(' ').toStdString()));
            const ProgramRun run = runProgram(program, c.arguments);
            EXPECT_EQ(run.status, c.status) << run.errors;
            if (c.message.empty()) {
                EXPECT_EQ(run.output.rfind(usage, 0), 0u) << run.output;
                EXPECT_GT(std::count(run.output.begin(), run.output.end(), '\n'), 2) << "the usage alone";
                EXPECT_EQ(run.errors, "");
            } else {
                EXPECT_EQ(run.errors.rfind(name + (": " + c.message + "\n") + usage, 0), 0u) << run.errors;
                EXPECT_EQ(run.output, "");
            }
        }
        // What it takes, by a name with a space and letters beyond ASCII, and after "--".
        for (const QStringList& arguments : {QStringList{sample}, QStringList{"--", sample}}) {
            const ProgramRun run = runProgram(program, arguments);
            EXPECT_EQ(run.status, 0) << name << ": " << run.errors;
        }
    }
}
