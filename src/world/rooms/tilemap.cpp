// The tilemap element's cells and masks, and the builtins of the tilemap
// family. Cells are stored and returned as written; masks apply only where
// a cell is read for its tile (drawing, collision, the index checks).
#include "world/rooms/tilemap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "draw/graphics/background.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/textures/texture_table.h"
#include "gfx/pipeline/transform.h"
#include "world/collision/collision_hooks.h"
#include "world/instance.h"
#include "world/rooms/layer_args.h"
#include "world/rooms/room.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"

namespace {

uint32_t g_globalMask = kTileDefaultMask;

// The cell count of a grid, or -1 when it cannot be indexed with int32.
int64_t CellCount(int32_t width, int32_t height) {
  const int64_t n = int64_t{width} * height;
  return n > std::numeric_limits<int32_t>::max() ? -1 : n;
}

uint32_t* NewCells(int64_t count, int32_t width, int32_t height) {
  uint32_t* cells = count < 0 ? nullptr : new (std::nothrow) uint32_t[count]();
  if (!cells) DebugConsole->Output("Tilemap of %d x %d cells is too large, not changed\n", width, height);
  return cells;
}

void FreeCells(uint32_t* cells) {
  if (cells && !IsInGameData(cells)) delete[] cells;
}

}  // namespace

uint32_t Tilemap_GetGlobalMask() {
  return g_globalMask;
}

void Tilemap_SetGlobalMask(uint32_t mask) {
  g_globalMask = mask;
}

bool Tilemap_AllocCells(CLayerTilemapElement* element, int32_t width, int32_t height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  const int64_t count = CellCount(width, height);
  uint32_t* cells = nullptr;
  if (count != 0 && !(cells = NewCells(count, width, height))) return false;
  FreeCells(element->cells);
  element->cells = cells;
  element->width = width;
  element->height = height;
  return true;
}

bool Tilemap_Resize(CLayerTilemapElement* element, int32_t width, int32_t height) {
  if (width == element->width && height == element->height) return true;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  uint32_t* cells = NewCells(CellCount(width, height), width, height);
  if (!cells) return false;
  if (element->cells) {
    const int32_t rows = std::min(height, element->height);
    const int32_t columns = std::min(width, element->width);
    for (int32_t row = 0; row < rows; ++row)
      std::memcpy(cells + int64_t{row} * width, element->cells + int64_t{row} * element->width,
                  sizeof(uint32_t) * std::max(columns, 0));
  }
  FreeCells(element->cells);
  element->cells = cells;
  element->width = width;
  element->height = height;
  return true;
}

namespace {

// Builtins.

bool Counted(int argc, int expected, const char* name, bool lineFeed = false) {
  return Layer_CheckCount(argc, expected, name, lineFeed ? CountText::kLineFeed : CountText::kPlain);
}

void Warn(const char* name, const char* text) {
  DebugConsole->Output("%s() - %s\n", name, text);
}

// The tilemap named by argument 0 in the layer target room; null (after
// the not-found line when `warn`) when there is none. `onLayer` also asks
// the element to be on a layer.
CLayerTilemapElement* TilemapArg(const RValue* args, const char* name, bool warn, bool onLayer = false) {
  CRoom* room = Layer_GetTargetRoom();
  CLayerElement* e = room ? room->FindLayerElement(Arg_GetInt32(args, 0)) : nullptr;
  if (e && e->kind == kElementTilemap && (!onLayer || e->layer)) return static_cast<CLayerTilemapElement*>(e);
  if (warn) Warn(name, "couldn't find specified tilemap");
  return nullptr;
}

bool IndexFits(const CLayerTilemapElement* t, uint32_t data) {
  const CBackground* set = Background_Get(t->tileset);
  return !set || (t->mask & g_globalMask & data & kTileIndexMask) < static_cast<uint32_t>(set->tileCount);
}

void ResultUnsigned(RValue& result, uint32_t v) {
  RValue_AssignReal(&result, static_cast<double>(v));
}

void ResultSigned(RValue& result, uint32_t v) {
  RValue_AssignReal(&result, static_cast<double>(static_cast<int32_t>(v)));
}

float CallerDepth(CInstance* self) {
  const LayerGlobals& g = Layer_Globals();
  if (g.forceDrawDepth) return g.forcedDepth;
  return GR_ClampDepth(self ? self->GetDepth() : 0.0f);
}

void F_LayerTilemapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 6, "layer_tilemap_create")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = Layer_FindArg(room, args, 0);
  if (!layer) {
    Error_Report("layer_tilemap_create() - could not find specified layer in current room\n");
    return;
  }
  const int32_t tileset = Arg_GetInt32(args, 3);
  const float x = Arg_GetFloat(args, 1);
  const float y = Arg_GetFloat(args, 2);
  const int32_t width = Arg_GetInt32(args, 4);
  const int32_t height = Arg_GetInt32(args, 5);
  CLayerTilemapElement* t = Layer_AllocTilemapElement();
  if (!Tilemap_AllocCells(t, width, height)) {
    Layer_ReleaseElement(t);
    return;
  }
  t->tileset = tileset;
  t->x = x;
  t->y = y;
  RValue_AssignReal(&result, room->AddLayerElement(layer, t, room == Room_GetCurrent()));
}

