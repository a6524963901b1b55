#pragma once
// Helpers through which builtins build array results and append to arrays.
#include <cstdint>

#include "core/values/value.h"

struct RValueArray;

// result becomes a new array of the n reals that follow, in order.
void CreateRealArray(RValue* result, int32_t n, ...);
// The same from memory.
void CreateRealArrayOf(RValue* result, const double* values, int32_t n);
void CreateRealArrayOf(RValue* result, const float* values, int32_t n);
// result becomes a new array of n elements from the n pairs (double, const
// char*) that follow: a string copy of the text where there is one, else the
// real.
void CreateArrayFromPairs(RValue* result, int32_t n, ...);
// Appends a copy of value to the array arrayValue holds; nothing for any
// other kind or no array. The new slot is undefined until the copy lands,
// and the array is the barrier target during the copy.
void RValueArray_Push(RValue* arrayValue, const RValue* value);
void ArrayRecord_Push(RValueArray* array, const RValue* value);
// The length of the array value holds, -1 for any other value.
int32_t RValue_GetArrayLength(const RValue* value);
