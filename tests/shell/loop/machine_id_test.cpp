#include "shell/loop/machine_id.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/memory/memory_manager.h"
#include "ds/machine_tag.h"

namespace {

TEST(MachineId, FirstReadableFileTrimmedElseNotSupported) {
  char dir[] = "/tmp/kk_machine_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string empty = std::string(dir) + "/empty", id = std::string(dir) + "/id";
  std::ofstream(empty) << " \n";
  std::ofstream(id) << "0123abcd\n";
  const char* paths[] = {"/nonexistent/machine-id", empty.c_str(), id.c_str(), nullptr};
  EXPECT_EQ(OS_ReadMachineId(paths), "0123abcd");
  const char* none[] = {"/nonexistent/machine-id", empty.c_str(), nullptr};
  EXPECT_EQ(OS_ReadMachineId(none), "NOT SUPPORTED");
  unlink(empty.c_str());
  unlink(id.c_str());
  rmdir(dir);

  char* machine = OS_GetMachineId();
  ASSERT_NE(machine, nullptr);
  EXPECT_GT(std::string(machine).size(), 0u);
  KK_FREE(machine);
}

TEST(MachineId, InstallLetsTheSecureMapsBuildATag) {
  MachineId_Install();
  char* tag = DsSecure_BuildMachineTag();
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(DsSecure_CheckMachineTag(tag), 1);
  KK_FREE(tag);
  DsSecure_MachineIdHook() = nullptr;
}

}  // namespace
