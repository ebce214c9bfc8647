// The installer program run as a separate process, with XDG_CONFIG_DIRS pointing at a temporary
// host store and plug-in folders inside a temporary tree.

#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Declared here so that run can copy the parent's environment into the child's.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Holds what run observed from one installer process.
struct RunResult {
    int status = -1;  // exit status as a shell sees it, or -1 when the program did not exit
    std::string out;
    std::string err;
};

// A missing or unreadable file reads as an empty string, so comparing it with a non-empty expected
// content fails instead of throwing.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates any missing parent folders first and replaces an existing file, so tests can drop files
// into plug-in folders or sub-folders that do not exist yet.
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In the test's temporary folder (TMPDIR's), so that an interrupted run leaves nothing elsewhere.
        std::string pattern = testing::TempDir() + "kx-installer-XXXXXX";
        // mkdtemp replaces the XXXXXX in place inside the string's buffer, so pattern holds the
        // real folder name afterwards; ASSERT stops the test if no folder could be made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        store = root / "xdg";
        work = root / "work";
        fs::create_directories(store);
        fs::create_directories(work);
        // The default source file, which the installer finds through its working folder, work.
        writeFile(work / "vxo.k7x", module);
    }

    // Removes the store, the work folder and every host folder together, because all of them live
    // below root.
    void TearDown() override { fs::remove_all(root); }

    fs::path storeFile() const { return store / "Morvane" / "Kalvex.conf"; }
    void writeStore(const std::string& text) const { writeFile(storeFile(), text); }

    // A plug-in folder of the temporary tree (not created).
    fs::path hostFolder(const std::string& name) const { return root / "hosts" / name / "Plug-ins"; }

    // Registers versions 10.0 and 11.0 with their plug-in folders, both created.
    void registerTwoHosts() const
    {
        fs::create_directories(hostFolder("K10"));
        fs::create_directories(hostFolder("K11"));
        // One INI group per version, each with a PluginPath key; the installer reads this file
        // from the first XDG config folder.
        writeStore("[10.0]\nPluginPath=" + hostFolder("K10").string() +
                   "\n[11.0]\nPluginPath=" + hostFolder("K11").string() + "\n");
    }

    // Runs the installer in the work folder with the temporary store; checks that it printed nothing.
    RunResult run(const std::vector<std::string>& args, const std::string& xdgDirs = {}) const
    {
        std::vector<std::string> envText;
        // Copies every variable except an existing XDG_CONFIG_DIRS, so the child sees exactly one
        // value, the one added below; rfind at position 0 is a prefix test.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("XDG_CONFIG_DIRS=", 0) != 0)
                envText.emplace_back(*e);
        // An empty xdgDirs selects the temporary store; a caller may pass a colon-separated list
        // instead, as StoreIsTheFirstConfigFolderOnly does.
        envText.push_back("XDG_CONFIG_DIRS=" + (xdgDirs.empty() ? store.string() : xdgDirs));

        std::vector<std::string> argText{KX_INSTALLER_PATH};
        argText.insert(argText.end(), args.begin(), args.end());

        // The char pointers point into the strings' own buffers, so argText and envText must stay
        // alive and unchanged until posix_spawn returns; the trailing nullptr ends each list.
        auto pointers = [](std::vector<std::string>& texts) {
            std::vector<char*> list;
            for (std::string& t : texts)
                list.push_back(t.data());
            list.push_back(nullptr);
            return list;
        };
        std::vector<char*> argv = pointers(argText);
        std::vector<char*> envp = pointers(envText);

        // The capture files sit below root and are deleted before run returns, so snapshots taken
        // around a run never see them.
        const fs::path outPath = root / "stdout.txt";
        const fs::path errPath = root / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child starts in work, so relative file arguments such as "vxo.k7x" or
        // "out/bin/vxo.k7x" resolve against the test's source files.
        posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
        // Opens file descriptors 1 and 2 in the child onto fresh, truncated files, capturing
        // stdout and stderr separately.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        RunResult result;
        pid_t pid = 0;
        // posix_spawn reports failure through its return value, not errno; zero means the child
        // started.
        const int spawned = posix_spawn(&pid, KX_INSTALLER_PATH, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0) << "cannot start " << KX_INSTALLER_PATH;
        // A failed start returns status -1 with empty output, and the EXPECT above already records
        // the failure.
        if (spawned != 0)
            return result;
        int wstatus = 0;
        EXPECT_EQ(waitpid(pid, &wstatus, 0), pid);
        // A child killed by a signal leaves status at -1; otherwise it is the 0–255 exit code, so
        // 255 in the tests is that code.
        if (WIFEXITED(wstatus))
            result.status = WEXITSTATUS(wstatus);
        result.out = readFile(outPath);
        result.err = readFile(errPath);
        fs::remove(outPath);
        fs::remove(errPath);
        // The installer is expected to stay silent in every case, on success and on failure alike.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        return result;
    }

    // Every folder and file below the root with the files' contents.
    std::map<std::string, std::string> snapshot() const
    {
        // Keys are full paths in an ordered map, so two snapshots compare equal only when no entry
        // was added, removed or changed; folders are marked "<dir>" instead of read.
        std::map<std::string, std::string> tree;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            tree[entry.path().string()] = entry.is_regular_file() ? readFile(entry.path()) : "<dir>";
        return tree;
    }

    const std::string module = "module bytes v2";
    fs::path root, store, work;
};

