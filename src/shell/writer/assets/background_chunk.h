#pragma once
// The background chunk (BGND): count, then count offsets of entries (0 for
// an empty slot). An entry is {name reference, transparent, smooth, preload,
// page entry offset (0 none)}; in newer-format data a tileset data version
// follows, and from version 2 on the tile grid {tile width, tile height,
// horizontal and vertical separators, columns, frames per tile, tile count,
// collision sprite, frame length in microseconds (64 bits)} and the frame
// table of tile count x frames per tile tile ids.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct BackgroundDef {
  std::string name;
  bool transparent = false, smooth = false, preload = false;
  DataWriter::Label entry = DataWriter::kNoLabel;  // a label WriteTPAG returned
  uint32_t tilesetVersion = 2;                     // written in newer-format data only
  int32_t tileWidth = 0, tileHeight = 0, separatorX = 0, separatorY = 0, columns = 0;
  int32_t framesPerTile = 0, tileCount = 0, collisionSprite = -1;
  int64_t frameLength = 0;
  std::vector<uint32_t> frames;  // tileCount x framesPerTile
};

void WriteBGND(DataWriter& w, Slots<BackgroundDef> backgrounds, bool newerFormat);

}  // namespace datafile