void F_LayerTilemapDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 1, "layer_tilemap_destroy")) return;
  if (CRoom* room = Layer_GetTargetRoom()) room->RemoveLayerElement(Arg_GetInt32(args, 0), true, false);
}

void F_LayerTilemapExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 2, "layer_tilemap_exists")) return;
  CLayer* layer = Layer_FindArg(Layer_GetTargetRoom(), args, 0);
  if (!layer) {
    Warn("layer_tilemap_exists", "specified tilemap not found");
    RValue_AssignReal(&result, 0);
    return;
  }
  RValue_AssignReal(&result, Layer_HoldsElement(layer, Arg_GetInt32(args, 1), kElementTilemap) ? 1 : 0);
}

void F_LayerTilemapGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 1, "layer_tilemap_get_id")) return;
  CLayer* layer = Layer_FindArg(Layer_GetTargetRoom(), args, 0);
  if (!layer) {
    Warn("layer_tilemap_get_id", "specified tilemap not found");
    return;
  }
  if (!layer->name) return;
  const CLayerElement* e = layer->elements.first;
  while (e && !(e->name && strcasecmp(e->name, layer->name) == 0)) e = e->next;
  if (!e) return;
  RValue_ConstructRefTyped(&result, REF_BACKGROUND, e->kind == kElementTilemap ? e->id : -1);
}

void F_TilemapTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 2, "tilemap_tileset")) return;
  if (auto* t = TilemapArg(args, "tilemap_tileset", false)) t->tileset = Arg_GetInt32(args, 1);
}

void F_TilemapX(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 2, "tilemap_x")) return;
  if (auto* t = TilemapArg(args, "tilemap_x", false)) t->x = Arg_GetFloat(args, 1);
}

void F_TilemapY(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 2, "tilemap_y")) return;
  if (auto* t = TilemapArg(args, "tilemap_y", false)) t->y = Arg_GetFloat(args, 1);
}

// The one-argument getters of a field.
template <const char* kName, double (*Read)(const CLayerTilemapElement*)>
void F_TilemapGetField(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 1, kName)) return;
  if (auto* t = TilemapArg(args, kName, false)) RValue_AssignReal(&result, Read(t));
}

constexpr char kGetTileset[] = "tilemap_get_tileset";
constexpr char kGetX[] = "tilemap_get_x";
constexpr char kGetY[] = "tilemap_get_y";
constexpr char kGetWidth[] = "tilemap_get_width";
constexpr char kGetHeight[] = "tilemap_get_height";
double ReadTileset(const CLayerTilemapElement* t) {
  return t->tileset;
}
double ReadX(const CLayerTilemapElement* t) {
  return t->x;
}
double ReadY(const CLayerTilemapElement* t) {
  return t->y;
}
double ReadWidth(const CLayerTilemapElement* t) {
  return t->width;
}
double ReadHeight(const CLayerTilemapElement* t) {
  return t->height;
}

