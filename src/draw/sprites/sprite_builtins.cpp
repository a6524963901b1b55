// The sprite builtins: queries, adding and replacing, boxes and masks,
// nine-slice settings, saving, and moving sprite textures into and out of
// GPU memory.
#include "draw/sprites/sprite_builtins.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/array_results.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/values/value.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/nine_slice.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_files.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_groups.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/bitmap.h"
#include "gfx/images/png_writer.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"

namespace {

int SpriteArg(const RValue* args, int i, bool quiet = false) {
  return Arg_GetRefIndexChecked(args, i, REF_SPRITE, Sprite_Exists, quiet);
}

CSprite* SpriteOf(const RValue* args, int i = 0) {
  return Sprite_Get(SpriteArg(args, i));
}

void SpriteResult(RValue& result, int32_t index) {
  RValue_ConstructRefTyped(&result, REF_SPRITE, index);
}

bool IsVector(const CSprite* s) {
  return s->type == SPRITE_TYPE_VECTOR;
}
bool IsSkeleton(const CSprite* s) {
  return s->type == SPRITE_TYPE_SKELETON;
}

#define BUILTIN(name)                                                                      \
  void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, CInstance*, \
            [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

BUILTIN(F_SpriteExists) {
  RValue_AssignReal(&result, Sprite_Exists(SpriteArg(args, 0, true)) ? 1 : 0);
}

BUILTIN(F_SpriteGetName) {
  result = RValue(Sprite_GetName(SpriteArg(args, 0, true)));
}

// The numeric queries: the field, or -1 without a sprite.
template <double (*Field)(const CSprite&)>
BUILTIN(F_Query) {
  const CSprite* s = SpriteOf(args);
  RValue_AssignReal(&result, s != nullptr ? Field(*s) : -1);
}
double Number(const CSprite& s) {
  return s.frameCount;
}
double Width(const CSprite& s) {
  return s.width;
}
double Height(const CSprite& s) {
  return s.height;
}
double XOffset(const CSprite& s) {
  return s.originX;
}
double YOffset(const CSprite& s) {
  return s.originY;
}
double BBoxMode(const CSprite& s) {
  return s.bboxMode;
}
double BBoxLeft(const CSprite& s) {
  return s.bboxLeft;
}
double BBoxRight(const CSprite& s) {
  return s.bboxRight;
}
double BBoxTop(const CSprite& s) {
  return s.bboxTop;
}
double BBoxBottom(const CSprite& s) {
  return s.bboxBottom;
}

BUILTIN(F_SpriteCollisionMask) {
  CSprite* s = SpriteOf(args);
  if (s == nullptr || s->frameCount <= 0) return;
  if (IsVector(s)) {
    Error_Report("sprite_collision_mask: not supported for vector sprites");
    return;
  }
  const int32_t kind = Arg_GetInt32(args, 7);
  s->collisionKind = kind == 1 ? 0 : 1;
  const float rect[4] = {Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                         Arg_GetFloat(args, 6)};
  s->SetCollisionMask(Arg_GetInt32(args, 1) > 0, Arg_GetInt32(args, 2), rect, kind,
                      static_cast<uint32_t>(Arg_GetInt32(args, 8)) << 24);
}

}  // namespace

void SpriteBuiltin_SetOffset(RValue&, RValue* args) {
  CSprite* s = SpriteOf(args);
  if (s == nullptr) return;
  s->originX = Arg_GetInt32(args, 1);
  s->originY = Arg_GetInt32(args, 2);
  s->ComputeCullRadius();
  Sprite_NoteGeometryChange(s->spriteIndex);
}

void SpriteBuiltin_SetBBoxMode(RValue&, RValue* args) {
  CSprite* s = SpriteOf(args);
  if (s == nullptr) return;
  s->SetBoundingBoxMode(Arg_GetInt32(args, 1));
  Sprite_NoteGeometryChange(s->spriteIndex);
}

void SpriteBuiltin_SetBBox(RValue&, RValue* args) {
  CSprite* s = SpriteOf(args);
  if (s == nullptr) return;
  const float rect[4] = {Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                         Arg_GetFloat(args, 4)};
  s->SetBoundingBox(rect);
  Sprite_NoteGeometryChange(s->spriteIndex);
}

namespace {

BUILTIN(F_SpriteSetAlphaFromSprite) {
  CSprite* s = SpriteOf(args);
  CSprite* from = SpriteOf(args, 1);
  if (s == nullptr || from == nullptr) return;
  if (IsVector(s)) {
    Error_Report(
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector "
        "sprite");
    return;
  }
  if (IsVector(from)) {
    Error_Report(
        "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency "
        "from is a vector sprite");
    return;
  }
  s->SetAlphaFromSprite(*from);
}

BUILTIN(F_SpriteAdd) {
  SpriteResult(result, Sprite_Add(Arg_GetString(args, 0), Arg_GetInt32(args, 1), false,
                                  Arg_GetInt32(args, 2) > 0, Arg_GetInt32(args, 3) > 0, false,
                                  Arg_GetInt32(args, 4), Arg_GetInt32(args, 5), false));
}

BUILTIN(F_SpriteAddExt) {
  SpriteResult(result, Sprite_AddExt(Arg_GetString(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                     Arg_GetInt32(args, 3), Arg_GetBool(args, 4)));
}

BUILTIN(F_SpriteCreateFromSurface) {
  const int32_t index = Sprite_CreateEmpty();
  RValue_AssignReal(&result, index);
  const int w = Arg_GetInt32(args, 3), h = Arg_GetInt32(args, 4);
  // No rectangle, nothing to capture: the empty sprite stays.
  if (w <= 0 || h <= 0) return;
  TBitmap* bitmap =
      GR_Surface_Screenshot_Part(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), w, h);
  if (bitmap == nullptr) return;
  const bool removeBack = Arg_GetInt32(args, 5) > 0;
  Sprite_Get(index)->CreateFromBitmap(bitmap, true, removeBack, Arg_GetInt32(args, 6) > 0, false,
                                      Arg_GetInt32(args, 7), Arg_GetInt32(args, 8), !removeBack);
  delete bitmap;
}

BUILTIN(F_SpriteAddFromSurface) {
  CSprite* s = SpriteOf(args);
  if (s == nullptr) return;
  if (s->type != SPRITE_TYPE_BITMAP) {
    Error_Report("sprite_add_from_surface: not supported with vector sprites");
    return;
  }
  if (s->bitmaps.empty()) {
    Error_Report("sprite_add_from_surface() requires the destination sprite to have been duplicated");
    return;
  }
  const int w = Arg_GetInt32(args, 4), h = Arg_GetInt32(args, 5);
  if (w <= 0 || h <= 0) return;
  TBitmap* bitmap =
      GR_Surface_Screenshot_Part(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), w, h);
  if (bitmap == nullptr) return;
  const bool removeBack = Arg_GetInt32(args, 6) > 0;
  s->AddFrameFromBitmap(bitmap, removeBack, Arg_GetInt32(args, 7) > 0, !removeBack);
  delete bitmap;
}

}  // namespace