// Each case lacks a file argument: "-f" swallows "vxo.k7x" as the sub-folder, "-ufoo" is read as
// -u, and an empty string is not taken as a file name.
TEST_F(InstallerTest, WithoutFileArgumentFailsAndTouchesNothing)
{
    registerTwoHosts();
    const std::vector<std::vector<std::string>> cases = {
        {},           {"-u"}, {"-x", "-ufoo"}, {"-f", "vxo.k7x"},  // the name after -f is the sub-folder
        {"-u", "-f"}, {""},
    };
    // Taken after the hosts are registered, so any difference afterwards can only come from the
    // installer.
    const auto before = snapshot();
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        EXPECT_EQ(run(args).status, 255);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(InstallerTest, WithoutQualifyingHostFailsAndTouchesNothing)
{
    // A real folder under a version-9 name, so a rejected entry that was wrongly accepted would
    // leave a file that the snapshot catches.
    fs::create_directories(hostFolder("K9"));
    const std::string folder = hostFolder("K9").string();
    struct Store {
        const char* what;
        const char* text;  // nullptr: no store file at all
        std::string line;  // appended to the text: a key and the folder
    };
    const std::vector<Store> stores = {
        {"no store file", nullptr, ""},
        {"empty store", "\n", ""},
        {"only version 9.0", "[9.0]\n", "PluginPath=" + folder},
        {"PluginPath missing", "[10.0]\n", "Other=" + folder},
        {"PluginPath empty", "[10.0]\n", "PluginPath="},
        {"non-numeric name", "[beta]\n", "PluginPath=" + folder},
        {"name with a tail", "[10.0x]\n", "PluginPath=" + folder},
        {"nan", "[nan]\n", "PluginPath=" + folder},
        {"inf", "[inf]\n", "PluginPath=" + folder},
        {"value outside any group", "", "PluginPath=" + folder},
    };
    for (const Store& s : stores) {
        SCOPED_TRACE(s.what);
        // Cleared before each case so that the "no store file" case really has none and no case
        // inherits the previous store.
        fs::remove(storeFile());
        if (s.text)
            writeStore(s.text + s.line + "\n");
        const auto before = snapshot();
        // Installing and uninstalling must both fail when no group qualifies.
        EXPECT_EQ(run({"vxo.k7x"}).status, 255);
        EXPECT_EQ(run({"-u", "vxo.k7x"}).status, 255);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(InstallerTest, InstallsIntoSubFolderOfEveryHost)
{
    registerTwoHosts();
    // A sub-folder with a slash yields nested folders Plugins/3D under each host's plug-in folder.
    EXPECT_EQ(run({"-f", "Plugins/3D", "vxo.k7x"}).status, 0);
    for (const char* host : {"K10", "K11"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(readFile(hostFolder(host) / "Plugins" / "3D" / "vxo.k7x"), module);
        EXPECT_FALSE(fs::exists(hostFolder(host) / "vxo.k7x"));
    }
    // The source stays in place, so the module is copied, not moved.
    EXPECT_EQ(readFile(work / "vxo.k7x"), module);
}

TEST_F(InstallerTest, InstallsIntoPluginFolderWithoutSubFolder)
{
    registerTwoHosts();
    // An unknown option is ignored; -f as the last argument sets nothing.
    EXPECT_EQ(run({"-x", "vxo.k7x", "-f"}).status, 0);
    EXPECT_EQ(readFile(hostFolder("K10") / "vxo.k7x"), module);
    EXPECT_EQ(readFile(hostFolder("K11") / "vxo.k7x"), module);
}

TEST_F(InstallerTest, OptionsOfTheQtRuntimeAreOtherOptions)
{
    // Qt's start-up takes these for itself, with the argument after the first.
    const std::vector<std::vector<std::string>> cases = {
        {"-qmljsdebugger", "vxo.k7x"},
        {"-qmljsdebugger=port:1234", "vxo.k7x"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        // Host folders are wiped before each case, so a file left by the previous case cannot make
        // this case's checks pass.
        fs::remove_all(root / "hosts");
        registerTwoHosts();
        EXPECT_EQ(run(args).status, 0);
        EXPECT_EQ(readFile(hostFolder("K10") / "vxo.k7x"), module);
        EXPECT_EQ(readFile(hostFolder("K11") / "vxo.k7x"), module);
    }
}

// An existing target is kept with its old content, and the run still exits with 0.
TEST_F(InstallerTest, InstallingOverExistingFileLeavesIt)
{
    registerTwoHosts();
    writeFile(hostFolder("K10") / "vxo.k7x", "old module");
    EXPECT_EQ(run({"vxo.k7x"}).status, 0);
    EXPECT_EQ(readFile(hostFolder("K10") / "vxo.k7x"), "old module");
    EXPECT_EQ(readFile(hostFolder("K11") / "vxo.k7x"), module);
}

TEST_F(InstallerTest, RemovesWherePresentAndPassesOverAbsentFile)
{
    registerTwoHosts();
    writeFile(hostFolder("K11") / "vxo.k7x", "installed");
    writeFile(hostFolder("K11") / "other.k7x", "another module");
    // K10 has no copy, yet the run succeeds; the second run, with the file absent from every host,
    // must succeed too.
    EXPECT_EQ(run({"-u", "vxo.k7x"}).status, 0);
    EXPECT_FALSE(fs::exists(hostFolder("K10") / "vxo.k7x"));
    EXPECT_FALSE(fs::exists(hostFolder("K11") / "vxo.k7x"));
    EXPECT_EQ(readFile(hostFolder("K11") / "other.k7x"), "another module");
    EXPECT_EQ(readFile(work / "vxo.k7x"), module);  // the source stays
    EXPECT_EQ(run({"-u", "vxo.k7x"}).status, 0);
}

TEST_F(InstallerTest, RemovesFromSubFolderAndCreatesItWhenMissing)
{
    registerTwoHosts();
    writeFile(hostFolder("K10") / "Sub" / "vxo.k7x", "installed");
    writeFile(hostFolder("K10") / "vxo.k7x", "outside the sub-folder");
    // Uninstalling with -f creates the sub-folder in every host, even in K11 where nothing was
    // there to remove.
    EXPECT_EQ(run({"-u", "-f", "Sub", "vxo.k7x"}).status, 0);
    EXPECT_FALSE(fs::exists(hostFolder("K10") / "Sub" / "vxo.k7x"));
    EXPECT_TRUE(fs::is_directory(hostFolder("K10") / "Sub"));
    EXPECT_TRUE(fs::is_directory(hostFolder("K11") / "Sub"));
    EXPECT_TRUE(fs::is_empty(hostFolder("K11") / "Sub"));
    EXPECT_EQ(readFile(hostFolder("K10") / "vxo.k7x"), "outside the sub-folder");
}

TEST_F(InstallerTest, OptionsAreReadByTheirBeginning)
{
    registerTwoHosts();
    // -f takes the next argument as the sub-folder even when it looks like an option.
    EXPECT_EQ(run({"-f", "-u", "vxo.k7x"}).status, 0);
    EXPECT_EQ(readFile(hostFolder("K10") / "-u" / "vxo.k7x"), module);
    EXPECT_EQ(readFile(hostFolder("K11") / "-u" / "vxo.k7x"), module);

    // "-fx" counts as -f, so Sub becomes the sub-folder; "-ufoo" below likewise counts as -u.
    EXPECT_EQ(run({"-fx", "Sub", "vxo.k7x"}).status, 0);
    EXPECT_EQ(readFile(hostFolder("K10") / "Sub" / "vxo.k7x"), module);

    // Removes Sub/vxo.k7x from both hosts, since the previous run installed it into K10 and K11
    // alike.
    EXPECT_EQ(run({"-ufoo", "-fx", "Sub", "vxo.k7x"}).status, 0);
    EXPECT_FALSE(fs::exists(hostFolder("K10") / "Sub" / "vxo.k7x"));
    EXPECT_FALSE(fs::exists(hostFolder("K11") / "Sub" / "vxo.k7x"));
    EXPECT_EQ(readFile(hostFolder("K10") / "-u" / "vxo.k7x"), module);  // untouched

    // Case-sensitive: -U and -F are other options, ignored.
    EXPECT_EQ(run({"-U", "-F", "vxo.k7x"}).status, 0);
    EXPECT_EQ(readFile(hostFolder("K10") / "vxo.k7x"), module);
    EXPECT_FALSE(fs::exists(hostFolder("K10") / "vxo.k7x" / "vxo.k7x"));
}

TEST_F(InstallerTest, LastFileArgumentCounts)
{
    registerTwoHosts();
    writeFile(work / "a.k7x", "module a");
    writeFile(work / "b.k7x", "module b");
    // Only b.k7x reaches the hosts; a.k7x is passed over.
    EXPECT_EQ(run({"a.k7x", "b.k7x"}).status, 0);
    for (const char* host : {"K10", "K11"}) {
        EXPECT_FALSE(fs::exists(hostFolder(host) / "a.k7x"));
        EXPECT_EQ(readFile(hostFolder(host) / "b.k7x"), "module b");
    }
}

TEST_F(InstallerTest, UsesVersionTenAndLaterWithPluginPath)
{
    // Each entry gets its own plug-in folder K<i>, with i its position in keys, so the check can
    // tell which groups were used.
    struct Key {
        std::string name;
        std::string value;  // "-" for no PluginPath at all
        bool used;
    };
    // Group names are read as whole numbers: "10" and "1e2" (100) reach 10, "9.99" does not, and
    // "10.0.1", "beta", "nan" and "inf" are rejected; an empty or missing PluginPath disqualifies
    // 12.0 and 13.0.
    const std::vector<Key> keys = {
        {"9.0", "set", false}, {"9.99", "set", false}, {"10.0", "set", true},  {"10", "set", true},
        {"11.5", "set", true}, {"1e2", "set", true},   {"beta", "set", false}, {"10.0.1", "set", false},
        {"nan", "set", false}, {"inf", "set", false},  {"12.0", "", false},    {"13.0", "-", false},
    };
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i) {
        const fs::path folder = hostFolder("K" + std::to_string(i));
        fs::create_directories(folder);
        text += "[" + keys[i].name + "]\n";
        if (keys[i].value == "set")
            text += "PluginPath=" + folder.string() + "\n";
        else if (keys[i].value.empty())
            text += "PluginPath=\n";
        // Every group gets an extra key, so that unrelated keys next to PluginPath do not change
        // the outcome.
        text += "Other=x\n";
    }
    writeStore(text);
    EXPECT_EQ(run({"vxo.k7x"}).status, 0);
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].name);
        EXPECT_EQ(fs::exists(hostFolder("K" + std::to_string(i)) / "vxo.k7x"), keys[i].used);
    }
}

TEST_F(InstallerTest, FileArgumentWithFolderPart)
{
    registerTwoHosts();
    writeFile(work / "out" / "bin" / "vxo.k7x", "built module");
    writeFile(root / "elsewhere" / "vxo.k7x", "absolute module");

    // Only the base name is used in the hosts; the "out/bin" part of the source path is not
    // recreated there.
    EXPECT_EQ(run({"out/bin/vxo.k7x"}).status, 0);
    EXPECT_EQ(readFile(hostFolder("K10") / "vxo.k7x"), "built module");
    EXPECT_FALSE(fs::exists(hostFolder("K10") / "out"));

    EXPECT_EQ(run({"-f", "Abs", (root / "elsewhere" / "vxo.k7x").string()}).status, 0);
    EXPECT_EQ(readFile(hostFolder("K11") / "Abs" / "vxo.k7x"), "absolute module");

    // Uninstalling by an absolute path removes the base name from the hosts and leaves the source
    // file itself alone.
    EXPECT_EQ(run({"-u", (root / "elsewhere" / "vxo.k7x").string()}).status, 0);
    EXPECT_FALSE(fs::exists(hostFolder("K10") / "vxo.k7x"));
    EXPECT_TRUE(fs::exists(root / "elsewhere" / "vxo.k7x"));
}

TEST_F(InstallerTest, PathsBeyondAscii)
{
    // Non-ASCII characters go into the host folder, the sub-folder and the file name; the store
    // holds them as raw bytes of the std::string paths.
    const fs::path folder = root / "hosts" / "Kälvex 10" / "Plug-ins";
    fs::create_directories(folder);
    writeStore("[10.0]\nPluginPath=" + folder.string() + "\n");
    writeFile(work / "Veltrix-Öl.k7x", "module ö");
    EXPECT_EQ(run({"-f", "Zusätze", "Veltrix-Öl.k7x"}).status, 0);
    EXPECT_EQ(readFile(folder / "Zusätze" / "Veltrix-Öl.k7x"), "module ö");
}

TEST_F(InstallerTest, PluginPathWithCommaComesBackWhole)
{
    const fs::path plain = root / "hosts" / "Kalvex,Inc" / "Plug-ins";
    const fs::path quoted = root / "hosts" / "Kalvex, Inc 11" / "Plug-ins";
    const fs::path written = root / "hosts" / "A, B ,C 12" / "Plug-ins";
    for (const fs::path& folder : {plain, quoted, written})
        fs::create_directories(folder);
    // In a Qt INI file a comma can split a value into a list; the three paths are written plain,
    // quoted, and by QSettings itself, and each must come back whole.
    writeStore("[10.0]\nPluginPath=" + plain.string() + "\n[11.0]\nPluginPath=\"" + quoted.string() + "\"\n");
    {
        // As Qt itself writes the store.
        QSettings settings(QString::fromStdString(storeFile().string()), QSettings::IniFormat);
        settings.setValue("12.0/PluginPath", QString::fromStdString(written.string()));
    }
    EXPECT_EQ(run({"vxo.k7x"}).status, 0);
    for (const fs::path& folder : {plain, quoted, written}) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(readFile(folder / "vxo.k7x"), module);
    }
    // No folder named after the text before the comma may appear, which would show a split path.
    EXPECT_FALSE(fs::exists(root / "hosts" / "Kalvex"));
}

