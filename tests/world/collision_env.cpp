#include "collision_env.h"

#include <algorithm>

#include "draw/sprites/sprite_table.h"
#include "world/collision/collision_builtins.h"
#include "world/instance_ids.h"
#include "world/object_lists.h"

namespace {

CollisionSprite Square(int32_t kind, int32_t frames = 1) {
  CollisionSprite s;
  s.frameCount = frames;
  s.collisionKind = kind;
  s.width = s.height = 32;
  s.originX = s.originY = 16;
  s.bboxLeft = s.bboxTop = 0;
  s.bboxRight = s.bboxBottom = 31;
  return s;
}

}  // namespace

void CollisionTest::SetUp() {
  InstanceTest::SetUp();
  CollisionStandIns() = CollisionStandInLog{};
  CollisionStandIn_LinkRoom();
  Sprite_ResetTable();
  CollisionTest_MakeSprite(kBoxSprite, Square(COLLISION_KIND_BOX));
  CollisionTest_MakeSprite(kPreciseSprite, Square(COLLISION_KIND_PRECISE));
  CollisionTest_MakeSprite(kRotatedRectSprite, Square(COLLISION_KIND_ROTATED_RECT));
  CollisionTest_MakeSprite(kAnimatedPreciseSprite, Square(COLLISION_KIND_PRECISE, 2));
  g_IntegerCollisionBounds = false;
  g_CollisionAllInstances = false;
  Collision_ResetTree();
}

void CollisionTest::TearDown() {
  // Instances leave the tree as they are deleted; the tree goes first.
  Collision_DiscardTree();
  g_CollisionUpdateList.Clear();
  g_CollisionCheckList.Clear();
  CollisionStandIns() = CollisionStandInLog{};
  CollisionStandIn_ReleaseRoom();
  Sprite_FreeAll();
  g_IntegerCollisionBounds = false;
  g_CollisionAllInstances = false;
  InstanceTest::TearDown();
}

void CollisionTest::LoadCollisionObjects(const std::vector<std::pair<int32_t, int32_t>>& events) {
  std::vector<std::optional<datafile::ObjectDef>> defs = {Obj("a"), Obj("b"), Obj("c")};
  int32_t code = 0;
  for (auto [object, other] : events) AddEvent(*defs[static_cast<size_t>(object)], 4, other, code++);
  ASSERT_TRUE(LoadObjects(defs));
  Object_CreateCollisionPairs();
}

CInstance* CollisionTest::Place(int32_t object, float x, float y, int32_t sprite) {
  CInstance* i = Make(object, x, y);
  i->sprite_index = sprite;
  i->xprevious = x;
  i->yprevious = y;
  CollisionStandIns().active.push_back(i);
  CollisionStandIn_LinkRoom();
  i->RegisterID();
  Collision_AddInstance(i);
  return i;
}

CSprite* CollisionTest_MakeSprite(int32_t index, const CollisionSprite& f) {
  while (Sprite_SlotCount() <= index) Sprite_CreateEmpty();
  CSprite* s = Sprite_Get(index);
  s->frameCount = f.frameCount;
  s->collisionKind = f.collisionKind;
  s->width = f.width;
  s->height = f.height;
  s->originX = f.originX;
  s->originY = f.originY;
  s->bboxLeft = f.bboxLeft;
  s->bboxTop = f.bboxTop;
  s->bboxRight = f.bboxRight;
  s->bboxBottom = f.bboxBottom;
  s->FreeMasks();
  if (f.collisionKind == COLLISION_KIND_PRECISE && f.frameCount > 0) {
    s->runtimeMasks.resize(static_cast<size_t>(f.frameCount));
    for (SpriteMask& m : s->runtimeMasks) {
      m.bits.assign(static_cast<size_t>(Mask_Bytes(f.width, f.height)), 0);
      for (int32_t y = 0; y < f.height; ++y) {
        for (int32_t x = 0; x < f.width; ++x)
          m.bits[static_cast<size_t>(y * Mask_RowBytes(f.width) + x / 8)] |=
              static_cast<uint8_t>(0x80u >> (x % 8));
      }
    }
    s->masksBuilt = true;
  }
  return s;
}

void CollisionTest_ClearMasks(int32_t index) {
  for (SpriteMask& m : Sprite_Get(index)->runtimeMasks) std::fill(m.bits.begin(), m.bits.end(), 0);
}

void CollisionTest_FillMasks(int32_t index) {
  CollisionSprite fields;
  Collision_GetSprite(index, &fields);
  CollisionTest_MakeSprite(index, fields);
}

void RegisterCollisionBuiltinsOnce() {
  static const bool registered = (CollisionBuiltins_Register(), GeometryBuiltins_Register(), true);
  (void)registered;
}

void CollisionTest_UsePointMasks() {
  Sprite_ResetTable();
  CollisionSprite point;
  point.frameCount = 1;
  point.width = point.height = 1;
  CollisionTest_MakeSprite(kPointMask, point);
  Collision_ResetTree();
}

void CollisionTest_ReleasePointMasks() {
  Collision_DiscardTree();
  g_CollisionUpdateList.Clear();
  g_CollisionCheckList.Clear();
  Sprite_FreeAll();
}
