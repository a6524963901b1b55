// The effects manager: FX objects and their hosts, info lookup, the set-up
// of the rooms' effect layers, the per-frame step and the temporary-surface
// pool.
#include "effects/effects_manager.h"

#include <climits>
#include <cstring>

#include "core/objects/array.h"
#include "core/code/builtin_args.h"
#include "core/gc/collector.h"
#include "core/errors/console.h"
#include "core/values/counted_string.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/code/internal_builtins.h"
#include "core/gc/keep_alive.h"
#include "core/objects/method_value.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "draw/sprite_table.h"
#include "draw/surface.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "world/variables/global_variables.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

namespace {

struct ManagerState {
  CInstance* hidden = nullptr;
  bool initialised = false;
  int32_t frame = 0;
  int32_t fxCounter = 0;
  std::vector<TempSurface> pool;
};

ManagerState& M() {
  static ManagerState state;
  return state;
}

constexpr const char* kBuiltinUniforms[6] = {"tq_vTime",
                                             "tq_pTime",
                                             "tq_pSurfaceDimensions",
                                             "tq_pSurfaceTexelSize",
                                             "tq_pCamOffset",
                                             "tq_pPreMultiplyAlpha"};

FilterHost* HostOfSelf(CInstance* self) {
  KKObjectBase* o = AsObject(self);
  return o && o->objectKind == OBJECT_KIND_FILTERHOST ? static_cast<FilterHost*>(o) : nullptr;
}

int32_t FirstInt(int argc, RValue** args) {
  return argc > 0 ? Arg_GetInt32(args[0], 0) : -1;
}

RValue& FilterStep(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  if (FilterHost* h = HostOfSelf(self)) {
    const int64_t now = Timing_Time();
    if (h->startTime < 0) h->startTime = now;
    h->elapsedTime = now - h->startTime;
  }
  return result;
}

RValue& FilterCleanup(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  if (FilterHost* h = HostOfSelf(self)) h->tempSurface = -1;
  return result;
}

RValue& FilterRoomStart(CInstance*, CInstance*, RValue& result, int, RValue**) {
  return result;
}

RValue& FilterRoomEnd(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  if (FilterHost* h = HostOfSelf(self)) {
    if (h->tempSurface != -1) GR_Surface_Free(h->tempSurface, false);
    h->tempSurface = -1;
  }
  return result;
}

RValue& FilterLayerBegin(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (FilterHost* h = HostOfSelf(self)) FilterHost_LayerBegin(h, FirstInt(argc, args));
  return result;
}

RValue& FilterLayerEnd(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (FilterHost* h = HostOfSelf(self)) FilterHost_LayerEnd(h, FirstInt(argc, args));
  return result;
}

// The "@@Dispose@@" of an effect script's struct: its own "cleanup".
RValue& EffectDispose(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  if (self) FilterHost_CallMethod(AsObject(self), "cleanup", 0, nullptr);
  return result;
}

void SetMethodMember(KKObjectBase* object, const char* name, TQL_CompiledFunction function) {
  RValue method;
  Method_Create(&method, function, nullptr);
  Effect_SetMember(object, name, &method);
}

void SetInt32Member(KKObjectBase* host, const char* name, int32_t value) {
  RValue v;
  Effect_AssignInt32(&v, value);
  Effect_SetMember(host, name, &v);
}

// A parameter value as a host member holds it.
void ValueOf(const EffectParam& p, const EffectValue& value, RValue* out) {
  switch (p.type) {
    case kEffectParamFloat:
      RValue_AssignReal(out, value.number);
      break;
    case kEffectParamBool:
      RValue_AssignReal(out, value.number != 0 ? 1 : 0);
      break;
    case kEffectParamInt:
      Effect_AssignInt32(out, static_cast<int32_t>(value.number));
      break;
    case kEffectParamSampler:
      Effect_AssignInt32(out, Sprite_Find(value.text.c_str()));
      break;
    default:
      RValue_AssignUndefined(out);
  }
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
  CInstance*& hidden = M().hidden;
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

// ---- Hosts and FX objects ----------------------------------------------------

FilterHost::FilterHost(ShaderAsset* shaderAsset, EffectInfo* effectInfo)
    : KKObjectBase(0, VALUE_UNSET), shader(shaderAsset), info(effectInfo) {
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_FILTERHOST;
  // No shared prototype object is kept: one cached across a game restart
  // would outlive the keep-alive container that holds it.
  SetupPrototype(nullptr, "FilterHost", "FilterHostPrototype", nullptr, 0);
  SetPrototype(StructPrototype_Get());
  GCRootGuard root(this);
  SetMethodMember(this, "cleanup", FilterCleanup);
  SetMethodMember(this, "step", FilterStep);
  SetMethodMember(this, "layer_begin", FilterLayerBegin);
  SetMethodMember(this, "layer_end", FilterLayerEnd);
  SetMethodMember(this, "room_start", FilterRoomStart);
  SetMethodMember(this, "room_end", FilterRoomEnd);
  SetMethodMember(this, "@@Dispose@@", FilterCleanup);
  for (int i = 0; i < 6; ++i) builtinHandles[i] = Shader_FindUniform(shader, kBuiltinUniforms[i]);
  for (const EffectParam& p : info->params) {
    if (p.type == kEffectParamSampler) {
      paramHandles.push_back(Shader_GetSamplerIndex(shader, p.name.c_str()));
      dimensionHandles.push_back(Shader_FindUniform(shader, (p.name + "Dimensions").c_str()));
      texelSizeHandles.push_back(Shader_FindUniform(shader, (p.name + "TexelSize").c_str()));
    } else {
      paramHandles.push_back(Shader_FindUniform(shader, p.name.c_str()));
      dimensionHandles.push_back(-1);
      texelSizeHandles.push_back(-1);
    }
  }
  savedWorld = savedView = savedProjection = Matrix44::Identity();
}

void FilterHost::Free() {
  KKObjectBase::Free();
  delete this;
}

void FilterHost::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  delete this;
}

EffectInstance::EffectInstance(KKObjectBase* hostObject, EffectInfo* effectInfo, int32_t fxId)
    : KKObjectBase(0, VALUE_UNSET), host(hostObject), info(effectInfo), id(fxId) {
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_EFFECTINSTANCE;
  className = "EffectInstance";
  if (host) GC_WriteBarrier(this, host);
}

bool EffectInstance::Mark(uint32_t* bitmap, int32_t bitCount) {
  const bool newly = KKObjectBase::Mark(bitmap, bitCount);
  if (host) host->Mark(bitmap, bitCount);
  return newly;
}

void EffectInstance::Free() {
  ClearWeakRefs();
  KKObjectBase::Free();
  delete this;
}

void EffectInstance::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  delete this;
}

