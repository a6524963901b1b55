#include "platform/machine_id.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

TEST(MachineId, FirstReadableFileTrimmedElseNotSupported) {
  char dir[] = "/tmp/kk_machine_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string empty = std::string(dir) + "/empty", id = std::string(dir) + "/id";
  std::ofstream(empty) << " \n";
  std::ofstream(id) << "0123abcd\n";
  const char* paths[] = {"/nonexistent/machine-id", empty.c_str(), id.c_str(), nullptr};
  EXPECT_EQ(platform::MachineId_ReadFirst(paths), "0123abcd");
  const char* none[] = {"/nonexistent/machine-id", empty.c_str(), nullptr};
  EXPECT_EQ(platform::MachineId_ReadFirst(none), "NOT SUPPORTED");
  unlink(empty.c_str());
  unlink(id.c_str());
  rmdir(dir);

  // This machine's, read once: the same text each time.
  const std::string& machine = platform::MachineId();
  EXPECT_GT(machine.size(), 0u);
  EXPECT_EQ(&platform::MachineId(), &machine);
}

}  // namespace
