// The skeleton builtins through the builtin table, on an instance showing
// the rig.
#include <memory>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/values/conversions.h"
#include "draw/graphics_builtins.h"
#include "ds/ds_list.h"
#include "gfx/texture_table.h"
#include "gfx_fixture.h"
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

// A one-frame bitmap sprite over a 4 x 4 texture (none for -1): its page
// entry cropped or not.
int32_t FrameSprite(const char* name, int32_t texture, bool cropped) {
  const int32_t index = Sprite_CreateEmpty();
  CSprite* s = Sprite_Get(index);
  s->name = name;
  s->frameCount = 1;
  s->width = s->height = 4;
  auto* e = new TPageEntry{};
  e->w = e->h = e->crop_width = e->crop_height = cropped ? 3 : 4;
  e->original_width = e->original_height = 4;
  e->texture = int16_t(texture);
  s->tpes.push_back(e);
  s->ownsTPEs = s->hasTPEList = true;
  s->tpeCount = 1;
  return index;
}

TEST_F(SkeletonBuiltins, CustomAttachmentsFromSprites) {
  ASSERT_TRUE(sprite_ && sprite_->skeleton);
  const uint32_t pixels[16] = {};
  const int32_t texture = GR_Texture_Create(4, 4, pixels, sizeof pixels, 6);
  ASSERT_GE(texture, 0);
  const int32_t tag = FrameSprite("spr_tag", texture, false);
  const int32_t cropped = FrameSprite("spr_cropped", texture, true);
  const int32_t bare = FrameSprite("spr_bare", -1, false);
  auto args = [](const char* name, int32_t spr) {
    return std::vector<RValue>{Str(name), Num(spr), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0)};
  };
  RValue made = Call("skeleton_attachment_create", args("tag", tag));
  EXPECT_DOUBLE_EQ(RValue_AsReal(&made), 1);
  EXPECT_EQ(ErrorOf([&] { Call("skeleton_attachment_create", args("tag", tag)); }),
            "Custom attachment with name 'tag' already exists");
  Call("skeleton_attachment_replace", args("tag", tag));
  EXPECT_EQ(Skeleton().customAttachments.size(), 1u);
  {
    gfxtest::LogCapture log;
    Call("skeleton_attachment_create", args("crop", cropped));
    EXPECT_TRUE(log.Has("WARNING: Sprite 'spr_cropped' is cropped, sprites used by Spine must be uncropped\n"));
    // A frame whose texture is not there makes nothing.
    Call("skeleton_attachment_create", args("bare", bare));
    EXPECT_TRUE(log.Has("ERROR: Sprite 'spr_bare' is not valid for use as an attachment\n"));
    RValue refused = Call("skeleton_attachment_create", args("rig", 0));
    EXPECT_DOUBLE_EQ(RValue_AsReal(&refused), -1);
    EXPECT_TRUE(log.Has("ERROR: Sprite 'spr_rig' is not valid for use as an attachment (must be a bitmap)\n"));
  }
  EXPECT_EQ(Skeleton().customAttachments.size(), 2u);
  // Setting a sprite twice makes its attachment once, named after it.
  Call("skeleton_attachment_set", {Str("head"), Num(tag)});
  Call("skeleton_attachment_set", {Str("body"), Num(tag)});
  EXPECT_EQ(Skeleton().customAttachments.size(), 3u);
  EXPECT_STREQ(Call("skeleton_attachment_get", {Str("body")}).Text(), "spr_tag");
  RValue exists = Call("skeleton_attachment_exists", {Str("spr_tag")});
  EXPECT_TRUE(RValue_AsReal(&exists) != 0);
  Call("skeleton_attachment_destroy", {Str("spr_tag")});
  EXPECT_STREQ(Call("skeleton_attachment_get", {Str("body")}).Text(), "");
  self_.reset();
  GR_Texture_Free(texture);
}

}  // namespace
}  // namespace skeletontest
