#include "shell/writer/scene/room_chunk.h"

#include "shell/writer/code/slot_labels.h"
#include "shell/writer/scene/sequence_chunk.h"

namespace datafile {

namespace {

void Bool(DataWriter& w, bool v) {
  w.I32(v ? 1 : 0);
}

void Background(DataWriter& w, const RoomBackgroundDef& b) {
  Bool(w, b.visible);
  Bool(w, b.foreground);
  for (int32_t v : {b.index, b.x, b.y}) w.I32(v);
  Bool(w, b.htiled);
  Bool(w, b.vtiled);
  w.I32(b.hspeed);
  w.I32(b.vspeed);
  Bool(w, b.stretch);
}

void View(DataWriter& w, const RoomViewDef& v) {
  Bool(w, v.visible);
  for (int32_t x : {v.x, v.y, v.w, v.h, v.port_x, v.port_y, v.port_w, v.port_h, v.hborder, v.vborder,
                    v.hspeed, v.vspeed, v.object})
    w.I32(x);
}

void Instance(DataWriter& w, const RoomInstanceDef& i) {
  for (int32_t v : {i.x, i.y, i.object, i.id, i.creation_code}) w.I32(v);
  w.F32(i.xscale);
  w.F32(i.yscale);
  w.F32(i.image_speed);
  w.I32(i.image_index);
  w.U32(i.colour);
  w.F32(i.angle);
  w.I32(i.pre_create_code);
}

void Tile(DataWriter& w, const RoomTileDef& t) {
  for (int32_t v : {t.x, t.y, t.background, t.source_left, t.source_top, t.width, t.height, t.depth, t.id})
    w.I32(v);
  w.F32(t.xscale);
  w.F32(t.yscale);
  w.U32(t.colour);
}

void LayerTile(DataWriter& w, const LayerTileDef& t) {
  for (int32_t v : {t.x, t.y, t.sprite, t.left, t.top, t.width, t.height, 0, 0}) w.I32(v);
  w.F32(t.xscale);
  w.F32(t.yscale);
  w.U32(t.colour);
}

// Sprites and sequences share their layout; particle systems stop after
// the colour with their angle.
void Asset(DataWriter& w, const LayerAssetDef& a, bool particle) {
  w.StringOrNone(a.name);
  for (int32_t v : {a.index, a.x, a.y}) w.I32(v);
  w.F32(a.xscale);
  w.F32(a.yscale);
  w.U32(a.colour);
  if (!particle) {
    w.F32(a.speed);
    w.I32(a.speed_type);
    w.F32(a.head);
  }
  w.F32(a.angle);
}

void Layer(DataWriter& w, const LayerDef& l) {
  w.StringOrNone(l.name);
  for (int32_t v : {l.id, l.type, l.depth}) w.I32(v);
  for (float v : {l.x, l.y, l.hspeed, l.vspeed}) w.F32(v);
  Bool(w, l.visible);
  Bool(w, l.effect_enabled);
  w.StringOrNone(l.effect_type);
  w.I32(static_cast<int32_t>(l.properties.size()));
  for (const LayerPropertyDef& p : l.properties) {
    w.I32(p.type);
    w.String(p.name);
    w.StringOrNone(p.value);
  }
  switch (l.type) {
    case 1: {
      const LayerBackgroundDef& b = l.background;
      Bool(w, b.visible);
      Bool(w, b.foreground);
      w.I32(b.sprite);
      Bool(w, b.htiled);
      Bool(w, b.vtiled);
      Bool(w, b.stretch);
      w.U32(b.colour);
      w.F32(b.image_index);
      w.F32(b.image_speed);
      w.I32(b.speed_type);
      break;
    }
    case 2:
      w.I32(static_cast<int32_t>(l.instances.size()));
      for (int32_t id : l.instances) w.I32(id);
      break;
    case 3: {
      DataWriter::Label lists[4] = {w.NewLabel(), w.NewLabel(), w.NewLabel(), w.NewLabel()};
      for (DataWriter::Label list : lists) w.OffsetOf(list);
      RecordList(w, lists[0], l.tiles, LayerTile);
      RecordList(w, lists[1], l.sprites, [](DataWriter& w, const LayerAssetDef& a) { Asset(w, a, false); });
      RecordList(w, lists[2], l.sequences, [](DataWriter& w, const LayerAssetDef& a) { Asset(w, a, false); });
      RecordList(w, lists[3], l.particles, [](DataWriter& w, const LayerAssetDef& a) { Asset(w, a, true); });
      break;
    }
    case 4:
      for (int32_t v : {l.tileset, l.cells_wide, l.cells_high}) w.I32(v);
      for (uint32_t c : l.cells) w.U32(c);
      break;
    default:
      break;
  }
}

void Room(DataWriter& w, const RoomDef& r, uint8_t format_version) {
  DataWriter::Label lists[4] = {w.NewLabel(), w.NewLabel(), w.NewLabel(), w.NewLabel()};
  w.String(r.name);
  w.StringOrNone(r.caption);
  for (int32_t v : {r.width, r.height, r.speed}) w.I32(v);
  Bool(w, r.persistent);
  w.U32(r.colour);
  Bool(w, r.show_colour);
  w.I32(r.creation_code);
  w.U16(r.flags);
  w.I16(r.entry_format);
  for (DataWriter::Label list : lists) w.OffsetOf(list);
  if (format_version >= kFormatPhysicsBlock) {
    Bool(w, r.physics);
    w.Zeros(16);
    w.F32(r.gravity_x);
    w.F32(r.gravity_y);
    w.F32(r.pixels_to_metres);
  }
  DataWriter::Label layers = w.NewLabel();
  if (r.entry_format >= 2) w.OffsetOf(layers);
  DataWriter::Label sequences = DataWriter::kNoLabel;
  if (r.entry_format >= 3) {
    if (r.sequences.empty()) {
      w.U32(0);
    } else {
      sequences = w.NewLabel();
      w.OffsetOf(sequences);
    }
  }
  RecordList(w, lists[0], r.backgrounds, Background);
  RecordList(w, lists[1], r.views, View);
  RecordList(w, lists[2], r.instances, Instance);
  RecordList(w, lists[3], r.tiles, Tile);
  if (r.entry_format >= 2) RecordList(w, layers, r.layers, Layer);
  if (sequences != DataWriter::kNoLabel) {
    w.Bind(sequences);
    WriteRoomSequenceList(w, r.sequences);
  }
}

}  // namespace

void WriteROOM(DataWriter& w, Slots<RoomDef> rooms, uint8_t format_version) {
  WriteSlotChunk(w, "ROOM", rooms,
                 [format_version](DataWriter& w, const RoomDef& r) { Room(w, r, format_version); });
}

}  // namespace datafile
