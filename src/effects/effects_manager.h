#pragma once
// Layer effects: the FX objects scripts hold (`EffectInstance`, kind 22),
// the hosts they point at (the runner's own `FilterHost`, kind 21, for a
// filter shader; the struct an effect script constructs for an effect), and
// the `EffectsManager` that makes them, sets up the rooms' effect layers,
// steps them once a frame and lends temporary surfaces to the filters.
//
// Ownership: an FX object keeps its host alive (its mark covers the host); a
// layer keeps its FX object alive through its GC proxy; infos live in the
// info store.
#include <cstdint>
#include <vector>

#include "core/objects/object_base.h"
#include "effects/effect_info.h"
#include "gfx/matrix.h"

struct CLayer;
struct CRoom;
struct ShaderAsset;

constexpr int32_t OBJECT_KIND_FILTERHOST = 21;
constexpr int32_t OBJECT_KIND_EFFECTINSTANCE = 22;

class FilterHost : public KKObjectBase {
 public:
  FilterHost(ShaderAsset* shader, EffectInfo* info);
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  ShaderAsset* shader;
  EffectInfo* info;
  int32_t tempSurface = -1;
  int64_t startTime = -1;
  int64_t elapsedTime = 0;
  // tq_vTime, tq_pTime, tq_pSurfaceDimensions, tq_pSurfaceTexelSize,
  // tq_pCamOffset, tq_pPreMultiplyAlpha; -1 when the shader lacks one.
  int32_t builtinHandles[6];
  // Per parameter: its uniform (a sampler's register), and a sampler's
  // "Dimensions" and "TexelSize" uniforms.
  std::vector<int32_t> paramHandles, dimensionHandles, texelSizeHandles;
  Matrix44 savedWorld, savedView, savedProjection;
};

class EffectInstance : public KKObjectBase {
 public:
  EffectInstance(KKObjectBase* host, EffectInfo* info, int32_t id);
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;
  void ClearWeakRefs() override;

  KKObjectBase* host;
  EffectInfo* info;
  int32_t id;
  int32_t lastSteppedFrame = -1;
};

// A pooled temporary surface.
struct TempSurface {
  int32_t width, height;
  int32_t surface;
  int32_t lastUsedFrame;
  bool inUse;
};

namespace EffectsManager {

// At run start: the hidden instance, then every room's effect layers.
// Nothing when already done.
void Init();
bool IsInitialised();
// Once per frame: latches each effect layer's enabled flag, steps each FX
// object of the room once, retires unused temporary surfaces.
void Step(CRoom* room);
// Calls the named method of every effect host of the room's effect layers
// (null room: the current one).
void CallOnLayers(const char* method, CRoom* room, bool visibleOnly);
// Game end or restart: every room's effect layers lose their effects, the
// hidden instance goes, the pool is freed.
void Shutdown();

// The FX object of an effect name, or null when its script or shader is
// missing.
EffectInstance* CreateEffect(const char* name);
// The stored info, else one from the "<name>_info" global, else a default
// one; never null. A global whose text does not parse raises
// "JSON parse error".
EffectInfo* GetInfo(const char* name);
KKObjectBase* GetHostFromValue(const RValue* value);
bool IsEffectValue(const RValue* value);
EffectInstance* EffectOf(const RValue* value);

// The room's layer set up from its effect definition or its name.
void SetupLayer(CRoom* room, CLayer* layer);

int32_t GetTempSurface(int32_t width, int32_t height);
void ReleaseTempSurface(int32_t surface);
const std::vector<TempSurface>& TempSurfaces();
int32_t FrameCounter();

KKObjectBase* HiddenInstance();

}  // namespace EffectsManager

// Calls the host's member of that name when it holds a method, with the
// host as self.
void FilterHost_CallMethod(KKObjectBase* host, const char* method, int32_t argc, RValue* args);
// The member of that name, or null (found tells whether it exists).
RValue* Struct_FindMember(KKObjectBase* object, const char* name, bool* found);
// out (released first) becomes the 32-bit integer value.
void Effect_AssignInt32(RValue* out, int32_t value);
// Writes a host member by name.
void Effect_SetMember(KKObjectBase* host, const char* name, const RValue* value);
// The parameter defaults as host members.
void EffectInstance_SetDefaults(EffectInstance* fx);

// The native "layer_begin" and "layer_end" of a filter host.
void FilterHost_LayerBegin(FilterHost* host, int32_t layerId);
void FilterHost_LayerEnd(FilterHost* host, int32_t layerId);

// Registers fx_* and layer_*fx.
void Effects_RegisterBuiltins();
// Connects the room renderer, the layers and the frame to the manager.
void Effects_InstallHooks();
