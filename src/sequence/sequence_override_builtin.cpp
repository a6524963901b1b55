// sequence_instance_override_object: before a sequence instance's first
// update, the keys of one object are made to use an instance that already
// exists or to create another object.
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "sequence/sequence.h"
#include "sequence/sequence_builtins.h"
#include "world/object.h"

void F_SequenceInstanceOverrideObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc != 3) {
    Error_Report("sequence_instance_override_object() - wrong number of arguments");
    return;
  }
  KKObjectBase* o = args[0].Kind() == VALUE_OBJECT ? args[0].obj : nullptr;
  if (!o || o->objectKind != OBJECT_KIND_SEQUENCE_INSTANCE) {
    Error_Report("sequence_instance_override_object() - specified sequence instance is not valid");
    return;
  }
  auto* instance = static_cast<CSequenceInstance*>(o);
  CSequence* s = CSequenceManager::Get().GetSequenceFromID(instance->sequenceIndex);
  if (!s) return;
  const int32_t object = Arg_GetRefIndex(args, 1, REF_OBJECT, Object_Count(), nullptr, false);
  // A reported bad index that returned is no filter: -1 would create.
  if (object < 0) return;
  const int32_t override = Arg_GetInt32(args, 2);
  SequenceObjectStackGuard onPath(s);
  instance->CreateTrackInstances(s->tracks, object, override, -1);
}

void Sequence_RegisterOverrideBuiltin() {
  Code_Function_Add("sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3);
}