void F_TilemapGetFrame(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 1, "tilemap_get_frame")) return;
  if (auto* t = TilemapArg(args, "tilemap_get_frame", true)) RValue_AssignReal(&result, t->frame);
}

void F_TilemapSetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 2, "tilemap_set_width")) return;
  if (auto* t = TilemapArg(args, "tilemap_set_width", false))
    Tilemap_Resize(t, Arg_GetInt32(args, 1), t->height);
}

void F_TilemapSetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 2, "tilemap_set_height")) return;
  if (auto* t = TilemapArg(args, "tilemap_set_height", false))
    Tilemap_Resize(t, t->width, Arg_GetInt32(args, 1));
}

void TileSize(RValue& result, int argc, RValue* args, const char* name, bool width) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 1, name)) return;
  auto* t = TilemapArg(args, name, false);
  if (!t) return;
  const CBackground* set = Background_Get(t->tileset);
  if (!set) {
    Error_Report("%s() - could not find tileset for this map", name);
    return;
  }
  RValue_AssignReal(&result, width ? set->tileWidth : set->tileHeight);
}

void F_TilemapGetTileWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TileSize(result, argc, args, "tilemap_get_tile_width", true);
}

void F_TilemapGetTileHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TileSize(result, argc, args, "tilemap_get_tile_height", false);
}

void F_TilemapGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 3, "tilemap_get")) return;
  auto* t = TilemapArg(args, "tilemap_get", true);
  if (!t) return;
  if (!t->cells) {
    Error_Report("tilemap_get() - tilemap element corrupted");
    return;
  }
  const int32_t cx = Arg_GetInt32(args, 1), cy = Arg_GetInt32(args, 2);
  if (cx >= 0 && cx < t->width && cy >= 0 && cy < t->height)
    ResultUnsigned(result, t->cells[cx + int64_t{cy} * t->width]);
}

void F_TilemapSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignBool(&result, false);
  if (!Counted(argc, 4, "tilemap_set", true)) return;
  auto* t = TilemapArg(args, "tilemap_set", true);
  if (!t) return;
  if (!t->cells) {
    Warn("tilemap_set", "tilemap is 0 by 0, not setting anything");
    return;
  }
  const int32_t cx = Arg_GetInt32(args, 2), cy = Arg_GetInt32(args, 3);
  if (cx < 0 || cx >= t->width || cy < 0 || cy >= t->height) return;
  const uint32_t data = Arg_GetUInt32(args, 1);
  if (!IndexFits(t, data)) {
    Warn("tilemap_set", "tile index outside tile set size");
    return;
  }
  t->cells[cx + int64_t{cy} * t->width] = data;
  RValue_AssignBool(&result, true);
}

// Where a room point falls on the grid, in single precision.
struct CellHit {
  bool inside = false;
  int32_t column = 0, row = 0;
};

// Null (after the script error) when the tilemap has no cells or no tileset.
const CBackground* PixelTileset(const CLayerTilemapElement* t, const char* name, const char* lineFeed) {
  if (!t->cells) {
    Error_Report("%s() - tilemap element corrupted%s", name, lineFeed);
    return nullptr;
  }
  const CBackground* set = Background_Get(t->tileset);
  if (!set) Error_Report("%s() - could not find tileset for this map%s", name, lineFeed);
  return set;
}

CellHit PixelToCell(const CLayerTilemapElement* t, const CBackground* set, float px, float py) {
  CellHit hit;
  const float left = t->x + t->layer->x, top = t->y + t->layer->y;
  const auto extentX = static_cast<float>(static_cast<int32_t>(int64_t{set->tileWidth} * t->width));
  const auto extentY = static_cast<float>(static_cast<int32_t>(int64_t{set->tileHeight} * t->height));
  const float dx = px - left, dy = py - top;
  if (dx < 0 || dx >= extentX || dy < 0 || dy >= extentY) return hit;
  hit.inside = true;
  hit.column = static_cast<int32_t>(std::floor((1.0f / static_cast<float>(set->tileWidth)) * dx));
  hit.row = static_cast<int32_t>(std::floor((1.0f / static_cast<float>(set->tileHeight)) * dy));
  return hit;
}

