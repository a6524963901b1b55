// Systems on the layers of the current room: creation on a layer, depth and
// layer changes, their drawing and step, and the two ends of a room.
#include "world/particles/particle_layers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/pipeline/matrix.h"
#include "gfx/pipeline/transform.h"
#include "particles/particles.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

// Systems waiting for their new depth, each at most once.
std::vector<int32_t>& PendingDepths() {
  static std::vector<int32_t> list = [] {
    std::vector<int32_t> v;
    v.reserve(32);
    return v;
  }();
  return list;
}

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

// A new element from the pool carrying the index.
CLayerParticleElement* ParticleLayer_NewElement(int32_t index) {
  CLayerParticleElement* element = Layer_AllocParticleSystemElement();
  element->systemIndex = index;
  return element;
}

// The system's element and its layer in the current room; null when it has
// none there.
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

// Takes the element out of the current room (a dynamic layer left empty
// goes with it); the system keeps no element.
void ParticleLayer_Remove(CParticleSystem* system) {
  CRoom* room = Room_GetCurrent();
  if (room && ParticleLayer_Find(system, nullptr)) room->RemoveLayerElement(system->elementId, true, false);
  system->elementId = -1;
}

// A new element carrying the index, on the first dynamic layer of that
// depth in the current room (made when missing); the system takes its id.
void ParticleLayer_PlaceAtDepth(CParticleSystem* system, int32_t index, int32_t depth) {
  CRoom* room = Room_GetCurrent();
  CLayerParticleElement* element = ParticleLayer_NewElement(index);
  Settle(system, element, room ? room->AddLayerElementAtDepth(depth, element, true, true) : -1);
}

// Forgets the remembered layer names (engine start and end).
void ParticleLayer_ForgetNames() {
  RememberedNames() = {};
}

}  // namespace

int32_t ParticleSystem_Create(int32_t layerId, bool persistent, CLayerParticleElement* element) {
  const int32_t index = ParticleSystem_Make();
  CParticleSystem* s = ParticleSystem_Get(index);
  if (Room_UsesLayers()) {
    if (element) {
      element->systemIndex = index;
      s->elementId = element->id;
      if (layerId != -1 && element->layer) s->depth = static_cast<float>(element->layer->depth);
    }
    s->destroyAtRoomEnd = !persistent;
  }
  return index;
}

int32_t ParticleSystemAsset_Instantiate(const CParticleSystemAsset* asset, int32_t layerId, bool persistent,
                                        CLayerParticleElement* element) {
  const int32_t ps = element ? ParticleSystem_Create(-1, persistent, element)
                             : ParticleSystem_CreateOnLayer(layerId, persistent);
  CParticleSystemAsset::Fill(asset, ps);
  return ps;
}

void ParticleSystem_Clear(int32_t index, bool relayer) {
  CParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  ParticleSystem_Reset(index);
  if (!relayer || !Room_UsesLayers()) return;
  CLayer* layer = nullptr;
  if (ParticleLayer_Find(s, &layer) && layer && layer->depth == 0) return;
  ParticleLayer_Remove(s);
  ParticleLayer_PlaceAtDepth(s, index, 0);
}

void ParticleSystem_Destroy(int32_t index) {
  CParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  ParticleSystem_Reset(index);
  if (Room_UsesLayers()) ParticleLayer_Remove(s);
  // A later system in this slot must not take the old one's depth change.
  std::vector<int32_t>& pending = PendingDepths();
  pending.erase(std::remove(pending.begin(), pending.end(), index), pending.end());
  ParticleSystem_Free(index);
}

void ParticleSystem_DestroyAll() {
  for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) ParticleSystem_Destroy(i);
  ParticleSystem_FreeAll();
}

void ParticleSystem_SetDepth(int32_t index, float depth) {
  CParticleSystem* s = ParticleSystem_Get(index);
  if (!s) return;
  s->depth = depth;
  std::vector<int32_t>& pending = PendingDepths();
  if (std::find(pending.begin(), pending.end(), index) == pending.end()) pending.push_back(index);
}

void ParticleSystem_ApplyPendingDepths() {
  std::vector<int32_t>& pending = PendingDepths();
  if (pending.empty()) return;
  const std::vector<int32_t> listed = std::move(pending);
  pending.clear();
  for (int32_t index : listed) ParticleSystem_ApplyDepth(index);
}

void ParticleSystem_Update(int32_t index) {
  ParticleSystem_Step(index, Runner_Globals().deltaTime);
}

void ParticleSystem_UpdateAll() {
  ParticleSystem_StepAll(Runner_Globals().deltaTime);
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

void ParticleSystem_DrawElement(const CLayerParticleElement* element) {
  const int32_t index = element->systemIndex;
  const CParticleSystem* s = ParticleSystem_Get(index);
  if (!s || !s->automaticDraw) return;
  Matrix44 saved;
  GR_D3D_GetMatrix(kMatrixWorld, &saved);
  // About the system's own position: scaled by the element, turned by both
  // angles, then placed at the element's position.
  Matrix44 world = Matrix44::Identity(), step;
  world.m[3][0] = -s->x;
  world.m[3][1] = -s->y;
  step = Matrix44::Identity();
  step.m[0][0] = element->xscale;
  step.m[1][1] = element->yscale;
  Matrix_Multiply(&world, world, step);
  Matrix_BuildRotationZ(&step, s->angle + element->angle);
  Matrix_Multiply(&world, world, step);
  step = Matrix44::Identity();
  step.m[3][0] = element->x + s->x;
  step.m[3][1] = element->y + s->y;
  Matrix_Multiply(&world, world, step);
  GR_D3D_SetMatrix(kMatrixWorld, world);
  ParticleSystem_SetMatrix(index, world.data());
  ParticleSystem_Draw(index, static_cast<int32_t>(element->blend), element->alpha);
  GR_D3D_SetMatrix(kMatrixWorld, saved);
}

void Particle_RoomStart() {
  Effect_Clear();
  ParticleSystem_RoomStart();
}

void Particle_Init() {
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
  Effect_Reset();
  PendingDepths().clear();
  ParticleLayer_ForgetNames();
}

void Particle_Shutdown() {
  for (int32_t i = 0; i < ParticleSystem_TableLength(); ++i) ParticleSystem_Clear(i, false);
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
  Effect_Reset();
  PendingDepths().clear();
  ParticleLayer_ForgetNames();
  ParticleAssets_Clear();
  Particle_FreeShapeTextures();
}
