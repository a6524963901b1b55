#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace {

TEST(Paths, ExecutableAndTempFolders) {
  std::string exe = platform::GetExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(std::filesystem::exists(exe));
  std::string dir = platform::GetExecutableDirectory();
  EXPECT_EQ(dir.back(), '/');
  EXPECT_EQ(exe.rfind(dir, 0), 0u);

  std::string tmp = platform::Platform_GetTempDirectory();
  EXPECT_EQ(tmp.back(), '/');
  EXPECT_TRUE(std::filesystem::is_directory(tmp));
}

TEST(Clock, IsMonotonicAndSleepsAtLeastTheTimeAsked) {
  int64_t a = platform::Clock_Microseconds();
  platform::Clock_SleepMicroseconds(2000);
  int64_t b = platform::Clock_Microseconds();
  EXPECT_GE(b - a, 2000);
  platform::Clock_SleepMicroseconds(-5);  // a negative wait is no wait
}

TEST(MessageBox, HeadlessTakesTheDefaultButtonAndWritesToStderr) {
  // ctest runs with SDL's offscreen driver: there is no one to ask.
  ASSERT_FALSE(platform::Platform_HasDisplay());
  testing::internal::CaptureStderr();
  int chosen = platform::MessageBox_Show("Title", "Something happened", {"Abort", "Ignore", "Copy"}, 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(err, "Title: Something happened\n");
  EXPECT_FALSE(platform::Clipboard_SetText("x"));
}

}  // namespace
