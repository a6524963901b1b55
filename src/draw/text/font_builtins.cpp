// The font builtins: adding FreeType fonts, asking for font properties,
// glyphs and textures, SDF rendering and effects, and the
// font_texture_page_size variable.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/values/conversions.h"
#include "core/values/utf8.h"
#include "core/values/value.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite_table.h"
#include "draw/text/font.h"
#include "draw/textures/texture_table.h"

namespace {

constexpr int kMinSpread = 2, kMaxSpread = 32;

void FontResult(RValue& result, int index) {
  RValue_ConstructRefTyped(&result, REF_FONT, index);
}

int FontArg(const RValue* args, int i, bool quiet = false) {
  return Arg_GetRefIndex(args, i, REF_FONT, Font_Number(), nullptr, quiet);
}

// The font of argument 0; null when missing.
CFontTQ* FontOf(const RValue* args) {
  return Font_Get(FontArg(args, 0));
}

void F_FontAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = Arg_GetString(args, 0);
  const float size = static_cast<float>(Arg_GetReal(args, 1));
  const bool bold = Arg_GetBool(args, 2), italic = Arg_GetBool(args, 3);
  const int first = Arg_GetInt32(args, 4), last = Arg_GetInt32(args, 5);
  FontResult(result, Font_Add(name, size, bold, italic, first, last));
}

void F_FontAddEnableAA(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Font_SetAddAntialias(Arg_GetBool(args, 0));
  RValue_AssignReal(&result, 0);
}

void F_FontAddGetEnableAA(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, Font_GetAddAntialias() ? 1 : 0);
}

bool SpriteExists(int sprite, const char* message) {
  if (Sprite_Exists(sprite)) return true;
  Error_Report("%s", message);
  return false;
}

void F_FontAddSprite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int sprite = Arg_GetInt32(args, 0);
  FontResult(result, -1);
  if (!SpriteExists(sprite, "Trying to create font from non-existing sprite.")) return;
  FontResult(result,
             Font_AddSprite(sprite, Arg_GetInt32(args, 1), Arg_GetBool(args, 2), Arg_GetInt32(args, 3)));
}

void F_FontAddSpriteExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int sprite = Arg_GetInt32(args, 0);
  FontResult(result, -1);
  if (!SpriteExists(sprite, "Trying to create font from non-existing sprite.")) return;
  FontResult(result,
             Font_AddSpriteExt(sprite, Arg_GetString(args, 1), Arg_GetBool(args, 2), Arg_GetInt32(args, 3)));
}

// The font and sprite of a replace call, checked in that order.
bool ReplaceArgs(const RValue* args, int* font, int* sprite) {
  *font = FontArg(args, 0);
  if (!Font_Exists(*font)) {
    Error_Report("Trying to replace non-existing font.");
    return false;
  }
  *sprite = Arg_GetInt32(args, 1);
  return SpriteExists(*sprite, "Trying to replace font from non-existing sprite.");
}

void F_FontReplaceSprite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, 0);
  int font, sprite;
  if (!ReplaceArgs(args, &font, &sprite)) return;
  const bool done =
      Font_ReplaceSprite(font, sprite, Arg_GetInt32(args, 2), Arg_GetBool(args, 3), Arg_GetInt32(args, 4));
  RValue_AssignReal(&result, done ? 1 : 0);
}

void F_FontReplaceSpriteExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, 0);
  int font, sprite;
  if (!ReplaceArgs(args, &font, &sprite)) return;
  const bool done = Font_ReplaceSpriteExt(font, sprite, Arg_GetString(args, 2), Arg_GetBool(args, 3),
                                          Arg_GetInt32(args, 4));
  RValue_AssignReal(&result, done ? 1 : 0);
}

void F_FontDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int index = FontArg(args, 0);
  if (!Font_Exists(index)) {
    Error_Report("Trying to delete non-existing font.");
    return;
  }
  RValue_AssignReal(&result, Font_Delete(index) ? 1 : 0);
}

void F_FontExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, Font_Exists(FontArg(args, 0, true)) ? 1 : 0);
}

void F_FontGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetString(&result, Font_GetName(FontArg(args, 0, true)));
}

void F_FontGetFontName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = FontOf(args);
  RValue_SetString(&result, f != nullptr && f->name != nullptr ? f->name : "");
}

void F_FontGetSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = FontOf(args);
  RValue_AssignReal(&result, f != nullptr ? f->size : 0);
}

void F_FontGetBold(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = FontOf(args);
  RValue_AssignReal(&result, f != nullptr && f->bold ? 1 : 0);
}

void F_FontGetItalic(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = FontOf(args);
  RValue_AssignReal(&result, f != nullptr && f->italic ? 1 : 0);
}

void F_FontGetFirst(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = FontOf(args);
  RValue_AssignReal(&result, f != nullptr ? f->first : -1);
}

void F_FontGetLast(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = FontOf(args);
  RValue_AssignReal(&result, f != nullptr ? f->last : -1);
}