uint32_t* ClampedCell(CLayerTilemapElement* t, const CellHit& hit) {
  const int32_t column = std::clamp(hit.column, 0, t->width - 1);
  const int32_t row = std::clamp(hit.row, 0, t->height - 1);
  return &t->cells[column + int64_t{row} * t->width];
}

void F_TilemapGetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  static const char* const kName = "tilemap_get_at_pixel";
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 3, kName)) return;
  auto* t = TilemapArg(args, kName, true, true);
  const CBackground* set = t ? PixelTileset(t, kName, "") : nullptr;
  if (!set) return;
  const CellHit hit = PixelToCell(t, set, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
  if (hit.inside) ResultUnsigned(result, *ClampedCell(t, hit));
}

void F_TilemapSetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  static const char* const kName = "tilemap_set_at_pixel";
  RValue_AssignBool(&result, false);
  if (!Counted(argc, 4, kName)) return;
  auto* t = TilemapArg(args, kName, true, true);
  const CBackground* set = t ? PixelTileset(t, kName, "\n") : nullptr;
  if (!set) return;
  const CellHit hit = PixelToCell(t, set, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
  if (!hit.inside) return;
  const uint32_t data = Arg_GetUInt32(args, 1);
  if (!IndexFits(t, data)) {
    Warn(kName, "tile index outside tile set count");
    return;
  }
  *ClampedCell(t, hit) = data;
  RValue_AssignBool(&result, true);
}

void CellAtPixel(RValue& result, int argc, RValue* args, const char* name, bool column) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 3, name)) return;
  auto* t = TilemapArg(args, name, true, true);
  const CBackground* set = t ? PixelTileset(t, name, "") : nullptr;
  if (!set) return;
  const CellHit hit = PixelToCell(t, set, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
  if (hit.inside) RValue_AssignReal(&result, column ? hit.column : hit.row);
}

void F_TilemapGetCellXAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CellAtPixel(result, argc, args, "tilemap_get_cell_x_at_pixel", true);
}

void F_TilemapGetCellYAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CellAtPixel(result, argc, args, "tilemap_get_cell_y_at_pixel", false);
}

void F_TilemapClear(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 2, "tilemap_clear")) return;
  auto* t = TilemapArg(args, "tilemap_clear", false, true);
  if (!t) return;
  if (!t->cells) {
    Error_Report("tilemap_clear() - tilemap element corrupted");
    return;
  }
  const uint32_t data = Arg_GetUInt32(args, 1);
  const int64_t n = int64_t{t->width} * t->height;
  for (int64_t i = 0; i < n; ++i) t->cells[i] = data;
}

void F_TilemapSetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 2, "tilemap_set_mask")) return;
  if (auto* t = TilemapArg(args, "tilemap_set_mask", true)) t->mask = Arg_GetUInt32(args, 1);
}

void F_TilemapGetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 1, "tilemap_get_mask")) return;
  if (auto* t = TilemapArg(args, "tilemap_get_mask", true)) ResultUnsigned(result, t->mask);
}

void F_TilemapSetGlobalMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (Counted(argc, 1, "tilemap_set_global_mask")) g_globalMask = Arg_GetUInt32(args, 0);
}

void F_TilemapGetGlobalMask(RValue& result, CInstance*, CInstance*, int, RValue*) {
  ResultUnsigned(result, g_globalMask);
}

// The tile word builtins: (name for the count text, argument count, result).
void F_TileSetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (Counted(argc, 1, "tile_set_empty")) ResultSigned(result, Arg_GetUInt32(args, 0) & ~kTileIndexMask);
}

void F_TileSetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 2, "tile_set_index")) return;
  const uint32_t data = Arg_GetUInt32(args, 0);
  ResultSigned(result, (data & ~kTileIndexMask) | Arg_GetUInt32(args, 1));
}

void TileSetBit(RValue& result, int argc, RValue* args, const char* name, uint32_t bit) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 2, name)) return;
  const uint32_t data = Arg_GetUInt32(args, 0);
  ResultSigned(result, Arg_GetFloat(args, 1) > 0.5f ? data | bit : data & ~bit);
}

