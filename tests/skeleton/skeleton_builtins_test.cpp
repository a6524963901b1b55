// The skeleton builtins through the builtin table, on an instance showing
// the rig.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/code/variable_names.h"
#include "core/objects/array.h"
#include "core/objects/member_map.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/values/conversions.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite_builtins.h"
#include "draw/textures/texture_table.h"
#include "ds/collections/ds_list.h"
#include "gfx_fixture.h"
#include "skeleton_fixture.h"
#include "world/instance.h"

namespace skeletontest {
namespace {

class SkeletonBuiltins : public SkeletonTest {
 protected:
  void SetUp() override {
    SkeletonTest::SetUp();
    static bool registered = false;
    if (!registered) {
      Graphics_RegisterBuiltins();
      Sprite_RegisterGraphicsBuiltins();
      Skeleton_RegisterBuiltins();
      registered = true;
    }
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
  EXPECT_FLOAT_EQ(Skeleton().GetTrackFrame(0, Skeleton_TrackFrameRate()), 0);
  Call("skeleton_animation_set_position", {Num(0), Num(-0.25)});
  EXPECT_FLOAT_EQ(Skeleton().GetTrackFrame(0, Skeleton_TrackFrameRate()), 45);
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
  EXPECT_EQ(ErrorOf([&] {
              Call("skeleton_find_slot", {Num(0), Num(0), Num(list + 50)});
            }),
            "Data structure with index does not exist.");
}

TEST_F(SkeletonBuiltins, SkinsAndSpriteLists) {
  ASSERT_TRUE(sprite_ && sprite_->skeleton);
  EXPECT_EQ(ErrorOf([&] {
              Call("skeleton_skin_create", {Str("mix"), Num(3)});
            }),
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
    EXPECT_TRUE(
        log.Has("WARNING: Sprite 'spr_cropped' is cropped, sprites used by Spine must be uncropped\n"));
    // A frame whose texture is not there makes nothing.
    Call("skeleton_attachment_create", args("bare", bare));
    EXPECT_TRUE(log.Has("ERROR: Sprite 'spr_bare' is not valid for use as an attachment\n"));
    RValue refused = Call("skeleton_attachment_create", args("rig", 0));
    EXPECT_DOUBLE_EQ(RValue_AsReal(&refused), -1);
    EXPECT_TRUE(
        log.Has("ERROR: Sprite 'spr_rig' is not valid for use as an attachment (must be a bitmap)\n"));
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

// Member names of a struct value in the order its map keeps them.
std::vector<std::string> MemberNames(const RValue& value) {
  std::vector<std::string> names;
  KKObjectBase* o = RValue_GetObject(&value);
  if (!o || !o->variables) return names;
  MemberMap_ForEach(o->variables, [&](int32_t id, RValue*) { names.push_back(Code_Variable_GetName(id)); });
  return names;
}

// The member names of a new struct given `names` in that order. The map
// places members by hash and their order of entry only settles collisions,
// so this checks the exact member set and whatever of the order shows.
std::vector<std::string> AddedInOrder(const std::vector<std::string>& names) {
  KKObjectBase* o = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  KKObjectBase_InitAsStruct(o);
  RValue holder;
  RValue_SetObject(&holder, o);
  for (const std::string& name : names) o->AddReal(name.c_str(), 0, 0);
  return MemberNames(holder);
}

const RValue& Member(const RValue& value, const char* name) {
  static const RValue missing(RValue::EmptyKind{VALUE_UNSET});
  KKObjectBase* o = RValue_GetObject(&value);
  const RValue* m = o ? KKObjectBase_FindVarRefByName(o, name) : nullptr;
  return m ? *m : missing;
}

// An array's elements, strings as themselves and anything else as "#<number>".
std::vector<std::string> Items(const RValue& value) {
  std::vector<std::string> out;
  if (value.Kind() != VALUE_ARRAY || !value.array) return {"not an array"};
  for (int32_t i = 0; i < value.array->length; ++i) {
    const RValue& item = value.array->items[i];
    std::string text = "#";
    if (item.Kind() == VALUE_STRING) {
      text = item.Text();
    } else {
      text += std::to_string(RValue_AsReal(&item));
    }
    out.push_back(std::move(text));
  }
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(SkeletonBuiltins, InfoShowsTheAtlasBonesAndSlots) {
  // The rig with a turned, scaled and sheared head joint that takes no
  // scale from its parent, a hip that takes no angle, a layer without
  // pieces, and a second piece on the head layer in the other outfit.
  datafile::SpriteDef def = SkeletonDef();
  std::string rig = def.skeleton->rig;
  rig = Replaced(rig, R"({"name": "hip", "parent": "root", "position": [0, 10]})",
                 R"({"name": "hip", "parent": "root", "position": [0, 10], "inheritAngle": false})");
  rig = Replaced(rig, R"({"name": "head", "parent": "torso", "position": [0, 30]})",
                 R"({"name": "head", "parent": "torso", "position": [1, 30], "angle": 15, "scale": [2, 0.5],)"
                 R"( "shear": [3, 4], "length": 5, "inheritScale": false})");
  rig = Replaced(
      rig, R"({"name": "hitbox", "joint": "root", "shows": "hitbox"})",
      R"({"name": "hitbox", "joint": "root", "shows": "hitbox"}, {"name": "spare", "joint": "head"})");
  rig = Replaced(rig, R"("image": "head two", "scale": [2, 2]})",
                 R"("image": "head two", "scale": [2, 2]},)"
                 R"( {"layer": "head", "name": "alpha", "kind": "box", "vertices": [0, 0, 1, 0, 1, 1]})");
  rig = Replaced(rig, R"(["head", "mask", "cape", "body", "hitbox"])",
                 R"(["head", "mask", "cape", "body", "hitbox", "spare"])");
  def.skeleton->rig = rig;
  sprite_ = LoadRig(def);
  ASSERT_TRUE(sprite_ && sprite_->skeleton) << rig;
  // A slot without a bone is never read from a rig, only made in memory.
  skelkit::SlotData* hitbox = sprite_->skeleton->data->FindSlot("hitbox");
  ASSERT_NE(hitbox, nullptr);
  skelkit::BoneData* hitboxBone = hitbox->bone;
  hitbox->bone = nullptr;
  const RValue info = Call("sprite_get_info", {Num(0)});
  hitbox->bone = hitboxBone;

  EXPECT_EQ(MemberNames(info),
            AddedInOrder({"width",          "height",         "xoffset",         "yoffset",
                          "transparent",    "smooth",         "preload",         "type",
                          "bbox_left",      "bbox_top",       "bbox_right",      "bbox_bottom",
                          "name",           "num_subimages",  "frame_speed",     "frame_type",
                          "use_mask",       "rotated_bounds", "num_masks",       "num_atlas",
                          "atlas_textures", "premultiplied",  "animation_names", "skin_names",
                          "bones",          "slots",          "nineslice",       "frame_info",
                          "messages"}));
  EXPECT_EQ(Member(info, "type").real, 2);
  EXPECT_EQ(Member(info, "num_atlas").real, 2);
  EXPECT_EQ(Items(Member(info, "atlas_textures")), (std::vector<std::string>{"#7.000000", "#9.000000"}));
  EXPECT_EQ(Member(info, "premultiplied").Kind(), VALUE_BOOL);
  EXPECT_FALSE(RValue_AsReal(&Member(info, "premultiplied")) != 0);
  EXPECT_EQ(Items(Member(info, "animation_names")), (std::vector<std::string>{"walk", "wave", "spin"}));
  EXPECT_EQ(Items(Member(info, "skin_names")), (std::vector<std::string>{"default", "alt"}));

  const RValue& bones = Member(info, "bones");
  ASSERT_EQ(bones.Kind(), VALUE_ARRAY);
  ASSERT_EQ(bones.array->length, 4);
  const RValue& root = bones.array->items[0];
  EXPECT_EQ(MemberNames(root), AddedInOrder({"parent", "name", "index", "length", "x", "y", "rotation",
                                             "scale_x", "scale_y", "shear_x", "shear_y", "transform_mode"}));
  EXPECT_EQ(Member(root, "parent").Kind(), VALUE_UNDEFINED);
  EXPECT_STREQ(Member(root, "name").Text(), "root");
  EXPECT_EQ(Member(root, "transform_mode").real, 0);
  EXPECT_STREQ(Member(bones.array->items[1], "parent").Text(), "root");
  EXPECT_EQ(Member(bones.array->items[1], "transform_mode").real, 1);  // no angle from the parent
  const RValue& head = bones.array->items[3];
  EXPECT_STREQ(Member(head, "parent").Text(), "torso");
  EXPECT_STREQ(Member(head, "name").Text(), "head");
  const std::pair<const char*, double> headValues[] = {
      {"index", 3},   {"length", 5},    {"x", 1},       {"y", 30},      {"rotation", 15},
      {"scale_x", 2}, {"scale_y", 0.5}, {"shear_x", 3}, {"shear_y", 4}, {"transform_mode", 2}};
  for (const auto& [name, want] : headValues) EXPECT_EQ(Member(head, name).real, want) << name;

  const RValue& slots = Member(info, "slots");
  ASSERT_EQ(slots.Kind(), VALUE_ARRAY);
  ASSERT_EQ(slots.array->length, 6);
  const std::vector<std::string> plainMembers = {"name",  "index", "bone",  "attachment", "red",
                                                 "green", "blue",  "alpha", "blend_mode", "attachments"};
  std::vector<std::string> darkMembers = plainMembers;
  darkMembers.insert(darkMembers.end() - 1, {"dark_red", "dark_green", "dark_blue", "dark_alpha"});
  const RValue& cape = slots.array->items[1];
  EXPECT_EQ(MemberNames(cape), AddedInOrder(plainMembers));
  EXPECT_STREQ(Member(cape, "bone").Text(), "hip");
  EXPECT_STREQ(Member(cape, "attachment").Text(), "cape");
  EXPECT_EQ(Member(cape, "blend_mode").real, 2);  // multiply
  const RValue& body = slots.array->items[2];
  EXPECT_EQ(MemberNames(body), AddedInOrder(darkMembers));
  EXPECT_EQ(Member(body, "index").real, 2);
  const std::pair<const char*, double> bodyColours[] = {{"red", 1},
                                                        {"alpha", 1},
                                                        {"dark_red", 0x20 / 255.0},
                                                        {"dark_green", 0x40 / 255.0},
                                                        {"dark_blue", 0x60 / 255.0},
                                                        {"dark_alpha", 1}};
  for (const auto& [name, want] : bodyColours) EXPECT_NEAR(Member(body, name).real, want, 1e-6) << name;
  EXPECT_NEAR(Member(slots.array->items[3], "alpha").real, 0x80 / 255.0, 1e-6);
  // Every outfit's pieces for the layer, in byte order, once each.
  EXPECT_EQ(Items(Member(slots.array->items[3], "attachments")), (std::vector<std::string>{"alpha", "head"}));
  EXPECT_STREQ(Member(slots.array->items[4], "bone").Text(), "(none)");
  const RValue& spare = slots.array->items[5];
  EXPECT_STREQ(Member(spare, "attachment").Text(), "");
  EXPECT_EQ(Items(Member(spare, "attachments")), std::vector<std::string>{});  // empty, not [0]
}

TEST_F(SkeletonBuiltins, InfoListsWithoutElementsHoldZero) {
  datafile::SpriteDef def = SkeletonDef(3, "skelkit-atlas 1\n");
  def.skeleton->rig = R"({"skelkit": 1, "joints": [{"name": "root"}]})";
  def.skeleton->pages.clear();
  sprite_ = LoadRig(def);
  ASSERT_TRUE(sprite_ && sprite_->skeleton);
  const RValue info = Call("sprite_get_info", {Num(0)});
  EXPECT_EQ(Member(info, "num_atlas").real, 0);
  for (const char* name : {"atlas_textures", "animation_names", "skin_names", "slots"})
    EXPECT_EQ(Items(Member(info, name)), std::vector<std::string>{"#0.000000"}) << name;
  const RValue& bones = Member(info, "bones");
  ASSERT_EQ(Items(bones).size(), 1u);
  EXPECT_EQ(Member(bones.array->items[0], "parent").Kind(), VALUE_UNDEFINED);

  // Without its rig only the atlas members are shown.
  std::unique_ptr<skelkit::SkeletonData> rig = std::move(sprite_->skeleton->data);
  const std::vector<std::string> names = MemberNames(Call("sprite_get_info", {Num(0)}));
  sprite_->skeleton->data = std::move(rig);
  EXPECT_NE(std::find(names.begin(), names.end(), "premultiplied"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "animation_names"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "slots"), names.end());
}

}  // namespace
}  // namespace skeletontest
