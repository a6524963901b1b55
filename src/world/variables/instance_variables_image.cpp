// Builtin instance variables: sprite and image.
#include <climits>

#include "core/code/builtin_args.h"
#include "world/instance.h"
#include "world/variables/instance_variable_groups.h"

using namespace instvar;

namespace {

// A number or a sprite reference; an index that names no sprite is kept.
int32_t SpriteReference(RValue* v) {
  return Arg_GetRefIndex(v, 0, REF_SPRITE, INT32_MAX, nullptr, true);
}

bool GetSpriteIndex(CInstance* i, int32_t, RValue* out) {
  Ref(out, REF_SPRITE, i->sprite_index);
  return true;
}
bool SetSpriteIndex(CInstance* i, int32_t, RValue* v) {
  i->SetSpriteIndex(SpriteReference(v));
  return true;
}

bool GetImageIndex(CInstance* i, int32_t, RValue* out) {
  Real(out, i->GetImageIndex());
  return true;
}
// No wrapping and no frame-count check.
bool SetImageIndex(CInstance* i, int32_t, RValue* v) {
  i->image_index = Single(v);
  return true;
}

bool GetImageSingle(CInstance* i, int32_t, RValue* out) {
  Real(out, i->image_speed == 0 ? i->GetImageIndex() : -1.0);
  return true;
}
bool SetImageSingle(CInstance* i, int32_t, RValue* v) {
  double n = Number(v);
  if (n < 0) {
    i->image_speed = 1.0f;
  } else {
    i->image_index = static_cast<float>(n);
    i->image_speed = 0;
  }
  return true;
}

bool GetImageNumber(CInstance* i, int32_t, RValue* out) {
  Real(out, i->GetImageNumber());
  return true;
}

// Sprite measures times the instance's scale, in single precision; 0 when
// the sprite index names no sprite.
template <float SpriteInfo::*Measure, float CInstance::*Scale>
bool GetSpriteMeasure(CInstance* i, int32_t, RValue* out) {
  SpriteInfo info;
  Real(out, Sprite_GetInfo(i->sprite_index, &info) ? info.*Measure * (i->*Scale) : 0.0f);
  return true;
}

bool SetXScale(CInstance* i, int32_t, RValue* v) {
  i->SetImageXScale(Single(v));
  return true;
}
bool SetYScale(CInstance* i, int32_t, RValue* v) {
  i->SetImageYScale(Single(v));
  return true;
}
bool SetAngle(CInstance* i, int32_t, RValue* v) {
  i->SetImageAngle(Single(v));
  return true;
}
bool SetAlpha(CInstance* i, int32_t, RValue* v) {
  i->image_alpha = Single(v);
  i->UpdateTransformFlag();
  return true;
}

bool GetBlend(CInstance* i, int32_t, RValue* out) {
  Real(out, i->image_blend);
  return true;
}
// Negative numbers wrap to unsigned 32-bit.
bool SetBlend(CInstance* i, int32_t, RValue* v) {
  i->image_blend = Arg_GetUInt32(v, 0);
  i->UpdateTransformFlag();
  return true;
}

bool SetImageSpeed(CInstance* i, int32_t, RValue* v) {
  i->image_speed = Single(v);
  return true;
}

bool GetMaskIndex(CInstance* i, int32_t, RValue* out) {
  Ref(out, REF_SPRITE, i->mask_index);
  return true;
}
bool SetMaskIndex(CInstance* i, int32_t, RValue* v) {
  i->SetMaskIndex(SpriteReference(v));
  return true;
}

}  // namespace

const InstanceVariableEntry kImageVariables[kImageVariableCount] = {
    {"sprite_index", GetSpriteIndex, SetSpriteIndex},
    {"image_index", GetImageIndex, SetImageIndex},
    {"image_single", GetImageSingle, SetImageSingle},
    {"image_number", GetImageNumber, nullptr},
    {"sprite_width", GetSpriteMeasure<&SpriteInfo::width, &CInstance::image_xscale>, nullptr},
    {"sprite_height", GetSpriteMeasure<&SpriteInfo::height, &CInstance::image_yscale>, nullptr},
    {"sprite_xoffset", GetSpriteMeasure<&SpriteInfo::xorigin, &CInstance::image_xscale>, nullptr},
    {"sprite_yoffset", GetSpriteMeasure<&SpriteInfo::yorigin, &CInstance::image_yscale>, nullptr},
    {"image_xscale", GetField<&CInstance::image_xscale>, SetXScale},
    {"image_yscale", GetField<&CInstance::image_yscale>, SetYScale},
    {"image_angle", GetField<&CInstance::image_angle>, SetAngle},
    {"image_alpha", GetField<&CInstance::image_alpha>, SetAlpha},
    {"image_blend", GetBlend, SetBlend},
    {"image_speed", GetField<&CInstance::image_speed>, SetImageSpeed},
    {"mask_index", GetMaskIndex, SetMaskIndex},
};
