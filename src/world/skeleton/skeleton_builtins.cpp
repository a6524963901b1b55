// The skeleton builtins: tracks, skins, attachments, bones, slots, bounds
// and the skeleton draws. They take the places the graphics table keeps for
// them. Instance builtins act on self's skeleton instance and return their
// default without one; sprite builtins work on a skeleton sprite.
#include "world/skeleton/skeleton_builtins.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/array_results.h"
#include "core/objects/object_base.h"
#include "core/values/operators.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "ds/collections/ds_list.h"
#include "gfx/pipeline/draw_state.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_skin.h"
#include "skeleton/skeleton_sprite.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/skeleton/skeleton_draws.h"
#include "world/skeleton/skeleton_poses.h"

namespace {

#define BUILTIN(name)                                                                                \
  void name(RValue& result, [[maybe_unused]] CInstance* self, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

// Self's skeleton instance, after the instance-context check; null when
// self has none.
CSkeletonInstance* Skeleton(CInstance* self) {
  if (!Arg_RequireInstance(self)) return nullptr;
  return self->GetSkeletonInstance();
}

CSprite* AnySprite(const RValue* args, int i) {
  return Sprite_Get(Arg_GetRefIndexChecked(args, i, REF_SPRITE, Sprite_Exists, true));
}

// The sprite argument's skeleton record, null for any other sprite.
CSkeletonSprite* SkeletonSprite(const RValue* args, int i) {
  CSprite* s = AnySprite(args, i);
  return s && s->type == SPRITE_TYPE_SKELETON ? s->skeleton : nullptr;
}

int32_t ExistingList(const RValue* args, int i) {
  const int32_t list = Arg_GetInt32(args, i);
  if (!DsList_Get(list)) Error_Report("Data structure with index does not exist.");
  return list;
}

void Real(RValue& result, double v) {
  RValue_AssignReal(&result, v);
}
void Text(RValue& result, const std::string& text) {
  RValue_SetString(&result, text.c_str());
}

// Track 0 set without a mix starts the instance's frame count again.
void RestartFrames(CInstance* self, CSkeletonInstance* k) {
  self->image_index = 0;
  k->SetTrackFrame(0, 0, Skeleton_TrackFrameRate());
}

BUILTIN(F_AnimationSet) {
  RValue_AssignBool(&result, false);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  const bool loop = argc > 1 ? Arg_GetBool(args, 1) : true;
  if (!k->SetAnimation(Arg_GetString(args, 0), loop, self->image_speed == 0)) RestartFrames(self, k);
  RValue_AssignBool(&result, true);
}

BUILTIN(F_AnimationSetExt) {
  Real(result, -1);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  const int32_t track = Arg_GetInt32(args, 1);
  const bool loop = argc > 2 ? Arg_GetBool(args, 2) : true;
  if (!k->SetAnimationOnTrack(Arg_GetString(args, 0), track, loop, self->image_speed == 0) && track == 0)
    RestartFrames(self, k);
  Real(result, 1);
}

BUILTIN(F_AnimationGet) {
  Text(result, "");
  if (CSkeletonInstance* k = Skeleton(self)) Text(result, k->GetTrackAnimationName(0));
}

BUILTIN(F_AnimationGetExt) {
  Text(result, "");
  if (CSkeletonInstance* k = Skeleton(self))
    Text(result, k->GetTrackAnimationName(argc == 1 ? Arg_GetInt32(args, 0) : 0));
}

BUILTIN(F_AnimationMix) {
  Real(result, -1);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  k->SetMix(Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetFloat(args, 2));
  Real(result, 1);
}

BUILTIN(F_AnimationClear) {
  Real(result, 0);
  if (CSkeletonInstance* k = Skeleton(self)) k->ClearTrack(Arg_GetInt32(args, 0));
}

BUILTIN(F_AnimationGetDuration) {
  Real(result, 0);
  if (CSkeletonInstance* k = Skeleton(self)) Real(result, k->GetAnimationDuration(Arg_GetString(args, 0)));
}

BUILTIN(F_AnimationGetFrames) {
  Real(result, 0);
  if (CSkeletonInstance* k = Skeleton(self))
    Real(result, k->GetAnimationFrames(Arg_GetString(args, 0), Skeleton_TrackFrameRate()));
}

BUILTIN(F_AnimationGetFrame) {
  Real(result, -1);
  if (CSkeletonInstance* k = Skeleton(self))
    Real(result, k->GetTrackFrame(Arg_GetInt32(args, 0), Skeleton_TrackFrameRate()));
}

BUILTIN(F_AnimationSetFrame) {
  Real(result, 0);
  if (CSkeletonInstance* k = Skeleton(self))
    k->SetTrackFrame(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Skeleton_TrackFrameRate());
}

// The whole frame over the whole count, as reals (an integer quotient
// would be 0 on every frame but the last).
BUILTIN(F_AnimationGetPosition) {
  Real(result, -1);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  const int32_t track = Arg_GetInt32(args, 0);
  const int32_t count = int32_t(k->GetTrackFrameCount(Skeleton_GameFps(), track));
  if (count == 0) return;
  const double position = double(int32_t(k->GetTrackFrame(track, Skeleton_TrackFrameRate()))) / double(count);
  Real(result, std::clamp(position, 0.0, 1.0));
}

BUILTIN(F_AnimationSetPosition) {
  Real(result, 0);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  const int32_t track = Arg_GetInt32(args, 0);
  float p = Arg_GetFloat(args, 1);
  if (!std::isnan(p)) p -= std::trunc(p);
  if (p < 0) p += 1;
  const int32_t n = int32_t(k->GetTrackFrameCount(Skeleton_GameFps(), track));
  if (n == 0) return;
  const int32_t frame = std::clamp(int32_t(float(n) * p), 0, n - 1);
  k->SetTrackFrame(track, float(frame), Skeleton_TrackFrameRate());
}

BUILTIN(F_AnimationIsFinished) {
  RValue_AssignBool(&result, false);
  if (CSkeletonInstance* k = Skeleton(self))
    RValue_AssignBool(&result, k->IsTrackFinished(Arg_GetInt32(args, 0)));
}

BUILTIN(F_AnimationIsLooping) {
  RValue_AssignBool(&result, false);
  if (CSkeletonInstance* k = Skeleton(self))
    RValue_AssignBool(&result, k->IsTrackLooping(Arg_GetInt32(args, 0)));
}

BUILTIN(F_AnimationGetEventFrames) {
  CreateRealArray(&result, 1, -1.0);
  CSkeletonInstance* k = Skeleton(self);
  std::vector<float> frames;
  if (k &&
      k->GetEventFrames(Arg_GetString(args, 0), Arg_GetString(args, 1), &frames, Skeleton_TrackFrameRate())) {
    CreateRealArrayOf(&result, frames.data(), int32_t(frames.size()));
  }
}

// The sprite lists: the sprite must be a skeleton and the list must exist.
template <void (CSkeletonSprite::*List)(int32_t) const>
void SpriteList(RValue& result, RValue* args, const char* notSkeleton) {
  Real(result, -1);
  CSkeletonSprite* k = SkeletonSprite(args, 0);
  if (!k) Error_Report("%s", notSkeleton);
  if (!k) return;
  (k->*List)(ExistingList(args, 1));
}

BUILTIN(F_AnimationList) {
  SpriteList<&CSkeletonSprite::ListAnimations>(result, args,
                                               "skeleton_animation_list: Sprite is not a Skeleton");
}
BUILTIN(F_SkinList) {
  SpriteList<&CSkeletonSprite::ListSkins>(result, args, "skeleton_skin_list: Sprite is not a Skeleton");
}
BUILTIN(F_BoneList) {
  SpriteList<&CSkeletonSprite::ListBones>(result, args, "skeleton_bone_list: Sprite is not a Skeleton");
}
BUILTIN(F_SlotList) {
  SpriteList<&CSkeletonSprite::ListSlots>(result, args, "skeleton_slot_list: Sprite is not a Skeleton");
}
BUILTIN(F_SlotData) {
  SpriteList<&CSkeletonSprite::ListSlotMaps>(result, args, "skeleton_slot_map: Sprite is not a Skeleton");
  if (SkeletonSprite(args, 0)) Real(result, 1);
}

BUILTIN(F_SlotDataInstance) {
  Real(result, -1);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  k->ListSlotMaps(ExistingList(args, 0));
  Real(result, 1);
}

BUILTIN(F_SkinSet) {
  Real(result, -1);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  KKObjectBase* object = RValue_GetObject(&args[0]);
  if (object && object->objectKind == OBJECT_KIND_SKELETON_SKIN) {
    k->SetSkinStruct(static_cast<CSkeletonSkin*>(object));
  } else {
    k->SetSkinByName(Arg_GetString(args, 0));
  }
  Real(result, 1);
}

BUILTIN(F_SkinGet) {
  Text(result, "");
  if (CSkeletonInstance* k = Skeleton(self)) Text(result, k->GetSkinName());
}

BUILTIN(F_SkinCreate) {
  RValue_AssignUndefined(&result);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  const std::string name = Arg_GetString(args, 0);
  if ((args[1].kind & RVALUE_KIND_MASK) != VALUE_ARRAY || !args[1].array) {
    Error_Report("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array",
                 RValue_KindName(&args[1]));
    return;
  }
  const RValueArray* array = args[1].array;
  std::vector<std::string> names;
  for (int32_t i = 0; i < array->length; ++i) {
    const RValue& v = array->items[i];
    if ((v.kind & RVALUE_KIND_MASK) != VALUE_STRING) {
      Error_Report(
          "skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String", i,
          RValue_KindName(&v));
      return;
    }
    names.push_back(v.Text());
  }
  std::vector<const char*> pointers;
  for (const std::string& n : names) pointers.push_back(n.c_str());
  RValue_SetObject(&result, k->CreateSkin(name.c_str(), pointers.data(), int32_t(pointers.size())));
}

BUILTIN(F_AttachmentSet) {
  Real(result, -1);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  const std::string slot = Arg_GetString(args, 0);
  if ((args[1].kind & RVALUE_KIND_MASK) == VALUE_STRING) {
    k->SetAttachment(slot.c_str(), Arg_GetString(args, 1), false);
  } else if (CSprite* s = AnySprite(args, 1)) {
    const char* name = s->name ? s->name : "";
    if (!k->FindAttachment(slot.c_str(), name, false)) {
      k->AddCustomAttachmentFromSprite(name, s, 0, float(s->originX), float(s->originY), 1, 1, 0, 0xFFFFFFFFu,
                                       1, false);
    }
    k->SetAttachment(slot.c_str(), name, false);
  } else {
    k->SetAttachment(slot.c_str(), nullptr, false);
  }
  Real(result, 1);
}

BUILTIN(F_AttachmentGet) {
  Text(result, "");
  if (CSkeletonInstance* k = Skeleton(self)) Text(result, k->GetSlotAttachmentName(Arg_GetString(args, 0)));
}

// (name, sprite, subimage, x, y, x scale, y scale, rotation [, colour, alpha]).
void CreateAttachment(RValue& result, CInstance* self, RValue* args, bool coloured, bool replace) {
  Real(result, -1);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  const std::string name = Arg_GetString(args, 0);
  CSprite* s = AnySprite(args, 1);
  const int32_t subimage = Arg_GetInt32(args, 2);
  if (!s || subimage < 0) return;
  if (s->type != SPRITE_TYPE_BITMAP) {
    OutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                          s->name ? s->name : "");
    return;
  }
  const uint32_t colour = coloured ? Arg_GetUInt32(args, 8) : 0xFFFFFFFFu;
  const float alpha = coloured ? Arg_GetFloat(args, 9) : 1;
  k->AddCustomAttachmentFromSprite(name.c_str(), s, subimage, Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                                   Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7),
                                   colour, alpha, replace);
  Real(result, 1);
}

