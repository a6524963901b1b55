// The object builtins: queries and changes of object definitions.
#include "world/object_builtins.h"

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/object_lists.h"

namespace {

int32_t ObjectArg(RValue* args, int32_t i, bool quiet = false) {
  return Arg_GetRefIndex(args, i, REF_OBJECT, Object_Count(), nullptr, quiet);
}

CObjectTQ* ObjectOf(RValue* args, int32_t i) {
  return Object_Get(ObjectArg(args, i));
}

void F_ObjectExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignBool(&result, Object_Exists(ObjectArg(args, 0, true)));
}

void F_ObjectGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = Object_GetName(ObjectArg(args, 0, true));
  RValue_SetString(&result, name ? name : "");
}

void F_ObjectGetSprite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CObjectTQ* o = ObjectOf(args, 0);
  RValue_AssignReal(&result, o ? o->sprite : -1);
}

void F_ObjectGetMask(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CObjectTQ* o = ObjectOf(args, 0);
  RValue_AssignReal(&result, o ? o->mask : -1);
}

void F_ObjectGetParent(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CObjectTQ* o = ObjectOf(args, 0);
  RValue_AssignReal(&result, o ? o->parentIndex : -1);
}

void GetFlag(RValue& result, RValue* args, int32_t flag) {
  CObjectTQ* o = ObjectOf(args, 0);
  RValue_AssignReal(&result, (o && (o->flags & flag)) ? 1 : 0);
}
void F_ObjectGetSolid(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  GetFlag(r, a, OBJECT_SOLID);
}
void F_ObjectGetVisible(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  GetFlag(r, a, OBJECT_VISIBLE);
}
void F_ObjectGetPersistent(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  GetFlag(r, a, OBJECT_PERSISTENT);
}

void F_ObjectGetPhysics(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CObjectTQ* o = ObjectOf(args, 0);
  RValue_AssignReal(&result, (o && o->physicsEnabled) ? 1 : 0);
}

void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CObjectTQ* o = ObjectOf(args, 0);
  int32_t ancestor = ObjectArg(args, 1);
  RValue_AssignReal(&result, (o && o->IsDescendantOf(ancestor)) ? 1 : 0);
}

void F_ObjectSetSprite(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CObjectTQ* o = ObjectOf(args, 0);
  int32_t sprite = Arg_GetInt32(args, 1);
  if (o) o->sprite = sprite;
}

void F_ObjectSetMask(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CObjectTQ* o = ObjectOf(args, 0);
  int32_t mask = Arg_GetInt32(args, 1);
  if (o) o->mask = mask;
}

void SetFlag(RValue* args, int32_t flag) {
  CObjectTQ* o = ObjectOf(args, 0);
  bool on = Arg_GetBool(args, 1);
  if (o) o->flags = on ? (o->flags | flag) : (o->flags & ~flag);
}
void F_ObjectSetSolid(RValue&, CInstance*, CInstance*, int, RValue* a) {
  SetFlag(a, OBJECT_SOLID);
}
void F_ObjectSetVisible(RValue&, CInstance*, CInstance*, int, RValue* a) {
  SetFlag(a, OBJECT_VISIBLE);
}
void F_ObjectSetPersistent(RValue&, CInstance*, CInstance*, int, RValue* a) {
  SetFlag(a, OBJECT_PERSISTENT);
}

// The parent is read quietly: -1 (no parent) and missing parents have
// messages of their own.
void F_ObjectSetParent(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t index = ObjectArg(args, 0);
  Object_SetParent(index, ObjectArg(args, 1, true));
}

void F_ObjectAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_Release(&result);
  RValue_ConstructRefTyped(&result, REF_OBJECT, Object_AddInternal());
}

void F_ObjectDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t index = ObjectArg(args, 0);
  RValue_AssignReal(&result, 0);
  if (!Object_Exists(index)) {
    Error_Report("Trying to delete non-existing object.");
    return;
  }
  if (!Object_Delete(index)) {
    Error_Report("Trying to delete an object that still has instances.");
    return;
  }
  RValue_AssignReal(&result, 1);
}

