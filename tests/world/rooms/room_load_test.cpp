// The ROOM reader and the room table's lookups.
#include <cstring>
#include <limits>

#include "core/code/code.h"
#include "physics/physics_world.h"
#include "room_env.h"
#include "tests/support/test_backgrounds.h"
#include "world/instance.h"
#include "world/instance_flags.h"
#include "world/instance_ids.h"
#include "world/variables/global_variables.h"
#include "world/variables/room_display.h"

namespace {

using datafile::RoomDef;

RoomDef Named(const std::string& name) {
  RoomDef r;
  r.name = name;
  return r;
}

int32_t WordAt(const std::vector<uint8_t>& image, size_t at) {
  int32_t v;
  std::memcpy(&v, image.data() + at, 4);
  return v;
}

// The offset of room entry k of the chunk.
size_t EntryAt(const RoomImage& image, int k) {
  return static_cast<size_t>(WordAt(image.image, image.offset + 4 + 4 * k));
}

TEST_F(RoomTest, EmptySlotsAreCountedButDoNotExist) {
  ASSERT_TRUE(Load({Named("rm_a"), std::nullopt, Named("rm_Hall"), std::nullopt}));
  EXPECT_EQ(Room_Count(), 4);
  EXPECT_EQ(Room_CountExisting(), 2);
  EXPECT_FALSE(Room_Exists(3));
  EXPECT_EQ(Room_Get(3), nullptr);
  EXPECT_STREQ(Room_GetName(3), "<undefined>");
  EXPECT_STREQ(Room_GetName(2), "rm_Hall");
  EXPECT_EQ(Room_Find("rm_Hall"), 2);
  EXPECT_EQ(Room_Find("rm_hall"), -1);  // case-sensitive
  EXPECT_EQ(Room_Find("rm_nothing"), -1);
}

TEST_F(RoomTest, EntryFieldsAndFlags) {
  struct Case {
    uint16_t flags;
    bool viewsEnabled, clearWithWindowColour, clearDisplayBuffer;
  };
  const Case cases[] = {
      {0, false, false, true}, {1, true, false, true}, {2, false, true, true}, {4, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    RoomDef r = Named("rm");
    r.caption = "Hello";
    r.width = 800;
    r.height = 600;
    r.speed = 45;
    r.persistent = true;
    r.colour = 0x123456;
    r.show_colour = false;
    r.flags = c.flags;
    ASSERT_TRUE(Load({r}));
    CRoom* room = Room_Get(0);
    EXPECT_STREQ(room->settings.caption, "Hello");
    EXPECT_EQ(room->settings.width, 800);
    EXPECT_EQ(room->settings.height, 600);
    EXPECT_EQ(room->settings.speed, 45);
    EXPECT_TRUE(room->settings.persistent);
    EXPECT_EQ(room->display.backgroundColour, 0x123456u);
    EXPECT_FALSE(room->display.showColour);
    EXPECT_EQ(room->display.viewsEnabled, c.viewsEnabled);
    EXPECT_EQ(room->clearWithWindowColour, c.clearWithWindowColour);
    EXPECT_EQ(room->clearDisplayBuffer, c.clearDisplayBuffer);
  }
}

TEST_F(RoomTest, ConstructedRoomHasTheDefaults) {
  CRoom room;
  room.Construct();
  EXPECT_EQ(room.settings.width, 640);
  EXPECT_EQ(room.settings.height, 480);
  EXPECT_EQ(room.settings.speed, 30);
  EXPECT_EQ(room.display.backgroundColour, 0xC0C0C0u);
  EXPECT_TRUE(room.display.showColour);
  const RoomBackground& b = room.display.backgrounds[7];
  EXPECT_EQ(b.index, -1);
  EXPECT_TRUE(b.htiled && b.vtiled);
  EXPECT_EQ(b.xscale, 1.0f);
  EXPECT_EQ(b.blend, 0xFFFFFF);
  const RoomView& v = room.display.views[7];
  EXPECT_EQ(v.wview, 640.0f);
  EXPECT_EQ(v.hport, 480);
  EXPECT_EQ(v.hborder, 32);
  EXPECT_EQ(v.vspeed, -1);
  EXPECT_EQ(v.cameraId, -1);
  EXPECT_EQ(v.surfaceId, -1);
  room.Destroy();
}

// The instance records' two code indices become registry slots in the
// image; an empty instance list leaves the entry's offset 0.
TEST_F(RoomTest, InstanceRecordsAndTheEmptyList) {
  RoomDef withInstances = Named("rm_a");
  withInstances.instances = {{1, 2, 0, 100001, 3, 1, 1, 1, 0, 0xFFFFFFFF, 0, -1},
                             {5, 6, 0, 100002, -1, 1, 1, 1, 0, 0xFFFFFFFF, 0, 4}};
  ASSERT_TRUE(Load({withInstances, Named("rm_empty")}));
  size_t empty = EntryAt(image_, 1);
  EXPECT_EQ(WordAt(image_.image, empty + 48), 0);
  EXPECT_EQ(Room_Get(1)->instanceList, nullptr);

  CRoom* room = Room_Get(0);
  ASSERT_NE(room->instanceList, nullptr);
  ASSERT_EQ(room->instanceList->count, 2);
  uint8_t* second = room->instanceList->records[1];
  int32_t creation = 0, preCreate = 0;
  std::memcpy(&creation, second + 16, 4);
  std::memcpy(&preCreate, second + 44, 4);
  EXPECT_EQ(Code_GetByIndex(creation), nullptr);  // -1 registers "no code"
  ASSERT_NE(Code_GetByIndex(preCreate), nullptr);
  EXPECT_EQ(Code_GetByIndex(preCreate)->index, 4);
  EXPECT_EQ(room->tileList->count, 0);
  EXPECT_TRUE(IsInGameData(second));
}

TEST_F(RoomTest, PhysicsBlockFollowsTheHeaderVersion) {
  struct Case {
    uint8_t version;
    int32_t majorVersion;
    bool on;
    int32_t gravityY;
    int32_t rate;  // of the world; 0 for none
  };
  const Case cases[] = {{5, 2, false, 0, 0}, {6, 1, true, 9, 45}, {15, 2, true, 9, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    Runner_Globals().majorVersion = c.majorVersion;
    RoomDef r = Named("rm");
    r.speed = 45;
    r.physics = true;
    r.gravity_x = -2.75f;
    r.gravity_y = 9.8f;
    ASSERT_TRUE(Load({r}, c.version, 60.5f));
    CRoom* room = Room_Get(0);
    EXPECT_EQ(room->physicsOn, c.on);
    EXPECT_EQ(room->gravityX, c.on ? -2 : 0);
    EXPECT_EQ(room->gravityY, c.gravityY);
    EXPECT_EQ(room->physicsWorld ? room->physicsWorld->UpdateSpeed() : 0, c.rate);
  }
}

// Every body's pixels are its metres divided by the factor: a physics room
// whose factor is no number above 0 (at most 1000) is damaged data.
TEST_F(RoomTest, APhysicsRoomNeedsAPixelToMetreFactor) {
  for (float factor : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(), 1e6f}) {
    SCOPED_TRACE(factor);
    RoomDef r = Named("rm");
    r.physics = true;
    r.pixels_to_metres = factor;
    EXPECT_FALSE(Load({r}));
    EXPECT_NE(loadError_.find("a physics room's pixel-to-metre factor is not a number above 0, at most 1000"),
              std::string::npos)
        << loadError_;
  }
  RoomDef plain = Named("rm");
  plain.pixels_to_metres = 0;
  EXPECT_TRUE(Load({plain}));  // without physics the factor is not read
}

TEST_F(RoomTest, StretchedBackgroundsScaleToTheRoom) {
  // Background 1 is 320 x 240; there is no background 9.
  const std::vector<uint8_t> backgrounds = TestBackgrounds({{16, 16}, {320, 240}});
  RoomDef r = Named("rm");
  r.backgrounds = {{true, false, 1, 5, 6, false, true, 2, 3, true},
                   {true, true, 1, 0, 0, true, true, 0, 0, false},
                   {true, false, 9, 0, 0, true, true, 0, 0, true}};
  ASSERT_TRUE(Load({r}));
  const RoomBackground* b = Room_Get(0)->display.backgrounds;
  EXPECT_EQ(b[0].xscale, 2.0f);
  EXPECT_EQ(b[0].yscale, 2.0f);
  EXPECT_EQ(b[0].x, 5.0f);
  EXPECT_EQ(b[0].vspeed, 3.0f);
  EXPECT_FALSE(b[0].htiled);
  EXPECT_EQ(b[1].xscale, 1.0f);  // not stretched
  EXPECT_TRUE(b[1].foreground);
  EXPECT_EQ(b[2].xscale, 1.0f);  // no such background
  Background_Clear();
}

// New-format views get orthographic template cameras; the cameras made at
// load lie at or below the first dynamic slot. Past 8 records, the first 8
// are read.
TEST_F(RoomTest, ViewsGetTemplateCameras) {
  RoomDef r = Named("rm");
  for (int k = 0; k < 9; ++k)
    r.views.push_back({k == 0, 10 * k, 20, 320, 240, 0, 0, 640, 480, 16, 8, 4, 2, -1});
  ASSERT_TRUE(Load({r}));
  const RoomView* v = Room_Get(0)->display.views;
  EXPECT_TRUE(v[0].visible);
  EXPECT_EQ(v[7].xview, 70.0f);
  EXPECT_EQ(v[7].hborder, 16);
  CCamera* c = Camera_Manager().GetCamera(v[7].cameraId);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetViewX(), 70.0f);
  EXPECT_EQ(c->borderY, 8.0f);
  EXPECT_EQ(c->speedX, 4.0f);
  EXPECT_TRUE(c->Is2D());
  EXPECT_EQ(Camera_Manager().FirstDynamicSlot(), v[7].cameraId);
  EXPECT_EQ(Camera_Manager().CreateCamera()->GetID(), v[7].cameraId + 1);

  Runner_Globals().majorVersion = 1;
  ASSERT_TRUE(Load({r}));
  EXPECT_EQ(Room_Get(0)->display.views[0].cameraId, -1);
}

TEST_F(RoomTest, DamagedChunksFailTheLoad) {
  RoomDef r = Named("rm");
  r.creation_code = 2;
  r.instances = {{}};
  r.views = {{}};
  const RoomImage good = WriteRooms({r});
  const size_t entry = EntryAt(good, 0);
  const size_t views = static_cast<size_t>(WordAt(good.image, entry + 44));
  struct Case {
    const char* what;
    size_t at;
    int32_t value;
  };
  const Case cases[] = {
      {"room count", good.offset, 1000},
      {"entry offset", good.offset + 4, 0x7FFFFFF0},
      {"name offset", entry, static_cast<int32_t>(good.image.size() + 10)},
      {"creation code", entry + 32, 5},
      {"view list count", views, 1 << 28},
      {"view record", views + 4, static_cast<int32_t>(good.image.size() - 20)},
      {"instance code", static_cast<size_t>(WordAt(good.image, WordAt(good.image, entry + 48) + 4)) + 44, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoomImage bad = good;
    std::memcpy(bad.image.data() + c.at, &c.value, 4);
    std::string error;
    RoomLoadSettings settings{15, true, 60};
    EXPECT_FALSE(Room_LoadAll(bad.image, bad.offset, bad.size, settings, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(RoomTest, OrderScans) {
  const int32_t order[] = {0, 2, 1};
  Room_SetOrder(order);
  EXPECT_EQ(Room_First(), 0);
  EXPECT_EQ(Room_Last(), 1);
  EXPECT_EQ(Room_Next(0), 2);
  EXPECT_EQ(Room_Next(2), 1);
  EXPECT_EQ(Room_Previous(2), 0);
  EXPECT_EQ(Room_Next(7), 2);  // not in the order
  EXPECT_EQ(Room_Previous(7), 2);
  const int32_t single[] = {4};
  Room_SetOrder(single);
  EXPECT_EQ(Room_Next(4), -1);
  EXPECT_EQ(Room_Previous(4), -1);
  Room_SetOrder({});
  EXPECT_EQ(Room_First(), -1);
  EXPECT_EQ(Room_Last(), -1);
}

TEST_F(RoomTest, AddedRoomsHaveEntriesOfTheirOwn) {
  ASSERT_TRUE(Load({Named("a"), Named("b"), Named("c"), Named("d"), Named("e")}));
  EXPECT_EQ(Room_Add(), 5);
  EXPECT_STREQ(Room_GetName(5), "__newroom5");
  CRoom* room = Room_Get(5);
  EXPECT_TRUE(room->ownsEntry);
  EXPECT_EQ(room->settings.speed, 30);
  ASSERT_NE(room->tileList, nullptr);
  EXPECT_EQ(room->tileList->count, 0);
  EXPECT_FALSE(IsInGameData(room->entry));
  EXPECT_EQ(Room_Find("__newroom5"), 5);
}

}  // namespace

namespace {

// Destroying a new-format room gives its instances their Clean Up, except
// the persistent ones (they go on) and the deleted ones (they had theirs);
// a deactivated instance gets it from the deactivated list only. Every
// instance left in its lists is freed; a carried one leaves them first.
TEST_F(RoomTest, DestroyCleansUpTheInstancesThatStay) {
  auto* room = new CRoom();
  room->Construct();
  CInstance* plain = room->CreateInstance(0, 0, 0);
  CInstance* persistent = room->CreateInstance(0, 0, 0);
  CInstance* deleted = room->CreateInstance(0, 0, 0);
  CInstance* carried = room->CreateInstance(0, 0, 0);
  CInstance* deactivated = room->CreateInstance(0, 0, 0);
  for (CInstance* i : {persistent, carried}) i->instanceFlags |= INSTANCE_PERSISTENT;
  deleted->instanceFlags |= INSTANCE_DELETED;
  deactivated->instanceFlags |= INSTANCE_DEACTIVATED;
  room->UpdateActiveLists();
  Run_PersistentInstances() = {carried};
  const std::vector<int32_t> ids = {plain->id, persistent->id, deleted->id, deactivated->id};
  room->Destroy();
  delete room;
  EXPECT_EQ(CleanedUp(), (std::vector<int32_t>{ids[0], ids[3]}));
  for (int32_t id : ids) EXPECT_EQ(Instance_Find(id), nullptr);
  EXPECT_EQ(Instance_Find(carried->id), carried);
  EXPECT_EQ(carried->roomNext, nullptr);
  EXPECT_EQ(Room_GetCurrent(), nullptr);
  Run_PersistentInstances().clear();
  placed_.push_back(carried);
}

}  // namespace