BUILTIN(F_AttachmentCreate) {
  CreateAttachment(result, self, args, false, false);
}
BUILTIN(F_AttachmentCreateColour) {
  CreateAttachment(result, self, args, true, false);
}
BUILTIN(F_AttachmentReplace) {
  CreateAttachment(result, self, args, false, true);
}
BUILTIN(F_AttachmentReplaceColour) {
  CreateAttachment(result, self, args, true, true);
}

BUILTIN(F_AttachmentDestroy) {
  RValue_AssignUndefined(&result);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  const char* name = Arg_GetString(args, 0);
  if (!k->DestroyCustomAttachment(name)) {
    DebugConsole->Output("skeleton_attachment_destroy: Attempted to destroy non-existant attachment '%s'\n",
                         name);
  }
}

BUILTIN(F_AttachmentExists) {
  RValue_AssignUndefined(&result);
  if (CSkeletonInstance* k = Skeleton(self))
    RValue_AssignBool(&result, k->FindCustomAttachment(Arg_GetString(args, 0)) >= 0);
}

BUILTIN(F_CollisionDrawSet) {
  Real(result, -1);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  k->drawCollision = Arg_GetBool(args, 0);
  Real(result, 1);
}

template <bool (CSkeletonInstance::*Bone)(const char*, int32_t)>
void BoneData(RValue& result, CInstance* self, RValue* args) {
  Real(result, -1);
  if (CSkeletonInstance* k = Skeleton(self))
    Real(result, (k->*Bone)(Arg_GetString(args, 0), Arg_GetInt32(args, 1)) ? 1 : 0);
}
template <bool (CSkeletonInstance::*Bone)(double, const char*, int32_t)>
void BoneState(RValue& result, CInstance* self, RValue* args) {
  Real(result, -1);
  if (CSkeletonInstance* k = Skeleton(self)) {
    Real(result, (k->*Bone)(self->image_angle, Arg_GetString(args, 0), Arg_GetInt32(args, 1)) ? 1 : 0);
  }
}
BUILTIN(F_BoneDataGet) {
  BoneData<&CSkeletonInstance::GetBoneData>(result, self, args);
}
BUILTIN(F_BoneDataSet) {
  BoneData<&CSkeletonInstance::SetBoneData>(result, self, args);
}
BUILTIN(F_BoneStateGet) {
  BoneState<&CSkeletonInstance::GetBoneState>(result, self, args);
}
BUILTIN(F_BoneStateSet) {
  BoneState<&CSkeletonInstance::SetBoneState>(result, self, args);
}

