// Bones and slots through ds maps and lists, collision through the bounding
// polygons, slot picking, and the drawing helpers' tables.
#include <cmath>

#include "core/values/conversions.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "skeleton_fixture.h"
#include "skelkit/skin.h"

namespace skeletontest {
namespace {

double MapReal(int32_t map, const char* key) {
  RValue k(key);
  const DsMapEntry* e = DsMap_Get(map)->Find(&k);
  return e ? RValue_AsReal(&e->value) : NAN;
}

bool MapHas(int32_t map, const char* key) {
  RValue k(key);
  return DsMap_Get(map)->Find(&k) != nullptr;
}

struct YDown {
  YDown() { skelkit::SetYDown(true); }
  ~YDown() { skelkit::SetYDown(false); }
};

TEST_F(SkeletonTest, BoneMapsRoundTrip) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  YDown down;
  CSkeletonInstance k(s->skeleton);
  k.UpdatePose(0, 100, 200, 1, 1, 0, Skeleton_RateOf(s));
  const int32_t map = DsMap_Create();
  DsMap_AddReal(map, "stale", 1);
  ASSERT_TRUE(k.GetBoneData("root", map));
  EXPECT_FALSE(MapHas(map, "stale"));  // cleared first
  RValue parentKey("parent");
  ASSERT_TRUE(DsMap_Get(map)->Find(&parentKey));
  EXPECT_STREQ(DsMap_Get(map)->Find(&parentKey)->value.Text(), "");
  ASSERT_TRUE(k.GetBoneState(0, "root", map));
  EXPECT_FALSE(MapHas(map, "parent"));  // the root's state has none

  // The head (not keyed by the running animation) 60 up from the root.
  ASSERT_TRUE(k.GetBoneState(0, "head", map));
  EXPECT_DOUBLE_EQ(MapReal(map, "worldX"), 100);
  EXPECT_DOUBLE_EQ(MapReal(map, "worldY"), 140);
  // Only x and y edited: the local position follows them.
  RValue xKey("x"), five{5.0};
  DsMap_Get(map)->Replace(&xKey, &five);
  ASSERT_TRUE(k.SetBoneState(0, "head", map));
  EXPECT_FLOAT_EQ(k.skeleton->FindBone("head")->x, 5);
  // worldX edited: the bone moves through its parent's space.
  k.animationChanged = true;
  k.UpdatePose(0, 100, 200, 1, 1, 0, Skeleton_RateOf(s));
  ASSERT_TRUE(k.GetBoneState(0, "head", map));
  EXPECT_NEAR(MapReal(map, "worldX"), 105, 1e-3);
  RValue worldKey("worldX"), moved{120.0};
  DsMap_Get(map)->Replace(&worldKey, &moved);
  ASSERT_TRUE(k.SetBoneState(0, "head", map));
  EXPECT_NEAR(k.skeleton->FindBone("head")->x, 20, 1e-3);
  k.animationChanged = true;
  k.UpdatePose(0, 100, 200, 1, 1, 0, Skeleton_RateOf(s));
  ASSERT_TRUE(k.GetBoneState(0, "head", map));
  EXPECT_NEAR(MapReal(map, "worldX"), 120, 1e-3);