void EffectInstance::ClearWeakRefs() {
  host = nullptr;
  KKObjectBase::ClearWeakRefs();
}

// ---- Members -----------------------------------------------------------------

RValue* Struct_FindMember(KKObjectBase* object, const char* name, bool* found) {
  const int32_t id = object && name ? Code_Variable_FindSlot(name) : -1;
  RValue* slot = id >= 0 ? KKObjectBase_FindVarRef(object, id) : nullptr;
  if (slot && slot->IsUnset()) slot = nullptr;
  if (found) *found = slot != nullptr;
  return slot;
}

void Effect_AssignInt32(RValue* out, int32_t value) {
  RValue_Release(out);
  out->i64 = 0;
  out->i32 = value;
  out->flags = 0;
  out->kind = VALUE_INT32;
}

void Effect_SetMember(KKObjectBase* host, const char* name, const RValue* value) {
  if (!host || !name) return;
  KKObjectBase_SetVariable(host, Code_Variable_FindAllocSlot(name), kNoArrayIndex, value);
}

void FilterHost_CallMethod(KKObjectBase* host, const char* method, int32_t argc, RValue* args) {
  RValue* member = Struct_FindMember(host, method, nullptr);
  CScriptRef* m = member ? Value_GetMethod(member) : nullptr;
  if (!m) return;
  GCRootGuard root(host);
  RValue result;
  Method_CallValues(AsInstance(host), AsInstance(host), &result, m, argc, args);
}