BUILTIN(F_SlotColourSet) {
  Real(result, -1);
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  const std::string slot = Arg_GetString(args, 0);
  k->SetSlotColour(slot.c_str(), Arg_GetUInt32(args, 1));
  k->SetSlotAlpha(slot.c_str(), Arg_GetFloat(args, 2));
  Real(result, 1);
}

BUILTIN(F_SlotColourGet) {
  Real(result, -1);
  if (CSkeletonInstance* k = Skeleton(self)) Real(result, k->GetSlotColour(Arg_GetString(args, 0)));
}

BUILTIN(F_SlotAlphaGet) {
  Real(result, -1);
  if (CSkeletonInstance* k = Skeleton(self)) Real(result, k->GetSlotAlpha(Arg_GetString(args, 0)));
}

BUILTIN(F_GetMinMax) {
  float box[4] = {0, 0, 0, 0};
  CSkeletonInstance* k = Skeleton(self);
  if (k && !k->GetBoundsMinMax(&box[0], &box[1], &box[2], &box[3])) box[0] = box[1] = box[2] = box[3] = 0;
  CreateRealArrayOf(&result, box, 4);
}

BUILTIN(F_GetNumBounds) {
  Real(result, 0);
  if (CSkeletonInstance* k = Skeleton(self)) Real(result, k->GetBoundingBoxCount());
}

