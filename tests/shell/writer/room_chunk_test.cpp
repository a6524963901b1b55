#include "shell/writer/scene/room_chunk.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "image_builder.h"
#include "writer_fixture.h"

namespace {

using datafile::DataWriter;
using datafile::RoomDef;
using testimage::Form;

// One room of every record kind at format version 6 (physics block) and
// entry format 2 (an empty layer list), and an empty slot.
TEST(RoomChunk, WritesEntryPhysicsAndRecords) {
  DataWriter w = WriterWithStrings({"rm", "cap"});
  RoomDef r;
  r.name = "rm";
  r.caption = "cap";
  r.width = 320;
  r.speed = 60;
  r.creation_code = 4;
  r.flags = 5;
  r.entry_format = 2;
  r.backgrounds = {{true, false, 2, 3, 4, true, false, 5, 6, true}};
  r.views = {{true, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}};
  r.instances = {{10, 20, 1, 100005, 7, 2.0f, 3.0f, 0.5f, 1, 0x80FF0000, 45.0f, -1}};
  r.tiles = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 1.5f, 2.5f, 0xFF00FF00}};
  r.physics = true;
  std::vector<std::optional<RoomDef>> rooms = {std::nullopt, r};
  datafile::WriteROOM(w, rooms, 6);

  auto img = Form().Strg({"rm", "cap"});
  img.Chunk("ROOM");
  const uint32_t d = img.Here();
  const uint32_t e = d + 12, bg = e + 92, vw = bg + 48, in = vw + 64, tl = in + 56, ly = tl + 56;
  img.U32(2).U32(0).U32(e);
  img.Str("rm").Str("cap").I32(320).I32(480).I32(60).I32(0).U32(0xC0C0C0).I32(1).I32(4);
  img.U16(5).U16(2).U32(bg).U32(vw).U32(in).U32(tl);
  img.I32(1).Zeros(16).F32(0).F32(10).F32(0.1f).U32(ly);
  img.U32(1).U32(bg + 8).I32(1).I32(0).I32(2).I32(3).I32(4).I32(1).I32(0).I32(5).I32(6).I32(1);
  img.U32(1).U32(vw + 8).I32(1);
  for (int32_t v = 1; v <= 13; ++v) img.I32(v);
  img.U32(1).U32(in + 8).I32(10).I32(20).I32(1).I32(100005).I32(7).F32(2).F32(3).F32(0.5f).I32(1);
  img.U32(0x80FF0000).F32(45).I32(-1);
  img.U32(1).U32(tl + 8);
  for (int32_t v = 1; v <= 9; ++v) img.I32(v);
  img.F32(1.5f).F32(2.5f).U32(0xFF00FF00);
  img.U32(0);  // no layers
  img.End();
  std::vector<uint8_t> expected = img.Done();
  std::vector<uint8_t> written = w.Finish();
  EXPECT_EQ(written, expected) << testimage::FirstDifference(written, expected);
}

}  // namespace