void F_TileSetMirror(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TileSetBit(result, argc, args, "tile_set_mirror", kTileMirror);
}
void F_TileSetFlip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TileSetBit(result, argc, args, "tile_set_flip", kTileFlip);
}
void F_TileSetRotate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TileSetBit(result, argc, args, "tile_set_rotate", kTileRotate);
}

void TileGet(RValue& result, int argc, RValue* args, const char* name, uint32_t (*Read)(uint32_t)) {
  RValue_AssignReal(&result, -1);
  if (Counted(argc, 1, name)) RValue_AssignReal(&result, Read(Arg_GetUInt32(args, 0)));
}

void F_TileGetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TileGet(result, argc, args, "tilemap_tile_get_empty",
          [](uint32_t d) { return (d & kTileIndexMask) == 0 ? 1u : 0u; });
}
void F_TileGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TileGet(result, argc, args, "tilemap_tile_get_index", [](uint32_t d) { return d & kTileIndexMask; });
}
void F_TileGetMirror(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TileGet(result, argc, args, "tilemap_tile_get_mirror", [](uint32_t d) { return (d >> 28) & 1u; });
}
void F_TileGetFlip(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TileGet(result, argc, args, "tilemap_tile_get_flip", [](uint32_t d) { return (d >> 29) & 1u; });
}
void F_TileGetRotate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TileGet(result, argc, args, "tilemap_tile_get_rotate", [](uint32_t d) { return (d >> 30) & 1u; });
}

void F_TilesetGetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CBackground* set = Background_Get(Arg_GetInt32(args, 0));
  if (!set) return;
  KKObjectBase* info = Struct_New(&result);
  GCRootGuard rootInfo(info);
  constexpr uint32_t kAll = RVALUE_FLAG_ALL_ATTRIBUTES;
  info->AddReal("width", set->GetWidth(), kAll);
  info->AddReal("height", set->GetHeight(), kAll);
  info->AddReal("texture", set->tpe ? set->tpe->texture : set->texture, kAll);
  info->AddReal("tile_width", set->tileWidth, kAll);
  info->AddReal("tile_height", set->tileHeight, kAll);
  info->AddReal("tile_horizontal_separator", set->tileHorizontalSeparator, kAll);
  info->AddReal("tile_vertical_separator", set->tileVerticalSeparator, kAll);
  info->AddReal("tile_columns", set->tileColumns, kAll);
  info->AddReal("tile_count", set->tileCount, kAll);
  info->AddReal("frame_count", set->frameCount, kAll);
  info->AddReal("frame_length_ms", static_cast<double>(set->frameLength) / 1000.0, kAll);
  RValue framesValue;
  KKObjectBase* frames = Struct_New(&framesValue);
  GCRootGuard rootFrames(frames);
  for (int32_t tile = 0; tile < set->tileCount; ++tile) {
    std::vector<uint32_t> entries;
    for (int32_t f = 0; f < set->frameCount; ++f) {
      const uint32_t k = set->FrameOf(tile, f);
      if (k == 0) break;
      entries.push_back(k);
    }
    bool plain = true;
    for (uint32_t k : entries) plain = plain && k == static_cast<uint32_t>(tile);
    if (entries.empty() || plain) continue;
    RValue list;
    RValueArray* a = RValue_NewArray(&list, static_cast<int32_t>(entries.size()));
    if (!a) continue;
    for (size_t i = 0; i < entries.size(); ++i) RValue_AssignReal(&a->items[i], entries[i]);
    char name[16];
    std::snprintf(name, sizeof name, "%d", tile);
    KKObjectBase_AddValue(frames, name, &list, kAll);
  }
  KKObjectBase_AddValue(info, "frames", &framesValue, kAll);
}

void F_TilesetGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetString(&result, Background_GetName(Arg_GetInt32(args, 0)));
}

void F_DrawTilemap(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 3, "draw_tilemap")) return;
  auto* t = TilemapArg(args, "draw_tilemap", true);
  if (!t) return;
  if (!t->cells) {
    Error_Report("draw_tilemap() - tilemap element corrupted");
    return;
  }
  const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
  Tilemap_Draw(Room_GetViewRect(), nullptr, t, x, y, CallerDepth(self));
}