void SpriteBuiltin_Replace(RValue& result, RValue* args) {
  const int index = SpriteArg(args, 0);
  if (!Sprite_Exists(index)) {
    RValue_AssignReal(&result, -1);
    return;
  }
  const bool done =
      Sprite_Replace(index, Arg_GetString(args, 1), Arg_GetInt32(args, 2), true, Arg_GetInt32(args, 3) > 0,
                     Arg_GetInt32(args, 4) > 0, true, Arg_GetInt32(args, 5), Arg_GetInt32(args, 6));
  RValue_AssignReal(&result, done ? 1 : 0);
}

namespace {

BUILTIN(F_SpriteDelete) {
  const int index = SpriteArg(args, 0);
  RValue_AssignReal(&result, Sprite_Exists(index) ? (Sprite_Delete(index) ? 1 : 0) : -1);
}

BUILTIN(F_SpriteDuplicate) {
  const int index = SpriteArg(args, 0);
  const CSprite* s = Sprite_Get(index);
  RValue_AssignReal(&result, -1);
  if (s == nullptr) return;
  if (IsVector(s)) {
    Error_Report("sprite_duplicate: not supported for vector sprites");
    return;
  }
  if (IsSkeleton(s)) {
    Error_Report("sprite_duplicate: not supported for skeleton based sprites");
    return;
  }
  RValue_AssignReal(&result, Sprite_Duplicate(index));
}

// The checks shared by sprite_assign and sprite_merge; false after the error.
bool PairUsable(const char* builtin, const char* missing, const CSprite* d, const CSprite* s) {
  if (d == nullptr || s == nullptr) {
    Error_Report("%s", missing);
    return false;
  }
  if (IsVector(d)) {
    Error_Report("%s: not supported for vector sprites - destination sprite is a vector sprite", builtin);
    return false;
  }
  if (IsVector(s)) {
    Error_Report("%s: not supported for vector sprites - source sprite is a vector sprite", builtin);
    return false;
  }
  if (IsSkeleton(d)) {
    Error_Report("%s: not supported for skeleton based sprites - destination sprite is a skeleton sprite",
                 builtin);
    return false;
  }
  if (IsSkeleton(s)) {
    Error_Report("%s: not supported for skeleton based sprites - source sprite is a skeleton sprite",
                 builtin);
    return false;
  }
  return true;
}

BUILTIN(F_SpriteAssign) {
  const int d = SpriteArg(args, 0), s = SpriteArg(args, 1);
  if (!PairUsable("sprite_assign", "Cannot assign to or from non-existing sprite", Sprite_Get(d),
                  Sprite_Get(s)))
    return;
  if (!Sprite_Assign(d, s)) Error_Report("Error assigning a sprite.");
}

BUILTIN(F_SpriteMerge) {
  CSprite* d = SpriteOf(args);
  const CSprite* s = SpriteOf(args, 1);
  if (!PairUsable("sprite_merge", "Cannot merge to or from non-existing sprite", d, s)) return;
  d->AddFromSprite(*s);
}

BUILTIN(F_SpriteSave) {
  const CSprite* s = SpriteOf(args);
  if (s == nullptr) return;
  if (s->type != SPRITE_TYPE_BITMAP) {
    Error_Report("sprite_save: not supported for vector sprites");
    return;
  }
  TBitmap* bitmap = s->GetFrameBitmap(Arg_GetInt32(args, 1));
  if (bitmap == nullptr) {
    DebugConsole->Output("sprite_save() failed - no bitmap data available\n");
    return;
  }
  uint8_t* pixels = nullptr;
  bitmap->GetScanline(0, &pixels, nullptr);
  write_png_file(Arg_GetString(args, 2), pixels, s->width, s->height);
  delete bitmap;
}

BUILTIN(F_SpriteSaveStrip) {
  const CSprite* s = SpriteOf(args);
  if (s == nullptr) return;
  if (s->type != SPRITE_TYPE_BITMAP) {
    Error_Report("sprite_save_strip: not supported for vector sprites");
    return;
  }
  if (s->frameCount <= 0) return;
  CBitmap32 strip;
  strip.InitFilled(s->width * s->frameCount, s->height, 0xFF000000u);
  for (int32_t i = 0; i < s->frameCount; ++i) {
    const CBitmap32* frame =
        static_cast<size_t>(i) < s->bitmaps.size() ? s->bitmaps[static_cast<size_t>(i)].get() : nullptr;
    if (frame == nullptr || !frame->IsValid()) {
      DebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
      return;
    }
    const int rows = std::min(frame->GetHeight(), s->height), columns = std::min(frame->GetWidth(), s->width);
    for (int y = 0; y < rows; ++y) {
      std::memcpy(
          strip.GetData() + static_cast<size_t>(y) * strip.GetWidth() + static_cast<size_t>(i) * s->width,
          frame->GetData() + static_cast<size_t>(y) * frame->GetWidth(), static_cast<size_t>(columns) * 4);
    }
  }
  TBitmap* out = strip.ToTBitmap();
  if (out == nullptr) return;
  uint8_t* pixels = nullptr;
  out->GetScanline(0, &pixels, nullptr);
  write_png_file(Arg_GetString(args, 1), pixels, strip.GetWidth(), strip.GetHeight());
  delete out;
}

// The texture id behind a frame's texture handle.
int FrameTextureId(const CSprite& s, int32_t frame) {
  const int64_t handle = s.GetFrameTexture(frame);
  if (handle == -1 || handle <= GR_Texture_Count()) return static_cast<int>(handle);
  return reinterpret_cast<const TPageEntry*>(static_cast<intptr_t>(handle))->texture;
}

// Prefetch and flush of one sprite; the texts carry the builtin's name.
// Returns 0 for a bitmap sprite, -1 otherwise; *stop for a skeleton sprite.
int PrefetchOrFlush(const char* builtin, int index, bool flush, bool updateStatus, bool* stop) {
  *stop = false;
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) {
    DebugConsole->Output("%s: Sprite id %d not found\n", builtin, index);
    return 0;
  }
  if (IsVector(s)) {
    DebugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", builtin, index);
    *stop = true;
    return -1;
  }
  if (IsSkeleton(s)) {
    *stop = true;
    const auto pages = Sprite_SkeletonHooks().pageTextures;
    if (s->skeleton == nullptr || pages == nullptr) {
      DebugConsole->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", builtin, index);
      return -1;
    }
    for (const int32_t id : pages(s->skeleton)) {
      if (id == -1) {
        DebugConsole->Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", builtin, index);
        continue;
      }
      TextureEntry* e = flush ? GR_Texture_Lookup(id) : GR_Texture_Get(id, true, true, false, false);
      if (e == nullptr || e->borrowed || e->texture == nullptr) continue;
      if (flush) {
        GR_D3D_UnloadTexture(e->texture);
      } else {
        GR_D3D_PrepareTexture(e->texture);
        TextureGroup_UpdateStatus(e->groupIndex);
      }
    }
    return -1;
  }
  int group = -1;
  for (int32_t f = 0; f < s->frameCount; ++f) {
    const int id = FrameTextureId(*s, f);
    TextureEntry* e = flush ? GR_Texture_Lookup(id) : GR_Texture_Get(id, true, true, false, false);
    if (e == nullptr || e->borrowed || e->texture == nullptr) continue;
    if (flush) {
      GR_D3D_UnloadTexture(e->texture);
    } else {
      group = e->groupIndex;
      GR_D3D_PrepareTexture(e->texture);
    }
  }
  if (updateStatus && !flush) TextureGroup_UpdateStatus(group);
  return 0;
}

