// The GPU-state builtins: render and sampler states as scripts set and read
// them, the state stack, the whole state as a map, and the two flushes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/debugger_notes.h"
#include "core/errors/error.h"
#include "core/memory/mutex.h"
#include "core/objects/array.h"
#include "core/objects/array_results.h"
#include "core/values/conversions.h"
#include "draw/graphics/graphics3d.h"
#include "ds/collections/ds_map.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/transform.h"

namespace {

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

RenderStateManager& States() {
  return g_RenderStateManager;
}

void Real(RValue& result, double value) {
  RValue_AssignReal(&result, value);
}

double Unsigned(int32_t value) {
  return static_cast<uint32_t>(value);
}

// The result stays `fallback` when the count is wrong.
bool CountIs(RValue& result, int argc, int expected, const char* message, double fallback) {
  Real(result, fallback);
  if (argc == expected) return true;
  Error_Report("%s", message);
  return false;
}

// ---- Render states -------------------------------------------------------------

enum class Read { kInt, kBool };
enum class Show { kValue, kNonZero };

struct RenderStateBuiltin {
  int kind;
  Read read;
  Show show;
  const char* setMessage;
  const char* getMessage;
};

// "true\false" in these texts is "true", a form feed, then "alse".
constexpr RenderStateBuiltin kRenderStates[] = {
    {kRS_BlendEnable, Read::kInt, Show::kNonZero,
     "gpu_set_blendenable() - wrong number of parameters (takes a single true\false parameter)",
     "gpu_get_blendenable() - shouldn't take any arguments"},
    {kRS_ZTestEnable, Read::kInt, Show::kNonZero,
     "gpu_set_ztestenable() - wrong number of parameters (takes a single true\false parameter)",
     "gpu_get_ztestenable() - shouldn't take any arguments"},
    {kRS_ZWriteEnable, Read::kBool, Show::kNonZero,
     "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\false parameter)",
     "gpu_get_zwriteenable() - shouldn't take any arguments"},
    {kRS_ZFunc, Read::kInt, Show::kValue, "gpu_set_zfunc() - should be passed a single parameter",
     "gpu_get_zfunc() - shouldn't take any arguments"},
    {kRS_CullMode, Read::kInt, Show::kValue, "gpu_set_cullmode() - should be passed a single parameter",
     "gpu_get_cullmode() - shouldn't take any arguments"},
    {kRS_AlphaTestEnable, Read::kBool, Show::kNonZero,
     "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\false parameter)",
     "gpu_get_alphatestenable() - shouldn't take any arguments"},
    {kRS_AlphaTestRef, Read::kInt, Show::kValue,
     "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)",
     "gpu_get_alphatestref() - shouldn't take any arguments"},
};
enum { kBlendEnable, kZTest, kZWrite, kZFunc, kCull, kAlphaTest, kAlphaRef };

template <int I>
BUILTIN(F_SetRenderState) {
  const RenderStateBuiltin& b = kRenderStates[I];
  if (!CountIs(result, argc, 1, b.setMessage, -1)) return;
  States().SetRenderState(b.kind,
                          b.read == Read::kBool ? (Arg_GetBool(args, 0) ? 1 : 0) : Arg_GetInt32(args, 0));
}

template <int I>
BUILTIN(F_GetRenderState) {
  const RenderStateBuiltin& b = kRenderStates[I];
  if (!CountIs(result, argc, 0, b.getMessage, 0)) return;
  const int32_t value = States().GetRenderState(b.kind);
  Real(result, b.show == Show::kNonZero ? (value != 0 ? 1 : 0) : Unsigned(value));
}

BUILTIN(F_SetDepth) {
  if (!CountIs(result, argc, 1,
               "gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)", -1))
    return;
  GR_SetDepth(Arg_GetFloat(args, 0));
}
BUILTIN(F_GetDepth) {
  if (CountIs(result, argc, 0, "gpu_get_depth() - shouldn't take any arguments", 0))
    Real(result, GR_GetDepth());
}

// The values of a setter that takes n of them, or one array of them: the
// first n elements of the array, which must hold exactly n (at least n when
// `atLeast`). Null after the error.
const RValue* ValuesOf(int argc, RValue* args, int n, bool atLeast, const char* countMessage,
                       const char* arrayMessage) {
  if (argc == n) return args;
  if (argc != 1) {
    Error_Report("%s", countMessage);
    return nullptr;
  }
  const RValueArray* array = args[0].Kind() == VALUE_ARRAY ? args[0].array : nullptr;
  if (array == nullptr || (atLeast ? array->length < n : array->length != n)) {
    Error_Report("%s", arrayMessage);
    return nullptr;
  }
  return array->items;
}

void SetBlend(int32_t source, int32_t dest, int32_t sourceAlpha, int32_t destAlpha, bool separate) {
  States().SetRenderState(kRS_SrcBlend, source);
  States().SetRenderState(kRS_DestBlend, dest);
  States().SetRenderState(kRS_SrcBlendAlpha, sourceAlpha);
  States().SetRenderState(kRS_DestBlendAlpha, destAlpha);
  States().SetRenderState(kRS_SepAlphaEnable, separate ? 1 : 0);
}

// Blend modes and their factor pairs (source, destination); every other
// mode is normal.
constexpr int32_t kBlendModes[4][2] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};

