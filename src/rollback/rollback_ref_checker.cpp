// The cross-room reference check.
#include "rollback/rollback_ref_checker.h"

#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/objects/array.h"
#include "world/instance.h"

namespace {

const char* VariableName(int32_t id) {
  const char* name = Code_Variable_GetName(id);
  return name ? name : "";
}

}  // namespace

RollbackRefChecker::RollbackRefChecker(const std::vector<CInstance*>& managed) {
  for (CInstance* instance : managed) knownIds.insert(instance->id);
}

bool RollbackRefChecker::IsVisited(CInstance* instance, const void* key) const {
  return key == static_cast<const void*>(static_cast<KKObjectBase*>(instance)) || visited.count(key) != 0;
}

void RollbackRefChecker::CheckInstance(CInstance* instance) {
  if (instance->variables) CheckVariables(instance, instance->variables);
}

void RollbackRefChecker::CheckVariables(CInstance* instance, MemberMap* variables) {
  MemberMap_ForEach(variables, [&](int32_t id, RValue* slot) {
    if (slot && !slot->IsUnset()) CheckValue(instance, id, slot);
  });
}

void RollbackRefChecker::CheckValue(CInstance* instance, int32_t variableId, const RValue* value) {
  switch (value->Kind()) {
    case VALUE_ARRAY: {
      RValueArray* array = value->array;
      if (!array || IsVisited(instance, array->thing)) return;
      visited.insert(array->thing);
      // Elements are reported under the variable that holds the array.
      for (int32_t k = 0; k < array->length; ++k) CheckValue(instance, variableId, &array->items[k]);
      return;
    }
    case VALUE_OBJECT: {
      KKObjectBase* object = value->obj;
      if (!object || object->objectKind == OBJECT_KIND_INSTANCE || IsVisited(instance, object)) return;
      visited.insert(object);
      if (object->variables) CheckVariables(instance, object->variables);
      return;
    }
    case VALUE_REF:
      if (knownIds.count(value->i32)) return;
      DebugConsole->Output(
          "Warning! Object referenced in variable '%s' does not exist in the current room. Likely caused by "
          "creating "
          "the object in a different room. This reference will be replaced with 'undefined' in Rollback "
          "state.\n",
          VariableName(variableId));
      return;
    default:
      return;
  }
}
