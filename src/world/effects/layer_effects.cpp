// The rooms' effect layers: set up at run start, stepped once a frame,
// their hosts' methods called from the layer walk and at room start and
// end; and the FX objects the world makes for effect names.
#include "world/effects/layer_effects.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/internal_builtins.h"
#include "core/code/script.h"
#include "core/gc/collector.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "draw/sprites/sprite_table.h"
#include "effects/effects_manager.h"
#include "gfx/pipeline/shader.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

namespace {

struct State {
  CInstance* hidden = nullptr;
  bool initialised = false;
};

State& S() {
  static State state;
  return state;
}

FilterHost* HostOfSelf(CInstance* self) {
  KKObjectBase* o = AsObject(self);
  return o && o->objectKind == OBJECT_KIND_FILTERHOST ? static_cast<FilterHost*>(o) : nullptr;
}

int32_t FirstInt(int argc, RValue** args) {
  return argc > 0 ? Arg_GetInt32(args[0], 0) : -1;
}

RValue& FilterLayerBegin(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (FilterHost* h = HostOfSelf(self)) h->LayerBegin(FirstInt(argc, args));
  return result;
}

RValue& FilterLayerEnd(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (FilterHost* h = HostOfSelf(self)) h->LayerEnd(FirstInt(argc, args));
  return result;
}

// One value from a layer definition's stored parameter.
void DefinitionValue(const LayerEffectParam& p, int32_t k, RValue* out) {
  switch (p.type) {
    case kEffectValueFloat:
      RValue_AssignReal(out, static_cast<const float*>(p.values)[k]);
      break;
    case kEffectValueWord:
      Effect_AssignInt32(out, static_cast<const int32_t*>(p.values)[k]);
      break;
    case kEffectValueByte:
      RValue_AssignBool(out, static_cast<const uint8_t*>(p.values)[k] != 0);
      break;
    case kEffectValueText: {
      const char* text = static_cast<char* const*>(p.values)[k];
      Effect_AssignInt32(out, Sprite_Find(text ? text : ""));
      break;
    }
    default:
      RValue_AssignUndefined(out);
  }
}

void EffectInstance_SetParameterValue(EffectInstance* fx, const LayerEffectParam& p) {
  if (!p.name || p.count <= 0 || !p.values) return;
  RValue value;
  if (p.count == 1) {
    DefinitionValue(p, 0, &value);
  } else {
    RValue_NewArray(&value, p.count);
    for (int32_t k = 0; k < p.count; ++k) DefinitionValue(p, k, RValue_ArrayElement(&value, k));
  }
  Effect_SetMember(fx->host, p.name, &value);
}

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool NamedAsEffect(const CLayer* layer) {
  return StartsWith(layer->name, "effect_") || StartsWith(layer->name, "filter_");
}

std::string UnderscoreName(const CLayer* layer) {
  return std::string("_") + layer->name;
}

void AttachToLayer(CRoom* room, CLayer* layer, EffectInstance* fx) {
  RValue value;
  RValue_SetObject(&value, fx);
  layer->SetEffect(&value);
  room->AddEffectLayer(layer->id);
}

// The constructor of the effect script of that name: the method value of
// the global variable the game binds it to, else a method made for the
// script, with the script's static object as the prototype of what it makes.
bool ConstructorOf(const char* name, RValue* out) {
  const int32_t script = Script_FindByShortName(name);
  if (script < 0) return false;
  KKObjectBase* global = Object_GlobalObject();
  const RValue* bound = global ? Struct_FindMember(global, name, nullptr) : nullptr;
  if (bound && Value_GetMethod(bound)) {
    RValue_CopyAssign(out, bound);
    return true;
  }
  Method_CreateForFunction(out, &RValue_Undefined, script);
  CScriptRef* method = Value_GetMethod(out);
  if (!method) return false;
  method->flags |= OBJECT_FLAG_CONSTRUCTIBLE;
  method->staticObject = Script_GetStaticObject(script);
  if (method->staticObject) GC_WriteBarrier(method, method->staticObject);
  return true;
}

void DropHiddenInstance() {
  CInstance*& hidden = S().hidden;
  if (!hidden) return;
  ObjectContainer_Remove(AsObject(hidden));
  Instance_LetGoHidden(hidden);
  hidden = nullptr;
}

template <typename F>
void ForEachRoom(F&& f) {
  for (int32_t i = 0; i < Room_Count(); ++i)
    if (CRoom* room = Room_Get(i)) f(room);
}

}  // namespace

