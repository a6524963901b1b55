#include "shell/writer/container/header_chunk.h"

namespace datafile {

namespace {

// Bytes 44 to 99: major version, window and info flags (version 8 and later).
void WriteWindowFields(DataWriter& w, const HeaderDef& h) {
  w.I32(h.major_version);
  w.Zeros(12);
  w.I32(h.window_width);
  w.I32(h.window_height);
  w.U32(h.info_flags);
  w.Zeros(28);
}

// Bytes 100 up to the room order; each version adds its field.
void WriteVersionedFields(DataWriter& w, const HeaderDef& h) {
  if (h.version >= 10) w.StringOrNone(h.display_name);
  if (h.version >= 11) w.Zeros(8);
  if (h.version >= 12) w.U64(h.feature_bits);
  if (h.version >= 13) w.U32(0);
  if (h.version >= 14) w.U32(0);
}

}  // namespace

void WriteGEN8(DataWriter& w, const HeaderDef& h) {
  w.BeginChunk("GEN8");
  w.U8(h.debugger_disabled);
  w.U8(h.version);
  w.U16(0);
  w.U32(0);
  w.StringOrNone(h.config_name);
  w.I32(h.last_instance_id);
  w.I32(h.last_tile_id);
  w.I32(h.game_id);
  w.Bytes(h.identifier);
  w.String(h.game_name);
  if (h.version >= 8) {
    WriteWindowFields(w, h);
    WriteVersionedFields(w, h);
  }
  w.U32(static_cast<uint32_t>(h.room_order.size()));
  for (int32_t room : h.room_order) w.I32(room);
  if (h.version >= 14 && h.major_version >= 2) {
    w.Zeros(40);
    w.F32(h.game_speed);
  }
  w.EndChunk();
}

}  // namespace datafile
