#include "FakeHost.h"

#include "plugin/PluginMain.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

// The built module, loaded the way the host loads it.
TEST(ModuleUnload, UnloadReleasesDialogSuitesLastAndReallyUnloads)
{
  FakeHost host;
  void* module = dlopen(VXO_MODULE_PATH, RTLD_LAZY | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto entry = reinterpret_cast<PluginMainProc>(dlsym(module, "PluginMain"));
  ASSERT_NE(entry, nullptr);
  // Only the entry point and the resource bytes leave the module.
  EXPECT_EQ(dlsym(module, "readStart"), nullptr);
  EXPECT_EQ(dlsym(module, "_Z9readStartv"), nullptr);

  for (int16_t selector : {1, 2, 4})
    entry(selector, &host.record, &host.globalsSlot, &host.result);
  EXPECT_EQ(host.result, 0);
  EXPECT_EQ(host.count("modal 102"), 1);
  EXPECT_EQ(host.count("release Kalvex Handle Suite for Plug-ins"), 1);

  host.log.clear();
  ASSERT_EQ(dlclose(module), 0);
  const std::vector<std::string> unload = {"release ZDM Item Suite", "release ZDM Dialog Suite"};
  EXPECT_EQ(host.log, unload);
  EXPECT_EQ(dlopen(VXO_MODULE_PATH, RTLD_LAZY | RTLD_NOLOAD), nullptr);
}
