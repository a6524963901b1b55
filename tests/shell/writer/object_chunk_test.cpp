#include "shell/writer/scene/object_chunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "image_builder.h"
#include "writer_fixture.h"

namespace {

using datafile::DataWriter;
using datafile::ObjectDef;
using testimage::Form;

TEST(ObjectChunk, WritesEntryPhysicsAndEvents) {
  DataWriter w = WriterWithStrings({"o"});
  ObjectDef o;
  o.name = "o";
  o.sprite = 3;
  o.solid = true;
  o.depth = -10;
  o.physics = {true, false, 2, 0.5f, 0.25f, -1, 0.1f, 0.2f, 0.3f, false, true, {{1.0f, 2.0f}}};
  o.events = {{{0, 5}}, {}};  // a create event with code 5; no event of type 1
  std::vector<std::optional<ObjectDef>> objects = {o, std::nullopt};
  datafile::WriteOBJT(w, objects, 15);

  auto img = Form().Strg({"o"});
  img.Chunk("OBJT");
  const uint32_t d = img.Here();
  img.U32(2).U32(d + 12).U32(0);
  img.Str("o").I32(3).I32(1).I32(0).I32(1).I32(-10).I32(0).I32(-1).I32(-1);          // d + 12
  img.I32(1).I32(0).I32(2).F32(0.5f).F32(0.25f).I32(-1).F32(0.1f).F32(0.2f).I32(1);  // d + 48
  img.F32(0.3f).I32(0).I32(1).F32(1.0f).F32(2.0f);
  img.U32(2).U32(d + 116).U32(d + 172);  // d + 104: two event types
  img.U32(1).U32(d + 124);               // type 0: one event
  img.I32(0).U32(1).U32(d + 136);        // event 0, one action
  img.Zeros(32).I32(5);                  // the action, code index at byte 32
  img.U32(0);                            // type 1: no events
  img.End();
  EXPECT_EQ(w.Finish(), img.Done());
}

TEST(ObjectChunk, PhysicsBlockFollowsTheFormatVersion) {
  struct Case {
    uint8_t version;
    uint32_t data_size;
    uint32_t vertex_at;  // from the entry's start; 0 for none
  };
  const Case cases[] = {{5, 48, 0}, {6, 92, 72}, {8, 92, 72}, {9, 104, 84}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    DataWriter w;
    ObjectDef o;
    o.physics.vertices = {{7.0f, 8.0f}};
    std::vector<std::optional<ObjectDef>> objects = {o};
    datafile::WriteOBJT(w, objects, c.version);
    std::vector<uint8_t> image = w.Finish();
    EXPECT_EQ(testimage::WordAt(image, 12), c.data_size);
    // An object without events still has its type count.
    EXPECT_EQ(testimage::WordAt(image, image.size() - 4), 0u);
    if (c.vertex_at) {
      float x;
      std::memcpy(&x, image.data() + 24 + c.vertex_at, 4);
      EXPECT_EQ(x, 7.0f);
    }
  }
}

TEST(ObjectChunk, UnnamedObjectAndNoObjects) {
  DataWriter w;
  std::vector<std::optional<ObjectDef>> objects = {ObjectDef{}};
  datafile::WriteOBJT(w, objects, 5);
  datafile::WriteOBJT(w, {}, 15);
  auto img = Form().Chunk("OBJT").U32(1).U32(24);
  img.U32(0).I32(-1).I32(1).I32(0).I32(0).I32(0).I32(0).I32(-1).I32(-1).U32(0).End();
  img.Chunk("OBJT").U32(0).End();
  EXPECT_EQ(w.Finish(), img.Done());
}

}  // namespace
