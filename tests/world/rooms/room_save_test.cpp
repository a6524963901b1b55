// A running room's record in a saved game, and the record read back into a
// fresh room: fields, the null caption, truncated views, layers with their
// elements and script values, instances, and damaged counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/objects/method_value.h"
#include "physics/physics_world.h"
#include "room_env.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/rooms/room.h"

namespace {

RValue& NoScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
  return result;
}

class RoomSaveTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    room_ = new CRoom();
    room_->Construct();
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    for (CRoom* r : {room_, back_}) {
      if (!r) continue;
      r->Destroy();
      delete r;
    }
    RoomTest::TearDown();
  }
  // The room's record, with the buffer's position back at its start.
  Buffer_Standard* Save() {
    buffer_ = std::make_unique<Buffer_Standard>(1024, buffer_grow, 1);
    room_->Serialise(buffer_.get());
    buffer_->Resize(buffer_->position);
    buffer_->Seek(0, 0);
    return buffer_.get();
  }
  CRoom* Load(bool registerInstances = false) {
    back_ = new CRoom();
    back_->Construct();
    ok_ = back_->Deserialise(buffer_.get(), registerInstances);
    return back_;
  }
  CRoom* room_ = nullptr;
  CRoom* back_ = nullptr;
  bool ok_ = false;
  std::unique_ptr<Buffer_Standard> buffer_;
};

TEST_F(RoomSaveTest, NullCaptionTruncatedViewsAndFieldsComeBack) {
  room_->settings.caption = nullptr;
  room_->settings.width = 320;
  room_->settings.persistent = true;
  room_->display.views[2].xview = 10.75f;
  room_->display.views[2].cameraId = 4;
  room_->display.backgrounds[1].alpha = 0.5f;
  Buffer_Standard* b = Save();
  EXPECT_EQ(b->data[0], 0x04);
  EXPECT_EQ(b->data[1], 0);
  CRoom* back = Load();
  EXPECT_TRUE(ok_);
  ASSERT_NE(back->settings.caption, nullptr);
  EXPECT_STREQ(back->settings.caption, "\x04");
  EXPECT_EQ(back->settings.width, 320);
  EXPECT_TRUE(back->settings.persistent);
  EXPECT_EQ(back->display.views[2].xview, 10.0f);
  EXPECT_EQ(back->display.views[2].cameraId, 4);
  EXPECT_EQ(back->display.backgrounds[1].alpha, 0.5f);
  EXPECT_EQ(b->BytesLeft(), 0);
}

TEST_F(RoomSaveTest, LayersKeepTheirElementsAndDropMethods) {
  CLayer* layer = room_->CreateLayer(10, "tiles");
  RValue method;
  Method_CreateValue(&method, NoScript, nullptr);
  layer->SetBeginScript(&method);
  RValue script(3.0);
  layer->SetEndScript(&script);
  auto* map = Layer_AllocTilemapElement();
  map->width = 3;
  map->height = 2;
  map->frame = 1.5f;
  map->cells = new uint32_t[6]{1, 2, 3, 4, 5, 6};
  map->mask = 0xABCD;
  room_->AddLayerElement(layer, map, false);
  Buffer_Standard* b = Save();
  // The tilemap's frame, then its six cell words, then the mask.
  bool found = false;
  for (size_t at = 0; at + 32 <= static_cast<size_t>(b->size); ++at) {
    float frame;
    std::memcpy(&frame, b->data + at, 4);
    if (frame != 1.5f) continue;
    uint32_t cells[7];
    std::memcpy(cells, b->data + at + 4, sizeof cells);
    EXPECT_EQ(std::vector<uint32_t>(cells, cells + 7), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 0xABCD}));
    found = true;
    break;
  }
  EXPECT_TRUE(found);
  CRoom* back = Load();
  ASSERT_TRUE(ok_);
  CLayer* l = back->FindLayerByName("tiles");
  ASSERT_NE(l, nullptr);
  EXPECT_FALSE(l->HasBeginScript());
  EXPECT_TRUE(l->HasEndScript());
  ASSERT_EQ(l->elements.count, 1);
  auto* m = static_cast<CLayerTilemapElement*>(l->elements.first);
  ASSERT_EQ(m->kind, kElementTilemap);
  EXPECT_EQ(m->cells[5], 6u);
  EXPECT_EQ(m->mask, 0xABCDu);
}

TEST_F(RoomSaveTest, InstancesComeBackAndJoinTheIdTableOnlyWhenRegistered) {
  Room_SetCurrent(room_);
  CInstance* i = room_->CreateInstance(5, 6, 0);
  int32_t id = i->id;
  room_->UpdateActiveLists();
  Room_SetCurrent(nullptr);
  Save();
  // The original leaves the id table, as a load's detach does.
  i->UnregisterID();
  CRoom* back = Load(false);
  ASSERT_TRUE(ok_);
  ASSERT_EQ(back->active.count, 1);
  EXPECT_EQ(back->active.head->id, id);
  EXPECT_EQ(back->active.head->x, 5);
  EXPECT_EQ(Instance_Find(id), nullptr);
  back->Destroy();
  delete back;
  back_ = nullptr;
  buffer_->Seek(0, 0);
  back = Load(true);
  ASSERT_TRUE(ok_);
  EXPECT_EQ(Instance_Find(id), back->active.head);
  back->active.head->UnregisterID();
  i->RegisterID();
}

TEST_F(RoomSaveTest, ARoomWithAPhysicsWorldRefusesToBeSaved) {
  room_->physicsWorld = new CPhysicsWorld(0.1f);
  Buffer_Standard b(64, buffer_grow, 1);
  EXPECT_EQ(ErrorOf([&] { room_->Serialise(&b); }), "ERROR: game_save unavailable for rooms using physics");
  EXPECT_EQ(b.position, 0);
}

TEST_F(RoomSaveTest, CountsBeyondTheBytesLeftFailTheRead) {
  room_->CreateLayer(1, "a");
  Buffer_Standard* b = Save();
  // Every cut of the record reads without running past it.
  std::vector<uint8_t> whole(b->data, b->data + b->size);
  const int32_t size = b->size;
  for (int32_t cut = 0; cut < size; cut += 3) {
    buffer_ = std::make_unique<Buffer_Standard>(cut > 0 ? cut : 1, buffer_fixed, 1);
    std::memcpy(buffer_->data, whole.data(), static_cast<size_t>(cut));
    buffer_->Resize(cut);
    CRoom* back = Load();
    EXPECT_FALSE(ok_) << cut;
    back->Destroy();
    delete back;
    back_ = nullptr;
  }
  // A huge tile count fails before anything is sized by it.
  size_t tileCountAt = 2 + 4 * 6 + 2 + 8 * 13 * 4 + 4 + 8 * 17 * 4;
  int32_t huge = 0x7FFFFFFF;
  std::memcpy(whole.data() + tileCountAt, &huge, 4);
  buffer_ = std::make_unique<Buffer_Standard>(static_cast<int32_t>(whole.size()), buffer_fixed, 1);
  std::memcpy(buffer_->data, whole.data(), whole.size());
  Load();
  EXPECT_FALSE(ok_);
  EXPECT_EQ(back_->tileCount, 0);
}

}  // namespace
