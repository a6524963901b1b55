// The particle builtins: types, systems, particles, emitters, the built-in
// effects and particle_get_info, registered in this order as the particle
// group. Handles are read strictly (a reference of another kind, or an
// index naming nothing, is a script error) except by the _exists builtins;
// the creating builtins answer references of their kinds, also for -1.
#include "world/particles/particle_builtins.h"

#include <cmath>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "draw/sprites/sprite_table.h"
#include "particles/particle_assets.h"
#include "particles/particle_draw.h"
#include "particles/particle_effects.h"
#include "particles/particle_emitter.h"
#include "particles/particle_system.h"
#include "particles/particle_type.h"
#include "world/particles/particle_layers.h"
#include "world/rooms/layer.h"
#include "world/rooms/layer_args.h"
#include "world/rooms/room.h"

namespace {

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

void Handle(RValue& result, uint32_t kind, int32_t index) {
  RValue_Release(&result);
  RValue_ConstructRefTyped(&result, kind, index);
}

bool AssetInRange(int32_t index) {
  return index >= 0 && index < ParticleSystemAsset_Count();
}

int32_t TypeArg(const RValue* args, int i) {
  return Arg_GetRefIndexChecked(args, i, REF_PARTICLE_TYPE, ParticleType_Exists, false);
}
int32_t SystemArg(const RValue* args, int i) {
  return Arg_GetRefIndexChecked(args, i, REF_PARTICLE_SYSTEM_INSTANCE, ParticleSystem_Exists, false);
}
// An emitter slot of the system read before it (slots are never empty).
int32_t EmitterArg(const RValue* args, int i, int32_t system) {
  const CParticleSystem* s = ParticleSystem_Get(system);
  const auto count = s ? static_cast<int32_t>(s->emitters.size()) : 0;
  return Arg_GetRefIndex(args, i, REF_PARTICLE_EMITTER, count, nullptr, false);
}
int32_t AssetArg(const RValue* args, int i) {
  return Arg_GetRefIndexChecked(args, i, REF_PARTICLE_SYSTEM_RESOURCE, AssetInRange, false);
}
// A type named leniently (step and death types may name nothing).
int32_t LenientType(const RValue* args, int i) {
  return Arg_RefIndex(args, i, REF_PARTICLE_TYPE, true);
}

// A layer by name in the target room, or by id.
CLayer* Arg_GetLayer(const RValue* args, int i) {
  CLayer* layer = Layer_FindArg(Layer_GetTargetRoom(), args, i);
  if (layer) return layer;
  if (args[i].Kind() == VALUE_STRING)
    Error_Report("%s invalid argument %d layer name (%s) does not exist", Builtin_CurrentName(), i + 1,
                 Arg_GetString(args, i));
  else
    Error_Report("%s invalid argument %d layer ID (%d) does not exist", Builtin_CurrentName(), i + 1,
                 Arg_GetInt32(args, i));
  return nullptr;
}

// Delay and interval units: seconds or frames.
bool UnitArg(const RValue* args, int i, int32_t* unit) {
  *unit = Arg_GetInt32(args, i);
  if (static_cast<uint32_t>(*unit) <= 1) return true;
  Error_Report("%s invalid argument %d expecting a time source unit", Builtin_CurrentName(), i + 1);
  return false;
}

// ---- types

BUILTIN(F_TypeCreate) {
  Handle(result, REF_PARTICLE_TYPE, ParticleType_Create());
}
BUILTIN(F_TypeDestroy) {
  ParticleType_Destroy(TypeArg(args, 0));
}
BUILTIN(F_TypeExists) {
  RValue_AssignReal(&result, ParticleType_Exists(Arg_RefIndex(args, 0, REF_PARTICLE_TYPE, true)) ? 1 : 0);
}
BUILTIN(F_TypeClear) {
  ParticleType_Clear(TypeArg(args, 0));
}
BUILTIN(F_TypeShape) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetShape(t, Arg_GetInt32(args, 1));
}
BUILTIN(F_TypeSprite) {
  const int32_t t = TypeArg(args, 0);
  const int32_t sprite = Arg_GetRefIndexChecked(args, 1, REF_SPRITE, Sprite_Exists, false);
  ParticleType_SetSprite(t, sprite, Arg_GetBool(args, 2), Arg_GetBool(args, 3), Arg_GetBool(args, 4));
}
BUILTIN(F_TypeSubimage) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetSubimage(t, Arg_GetInt32(args, 1));
}
template <int32_t Axis>
BUILTIN(F_TypeSize) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetSize(t, Axis, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                       Arg_GetFloat(args, 4));
}
BUILTIN(F_TypeScale) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetScale(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
BUILTIN(F_TypeLife) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetLife(t, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}
// Step and death spawns: a number and a type that may name nothing.
template <void (*Set)(int32_t, int32_t, int32_t)>
BUILTIN(F_TypeSpawn) {
  const int32_t t = TypeArg(args, 0);
  Set(t, Arg_GetInt32(args, 1), LenientType(args, 2));
}
// Speed and direction: min, max, increment and wiggle.
template <void (*Set)(int32_t, float, float, float, float)>
BUILTIN(F_TypeRange) {
  const int32_t t = TypeArg(args, 0);
  Set(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4));
}
BUILTIN(F_TypeOrientation) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetOrientation(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                              Arg_GetFloat(args, 4), Arg_GetBool(args, 5));
}
BUILTIN(F_TypeGravity) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetGravity(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
// The colour setters: the mode and its Words colour words.
template <int32_t Mode, int32_t Words>
BUILTIN(F_TypeColours) {
  const int32_t t = TypeArg(args, 0);
  int32_t words[6] = {};
  for (int32_t k = 0; k < Words; ++k) words[k] = Arg_GetInt32(args, k + 1);
  ParticleType_SetColours(t, Mode, words, Words);
}
BUILTIN(F_TypeAlpha1) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetAlpha1(t, Arg_GetFloat(args, 1));
}
BUILTIN(F_TypeAlpha2) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetAlpha2(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
BUILTIN(F_TypeAlpha3) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetAlpha3(t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}
BUILTIN(F_TypeBlend) {
  const int32_t t = TypeArg(args, 0);
  ParticleType_SetBlend(t, Arg_GetBool(args, 1));
}

// ---- particle_get_info

KKObjectBase* NewStruct() {
  KKObjectBase* s = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  KKObjectBase_InitAsStruct(s);
  return s;
}

void AddType(KKObjectBase* into, int32_t index) {
  const CParticleType* t = ParticleType_Get(index);
  RValue member(RValue::EmptyKind{VALUE_UNDEFINED});
  // A type destroyed since the emitter was set reads as undefined.
  if (!t) return KKObjectBase_AddValue(into, "parttype", &member, 0);
  KKObjectBase* s = NewStruct();
  RValue_SetObject(&member, s);
  KKObjectBase_AddInt(s, "ind", index, 0);
  KKObjectBase_AddInt(s, "sprite", t->sprite, 0);
  KKObjectBase_AddInt(s, "frame", t->subimage, 0);
  s->AddBool("animate", t->animate, 0);
  s->AddBool("stretch", t->stretch, 0);
  s->AddBool("random", t->randomSubimage, 0);
  KKObjectBase_AddInt(s, "shape", t->shape, 0);
  const std::pair<const char*, float> sizes[] = {{"size_xmin", t->sizeXMin},
                                                 {"size_xmax", t->sizeXMax},
                                                 {"size_ymin", t->sizeYMin},
                                                 {"size_ymax", t->sizeYMax},
                                                 {"size_xincr", t->sizeXIncrement},
                                                 {"size_yincr", t->sizeYIncrement},
                                                 {"size_xwiggle", t->sizeXWiggle},
                                                 {"size_ywiggle", t->sizeYWiggle},
                                                 {"xscale", t->xScale},
                                                 {"yscale", t->yScale}};
  for (const auto& m : sizes) s->AddReal(m.first, m.second, 0);
  const std::pair<const char*, int32_t> lives[] = {
      {"life_min", t->lifeMin},         {"life_max", t->lifeMax},   {"death_type", t->deathType},
      {"death_number", t->deathNumber}, {"step_type", t->stepType}, {"step_number", t->stepNumber}};
  for (const auto& m : lives) KKObjectBase_AddInt(s, m.first, m.second, 0);
  const std::pair<const char*, float> motion[] = {{"speed_min", t->speedMin},
                                                  {"speed_max", t->speedMax},
                                                  {"speed_incr", t->speedIncrement},
                                                  {"speed_wiggle", t->speedWiggle},
                                                  {"dir_min", t->directionMin},
                                                  {"dir_max", t->directionMax},
                                                  {"dir_incr", t->directionIncrement},
                                                  {"dir_wiggle", t->directionWiggle},
                                                  {"grav_amount", t->gravityAmount},
                                                  {"grav_dir", t->gravityDirection},
                                                  {"ang_min", t->orientationMin},
                                                  {"ang_max", t->orientationMax},
                                                  {"ang_incr", t->orientationIncrement},
                                                  {"ang_wiggle", t->orientationWiggle}};
  for (const auto& m : motion) s->AddReal(m.first, m.second, 0);
  s->AddBool("ang_relative", t->orientationRelative, 0);
  s->AddReal("color1", static_cast<uint32_t>(t->colours[0]), 0);
  s->AddReal("color2", static_cast<uint32_t>(t->colours[1]), 0);
  s->AddReal("color3", static_cast<uint32_t>(t->colours[2]), 0);
  s->AddReal("alpha1", t->alpha1, 0);
  s->AddReal("alpha2", t->alpha2, 0);
  s->AddReal("alpha3", t->alpha3, 0);
  s->AddBool("additive", t->additive, 0);
  KKObjectBase_AddValue(into, "parttype", &member, 0);
}

void AddEmitter(RValue* slot, const CParticleEmitter& e) {
  KKObjectBase* s = NewStruct();
  RValue_SetObject(slot, s);
  s->AddString("name", e.name ? e.name : "", 0);
  KKObjectBase_AddInt(s, "mode", e.mode, 0);
  s->AddReal("number", e.number, 0);
  s->AddBool("relative", e.relative, 0);
  s->AddReal("delay_min", e.delayMin, 0);
  s->AddReal("delay_max", e.delayMax, 0);
  KKObjectBase_AddInt(s, "delay_unit", e.delayUnit, 0);
  s->AddReal("interval_min", e.intervalMin, 0);
  s->AddReal("interval_max", e.intervalMax, 0);
  KKObjectBase_AddInt(s, "interval_unit", e.intervalUnit, 0);
  s->AddReal("xmin", e.xMin, 0);
  s->AddReal("xmax", e.xMax, 0);
  s->AddReal("ymin", e.yMin, 0);
  s->AddReal("ymax", e.yMax, 0);
  KKObjectBase_AddInt(s, "distribution", e.distribution, 0);
  KKObjectBase_AddInt(s, "shape", e.shape, 0);
  s->AddBool("enabled", e.enabled, 0);
  AddType(s, e.particleType);
}

void AddEmitters(KKObjectBase* info, const std::vector<const CParticleEmitter*>& emitters) {
  RValue list;
  RValueArray* array = RValue_NewArray(&list, static_cast<int32_t>(emitters.size()));
  for (size_t k = 0; k < emitters.size(); ++k) AddEmitter(&array->items[k], *emitters[k]);
  KKObjectBase_AddValue(info, "emitters", &list, 0);
}

BUILTIN(F_ParticleGetInfo) {
  const bool system =
      args[0].Kind() == VALUE_REF &&
      static_cast<uint32_t>(static_cast<uint64_t>(args[0].i64) >> 32) == REF_PARTICLE_SYSTEM_INSTANCE;
  if (system) {
    const CParticleSystem* s = ParticleSystem_Get(SystemArg(args, 0));
    if (!s) return;
    KKObjectBase* info = NewStruct();
    RValue_SetObject(&result, info);
    const char* name = ParticleSystemAsset_Name(s->assetIndex);
    info->AddString("name", name ? name : "", 0);
    info->AddReal("xorigin", s->x, 0);
    info->AddReal("yorigin", s->y, 0);
    info->AddBool("oldtonew", s->oldToNew, 0);
    info->AddBool("global_space", s->globalSpace, 0);
    AddEmitters(info, {s->emitters.begin(), s->emitters.end()});
    return;
  }
  const CParticleSystemAsset* a = ParticleSystemAsset_Get(AssetArg(args, 0));
  if (!a) return;
  KKObjectBase* info = NewStruct();
  RValue_SetObject(&result, info);
  info->AddString("name", a->name.c_str(), 0);
  info->AddReal("xorigin", a->originX, 0);
  info->AddReal("yorigin", a->originY, 0);
  info->AddBool("oldtonew", a->drawOrder == 0, 0);
  info->AddBool("global_space", a->globalSpace, 0);
  std::vector<const CParticleEmitter*> emitters;
  for (int32_t index : a->emitters)
    if (const CParticleEmitter* e = EmitterAsset_Get(index)) emitters.push_back(e);
  AddEmitters(info, emitters);
}

// ---- systems

// The asset of a create call: in range (else the reference error) and not
// empty (else its own error); -2 after either.
int32_t CreateAsset(const RValue* args, int i) {
  const int32_t asset = AssetArg(args, i);
  if (asset < 0) return -2;
  if (ParticleSystemAsset_Get(asset)) return asset;
  Error_Report("%s particle system resource %d does not exist", Builtin_CurrentName(), asset);
  return -2;
}

BUILTIN(F_SystemCreate) {
  int32_t ps;
  if (argc > 0) {
    const int32_t asset = CreateAsset(args, 0);
    if (asset == -2) return;
    ps = ParticleSystemAsset_Instantiate(ParticleSystemAsset_Get(asset), -1, true, nullptr);
  } else {
    ps = ParticleSystem_CreateOnLayer(-1, true);
  }
  Handle(result, REF_PARTICLE_SYSTEM_INSTANCE, ps);
}
BUILTIN(F_SystemCreateLayer) {
  if (argc < 1) {
    Error_Report("%s() - wrong number of arguments", Builtin_CurrentName());
    return;
  }
  const CLayer* layer = Arg_GetLayer(args, 0);
  if (!layer) return;
  const bool persistent = argc > 1 && Arg_GetBool(args, 1);
  int32_t ps;
  if (argc > 2) {
    const int32_t asset = CreateAsset(args, 2);
    if (asset == -2) return;
    ps = ParticleSystemAsset_Instantiate(ParticleSystemAsset_Get(asset), layer->id, persistent, nullptr);
  } else {
    ps = ParticleSystem_CreateOnLayer(layer->id, persistent);
  }
  Handle(result, REF_PARTICLE_SYSTEM_INSTANCE, ps);
}
BUILTIN(F_SystemDestroy) {
  ParticleSystem_Destroy(SystemArg(args, 0));
}
BUILTIN(F_SystemExists) {
  const int32_t ps = Arg_RefIndex(args, 0, REF_PARTICLE_SYSTEM_INSTANCE, true);
  RValue_AssignReal(&result, ParticleSystem_Exists(ps) ? 1 : 0);
}
BUILTIN(F_SystemClear) {
  ParticleSystem_Clear(SystemArg(args, 0), true);
}
BUILTIN(F_SystemDrawOrder) {
  const int32_t ps = SystemArg(args, 0);
  ParticleSystem_SetDrawOrder(ps, Arg_GetBool(args, 1));
}
BUILTIN(F_SystemDepth) {
  const int32_t ps = SystemArg(args, 0);
  ParticleSystem_SetDepth(ps, Arg_GetFloat(args, 1));
}
BUILTIN(F_SystemColour) {
  const int32_t ps = SystemArg(args, 0);
  ParticleSystem_SetColour(ps, Arg_GetInt32(args, 1), Arg_GetFloat(args, 2));
}
BUILTIN(F_SystemPosition) {
  const int32_t ps = SystemArg(args, 0);
  ParticleSystem_SetPosition(ps, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
BUILTIN(F_SystemAngle) {
  const int32_t ps = SystemArg(args, 0);
  ParticleSystem_SetAngle(ps, Arg_GetFloat(args, 1));
}
BUILTIN(F_SystemAutomaticUpdate) {
  const int32_t ps = SystemArg(args, 0);
  ParticleSystem_SetAutomaticUpdate(ps, Arg_GetBool(args, 1));
}
BUILTIN(F_SystemAutomaticDraw) {
  const int32_t ps = SystemArg(args, 0);
  ParticleSystem_SetAutomaticDraw(ps, Arg_GetBool(args, 1));
}
BUILTIN(F_SystemUpdate) {
  ParticleSystem_Update(SystemArg(args, 0));
}
BUILTIN(F_SystemDrawIt) {
  ParticleSystem_Draw(SystemArg(args, 0), 0xFFFFFF, 1);
}
BUILTIN(F_SystemGetLayer) {
  RValue_AssignReal(&result, ParticleSystem_GetLayer(SystemArg(args, 0)));
}
BUILTIN(F_SystemLayer) {
  const int32_t ps = SystemArg(args, 0);
  if (ps < 0) return;
  if (const CLayer* layer = Arg_GetLayer(args, 1)) ParticleSystem_SetLayer(ps, layer->id);
}
BUILTIN(F_SystemGlobalSpace) {
  const int32_t ps = SystemArg(args, 0);
  ParticleSystem_SetGlobalSpace(ps, Arg_GetBool(args, 1));
}

// ---- particles

BUILTIN(F_ParticlesCreate) {
  const int32_t ps = SystemArg(args, 0);
  if (ps < 0) return;
  ParticleSystem_CreateParticles(ps, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), TypeArg(args, 3),
                                 Arg_GetInt32(args, 4));
}
BUILTIN(F_ParticlesCreateColour) {
  const int32_t ps = SystemArg(args, 0);
  if (ps < 0) return;
  ParticleSystem_CreateParticlesColour(ps, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), TypeArg(args, 3),
                                       Arg_GetInt32(args, 4), Arg_GetInt32(args, 5));
}
BUILTIN(F_ParticlesBurst) {
  const int32_t ps = SystemArg(args, 0);
  if (ps < 0) return;
  const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
  // An empty asset slot is said on the console by the burst itself.
  const int32_t asset = AssetArg(args, 3);
  if (asset < 0) return;
  ParticleSystem_BurstAsset(ps, x, y, asset);
}
BUILTIN(F_ParticlesClear) {
  ParticleSystem_ClearParticles(SystemArg(args, 0));
}
BUILTIN(F_ParticlesCount) {
  RValue_AssignReal(&result, ParticleSystem_CountParticles(SystemArg(args, 0)));
}

// ---- emitters

BUILTIN(F_EmitterCreate) {
  const int32_t ps = SystemArg(args, 0);
  if (ps < 0) return;
  Handle(result, REF_PARTICLE_EMITTER, ParticleEmitter_Create(ps));
}
// The system and emitter of the first two arguments; false after an error.
bool SystemAndEmitter(const RValue* args, int32_t* ps, int32_t* em) {
  *ps = SystemArg(args, 0);
  if (*ps < 0) return false;
  *em = EmitterArg(args, 1, *ps);
  return *em >= 0;
}
BUILTIN(F_EmitterDestroy) {
  int32_t ps, em;
  if (SystemAndEmitter(args, &ps, &em)) ParticleEmitter_Destroy(ps, em);
}
BUILTIN(F_EmitterDestroyAll) {
  ParticleEmitter_DestroyAll(SystemArg(args, 0));
}
BUILTIN(F_EmitterEnable) {
  int32_t ps, em;
  if (SystemAndEmitter(args, &ps, &em)) ParticleEmitter_SetEnabled(ps, em, Arg_GetBool(args, 2));
}
BUILTIN(F_EmitterExists) {
  const int32_t ps = Arg_RefIndex(args, 0, REF_PARTICLE_SYSTEM_INSTANCE, true);
  const int32_t em = Arg_RefIndex(args, 1, REF_PARTICLE_EMITTER, true);
  RValue_AssignReal(&result, ParticleEmitter_Exists(ps, em) ? 1 : 0);
}
BUILTIN(F_EmitterClear) {
  int32_t ps, em;
  if (SystemAndEmitter(args, &ps, &em)) ParticleEmitter_Clear(ps, em);
}
BUILTIN(F_EmitterRegion) {
  int32_t ps, em;
  if (!SystemAndEmitter(args, &ps, &em)) return;
  ParticleEmitter_SetRegion(ps, em, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Arg_GetFloat(args, 4),
                            Arg_GetFloat(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}
// The number keeps its integer part.
float WholeNumber(const RValue* args, int i) {
  return std::trunc(Arg_GetFloat(args, i));
}
BUILTIN(F_EmitterBurst) {
  int32_t ps, em;
  if (!SystemAndEmitter(args, &ps, &em)) return;
  const int32_t t = TypeArg(args, 2);
  if (t < 0) return;
  ParticleEmitter_Burst(ps, em, t, WholeNumber(args, 3));
}
BUILTIN(F_EmitterStream) {
  int32_t ps, em;
  if (!SystemAndEmitter(args, &ps, &em)) return;
  const int32_t t = TypeArg(args, 2);
  if (t < 0) return;
  ParticleEmitter_Stream(ps, em, t, WholeNumber(args, 3));
}
BUILTIN(F_EmitterDelay) {
  int32_t ps, em, unit;
  if (!SystemAndEmitter(args, &ps, &em)) return;
  const float min = Arg_GetFloat(args, 2), max = Arg_GetFloat(args, 3);
  if (UnitArg(args, 4, &unit)) ParticleEmitter_SetDelay(ps, em, min, max, unit);
}
BUILTIN(F_EmitterInterval) {
  int32_t ps, em, unit;
  if (!SystemAndEmitter(args, &ps, &em)) return;
  const float min = Arg_GetFloat(args, 2), max = Arg_GetFloat(args, 3);
  if (UnitArg(args, 4, &unit)) ParticleEmitter_SetInterval(ps, em, min, max, unit);
}
BUILTIN(F_EmitterRelative) {
  int32_t ps, em;
  if (SystemAndEmitter(args, &ps, &em)) ParticleEmitter_SetRelative(ps, em, Arg_GetBool(args, 2));
}

// ---- effects: kind, x, y, size, colour from argument `first` on.

void EffectInto(int32_t system, const RValue* args, int first) {
  Effect_Create(system, Arg_GetInt32(args, first), Arg_GetFloat(args, first + 1),
                Arg_GetFloat(args, first + 2), Arg_GetInt32(args, first + 3), Arg_GetInt32(args, first + 4));
}
BUILTIN(F_EffectBelow) {
  Effect_Ensure();
  EffectInto(Effect_BelowSystem(), args, 0);
}
BUILTIN(F_EffectAbove) {
  Effect_Ensure();
  EffectInto(Effect_AboveSystem(), args, 0);
}
void EffectOnLayer(CLayer* layer, const RValue* args) {
  Effect_CreateOnLayer(layer, Arg_GetInt32(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                       Arg_GetInt32(args, 4), Arg_GetInt32(args, 5));
}
BUILTIN(F_EffectLayer) {
  CLayer* layer = Arg_GetLayer(args, 0);
  if (!layer) {
    Error_Report("Specified layer does not exist");
    return;
  }
  EffectOnLayer(layer, args);
}
BUILTIN(F_EffectDepth) {
  CRoom* room = Layer_GetTargetRoom();
  if (!room) return;
  const int32_t depth = Arg_GetInt32(args, 0);
  CLayer* layer = room->FindLayerAtDepth(depth, true);
  if (!layer) layer = room->CreateDepthLayer(depth);
  EffectOnLayer(layer, args);
}
BUILTIN(F_EffectClear) {
  Effect_Clear();
}

#undef BUILTIN

struct Registration {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argc;
};

// In registration order: the six color names before the six colour names.
const Registration kBuiltins[] = {
    {"part_type_create", F_TypeCreate, 0},
    {"part_type_destroy", F_TypeDestroy, 1},
    {"part_type_exists", F_TypeExists, 1},
    {"part_type_clear", F_TypeClear, 1},
    {"part_type_shape", F_TypeShape, 2},
    {"part_type_sprite", F_TypeSprite, 5},
    {"part_type_subimage", F_TypeSubimage, 2},
    {"part_type_size", F_TypeSize<0>, 5},
    {"part_type_size_x", F_TypeSize<1>, 5},
    {"part_type_size_y", F_TypeSize<2>, 5},
    {"part_type_scale", F_TypeScale, 3},
    {"part_type_life", F_TypeLife, 3},
    {"part_type_step", F_TypeSpawn<ParticleType_SetStep>, 3},
    {"part_type_death", F_TypeSpawn<ParticleType_SetDeath>, 3},
    {"part_type_speed", F_TypeRange<ParticleType_SetSpeed>, 5},
    {"part_type_direction", F_TypeRange<ParticleType_SetDirection>, 5},
    {"part_type_orientation", F_TypeOrientation, 6},
    {"part_type_gravity", F_TypeGravity, 3},
    {"part_type_color_mix", F_TypeColours<kColourMix, 2>, 3},
    {"part_type_color_rgb", F_TypeColours<kColourRGB, 6>, 7},
    {"part_type_color_hsv", F_TypeColours<kColourHSV, 6>, 7},
    {"part_type_color1", F_TypeColours<kColourOne, 1>, 2},
    {"part_type_color2", F_TypeColours<kColourTwo, 2>, 3},
    {"part_type_color3", F_TypeColours<kColourThree, 3>, 4},
    {"part_type_colour_mix", F_TypeColours<kColourMix, 2>, 3},
    {"part_type_colour_rgb", F_TypeColours<kColourRGB, 6>, 7},
    {"part_type_colour_hsv", F_TypeColours<kColourHSV, 6>, 7},
    {"part_type_colour1", F_TypeColours<kColourOne, 1>, 2},
    {"part_type_colour2", F_TypeColours<kColourTwo, 2>, 3},
    {"part_type_colour3", F_TypeColours<kColourThree, 3>, 4},
    {"part_type_alpha1", F_TypeAlpha1, 2},
    {"part_type_alpha2", F_TypeAlpha2, 3},
    {"part_type_alpha3", F_TypeAlpha3, 4},
    {"part_type_blend", F_TypeBlend, 2},
    {"particle_get_info", F_ParticleGetInfo, 1},
    {"part_system_create", F_SystemCreate, -1},
    {"part_system_destroy", F_SystemDestroy, 1},
    {"part_system_exists", F_SystemExists, 1},
    {"part_system_clear", F_SystemClear, 1},
    {"part_system_draw_order", F_SystemDrawOrder, 2},
    {"part_system_depth", F_SystemDepth, 2},
    {"part_system_color", F_SystemColour, 3},
    {"part_system_colour", F_SystemColour, 3},
    {"part_system_position", F_SystemPosition, 3},
    {"part_system_angle", F_SystemAngle, 2},
    {"part_system_automatic_update", F_SystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_SystemAutomaticDraw, 2},
    {"part_system_update", F_SystemUpdate, 1},
    {"part_system_drawit", F_SystemDrawIt, 1},
    {"part_system_create_layer", F_SystemCreateLayer, -1},
    {"part_system_get_layer", F_SystemGetLayer, 1},
    {"part_system_layer", F_SystemLayer, 2},
    {"part_system_global_space", F_SystemGlobalSpace, 2},
    {"part_particles_create", F_ParticlesCreate, 5},
    {"part_particles_create_color", F_ParticlesCreateColour, 6},
    {"part_particles_create_colour", F_ParticlesCreateColour, 6},
    {"part_particles_burst", F_ParticlesBurst, 4},
    {"part_particles_clear", F_ParticlesClear, 1},
    {"part_particles_count", F_ParticlesCount, 1},
    {"part_emitter_create", F_EmitterCreate, 1},
    {"part_emitter_destroy", F_EmitterDestroy, 2},
    {"part_emitter_destroy_all", F_EmitterDestroyAll, 1},
    {"part_emitter_enable", F_EmitterEnable, 3},
    {"part_emitter_exists", F_EmitterExists, 2},
    {"part_emitter_clear", F_EmitterClear, 2},
    {"part_emitter_region", F_EmitterRegion, 8},
    {"part_emitter_burst", F_EmitterBurst, 4},
    {"part_emitter_stream", F_EmitterStream, 4},
    {"part_emitter_delay", F_EmitterDelay, 5},
    {"part_emitter_interval", F_EmitterInterval, 5},
    {"part_emitter_relative", F_EmitterRelative, 3},
    {"effect_create_below", F_EffectBelow, 5},
    {"effect_create_above", F_EffectAbove, 5},
    {"effect_create_layer", F_EffectLayer, 6},
    {"effect_create_depth", F_EffectDepth, 6},
    {"effect_clear", F_EffectClear, 0},
};

}  // namespace

int32_t Particle_BuiltinCount() {
  return static_cast<int32_t>(sizeof kBuiltins / sizeof kBuiltins[0]);
}

void Particle_RegisterBuiltins() {
  for (const Registration& r : kBuiltins) Code_Function_Add(r.name, r.function, r.argc);
}
