#pragma once
// Sprite chunks written by the data writer, loaded into the sprite table.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/gc/keep_alive.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "shell/writer/assets/sprite_chunk.h"
#include "shell/writer/assets/texture_chunks.h"

namespace spritetest {

// A game data image with page entries and sprites, and where its sprite
// chunk's payload starts.
struct SpriteImage {
  std::vector<uint8_t> bytes;
  size_t chunk = 0, size = 0;

  // Loads into a fresh table; false with the error. The keep-alive container
  // exists first, as in a game's load: a nine-slice record's prototype, made
  // by the first record, must outlive the collections of later tests.
  bool Load(int32_t major, std::string* error = nullptr) {
    ObjectContainer_Create();
    Sprite_ResetTable();
    std::string e;
    const bool ok = Sprite_LoadChunk(bytes.data(), bytes.size(), chunk, size, major, &e);
    if (error) *error = e;
    return ok;
  }
};

inline SpriteImage WriteSprites(const std::vector<datafile::TexturePageEntry>& pages,
                                std::vector<std::optional<datafile::SpriteDef>> sprites, bool newer,
                                const std::vector<std::vector<int>>& framePages = {}) {
  datafile::DataWriter w;
  std::vector<std::string> names;
  for (const auto& s : sprites) {
    if (s) w.AddString(s->name);
  }
  w.StringTable();
  const std::vector<datafile::DataWriter::Label> labels = datafile::WriteTPAG(w, pages);
  for (size_t i = 0; i < sprites.size() && i < framePages.size(); ++i) {
    if (!sprites[i]) continue;
    for (int p : framePages[i]) sprites[i]->frames.push_back(labels[static_cast<size_t>(p)]);
  }
  datafile::WriteSPRT(w, sprites, newer);
  SpriteImage out;
  out.bytes = w.Finish();
  const char tag[] = "SPRT";
  auto at = std::search(out.bytes.begin(), out.bytes.end(), tag, tag + 4);
  out.chunk = static_cast<size_t>(at - out.bytes.begin()) + 8;
  uint32_t size = 0;
  std::memcpy(&size, out.bytes.data() + out.chunk - 4, 4);
  out.size = size;
  return out;
}

}  // namespace spritetest
