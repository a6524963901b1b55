#include "core/objects/array_results.h"

#include <cstdarg>

#include "core/gc/gc_roots.h"
#include "core/objects/array.h"

void CreateRealArray(RValue* result, int32_t n, ...) {
  RValueArray* array = RValue_NewArray(result, n > 0 ? n : 0);
  va_list list;
  va_start(list, n);
  for (int32_t i = 0; i < array->length; ++i) RValue_AssignReal(&array->items[i], va_arg(list, double));
  va_end(list);
}

void CreateRealArrayOf(RValue* result, const double* values, int32_t n) {
  RValueArray* array = RValue_NewArray(result, n > 0 ? n : 0);
  for (int32_t i = 0; i < array->length; ++i) RValue_AssignReal(&array->items[i], values[i]);
}

void CreateRealArrayOf(RValue* result, const float* values, int32_t n) {
  RValueArray* array = RValue_NewArray(result, n > 0 ? n : 0);
  for (int32_t i = 0; i < array->length; ++i) RValue_AssignReal(&array->items[i], values[i]);
}

void CreateArrayFromPairs(RValue* result, int32_t n, ...) {
  RValueArray* array = RValue_NewArray(result, n > 0 ? n : 0);
  va_list list;
  va_start(list, n);
  for (int32_t i = 0; i < array->length; ++i) {
    const double real = va_arg(list, double);
    const char* text = va_arg(list, const char*);
    if (text != nullptr)
      RValue_SetString(&array->items[i], text);
    else
      RValue_AssignReal(&array->items[i], real);
  }
  va_end(list);
}

void ArrayRecord_Push(RValueArray* array, const RValue* value) {
  if (array == nullptr) return;
  // The copy may be of an element of this very array, which growing moves.
  const RValue copy(*value);
  if (!Array_Grow(array, int64_t{array->length} + 1)) return;
  RValue* slot = &array->items[array->length - 1];
  RValue_ConstructUndefined(slot);
  {
    GCRootGuard root(array->thing);
    RValue_CopyAssign(slot, &copy);
  }
}

void RValueArray_Push(RValue* arrayValue, const RValue* value) {
  if (arrayValue != nullptr && arrayValue->Kind() == VALUE_ARRAY) ArrayRecord_Push(arrayValue->array, value);
}

int32_t RValue_GetArrayLength(const RValue* value) {
  if (value == nullptr || value->Kind() != VALUE_ARRAY || value->array == nullptr) return -1;
  return value->array->length;
}
