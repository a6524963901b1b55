#pragma once
// The array builtins: element access, size, creation and copying, editing
// in place and search; the callbacks, ordering and set operations; and the
// entry points through which compiled scripts read and write elements.
#include <cstdint>

#include "core/builtin_table.h"
#include "core/value.h"

// As array_get and array_set, without the builtin table.
void ScriptArray_Get(RValue* result, RValue* array, int32_t index, bool forWrite);
void ScriptArray_Set(RValue* array, int32_t index, const RValue* value);

// Records of array_sort calls in progress that sort with a script function.
int32_t ArraySort_ContextDepth();

#define KK_ARRAY_BUILTIN(name) \
  void F_Array_##name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
#define KK_ARRAY_BUILTINS(X)                                                                                 \
  X(length) X(length_2d) X(height_2d) X(get) X(set) X(set_pre) X(set_post) X(get_2D) X(set_2D) X(set_2D_pre) \
  X(set_2D_post) X(equals) X(create) X(copy) X(resize) X(push) X(pop) X(shift) X(insert) X(delete)          \
  X(first) X(last) X(get_index) X(contains) X(contains_ext) X(concat) X(set_owner)                          \
  X(sort) X(shuffle) X(shuffle_ext) X(create_ext) X(find_index) X(any) X(all) X(foreach) X(reduce)          \
  X(filter) X(filter_ext) X(map) X(map_ext) X(copy_while) X(unique) X(unique_ext) X(reverse)                \
  X(reverse_ext) X(union) X(intersection)
KK_ARRAY_BUILTINS(KK_ARRAY_BUILTIN)
#undef KK_ARRAY_BUILTIN
