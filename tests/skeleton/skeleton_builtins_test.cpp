// The skeleton builtins through the builtin table, on an instance showing
// the rig.
#include <memory>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/values/conversions.h"
#include "draw/graphics_builtins.h"
#include "ds/ds_list.h"
#include "instance/instance.h"
#include "skeleton_fixture.h"

namespace skeletontest {
namespace {

class SkeletonBuiltins : public SkeletonTest {
 protected:
  void SetUp() override {
    SkeletonTest::SetUp();
    static bool registered = false;
    if (!registered) {
      Graphics_RegisterBuiltins();
      Skeleton_RegisterBuiltins();
      registered = true;
    }
    Sprite_InstallHooks();
    sprite_ = LoadRig();
    self_ = std::make_unique<CInstance>(0, 0, 100002, -1, false);
    self_->sprite_index = 0;
  }
  void TearDown() override {
    self_.reset();
    SkeletonTest::TearDown();
  }

  RValue Call(const char* name, std::vector<RValue> args) {
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    RValue result;
    const int32_t index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Builtin_Call(self_.get(), self_.get(), result, int(pointers.size()), index, pointers.data());
    return result;
  }
  static RValue Num(double v) { return RValue{v}; }
  static RValue Str(const char* s) { return RValue(s); }
  CSkeletonInstance& Skeleton() { return *self_->GetSkeletonInstance(); }

  CSprite* sprite_ = nullptr;
  std::unique_ptr<CInstance> self_;
};

TEST_F(SkeletonBuiltins, AnimationsAndFrames) {
  ASSERT_TRUE(sprite_ && sprite_->skeleton);
  EXPECT_STREQ(Call("skeleton_animation_get", {}).Text(), "walk");
  self_->image_index = 12;
  RValue set = Call("skeleton_animation_set", {Str("spin")});
  EXPECT_TRUE(RValue_AsReal(&set) != 0);
  EXPECT_FLOAT_EQ(self_->image_index, 0);  // no mix: the frame count starts again
  EXPECT_STREQ(Call("skeleton_animation_get_ext", {Num(0)}).Text(), "spin");
  // spin is 2 s, 60 frames at 30 a second: position 1.0 is frame 0 and
  // -0.25 three quarters through.
  Call("skeleton_animation_set_position", {Num(0), Num(1.0)});
  EXPECT_FLOAT_EQ(Skeleton().GetTrackFrame(0), 0);
  Call("skeleton_animation_set_position", {Num(0), Num(-0.25)});
  EXPECT_FLOAT_EQ(Skeleton().GetTrackFrame(0), 45);
  RValue position = Call("skeleton_animation_get_position", {Num(0)});
  EXPECT_DOUBLE_EQ(RValue_AsReal(&position), 0.75);
  RValue none = Call("skeleton_animation_get_position", {Num(4)});
  EXPECT_DOUBLE_EQ(RValue_AsReal(&none), -1);
  RValue frames = Call("skeleton_animation_get_frames", {Str("walk")});
  EXPECT_DOUBLE_EQ(RValue_AsReal(&frames), 30);
}

TEST_F(SkeletonBuiltins, FindSlotAnswersTheList) {
  ASSERT_TRUE(sprite_ && sprite_->skeleton);
  const int32_t list = DsList_Create();
  self_->x = 50, self_->y = 100;
  RValue result = Call("skeleton_find_slot", {Num(50), Num(65), Num(list)});
  EXPECT_DOUBLE_EQ(RValue_AsReal(&result), list);
  ASSERT_EQ(DsList_Get(list)->Size(), 2);
  EXPECT_STREQ(DsList_Get(list)->GetItem(0)->Text(), "hitbox");
  EXPECT_EQ(ErrorOf([&] { Call("skeleton_find_slot", {Num(0), Num(0), Num(list + 50)}); }),
            "Data structure with index does not exist.");
}

TEST_F(SkeletonBuiltins, SkinsAndSpriteLists) {
  ASSERT_TRUE(sprite_ && sprite_->skeleton);
  EXPECT_EQ(ErrorOf([&] { Call("skeleton_skin_create", {Str("mix"), Num(3)}); }),
            "skeleton_skin_create argument 2 incorrect type (number) expecting an Array");
  const int32_t list = DsList_Create();
  Call("skeleton_skin_list", {Num(0), Num(list)});
  EXPECT_EQ(DsList_Get(list)->Size(), 2);
  Call("skeleton_skin_set", {Str("alt")});
  EXPECT_STREQ(Call("skeleton_skin_get", {}).Text(), "alt");
  RValue colour = Call("skeleton_slot_colour_get", {Str("missing")});
  EXPECT_DOUBLE_EQ(RValue_AsReal(&colour), 4294967295.0);
  RValue bounds = Call("skeleton_get_num_bounds", {});
  EXPECT_DOUBLE_EQ(RValue_AsReal(&bounds), 1);
}

}  // namespace
}  // namespace skeletontest
