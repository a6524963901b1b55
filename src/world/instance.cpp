// Construction, collector hooks and clean-up of instances, and their binding
// to objects (immediate and deferred).
#include "world/instance.h"

#include "core/gc/collector.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_protocol.h"
#include "core/objects/struct_pool.h"
#include "world/activation.h"
#include "world/collision/collision_index.h"
#include "world/events/event_dispatch.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/room_hooks.h"

namespace {

KKObjectBase* g_instancePrototype = nullptr;

void LinkToSelf(InstanceLink& link, CInstance* self) {
  link.next = self;
  link.prev = self;
  link.list = nullptr;
}

}  // namespace

KKObjectBase* Instance_Prototype() {
  if (g_instancePrototype) return g_instancePrototype;
  RValue holder;
  KKObjectBase* proto = Struct_New(&holder);
  proto->prototype = ObjectPrototype_Get();
  proto->flags |= OBJECT_FLAG_EXTENSIBLE;
  proto->getOwnProperty = JS_DefaultGetOwnProperty;
  ObjectContainer_Add(proto);
  proto->className = "[[Instance]]";
  g_instancePrototype = proto;
  Object_AddPrototypeHolder(&g_instancePrototype);
  return proto;
}

CInstance::CInstance(float newX, float newY, int32_t newId, int32_t objectIndex, bool addToLists)
    : KKObjectBase(Object_InstanceVariableCountHint(), VALUE_UNSET) {
  LinkToSelf(treeLink, this);
  LinkToSelf(updateLink, this);
  creationPassStamp = Event_PassCounter();
  for (int32_t& a : alarm) a = -1;
  SetObjectIndex(objectIndex, addToLists);
  x = xstart = xprevious = newX;
  y = ystart = yprevious = newY;
  id = newId;
  image_index = 0;
  image_speed = 1.0f;
  image_xscale = image_yscale = 1.0f;
  image_angle = 0;
  image_alpha = 1.0f;
  image_blend = 0xFFFFFF;
  direction = speed = friction = gravity = hspeed = vspeed = 0;
  gravity_direction = 270.0f;
  for (int32_t& a : alarm) a = -1;
  GC_RegisterObject(this);
  objectKind = OBJECT_KIND_INSTANCE;
  prototype = Instance_Prototype();
}

CInstance::~CInstance() {
  CleanUp();
  if (Instance_IdTable().Find(id) == this) UnregisterID();
}

// Everything an instance holds outside its members: the pending lists, the
// physics body, the path record, the collision tree, its object's lists
// (the old object's while a change is pending), the skeletons.
void CInstance::CleanUp() {
  Activation_RemovePending(this);
  Run_RemovePendingDepthChange(this);
  Instance_RemoveFromPendingObjectChanges(this);
  DestroyPhysicsBody();
  delete pathTimeline;
  pathTimeline = nullptr;
  RemoveFromCollision();
  if (CObjectTQ* lists = pendingOldObject ? pendingOldObject : objectRecord) lists->RemoveInstance(this);
  pendingOldObject = nullptr;
  objectRecord = nullptr;
  DeleteSkeletons();
  sequenceInstance = nullptr;
}

void CInstance::Free() {
  ClearWeakRefs();
  ReleaseMembers(nullptr);
  delete this;
}

void Instance_LetGoHidden(CInstance* hidden) {
  if (!hidden) return;
  // In no object list, so nothing to unlink; its object may be gone already.
  hidden->objectRecord = nullptr;
  hidden->pendingOldObject = nullptr;
  if (!GC_IsEnabled()) delete hidden;
}

void CInstance::FreeDeferred(GCDeferredList* list) {
  ReleaseMembers(list);
  delete this;
}

void CInstance::ClearWeakRefs() {
  CleanUp();
  KKObjectBase::ClearWeakRefs();
}

bool CInstance::MarkChildren(uint32_t* bitmap, int32_t bitCount) {
  KKObjectBase::MarkChildren(bitmap, bitCount);
  if (sequenceInstance) sequenceInstance->MarkThisOnly(bitmap, bitCount);
  return true;
}

void CInstance::Unlink() {
  Activation_RemovePending(this);
  Run_RemovePendingDepthChange(this);
  Instance_RemoveFromPendingObjectChanges(this);
  RemoveFromCollision();
  if (CObjectTQ* lists = pendingOldObject ? pendingOldObject : objectRecord) lists->RemoveInstance(this);
  pendingOldObject = nullptr;
  objectRecord = nullptr;
}

// Solid, visible and persistent come from the object. A solid instance is
// refreshed in the tree; a non-solid one leaves it unless the tree keeps
// every instance or the object's instances are kept there.
void CInstance::ApplyObjectFlags(const CObjectTQ* object) {
  if (object->Solid()) {
    instanceFlags |= INSTANCE_SOLID;
    MarkBoundsDirty();
  } else {
    instanceFlags &= ~INSTANCE_SOLID;
    if (!g_CollisionAllInstances && !(object->flags & (OBJECT_COLLISION_EVENTS | OBJECT_COLLISION_TRACKED)))
      RemoveFromCollision();
  }
  SetFlag(INSTANCE_VISIBLE, object->Visible());
  SetFlag(INSTANCE_PERSISTENT, object->Persistent());
}

void CInstance::SetObjectIndex(int32_t objectIndex, bool addToLists) {
  object_index = objectIndex;
  if (objectRecord) {
    objectRecord->RemoveInstance(this);
    objectRecord = nullptr;
  }
  if (object_index == -1) object_index = 0;
  CObjectTQ* object = Object_Get(objectIndex);
  if (!object) return;
  objectRecord = object;
  if (addToLists) object->AddInstance(this);
  mask_index = object->mask;
  depth = static_cast<float>(object->depth);
  ApplyObjectFlags(object);
  SetSpriteIndex(object->sprite);
  SetFlag(INSTANCE_MANAGED, (object->flags & OBJECT_MANAGED) != 0);
  MarkBoundsDirty();
}

// The instance stays in its old object's lists (pendingOldObject) until the
// change is applied; meanwhile iterators find it for its new object through
// the pending list.
bool CInstance::ChangeObject(int32_t objectIndex) {
  CObjectTQ* object = Object_Get(objectIndex);
  if (!object) return false;
  Instance_PendingObjectChanges().Add(this);
  instanceFlags |= INSTANCE_CHANGE_PENDING;
  if (!pendingOldObject) pendingOldObject = objectRecord;
  object_index = objectIndex;
  objectRecord = object;
  mask_index = object->mask;
  bool oldHeader = Object_GameData().headerVersion <= 1;
  if (oldHeader) depth = static_cast<float>(object->depth);
  ApplyObjectFlags(object);
  SetSpriteIndex(object->sprite);
  if (oldHeader) {
    Run_AddPendingDepthChange(this);
  }
  DestroyPhysicsBody();
  if (object->physicsEnabled) CreatePhysicsFixture(Run_Room());
  MarkBoundsDirty();
  return true;
}

void CInstance::ApplyPendingObjectChange() {
  if (pendingOldObject) pendingOldObject->RemoveInstance(this);
  if (objectRecord) objectRecord->AddInstance(this);
  pendingOldObject = nullptr;
}

bool CInstance::IsOfObject(int32_t object) const {
  return object_index == object || (objectRecord && objectRecord->IsDescendantOf(object));
}
