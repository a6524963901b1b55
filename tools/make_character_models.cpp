// Writes the game's character model files into a folder of the game folder:
//
//   make_character_models <folder>
//
// Each file is read back and checked after it is written; a file that does
// not hold up fails the build with the file's name and its fault.
#include <cstdio>
#include <filesystem>
#include <string>

#include "models/character_models.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_character_models <folder>\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  std::string error;
  if (!characters::write_characters(argv[1], &error)) {
    std::fprintf(stderr, "make_character_models: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