void PrefetchOne(RValue& result, RValue* args, bool flush) {
  const char* builtin = flush ? "sprite_flush" : "sprite_prefetch";
  const int index = SpriteArg(args, 0);
  if (flush && Sprite_Exists(index)) GR_Batch_Flush();
  bool stop;
  RValue_AssignReal(&result, PrefetchOrFlush(builtin, index, flush, true, &stop));
}

void PrefetchMulti(RValue& result, RValue* args, bool flush) {
  const char* builtin = flush ? "sprite_flush_multi" : "sprite_prefetch_multi";
  RValue_AssignReal(&result, -1);
  if (args[0].Kind() != VALUE_ARRAY) {
    DebugConsole->Output("%s: parameter should be array of sprite indices\n", builtin);
    return;
  }
  const RValueArray* array = args[0].array;
  if (array == nullptr || array->items == nullptr) {
    DebugConsole->Output("%s: array parameter invalid\n", builtin);
    return;
  }
  if (flush) GR_Batch_Flush();
  for (int32_t i = 0; i < array->length; ++i) {
    bool stop;
    const int index = Arg_GetRefIndexChecked(array->items, i, REF_SPRITE, Sprite_Exists, true);
    PrefetchOrFlush(builtin, index, flush, true, &stop);
    if (stop) return;
  }
  RValue_AssignReal(&result, 0);
}

