// The file-system builtins: existence, changes confined to the save area,
// searches, attributes, file-name pieces and the environment.
#include "io/files/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "builtin_env.h"
#include "platform/paths.h"

namespace {

class FileSystem : public BuiltinEnv {
 protected:
  void TearDown() override {
    Parameter_Table().clear();
    BuiltinEnv::TearDown();
  }
};

TEST_F(FileSystem, FileNamePieces) {
  struct Case {
    const char* builtin;
    const char* name;
    const char* extension;  // filename_change_ext only
    const char* expected;
  };
  const Case cases[] = {
      {"filename_name", "dir\\sub/file.txt", nullptr, "file.txt"},
      {"filename_name", "file", nullptr, "file"},
      {"filename_ext", "a.txt", nullptr, ".txt"},
      {"filename_ext", "dir.x\\file", nullptr, ".x\\file"},
      {"filename_ext", "noext", nullptr, ""},
      {"filename_change_ext", "a.txt", ".bak", "a.bak"},
      {"filename_change_ext", "a.txt", "bak", "abak"},
      {"filename_change_ext", "a", "bak", "a.bak"},
      {"filename_change_ext", "a", ".bak", "a.bak"},
      {"filename_change_ext", "a", "", "a"},
      {"filename_path", "dir\\sub/file.txt", nullptr, "dir\\sub/"},
      {"filename_path", "", nullptr, ""},
      {"filename_dir", "dir\\sub/file.txt", nullptr, "dir\\sub"},
      {"filename_dir", "/a/file.txt", nullptr, "/a"},
      {"filename_dir", "unknown.txt", nullptr, ""},
      {"filename_drive", "C:\\x.txt", nullptr, ""},
  };
  for (const Case& c : cases) {
    const std::string got = c.extension ? Text(c.builtin, {RValue(c.name), RValue(c.extension)})
                                        : Text(c.builtin, {RValue(c.name)});
    EXPECT_EQ(got, c.expected) << c.builtin << "(" << c.name << ")";
  }
  // A bare name takes the folder of the file it names, save area first.
  Put(game_ + "shipped.txt", "g");
  EXPECT_EQ(Text("filename_dir", {RValue("shipped.txt")}), top_ + "/game");
  EXPECT_EQ(Text("filename_path", {RValue("shipped.txt")}), top_ + "/game/");
  Put(save_ + "shipped.txt", "s");
  EXPECT_EQ(Text("filename_path", {RValue("shipped.txt")}), save_);
  EXPECT_EQ(CallError("filename_dir", {RValue()}), "null string passed to filename_dir");
  EXPECT_EQ(CallError("filename_path", {RValue()}), "null string passed to filename_path");
}

TEST_F(FileSystem, ChangesReachOnlyTheSaveArea) {
  Put(game_ + "shipped.txt", "game");
  Put(save_ + "mine.txt", "save");
  EXPECT_EQ(Number("file_exists", {RValue("shipped.txt")}), 1);
  EXPECT_EQ(Number("file_exists", {RValue("mine.txt")}), 1);
  EXPECT_EQ(Number("file_exists", {RValue("data")}), 0);  // a folder is not a file
  EXPECT_EQ(Number("file_delete", {RValue("shipped.txt")}), 0);
  EXPECT_TRUE(fs::exists(game_ + "shipped.txt"));
  EXPECT_EQ(Call("file_rename", {RValue("shipped.txt"), RValue("moved.txt")}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Number("file_rename", {RValue("mine.txt"), RValue("renamed.txt")}), 1);
  EXPECT_EQ(Read(save_ + "renamed.txt"), "save");

  // Copies go into the save area, making its folders; the game's file is a source.
  EXPECT_EQ(Number("file_copy", {RValue("shipped.txt"), RValue("copies\\one.txt")}), 0);
  EXPECT_EQ(Read(save_ + "copies/one.txt"), "game");
  Clear();
  EXPECT_EQ(Number("file_copy", {RValue("absent.txt"), RValue("two.txt")}), -1);
  EXPECT_EQ(Shown(), "Unable to open source file absent.txt\n");
  Clear();
  EXPECT_EQ(Number("file_copy", {RValue("shipped.txt"), RValue((top_ + "/outside/x.txt").c_str())}), -1);
  EXPECT_NE(Shown().find("Unable to open destination file " + top_ + "/outside/x.txt\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(top_ + "/outside/x.txt"));

  EXPECT_EQ(Number("file_delete", {RValue("renamed.txt")}), 1);
  EXPECT_FALSE(fs::exists(save_ + "renamed.txt"));
  EXPECT_EQ(Number("directory_create", {RValue("a/b/c")}), 1);
  EXPECT_TRUE(fs::is_directory(save_ + "a/b/c"));
  EXPECT_EQ(Number("directory_exists", {RValue("a\\b")}), 1);
  EXPECT_EQ(Number("directory_exists", {RValue("data")}), 1);  // the game's folder, by the reading resolution
  EXPECT_EQ(Number("directory_exists", {RValue("nowhere")}), 0);
}

TEST_F(FileSystem, DestroyingAFolderRemovesReadOnlyFilesAndNeverFollowsALink) {
  fs::create_directories(save_ + "doomed/inner");
  Put(save_ + "doomed/inner/locked.txt", "r");
  chmod((save_ + "doomed/inner/locked.txt").c_str(), 0444);
  chmod((save_ + "doomed/inner").c_str(), 0555);
  Put(top_ + "/outside/precious.txt", "p");
  fs::create_directory_symlink(top_ + "/outside", save_ + "doomed/link");
  Call("directory_destroy", {RValue("doomed")});
  EXPECT_FALSE(fs::exists(save_ + "doomed"));
  EXPECT_EQ(Read(top_ + "/outside/precious.txt"), "p");
  // The game's folders and the save area itself are out of reach.
  Call("directory_destroy", {RValue("../game/data")});
  EXPECT_TRUE(fs::is_directory(game_ + "data"));
  Call("directory_destroy", {RValue(save_.c_str())});
  EXPECT_TRUE(fs::is_directory(save_));
}

// Only a mask's last part is a pattern: the folders before it are taken as
// written, so a pattern cannot stand for ".." and climb out of both roots.
TEST_F(FileSystem, SearchPatternsStayInTheLastPartOfTheMask) {
  Put(top_ + "/outside/secret.txt", "s");
  fs::create_directories(save_ + "sub");
  Put(save_ + "sub/mine.txt", "");
  fs::create_directories(save_ + "lit[e]");
  Put(save_ + "lit[e]/kept.txt", "");
  const struct {
    const char* mask;
    std::vector<std::string> names;
  } cases[] = {
      {".[.]/outside/*", {}},
      {"sub/.[.]/.[.]/outside/*", {}},
      {"?"
       "?/outside/*",
       {}},
      {"[.][.]/outside/*.txt", {}},
      {".*/outside/*", {}},
      {"s*/mine.txt", {}},
      {"sub/*.txt", {"mine.txt"}},
      {"sub/m?ne.*", {"mine.txt"}},
      {"lit[e]/*", {"kept.txt"}},  // a folder's brackets are its own name
      {"sub/.[.]", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (std::string n = Text("file_find_first", {RValue(c.mask), RValue(kFileAttrDirectory)}); !n.empty();
         n = Text("file_find_next")) {
      names.push_back(n);
    }
    Call("file_find_close");
    EXPECT_EQ(names, c.names) << c.mask;
  }
}

TEST_F(FileSystem, SearchListsTheSaveAreaFirstAndEachNameOnce) {
  Put(save_ + "b.sav", "");
  Put(save_ + "a.sav", "");
  Put(game_ + "a.sav", "");
  Put(game_ + "c.sav", "");
  fs::create_directory(save_ + "d.sav");
  auto all = [](int32_t attributes) {
    std::vector<std::string> names;
    for (std::string n = Text("file_find_first", {RValue("*.sav"), RValue(attributes)}); !n.empty();
         n = Text("file_find_next")) {
      names.push_back(n);
    }
    Call("file_find_close");
    return names;
  };
  std::vector<std::string> files = all(0);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(std::set<std::string>(files.begin(), files.begin() + 2),
            (std::set<std::string>{"a.sav", "b.sav"}));
  EXPECT_EQ(files[2], "c.sav");
  std::vector<std::string> withFolders = all(kFileAttrDirectory);
  EXPECT_EQ(withFolders.size(), 4u);
  EXPECT_NE(std::find(withFolders.begin(), withFolders.end(), "d.sav"), withFolders.end());
  EXPECT_EQ(Text("file_find_first", {RValue("*.none"), RValue(0)}), "");
  EXPECT_EQ(Text("file_find_next"), "");
  Call("file_find_close");
  // "*.*" lists every name, those without a dot too.
  Put(save_ + "plain", "");
  fs::create_directory(save_ + "folder");
  std::set<std::string> every;
  for (std::string n = Text("file_find_first", {RValue("*.*"), RValue(kFileAttrDirectory)}); !n.empty();
       n = Text("file_find_next"))
    every.insert(n);
  Call("file_find_close");
  EXPECT_TRUE(every.count("plain") && every.count("folder") && every.count("a.sav")) << every.size();
  fs::remove(save_ + "plain");
  fs::remove(save_ + "folder");

  chmod((save_ + "b.sav").c_str(), 0444);
  if (access((save_ + "b.sav").c_str(), W_OK) != 0) {  // not when the tests run as root
    EXPECT_EQ(all(kFileAttrReadOnly), (std::vector<std::string>{"b.sav"}));
    EXPECT_EQ(Number("file_attributes", {RValue("b.sav"), RValue(0xFF)}),
              kFileAttrReadOnly | kFileAttrArchive);
  }
  Put(save_ + ".hidden", "");
  EXPECT_EQ(Number("file_attributes", {RValue(".hidden"), RValue(0xFF)}), kFileAttrHidden | kFileAttrArchive);
  EXPECT_EQ(Number("file_attributes", {RValue("d.sav"), RValue(kFileAttrDirectory)}), kFileAttrDirectory);
  EXPECT_EQ(Number("file_attributes", {RValue("c.sav"), RValue(kFileAttrArchive)}), kFileAttrArchive);
  EXPECT_EQ(Number("file_attributes", {RValue("none"), RValue(0xFF)}), 0);
}

TEST_F(FileSystem, EnvironmentAndParameters) {
  setenv("KK_FS_TEST", "v\xC3\xA9", 1);
  EXPECT_EQ(Text("environment_get_variable", {RValue("KK_FS_TEST")}), "v\xC3\xA9");
  unsetenv("KK_FS_TEST");
  EXPECT_EQ(Text("environment_get_variable", {RValue("KK_FS_TEST")}), "");

  EXPECT_EQ(Number("parameter_count"), 0);  // no command line read
  Parameter_Table() = {"runner", "-game", "x.win"};
  EXPECT_EQ(Number("parameter_count"), 3);
  EXPECT_EQ(Text("parameter_string", {RValue(1)}), "-game");
  EXPECT_EQ(Text("parameter_string", {RValue(3)}), "");
  EXPECT_EQ(Text("parameter_string", {RValue(-1)}), "");
}

TEST_F(FileSystem, TemporaryFolderOrder) {
  const char* names[] = {"temp", "tmp", "TMPDIR"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    if (v) saved[i] = v;
    unsetenv(names[i]);
  }
  EXPECT_EQ(platform::Platform_GetTempDirectory(), "/tmp/");
  setenv("TMPDIR", "/t3", 1);
  EXPECT_EQ(platform::Platform_GetTempDirectory(), "/t3/");
  setenv("tmp", "/t2/", 1);
  EXPECT_EQ(platform::Platform_GetTempDirectory(), "/t2/");
  setenv("temp", "/t1", 1);
  EXPECT_EQ(platform::Platform_GetTempDirectory(), "/t1/");
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      setenv(names[i], saved[i].c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

}  // namespace
