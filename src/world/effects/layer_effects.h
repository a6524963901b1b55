#pragma once
// Layer effects in the world: FX objects made for effect names (an effect
// script's struct, constructed with a hidden instance as self, or a filter
// host over the filter's shader), the rooms' effect layers set up from
// their definitions or names, the frame's step of their FX objects, and the
// calls of their hosts' methods from the layer walk and at room start and
// end.
#include <cstdint>

struct CLayer;
struct CRoom;
class EffectInstance;
class FilterHost;
struct KKObjectBase;
struct RValue;

namespace LayerEffects {

// At run start: the hidden instance, then every room's effect layers.
// Nothing when already done.
void Init();
bool IsInitialised();
// Once per frame: latches each effect layer's enabled flag, steps each FX
// object of the room once, retires unused temporary surfaces.
void Step(CRoom* room);
// The update pass's step of the current room's layer effects.
void StepCurrentRoom();
// Calls the named method of every effect host of the room's effect layers
// (null room: the current one).
void CallOnLayers(const char* method, CRoom* room, bool visibleOnly);
// The layer walk's call of a layer's effect method, with the layer id.
void CallEffect(const RValue* effect, const char* method, int32_t layerId);
// Game end or restart: every room's effect layers lose their effects, the
// hidden instance goes, the pool is freed.
void Shutdown();

// The FX object of an effect name, or null when its script or shader is
// missing.
EffectInstance* CreateEffect(const char* name);
// The room's layer set up from its effect definition or its name.
void SetupLayer(CRoom* room, CLayer* layer);
KKObjectBase* HiddenInstance();

}  // namespace LayerEffects

// Registers fx_* and layer_*fx.
void Effects_RegisterBuiltins();
