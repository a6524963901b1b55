// The region test of instance_activate_region, the back end of
// instance_activate_object, and the copy of a creation struct's variables
// into a new instance.
#include "core/code/variables.h"
#include "core/gc/gc_roots.h"
#include "core/objects/array.h"
#include "core/objects/member_map.h"
#include "core/objects/method_value.h"
#include "world/activation.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object_lists.h"

namespace {

bool HasSpriteOrMask(CInstance* i) {
  SpriteInfo info;
  return Sprite_GetInfo(i->sprite_index, &info) || Sprite_GetInfo(i->mask_index, &info);
}

// A box touching the region counts as inside.
bool OutsideRegion(CInstance* i) {
  const ActivationRegion& r = g_ActivationRegion;
  if (HasSpriteOrMask(i)) {
    if (i->Has(INSTANCE_BBOX_DIRTY)) i->ComputeBoundingBox(true);
    return i->bbox_top > r.bottom || r.top > i->bbox_bottom || i->bbox_left > r.right ||
           r.left > i->bbox_right;
  }
  return i->y > r.bottom || r.top > i->y || i->x > r.right || i->x < r.left;
}

void ActivateIfLive(CInstance* i) {
  if (i && !i->Has(INSTANCE_GONE)) i->Activate();
}

// The method bound to the struct, rebound to the instance in both places.
void RebindMethod(CInstance* instance, KKObjectBase* structObject, int32_t id, RValue* copied) {
  KKObjectBase* object = RValue_GetObject(copied);
  if (copied->Kind() != VALUE_OBJECT || !object || object->objectKind != OBJECT_KIND_METHOD) return;
  auto* method = static_cast<CScriptRef*>(object);
  if (method->BoundSelf() != structObject) return;
  CScriptRef* rebound = Method_New(method->compiledEntry, AsObject(instance));
  rebound->script = method->script;
  rebound->builtinEntry = method->builtinEntry;
  rebound->staticObject = method->staticObject;
  rebound->name = method->name;
  RValue_CopyAssign(&rebound->scope, &method->scope);
  GC_WriteBarrier(AsObject(instance), rebound);
  RValue_SetObject(Variable_FindOwnSlot(AsObject(instance), id), rebound);
  RValue_SetObject(&method->boundSelf, AsObject(instance));
  GC_WriteBarrier(method, AsObject(instance));
}

}  // namespace

void Instance_ActivateIfInRegion(CInstance* instance) {
  if (OutsideRegion(instance) == g_ActivationRegion.inside) return;
  if (!instance->Has(INSTANCE_GONE) && instance->Has(INSTANCE_DEACTIVATED)) instance->Activate();
}

void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target) {
  if (target == -1) return ActivateIfLive(self);
  if (target == -2) return ActivateIfLive(other);
  if (target >= 100000) {
    CInstance* i = Instance_Find(target);
    if (i && !i->Has(INSTANCE_GONE) && i->Has(INSTANCE_DEACTIVATED)) i->Activate();
    return;
  }
  InstanceSnapshot* snapshot = Instance_GetDeactivatedSnapshot(nullptr);
  for (int32_t k = 0; k < snapshot->count; ++k) {
    CInstance* i = snapshot->items[k];
    if ((i->instanceFlags & INSTANCE_OUT_OF_PLAY) != INSTANCE_DEACTIVATED) continue;
    if (target == -3 || Instance_IsOfObject(i, target)) i->Activate();
  }
}

void Instance_CopyStructVariables(CInstance* instance, KKObjectBase* structObject) {
  if (!structObject || !structObject->variables) return;
  MemberMap_ForEach(structObject->variables, [&](int32_t id, RValue* value) {
    if (!KKObjectBase_SetVariable(AsObject(instance), id, kNoArrayIndex, value)) return;
    if (RValue* copied = Variable_FindOwnSlot(AsObject(instance), id))
      RebindMethod(instance, structObject, id, copied);
  });
}
