// The command-line host, run as a user runs it (no terminal on its input).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
  int status = -1;
  std::string output;  // standard output and error
};

ProgramRun kxhost(const std::string& arguments)
{
  ProgramRun run;
  const std::string command = std::string(KXHOST_PATH) + " --module " + VXO_MODULE_PATH + " " + arguments +
                              " </dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return run;
  std::array<char, 4096> chunk;
  size_t n = 0;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    run.output.append(chunk.data(), n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST(CommandLineHost, AboutShowsTheAboutBox)
{
  ProgramRun run = kxhost("about");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(contains(run.output, "[Veltrix Object Importer]")) << run.output;
  EXPECT_TRUE(contains(run.output, "Veltrix Object Loader")) << run.output;
  EXPECT_TRUE(contains(run.output, "[1008] ")) << run.output;
}

TEST(CommandLineHost, WrongUseIsRefusedWithItsUsage)
{
  const char* const wrong[] = {"", "--size 0x5 a.vxo", "--size 800 a.vxo", "--frobnicate a.vxo", "a.vxo b.vxo"};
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
