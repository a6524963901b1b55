// The math module's one registration table. Names that share a function
// are aliases (randomise, array_length_1d, the _normalized spellings).
#include "ds/math_module.h"

#include <string>

#include "core/console.h"
#include "ds/array_builtins.h"
#include "ds/math_builtins.h"
#include "ds/method_builtins.h"
#include "ds/random.h"

namespace {

const MathModuleEntry kMathModule[] = {
    // Numbers
    {"abs", F_Math_abs, 1},
    {"round", F_Math_round, 1},
    {"floor", F_Math_floor, 1},
    {"ceil", F_Math_ceil, 1},
    {"sign", F_Math_sign, 1},
    {"frac", F_Math_frac, 1},
    {"sqrt", F_Math_sqrt, 1},
    {"sqr", F_Math_sqr, 1},
    {"exp", F_Math_exp, 1},
    {"ln", F_Math_ln, 1},
    {"log2", F_Math_log2, 1},
    {"log10", F_Math_log10, 1},
    {"sin", F_Math_sin, 1},
    {"cos", F_Math_cos, 1},
    {"tan", F_Math_tan, 1},
    {"arcsin", F_Math_arcsin, 1},
    {"arccos", F_Math_arccos, 1},
    {"arctan", F_Math_arctan, 1},
    {"arctan2", F_Math_arctan2, 2},
    {"dsin", F_Math_dsin, 1},
    {"dcos", F_Math_dcos, 1},
    {"dtan", F_Math_dtan, 1},
    {"darcsin", F_Math_darcsin, 1},
    {"darccos", F_Math_darccos, 1},
    {"darctan", F_Math_darctan, 1},
    {"darctan2", F_Math_darctan2, 2},
    {"degtorad", F_Math_degtorad, 1},
    {"radtodeg", F_Math_radtodeg, 1},
    {"power", F_Math_power, 2},
    {"logn", F_Math_logn, 2},
    {"min", F_Math_min, -1},
    {"max", F_Math_max, -1},
    {"mean", F_Math_mean, -1},
    {"median", F_Math_median, -1},
    {"clamp", F_Math_clamp, 3},
    {"lerp", F_Math_lerp, 3},
    {"point_distance", F_Math_point_distance, 4},
    {"point_direction", F_Math_point_direction, 4},
    {"lengthdir_x", F_Math_lengthdir_x, 2},
    {"lengthdir_y", F_Math_lengthdir_y, 2},
    {"point_distance_3d", F_Math_point_distance_3d, 6},
    {"dot_product", F_Math_dot_product, 4},
    {"dot_product_normalised", F_Math_dot_product_normalised, 4},
    {"dot_product_normalized", F_Math_dot_product_normalised, 4},
    {"dot_product_3d", F_Math_dot_product_3d, 6},
    {"dot_product_3d_normalised", F_Math_dot_product_3d_normalised, 6},
    {"dot_product_3d_normalized", F_Math_dot_product_3d_normalised, 6},
    {"math_set_epsilon", F_Math_math_set_epsilon, 1},
    {"math_get_epsilon", F_Math_math_get_epsilon, 0},
    {"angle_difference", F_Math_angle_difference, 2},
    // Random numbers
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"randomise", F_Randomize, 0},
    {"choose", F_Choose, -1},
    // Type tests and conversions (not built yet)
    {"is_bool", nullptr, 1},
    {"is_real", nullptr, 1},
    {"is_numeric", nullptr, 1},
    {"is_string", nullptr, 1},
    {"is_array", nullptr, 1},
    {"is_undefined", nullptr, 1},
    {"is_int32", nullptr, 1},
    {"is_int64", nullptr, 1},
    {"is_ptr", nullptr, 1},
    {"is_struct", nullptr, 1},
    {"is_callable", nullptr, 1},
    {"is_handle", nullptr, 1},
    {"kkAsm", nullptr, 1},
    {"is_method", nullptr, 1},
    {"is_nan", nullptr, 1},
    {"is_infinity", nullptr, 1},
    {"typeof", nullptr, 1},
    {"instanceof", nullptr, 1},
    {"is_instanceof", nullptr, 2},
    {"real", nullptr, 1},
    {"bool", nullptr, 1},
    {"int64", nullptr, 1},
    {"ptr", nullptr, 1},
    // Strings (not built yet)
    {"string", nullptr, -1},
    {"string_format", nullptr, 3},
    {"chr", nullptr, 1},
    {"ansi_char", nullptr, 1},
    {"ord", nullptr, 1},
    {"string_length", nullptr, 1},
    {"string_pos", nullptr, 2},
    {"string_pos_ext", nullptr, 3},
    {"string_last_pos", nullptr, 2},
    {"string_last_pos_ext", nullptr, 3},
    {"string_copy", nullptr, 3},
    {"string_char_at", nullptr, 2},
    {"string_ord_at", nullptr, 2},
    {"string_byte_length", nullptr, 1},
    {"string_byte_at", nullptr, 2},
    {"string_set_byte_at", nullptr, 3},
    {"string_delete", nullptr, 3},
    {"string_insert", nullptr, 3},
    {"string_lower", nullptr, 1},
    {"string_upper", nullptr, 1},
    {"string_repeat", nullptr, 2},
    {"string_letters", nullptr, 1},
    {"string_digits", nullptr, 1},
    {"string_lettersdigits", nullptr, 1},
    {"string_replace", nullptr, 3},
    {"string_replace_all", nullptr, 3},
    {"string_count", nullptr, 2},
    {"string_hash_to_newline", nullptr, 1},
    {"string_ext", nullptr, 2},
    {"string_starts_with", nullptr, 2},
    {"string_ends_with", nullptr, 2},
    // Splitting, joining, trimming and iteration (not built yet)
    {"string_trim_start", nullptr, 1},
    {"string_trim_end", nullptr, 1},
    {"string_trim", nullptr, 1},
    {"string_split", nullptr, -1},
    {"string_split_ext", nullptr, -1},
    {"string_join", nullptr, -1},
    {"string_join_ext", nullptr, -1},
    {"string_concat", nullptr, -1},
    {"string_concat_ext", nullptr, -1},
    {"string_foreach", nullptr, -1},
    // Arrays: access, creation, editing and search
    {"array_length", F_Array_length, 1},
    {"array_length_1d", F_Array_length, 1},
    {"array_length_2d", F_Array_length_2d, 2},
    {"array_height_2d", F_Array_height_2d, 1},
    {"array_get", F_Array_get, 2},
    {"array_set", F_Array_set, 3},
    {"array_set_pre", F_Array_set_pre, 3},
    {"array_set_post", F_Array_set_post, 3},
    {"array_get_2D", F_Array_get_2D, 2},
    {"array_set_2D", F_Array_set_2D, 3},
    {"array_set_2D_pre", F_Array_set_2D_pre, 3},
    {"array_set_2D_post", F_Array_set_2D_post, 3},
    {"array_equals", F_Array_equals, 2},
    {"array_create", F_Array_create, -1},
    {"array_copy", F_Array_copy, 5},
    {"array_resize", F_Array_resize, 2},
    {"array_push", F_Array_push, -1},
    {"array_pop", F_Array_pop, 1},
    {"array_shift", F_Array_shift, 1},
    {"array_insert", F_Array_insert, -1},
    {"array_delete", F_Array_delete, 3},
    {"array_first", F_Array_first, 1},
    {"array_last", F_Array_last, 1},
    {"array_get_index", F_Array_get_index, -1},
    {"array_contains", F_Array_contains, -1},
    {"array_contains_ext", F_Array_contains_ext, -1},
    {"array_concat", F_Array_concat, -1},
    {"@@array_set_owner@@", F_Array_set_owner, 1},
    // Arrays: callbacks, ordering and sets
    {"array_sort", F_Array_sort, 2},
    {"array_shuffle", F_Array_shuffle, -1},
    {"array_shuffle_ext", F_Array_shuffle_ext, -1},
    {"array_create_ext", F_Array_create_ext, 2},
    {"array_find_index", F_Array_find_index, -1},
    {"array_any", F_Array_any, -1},
    {"array_all", F_Array_all, -1},
    {"array_foreach", F_Array_foreach, -1},
    {"array_reduce", F_Array_reduce, -1},
    {"array_filter", F_Array_filter, -1},
    {"array_filter_ext", F_Array_filter_ext, -1},
    {"array_map", F_Array_map, -1},
    {"array_map_ext", F_Array_map_ext, -1},
    {"array_copy_while", F_Array_copy_while, -1},
    {"array_unique", F_Array_unique, -1},
    {"array_unique_ext", F_Array_unique_ext, -1},
    {"array_reverse", F_Array_reverse, -1},
    {"array_reverse_ext", F_Array_reverse_ext, -1},
    {"array_union", F_Array_union, -1},
    {"array_intersection", F_Array_intersection, -1},
    // Methods and weak references
    {"method", F_method, 2},
    {"method_get_index", F_method_get_index, 1},
    {"method_get_self", F_method_get_self, 1},
    {"method_call", F_method_call, -1},
    {"weak_ref_create", F_weak_ref_create, 1},
    {"weak_ref_alive", F_weak_ref_alive, 1},
    {"weak_ref_any_alive", F_weak_ref_any_alive, -1},
};

}  // namespace

const MathModuleEntry* MathModule_Table(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kMathModule / sizeof kMathModule[0]);
  return kMathModule;
}

void Function_Math_Init() {
  std::string skipped;
  for (const MathModuleEntry& e : kMathModule) {
    if (e.function) {
      Code_Function_Add(e.name, e.function, e.argumentCount);
    } else {
      skipped += skipped.empty() ? "" : " ";
      skipped += e.name;
    }
  }
  if (!skipped.empty()) DebugConsole->Output("Math builtins not built yet: %s\n", skipped.c_str());
}
