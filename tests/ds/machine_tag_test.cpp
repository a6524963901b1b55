#include "ds/machine_tag.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/memory/memory_manager.h"

namespace {

std::string TagOf(const char* id) {
  char* tag = DsSecure_BuildMachineTagFor(id);
  std::string text = tag ? tag : "";
  KK_FREE(tag);
  return text;
}

class MachineTagTest : public ::testing::Test {
 protected:
  void TearDown() override { DsSecure_MachineIdHook() = nullptr; }
};

TEST_F(MachineTagTest, EightyHexDigitsThatDependOnTheMachine) {
  std::string tag = TagOf("machine-one");
  ASSERT_EQ(tag.size(), 80u);
  for (char c : tag) EXPECT_TRUE(std::isdigit(c) || (c >= 'a' && c <= 'f')) << tag;
  EXPECT_EQ(TagOf("machine-one"), tag);
  EXPECT_NE(TagOf("machine-two"), tag);
  EXPECT_NE(TagOf(""), tag);
  EXPECT_EQ(TagOf("").size(), 80u);
}

TEST_F(MachineTagTest, CheckAcceptsOnlyThisMachinesTag) {
  DsSecure_MachineIdHook() = [] { return "this-machine"; };
  std::string mine = TagOf("this-machine");
  EXPECT_EQ(DsSecure_CheckMachineTag(mine.c_str()), 1);
  EXPECT_EQ(DsSecure_CheckMachineTag((mine + "trailing").c_str()), 1);  // only the first 80 count
  std::string changed = mine;
  changed[79] = changed[79] == '0' ? '1' : '0';
  EXPECT_EQ(DsSecure_CheckMachineTag(changed.c_str()), 0);
  EXPECT_EQ(DsSecure_CheckMachineTag(TagOf("other-machine").c_str()), 0);
  EXPECT_EQ(DsSecure_CheckMachineTag(mine.substr(0, 40).c_str()), 0);
  DsSecure_MachineIdHook() = nullptr;
  EXPECT_EQ(DsSecure_BuildMachineTag(), nullptr);
  EXPECT_EQ(DsSecure_CheckMachineTag(mine.c_str()), 0);
}

}  // namespace