namespace LayerEffects {

EffectInstance* CreateEffect(const char* name) {
  if (!name) return nullptr;
  EffectInfo* info = EffectsManager::GetInfo(name);
  if (!info) return nullptr;
  KKObjectBase* host = nullptr;
  RValue hostValue;
  if (info->kind == kEffectKindEffect) {
    RValue constructor;
    if (!ConstructorOf(info->target.c_str(), &constructor)) return nullptr;
    InternalBuiltin_NewTQLObject(hostValue, S().hidden, nullptr, 1, &constructor);
    host = RValue_GetObject(&hostValue);
    if (!host) return nullptr;
  } else if (info->kind == kEffectKindFilter) {
    const int shader = Shader_FindByName(info->target.c_str());
    if (shader < 0) return nullptr;
    host = new FilterHost(Shader_Get(shader), info, FilterLayerBegin, FilterLayerEnd);
    RValue_SetObject(&hostValue, host);
  } else {
    return nullptr;
  }
  return EffectsManager::MakeEffect(host, info);
}

void SetupLayer(CRoom* room, CLayer* layer) {
  if (const LayerEffectInfo* def = layer->effectInfo) {
    EffectInstance* fx = CreateEffect(def->name);
    if (!fx) return;
    GCRootGuard root(fx);
    AttachToLayer(room, layer, fx);
    for (int32_t k = 0; k < def->paramCount; ++k) EffectInstance_SetParameterValue(fx, def->params[k]);
    Effect_SetInt32Member(fx->host, "tqAffectsSingleLayerOnly", def->singleLayer ? 1 : 0);
    return;
  }
  if (!NamedAsEffect(layer) || !(layer->effect.IsUndefined() || layer->effect.IsUnset())) return;
  EffectInstance* fx = CreateEffect(UnderscoreName(layer).c_str());
  if (!fx) return;
  GCRootGuard root(fx);
  AttachToLayer(room, layer, fx);
  Effect_SetInt32Member(fx->host, "tqAffectsSingleLayerOnly", 0);
}

void Init() {
  State& m = S();
  if (m.initialised) return;
  DropHiddenInstance();
  m.hidden = new CInstance(0, 0, 0, Object_InternalIndex(), false);
  ObjectContainer_Add(AsObject(m.hidden));
  ForEachRoom([](CRoom* room) {
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
      if (!layer->effectInfo && NamedAsEffect(layer)) EffectsManager::GetInfo(UnderscoreName(layer).c_str());
      SetupLayer(room, layer);
    }
  });
  m.initialised = true;
}

bool IsInitialised() {
  return S().initialised;
}

KKObjectBase* HiddenInstance() {
  return S().hidden ? AsObject(S().hidden) : nullptr;
}

void CallOnLayers(const char* method, CRoom* room, bool visibleOnly) {
  if (!room) room = Room_GetCurrent();
  if (!room) return;
  // A method may change the list; walk a copy.
  const std::vector<int32_t> ids = room->effectLayers;
  for (int32_t id : ids) {
    CLayer* layer = room->FindLayerByID(id);
    if (!layer || (visibleOnly && !layer->visible)) continue;
    if (KKObjectBase* host = EffectsManager::GetHostFromValue(&layer->effect))
      FilterHost_CallMethod(host, method, 0, nullptr);
  }
}

void CallEffect(const RValue* effect, const char* method, int32_t layerId) {
  KKObjectBase* host = EffectsManager::GetHostFromValue(effect);
  if (!host) return;
  RValue id;
  Effect_AssignInt32(&id, layerId);
  FilterHost_CallMethod(host, method, 1, &id);
}

void Step(CRoom* room) {
  if (room) {
    const int32_t frame = EffectsManager::FrameCounter();
    const std::vector<int32_t> ids = room->effectLayers;
    for (int32_t id : ids) {
      CLayer* layer = room->FindLayerByID(id);
      if (!layer) continue;
      layer->effectEnabled = layer->effectRequested;
      if (!layer->visible || !layer->effectEnabled) continue;
      EffectInstance* fx = EffectsManager::EffectOf(&layer->effect);
      if (!fx || fx->lastSteppedFrame == frame || !fx->host) continue;
      fx->lastSteppedFrame = frame;
      FilterHost_CallMethod(fx->host, "step", 0, nullptr);
    }
  }
  EffectsManager::EndFrame();
}

void StepCurrentRoom() {
  Step(Room_GetCurrent());
}

void Shutdown() {
  State& m = S();
  ForEachRoom([](CRoom* room) {
    for (int32_t id : room->effectLayers) {
      if (CLayer* layer = room->FindLayerByID(id)) {
        RValue undefined(RValue::EmptyKind{VALUE_UNDEFINED});
        layer->SetEffect(&undefined);
      }
    }
    room->ClearEffectLayers();
  });
  DropHiddenInstance();
  EffectsManager::FreeTempSurfaces();
  m.initialised = false;
}

}  // namespace LayerEffects
