// Restoring '@' names into folders.
#include "shell/loop/at_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class AtNames : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("at_names_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Make(const std::string& name, const std::string& text = "x") { std::ofstream(dir_ / name) << text; }
  fs::path dir_;
};

TEST_F(AtNames, PartsBecomeFoldersAndTheFileMovesIn) {
  Make("x@y@z.png", "image");
  Make("plain.txt");
  EXPECT_EQ(RestoreAtNames(dir_.string()), 1);
  EXPECT_TRUE(fs::is_directory(dir_ / "x" / "y"));
  std::ifstream moved(dir_ / "x" / "y" / "z.png");
  std::string text;
  moved >> text;
  EXPECT_EQ(text, "image");
  EXPECT_FALSE(fs::exists(dir_ / "x@y@z.png"));
  EXPECT_TRUE(fs::exists(dir_ / "plain.txt"));
}

TEST_F(AtNames, ReadOnlyHiddenAndEscapingNamesStay) {
  Make("ro@file.txt");
  fs::permissions(dir_ / "ro@file.txt", fs::perms::owner_read);
  Make(".hidden@file.txt");
  Make("..@escape.txt");
  Make("a@@b.txt");
  Make("a@.");
  EXPECT_EQ(RestoreAtNames(dir_.string()), 0);
  for (const char* name : {"ro@file.txt", ".hidden@file.txt", "..@escape.txt", "a@@b.txt", "a@."})
    EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "escape.txt"));
  fs::permissions(dir_ / "ro@file.txt", fs::perms::owner_all);
}

TEST_F(AtNames, AnExistingFileIsNotReplaced) {
  fs::create_directories(dir_ / "d");
  Make("d/f.txt", "old");
  Make("d@f.txt", "new");
  EXPECT_EQ(RestoreAtNames(dir_.string()), 0);
  std::ifstream kept(dir_ / "d" / "f.txt");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "old");
}

}  // namespace
