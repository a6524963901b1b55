#pragma once
// The sprite chunk (SPRT): count, then count offsets of sprite entries (0 for
// an empty slot). An entry: name reference, width, height, box left, right,
// bottom, top, transparent, smooth, preload, box mode, collision kind, origin
// x, y, then either the frame count (plain form) or -1 followed by the entry
// version, the type, and in newer files the playback speed and its type, the
// sequence offset (version 2 on) and the nine-slice offset (version 3 on);
// the embedded sequence (a zero word, a sequence record) and the nine-slice
// block follow the entry's data.
// Bitmap data: the frame count word (newer files, extended form; plain form
// when its count is 0), the frames' page-entry offsets, the mask count and the
// masks, each height x ((width + 7) / 8) bytes. Vector data (type 1): the
// format word, above 7 the count and offsets of the fills' page entries, then
// the vector shapes. Skeleton data (type 2): the frames are the atlas pages'
// entries; then the skeleton block: its version, a word not read, the rig
// text's length (with a terminating zero) and the atlas text's, then for
// versions 0 and 1 the page's width and height and a word not read, the two
// texts scrambled; for versions 2 and 3 the page count, the texts and
// 12 bytes a page (width, height, a word not read).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"
#include "shell/writer/scene/sequence_chunk.h"

namespace datafile {

struct NineSliceDef {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool enabled = true;
  std::array<int32_t, 5> tileModes{};
};

struct SpriteDef {
  std::string name;
  int32_t width = 1, height = 1;
  int32_t bboxLeft = 0, bboxRight = 0, bboxBottom = 0, bboxTop = 0;
  bool transparent = true, smooth = false, preload = true;
  int32_t bboxMode = 0;
  int32_t collisionKind = 1;
  int32_t originX = 0, originY = 0;
  // 0: the plain form; 1 to 3: the extended form of that version.
  int32_t version = 3;
  int32_t type = 0;
  float speed = 30;
  int32_t speedType = 0;
  // Labels WriteTPAG returned: the frames, or a vector sprite's fill pages.
  std::vector<DataWriter::Label> frames;
  // Type 1 (extended form): the format word (page entries listed above 7)
  // and the vector data (shell/writer/assets/vector_data.h).
  int32_t vectorFormat = 8;
  std::vector<uint8_t> vector;
  std::vector<std::vector<uint8_t>> masks;
  // Type 2: the skeleton block, texts as plain text (scrambled when
  // written). Versions 0 and 1 write the first page's size only.
  struct SkeletonBlock {
    int32_t version = 3;
    std::string rig, atlas;
    std::vector<std::array<int32_t, 2>> pages;  // width, height
  };
  std::optional<SkeletonBlock> skeleton;
  std::optional<NineSliceDef> nineSlice;
  // Versions 2 and 3 in newer files: the sprite's own sequence.
  std::optional<SequenceDef> sequence;
};

// `newer`: the header's major version is above 1.
void WriteSPRT(DataWriter& w, Slots<SpriteDef> sprites, bool newer);

// A mask of width x height from a predicate over its pixels.
template <class Solid>
std::vector<uint8_t> MaskFrom(int32_t width, int32_t height, Solid solid) {
  const int32_t row = (width + 7) / 8;
  std::vector<uint8_t> bits(static_cast<size_t>(row) * static_cast<size_t>(height), 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (solid(x, y)) bits[static_cast<size_t>(y * row + x / 8)] |= static_cast<uint8_t>(0x80u >> (x % 8));
    }
  }
  return bits;
}

}  // namespace datafile
