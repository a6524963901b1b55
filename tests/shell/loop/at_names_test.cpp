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

// A part that names a link goes no further, wherever the link points; a
// link with '@' in its name is no file of ours either.
TEST_F(AtNames, LinksAreNeverFollowed) {
  const fs::path outside = dir_.parent_path() / (dir_.filename().string() + "_outside");
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, dir_ / "etc");
  Make("etc@passwd", "planted");
  Make("etc@deep@file", "planted");
  std::ofstream(outside / "target.txt") << "theirs";
  fs::create_symlink(outside / "target.txt", dir_ / "link@target.txt");
  EXPECT_EQ(RestoreAtNames(dir_.string()), 0);
  EXPECT_FALSE(fs::exists(outside / "passwd"));
  EXPECT_FALSE(fs::exists(outside / "deep"));
  EXPECT_TRUE(fs::exists(dir_ / "etc@passwd"));
  EXPECT_TRUE(fs::exists(dir_ / "etc@deep@file"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link@target.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "link"));
  fs::remove_all(outside);
}

// Only the shipped data file in the executable's own folder says the '@'
// names beside it are the package's.
TEST_F(AtNames, OnlyTheShippedGameBesideTheExecutableCounts) {
  fs::create_directories(dir_ / "bin" / "sub");
  Make("bin/data.win");
  Make("bin/other.win");
  const std::string bin = (dir_ / "bin").string() + "/";
  struct Case {
    std::string game;
    bool placed;
  } cases[] = {
      {bin + "data.win", true},      {(dir_ / "bin" / "sub" / ".." / "data.win").string(), true},
      {bin + "other.win", false},    {(dir_ / "data.win").string(), false},
      {bin + "sub/data.win", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AtNames_PlacedByPackage(c.game, bin), c.placed) << c.game;
  EXPECT_FALSE(AtNames_PlacedByPackage(bin + "data.win", ""));
}

}  // namespace
