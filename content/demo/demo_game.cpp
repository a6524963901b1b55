#include "demo_game.h"

#include <optional>
#include <vector>

#include "font_raster.h"
#include "gfx/images/image_qoi.h"
#include "shell/writer/assets/background_chunk.h"
#include "shell/writer/assets/font_chunk.h"
#include "shell/writer/assets/page_packer.h"
#include "shell/writer/assets/particle_chunks.h"
#include "shell/writer/assets/sprite_chunk.h"
#include "shell/writer/assets/texture_chunks.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"

namespace demo {
using DataWriter = datafile::DataWriter;
namespace {

constexpr uint8_t kFormat = 17;
constexpr int32_t kEventCreate = 0, kEventStep = 3, kEventOther = 7, kEventDraw = 8;
constexpr int32_t kStepEnd = 2;
constexpr int32_t kOtherRoomStart = 4, kOtherRoomEnd = 5;
constexpr int32_t kEventKeyboard = 5, kEventKeyPress = 9, kEventKeyRelease = 10, kSpaceKey = 32;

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
template <uint32_t Fill>
uint32_t BallPixel(int x, int y) {
  const bool edge = x == 0 || y == 0 || x == kBallSize - 1 || y == kBallSize - 1;
  return Pixel(edge ? 0x403000u : Fill);
}
// Four 32 x 32 tiles in a row: 0 unused (never drawn), 1 ground, 2 earth, 3 stone.
uint32_t TilePixel(int x, int y) {
  static const uint32_t colours[4] = {0xFF00FFu, kGroundColour, 0x6B4A2Bu, 0x808080u};
  const int tile = x / kTile;
  const bool grain = tile > 1 && (x + y) % 8 == 0;
  return Pixel(grain ? 0x202020u : colours[tile]);
}

// The labels' font: white texels whose alpha is the glyph coverage.
bool RenderFont(datafile::PackImage* image, fontraster::Raster* raster, std::string* error) {
  if (!fontraster::Render(KK_DEMO_FONT, kFontPoints, 32, 127, 256, 0, 2, raster, error)) return false;
  image->width = raster->width;
  image->height = raster->height;
  image->trim = false;
  image->pixels.resize(raster->alpha.size());
  for (size_t i = 0; i < raster->alpha.size(); ++i)
    image->pixels[i] = (uint32_t{raster->alpha[i]} << 24) | 0xFFFFFFu;
  return true;
}

datafile::FontDef Font(const fontraster::Raster& raster, DataWriter::Label entry) {
  datafile::FontDef f;
  f.name = "fnt_demo";
  f.fontName = "DejaVu Sans";
  f.size = kFontPoints;
  f.bold = true;
  f.first = 32;
  f.last = 127;
  f.antialiasPlusOne = 2;
  f.entry = entry;
  f.ascender = raster.ascender;
  f.lineHeight = raster.lineHeight;
  for (const fontraster::Glyph& g : raster.glyphs) {
    datafile::FontGlyphDef d;
    d.ch = static_cast<uint16_t>(g.ch);
    d.x = static_cast<int16_t>(g.x);
    d.y = static_cast<int16_t>(g.y);
    d.w = static_cast<int16_t>(g.w);
    d.h = static_cast<int16_t>(g.h);
    d.shift = static_cast<int16_t>(g.shift);
    f.glyphs.push_back(d);
  }
  return f;
}

std::vector<uint8_t> EncodePage(const datafile::PagePixels& page) {
  std::vector<uint8_t> out;
  QOI_EncodePacked(reinterpret_cast<const uint8_t*>(page.pixels.data()), page.width, page.height, &out);
  return out;
}

datafile::SpriteDef Sprite(const char* name, int w, int h, std::vector<DataWriter::Label> frames,
                           int origin) {
  datafile::SpriteDef s;
  s.name = name;
  s.width = w;
  s.height = h;
  s.bboxRight = w - 1;
  s.bboxBottom = h - 1;
  s.originX = s.originY = origin;
  s.frames = std::move(frames);
  s.masks = {datafile::MaskFrom(w, h, [](int, int) { return true; })};
  return s;
}

struct EventPlan {
  int32_t type, subtype;
  const char* suffix;  // of the code entry's name
};

struct ObjectPlan {
  const char* name;
  int32_t sprite;
  int32_t depth;
  std::vector<EventPlan> events;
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

datafile::LayerDef InstanceLayer(const char* name, int32_t id, int32_t depth,
                                 std::vector<int32_t> instances) {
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

// Room 0: sky, ground tiles, the ball and its label; room 1: another sky
// and label. Instance ids: 100001 ball, 100002 and 100004 labels, 100003 and
// 100005 test objects.
void WriteDemoRooms(DataWriter& w, const Options& options) {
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
  if (options.particles) {
    // One burst of still squares at room start, alive for the whole run.
    datafile::ParticleEmitterDef sparks;
    sparks.name = "sparks";
    sparks.mode = 1;
    sparks.number = 5;
    sparks.shape = 2;
    sparks.sizeXMin = sparks.sizeXMax = sparks.sizeYMin = sparks.sizeYMax = 0.5f;
    sparks.lifeMin = sparks.lifeMax = 100000;
    // Red in the low byte, blue in the third, alpha on top.
    const uint32_t colour =
        0xFF000000u | (kSparkColour >> 16) | (kSparkColour & 0xFF00u) | (kSparkColour & 0xFFu) << 16;
    sparks.colours[0] = sparks.colours[1] = sparks.colours[2] = colour;
    datafile::WritePSEM(w, {sparks});
    datafile::WritePSYS(w, std::vector<std::optional<datafile::ParticleSystemDef>>{
                               datafile::ParticleSystemDef{"ps_sparks", 0, 0, 0, false, {0}}});
    datafile::LayerDef layer;
    layer.name = "Sparks";
    layer.id = 5;
    layer.type = 3;
    layer.depth = -50;
    datafile::LayerAssetDef element;
    element.name = "sparks_1";
    element.x = kSparkX;
    element.y = kSparkY;
    layer.particles = {element};
    first.layers.push_back(layer);
  }
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{first, second}, kFormat);
}

void SetHeader(datafile::HeaderDef* header, const Options& options) {
  header->version = kFormat;
  header->window_width = kWidth;
  header->window_height = kHeight;
  // The bunnymark runs unpaced.
  header->game_speed = options.Bunnymark() ? 0 : 60;
  header->room_order = options.Bunnymark() ? std::vector<int32_t>{0} : std::vector<int32_t>{0, 1};
}

bool WriteChunks(DataWriter& w, const Options& options, std::string* error) {
  // Images: 0 room 0's sky, 1 room 1's sky, 2 and 3 the ball's frames, 4
  // the tileset, 5 the font.
  std::vector<datafile::PackImage> images = {Image(64, 64, SkyPixel<kSky0>), Image(64, 64, SkyPixel<kSky1>),
                                             Image(kBallSize, kBallSize, BallPixel<kBallColour>),
                                             Image(kBallSize, kBallSize, BallPixel<kBallColour1>),
                                             Image(4 * kTile, kTile, TilePixel)};
  fontraster::Raster raster;
  images.emplace_back();
  if (!RenderFont(&images.back(), &raster, error)) return false;
  datafile::PackedPages packed;
  if (!datafile::PackPages(images, {}, &packed, error)) return false;
  const std::vector<DataWriter::Label> entries = datafile::WriteTPAG(w, packed.entries);

  std::vector<std::optional<datafile::SpriteDef>> sprites = {
      Sprite("spr_sky0", 64, 64, {entries[0]}, 0), Sprite("spr_sky1", 64, 64, {entries[1]}, 0),
      Sprite("spr_ball", kBallSize, kBallSize, {entries[2], entries[3]}, kBallSize / 2)};
  // Sprite 3, the like-for-like bunny: one frame, its origin at the top left
  // as the peer draws its image.
  if (options.likeForLike) sprites.push_back(Sprite("spr_bunny", kBallSize, kBallSize, {entries[2]}, 0));
  datafile::WriteSPRT(w, sprites, true);
  datafile::WriteFONT(w, std::vector<std::optional<datafile::FontDef>>{Font(raster, entries[5])}, kFormat);

  datafile::BackgroundDef tiles;
  tiles.name = "ts_ground";
  tiles.entry = entries[4];
  tiles.tileWidth = tiles.tileHeight = kTile;
  tiles.columns = 4;
  tiles.framesPerTile = 1;
  tiles.tileCount = 4;
  tiles.frames = {0, 1, 2, 3};
  datafile::WriteBGND(w, std::vector<std::optional<datafile::BackgroundDef>>{tiles}, true);

  // Objects with compiled events (the code entries only name them; their
  // byte code is never run). The byte-code variant's names match no
  // compiled function, so the whole game runs its byte code.
  const std::vector<EventPlan> stepDraw = {{kEventStep, 0, "_Step_0"}, {kEventDraw, 0, "_Draw_0"}};
  std::vector<ObjectPlan> plans;
  if (options.likeForLike) {
    // Moved by the built-in motion, turned at the walls in End Step, before
    // they are drawn: never outside the window when drawn.
    plans = {{"obj_bunny_boxed", 3, 0, {{kEventCreate, 0, "_Create_0"}, {kEventStep, kStepEnd, "_Step_2"}}},
             {"obj_bunnymark", -1, 0, {{kEventStep, 0, "_Step_0"}}}};
  } else if (options.bunnies > 0) {
    // No Draw event: the bunnies are drawn by the default sprite drawing.
    plans = {{"obj_bunny", 2, 0, {{kEventCreate, 0, "_Create_0"}, {kEventStep, 0, "_Step_0"}}},
             {"obj_bunnymark", -1, 0, {{kEventStep, 0, "_Step_0"}}}};
  } else {
    std::vector<EventPlan> ball = stepDraw;
    ball.insert(ball.begin(), {kEventCreate, 0, "_Create_0"});  // sets the blink's pace
    plans = {{"obj_demo_ball", 2, 0, ball},
             {"obj_demo_label0", -1, 0, stepDraw},
             {"obj_demo_label1", -1, 0, stepDraw}};
  }
  if (options.testVariant && !options.Bunnymark()) {
    std::vector<EventPlan> events = stepDraw;
    events.insert(events.end(), {{kEventCreate, 0, "_Create_0"},
                                 {kEventOther, kOtherRoomStart, "_Other_4"},
                                 {kEventOther, kOtherRoomEnd, "_Other_5"},
                                 {kEventKeyboard, kSpaceKey, "_Keyboard_32"},
                                 {kEventKeyPress, kSpaceKey, "_KeyPress_32"},
                                 {kEventKeyRelease, kSpaceKey, "_KeyRelease_32"}});
    plans.push_back({"obj_demo_test", -1, 0, events});
  }
  std::vector<datafile::CodeEntryDef> code;
  std::vector<std::optional<datafile::ObjectDef>> objects;
  for (const ObjectPlan& plan : plans) {
    datafile::ObjectDef o;
    o.name = plan.name;
    o.sprite = plan.sprite;
    o.depth = plan.depth;
    o.events.resize(kEventKeyRelease + 1);
    const bool testObject = std::string(plan.name) == "obj_demo_test";
    for (const EventPlan& e : plan.events) {
      datafile::Asm a;
      // The byte-code variant's test object ends the game in its first step.
      if (options.byteCode && testObject && e.type == kEventStep)
        a.Call("game_end", 0).Popz(datafile::VmType::V);
      a.Exit();
      o.events[static_cast<size_t>(e.type)].push_back({e.subtype, static_cast<int32_t>(code.size())});
      code.push_back(
          {std::string(options.byteCode ? "bc_Object_" : "tql_Object_") + plan.name + e.suffix, a.Finish()});
    }
    objects.push_back(o);
  }
  datafile::WriteOBJT(w, objects, kFormat);

  if (options.Bunnymark()) {
    // N bunnies spread over the upper room, then the measuring object.
    datafile::RoomDef room = Room("rm_bunnymark");
    room.speed = 0;
    std::vector<int32_t> ids;
    for (int i = 0; i < options.bunnies; ++i) {
      const int32_t id = 100001 + i;
      room.instances.push_back({(i * 37) % kWidth, (i * 53) % (kHeight / 2), 0, id});
      ids.push_back(id);
    }
    const int32_t controller = 100001 + options.bunnies;
    room.instances.push_back({0, 0, 1, controller});
    ids.push_back(controller);
    room.layers = {InstanceLayer("Instances", 2, 0, ids)};
    if (!options.likeForLike) room.layers.insert(room.layers.begin(), BackgroundLayer(1, 0));
    datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kFormat);
  } else {
    WriteDemoRooms(w, options);
  }

  datafile::CodeReferences refs = datafile::WriteCODE(w, code, kFormat);
  datafile::WriteVARI(w, {}, refs.variables, kFormat);
  datafile::WriteFUNC(w, refs.functions, {}, kFormat);

  const std::vector<datafile::TextureDef> pages = datafile::PagesToTextures(packed.pages, EncodePage);
  datafile::WriteTXTR(w, pages);
  return true;
}

std::vector<uint8_t> GameFile(const Options& options, const std::string& gameName, std::string* error) {
  DataWriter w;
  datafile::HeaderDef header;
  header.game_name = gameName;
  SetHeader(&header, options);
  datafile::WriteGEN8(w, header);
  if (!WriteChunks(w, options, error)) return {};
  w.StringTable();
  return w.Finish();
}

}  // namespace demo
