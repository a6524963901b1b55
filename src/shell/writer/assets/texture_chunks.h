#pragma once
// Texture pages (TXTR) and the texture-page entries that point into them
// (TPAG). TPAG must come before TXTR in the file: loading the pages rewrites
// each entry's page number into the page's texture id.
//
// TPAG (listed like the other asset chunks, as the runner keeps a list
// pointer for it): count, then count entry offsets; an entry is eleven signed 16-bit
// words (22 bytes) that the runner uses in place.
// TXTR: count, then count offsets of 28-byte page records {flags, mip
// setting, data size, width, height, group page number, data offset (0 = the
// image is not in the file)}, followed by the image data.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"

namespace datafile {

struct TexturePageEntry {
  int16_t x = 0, y = 0, w = 0, h = 0;
  int16_t x_offset = 0, y_offset = 0;
  int16_t crop_width = 0, crop_height = 0;
  int16_t original_width = 0, original_height = 0;
  int16_t texture = 0;  // TXTR page number
};

struct TextureDef {
  uint32_t flags = 0;  // bit 0: scalable
  int32_t mip_setting = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t group_page = 0;
  std::vector<uint8_t> image;  // empty: the image is not in the file
};

// EMBI: version 1, count, then count pairs {name text, page entry}.
struct EmbeddedImageDef {
  std::string name;
  DataWriter::Label entry = DataWriter::kNoLabel;  // a label WriteTPAG returned
};

// Returns one label per entry, bound at the entry, for the chunks that refer
// to texture-page entries.
std::vector<DataWriter::Label> WriteTPAG(DataWriter& w, std::span<const TexturePageEntry> entries);
void WriteTXTR(DataWriter& w, std::span<const TextureDef> textures);
void WriteEMBI(DataWriter& w, std::span<const EmbeddedImageDef> images);

}  // namespace datafile