const CFontTQ* TextureFont(const RValue* args) {
  const CFontTQ* f = FontOf(args);
  if (f == nullptr) Error_Report("trying to get texture from non-existing font");
  return f;
}

void F_FontGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = TextureFont(args);
  if (f == nullptr) return;
  result.i64 = f->GetTexture();
  result.flags = 0;
  result.kind = VALUE_PTR;
}

void F_FontGetUVs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = TextureFont(args);
  if (f == nullptr) return;
  double uv[4] = {0, 0, 1, 1};
  const TextureEntry* e = f->tpe != nullptr ? GR_Texture_Lookup(f->tpe->texture) : nullptr;
  if (e != nullptr && e->allocatedWidth > 0 && e->allocatedHeight > 0) {
    const double w = e->allocatedWidth, h = e->allocatedHeight;
    uv[0] = f->tpe->x / w;
    uv[1] = f->tpe->y / h;
    uv[2] = (f->tpe->x + f->tpe->crop_width) / w;
    uv[3] = (f->tpe->y + f->tpe->crop_height) / h;
  }
  RValueArray* array = RValue_NewArray(&result, 4);
  if (array == nullptr) return;
  for (int i = 0; i < 4; ++i) RValue_AssignReal(&array->items[i], uv[i]);
}

void F_FontCacheGlyph(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = TextureFont(args);
  if (f == nullptr) return;
  const FontGlyph* g = f->FindGlyph(static_cast<uint32_t>(Arg_GetInt32(args, 1)));
  if (g == nullptr) return;
  KKObjectBase* s = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  s->AddReal("x", g->x + (f->tpe != nullptr ? f->tpe->x : 0), 0);
  s->AddReal("y", g->y + (f->tpe != nullptr ? f->tpe->y : 0), 0);
  RValue_SetObject(&result, s);
}

KKObjectBase* EffectParams(const FontEffectSettings& e) {
  KKObjectBase* s = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  auto colour = [&](const char* name, int32_t c) { s->AddReal(name, static_cast<uint32_t>(c), 0); };
  s->AddReal("thickness", e.thickness, 0);
  colour("coreColour", e.coreColour);
  s->AddReal("coreAlpha", e.coreAlpha, 0);
  s->AddBool("glowEnable", e.glowEnable, 0);
  s->AddReal("glowStart", e.glowStart, 0);
  s->AddReal("glowEnd", e.glowEnd, 0);
  colour("glowColour", e.glowColour);
  s->AddReal("glowAlpha", e.glowAlpha, 0);
  s->AddBool("outlineEnable", e.outlineEnable, 0);
  s->AddReal("outlineDistance", e.outlineDistance, 0);
  colour("outlineColour", e.outlineColour);
  s->AddReal("outlineAlpha", e.outlineAlpha, 0);
  s->AddBool("dropShadowEnable", e.dropShadowEnable, 0);
  s->AddReal("dropShadowSoftness", e.dropShadowSoftness, 0);
  s->AddReal("dropShadowOffsetX", e.dropShadowOffsetX, 0);
  s->AddReal("dropShadowOffsetY", e.dropShadowOffsetY, 0);
  colour("dropShadowColour", e.dropShadowColour);
  s->AddReal("dropShadowAlpha", e.dropShadowAlpha, 0);
  return s;
}

void F_FontGetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = FontOf(args);
  if (f == nullptr) return;
  KKObjectBase* s = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue_SetObject(&result, s);
  s->AddReal("ascenderOffset", f->ascenderOffset, 0);
  s->AddReal("ascender", f->ascender, 0);
  s->AddReal("size", f->size, 0);
  s->AddReal("spriteIndex", f->spriteIndex, 0);
  s->AddReal("texture", f->tpe != nullptr ? f->tpe->texture : f->cacheTexture, 0);
  s->AddString("name", f->name != nullptr ? f->name : "", 0);
  s->AddBool("bold", f->bold, 0);
  s->AddBool("italic", f->italic, 0);
  s->AddBool("freetype", f->IsFreeType(), 0);
  s->AddReal("sdfSpread", f->sdfSpread, 0);
  s->AddBool("sdfEnabled", f->sdf, 0);
  s->AddBool("effectsEnabled", f->effects.enabled, 0);
  s->AddObject("effectParams", EffectParams(f->effects), 0);
  KKObjectBase* glyphs = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  s->AddObject("glyphs", glyphs, 0);
  const int px = f->tpe != nullptr ? f->tpe->x : 0, py = f->tpe != nullptr ? f->tpe->y : 0;
  for (int i = 0; i < f->glyphCount; ++i) {
    const FontGlyph* g = f->glyphs[i];
    char key[8];
    char* out = key;
    UTF8_EncodeChar(out, g->ch);
    *out = 0;
    KKObjectBase* m = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    glyphs->AddObject(key, m, 0);
    if (f->spriteIndex >= 0) {
      m->AddReal("char", g->w, 0);  // the frame index
      continue;
    }
    m->AddReal("char", g->ch, 0);
    m->AddReal("x", g->x + px, 0);
    m->AddReal("y", g->y + py, 0);
    m->AddReal("w", g->w, 0);
    m->AddReal("h", g->h, 0);
    m->AddReal("shift", g->shift, 0);
    m->AddReal("offset", g->offset, 0);
    if (g->kerning > 0) {
      RValue kerning;
      RValueArray* array = RValue_NewArray(&kerning, 2 * g->kerning);
      for (int k = 0; array != nullptr && k < g->kerning; ++k) {
        RValue_AssignReal(&array->items[2 * k], g->Pairs()[k].other);
        RValue_AssignReal(&array->items[2 * k + 1], g->Pairs()[k].amount);
      }
      KKObjectBase_AddValue(m, "kerning", &kerning, 0);
    }
  }
}