// Clearing the event itself is left to the event's owner; the lists are
// rebuilt so the event loops see the current maps.
void F_ObjectEventClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CObjectTQ* o = ObjectOf(args, 0);
  int32_t type = Arg_GetInt32(args, 1);
  int32_t number = Arg_GetInt32(args, 2);
  if (o && o->GetOwnEvent(type, number)) Object_BuildEventLists();
}

void F_ObjectEventAdd(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("object_event_add :: deprecated function\n");
}

// Keeps every list that follows the parent records in step with a new
// parent (null: none): the old ancestors' allInstances lose the subtree's
// instances and the new ones gain them; the children maps follow.
void MoveSubtreeInstances(CObjectTQ* o, CObjectTQ* newParent) {
  for (auto* n = o->allInstances.first; n; n = n->next) {
    for (CObjectTQ* a = o->parent; a; a = a->parent) a->allInstances.Remove(n->item);
    for (CObjectTQ* a = newParent; a; a = a->parent) a->allInstances.Add(n->item);
  }
  if (o->parent) o->parent->children->Remove(o->index);
  if (newParent) newParent->children->Insert(o->index, o);
}

}  // namespace

// The new parent is checked before anything changes, so a refused change
// leaves the object with the events it had.
void Object_SetParent(int32_t index, int32_t parentIndex) {
  CObjectTQ* o = Object_Get(index);
  if (index == parentIndex || !o) return;
  CObjectTQ* parent = parentIndex >= 0 ? Object_Get(parentIndex) : nullptr;
  if (parentIndex >= 0 && !parent) {
    Error_Report("Setting a non-existing parent.");
    return;
  }
  if (parent && (parent->IsDescendantOf(index) || parent == o)) {
    Error_Report("Creating a cycle in the parent relation.");
    return;
  }
  o->RemoveInheritedEvents();
  MoveSubtreeInstances(o, parent);
  o->parentIndex = parent ? parentIndex : -1;
  o->parent = parent;
  o->InheritEvents();
  // Built after inheriting, so the event loops see the inherited events.
  Object_BuildEventLists();
}

void Object_RegisterBuiltins() {
  Code_Function_Add("object_exists", F_ObjectExists, 1);
  Code_Function_Add("object_get_name", F_ObjectGetName, 1);
  Code_Function_Add("object_get_sprite", F_ObjectGetSprite, 1);
  Code_Function_Add("object_get_solid", F_ObjectGetSolid, 1);
  Code_Function_Add("object_get_visible", F_ObjectGetVisible, 1);
  Code_Function_Add("object_get_persistent", F_ObjectGetPersistent, 1);
  Code_Function_Add("object_get_mask", F_ObjectGetMask, 1);
  Code_Function_Add("object_get_parent", F_ObjectGetParent, 1);
  Code_Function_Add("object_get_physics", F_ObjectGetPhysics, 1);
  Code_Function_Add("object_is_ancestor", F_ObjectIsAncestor, 2);
  Code_Function_Add("object_set_sprite", F_ObjectSetSprite, 2);
  Code_Function_Add("object_set_solid", F_ObjectSetSolid, 2);
  Code_Function_Add("object_set_visible", F_ObjectSetVisible, 2);
  Code_Function_Add("object_set_persistent", F_ObjectSetPersistent, 2);
  Code_Function_Add("object_set_mask", F_ObjectSetMask, 2);
  Code_Function_Add("object_set_parent", F_ObjectSetParent, 2);
  Code_Function_Add("object_add", F_ObjectAdd, 0);
  Code_Function_Add("object_delete", F_ObjectDelete, 1);
  Code_Function_Add("object_event_clear", F_ObjectEventClear, 3);
  Code_Function_Add("object_event_add", F_ObjectEventAdd, 4);
}