void F_DrawTile(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!Counted(argc, 5, "draw_tile")) return;
  const CBackground* set = Background_Get(Arg_GetInt32(args, 0));
  if (!set) {
    Warn("draw_tile", "couldn't find specified tilemap");
    return;
  }
  const uint32_t data = Arg_GetUInt32(args, 1);
  if ((data & kTileIndexMask) >= static_cast<uint32_t>(set->tileCount)) {
    Warn("draw_tile", "tile index outside tile set count");
    return;
  }
  const int32_t frame = Arg_GetInt32(args, 2);
  const float x = Arg_GetFloat(args, 3), y = Arg_GetFloat(args, 4);
  Tilemap_DrawTile(set, data, frame, x, y, CallerDepth(self));
}

const LayerBuiltin kTilemapBuiltins[] = {
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
    {"tilemap_tileset", F_TilemapTileset, 2},
    {"tilemap_x", F_TilemapX, 2},
    {"tilemap_y", F_TilemapY, 2},
    {"tilemap_set", F_TilemapSet, 4},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
    {"tilemap_get_tileset", F_TilemapGetField<kGetTileset, ReadTileset>, 1},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1},
    {"tilemap_get_width", F_TilemapGetField<kGetWidth, ReadWidth>, 1},
    {"tilemap_get_height", F_TilemapGetField<kGetHeight, ReadHeight>, 1},
    {"tilemap_set_width", F_TilemapSetWidth, 2},
    {"tilemap_set_height", F_TilemapSetHeight, 2},
    {"tilemap_get_x", F_TilemapGetField<kGetX, ReadX>, 1},
    {"tilemap_get_y", F_TilemapGetField<kGetY, ReadY>, 1},
    {"tilemap_get", F_TilemapGet, 3},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3},
    {"tilemap_get_frame", F_TilemapGetFrame, 1},
    {"tilemap_clear", F_TilemapClear, 2},
    {"tilemap_set_mask", F_TilemapSetMask, 2},
    {"tilemap_get_mask", F_TilemapGetMask, 1},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
    {"tile_set_empty", F_TileSetEmpty, 1},
    {"tile_set_index", F_TileSetIndex, 2},
    {"tile_set_flip", F_TileSetFlip, 2},
    {"tile_set_mirror", F_TileSetMirror, 2},
    {"tile_set_rotate", F_TileSetRotate, 2},
    {"tile_get_empty", F_TileGetEmpty, 1},
    {"tile_get_index", F_TileGetIndex, 1},
    {"tile_get_flip", F_TileGetFlip, 1},
    {"tile_get_mirror", F_TileGetMirror, 1},
    {"tile_get_rotate", F_TileGetRotate, 1},
    {"tileset_get_info", F_TilesetGetInfo, 1},
    {"tileset_get_name", F_TilesetGetName, 1},
    {"draw_tilemap", F_DrawTilemap, 3},
    {"draw_tile", F_DrawTile, 5},
    {"tileset_get_texture", Graphics_TilesetGetTexture, 1},
    {"tileset_get_uvs", Graphics_TilesetGetUVs, 1},
};

}  // namespace

// Collision's view of the tilemaps of the layer target room.
bool Tilemap_FindForCollision(int32_t id, TilemapView* out) {
  CRoom* room = Layer_GetTargetRoom();
  CLayerElement* e = room ? room->FindLayerElement(id) : nullptr;
  if (!e || e->kind != kElementTilemap || !e->layer) return false;
  auto* t = static_cast<CLayerTilemapElement*>(e);
  if (!t->cells) return false;
  out->tileset = t->tileset;
  out->x = t->x;
  out->y = t->y;
  out->layerX = e->layer->x;
  out->layerY = e->layer->y;
  out->width = t->width;
  out->height = t->height;
  out->frame = t->frame;
  out->cells = t->cells;
  out->mask = static_cast<int32_t>(t->mask);
  return true;
}

void Layer_AddTilemapBuiltins() {
  Layer_AddBuiltins(kTilemapBuiltins);
}
