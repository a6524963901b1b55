#pragma once
// The array builtins: element access, size, creation and copying, editing
// in place and search; the callbacks, ordering and set operations; and the
// entry points through which compiled scripts read and write elements.
#include <cstdint>

#include "core/code/builtin_table.h"
#include "core/values/value.h"

// As array_get and array_set, without the builtin table.
void ScriptArray_Get(RValue* result, RValue* array, int32_t index, bool forWrite);
void ScriptArray_Set(RValue* array, int32_t index, const RValue* value);

// Records of array_sort calls in progress that sort with a script function.
int32_t ArraySort_ContextDepth();

// The builtins (F_Array_set_owner is @@array_set_owner@@).
TQL_BuiltinSignature F_Array_length, F_Array_length_2d, F_Array_height_2d, F_Array_get, F_Array_set,
    F_Array_set_pre, F_Array_set_post, F_Array_get_2D, F_Array_set_2D, F_Array_set_2D_pre,
    F_Array_set_2D_post, F_Array_equals, F_Array_create, F_Array_copy, F_Array_resize, F_Array_push,
    F_Array_pop, F_Array_shift, F_Array_insert, F_Array_delete, F_Array_first, F_Array_last,
    F_Array_get_index, F_Array_contains, F_Array_contains_ext, F_Array_concat, F_Array_set_owner,
    F_Array_sort, F_Array_shuffle, F_Array_shuffle_ext, F_Array_create_ext, F_Array_find_index, F_Array_any,
    F_Array_all, F_Array_foreach, F_Array_reduce, F_Array_filter, F_Array_filter_ext, F_Array_map,
    F_Array_map_ext, F_Array_copy_while, F_Array_unique, F_Array_unique_ext, F_Array_reverse,
    F_Array_reverse_ext, F_Array_union, F_Array_intersection;
