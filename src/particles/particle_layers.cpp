// Systems on the layers of the current room: creation on a layer, depth and
// layer changes, and the two ends of a room.
#include "particles/particle_layers.h"

#include <string>
#include <vector>

#include "particles/particle.h"
#include "particles/particle_system.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

namespace {

// One name per system slot, filled at room end for persistent systems that
// sat on a named layer and emptied by the next room start.
std::vector<std::string>& RememberedNames() {
  static std::vector<std::string> names;
  return names;
}

void GrowNames() {
  std::vector<std::string>& names = RememberedNames();
  const auto length = static_cast<size_t>(ParticleSystem_TableLength());
  if (names.size() < length) names.resize(length);
}

// The element goes back to the pool when no room took it.
void Settle(CParticleSystem* system, CLayerParticleElement* element, int32_t id) {
  system->elementId = id;
  if (id < 0) Layer_ReleaseElement(element);
}

}  // namespace

CLayerParticleElement* ParticleLayer_NewElement(int32_t index) {
  CLayerParticleElement* element = Layer_AllocParticleSystemElement();
  element->systemIndex = index;
  return element;
}

CLayerParticleElement* ParticleLayer_Find(const CParticleSystem* system, CLayer** layer) {
  if (layer) *layer = nullptr;
  CRoom* room = Room_GetCurrent();
  if (!room || system->elementId == -1) return nullptr;
  CLayer* holder = nullptr;
  CLayerElement* e = room->FindLayerElement(system->elementId, &holder);
  if (!e || e->kind != kElementParticleSystem) return nullptr;
  if (layer) *layer = holder;
  return static_cast<CLayerParticleElement*>(e);
}

void ParticleLayer_Remove(CParticleSystem* system) {
  CRoom* room = Room_GetCurrent();
  if (room && ParticleLayer_Find(system, nullptr)) room->RemoveLayerElement(system->elementId, true, false);
  system->elementId = -1;
}

void ParticleLayer_PlaceAtDepth(CParticleSystem* system, int32_t index, int32_t depth) {
  CRoom* room = Room_GetCurrent();
  CLayerParticleElement* element = ParticleLayer_NewElement(index);
  Settle(system, element, room ? room->AddLayerElementAtDepth(depth, element, true, true) : -1);
}

void ParticleLayer_ForgetNames() {
  RememberedNames() = {};
}

int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent) {
  if (!Room_UsesLayers()) return -1;
  CRoom* current = Room_GetCurrent();
  CLayerParticleElement* element = Layer_AllocParticleSystemElement();
  int32_t id = -1;
  if (layerId == -1) {
    if (current) id = current->AddLayerElementAtDepth(0, element, true, true);
  } else if (CRoom* target = Layer_GetTargetRoom()) {
    CLayer* layer = target->FindLayerByID(layerId);
    if (layer && target == current)
      id = current->AddLayerElement(layer, element, true);
    else if (layer && current)
      id = current->AddLayerElementAtDepth(0, element, true, true);
  }
  if (id < 0) {
    Layer_ReleaseElement(element);
    return -1;
  }
  return ParticleSystem_Create(layerId, persistent, element);
}

void ParticleSystem_ApplyDepth(int32_t index) {
  CParticleSystem* s = ParticleSystem_Get(index);
  if (!s || !Room_UsesLayers()) return;
  ParticleLayer_Remove(s);
  ParticleLayer_PlaceAtDepth(s, index, Particle_Truncate(s->depth));
}

void ParticleSystem_SetLayer(int32_t index, int32_t layerId) {
  CParticleSystem* s = ParticleSystem_Get(index);
  if (!s || !Room_UsesLayers()) return;
  ParticleLayer_Remove(s);
  CRoom* current = Room_GetCurrent();
  CRoom* target = Layer_GetTargetRoom();
  CLayer* layer = target ? target->FindLayerByID(layerId) : nullptr;
  CLayerParticleElement* element = ParticleLayer_NewElement(index);
  if (!layer || !current) return Settle(s, element, -1);
  if (target == current) {
    Settle(s, element, current->AddLayerElement(layer, element, true));
    s->depth = static_cast<float>(layer->depth);
    if (s->elementId != -1) return;
    element = ParticleLayer_NewElement(index);
  }
  Settle(s, element, current->AddLayerElementAtDepth(Particle_Truncate(s->depth), element, true, true));
}

int32_t ParticleSystem_GetLayer(int32_t index) {
  const CParticleSystem* s = ParticleSystem_Get(index);
  CLayer* layer = nullptr;
  if (s) ParticleLayer_Find(s, &layer);
  return layer ? layer->id : -1;
}

// Persistent systems leave the room without an element, remembering the
// name of a named layer they sat on; the others end with the room. An
// element of a room layer stays with the room (it makes a new system when
// the room is entered again).
void ParticleSystem_RoomEnd() {
  if (!Room_UsesLayers()) return;
  GrowNames();
  std::vector<std::string>& names = RememberedNames();
  for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
    CParticleSystem* s = ParticleSystem_Get(i);
    if (!s) continue;
    CLayer* layer = nullptr;
    CLayerParticleElement* element = ParticleLayer_Find(s, &layer);
    if (!s->destroyAtRoomEnd) {
      std::string name = layer && layer->name && !layer->automatic ? layer->name : "";
      ParticleLayer_Remove(s);
      names[static_cast<size_t>(i)] = std::move(name);
      continue;
    }
    if (layer && !layer->automatic && element) {
      element->systemIndex = -1;
      s->elementId = -1;
    }
    ParticleSystem_Destroy(i);
    names[static_cast<size_t>(i)].clear();
  }
}

void ParticleSystem_RoomStart() {
  if (!Room_UsesLayers()) return;
  GrowNames();
  const std::vector<std::string> names = std::move(RememberedNames());
  ParticleLayer_ForgetNames();
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) {
    CParticleSystem* s = ParticleSystem_Get(i);
    if (!s || s->elementId != -1) continue;
    const std::string& name = names[static_cast<size_t>(i)];
    if (!name.empty()) {
      CLayer* layer = room->FindLayerByName(name.c_str());
      if (!layer) layer = room->CreateLayer(Particle_Truncate(s->depth), name.c_str());
      CLayerParticleElement* element = ParticleLayer_NewElement(i);
      Settle(s, element, layer ? room->AddLayerElement(layer, element, true) : -1);
    }
    if (s->elementId == -1) ParticleLayer_PlaceAtDepth(s, i, Particle_Truncate(s->depth));
  }
}