  EXPECT_FALSE(k.GetBoneState(0, "no bone", map));
  EXPECT_FALSE(k.GetBoneData("hip", map + 1000));
  DsMap_Destroy(map);
}

TEST_F(SkeletonTest, SlotColoursAndLists) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  CSkeletonInstance k(s->skeleton);
  k.SetSlotColour("body", 0x0000FF);
  k.SetSlotAlpha("body", 1);
  EXPECT_EQ(k.GetSlotColour("body"), 4278190335u);  // pure red, alpha byte 255
  EXPECT_EQ(k.GetSlotColour("nothing"), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(k.GetSlotAlpha("nothing"), 1);
  EXPECT_FLOAT_EQ(k.GetSlotAlpha("head"), 0x80 / 255.0f);

  const int32_t list = DsList_Create();
  s->skeleton->ListBones(list);
  ASSERT_EQ(DsList_Get(list)->Size(), 4);
  EXPECT_STREQ(DsList_Get(list)->GetItem(3)->Text(), "head");
  DsList_Get(list)->Clear();
  k.skeleton->FindSlot("head")->attachment = nullptr;
  k.ListSlotMaps(list);
  ASSERT_EQ(DsList_Get(list)->Size(), 5);
  const int32_t headMap = int32_t(RValue_AsReal(DsList_Get(list)->GetItem(3)));
  RValue attachmentKey("attachment");
  EXPECT_STREQ(DsMap_Get(headMap)->Find(&attachmentKey)->value.Text(), "(none)");
}

TEST_F(SkeletonTest, CollisionThroughPolygons) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  YDown down;
  CSkeletonInstance k(s->skeleton);
  // The hitbox covers x 90..110, y 30..100 at (100, 100).
  const SkeletonPose at{&k, 0, 100, 100, 1, 1, 0};
  float box[4];
  ASSERT_TRUE(SkeletonCollision_Bounds(at, box));
  EXPECT_FLOAT_EQ(box[0], 90);
  EXPECT_FLOAT_EQ(box[3], 100);
  EXPECT_TRUE(SkeletonCollision_Point(at, 100, 60));
  EXPECT_FALSE(SkeletonCollision_Point(at, 120, 60));
  EXPECT_TRUE(SkeletonCollision_Line(at, 80, 60, 120, 60));
  // A rectangle round the whole polygon whose diagonal passes below it.
  EXPECT_FALSE(SkeletonCollision_Rectangle(at, 0, 25, 200, 400));
  EXPECT_TRUE(SkeletonCollision_Rectangle(at, 95, 40, 150, 50));
  EXPECT_TRUE(SkeletonCollision_Ellipse(at, 95, 50, 105, 60));
  EXPECT_FALSE(SkeletonCollision_Ellipse(at, 200, 200, 210, 210));
  // A zero scale makes a pose of infinities: the scan skips them.
  EXPECT_FALSE(SkeletonCollision_Ellipse({&k, 0, 100, 100, 0, 0, 45}, 95, 50, 105, 60));
  // Nested polygons do not collide; crossing ones do.
  CSkeletonInstance other(s->skeleton);
  EXPECT_FALSE(SkeletonCollision_Skeletons(at, {&other, 0, 100, 90, 0.5f, 0.5f, 0}));
  EXPECT_TRUE(SkeletonCollision_Skeletons(at, {&other, 0, 105, 100, 1, 1, 0}));
}

TEST_F(SkeletonTest, SlotsUnderAPointTopmostFirst) {
  CSprite* s = LoadRig();
  ASSERT_TRUE(s && s->skeleton);
  YDown down;
  const int32_t list = DsList_Create();
  // At (0, 0) the point (0, -35) lies in body (x -8..8, y -24..-56) and
  // the hitbox drawn over it; the clipping mask never hits.
  SkeletonDraw_FindSlots(s->skeleton, nullptr, nullptr, nullptr, 0, 0, 0, 1, 1, 0, 0, -35, list);
  CDS_List* l = DsList_Get(list);
  ASSERT_EQ(l->Size(), 2);
  EXPECT_STREQ(l->GetItem(0)->Text(), "hitbox");
  EXPECT_STREQ(l->GetItem(1)->Text(), "body");
  // A point exactly on a region's edge (body's left edge at x -8) misses.
  SkeletonDraw_FindSlots(s->skeleton, nullptr, nullptr, nullptr, 0, 0, 0, 1, 1, 0, -8, -35, list);
  for (int32_t i = 0; i < l->Size(); ++i) EXPECT_STRNE(l->GetItem(i)->Text(), "body");
}