BUILTIN(F_GetBounds) {
  CreateArrayFromPairs(&result, 2, 0.0, static_cast<const char*>(nullptr), 0.0, "");
  CSkeletonInstance* k = Skeleton(self);
  std::string name;
  int32_t points = 0;
  std::vector<float> v;
  if (!k || !k->GetBoundingBox(Arg_GetInt32(args, 0), &name, &points, &v)) return;
  CreateArrayFromPairs(&result, 2, double(points), static_cast<const char*>(nullptr), 0.0, name.c_str());
  for (float f : v) {
    RValue value{double(f)};
    RValueArray_Push(&result, &value);
  }
}

// The list is the result: its index.
BUILTIN(F_FindSlot) {
  CSkeletonInstance* k = Skeleton(self);
  if (!k) return;
  const int32_t list = ExistingList(args, 2);
  RValue_AssignReal(&result, list);
  CSprite* s = Sprite_Get(self->sprite_index);
  if (!s || s->type != SPRITE_TYPE_SKELETON || !s->skeleton) return;
  float frame = self->image_index;
  const float count = k->GetTrackFrameCount(Skeleton_RateOf(s), 0);
  if (count > 0) frame = FmodPositive(frame, count);
  SkeletonDraw_FindSlots(s->skeleton, self, nullptr, nullptr, frame, self->x, self->y, self->image_xscale,
                         self->image_yscale, self->image_angle, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                         list);
}

