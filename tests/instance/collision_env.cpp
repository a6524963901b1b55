#include "collision_env.h"

#include "instance/collision_builtins.h"
#include "instance/instance_ids.h"
#include "instance/object_lists.h"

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
  CollisionStandIn_Install();
  auto& sprites = CollisionStandIns().sprites;
  sprites[kBoxSprite] = Square(COLLISION_KIND_BOX);
  sprites[kPreciseSprite] = Square(COLLISION_KIND_PRECISE);
  sprites[kRotatedRectSprite] = Square(COLLISION_KIND_ROTATED_RECT);
  sprites[kAnimatedPreciseSprite] = Square(COLLISION_KIND_PRECISE, 2);
  g_IntegerCollisionBounds = false;
  g_CollisionAllInstances = false;
  Collision_Install();
  Collision_ResetTree();
}

void CollisionTest::TearDown() {
  // Instances leave the tree as they are deleted; the tree goes first.
  Collision_DiscardTree();
  Collision_UpdateList().Clear();
  Collision_CheckList().Clear();
  CollisionStandIns() = CollisionStandInLog{};
  Collision_Hooks() = CollisionHooks{};
  Room_Hooks() = RoomHooks{};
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
  Instance_AddToIdTable(i);
  Collision_AddInstance(i);
  return i;
}

void RegisterCollisionBuiltinsOnce() {
  static const bool registered = (CollisionBuiltins_Register(), GeometryBuiltins_Register(), true);
  (void)registered;
}