TEST(SkeletonDrawTables, BlendFactorTable) {
  struct Case {
    skelkit::BlendMode mode;
    int32_t premultiplied[2], plain[2];
  } cases[] = {
      {skelkit::BlendMode::Normal, {2, 6}, {5, 6}},
      {skelkit::BlendMode::Additive, {2, 2}, {5, 2}},
      {skelkit::BlendMode::Multiply, {9, 6}, {9, 6}},
      {skelkit::BlendMode::Screen, {2, 4}, {2, 4}},
  };
  for (const Case& c : cases) {
    int32_t src = 0, dest = 0;
    SkeletonDraw_BlendFactors(c.mode, true, &src, &dest);
    EXPECT_EQ(src, c.premultiplied[0]);
    EXPECT_EQ(dest, c.premultiplied[1]);
    SkeletonDraw_BlendFactors(c.mode, false, &src, &dest);
    EXPECT_EQ(src, c.plain[0]);
    EXPECT_EQ(dest, c.plain[1]);
  }
}

TEST(SkeletonDrawTables, VertexColourBytesWrap) {
  const skelkit::Color white;
  skelkit::Color red2{2, 1, 1, 1};
  // int (2 x 255) = 510, whose low byte is 254.
  EXPECT_EQ(SkeletonDraw_VertexColour(white, red2, white, 0xFFFFFF, 1), 0xFFFFFFFEu);
  EXPECT_EQ(SkeletonDraw_VertexColour(white, white, white, 0x0000FF, 0.5f), 0x7F0000FFu);
}

// Three regions drawn over each other: picked from the one drawn last.
TEST_F(SkeletonTest, ThreeOverlappingSlotsTopmostFirst) {
  datafile::SpriteDef d = SkeletonDef();
  d.skeleton->rig = R"({"skelkit": 1, "joints": [{"name": "root"}],
    "layers": [{"name": "a", "joint": "root", "shows": "head"}, {"name": "b", "joint": "root", "shows": "head"},
               {"name": "c", "joint": "root", "shows": "head"}],
    "outfits": [{"name": "default", "pieces": [
      {"layer": "a", "name": "head", "kind": "region", "position": [0, 0]},
      {"layer": "b", "name": "head", "kind": "region", "position": [4, 0]},
      {"layer": "c", "name": "head", "kind": "region", "position": [8, 0]}]}],
    "defaultOutfit": "default"})";
  CSprite* s = LoadRig(d);
  ASSERT_TRUE(s && s->skeleton);
  YDown down;
  const int32_t list = DsList_Create();
  // At (100, 50), x 106 lies in a (92..108), b (96..112) and c (100..116);
  // x 94 only in a.
  SkeletonDraw_FindSlots(s->skeleton, nullptr, nullptr, nullptr, 0, 100, 50, 1, 1, 0, 106, 50, list);
  CDS_List* l = DsList_Get(list);
  ASSERT_EQ(l->Size(), 3);
  EXPECT_STREQ(l->GetItem(0)->Text(), "c");
  EXPECT_STREQ(l->GetItem(1)->Text(), "b");
  EXPECT_STREQ(l->GetItem(2)->Text(), "a");
  SkeletonDraw_FindSlots(s->skeleton, nullptr, nullptr, nullptr, 0, 100, 50, 1, 1, 0, 94, 50, list);
  ASSERT_EQ(l->Size(), 1);  // emptied first
  EXPECT_STREQ(l->GetItem(0)->Text(), "a");
}

TEST(SkeletonDrawTables, WorldVertexBufferGrowsToPowersOfTwoOnly) {
  float* small = SkeletonWorldVertices_Reserve(3);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 128, 0u);
  float* grown = SkeletonWorldVertices_Reserve(600);  // 1024 pairs
  EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 128, 0u);
  grown[2 * 1024 - 1] = 1;  // the sanitizers see the whole capacity is there
  EXPECT_EQ(SkeletonWorldVertices_Reserve(1000), grown);
  EXPECT_EQ(SkeletonWorldVertices_Reserve(4), grown);  // never shrinks
}

}  // namespace
}  // namespace skeletontest
