// The object record: construction, names, instance lists and event lookup.
#include "world/object.h"

#include <cstring>
#include <unordered_set>

#include "core/code/code.h"
#include "core/values/counted_string.h"
#include "world/instance.h"

CObjectTQ::CObjectTQ(int32_t objectIndex) {
  Construct(objectIndex);
}

void CObjectTQ::Construct(int32_t objectIndex) {
  index = objectIndex;
  events = new EventMap(8);
  children = new ObjectChildMap(4);
}

CObjectTQ::~CObjectTQ() {
  Clear();
  delete events;
  delete children;
  events = nullptr;
  children = nullptr;
}

// An object owns the events it defines (one event may stand under several
// keys: a collision event spread to the target's descendants); the entries
// it inherited or took over belong to other objects and are only forgotten.
void CObjectTQ::CollectOwnEvents(std::unordered_set<CEvent*>* out) const {
  events->ForEach([&](EventMap::Element& e) {
    if (e.value && e.value->owner == index) out->insert(e.value);
  });
}

void CObjectTQ::FreeOwnEvents() {
  std::unordered_set<CEvent*> own;
  CollectOwnEvents(&own);
  for (CEvent* e : own) delete e;
  events->Clear();
}

void CObjectTQ::Clear() {
  sprite = -1;
  depth = 0;
  parent = nullptr;
  flags = OBJECT_FLAGS_CONSTRUCTED;
  parentIndex = -1;
  mask = -1;
  String_Free(name);
  name = nullptr;
  KK_FREE(physicsPoints);
  physicsPoints = nullptr;
  vertexCount = 0;
  ClearInstanceLists();
  FreeOwnEvents();
}

void CObjectTQ::SetName(const char* text) {
  String_Free(name);
  name = (text && *text) ? String_Dup(text) : nullptr;
}

void CObjectTQ::TakeName(char* text) {
  String_Free(name);
  name = text;
}

// Invariant: an instance is in the allInstances list of its object and of
// every ancestor reached through the parent records, once per join; the
// parent records never form a cycle (the loader refuses one).
void CObjectTQ::AddInstance(CInstance* instance) {
  instances.Add(instance);
  for (CObjectTQ* o = this; o; o = o->parent) o->allInstances.Add(instance);
}

void CObjectTQ::RemoveInstance(CInstance* instance) {
  instances.Remove(instance);
  for (CObjectTQ* o = this; o; o = o->parent) o->allInstances.Remove(instance);
}

void CObjectTQ::ClearInstanceLists() {
  instances.Clear();
  allInstances.Clear();
}

CEvent* CObjectTQ::GetEvent(int32_t type, int32_t number) const {
  CEvent** found = events->FindValue(Event_Key(type, number));
  return found ? *found : nullptr;
}

CEvent* CObjectTQ::GetOwnEvent(int32_t type, int32_t number) const {
  CEvent* event = GetEvent(type, number);
  return (event && event->owner == index) ? event : nullptr;
}

// The walk follows parent indices; it is bounded by the object count so a
// cycle among indices that were never linked cannot hold it.
bool CObjectTQ::IsDescendantOf(int32_t ancestorIndex) const {
  int32_t steps = Object_Count() + 1;
  for (int32_t p = parentIndex; p >= 0 && steps-- > 0;) {
    if (p == ancestorIndex) return true;
    CObjectTQ* o = Object_Get(p);
    if (!o) return false;
    p = o->parentIndex;
  }
  return false;
}

CEvent::~CEvent() {
  delete code;
}

void CEvent::Load(int32_t firstActionCodeIndex) {
  delete code;
  code = new CCode(firstActionCodeIndex, 0);
}

bool CEvent::Execute(CInstance* self, CInstance* other) const {
  if (!code) return false;
  RValue result;
  return Code_Execute(self, other, code, &result, 0);
}
