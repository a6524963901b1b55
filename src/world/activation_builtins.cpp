// The (de)activation builtins. They walk the kept snapshots, never the
// room's lists, which the pending changes rearrange after the stage.
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "world/activation.h"
#include "world/instance.h"
#include "world/object_lists.h"

namespace {

bool Alive(CInstance* i) {
  return i && AsObject(i)->objectKind == OBJECT_KIND_INSTANCE && !i->Has(INSTANCE_GONE);
}

int32_t TargetArg(const RValue* args, int32_t i) {
  return args[i].Kind() == VALUE_REF ? args[i].i32 : Arg_GetInt32(args, i);
}

void F_DeactivateAll(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  bool notme = Arg_GetBool(args, 0);
  InstanceSnapshot* active = Instance_GetActiveSnapshot();
  for (int32_t k = 0; k < active->count; ++k)
    if (!active->items[k]->OutOfPlay()) active->items[k]->Deactivate();
  if (notme && Alive(self)) self->Activate();
}

void F_DeactivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  InstanceIterator it;
  InstanceIterator_Begin(&it, TargetArg(args, 0), AsObject(self), AsObject(other), false);
  for (KKObjectBase* o; (o = InstanceIterator_Current(&it)) != nullptr; InstanceIterator_Next(&it)) {
    if (o->objectKind != OBJECT_KIND_INSTANCE || AsInstance(o)->OutOfPlay()) continue;
    AsInstance(o)->Deactivate();
  }
}

// Every instance is tested by its box here, also one without sprite and
// mask (whose box then is its position).
void DeactivateIfRegionMatches(CInstance* i) {
  const ActivationRegion& r = g_ActivationRegion;
  if (i->Has(INSTANCE_BBOX_DIRTY)) i->ComputeBoundingBox(true);
  bool outside =
      i->bbox_top > r.bottom || r.top > i->bbox_bottom || i->bbox_left > r.right || r.left > i->bbox_right;
  if (outside != r.inside) i->Deactivate();
}

void F_DeactivateRegion(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  ActivationRegion_Set(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                       Arg_GetFloat(args, 3), Arg_GetBool(args, 4));
  bool notme = Arg_GetBool(args, 5);
  Instance_RebuildActiveSnapshot(DeactivateIfRegionMatches);
  if (notme && Alive(self) && self->Has(INSTANCE_DEACTIVATED)) self->Activate();
}

void F_ActivateAll(RValue&, CInstance*, CInstance*, int, RValue*) {
  InstanceSnapshot* deactivated = Instance_GetDeactivatedSnapshot(nullptr);
  for (int32_t k = 0; k < deactivated->count; ++k) {
    CInstance* i = deactivated->items[k];
    if ((i->instanceFlags & INSTANCE_OUT_OF_PLAY) != INSTANCE_DEACTIVATED) continue;
    Activation_AppendPending(i);
    i->SetDeactivated(false);
  }
}

void F_ActivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  Instance_ActivateObject(self, other, TargetArg(args, 0));
}

void F_ActivateRegion(RValue&, CInstance*, CInstance*, int, RValue* args) {
  ActivationRegion_Set(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                       Arg_GetFloat(args, 3), Arg_GetBool(args, 4));
  Instance_GetDeactivatedSnapshot(Instance_ActivateIfInRegion);
}

}  // namespace

void Activation_RegisterBuiltins() {
  Code_Function_Add("instance_deactivate_all", F_DeactivateAll, 1);
  Code_Function_Add("instance_deactivate_object", F_DeactivateObject, 1);
  Code_Function_Add("instance_deactivate_region", F_DeactivateRegion, 6);
  Code_Function_Add("instance_activate_all", F_ActivateAll, 0);
  Code_Function_Add("instance_activate_object", F_ActivateObject, 1);
  Code_Function_Add("instance_activate_region", F_ActivateRegion, 5);
}
