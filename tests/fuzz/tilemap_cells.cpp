// Tilemap cells and tilesets as a data file gives them: any tile grid
// numbers, frame table and cell words. The input is read as int32 words:
// tile width, tile height, separators x and y, columns, frames per tile,
// tile count, grid width and height, an animation step, then the frame
// table and the cells from what is left. Every cell is resolved to the tile
// it shows, the grid is resized both ways and collision's view is taken;
// nothing may read outside the table or the cells.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "draw/graphics/background.h"
#include "shell/writer/assets/background_chunk.h"
#include "world/collision/collision_hooks.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/rooms/tilemap.h"

namespace {

struct Words {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  int32_t Next() {
    int32_t v = 0;
    if (at + 4 <= size) std::memcpy(&v, data + at, 4);
    at += 4;
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Words in{data, size};
  datafile::BackgroundDef set;
  set.tileWidth = in.Next();
  set.tileHeight = in.Next();
  set.separatorX = in.Next();
  set.separatorY = in.Next();
  set.columns = in.Next();
  // Small enough that the frame table is written from the input.
  set.framesPerTile = std::clamp(in.Next(), 0, 8);
  set.tileCount = std::clamp(in.Next(), 0, 64);
  const int32_t width = std::clamp(in.Next(), -4, 64), height = std::clamp(in.Next(), -4, 64);
  const int64_t step = in.Next();
  for (int32_t i = 0; i < set.framesPerTile * set.tileCount; ++i)
    set.frames.push_back(static_cast<uint32_t>(in.Next()));
  datafile::DataWriter w;
  datafile::WriteBGND(w, std::vector<std::optional<datafile::BackgroundDef>>{set}, true);
  std::vector<uint8_t> file = w.Finish();
  const auto chunk = datafile::FindChunk(file, "BGND");
  if (!chunk || !Background_Load(file.data(), file.size(), chunk->data, chunk->size, true, nullptr)) return 0;
  const CBackground* tileset = Background_Get(0);

  Layer_InitPools();
  CRoom room;
  room.Construct();
  Room_SetCurrent(&room);
  CLayer* layer = room.CreateLayer(0, "tiles");
  CLayerTilemapElement* map = Layer_AllocTilemapElement();
  map->tileset = 0;
  if (Tilemap_AllocCells(map, width, height)) {
    const int64_t cells = int64_t{map->width} * map->height;
    for (int64_t i = 0; i < cells; ++i) map->cells[i] = static_cast<uint32_t>(in.Next());
  }
  room.AddLayerElement(layer, map, false);
  uint64_t sum = 0;
  const int64_t cells = int64_t{map->width} * map->height;
  for (int64_t i = 0; map->cells && i < cells; ++i)
    sum += Tilemap_ShownTile(tileset, map->cells[i] & map->mask & Tilemap_GetGlobalMask(), step);
  Tilemap_Resize(map, map->width + 1, height - 1);
  Tilemap_Resize(map, width, height);
  TilemapView view;
  if (Tilemap_FindForCollision(map->id, &view)) sum += view.cells[0];
  room.Destroy();
  Room_SetCurrent(nullptr);
  Background_Clear();
  [[maybe_unused]] volatile uint64_t sink = sum;
  return 0;
}
