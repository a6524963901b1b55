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

#include "shell/writer/assets/texture_chunks.h"
#include "shell/writer/container/data_writer.h"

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

// Moves the group's pages out of the data file: page k of the group (its
// k-th texture) is written to <folder>/<directory>/<name>_<k><extension>
// (without the directory part when there is none) and keeps only its size in
// the data file. False with a reason when a file cannot be written or a page
// number is outside the list.
bool PlaceGroupPagesOutside(std::vector<TextureDef>& textures, const TextureGroupDef& group,
                            const std::string& folder, std::string* error);

}  // namespace datafile
