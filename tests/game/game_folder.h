#pragma once
// A folder of the test process's own that stands as the game's folder and
// its save area while it lives, so that parallel runs share no files.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "io/files/save_area.h"

class GameFolder {
 public:
  explicit GameFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))),
        saved_(LoadSave_Roots()) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    LoadSave_Roots().saveArea = LoadSave_Roots().gameDirectory = path_.string() + "/";
  }
  ~GameFolder() {
    LoadSave_Roots() = saved_;
    std::filesystem::remove_all(path_);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

 private:
  std::filesystem::path path_;
  LoadSaveRoots saved_;
};