const char* OptionalText(const RValue* args, int i) {
  return (args[i].kind & RVALUE_KIND_MASK) == VALUE_STRING ? Arg_GetString(args, i) : nullptr;
}

BUILTIN(F_DrawSkeleton) {
  Real(result, -1);
  CSkeletonSprite* k = SkeletonSprite(args, 0);
  if (!k) return;
  const int32_t sprite = Arg_GetRefIndexChecked(args, 0, REF_SPRITE, Sprite_Exists, true);
  CInstance* owner =
      self && self->objectKind == OBJECT_KIND_INSTANCE && self->sprite_index == sprite ? self : nullptr;
  SkeletonDraw_Animation(k, OptionalText(args, 1), OptionalText(args, 2), Arg_GetFloat(args, 3),
                         Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                         Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetUInt32(args, 9),
                         Arg_GetFloat(args, 10), owner);
}

BUILTIN(F_DrawSkeletonTime) {
  Real(result, -1);
  if (CSkeletonSprite* k = SkeletonSprite(args, 0)) {
    SkeletonDraw_Time(k, OptionalText(args, 1), OptionalText(args, 2), Arg_GetFloat(args, 3),
                      Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                      Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetUInt32(args, 9),
                      Arg_GetFloat(args, 10));
  }
}

BUILTIN(F_DrawSkeletonInstance) {
  Real(result, -1);
  const int32_t id = Arg_GetInt32(args, 0);
  CInstance* instance = id >= 0 ? Instance_Find(id) : nullptr;
  if (!instance) {
    DebugConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
    return;
  }
  CSkeletonInstance* k = instance->GetSkeletonInstance();
  if (!k) {
    DebugConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
    return;
  }
  CSprite* s = Sprite_Get(instance->sprite_index);
  if (!s || s->type != SPRITE_TYPE_SKELETON || !s->skeleton) return;
  SkeletonDraw_Instance(s->skeleton, k, OptionalText(args, 1), OptionalText(args, 2), Arg_GetFloat(args, 3),
                        Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                        Arg_GetFloat(args, 7), Arg_GetFloat(args, 8), Arg_GetUInt32(args, 9),
                        Arg_GetFloat(args, 10));
}

BUILTIN(F_DrawSkeletonCollision) {
  Real(result, -1);
  CSkeletonSprite* k = SkeletonSprite(args, 0);
  if (!k) return;
  SkeletonDraw_Collision(k, OptionalText(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                         Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6),
                         Arg_GetFloat(args, 7), AnySprite(args, 0));
}

