// An instance's sprite drawn as the instance shows it -- draw_self, the room's
// draw of an instance without a draw event, and the sprite draws whose
// subimage -1 takes the calling instance's image index -- with the drawing
// instance the skeleton sprites draw through.
#include "world/instance_draw.h"

#include <cmath>
#include <cstdint>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "core/values/operators.h"
#include "core/values/value.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_builtins.h"
#include "draw/sprites/sprite_table.h"
#include "gfx/pipeline/draw_state.h"
#include "world/instance.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

namespace {

uint32_t Col(RValue* args, int i) {
  return static_cast<uint32_t>(Arg_GetInt32(args, i));
}
float F(RValue* args, int i) {
  return Arg_GetFloat(args, i);
}

constexpr uint32_t kWhite = 0xFFFFFF;

// The calling instance, null when self is none or another kind of object.
CInstance* Caller(CInstance* self) {
  const KKObjectBase* object = AsObject(self);
  return object != nullptr && object->objectKind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

CSprite* RenderableSprite(int32_t index) {
  CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) Error_Report("Unable to render sprite %d\n", index);
  return sprite;
}

CSprite* ExistingSprite(int32_t index) {
  if (!Sprite_Exists(index)) {
    Error_Report("Trying to draw non-existing sprite.");
    return nullptr;
  }
  return RenderableSprite(index);
}

// draw_sprite_pos and the rest read a sprite reference or index.
int32_t SpriteRef(RValue* args) {
  return Arg_GetRefIndex(args, 0, REF_SPRITE, Sprite_SlotCount(), nullptr, false);
}

// -1 takes the calling instance's image index unchanged.
float SubimageExact(RValue* args, CInstance* self) {
  self = Caller(self);
  const float subimage = Arg_GetFloat(args, 1);
  if (self != nullptr && std::fabs(subimage + 1.0) < Math_Epsilon()) return self->GetImageIndex();
  return subimage;
}

// -1 takes the floor of the calling instance's image index.
int32_t SubimageWhole(RValue* args, CInstance* self) {
  self = Caller(self);
  const int32_t subimage = Arg_GetInt32(args, 1);
  if (subimage == -1 && self != nullptr) return static_cast<int32_t>(std::floor(self->GetImageIndex()));
  return subimage;
}

// The kind checks; a null text lets that kind through.
bool KindAllowed(const CSprite* sprite, const char* vectorText, const char* skeletonText) {
  const char* text = sprite->type == SPRITE_TYPE_VECTOR     ? vectorText
                     : sprite->type == SPRITE_TYPE_SKELETON ? skeletonText
                                                            : nullptr;
  if (text == nullptr) return true;
  Error_Report("%s", text);
  return false;
}

// The sprite of a reference argument with its kind checked; null after an error.
CSprite* CheckedSprite(RValue* args, const char* vectorText, const char* skeletonText) {
  CSprite* sprite = ExistingSprite(SpriteRef(args));
  if (sprite == nullptr || !KindAllowed(sprite, vectorText, skeletonText)) return nullptr;
  return sprite;
}

// CurrentDrawInstance is `instance` while the sprite draws, then what it was.
void DrawAs(CInstance* instance, CSprite* sprite, float subimage, float x, float y, float xscale,
            float yscale, float angle, uint32_t colour, float alpha) {
  CInstance* saved = CurrentDrawInstance;
  CurrentDrawInstance = instance;
  sprite->Draw(subimage, x, y, xscale, yscale, angle, colour & 0xFFFFFF, alpha);
  CurrentDrawInstance = saved;
}

// The instance when the sprite is its own, else none.
CInstance* OwnerOf(CInstance* instance, int32_t sprite) {
  return instance != nullptr && instance->sprite_index == sprite ? instance : nullptr;
}

void F_DrawSelf(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (Arg_RequireInstance(self)) self->DrawSelf();
}
void F_DrawSprite(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CSprite* sprite = ExistingSprite(Arg_GetInt32(args, 0));
  if (sprite != nullptr) sprite->DrawSimple(SubimageExact(args, self), F(args, 2), F(args, 3));
}
void F_DrawSpriteExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  const int32_t index = Arg_GetInt32(args, 0);
  CSprite* sprite = ExistingSprite(index);
  if (sprite == nullptr) return;
  DrawAs(OwnerOf(Caller(self), index), sprite, SubimageExact(args, self), F(args, 2), F(args, 3), F(args, 4),
         F(args, 5), F(args, 6), Col(args, 7), F(args, 8));
}
void F_DrawSpritePos(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = SpriteRef(args);
  CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) {
    Error_Report("Trying to draw non-existing sprite.");
    return;
  }
  if (!KindAllowed(sprite, "draw_sprite_pos: not supported for vector sprites",
                   "draw_sprite_pos: not supported for skeleton based sprites"))
    return;
  sprite->DrawPos(Arg_GetInt32(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                  F(args, 7), F(args, 8), F(args, 9), 0xFFFFFFFFu, F(args, 10));
}
void F_DrawSpriteStretched(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CSprite* sprite =
      CheckedSprite(args, nullptr, "draw_sprite_stretched: not supported for skeleton based sprites");
  if (sprite == nullptr) return;
  sprite->DrawStretched(SubimageWhole(args, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), kWhite,
                        GR_Draw_GetAlpha());
}
void F_DrawSpriteStretchedExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CSprite* sprite =
      CheckedSprite(args, nullptr, "draw_sprite_stretched_ext: not supported for skeleton based sprites");
  if (sprite == nullptr) return;
  sprite->DrawStretched(SubimageWhole(args, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                        Col(args, 6), F(args, 7));
}
void F_DrawSpritePart(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CSprite* sprite = CheckedSprite(args, "draw_sprite_part: not supported for vector sprites",
                                  "draw_sprite_part: not supported for skeleton based sprites");
  if (sprite == nullptr) return;
  sprite->DrawPart(SubimageWhole(args, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                   F(args, 7), 1.0f, 1.0f, kWhite, GR_Draw_GetAlpha());
}
void F_DrawSpritePartExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CSprite* sprite = CheckedSprite(args, "draw_sprite_part_ext: not supported for vector sprites",
                                  "draw_sprite_part_ext: not supported for skeleton based sprites");
  if (sprite == nullptr) return;
  sprite->DrawPart(SubimageWhole(args, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                   F(args, 7), F(args, 8), F(args, 9), Col(args, 10), F(args, 11));
}
void F_DrawSpriteGeneral(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CSprite* sprite = CheckedSprite(args, "draw_sprite_general: not supported for vector sprites",
                                  "draw_sprite_general: not supported for skeleton based sprites");
  if (sprite == nullptr) return;
  sprite->DrawGeneral(SubimageWhole(args, self), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                      F(args, 7), F(args, 8), F(args, 9), F(args, 10), Col(args, 11), Col(args, 12),
                      Col(args, 13), Col(args, 14), F(args, 15));
}
void Tiled(CSprite* sprite, int32_t subimage, RValue* args, float xscale, float yscale, uint32_t colour,
           float alpha) {
  const CRoom* room = Room_GetCurrent();
  if (room == nullptr) return;
  sprite->DrawTiled(subimage, F(args, 2), F(args, 3), xscale, yscale, true, true, 0.0f, 0.0f,
                    static_cast<float>(room->settings.width), static_cast<float>(room->settings.height),
                    colour, alpha);
}
void F_DrawSpriteTiled(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CSprite* sprite =
      CheckedSprite(args, nullptr, "draw_sprite_tiled: not supported for skeleton based sprites");
  if (sprite != nullptr)
    Tiled(sprite, SubimageWhole(args, self), args, 1.0f, 1.0f, kWhite, GR_Draw_GetAlpha());
}
void F_DrawSpriteTiledExt(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CSprite* sprite =
      CheckedSprite(args, nullptr, "draw_sprite_tiled_ext: not supported for skeleton based sprites");
  if (sprite != nullptr)
    Tiled(sprite, SubimageWhole(args, self), args, F(args, 4), F(args, 5), Col(args, 6), F(args, 7));
}

// The frame argument of sprite_get_texture and sprite_get_uvs: a negative
// one is the caller's image index.
int32_t FrameArg(CInstance* self, const RValue* args) {
  int32_t frame = Arg_GetInt32(args, 1);
  if (frame < 0 && self != nullptr) frame = static_cast<int32_t>(std::floor(self->GetImageIndex()));
  return frame;
}

void F_SpriteGetTexture(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Sprite_AnswerTexture(result, args, FrameArg(self, args));
}

void F_SpriteGetUVs(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  Sprite_AnswerUVs(result, args, FrameArg(self, args));
}

struct DrawBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int argumentCount;
};
const DrawBuiltin kDrawBuiltins[] = {
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
};

}  // namespace

