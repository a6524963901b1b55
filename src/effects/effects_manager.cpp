// The effects manager: FX objects and their hosts, info lookup and the
// temporary-surface pool.
#include "effects/effects_manager.h"

#include <climits>
#include <cstring>

#include "core/code/builtin_args.h"
#include "core/code/internal_builtins.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/time/timing.h"
#include "core/values/counted_string.h"
#include "draw/graphics/surface.h"
#include "draw/sprites/sprite_table.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/shader.h"

namespace {

struct ManagerState {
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

}  // namespace

// ---- Hosts and FX objects ----------------------------------------------------

FilterHost::FilterHost(ShaderAsset* shaderAsset, EffectInfo* effectInfo, TQL_CompiledFunction layerBegin,
                       TQL_CompiledFunction layerEnd)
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
  SetMethodMember(this, "layer_begin", layerBegin);
  SetMethodMember(this, "layer_end", layerEnd);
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

void Effect_SetInt32Member(KKObjectBase* host, const char* name, int32_t value) {
  RValue v;
  Effect_AssignInt32(&v, value);
  Effect_SetMember(host, name, &v);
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

EffectInstance* MakeEffect(KKObjectBase* host, EffectInfo* info) {
  // Nothing holds the host until the FX object does.
  GCRootGuard hostRoot(host);
  if (info->kind == kEffectKindEffect) SetMethodMember(host, "@@Dispose@@", EffectDispose);
  const int32_t id = M().fxCounter;
  M().fxCounter = id == INT_MAX ? 0 : id + 1;
  auto* fx = new EffectInstance(host, info, id);
  GCRootGuard root(fx);
  EffectInstance_SetDefaults(fx);
  Effect_SetInt32Member(host, "tqAffectsSingleLayerOnly", 0);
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

void EndFrame() {
  ManagerState& m = M();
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

void FreeTempSurfaces() {
  ManagerState& m = M();
  for (const TempSurface& t : m.pool)
    if (GR_Surface_Exists(t.surface)) GR_Surface_Free(t.surface, false);
  m.pool.clear();
}

}  // namespace EffectsManager
