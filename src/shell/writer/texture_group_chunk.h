#pragma once
// TGIN: version 1, count, then count offsets of group records {name,
// directory (0 none), extension, load type, then offsets of four lists:
// texture page numbers, sprites, fonts, tilesets}; each list is a count and
// its values. Load type 0 keeps the pages in the data file, 1 loads external
// page files group by group, others page by page.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/writer/data_writer.h"

namespace datafile {

struct TextureGroupDef {
  std::string name;
  std::string directory;  // empty: none
  std::string extension;
  uint32_t loadType = 0;
  std::vector<int32_t> textures;  // TXTR page numbers
  std::vector<int32_t> sprites, fonts, tilesets;
};

void WriteTGIN(DataWriter& w, std::span<const TextureGroupDef> groups);

}  // namespace datafile
