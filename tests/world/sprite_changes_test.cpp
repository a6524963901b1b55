// Sprites whose box or origin changed give the instances of the room showing
// them new boxes: at once through the sprite builtins, and when the frame
// takes the changes noted meanwhile.
#include "world/sprite_changes.h"

#include "collision_env.h"
#include "core/code/builtin_table.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite_builtins.h"

namespace {

class SpriteChanges : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    LoadCollisionObjects();
    if (Code_Function_FindBuiltin("sprite_set_bbox") < 0) Sprite_RegisterBuiltins(true);
    SpriteChanges_RegisterBuiltins();
  }
  static bool Dirty(const CInstance* i) { return i->Has(INSTANCE_BBOX_DIRTY); }
};

TEST_F(SpriteChanges, TheBuiltinsGiveTheInstancesOfTheSpriteNewBoxesAtOnce) {
  CInstance* shown = Place(0, 100, 100, kBoxSprite);
  CInstance* other = Place(1, 100, 100, kPreciseSprite);
  ASSERT_FALSE(Dirty(shown));
  ASSERT_FALSE(Dirty(other));
  Sprite_Get(kBoxSprite)->bboxMode = 2;  // a manual box takes sprite_set_bbox
  CallBuiltin("sprite_set_bbox",
              {RValue(double(kBoxSprite)), RValue(4.0), RValue(4.0), RValue(8.0), RValue(8.0)});
  EXPECT_TRUE(Dirty(shown));
  EXPECT_FALSE(Dirty(other)) << "another sprite's instance keeps its box";
  EXPECT_TRUE(Sprite_TakeGeometryChanges().empty()) << "nothing is left for later";
  // Made again, the box is the sprite's new one about the origin (16, 16).
  shown->ComputeBoundingBox(false);
  EXPECT_FLOAT_EQ(shown->bbox_left, 88);
  EXPECT_FLOAT_EQ(shown->bbox_top, 88);
  for (const char* name : {"sprite_set_offset", "sprite_set_bbox_mode"}) {
    ASSERT_FALSE(Dirty(shown));
    CallBuiltin(name, {RValue(double(kBoxSprite)), RValue(0.0), RValue(0.0)});
    EXPECT_TRUE(Dirty(shown)) << name;
    shown->ComputeBoundingBox(false);
  }
}

TEST_F(SpriteChanges, ChangesNotedMeanwhileReachTheInstancesWhenTaken) {
  CInstance* shown = Place(0, 100, 100, kPreciseSprite);
  CInstance* deactivated = Make(1, 50, 50);
  deactivated->sprite_index = kPreciseSprite;
  CollisionStandIns().deactivated.push_back(deactivated);
  Sprite_NoteGeometryChange(kPreciseSprite);
  Sprite_NoteGeometryChange(kPreciseSprite);  // once is enough
  EXPECT_FALSE(Dirty(shown));
  Instance_ApplySpriteChanges();
  EXPECT_TRUE(Dirty(shown));
  EXPECT_TRUE(Dirty(deactivated)) << "deactivated instances too";
  EXPECT_TRUE(Sprite_TakeGeometryChanges().empty());
}

}  // namespace
