#pragma once
// Real backgrounds in the background table for the tests of the modules that
// read their sizes: one per size, from a data file of the newer format with
// no page entries, then sized. The returned file must outlive the table
// (Background_Clear lets it go).
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "draw/graphics/background.h"
#include "shell/writer/assets/background_chunk.h"

inline std::vector<uint8_t> TestBackgrounds(const std::vector<std::pair<int32_t, int32_t>>& sizes) {
  std::vector<std::optional<datafile::BackgroundDef>> sets(sizes.size(), datafile::BackgroundDef{});
  datafile::DataWriter w;
  datafile::WriteBGND(w, sets, true);
  std::vector<uint8_t> file = w.Finish();
  const auto chunk = datafile::FindChunk(file, "BGND");
  if (!chunk || !Background_Load(file.data(), file.size(), chunk->data, chunk->size, true, nullptr))
    return {};
  for (size_t i = 0; i < sizes.size(); ++i) {
    CBackground* b = Background_Get(static_cast<int>(i));
    b->width = sizes[i].first;
    b->height = sizes[i].second;
  }
  return file;
}