BUILTIN(F_SpritePrefetch) {
  PrefetchOne(result, args, false);
}
BUILTIN(F_SpriteFlush) {
  PrefetchOne(result, args, true);
}
BUILTIN(F_SpritePrefetchMulti) {
  PrefetchMulti(result, args, false);
}
BUILTIN(F_SpriteFlushMulti) {
  PrefetchMulti(result, args, true);
}

// The sprite of argument 0, or null after the console line that says so.
CSprite* FoundSprite(RValue* args) {
  const int index = SpriteArg(args, 0);
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) DebugConsole->Output("Sprite id %d not found\n", index);
  return s;
}

BUILTIN(F_SpriteSetSpeed) {
  CSprite* s = FoundSprite(args);
  if (s == nullptr) return;
  s->playbackSpeed = Arg_GetFloat(args, 1);
  s->playbackSpeedType = Arg_GetInt32(args, 2);
  // The sequence is what plays the sprite's frames.
  if (s->sequence != nullptr && s->sequenceOps != nullptr)
    s->sequenceOps->setPlayback(s->sequence, s->playbackSpeed, s->playbackSpeedType);
}

BUILTIN(F_SpriteGetSpeedType) {
  const CSprite* s = FoundSprite(args);
  RValue_AssignReal(&result, s != nullptr ? s->playbackSpeedType : -1);
}

