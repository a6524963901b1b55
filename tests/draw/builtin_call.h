#pragma once
// Runs builtins through the builtin table by name for the drawing tests:
// the result, the message a call raised ("" for none), and array values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/objects/array.h"
#include "tests/core/error_env.h"

namespace builtincall {

inline RValue Call(const char* name, std::vector<RValue> values, CInstance* self = nullptr) {
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  const int32_t index = Code_Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name;
  if (index < 0) return result;
  Builtin_Call(self, self, result, static_cast<int>(pointers.size()), index, pointers.data());
  return result;
}

inline std::string ErrorOf(const char* name, std::vector<RValue> values) {
  try {
    Call(name, std::move(values));
  } catch (const KKTQLException& e) {
    const RValue* message = ThrownMember(e, "message");
    return message ? message->Text() : "?";
  }
  return "";
}

inline std::vector<RValue> Reals(std::vector<double> values) {
  return {values.begin(), values.end()};
}

inline RValue Array(const std::vector<double>& values) {
  RValue v;
  RValueArray* array = RValue_NewArray(&v, static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) RValue_AssignReal(&array->items[i], values[i]);
  return v;
}

inline std::vector<double> Elements(const RValue& v) {
  std::vector<double> out;
  if (v.Kind() != VALUE_ARRAY) return out;
  for (int32_t i = 0; i < v.array->length; ++i) out.push_back(v.array->items[i].real);
  return out;
}

}  // namespace builtincall
