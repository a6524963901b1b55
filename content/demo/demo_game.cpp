#include "demo_game.h"

#include <optional>
#include <vector>

#include "gfx/image_qoi.h"
#include "shell/writer/background_chunk.h"
#include "shell/writer/code_chunks.h"
#include "shell/writer/bytecode_asm.h"
#include "shell/writer/object_chunk.h"
#include "shell/writer/page_packer.h"
#include "shell/writer/room_chunk.h"
#include "shell/writer/sprite_chunk.h"
#include "shell/writer/texture_chunks.h"

namespace demo {
using DataWriter = datafile::DataWriter;
namespace {

constexpr uint8_t kFormat = 17;
constexpr int32_t kEventStep = 3, kEventDraw = 8;

// 0xRRGGBB to a page pixel (red in the low byte), opaque.
uint32_t Pixel(uint32_t rgb) {
  return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

datafile::PackImage Image(int w, int h, uint32_t (*at)(int, int)) {
  datafile::PackImage image{w, h, {}};
  image.pixels.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.pixels[static_cast<size_t>(y) * w + x] = at(x, y);
  return image;
}

// A 64 x 64 sky whose only detail is a lighter star at (8, 8).
template <uint32_t Sky>
uint32_t SkyPixel(int x, int y) {
  return Pixel(x == 8 && y == 8 ? 0xFFFFFFu : Sky);
}
uint32_t BallPixel(int x, int y) {
  const bool edge = x == 0 || y == 0 || x == kBallSize - 1 || y == kBallSize - 1;
  return Pixel(edge ? 0x403000u : kBallColour);
}
// Four 32 x 32 tiles in a row: 0 unused (never drawn), 1 ground, 2 earth, 3 stone.
uint32_t TilePixel(int x, int y) {
  static const uint32_t colours[4] = {0xFF00FFu, kGroundColour, 0x6B4A2Bu, 0x808080u};
  const int tile = x / kTile;
  const bool grain = tile > 1 && (x + y) % 8 == 0;
  return Pixel(grain ? 0x202020u : colours[tile]);
}

std::vector<uint8_t> EncodePage(const datafile::PagePixels& page) {
  std::vector<uint8_t> out;
  QOI_EncodePacked(reinterpret_cast<const uint8_t*>(page.pixels.data()), page.width, page.height, &out);
  return out;
}

datafile::SpriteDef Sprite(const char* name, int w, int h, datafile::DataWriter::Label frame, int origin) {
  datafile::SpriteDef s;
  s.name = name;
  s.width = w;
  s.height = h;
  s.bboxRight = w - 1;
  s.bboxBottom = h - 1;
  s.originX = s.originY = origin;
  s.frames = {frame};
  s.masks = {datafile::MaskFrom(w, h, [](int, int) { return true; })};
  return s;
}

struct ObjectPlan {
  const char* name;
  int32_t sprite;
  int32_t depth;
};

datafile::LayerDef BackgroundLayer(int32_t id, int32_t sprite) {
  datafile::LayerDef l;
  l.name = "Background";
  l.id = id;
  l.type = 1;
  l.depth = 200;
  l.background.sprite = sprite;
  l.background.htiled = l.background.vtiled = true;
  return l;
}

datafile::LayerDef InstanceLayer(const char* name, int32_t id, int32_t depth, std::vector<int32_t> instances) {
  datafile::LayerDef l;
  l.name = name;
  l.id = id;
  l.type = 2;
  l.depth = depth;
  l.instances = std::move(instances);
  return l;
}

datafile::RoomDef Room(const char* name) {
  datafile::RoomDef r;
  r.name = name;
  r.width = kWidth;
  r.height = kHeight;
  r.speed = 60;
  r.colour = 0;
  r.entry_format = 2;
  return r;
}

}  // namespace



void SetHeader(datafile::HeaderDef* header) {
  header->version = kFormat;
  header->window_width = kWidth;
  header->window_height = kHeight;
  header->game_speed = 60;
  header->room_order = {0, 1};
}

bool WriteChunks(DataWriter& w, const Options& options, std::string* error) {
  // Images: 0 room 0's sky, 1 room 1's sky, 2 the ball, 3 the tileset.
  const std::vector<datafile::PackImage> images = {
      Image(64, 64, SkyPixel<kSky0>), Image(64, 64, SkyPixel<kSky1>), Image(kBallSize, kBallSize, BallPixel),
      Image(4 * kTile, kTile, TilePixel)};
  datafile::PackedPages packed;
  if (!datafile::PackPages(images, {}, &packed, error)) return false;
  const std::vector<DataWriter::Label> entries = datafile::WriteTPAG(w, packed.entries);

  datafile::WriteSPRT(w,
                      std::vector<std::optional<datafile::SpriteDef>>{
                          Sprite("spr_sky0", 64, 64, entries[0], 0), Sprite("spr_sky1", 64, 64, entries[1], 0),
                          Sprite("spr_ball", kBallSize, kBallSize, entries[2], kBallSize / 2)},
                      true);

  datafile::BackgroundDef tiles;
  tiles.name = "ts_ground";
  tiles.entry = entries[3];
  tiles.tileWidth = tiles.tileHeight = kTile;
  tiles.columns = 4;
  tiles.framesPerTile = 1;
  tiles.tileCount = 4;
  tiles.frames = {0, 1, 2, 3};
  datafile::WriteBGND(w, std::vector<std::optional<datafile::BackgroundDef>>{tiles}, true);

  // Objects, each with a compiled Step and Draw event (the code entries only
  // name them; their byte code is never run).
  std::vector<ObjectPlan> plans = {{"obj_demo_ball", 2, 0}, {"obj_demo_label0", -1, 0}, {"obj_demo_label1", -1, 0}};
  if (options.testVariant) plans.push_back({"obj_demo_test", -1, 0});
  std::vector<datafile::CodeEntryDef> code;
  std::vector<std::optional<datafile::ObjectDef>> objects;
  for (const ObjectPlan& plan : plans) {
    datafile::ObjectDef o;
    o.name = plan.name;
    o.sprite = plan.sprite;
    o.depth = plan.depth;
    o.events.resize(kEventDraw + 1);
    for (int32_t type : {kEventStep, kEventDraw}) {
      datafile::Asm a;
      a.Exit();
      o.events[static_cast<size_t>(type)] = {{0, static_cast<int32_t>(code.size())}};
      code.push_back({std::string("tql_Object_") + plan.name + (type == kEventStep ? "_Step_0" : "_Draw_0"),
                      a.Finish()});
    }
    objects.push_back(o);
  }
  datafile::WriteOBJT(w, objects, kFormat);

  // Rooms. Instance ids: 100001 ball, 100002 label, 100003 test object.
  datafile::RoomDef first = Room("rm_demo0");
  first.instances = {{kBallStartX, kBallY, 0, 100001}, {0, 0, 1, 100002}};
  datafile::LayerDef ground;
  ground.name = "Tiles";
  ground.id = 2;
  ground.type = 4;
  ground.depth = 100;
  ground.tileset = 0;
  ground.cells_wide = kWidth / kTile;
  ground.cells_high = (kHeight + kTile - 1) / kTile;
  ground.cells.assign(static_cast<size_t>(ground.cells_wide) * ground.cells_high, 0);
  for (int row = kGroundRow; row < ground.cells_high; ++row)
    for (int col = 0; col < ground.cells_wide; ++col)
      ground.cells[static_cast<size_t>(row) * ground.cells_wide + col] =
          row == kGroundRow ? 1u : (col % 5 == 0 ? 3u : 2u);
  first.layers = {BackgroundLayer(1, 0), ground, InstanceLayer("Instances", 3, 0, {100001, 100002})};

  datafile::RoomDef second = Room("rm_demo1");
  second.instances = {{0, 0, 2, 100004}};
  second.layers = {BackgroundLayer(1, 1), InstanceLayer("Instances", 3, 0, {100004})};

  if (options.testVariant) {
    first.instances.push_back({0, 0, 3, 100003});
    first.layers.push_back(InstanceLayer("Test", 4, -100, {100003}));
    second.instances.push_back({0, 0, 3, 100005});
    second.layers.push_back(InstanceLayer("Test", 4, -100, {100005}));
  }
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{first, second}, kFormat);

  datafile::CodeReferences refs = datafile::WriteCODE(w, code, kFormat);
  datafile::WriteVARI(w, {}, refs.variables, kFormat);
  datafile::WriteFUNC(w, refs.functions, {}, kFormat);

  const std::vector<datafile::TextureDef> pages = datafile::PagesToTextures(packed.pages, EncodePage);
  datafile::WriteTXTR(w, pages);
  return true;
}

}  // namespace demo
