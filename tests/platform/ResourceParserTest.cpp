#include <gtest/gtest.h>

#include "platform/ResourceParser.h"

TEST(ResourceParser, EmptyInputHasNoEntries) {
  std::vector<res::Entry> entries;
  EXPECT_TRUE(res::parseResFile(res::Bytes{}, entries));
  EXPECT_TRUE(entries.empty());
}