void CInstance::DrawSelf() {
  CSprite* sprite = ExistingSprite(sprite_index);
  if (sprite == nullptr) return;
  DrawAs(this, sprite, GetImageIndex(), x, y, image_xscale, image_yscale, image_angle, image_blend,
         image_alpha);
  CurrentDrawInstance = nullptr;
}

void Draw_SpriteExt(CInstance* instance, int sprite, float subimage, float x, float y, float xscale,
                    float yscale, float angle, uint32_t colour, float alpha) {
  if (subimage < 0.0f && instance != nullptr) subimage = std::trunc(instance->GetImageIndex());
  CSprite* drawn = RenderableSprite(sprite);
  if (drawn != nullptr)
    DrawAs(OwnerOf(instance, sprite), drawn, subimage, x, y, xscale, yscale, angle, colour, alpha);
}

void Instance_DrawSprite(CSprite* sprite, CInstance* instance) {
  sprite->DrawPlaced(
      {instance->GetImageIndex(), instance->x, instance->y, instance->image_xscale, instance->image_yscale,
       instance->image_angle, instance->image_blend, instance->image_alpha},
      instance);
}

void Instance_DrawSpriteSimple(CSprite* sprite, CInstance* instance) {
  sprite->DrawPlacedSimple(instance->GetImageIndex(), instance->x, instance->y, instance);
}

// They take their places in the graphics table.
void InstanceDraw_RegisterBuiltins() {
  for (const DrawBuiltin& b : kDrawBuiltins) Graphics_TakeBuiltin(b.name, b.function, b.argumentCount);
}
