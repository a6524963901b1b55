#pragma once
// Layer effects: the FX objects scripts hold (`EffectInstance`, kind 22),
// the hosts they point at (the runner's own `FilterHost`, kind 21, for a
// filter shader; the struct an effect script constructs for an effect), and
// the `EffectsManager` that makes FX objects over their hosts, finds their
// infos and lends temporary surfaces to the filters. The world makes the
// hosts, puts FX objects on its rooms' layers and runs their methods
// (src/world/effects/).
//
// Ownership: an FX object keeps its host alive (its mark covers the host); a
// layer keeps its FX object alive through its GC proxy; infos live in the
// info store.
#include <cstdint>
#include <vector>

#include "core/code/script_interface.h"
#include "core/objects/object_base.h"
#include "effects/effect_info.h"
#include "gfx/pipeline/matrix.h"

struct ShaderAsset;

constexpr int32_t OBJECT_KIND_FILTERHOST = 21;
constexpr int32_t OBJECT_KIND_EFFECTINSTANCE = 22;

class FilterHost : public KKObjectBase {
 public:
  // Its members are the natives of a filter; "layer_begin" and "layer_end"
  // (which draw the layer through the shader) are the maker's.
  FilterHost(ShaderAsset* shader, EffectInfo* info, TQL_CompiledFunction layerBegin,
             TQL_CompiledFunction layerEnd);
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;
  // "layer_begin" and "layer_end" themselves (drawn by the room renderer's side).
  void LayerBegin(int32_t layerId);
  void LayerEnd(int32_t layerId);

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

// A new FX object over the host (the host's parameter defaults, and
// tqAffectsSingleLayerOnly 0, as its members; an effect's host disposes
// through its own "cleanup"); ids count up from 0 and wrap.
EffectInstance* MakeEffect(KKObjectBase* host, EffectInfo* info);
// The stored info, else one from the "<name>_info" global, else a default
// one; never null. A global whose text does not parse raises
// "JSON parse error".
EffectInfo* GetInfo(const char* name);
KKObjectBase* GetHostFromValue(const RValue* value);
bool IsEffectValue(const RValue* value);
EffectInstance* EffectOf(const RValue* value);

int32_t GetTempSurface(int32_t width, int32_t height);
void ReleaseTempSurface(int32_t surface);
const std::vector<TempSurface>& TempSurfaces();
// The frame the FX objects are stepped in.
int32_t FrameCounter();
// The frame's end: temporary surfaces unused for more than a frame go and
// the frame counter moves on.
void EndFrame();
// Every pooled surface goes (game end or restart).
void FreeTempSurfaces();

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
void Effect_SetInt32Member(KKObjectBase* host, const char* name, int32_t value);
// The parameter defaults as host members.
void EffectInstance_SetDefaults(EffectInstance* fx);
