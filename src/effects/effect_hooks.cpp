// Where the layers, the room renderer and the update pass reach the layer
// effects.
#include "effects/effects_manager.h"
#include "world/events/event_stages.h"
#include "world/rooms/layer.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"

namespace {

void CallEffect(const RValue* effect, const char* method, int32_t layerId) {
  KKObjectBase* host = EffectsManager::GetHostFromValue(effect);
  if (!host) return;
  RValue id;
  Effect_AssignInt32(&id, layerId);
  FilterHost_CallMethod(host, method, 1, &id);
}

void StepCurrentRoom() {
  EffectsManager::Step(Room_GetCurrent());
}

}  // namespace

void Effects_InstallHooks() {
  Layer_Hooks().holdsEffect = EffectsManager::IsEffectValue;
  RoomDraw_Hooks().callEffect = CallEffect;
  Dispatch_Hooks().effectsStep = StepCurrentRoom;
}
