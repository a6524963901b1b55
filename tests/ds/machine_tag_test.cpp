#include "ds/formats/machine_tag.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/memory/memory_manager.h"
#include "platform/machine_id.h"

namespace {

std::string TagOf(const char* id) {
  char* tag = DsSecure_BuildMachineTagFor(id);
  std::string text = tag ? tag : "";
  KK_FREE(tag);
  return text;
}

TEST(MachineTag, EightyHexDigitsThatDependOnTheMachine) {
  std::string tag = TagOf("machine-one");
  ASSERT_EQ(tag.size(), 80u);
  for (char c : tag) EXPECT_TRUE(std::isdigit(c) || (c >= 'a' && c <= 'f')) << tag;
  EXPECT_EQ(TagOf("machine-one"), tag);
  EXPECT_NE(TagOf("machine-two"), tag);
  EXPECT_NE(TagOf(""), tag);
  EXPECT_EQ(TagOf("").size(), 80u);
}

// The tag built and checked is this machine's, from its identifier.
TEST(MachineTag, CheckAcceptsOnlyThisMachinesTag) {
  const std::string& machine = platform::MachineId();
  std::string mine = TagOf(machine.c_str());
  char* built = DsSecure_BuildMachineTag();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(std::string(built), mine);
  KK_FREE(built);
  EXPECT_EQ(DsSecure_CheckMachineTag(mine.c_str()), 1);
  EXPECT_EQ(DsSecure_CheckMachineTag((mine + "trailing").c_str()), 1);  // only the first 80 count
  std::string changed = mine;
  changed[79] = changed[79] == '0' ? '1' : '0';
  EXPECT_EQ(DsSecure_CheckMachineTag(changed.c_str()), 0);
  EXPECT_EQ(DsSecure_CheckMachineTag(TagOf((machine + "-other").c_str()).c_str()), 0);
  EXPECT_EQ(DsSecure_CheckMachineTag(mine.substr(0, 40).c_str()), 0);
  EXPECT_EQ(DsSecure_CheckMachineTag(nullptr), 0);
}

}  // namespace
