#pragma once
// A folder of the fuzz process's own that stands as the game's folder and
// its save area, and one file in it rewritten for every input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "io/files/save_area.h"

namespace fuzzgame {

// Kept to the very end (never destroyed): the exit list removes the folder
// after the statics have gone.
inline const std::filesystem::path& Folder() {
  static const std::filesystem::path* path = [] {
    auto* p = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("kk_fuzz_game_" + std::to_string(getpid())));
    std::filesystem::create_directories(*p / "models");
    LoadSave_Roots().saveArea = LoadSave_Roots().gameDirectory = p->string() + "/";
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return p;
  }();
  return *path;
}

inline void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen((Folder() / name).c_str(), "wb");
  if (!f) __builtin_trap();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace fuzzgame