void EffectInstance_SetDefaults(EffectInstance* fx) {
  for (const EffectParam& p : fx->info->params) {
    const int32_t n = static_cast<int32_t>(p.defaults.size());
    if (p.name.empty() || n == 0) continue;
    RValue value;
    if (n < 2) {
      ValueOf(p, p.defaults[0], &value);
    } else {
      RValue_NewArray(&value, n);
      for (int32_t k = 0; k < n; ++k) ValueOf(p, p.defaults[k], RValue_ArrayElement(&value, k));
    }
    Effect_SetMember(fx->host, p.name.c_str(), &value);
  }
}

// ---- The manager -------------------------------------------------------------

namespace EffectsManager {

KKObjectBase* HiddenInstance() {
  return M().hidden ? AsObject(M().hidden) : nullptr;
}

bool IsInitialised() {
  return M().initialised;
}

int32_t FrameCounter() {
  return M().frame;
}

const std::vector<TempSurface>& TempSurfaces() {
  return M().pool;
}

EffectInfo* GetInfo(const char* name) {
  if (EffectInfo* info = EffectStore_Find(name)) return info;
  const std::string globalName = std::string(name) + "_info";
  const int32_t id = Code_Variable_FindSlot(globalName.c_str());
  KKObjectBase* global = Object_GlobalObject();
  RValue* text = id >= 0 && global ? KKObjectBase_FindVarRef(global, id) : nullptr;
  auto* info = new EffectInfo();
  if (text && !text->IsUnset()) {
    char* json = RValue_ToText(text);
    OutputConsole->Output("Info string found for filter/effect \"%s\":\n%s\n", name, json);
    const bool parsed = EffectInfo_ParseJSON(json, info);
    String_Free(json);
    if (!parsed) {
      delete info;
      Error_Report("JSON parse error");
      return nullptr;
    }
  } else {
    EffectInfo_MakeDefault(name, info);
  }
  EffectStore_Put(name, info);
  return info;
}

EffectInstance* CreateEffect(const char* name) {
  if (!name) return nullptr;
  EffectInfo* info = GetInfo(name);
  if (!info) return nullptr;
  KKObjectBase* host = nullptr;
  RValue hostValue;
  if (info->kind == kEffectKindEffect) {
    RValue constructor;
    if (!ConstructorOf(info->target.c_str(), &constructor)) return nullptr;
    InternalBuiltin_NewTQLObject(hostValue, M().hidden, nullptr, 1, &constructor);
    host = RValue_GetObject(&hostValue);
    if (!host) return nullptr;
  } else if (info->kind == kEffectKindFilter) {
    const int shader = Shader_FindByName(info->target.c_str());
    if (shader < 0) return nullptr;
    host = new FilterHost(Shader_Get(shader), info);
    RValue_SetObject(&hostValue, host);
  } else {
    return nullptr;
  }
  // Nothing holds the host until the FX object does.
  GCRootGuard hostRoot(host);
  if (info->kind == kEffectKindEffect) SetMethodMember(host, "@@Dispose@@", EffectDispose);
  const int32_t id = M().fxCounter;
  M().fxCounter = id == INT_MAX ? 0 : id + 1;
  auto* fx = new EffectInstance(host, info, id);
  GCRootGuard root(fx);
  EffectInstance_SetDefaults(fx);
  SetInt32Member(host, "tqAffectsSingleLayerOnly", 0);
  return fx;
}

EffectInstance* EffectOf(const RValue* value) {
  return RValue_IsObjectOfKind(value, OBJECT_KIND_EFFECTINSTANCE) ? static_cast<EffectInstance*>(value->obj)
                                                                  : nullptr;
}

bool IsEffectValue(const RValue* value) {
  return EffectOf(value) != nullptr;
}

KKObjectBase* GetHostFromValue(const RValue* value) {
  EffectInstance* fx = EffectOf(value);
  return fx ? fx->host : nullptr;
}

void SetupLayer(CRoom* room, CLayer* layer) {
  if (const LayerEffectInfo* def = layer->effectInfo) {
    EffectInstance* fx = CreateEffect(def->name);
    if (!fx) return;
    GCRootGuard root(fx);
    AttachToLayer(room, layer, fx);
    for (int32_t k = 0; k < def->paramCount; ++k) EffectInstance_SetParameterValue(fx, def->params[k]);
    SetInt32Member(fx->host, "tqAffectsSingleLayerOnly", def->singleLayer ? 1 : 0);
    return;
  }
  if (!NamedAsEffect(layer) || !(layer->effect.IsUndefined() || layer->effect.IsUnset())) return;
  EffectInstance* fx = CreateEffect(UnderscoreName(layer).c_str());
  if (!fx) return;
  GCRootGuard root(fx);
  AttachToLayer(room, layer, fx);
  SetInt32Member(fx->host, "tqAffectsSingleLayerOnly", 0);
}

void Init() {
  ManagerState& m = M();
  if (m.initialised) return;
  DropHiddenInstance();
  m.hidden = new CInstance(0, 0, 0, Object_Count(), false);
  ObjectContainer_Add(AsObject(m.hidden));
  ForEachRoom([](CRoom* room) {
    for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
      if (!layer->effectInfo && NamedAsEffect(layer)) GetInfo(UnderscoreName(layer).c_str());
      SetupLayer(room, layer);
    }
  });
  m.initialised = true;
}

