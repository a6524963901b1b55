// Small helpers on script arrays: a copy without one element, and the
// position of an array among the values of a list or the cells of an array,
// found by content (array_equals), not by identity.
#include "game/import/import_scripts.h"

TQL_BUILTIN(array_copy);
TQL_BUILTIN(array_create);
TQL_BUILTIN(array_equals);
TQL_BUILTIN(array_length);
TQL_BUILTIN(ds_list_size);
TQL_BUILTIN(ds_list_find_value);

using tql::Arg;

namespace {

bool SameContent(const RValue& array, const RValue& candidate) {
  return tql::Truthy(tql::CallBuiltin(builtin_array_equals, {array, candidate}));
}

}  // namespace

// The elements before index, then those after it. An index at or past the
// end gives a whole copy: the first copy takes every element and the new
// array grows to hold them; nothing follows to be copied.
TQL_SCRIPT(tql_Script__array_delete) {
  ScriptFrame frame("tql_Script__array_delete");
  const RValue& array = Arg(argc, args, 0);
  const RValue& index = Arg(argc, args, 1);
  const double n = tql::CallBuiltinReal(builtin_array_length, {array});
  const RValue out = tql::CallBuiltin(builtin_array_create, {RValue(n - 1)});
  tql::CallBuiltin(builtin_array_copy, {out, RValue(0.0), array, RValue(0.0), index});
  const double at = tql::Real(index);
  if (tql::Less(at, n))
    tql::CallBuiltin(builtin_array_copy, {out, index, array, RValue(at + 1), RValue(n - at)});
  tql::AssignValue(result, out);
  return result;
}
TQL_REGISTER_CODE(tql_Script__array_delete);
TQL_SINGLE_BINDER(_array_delete);

// The lowest position of the list whose value equals the array, else -1.
TQL_SCRIPT(tql_Script__ds_list_get_array_index) {
  ScriptFrame frame("tql_Script__ds_list_get_array_index");
  const RValue& list = Arg(argc, args, 0);
  const RValue& array = Arg(argc, args, 1);
  const double size = tql::CallBuiltinReal(builtin_ds_list_size, {list});
  for (double i = 0; tql::Less(i, size); i += 1) {
    if (SameContent(array, tql::CallBuiltin(builtin_ds_list_find_value, {list, RValue(i)}))) {
      tql::AssignReal(result, i);
      return result;
    }
  }
  tql::AssignReal(result, -1);
  return result;
}
TQL_REGISTER_CODE(tql_Script__ds_list_get_array_index);
TQL_SINGLE_BINDER(_ds_list_get_array_index);

// The highest cell whose element equals the array, searching backward; -1.
TQL_SCRIPT(tql_Script__array_get_array_index) {
  ScriptFrame frame("tql_Script__array_get_array_index");
  const RValue& arrays = Arg(argc, args, 0);
  const RValue& array = Arg(argc, args, 1);
  const RValue length = tql::CallBuiltin(builtin_array_length, {arrays});
  RValue last;
  RValue_SubInt(&last, &length, 1);  // a non-array's undefined length: the operator's own error
  if (tql::IsAbsent(last)) return result;
  for (double i = tql::Real(last); !tql::Less(i, 0); i -= 1) {
    if (SameContent(array, tql::Element(arrays, static_cast<int32_t>(i)))) {
      tql::AssignReal(result, i);
      return result;
    }
  }
  tql::AssignReal(result, -1);
  return result;
}
TQL_REGISTER_CODE(tql_Script__array_get_array_index);
TQL_SINGLE_BINDER(_array_get_array_index);
