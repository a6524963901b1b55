#include "shell/writer/room_chunk.h"

#include "shell/writer/slot_labels.h"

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

// A list: its count and record offsets, then the records.
template <class T, class WriteRecord>
void RecordList(DataWriter& w, DataWriter::Label at, const std::vector<T>& records, WriteRecord write) {
  w.Bind(at);
  std::vector<DataWriter::Label> labels;
  for (size_t k = 0; k < records.size(); ++k) labels.push_back(w.NewLabel());
  w.OffsetList(labels);
  for (size_t k = 0; k < records.size(); ++k) {
    w.Bind(labels[k]);
    write(w, records[k]);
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
  if (r.entry_format >= 2) w.U32(0);  // layer list
  if (r.entry_format >= 3) w.U32(0);  // sequence list
  RecordList(w, lists[0], r.backgrounds, Background);
  RecordList(w, lists[1], r.views, View);
  RecordList(w, lists[2], r.instances, Instance);
  RecordList(w, lists[3], r.tiles, Tile);
}

}  // namespace

void WriteROOM(DataWriter& w, Slots<RoomDef> rooms, uint8_t format_version) {
  WriteSlotChunk(w, "ROOM", rooms,
                 [format_version](DataWriter& w, const RoomDef& r) { Room(w, r, format_version); });
}

}  // namespace datafile