BUILTIN(F_SpriteGetSpeed) {
  const CSprite* s = FoundSprite(args);
  RValue_AssignReal(&result, s != nullptr ? s->playbackSpeed : -1);
}

BUILTIN(F_SpriteGetNineSlice) {
  RValue_AssignReal(&result, -1);
  if (argc != 1) {
    Error_Report("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    return;
  }
  CSprite* s = FoundSprite(args);
  if (s == nullptr) return;
  if (s->nineSlice == nullptr) s->SetNineSlice(new CNineSliceData());
  RValue_SetObject(&result, s->nineSlice);
}

BUILTIN(F_SpriteSetNineSlice) {
  RValue_AssignReal(&result, -1);
  if (argc != 2) {
    Error_Report("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    return;
  }
  CSprite* s = FoundSprite(args);
  if (s == nullptr) return;
  KKObjectBase* object = RValue_GetObject(&args[1]);
  if (object == nullptr && Arg_GetInt32(args, 1) == -1) {
    s->SetNineSlice(nullptr);
  } else if (object != nullptr && object->objectKind == OBJECT_KIND_NINESLICE) {
    s->SetNineSlice(static_cast<CNineSliceData*>(object));
  } else {
    DebugConsole->Output(
        "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
  }
}

BUILTIN(F_SpriteNineSliceCreate) {
  RValue_SetObject(&result, new CNineSliceData());
}

}  // namespace

void Sprite_AnswerTexture(RValue& result, RValue* args, int32_t frame) {
  const CSprite* s = SpriteOf(args);
  if (s == nullptr) {
    Error_Report("Trying to get texture from non-existing sprite.");
    return;
  }
  if (IsVector(s) || IsSkeleton(s)) {
    RValue_AssignReal(&result, -1);
    Error_Report(IsVector(s) ? "sprite_get_texture: not supported for vector sprites"
                             : "sprite_get_texture: not supported for skeleton based sprites");
    return;
  }
  result.i64 = s->GetFrameTexture(Sprite_WrapFrame(frame, s->frameCount));
  result.flags = 0;
  result.kind = VALUE_PTR;
}

void Sprite_AnswerUVs(RValue& result, RValue* args, int32_t frame) {
  const CSprite* s = SpriteOf(args);
  if (s == nullptr) {
    Error_Report("Trying to get texture from non-existing sprite.");
    return;
  }
  if (s->type != SPRITE_TYPE_BITMAP) {
    Error_Report("sprite_get_uvs: not supported for vector sprites");
    return;
  }
  const TPageEntry* e = s->hasTPEList ? s->FrameTPE(Sprite_WrapFrame(frame, s->frameCount)) : nullptr;
  const TextureEntry* t = e != nullptr ? GR_Texture_Get(e->texture, true, false, false, true) : nullptr;
  if (t == nullptr) {
    CreateRealArray(&result, 8, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0);
    return;
  }
  const float iw = 1.0f / static_cast<float>(t->width), ih = 1.0f / static_cast<float>(t->height);
  CreateRealArray(&result, 8, double(e->x * iw), double(e->y * ih), double((e->x + e->crop_width) * iw),
                  double((e->y + e->crop_height) * ih), double(e->x_offset), double(e->y_offset),
                  double(e->w) / double(e->original_width), double(e->h) / double(e->original_height));
}

namespace {

KKObjectBase* NewStruct() {
  KKObjectBase* s = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  KKObjectBase_InitAsStruct(s);
  return s;
}

// An info list of n elements, element i written by fill(i, element); a list
// without elements holds the number 0 unless emptyIsEmpty.
template <class Fill>
void AddList(KKObjectBase* info, const char* name, size_t n, Fill fill, bool emptyIsEmpty = false) {
  RValue list;
  RValueArray* array = RValue_NewArray(&list, n > 0 || emptyIsEmpty ? static_cast<int32_t>(n) : 1);
  // Short of memory the array is shorter (the allocator has said so).
  const size_t length = array->length > 0 ? static_cast<size_t>(array->length) : 0;
  if (n == 0 && length > 0) RValue_AssignReal(&array->items[0], 0);
  for (size_t i = 0; i < n && i < length; ++i) fill(i, &array->items[i]);
  KKObjectBase_AddValue(info, name, &list, 0);
}

// The same with one new struct an element, filled by fill(i, struct).
template <class Fill>
void AddStructList(KKObjectBase* info, const char* name, size_t n, Fill fill) {
  AddList(info, name, n, [&](size_t i, RValue* item) {
    KKObjectBase* element = NewStruct();
    fill(i, element);
    RValue_SetObject(item, element);
  });
}

void AddNameList(KKObjectBase* info, const char* name, const std::vector<std::string>& names,
                 bool emptyIsEmpty = false) {
  AddList(
      info, name, names.size(), [&](size_t i, RValue* item) { RValue_SetString(item, names[i].c_str()); },
      emptyIsEmpty);
}

void AddUndefined(KKObjectBase* info, const char* name) {
  const RValue undefined(RValue::EmptyKind{VALUE_UNDEFINED});
  KKObjectBase_AddValue(info, name, &undefined, 0);
}

void AddSequenceLists(KKObjectBase* info, const SpriteSequenceInfo& q) {
  if (q.hasMessages) {
    AddStructList(info, "messages", q.messages.size(), [&](size_t i, KKObjectBase* m) {
      m->AddReal("frame", q.messages[i].frame, 0);
      m->AddString("message", q.messages[i].text.c_str(), 0);
    });
  } else {
    AddUndefined(info, "messages");
  }
  if (q.hasFrames) {
    AddStructList(info, "frame_info", q.frames.size(), [&](size_t i, KKObjectBase* f) {
      f->AddReal("frame", q.frames[i].frame, 0);
      f->AddReal("duration", q.frames[i].duration, 0);
      f->AddReal("image_index", q.frames[i].imageIndex, 0);
    });
  } else {
    AddUndefined(info, "frame_info");
  }
}

void AddSkeletonMembers(KKObjectBase* info, const SpriteSkeletonInfo& k) {
  info->AddReal("num_atlas", static_cast<double>(k.pageTextures.size()), 0);
  AddList(info, "atlas_textures", k.pageTextures.size(),
          [&](size_t i, RValue* item) { RValue_AssignReal(item, k.pageTextures[i]); });
  info->AddBool("premultiplied", k.premultiplied, 0);
  if (!k.hasRig) return;
  AddNameList(info, "animation_names", k.animations);
  AddNameList(info, "skin_names", k.skins);
  AddStructList(info, "bones", k.bones.size(), [&](size_t i, KKObjectBase* b) {
    const SpriteSkeletonInfo::Bone& bone = k.bones[i];
    if (bone.hasParent) {
      b->AddString("parent", bone.parent.c_str(), 0);
    } else {
      AddUndefined(b, "parent");
    }
    b->AddString("name", bone.name.c_str(), 0);
    b->AddReal("index", bone.index, 0);
    const std::pair<const char*, float> members[] = {{"length", bone.length},
                                                     {"x", bone.x},
                                                     {"y", bone.y},
                                                     {"rotation", bone.rotation},
                                                     {"scale_x", bone.scaleX},
                                                     {"scale_y", bone.scaleY},
                                                     {"shear_x", bone.shearX},
                                                     {"shear_y", bone.shearY}};
    for (const auto& m : members) b->AddReal(m.first, m.second, 0);
    b->AddReal("transform_mode", bone.transformMode, 0);
  });
  AddStructList(info, "slots", k.slots.size(), [&](size_t i, KKObjectBase* t) {
    const SpriteSkeletonInfo::Slot& slot = k.slots[i];
    t->AddString("name", slot.name.c_str(), 0);
    t->AddReal("index", slot.index, 0);
    t->AddString("bone", slot.bone.c_str(), 0);
    t->AddString("attachment", slot.attachment.c_str(), 0);
    t->AddReal("red", slot.red, 0);
    t->AddReal("green", slot.green, 0);
    t->AddReal("blue", slot.blue, 0);
    t->AddReal("alpha", slot.alpha, 0);
    t->AddReal("blend_mode", slot.blendMode, 0);
    if (slot.hasDark) {
      t->AddReal("dark_red", slot.darkRed, 0);
      t->AddReal("dark_green", slot.darkGreen, 0);
      t->AddReal("dark_blue", slot.darkBlue, 0);
      t->AddReal("dark_alpha", slot.darkAlpha, 0);
    }
    // Unlike the other lists, an empty one here is an empty array.
    AddNameList(t, "attachments", slot.attachments, true);
  });
}

BUILTIN(F_SpriteGetInfo) {
  const CSprite* s = SpriteOf(args);
  if (s == nullptr) return;
  KKObjectBase* info = NewStruct();
  RValue_SetObject(&result, info);
  info->AddReal("width", s->width, 0);
  info->AddReal("height", s->height, 0);
  info->AddReal("xoffset", s->originX, 0);
  info->AddReal("yoffset", s->originY, 0);
  info->AddBool("transparent", s->transparent, 0);
  info->AddBool("smooth", s->smooth, 0);
  info->AddBool("preload", s->preload, 0);
  info->AddReal("type", s->type, 0);
  info->AddReal("bbox_left", s->bboxLeft, 0);
  info->AddReal("bbox_top", s->bboxTop, 0);
  info->AddReal("bbox_right", s->bboxRight, 0);
  info->AddReal("bbox_bottom", s->bboxBottom, 0);
  info->AddString("name", s->name != nullptr ? s->name : "", 0);
  info->AddReal("num_subimages", s->frameCount, 0);
  SpriteSequenceInfo sequence;
  const bool withSequence =
      s->sequence != nullptr && s->sequenceOps != nullptr && s->sequenceOps->describe(s->sequence, &sequence);
  info->AddReal("frame_speed", withSequence ? sequence.speed : 1, 0);
  info->AddReal("frame_type", withSequence ? sequence.speedType : -1, 0);
  info->AddBool("use_mask", s->collisionKind == 1, 0);
  info->AddBool("rotated_bounds", s->collisionKind == 2, 0);
  info->AddReal("num_masks", s->masksBuilt ? static_cast<double>(s->runtimeMasks.size()) : s->storedMaskCount,
                0);
  if (s->type == SPRITE_TYPE_BITMAP && s->hasTPEList) {
    const size_t frames = s->frameCount > 0 ? static_cast<size_t>(s->frameCount) : 0;
    AddStructList(info, "frames", frames, [&](size_t i, KKObjectBase* f) {
      const TPageEntry* e = s->FrameTPE(static_cast<int32_t>(i));
      const TPageEntry zero{};
      if (e == nullptr) e = &zero;
      const std::pair<const char*, int16_t> members[] = {{"x", e->x},
                                                         {"y", e->y},
                                                         {"w", e->w},
                                                         {"h", e->h},
                                                         {"x_offset", e->x_offset},
                                                         {"y_offset", e->y_offset},
                                                         {"crop_width", e->crop_width},
                                                         {"crop_height", e->crop_height},
                                                         {"original_width", e->original_width},
                                                         {"original_height", e->original_height},
                                                         {"texture", e->texture}};
      for (const auto& m : members) f->AddReal(m.first, m.second, 0);
    });
  }
  if (s->type == SPRITE_TYPE_SKELETON && s->skeleton != nullptr && Sprite_SkeletonHooks().describe) {
    SpriteSkeletonInfo skeleton;
    Sprite_SkeletonHooks().describe(s->skeleton, &skeleton);
    AddSkeletonMembers(info, skeleton);
  }
  RValue nineslice(RValue::EmptyKind{VALUE_UNDEFINED});
  if (s->nineSlice != nullptr) RValue_SetObject(&nineslice, s->nineSlice);
  KKObjectBase_AddValue(info, "nineslice", &nineslice, 0);
  if (withSequence) {
    AddSequenceLists(info, sequence);
  } else {
    AddUndefined(info, "frame_info");
    AddUndefined(info, "messages");
  }
}

BUILTIN(F_SpriteStub) {
  RValue_AssignReal(&result, 0);
}

#undef BUILTIN

struct Registration {
  const char* name;
  TQL_BuiltinFunction function;
  int argumentCount;
};

const Registration kResourceBuiltins[] = {
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_Query<Number>, 1},
    {"sprite_get_width", F_Query<Width>, 1},
    {"sprite_get_height", F_Query<Height>, 1},
    {"sprite_get_xoffset", F_Query<XOffset>, 1},
    {"sprite_get_yoffset", F_Query<YOffset>, 1},
    {"sprite_get_bbox_mode", F_Query<BBoxMode>, 1},
    {"sprite_get_bbox_left", F_Query<BBoxLeft>, 1},
    {"sprite_get_bbox_right", F_Query<BBoxRight>, 1},
    {"sprite_get_bbox_top", F_Query<BBoxTop>, 1},
    {"sprite_get_bbox_bottom", F_Query<BBoxBottom>, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_SpriteStub, 2},
    {"sprite_set_cache_size_ext", F_SpriteStub, 3},
    {"font_set_cache_size", F_SpriteStub, 2},
    {"sprite_get_tpe", F_SpriteStub, 2},
    {"sprite_set_offset", Graphics_Stub, 3},
    {"sprite_set_bbox_mode", Graphics_Stub, 2},
    {"sprite_set_bbox", Graphics_Stub, 5},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_add_ext", F_SpriteAddExt, 5},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", Graphics_Stub, 7},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_prefetch", F_SpritePrefetch, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
    {"sprite_flush", F_SpriteFlush, 1},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1},
};

// Registered only for data files of a format level above 1.
const Registration kSpeedBuiltins[] = {
    {"sprite_set_speed", F_SpriteSetSpeed, 3},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1},
};

const Registration kNineSliceBuiltins[] = {
    {"sprite_get_nineslice", F_SpriteGetNineSlice, -1},
    {"sprite_set_nineslice", F_SpriteSetNineSlice, -1},
    {"sprite_nineslice_create", F_SpriteNineSliceCreate, 0},
};

void Register(const Registration* table, size_t count) {
  for (size_t i = 0; i < count; ++i)
    Code_Function_Add(table[i].name, table[i].function, table[i].argumentCount);
}

}  // namespace

void Sprite_RegisterGraphicsBuiltins() {
  Graphics_TakeBuiltin("sprite_get_info", F_SpriteGetInfo, 1);
}

void Sprite_RegisterBuiltins(bool newerFormat) {
  Register(kResourceBuiltins, std::size(kResourceBuiltins));
  if (newerFormat) Register(kSpeedBuiltins, std::size(kSpeedBuiltins));
  Register(kNineSliceBuiltins, std::size(kNineSliceBuiltins));
  if (newerFormat) TextureGroup_RegisterBuiltins();
}