// The FreeType font of argument 0 for the SDF builtins; null after the
// builtin's message.
CFontTQ* SdfFont(const RValue* args, const char* builtin, const char* notFreeType) {
  CFontTQ* f = FontOf(args);
  if (f == nullptr) {
    Error_Report("%s() - font not found", builtin);
    return nullptr;
  }
  if (notFreeType != nullptr && !f->IsFreeType()) {
    Error_Report("%s() - %s", builtin, notFreeType);
    return nullptr;
  }
  return f;
}

void F_FontEnableSdf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CFontTQ* f =
      SdfFont(args, "font_enable_sdf",
              "SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts added using "
              "font_add()");
  if (f != nullptr) f->SetSDF(Arg_GetBool(args, 1));
  RValue_AssignReal(&result, 0);
}

void F_FontGetSdfEnabled(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = SdfFont(args, "font_get_sdf_enabled", nullptr);
  if (f != nullptr) RValue_AssignReal(&result, f->sdf ? 1 : 0);
}

void F_FontSdfSpread(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CFontTQ* f = SdfFont(args, "font_sdf_spread",
                       "SDF spread value can only be changed for freetype fonts added using font_add()");
  RValue_AssignReal(&result, 0);
  if (f == nullptr) return;
  const int spread = Arg_GetInt32(args, 1);
  if (spread < kMinSpread || spread > kMaxSpread) {
    DebugConsole->Output(
        "font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n", spread,
        kMinSpread, kMaxSpread);
    return;
  }
  f->SetSpread(spread);
}

void F_FontGetSdfSpread(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CFontTQ* f = SdfFont(args, "font_get_sdf_spread", nullptr);
  if (f != nullptr) RValue_AssignReal(&result, f->sdfSpread);
}

void F_FontEnableEffects(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 2 || argc > 3) {
    Error_Report("font_enable_effects() - wrong number of arguments");
    return;
  }
  CFontTQ* f = Font_Get(Arg_GetInt32(args, 0));
  if (f == nullptr) {
    Error_Report("font_enable_effects() - font not found");
    return;
  }
  f->effects.enabled = Arg_GetBool(args, 1);
  if (argc > 2) {
    if (KKObjectBase* params = RValue_GetObject(&args[2]); params != nullptr && !params->IsMethod())
      Font_ApplyEffectParams(&f->effects, params);
  }
}

bool GetPageSize(CInstance*, int32_t, RValue* out) {
  RValue_AssignReal(out, Font_GetTexturePageSize());
  return true;
}

bool SetPageSize(CInstance*, int32_t, RValue* value) {
  Font_SetTexturePageSize(static_cast<int32_t>(RValue_AsReal(value)));
  return true;
}

struct Registration {
  const char* name;
  TQL_BuiltinFunction function;
  int argumentCount;
};

// The resource table's font family, in its order.
const Registration kResourceBuiltins[] = {
    {"font_exists", F_FontExists, 1},
    {"font_get_name", F_FontGetName, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add_enable_aa", F_FontAddEnableAA, 1},
    {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0},
    {"font_add", F_FontAdd, 6},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};

// Places in the graphics table.
const Registration kBuiltins[] = {
    {"font_get_texture", F_FontGetTexture, 1},        {"font_get_uvs", F_FontGetUVs, 2},
    {"font_cache_glyph", F_FontCacheGlyph, 2},        {"font_get_info", F_FontGetInfo, 1},
    {"font_enable_sdf", F_FontEnableSdf, 2},          {"font_get_sdf_enabled", F_FontGetSdfEnabled, 1},
    {"font_sdf_spread", F_FontSdfSpread, 2},          {"font_get_sdf_spread", F_FontGetSdfSpread, 1},
    {"font_enable_effects", F_FontEnableEffects, -1},
};

}  // namespace

void Font_RegisterBuiltins() {
  for (const Registration& r : kBuiltins) Graphics_TakeBuiltin(r.name, r.function, r.argumentCount);
  Variable_BuiltIn_Register("font_texture_page_size", GetPageSize, SetPageSize);
}

void Font_RegisterResourceBuiltins() {
  for (const Registration& r : kResourceBuiltins) Code_Function_Add(r.name, r.function, r.argumentCount);
}