BUILTIN(F_SetBlendMode) {
  if (!CountIs(result, argc, 1, "gpu_set_blendmode() - should be passed a single parameter", -1)) return;
  const int32_t mode = Arg_GetInt32(args, 0);
  const int32_t* pair = kBlendModes[mode >= 1 && mode <= 3 ? mode : 0];
  SetBlend(pair[0], pair[1], pair[0], pair[1], false);
}

BUILTIN(F_GetBlendMode) {
  if (!CountIs(result, argc, 0, "gpu_get_blendmode() - shouldn't take any arguments", -1)) return;
  const int32_t src = States().GetRenderState(kRS_SrcBlend), dest = States().GetRenderState(kRS_DestBlend);
  if (src != States().GetRenderState(kRS_SrcBlendAlpha) ||
      dest != States().GetRenderState(kRS_DestBlendAlpha))
    return;
  for (int mode = 0; mode < 4; ++mode)
    if (kBlendModes[mode][0] == src && kBlendModes[mode][1] == dest) Real(result, mode);
}

BUILTIN(F_SetBlendModeExt) {
  Real(result, -1);
  const RValue* v = ValuesOf(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                             "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
  if (v == nullptr) return;
  const int32_t src = Arg_GetInt32(v, 0), dest = Arg_GetInt32(v, 1);
  SetBlend(src, dest, src, dest, false);
}

BUILTIN(F_SetBlendModeExtSepAlpha) {
  Real(result, -1);
  const RValue* v =
      ValuesOf(argc, args, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
               "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
  if (v == nullptr) return;
  SetBlend(Arg_GetInt32(v, 0), Arg_GetInt32(v, 1), Arg_GetInt32(v, 2), Arg_GetInt32(v, 3), true);
}

void StatesResult(RValue& result, std::initializer_list<int> kinds) {
  double values[4];
  int n = 0;
  for (int kind : kinds) values[n++] = Unsigned(States().GetRenderState(kind));
  CreateRealArrayOf(&result, values, n);
}

BUILTIN(F_GetBlendModeExt) {
  if (CountIs(result, argc, 0, "gpu_get_blendmode_ext() - shouldn't take any arguments", -1))
    StatesResult(result, {kRS_SrcBlend, kRS_DestBlend});
}
BUILTIN(F_GetBlendModeExtSepAlpha) {
  if (CountIs(result, argc, 0, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments", -1))
    StatesResult(result, {kRS_SrcBlend, kRS_DestBlend, kRS_SrcBlendAlpha, kRS_DestBlendAlpha});
}

struct FactorGetter {
  int kind;
  const char* message;
};
constexpr FactorGetter kFactors[] = {
    {kRS_SrcBlend, "gpu_get_blendmode_src() - shouldn't take any arguments"},
    {kRS_DestBlend, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
    {kRS_SrcBlendAlpha, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
    {kRS_DestBlendAlpha, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
};
template <int I>
BUILTIN(F_GetBlendFactor) {
  if (CountIs(result, argc, 0, kFactors[I].message, 0))
    Real(result, Unsigned(States().GetRenderState(kFactors[I].kind)));
}

BUILTIN(F_SetColourWriteEnable) {
  Real(result, -1);
  const RValue* v =
      ValuesOf(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
               "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
  if (v == nullptr) return;
  int32_t mask = 0;
  for (int i = 0; i < 4; ++i)
    if (Arg_GetInt32(v, i) != 0) mask |= 1 << i;
  States().SetRenderState(kRS_ColorWriteEnable, mask);
}

BUILTIN(F_GetColourWriteEnable) {
  if (!CountIs(result, argc, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments", 0)) return;
  const int32_t mask = States().GetRenderState(kRS_ColorWriteEnable);
  CreateRealArray(&result, 4, double(mask & 1 ? 1 : 0), double(mask & 2 ? 1 : 0), double(mask & 4 ? 1 : 0),
                  double(mask & 8 ? 1 : 0));
}

// Switching fog off keeps its colour and range.
BUILTIN(F_SetFog) {
  Real(result, -1);
  const RValue* v =
      ValuesOf(argc, args, 4, false,
               "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
               "gpu_set_fog() - invalid array (must be 4 values)");
  if (v == nullptr) return;
  const int32_t enable = Arg_GetInt32(v, 0), colour = Arg_GetInt32(v, 1);
  const float start = Arg_GetFloat(v, 2), end = Arg_GetFloat(v, 3);
  States().SetRenderState(kRS_FogEnable, enable);
  if (enable == 0) return;
  States().SetRenderState(kRS_FogColor,
                          static_cast<int32_t>((static_cast<uint32_t>(colour) & 0xFFFFFFu) | 0xFF000000u));
  States().SetRenderState(kRS_FogStart, RenderState_FloatBits(start));
  States().SetRenderState(kRS_FogEnd, RenderState_FloatBits(end));
}

BUILTIN(F_GetFog) {
  CreateRealArray(&result, 4, double(States().GetRenderState(kRS_FogEnable) != 0 ? 1 : 0),
                  Unsigned(States().GetRenderState(kRS_FogColor)),
                  double(RenderState_BitsFloat(States().GetRenderState(kRS_FogStart))),
                  double(RenderState_BitsFloat(States().GetRenderState(kRS_FogEnd))));
}

// ---- Sampler states ------------------------------------------------------------

enum class SamplerValue { kLinear, kRepeat, kInt, kFloat, kAnisotropy };

struct SamplerBuiltin {
  int kind, secondKind;  // secondKind -1: one kind
  SamplerValue value;
  double fallback;  // the getters' result on errors and stages outside 0..7
  const char *setMessage, *setExtMessage, *getMessage, *getExtMessage;
};

constexpr SamplerBuiltin kSamplers[] = {
    {kSS_MagFilter, kSS_MinFilter, SamplerValue::kLinear, 0,
     "gpu_set_texfilter() - should be passed a single parameter",
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
     "gpu_get_texfilter() - shouldn't take any arguments",
     "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {kSS_AddressU, kSS_AddressV, SamplerValue::kRepeat, 0,
     "gpu_set_texrepeat() - should be passed a single parameter",
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
     "gpu_get_texrepeat() - shouldn't take any arguments",
     "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {kSS_MipFilter, -1, SamplerValue::kInt, -1,
     "gpu_set_texmipfilter() - should be passed a single parameter",
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
     "gpu_get_texmipfilter() - shouldn't take any arguments",
     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {kSS_MipBias, -1, SamplerValue::kFloat, -1, "gpu_set_texmipbias() - should be passed a single parameter",
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
     "gpu_get_texmipbias() - shouldn't take any parameters",
     "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {kSS_MinMip, -1, SamplerValue::kFloat, -1, "gpu_set_texminmip() - should be passed a single parameter",
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
     "gpu_get_texminmip() - shouldn't take any parameters",
     "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {kSS_MaxMip, -1, SamplerValue::kFloat, -1, "gpu_set_texmaxmip() - should be passed a single parameter",
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
     "gpu_get_texmaxmip() - shouldn't take any parameters",
     "gpu_get_texmaxmip_ext() - should take stage index"},
    {kSS_MaxAniso, -1, SamplerValue::kAnisotropy, -1,
     "gpu_set_texmaxaniso() - should be passed a single parameter",
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
     "gpu_get_texmaxaniso() - shouldn't take any parameters",
     "gpu_get_texmaxaniso_ext() - should take stage index"},
    {kSS_MipEnable, -1, SamplerValue::kInt, -1,
     "gpu_set_texmipenable() - should be passed a single parameter",
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
     "gpu_get_texmipenable() - shouldn't take any parameters",
     "gpu_get_texmipenable_ext() - should take stage index"},
};
enum { kLinear, kRepeat, kMipFilter, kMipBias, kMinMip, kMaxMip, kMaxAniso, kMipEnable };

// The state word of the setter's argument; false when it is refused.
bool SamplerWord(const SamplerBuiltin& b, const RValue* args, int i, int32_t* word) {
  switch (b.value) {
    case SamplerValue::kLinear:
      *word = Arg_GetBool(args, i) ? 1 : 0;
      return true;
    case SamplerValue::kRepeat:
      *word = Arg_GetBool(args, i) ? 0 : 1;  // wrap or clamp
      return true;
    case SamplerValue::kFloat:
      *word = RenderState_FloatBits(Arg_GetFloat(args, i));
      return true;
    case SamplerValue::kAnisotropy:
      *word = Arg_GetInt32(args, i);
      if (*word >= 1 && *word <= 16) return true;
      DebugConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
      return false;
    case SamplerValue::kInt:
      break;
  }
  *word = Arg_GetInt32(args, i);
  return true;
}

double SamplerResult(const SamplerBuiltin& b, int stage) {
  const int32_t word = States().GetSamplerState(stage, b.kind);
  switch (b.value) {
    case SamplerValue::kLinear:
      return word == 1 ? 1 : 0;
    case SamplerValue::kRepeat:
      return word == 0 ? 1 : 0;
    case SamplerValue::kFloat:
      return RenderState_BitsFloat(word);
    default:
      return Unsigned(word);
  }
}

void SetSampler(const SamplerBuiltin& b, int stage, int32_t word) {
  States().SetSamplerState(stage, b.kind, word);
  if (b.secondKind >= 0) States().SetSamplerState(stage, b.secondKind, word);
}

bool StageInRange(int stage) {
  return stage >= 0 && stage < kSamplerStageCount;
}

template <int I>
BUILTIN(F_SetSampler) {
  const SamplerBuiltin& b = kSamplers[I];
  int32_t word = 0;
  if (!CountIs(result, argc, 1, b.setMessage, -1) || !SamplerWord(b, args, 0, &word)) return;
  for (int stage = 0; stage < kSamplerStageCount; ++stage) SetSampler(b, stage, word);
}

template <int I>
BUILTIN(F_SetSamplerExt) {
  const SamplerBuiltin& b = kSamplers[I];
  int32_t word = 0;
  if (!CountIs(result, argc, 2, b.setExtMessage, -1) || !SamplerWord(b, args, 1, &word)) return;
  const int stage = Arg_GetInt32(args, 0);
  if (StageInRange(stage)) SetSampler(b, stage, word);
}

template <int I>
BUILTIN(F_GetSampler) {
  const SamplerBuiltin& b = kSamplers[I];
  if (CountIs(result, argc, 0, b.getMessage, b.fallback)) Real(result, SamplerResult(b, 0));
}

template <int I>
BUILTIN(F_GetSamplerExt) {
  const SamplerBuiltin& b = kSamplers[I];
  if (!CountIs(result, argc, 1, b.getExtMessage, b.fallback)) return;
  const int stage = Arg_GetInt32(args, 0);
  if (StageInRange(stage)) Real(result, SamplerResult(b, stage));
}

// ---- The stack and the state map ------------------------------------------------

BUILTIN(F_PushState) {
  States().PushStates();
}
BUILTIN(F_PopState) {
  States().PopStates(false);
}

double StateValue(const StateKey& key, int32_t word) {
  return key.is_float ? RenderState_BitsFloat(word) : Unsigned(word);
}

BUILTIN(F_GetState) {
  Real(result, -1);
  ScopedLock lock(DsMutex_Get());
  const int32_t id = DsMap_Create();
  CDS_Map* map = DsMap_Get(id);
  if (map == nullptr) return;
  for (const StateKey& key : RenderStateKeys)
    map->AddStringKey(key.name, StateValue(key, States().GetRenderState(key.kind)), nullptr);
  char name[32];
  for (const StateKey& key : SamplerStateKeys) {
    for (int stage = 0; stage < kSamplerStageCount; ++stage) {
      std::snprintf(name, sizeof(name), "%s%d", key.name, stage);
      map->AddStringKey(name, StateValue(key, States().GetSamplerState(stage, key.kind)), nullptr);
    }
  }
  Real(result, id);
}

// Integer states come back from gpu_get_state as unsigned numbers: their low
// 32 bits are the word, so a colour with alpha survives the round trip.
int32_t StateWord(const StateKey& key, const RValue* value) {
  if (key.is_float) return RenderState_FloatBits(static_cast<float>(RValue_AsReal(value)));
  return static_cast<int32_t>(static_cast<uint32_t>(RValue_AsInt64(value)));
}

// Keys that are not strings, or that name no state, are skipped.
void ApplyState(const DsMapEntry& entry) {
  if (entry.key.Kind() != VALUE_STRING) return;
  const char* text = entry.key.Text();
  for (const StateKey& key : RenderStateKeys) {
    if (std::strcmp(text, key.name) == 0) {
      States().SetRenderState(key.kind, StateWord(key, &entry.value));
      return;
    }
  }
  for (const StateKey& key : SamplerStateKeys) {
    const size_t length = std::strlen(key.name);
    if (std::strncmp(text, key.name, length) != 0) continue;
    const long stage = std::strtol(text + length, nullptr, 10);
    if (stage >= 0 && stage < kSamplerStageCount)
      States().SetSamplerState(static_cast<int>(stage), key.kind, StateWord(key, &entry.value));
    return;
  }
}

BUILTIN(F_SetState) {
  if (!CountIs(result, argc, 1, "gpu_set_state() - wrong number of arguments - should take ds_map", -1))
    return;
  ScopedLock lock(DsMutex_Get());
  const CDS_Map* map = DsMap_Get(Arg_GetInt32(args, 0));
  if (map == nullptr) {
    Error_Report("gpu_set_state() - ds_map index is invalid");
    return;
  }
  map->ForEach([](const DsMapEntry* entry) {
    ApplyState(*entry);
    return true;
  });
}

// ---- Flushes -------------------------------------------------------------------

BUILTIN(F_DrawFlush) {
  GR_Batch_Flush();
  Real(result, 0);
}

// Textures without the keep mark lose their GPU objects; they are made again
// from their stored data when next used.
BUILTIN(F_DrawTextureFlush) {
  GR_Batch_Flush();
  GR_D3D_FlushAllTextures(false);
  DebuggerNotes_Add(4, "Flushed all textures");
  Real(result, 0);
}

#undef BUILTIN

struct Registration {
  const char* name;
  TQL_BuiltinFunction function;
  int argumentCount;
};

// clang-format off
const Registration kGpuBuiltins[] = {
    {"gpu_set_blendenable", F_SetRenderState<kBlendEnable>, 1},
    {"gpu_set_depth", F_SetDepth, 1},
    {"gpu_set_ztestenable", F_SetRenderState<kZTest>, 1},
    {"gpu_set_zfunc", F_SetRenderState<kZFunc>, 1},
    {"gpu_set_zwriteenable", F_SetRenderState<kZWrite>, 1},
    {"gpu_set_fog", F_SetFog, -1},
    {"gpu_set_cullmode", F_SetRenderState<kCull>, 1},
    {"gpu_set_blendmode", F_SetBlendMode, 1},
    {"gpu_set_blendmode_ext", F_SetBlendModeExt, -1},
    {"gpu_set_blendmode_ext_sepalpha", F_SetBlendModeExtSepAlpha, -1},
    {"gpu_set_colorwriteenable", F_SetColourWriteEnable, -1},
    {"gpu_set_colourwriteenable", F_SetColourWriteEnable, -1},
    {"gpu_set_alphatestenable", F_SetRenderState<kAlphaTest>, 1},
    {"gpu_set_alphatestref", F_SetRenderState<kAlphaRef>, 1},
    {"gpu_set_texfilter", F_SetSampler<kLinear>, 1},
    {"gpu_set_texfilter_ext", F_SetSamplerExt<kLinear>, 2},
    {"gpu_set_texrepeat", F_SetSampler<kRepeat>, 1},
    {"gpu_set_texrepeat_ext", F_SetSamplerExt<kRepeat>, 2},
    {"gpu_set_tex_filter", F_SetSampler<kLinear>, 1},
    {"gpu_set_tex_filter_ext", F_SetSamplerExt<kLinear>, 2},
    {"gpu_set_tex_repeat", F_SetSampler<kRepeat>, 1},
    {"gpu_set_tex_repeat_ext", F_SetSamplerExt<kRepeat>, 2},
    {"gpu_set_tex_mip_filter", F_SetSampler<kMipFilter>, 1},
    {"gpu_set_tex_mip_filter_ext", F_SetSamplerExt<kMipFilter>, 2},
    {"gpu_set_tex_mip_bias", F_SetSampler<kMipBias>, 1},
    {"gpu_set_tex_mip_bias_ext", F_SetSamplerExt<kMipBias>, 2},
    {"gpu_set_tex_min_mip", F_SetSampler<kMinMip>, 1},
    {"gpu_set_tex_min_mip_ext", F_SetSamplerExt<kMinMip>, 2},
    {"gpu_set_tex_max_mip", F_SetSampler<kMaxMip>, 1},
    {"gpu_set_tex_max_mip_ext", F_SetSamplerExt<kMaxMip>, 2},
    {"gpu_set_tex_max_aniso", F_SetSampler<kMaxAniso>, 1},
    {"gpu_set_tex_max_aniso_ext", F_SetSamplerExt<kMaxAniso>, 2},
    {"gpu_set_tex_mip_enable", F_SetSampler<kMipEnable>, 1},
    {"gpu_set_tex_mip_enable_ext", F_SetSamplerExt<kMipEnable>, 2},
    {"gpu_get_blendenable", F_GetRenderState<kBlendEnable>, 0},
    {"gpu_get_depth", F_GetDepth, 0},
    {"gpu_get_ztestenable", F_GetRenderState<kZTest>, 0},
    {"gpu_get_zfunc", F_GetRenderState<kZFunc>, 0},
    {"gpu_get_zwriteenable", F_GetRenderState<kZWrite>, 0},
    {"gpu_get_fog", F_GetFog, 0},
    {"gpu_get_cullmode", F_GetRenderState<kCull>, 0},
    {"gpu_get_blendmode", F_GetBlendMode, 0},
    {"gpu_get_blendmode_ext", F_GetBlendModeExt, 0},
    {"gpu_get_blendmode_ext_sepalpha", F_GetBlendModeExtSepAlpha, 0},
    {"gpu_get_blendmode_src", F_GetBlendFactor<0>, 0},
    {"gpu_get_blendmode_dest", F_GetBlendFactor<1>, 0},
    {"gpu_get_blendmode_srcalpha", F_GetBlendFactor<2>, 0},
    {"gpu_get_blendmode_destalpha", F_GetBlendFactor<3>, 0},
    {"gpu_get_colorwriteenable", F_GetColourWriteEnable, 0},
    {"gpu_get_colourwriteenable", F_GetColourWriteEnable, 0},
    {"gpu_get_alphatestenable", F_GetRenderState<kAlphaTest>, 0},
    {"gpu_get_alphatestref", F_GetRenderState<kAlphaRef>, 0},
    {"gpu_get_texfilter", F_GetSampler<kLinear>, 0},
    {"gpu_get_texfilter_ext", F_GetSamplerExt<kLinear>, 1},
    {"gpu_get_texrepeat", F_GetSampler<kRepeat>, 0},
    {"gpu_get_texrepeat_ext", F_GetSamplerExt<kRepeat>, 1},
    {"gpu_get_tex_filter", F_GetSampler<kLinear>, 0},
    {"gpu_get_tex_filter_ext", F_GetSamplerExt<kLinear>, 1},
    {"gpu_get_tex_repeat", F_GetSampler<kRepeat>, 0},
    {"gpu_get_tex_repeat_ext", F_GetSamplerExt<kRepeat>, 1},
    {"gpu_get_tex_mip_filter", F_GetSampler<kMipFilter>, 0},
    {"gpu_get_tex_mip_filter_ext", F_GetSamplerExt<kMipFilter>, 1},
    {"gpu_get_tex_mip_bias", F_GetSampler<kMipBias>, 0},
    {"gpu_get_tex_mip_bias_ext", F_GetSamplerExt<kMipBias>, 1},
    {"gpu_get_tex_min_mip", F_GetSampler<kMinMip>, 0},
    {"gpu_get_tex_min_mip_ext", F_GetSamplerExt<kMinMip>, 1},
    {"gpu_get_tex_max_mip", F_GetSampler<kMaxMip>, 0},
    {"gpu_get_tex_max_mip_ext", F_GetSamplerExt<kMaxMip>, 1},
    // Registered with one more argument than they take.
    {"gpu_get_tex_max_aniso", F_GetSampler<kMaxAniso>, 1},
    {"gpu_get_tex_max_aniso_ext", F_GetSamplerExt<kMaxAniso>, 2},
    {"gpu_get_tex_mip_enable", F_GetSampler<kMipEnable>, 0},
    {"gpu_get_tex_mip_enable_ext", F_GetSamplerExt<kMipEnable>, 1},
    {"gpu_push_state", F_PushState, 0},
    {"gpu_pop_state", F_PopState, 0},
    {"gpu_get_state", F_GetState, 0},
    {"gpu_set_state", F_SetState, 1},
};
// clang-format on

}  // namespace

void Flush_RegisterBuiltins() {
  Code_Function_Add("draw_texture_flush", F_DrawTextureFlush, 0);
  Code_Function_Add("draw_flush", F_DrawFlush, 0);
}

void GpuState_RegisterBuiltins() {
  for (const Registration& r : kGpuBuiltins) Code_Function_Add(r.name, r.function, r.argumentCount);
}