TEST_F(InstallerTest, StoreIsTheFirstConfigFolderOnly)
{
    fs::create_directories(hostFolder("First"));
    fs::create_directories(hostFolder("Second"));
    fs::create_directories(hostFolder("Org"));
    writeStore("[10.0]\nPluginPath=" + hostFolder("First").string() + "\n");
    // Second config folder holding its own Kalvex store, which must be ignored while it comes
    // second in the list.
    writeFile(root / "xdg2" / "Morvane" / "Kalvex.conf",
              "[11.0]\nPluginPath=" + hostFolder("Second").string() + "\n");
    // An organisation-wide Morvane.conf in the first folder, which must also be ignored.
    writeFile(store / "Morvane.conf", "[12.0]\nPluginPath=" + hostFolder("Org").string() + "\n");

    EXPECT_EQ(run({"vxo.k7x"}, store.string() + ":" + (root / "xdg2").string()).status, 0);
    EXPECT_TRUE(fs::exists(hostFolder("First") / "vxo.k7x"));
    EXPECT_FALSE(fs::exists(hostFolder("Second") / "vxo.k7x"));
    EXPECT_FALSE(fs::exists(hostFolder("Org") / "vxo.k7x"));

    // With the folders the other way round, only the second store counts.
    EXPECT_EQ(run({"vxo.k7x"}, (root / "xdg2").string() + ":" + store.string()).status, 0);
    // First is not checked here because it already holds the file from the run above.
    EXPECT_TRUE(fs::exists(hostFolder("Second") / "vxo.k7x"));
    EXPECT_FALSE(fs::exists(hostFolder("Org") / "vxo.k7x"));
}

TEST_F(InstallerTest, FailureInOneFolderDoesNotStopTheOthers)
{
    registerTwoHosts();
    // A plain file where Sub should be makes the work in K10 fail, yet K11 is still served and the
    // exit status stays 0.
    writeFile(hostFolder("K10") / "Sub", "a file where the sub-folder would go");
    EXPECT_EQ(run({"-f", "Sub", "vxo.k7x"}).status, 0);
    EXPECT_EQ(readFile(hostFolder("K10") / "Sub"), "a file where the sub-folder would go");
    EXPECT_EQ(readFile(hostFolder("K11") / "Sub" / "vxo.k7x"), module);

    // A missing source copies nothing, but the hosts were found.
    EXPECT_EQ(run({"missing.k7x"}).status, 0);
    EXPECT_FALSE(fs::exists(hostFolder("K11") / "missing.k7x"));
}

}  // namespace
