#pragma once
// Tileset 0 for read-back tests: 4 x 4 tiles in two columns of an 8 x 4
// texture; tile 1 holds the red, green, blue and white quadrants, tile 0 is
// black. The frame table shows index 1 as tile 1; index 2 is past the tile
// count. Needs the texture table (a started renderer).
#include <optional>
#include <vector>

#include "draw/graphics/background.h"
#include "shell/writer/assets/background_chunk.h"
#include "texture_test_fixture.h"

// The returned image must outlive the table entry.
inline std::vector<uint8_t> LoadQuadrantTileset() {
  using namespace gfxtest;
  datafile::BackgroundDef set;
  set.name = "ts";
  set.tileWidth = set.tileHeight = 4;
  set.columns = 2;
  set.framesPerTile = 1;
  set.tileCount = 2;
  set.frames = {0, 1};
  datafile::DataWriter w;
  datafile::WriteBGND(w, std::vector<std::optional<datafile::BackgroundDef>>{set}, true);
  std::vector<uint8_t> file = w.Finish();
  const auto chunk = datafile::FindChunk(file, "BGND");
  if (!chunk || !Background_Load(file.data(), file.size(), chunk->data, chunk->size, true, nullptr))
    return {};
  const uint32_t k = kBlack, r = kRed, g = kGreen, b = kBlue, w4 = kWhite;
  const uint32_t pixels[32] = {k, k, k, k, r, r, g,  g,  k, k, k, k, r, r, g,  g,
                               k, k, k, k, b, b, w4, w4, k, k, k, k, b, b, w4, w4};
  Background_Get(0)->texture = GR_Texture_Create(8, 4, pixels, sizeof(pixels), 6);
  return file;
}
