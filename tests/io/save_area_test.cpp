// The reading and saving resolutions, the allow lists and the whole-file
// helpers, on the small tree of file_env.h.
#include "io/files/save_area.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "core/memory/job_manager.h"
#include "core/memory/memory_manager.h"
#include "file_env.h"
#include "io/buffers/load_save.h"

namespace {

using SaveArea = FileEnv;

TEST(FullPath, IsMadeLexically) {
  const std::string cwd = fs::current_path().string();
  const struct {
    const char* name;
    std::string full;
  } cases[] = {
      {"a.txt", cwd + "/a.txt"}, {"data\\game2.sav", cwd + "/data/game2.sav"}, {"/x/./y//z/../w", "/x/y/w"},
      {"/../..", "/"},           {"C:\\Windows\\..\\x.txt", "C:/x.txt"},       {"c:/a/", "c:/a/"},
      {"/a/b/", "/a/b/"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadSave_FullPath(c.name), c.full) << c.name;
}

TEST_F(SaveArea, NamesResolveIntoTheGameFilesForReadingAndIntoTheSaveAreaForSaving) {
  const struct {
    const char* name;
    std::string bundle, save;
  } cases[] = {
      {"save.ini", game_ + "save.ini", save_ + "save.ini"},
      {"data\\game2.sav", game_ + "data/game2.sav", save_ + "data/game2.sav"},
      {"./data/../a.txt", game_ + "a.txt", save_ + "a.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bundle(c.name), c.bundle) << c.name;
    EXPECT_EQ(Save(c.name), c.save) << c.name;
  }
  // An absolute path inside the save area stays as it is; for reading it is
  // outside every root.
  const std::string inside = save_ + "models/unzipped.obj";
  EXPECT_EQ(Save(inside.c_str()), inside);
  EXPECT_EQ(Bundle(inside.c_str()), "");
  // Also when the save area lies below the current directory.
  fs::current_path(top_);
  EXPECT_EQ(Save(inside.c_str()), inside);
  EXPECT_EQ(Save("notes.txt"), save_ + "notes.txt");
  EXPECT_EQ(Shown(), "");
}

TEST_F(SaveArea, AGameFolderPathUnderTheWorkingDirectoryReadsFromTheGameAndSavesToTheSaveArea) {
  // The runner now stands elsewhere; the game file was located first from
  // another spelling of its folder.
  fs::current_path(top_ + "/outside");
  LoadSave_Roots().workingDirectory = top_ + "/game/../game/";
  const std::string name = top_ + "/game/data/x.bin";
  EXPECT_EQ(Bundle(name.c_str()), game_ + "data/x.bin");
  EXPECT_EQ(Save(name.c_str()), save_ + "data/x.bin");
}

TEST_F(SaveArea, PathsOutsideEveryRootAreRefusedAndTouchNothing) {
  const std::string sibling = top_ + "/gam/x";  // shares only text with the game folder
  LoadSave_Roots().workingDirectory = top_ + "/ga";
  const struct {
    const char* name;
    std::string full;
  } cases[] = {
      {"../x", top_ + "/x"},
      {"a/../../x", top_ + "/x"},
      {"/etc/passwd", "/etc/passwd"},
      {"C:\\Windows\\x.txt", "C:/Windows/x.txt"},
      {sibling.c_str(), sibling},
      {"../save2/x", top_ + "/save2/x"},  // the save area's text, not its folder
  };
  const std::vector<std::string> before = Files();
  for (const auto& c : cases) {
    Clear();
    EXPECT_EQ(Bundle(c.name), "") << c.name;
    EXPECT_EQ(Shown(), "") << c.name;  // reading refuses silently
    EXPECT_EQ(Save(c.name), "") << c.name;
    EXPECT_EQ(Shown(), Refusal(c.full)) << c.name;
    EXPECT_FALSE(LoadSave_WriteFile(c.name, "x", 1)) << c.name;
    EXPECT_FALSE(LoadSave_DeleteSaveFile(c.name)) << c.name;
  }
  EXPECT_EQ(Files(), before);
  // With the sandbox off both resolutions pass such paths through.
  LoadSave_Roots().sandboxOff = true;
  EXPECT_EQ(Bundle("/etc/passwd"), "/etc/passwd");
  EXPECT_EQ(Save("/etc/passwd"), "/etc/passwd");
}

TEST_F(SaveArea, NullEmptyAndTooLongNamesGiveAnEmptyResult) {
  char out[16] = "unchanged";
  EXPECT_EQ(LoadSave_GetBundlePath(out, sizeof out, nullptr), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(LoadSave_GetSavePath(out, sizeof out, ""), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(Bundle(""), game_);  // the current directory itself
  // Longer than the caller's area: refused, never cut.
  EXPECT_EQ(LoadSave_GetSavePath(out, sizeof out, "save.ini"), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(Shown(), Refusal(game_ + "save.ini"));
}

TEST_F(SaveArea, WithoutAGameNameEverySaveIsRefused) {
  LoadSave_Roots().saveArea.clear();
  EXPECT_EQ(Save("save.ini"), "");
  EXPECT_EQ(Save("/etc/passwd"), "");
  EXPECT_EQ(Shown(), Refusal(game_ + "save.ini") + Refusal("/etc/passwd"));
  EXPECT_FALSE(LoadSave_WriteFile("save.ini", "x", 1));
  EXPECT_FALSE(fs::exists(game_ + "save.ini"));
}

TEST_F(SaveArea, AllowListsGrantFilesInAnyCaseAndFoldersWithCase) {
  const std::string picked = top_ + "/outside/Picked.TXT";
  FileAllowList_Add(&FileAllowList_Saving(), (top_ + "/OUTSIDE/picked.txt").c_str(), false);
  EXPECT_EQ(Save(picked.c_str()), picked);
  EXPECT_EQ(Save((top_ + "/outside/other.txt").c_str()), "");
  FileAllowList_Add(&FileAllowList_Reading(), (top_ + "\\outside\\lib").c_str(), true);
  EXPECT_EQ(Bundle((top_ + "/outside/lib/a/b.dat").c_str()), top_ + "/outside/lib/a/b.dat");
  EXPECT_EQ(Bundle((top_ + "/outside/LIB/b.dat").c_str()), "");
  EXPECT_TRUE(FileAllowList_HasExact(FileAllowList_Reading(), (top_ + "/outside/lib/x").c_str()));
  EXPECT_FALSE(FileAllowList_HasExact(FileAllowList_Saving(), picked.c_str()));
  Clear();
  // A granted path that a root claims is still redirected, and says so.
  FileAllowList_Add(&FileAllowList_Saving(), (game_ + "dialog.sav").c_str(), false);
  EXPECT_EQ(Save("dialog.sav"), save_ + "dialog.sav");
  EXPECT_EQ(Shown(), "Warning! Save location - redirected to: '" + save_ + "dialog.sav'\n");
}

TEST_F(SaveArea, ASymbolicLinkInsideARootCannotLeadOutside) {
  fs::create_symlink(top_ + "/outside", save_ + "escape");
  fs::create_symlink(top_ + "/outside", game_ + "escape");
  fs::create_symlink(top_ + "/outside/secret", save_ + "file_link");
  fs::create_symlink(top_ + "/nowhere/deeper", save_ + "dangling");
  Put(top_ + "/outside/secret", "secret");
  const std::vector<std::string> before = Files();
  for (const char* name : {"escape/x.txt", "escape/new/x.txt", "dangling/x.txt"}) {
    EXPECT_EQ(Save(name), "") << name;
    EXPECT_FALSE(LoadSave_WriteFile(name, "x", 1)) << name;
  }
  EXPECT_EQ(Bundle("escape/secret"), "");
  // A link as the last part resolves, but is never opened through.
  EXPECT_EQ(Save("file_link"), "");
  EXPECT_FALSE(LoadSave_FileExistsUTF8((save_ + "file_link").c_str()));
  EXPECT_EQ(Files(), before);
  // A link that stays inside is followed.
  fs::create_directories(save_ + "real");
  fs::create_symlink(save_ + "real", save_ + "alias");
  EXPECT_EQ(Save("alias/x.txt"), save_ + "alias/x.txt");
}

TEST_F(SaveArea, WholeFileHelpersReadTheSaveAreaFirstAndWriteCreatingFolders) {
  Put(game_ + "data/level.txt", "from the game");
  ASSERT_TRUE(LoadSave_WriteFile("deep\\er\\slot1.sav", "abc", 3));
  EXPECT_TRUE(fs::is_regular_file(save_ + "deep/er/slot1.sav"));
  int32_t size = -1;
  uint8_t* contents = LoadSave_ReadSaveFile("deep/er/slot1.sav", &size);
  ASSERT_NE(contents, nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_STREQ(reinterpret_cast<char*>(contents), "abc");  // NUL after the data
  KK_FREE(contents);

  char path[kLoadSavePathSize];
  ASSERT_TRUE(LoadSave_FindFile(path, sizeof path, "data/level.txt"));
  EXPECT_EQ(path, game_ + "data/level.txt");
  ASSERT_TRUE(LoadSave_WriteFile("data/level.txt", "saved", 5));  // now hides the game's own
  ASSERT_TRUE(LoadSave_FindFile(path, sizeof path, "data/level.txt"));
  EXPECT_EQ(path, save_ + "data/level.txt");
  EXPECT_FALSE(LoadSave_FindFile(path, sizeof path, "missing.txt"));
  EXPECT_TRUE(LoadSave_BundleFileExists("data/level.txt"));
  EXPECT_FALSE(LoadSave_BundleFileExists("data"));  // a folder is not a file

  EXPECT_TRUE(LoadSave_DeleteSaveFile("data/level.txt"));
  EXPECT_FALSE(LoadSave_DeleteSaveFile("data/level.txt"));
  EXPECT_EQ(LoadSave_ReadBundleFile("missing.txt", &size), nullptr);
  EXPECT_EQ(size, 0);
}

TEST_F(SaveArea, FoldersAreCreatedParentFirst) {
  std::string nested = top_ + "/outside/a/b/";
  EXPECT_TRUE(Directory_CreateRecursive(nested.data()));
  EXPECT_TRUE(fs::is_directory(top_ + "/outside/a/b"));
  char bare[] = "abc";
  EXPECT_FALSE(Directory_CreateRecursive(bare));
  char empty[] = "";
  EXPECT_FALSE(Directory_CreateRecursive(empty));
  // The last backslash wins over a later slash.
  File_CreateParentDirectories((top_ + "/outside/c\\d/e.txt").c_str());
  EXPECT_TRUE(fs::is_directory(top_ + "/outside/c"));
  EXPECT_FALSE(fs::exists(top_ + "/outside/c\\d"));
}

struct AsyncResult {
  std::string text;
  int32_t size = -1;
  std::atomic<bool> called{false};
};

TEST_F(SaveArea, AnAsynchronousReadHandsTheContentsToTheCallbackOnAWorker) {
  Put(game_ + "data/async.txt", "later");
  JobManager_Startup(3);
  AsyncResult found, missing;
  auto callback = [](uint8_t* data, int32_t size, void* user) {
    auto* r = static_cast<AsyncResult*>(user);
    r->text = data ? reinterpret_cast<char*>(data) : "";
    r->size = size;
    KK_FREE(data);
    r->called = true;
  };
  EXPECT_FALSE(LoadSave_ReadBundleFileAsync(nullptr, callback, &found));
  ASSERT_TRUE(LoadSave_ReadBundleFileAsync("data/async.txt", callback, &found));
  ASSERT_TRUE(LoadSave_ReadBundleFileAsync("missing.txt", callback, &missing));
  // Waits for the workers (the bound only keeps a broken build from hanging).
  for (int i = 0; i < 30000 && !(found.called && missing.called); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  JobManager_Shutdown();
  ASSERT_TRUE(found.called && missing.called);
  EXPECT_EQ(found.text, "later");
  EXPECT_EQ(found.size, 5);
  EXPECT_EQ(missing.size, 0);
}

}  // namespace
