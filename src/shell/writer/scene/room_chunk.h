#pragma once
// The room chunk (ROOM): count N, then N offsets of room entries (0 for an
// empty slot). An entry is {name, caption, width, height, speed, persistent,
// colour, show colour, creation code index, flags (16 bits: 1 views
// enabled, 2 clear with the window colour, 4 keep the display buffer),
// entry format (16 bits), background list, view list, instance list, tile
// list}; from format version 6 a physics block follows {physics on, 16
// unused bytes, gravity x, gravity y, pixels to metres}; from entry format 2
// a layer list offset, from 3 a sequence list offset (0 when the list is
// empty; else the list {count, sequence indices} follows the layers).
// Each list is a count and that many record offsets. Records: background
// ten 32-bit words; view fourteen; instance {x, y, object, id, creation
// code, x scale, y scale, image speed, image index, colour, angle,
// pre-create code}; tile {x, y, background, source left, source top, width,
// height, depth, id, x scale, y scale, colour}.
//
// Layer list: count and record offsets. A layer record is {name, id, type,
// depth, x, y, hspeed, vspeed, visible, effect enabled, effect type name,
// property count, properties {type, name, value text}}, then by type: 1
// background {visible, foreground, sprite, htiled, vtiled, stretch, colour,
// image index, image speed, speed type}; 2 instances {count, ids}; 3 assets
// {legacy tile, sprite, sequence and particle list offsets}; 4 tilemap
// {tileset, width, height, cells}; 6 effect (nothing). Asset records:
// legacy tile {x, y, sprite, left, top, width, height, two unused words,
// x scale, y scale, colour}; sprite {name, sprite, x, y, x scale, y scale,
// colour, image speed, speed type, image index, angle}; sequence {name,
// sequence, x, y, x scale, y scale, colour, speed scale, speed type, start
// head, angle}; particle system {name, asset, x, y, x scale, y scale,
// colour, angle}.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct RoomBackgroundDef {
  bool visible = false, foreground = false;
  int32_t index = -1;
  int32_t x = 0, y = 0;
  bool htiled = true, vtiled = true;
  int32_t hspeed = 0, vspeed = 0;
  bool stretch = false;
};

struct RoomViewDef {
  bool visible = false;
  int32_t x = 0, y = 0, w = 640, h = 480;
  int32_t port_x = 0, port_y = 0, port_w = 640, port_h = 480;
  int32_t hborder = 32, vborder = 32;
  int32_t hspeed = -1, vspeed = -1;
  int32_t object = -1;
};

struct RoomInstanceDef {
  int32_t x = 0, y = 0;
  int32_t object = 0;
  int32_t id = 100001;
  int32_t creation_code = -1;
  float xscale = 1, yscale = 1;
  float image_speed = 1;
  int32_t image_index = 0;
  uint32_t colour = 0xFFFFFFFF;  // blend in the low 24 bits, alpha on top
  float angle = 0;
  int32_t pre_create_code = -1;
};

struct RoomTileDef {
  int32_t x = 0, y = 0;
  int32_t background = 0;
  int32_t source_left = 0, source_top = 0, width = 16, height = 16;
  int32_t depth = 0;
  int32_t id = 10000001;
  float xscale = 1, yscale = 1;
  uint32_t colour = 0xFFFFFFFF;
};

struct LayerPropertyDef {
  int32_t type = 0;  // 0 real, 1 colour, 2 text
  std::string name;
  std::string value;  // empty: no value text
};

struct LayerBackgroundDef {
  bool visible = true, foreground = false;
  int32_t sprite = -1;
  bool htiled = false, vtiled = false, stretch = false;
  uint32_t colour = 0xFFFFFFFF;
  float image_index = 0, image_speed = 1;
  int32_t speed_type = 0;
};

struct LayerTileDef {
  int32_t x = 0, y = 0, sprite = 0, left = 0, top = 0, width = 16, height = 16;
  float xscale = 1, yscale = 1;
  uint32_t colour = 0xFFFFFFFF;
};

// A sprite, sequence or particle system placed on an asset layer; `speed`
// is the image speed or speed scale, `head` the image index or start head.
struct LayerAssetDef {
  std::string name;
  int32_t index = 0;
  int32_t x = 0, y = 0;
  float xscale = 1, yscale = 1;
  uint32_t colour = 0xFFFFFFFF;
  float speed = 1;
  int32_t speed_type = 0;
  float head = 0;
  float angle = 0;
};

struct LayerDef {
  std::string name;  // empty: none
  int32_t id = 0;
  int32_t type = 2;  // 1 background, 2 instances, 3 assets, 4 tilemap, 6 effect
  int32_t depth = 0;
  float x = 0, y = 0, hspeed = 0, vspeed = 0;
  bool visible = true, effect_enabled = true;
  std::string effect_type;  // empty: no effect
  std::vector<LayerPropertyDef> properties;
  LayerBackgroundDef background;
  std::vector<int32_t> instances;
  std::vector<LayerTileDef> tiles;
  std::vector<LayerAssetDef> sprites, sequences, particles;
  int32_t tileset = 0;
  int32_t cells_wide = 0, cells_high = 0;
  std::vector<uint32_t> cells;
};

struct RoomDef {
  std::string name;
  std::string caption;  // empty: none
  int32_t width = 640, height = 480;
  int32_t speed = 30;
  bool persistent = false;
  uint32_t colour = 0xC0C0C0;
  bool show_colour = true;
  int32_t creation_code = -1;
  uint16_t flags = 0;
  int16_t entry_format = 1;
  std::vector<RoomBackgroundDef> backgrounds;
  std::vector<RoomViewDef> views;
  std::vector<RoomInstanceDef> instances;
  std::vector<RoomTileDef> tiles;
  // Entry format 2 and later.
  std::vector<LayerDef> layers;
  // Entry format 3 and later: sequences placed on a layer of their own.
  std::vector<int32_t> sequences;
  // Format version 6 and later.
  bool physics = false;
  float gravity_x = 0, gravity_y = 10;
  float pixels_to_metres = 0.1f;
};

void WriteROOM(DataWriter& w, Slots<RoomDef> rooms, uint8_t format_version);

}  // namespace datafile
