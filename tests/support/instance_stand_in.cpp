#include "instance_stand_in.h"

#include "core/builtin_variables.h"

namespace {

StandInWorld* g_world = nullptr;

StandInInstance* Of(KKObjectBase* o) {
  return static_cast<StandInInstance*>(o);
}

uint32_t Flags(KKObjectBase* o) {
  return Of(o)->instanceFlags;
}
int32_t Id(KKObjectBase* o) {
  return Of(o)->id;
}
int32_t ObjectIndex(KKObjectBase* o) {
  return Of(o)->objectIndex;
}

KKObjectBase* Find(int32_t id) {
  for (StandInInstance& i : g_world->instances) {
    if (i.id == id) return &i;
  }
  return nullptr;
}

bool RoomRunning() {
  return g_world->roomRunning;
}

void RoomInstances(std::vector<KKObjectBase*>* out) {
  for (StandInInstance* i : g_world->room) out->push_back(i);
}

bool ObjectExists(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(g_world->objects.size());
}
const char* ObjectName(int32_t index) {
  return g_world->objects[static_cast<size_t>(index)].name.c_str();
}
uint32_t ObjectFlags(int32_t index) {
  return g_world->objects[static_cast<size_t>(index)].flags;
}

void ObjectInstances(int32_t index, std::vector<KKObjectBase*>* out) {
  for (StandInInstance* i : g_world->room) {
    if (g_world->IsA(i->objectIndex, index)) out->push_back(i);
  }
}

void Matching(const std::vector<StandInInstance*>& list, int32_t index, std::vector<KKObjectBase*>* out) {
  for (StandInInstance* i : list) {
    if (g_world->IsA(i->objectIndex, index)) out->push_back(i);
  }
}
void PendingObjectChanges(int32_t index, std::vector<KKObjectBase*>* out) {
  Matching(g_world->pendingObjectChange, index, out);
}
void PendingActivations(int32_t index, std::vector<KKObjectBase*>* out) {
  Matching(g_world->pendingActivation, index, out);
}

bool GetX(CInstance* self, int32_t, RValue* out) {
  RValue_ConstructFromReal(out, Of(AsObject(self))->x);
  return true;
}
bool SetX(CInstance* self, int32_t, RValue* value) {
  Of(AsObject(self))->x = value->real;
  return true;
}
bool GetScore(CInstance*, int32_t, RValue* out) {
  RValue_ConstructFromReal(out, 42);
  return true;
}

}  // namespace

StandInWorld::StandInWorld() {
  g_world = this;
  InstanceModelHooks& h = Instance_ModelHooks();
  h.instanceFlags = Flags;
  h.instanceId = Id;
  h.instanceObjectIndex = ObjectIndex;
  h.findInstance = Find;
  h.roomRunning = RoomRunning;
  h.roomInstances = RoomInstances;
  h.objectExists = ObjectExists;
  h.objectName = ObjectName;
  h.objectFlags = ObjectFlags;
  h.objectInstances = ObjectInstances;
  h.pendingObjectChanges = PendingObjectChanges;
  h.pendingActivations = PendingActivations;
}

StandInWorld::~StandInWorld() {
  Instance_ModelHooks() = InstanceModelHooks{};
  g_world = nullptr;
}

StandInWorld* StandInWorld::Current() {
  return g_world;
}

int32_t StandInWorld::AddObject(const std::string& name, int32_t parent) {
  objects.push_back(StandInObject{name, parent, 0});
  return static_cast<int32_t>(objects.size()) - 1;
}

bool StandInWorld::IsA(int32_t objectIndex, int32_t ancestor) const {
  for (int32_t o = objectIndex; o >= 0; o = objects[static_cast<size_t>(o)].parent) {
    if (o == ancestor) return true;
  }
  return false;
}

StandInInstance* StandInWorld::Make(int32_t objectIndex) {
  instances.emplace_back(nextId++, objectIndex);
  return &instances.back();
}

StandInInstance* StandInWorld::AddInstance(int32_t objectIndex) {
  StandInInstance* i = Make(objectIndex);
  room.push_back(i);
  return i;
}

StandInInstance* StandInWorld::AddPendingActivation(int32_t objectIndex) {
  StandInInstance* i = Make(objectIndex);
  pendingActivation.push_back(i);
  return i;
}

StandInInstance* StandInWorld::AddPendingObjectChange(int32_t objectIndex) {
  StandInInstance* i = Make(objectIndex);
  pendingObjectChange.push_back(i);
  return i;
}

void StandIn_RegisterBuiltinVariables() {
  Variable_BuiltIn_Groups().registerInstance = [] { Variable_BuiltIn_Register("stand_x", GetX, SetX); };
  Variable_BuiltIn_Groups().registerGlobals = [] {
    Variable_BuiltIn_Register("stand_score", GetScore, nullptr);
  };
  Variable_BuiltIn_Init();
}