struct Entry {
  const char* name;
  TQL_BuiltinFunction function;
};

const Entry kBuiltins[] = {
    {"skeleton_animation_set", F_AnimationSet},
    {"skeleton_animation_get", F_AnimationGet},
    {"skeleton_animation_mix", F_AnimationMix},
    {"skeleton_animation_set_ext", F_AnimationSetExt},
    {"skeleton_animation_get_ext", F_AnimationGetExt},
    {"skeleton_animation_get_duration", F_AnimationGetDuration},
    {"skeleton_animation_get_frames", F_AnimationGetFrames},
    {"skeleton_animation_clear", F_AnimationClear},
    {"skeleton_skin_set", F_SkinSet},
    {"skeleton_skin_get", F_SkinGet},
    {"skeleton_skin_create", F_SkinCreate},
    {"skeleton_attachment_set", F_AttachmentSet},
    {"skeleton_attachment_get", F_AttachmentGet},
    {"skeleton_attachment_create", F_AttachmentCreate},
    {"skeleton_attachment_create_colour", F_AttachmentCreateColour},
    {"skeleton_attachment_create_color", F_AttachmentCreateColour},
    {"skeleton_attachment_replace", F_AttachmentReplace},
    {"skeleton_attachment_replace_colour", F_AttachmentReplaceColour},
    {"skeleton_attachment_replace_color", F_AttachmentReplaceColour},
    {"skeleton_attachment_destroy", F_AttachmentDestroy},
    {"skeleton_attachment_exists", F_AttachmentExists},
    {"skeleton_collision_draw_set", F_CollisionDrawSet},
    {"skeleton_bone_data_get", F_BoneDataGet},
    {"skeleton_bone_data_set", F_BoneDataSet},
    {"skeleton_bone_state_get", F_BoneStateGet},
    {"skeleton_bone_state_set", F_BoneStateSet},
    {"draw_skeleton", F_DrawSkeleton},
    {"draw_skeleton_time", F_DrawSkeletonTime},
    {"draw_skeleton_instance", F_DrawSkeletonInstance},
    {"draw_skeleton_collision", F_DrawSkeletonCollision},
    {"skeleton_animation_list", F_AnimationList},
    {"skeleton_skin_list", F_SkinList},
    {"skeleton_bone_list", F_BoneList},
    {"skeleton_slot_list", F_SlotList},
    {"skeleton_slot_data", F_SlotData},
    {"skeleton_slot_data_instance", F_SlotDataInstance},
    {"skeleton_slot_colour_set", F_SlotColourSet},
    {"skeleton_slot_color_set", F_SlotColourSet},
    {"skeleton_slot_colour_get", F_SlotColourGet},
    {"skeleton_slot_color_get", F_SlotColourGet},
    {"skeleton_slot_alpha_get", F_SlotAlphaGet},
    {"skeleton_animation_get_frame", F_AnimationGetFrame},
    {"skeleton_animation_set_frame", F_AnimationSetFrame},
    {"skeleton_animation_is_looping", F_AnimationIsLooping},
    {"skeleton_animation_is_finished", F_AnimationIsFinished},
    {"skeleton_animation_get_position", F_AnimationGetPosition},
    {"skeleton_animation_set_position", F_AnimationSetPosition},
    {"skeleton_animation_get_event_frames", F_AnimationGetEventFrames},
    {"skeleton_get_minmax", F_GetMinMax},
    {"skeleton_get_num_bounds", F_GetNumBounds},
    {"skeleton_get_bounds", F_GetBounds},
    {"skeleton_find_slot", F_FindSlot},
};

}  // namespace

void Skeleton_RegisterBuiltins() {
  for (const Entry& e : kBuiltins) Code_Function_Replace(e.name, e.function);
}

// Compiled in a batch with other files: the macros end here.
#undef BUILTIN
