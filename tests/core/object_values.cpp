#include "object_values.h"

#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/values/counted_string.h"

namespace {

RValue& PrintsItself(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  KKObjectBase* object = AsObject(self);
  RValue* prefix = KKObjectBase_FindVarRefByName(object, "prefix");
  std::string text = prefix ? prefix->Text() : "";
  if (RValue* inner = KKObjectBase_FindVarRefByName(object, "inner")) {
    char* innerText = RValue_ToText(inner);
    text += innerText;
    String_Free(innerText);
  }
  RValue_SetString(&result, text.c_str());
  return result;
}

RValue& DoesNothing(CInstance*, CInstance*, RValue& result, int, RValue**) {
  return result;
}

}  // namespace

RValue ArrayOf(const std::vector<RValue>& items) {
  RValue array;
  RValue_NewArray(&array, static_cast<int32_t>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) *RValue_ArrayElement(&array, static_cast<int32_t>(i)) = items[i];
  return array;
}

RValue* ElementOf(RValue& array, int32_t i) {
  return RValue_ArrayElement(&array, i);
}

void SetMember(RValue& object, const char* name, const RValue& value) {
  RValue copy = value;
  KKObjectBase_AddValue(object.obj, name, &copy, 0);
}

RValue StructPrinting(const char* prefix) {
  RValue object;
  RValue_NewStruct(&object);
  if (!prefix) return object;
  SetMember(object, "prefix", RValue(prefix));
  RValue method;
  Method_Create(&method, PrintsItself, nullptr);
  SetMember(object, "toString", method);
  return object;
}

RValue AnyMethod() {
  RValue method;
  Method_Create(&method, DoesNothing, nullptr);
  return method;
}
