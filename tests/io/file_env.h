#pragma once
// A small file tree in a temporary folder for the file tests: game/ (the
// game directory and the current directory, with game/data/), save/ (the
// save area) and outside/. The debug console is captured. FileTree puts the
// tree over another fixture (the event tests').
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors/console.h"
#include "io/files/save_area.h"

namespace fs = std::filesystem;

template <class Base>
class FileTree : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    char pattern[] = "/tmp/kk_io_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top_ = fs::path(pattern).string();
    for (const char* dir : {"game/data", "save", "outside"}) fs::create_directories(top_ + "/" + dir);
    game_ = top_ + "/game/";
    save_ = top_ + "/save/";
    previous_ = fs::current_path();
    fs::current_path(game_);
    LoadSaveRoots& roots = LoadSave_Roots();
    roots = LoadSaveRoots();
    roots.gameDirectory = game_;
    roots.workingDirectory = game_;
    roots.saveArea = save_;
    savedConsole_ = DebugConsole;
    Clear();
  }
  void TearDown() override {
    DebugConsole = savedConsole_;
    delete console_;
    fs::current_path(previous_);
    fs::remove_all(top_);
    LoadSave_Roots() = LoadSaveRoots();
    FileAllowList_Free(&FileAllowList_Reading());
    FileAllowList_Free(&FileAllowList_Saving());
    Base::TearDown();
  }

  static std::string Bundle(const char* name) {
    char out[1024];
    LoadSave_GetBundlePath(out, sizeof out, name);
    return out;
  }
  static std::string Save(const char* name) {
    char out[1024];
    LoadSave_GetSavePath(out, sizeof out, name);
    return out;
  }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Refusal(const std::string& full) const {
    return "Error! not allowing file operation with filename '" + full + "'.\n";
  }
  // Every file below the temporary folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(top_)) {
      if (!e.is_directory()) files.push_back(e.path().string().substr(top_.size()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  std::string top_, game_, save_;
  fs::path previous_;
  // The debug console's lines since the last Clear.
  std::string Shown() const { return console_ ? console_->Text() : ""; }
  void Clear() {
    delete console_;
    console_ = new TErrStreamConsole();
    DebugConsole = console_;
  }
  TErrStreamConsole* console_ = nullptr;
  tagIConsole* savedConsole_ = nullptr;
};

using FileEnv = FileTree<::testing::Test>;