void CallOnLayers(const char* method, CRoom* room, bool visibleOnly) {
  if (!room) room = Room_GetCurrent();
  if (!room) return;
  // A method may change the list; walk a copy.
  const std::vector<int32_t> ids = room->effectLayers;
  for (int32_t id : ids) {
    CLayer* layer = room->FindLayerByID(id);
    if (!layer || (visibleOnly && !layer->visible)) continue;
    if (KKObjectBase* host = GetHostFromValue(&layer->effect))
      FilterHost_CallMethod(host, method, 0, nullptr);
  }
}

void Step(CRoom* room) {
  ManagerState& m = M();
  if (room) {
    const std::vector<int32_t> ids = room->effectLayers;
    for (int32_t id : ids) {
      CLayer* layer = room->FindLayerByID(id);
      if (!layer) continue;
      layer->effectEnabled = layer->effectRequested;
      if (!layer->visible || !layer->effectEnabled) continue;
      EffectInstance* fx = EffectOf(&layer->effect);
      if (!fx || fx->lastSteppedFrame == m.frame || !fx->host) continue;
      fx->lastSteppedFrame = m.frame;
      FilterHost_CallMethod(fx->host, "step", 0, nullptr);
    }
  }
  for (size_t i = 0; i < m.pool.size();) {
    TempSurface& t = m.pool[i];
    if ((t.inUse || m.frame - t.lastUsedFrame <= 1) && GR_Surface_Exists(t.surface)) {
      ++i;
      continue;
    }
    if (GR_Surface_Exists(t.surface)) GR_Surface_Free(t.surface, false);
    t = m.pool.back();
    m.pool.pop_back();
  }
  ++m.frame;
}

int32_t GetTempSurface(int32_t width, int32_t height) {
  for (TempSurface& t : M().pool) {
    if (!t.inUse && t.width == width && t.height == height && GR_Surface_Exists(t.surface)) {
      t.inUse = true;
      return t.surface;
    }
  }
  const int32_t surface = GR_Surface_Create(width, height, -1, kSurfaceRGBA8);
  if (surface < 0) return -1;
  M().pool.push_back(TempSurface{width, height, surface, -1, true});
  return surface;
}

void ReleaseTempSurface(int32_t surface) {
  for (TempSurface& t : M().pool) {
    if (t.surface == surface && t.inUse) {
      t.inUse = false;
      t.lastUsedFrame = M().frame;
    }
  }
}

void Shutdown() {
  ManagerState& m = M();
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
  for (const TempSurface& t : m.pool)
    if (GR_Surface_Exists(t.surface)) GR_Surface_Free(t.surface, false);
  m.pool.clear();
  m.initialised = false;
}

}  // namespace EffectsManager
