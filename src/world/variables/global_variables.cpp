// The builtin global variables: arguments of the running code, constants,
// the room and its settings, score, lives and health, game identity and
// directories, the running room's instances, clock and calendar, the
// running event and the last error. Input, graphics and audio values come
// through the hooks of their subsystems; unset hooks read 0.
#include "world/variables/global_variables.h"

#include <cmath>
#include <utility>

#include "core/code/builtin_variables.h"
#include "core/code/code.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/variables/global_variable_values.h"
#include "world/variables/room_display.h"

namespace {

using globvar::SetReal;

constexpr const char* kIllegalArgument = "illegal access of argument, argument is not provided to script";
constexpr int32_t kNamedArguments = 16;

// ---- Arguments -------------------------------------------------------------

bool GetArgumentRelative(CInstance*, int32_t, RValue* out) {
  return SetReal(out, 0);  // event code runs with the flag cleared, and nothing sets it
}

bool GetArgument(CInstance*, int32_t index, RValue* out) {
  RValue_Free(out);
  const ScriptArgumentBlock& args = Script_CurrentArguments();
  if (index < 0 || index >= args.count) {
    Error_Report("%s", kIllegalArgument);
    return false;
  }
  RValue_CopyConstruct(out, &args.values[index]);
  return true;
}

// The argument vector holds exactly the passed values: a write to a slot the
// caller did not pass would land past it, so it is refused with the read's
// message.
RValue* WritableArgument(int32_t slot) {
  const ScriptArgumentBlock& args = Script_CurrentArguments();
  if (slot >= args.count) {
    Error_Report("%s", kIllegalArgument);
    return nullptr;
  }
  return &args.values[slot];
}

bool SetArgument(CInstance*, int32_t index, RValue* value) {
  int32_t slot = index >= 0 && index < kNamedArguments ? index : 0;
  RValue* target = WritableArgument(slot);
  if (!target) return false;
  Array_SetValue(target, value, nullptr, kNoArrayIndex);
  return true;
}

template <int32_t N>
bool GetArgumentN(CInstance* self, int32_t index, RValue* out) {
  RValue_Free(out);
  RValue_ConstructUndefined(out);
  const ScriptArgumentBlock& args = Script_CurrentArguments();
  if (args.count <= N) return true;
  return Array_Access(out, &args.values[N], AsObject(self), index, false, false);
}

template <int32_t N>
bool SetArgumentN(CInstance*, int32_t index, RValue* value) {
  RValue* target = WritableArgument(N);
  if (!target) return false;
  Array_SetValue(target, value, nullptr, index);
  return true;
}

bool GetArgumentCount(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Script_CurrentArguments().count);
}

template <int32_t... N>
void RegisterNamedArguments(std::integer_sequence<int32_t, N...>) {
  static const char* const names[] = {"argument0",  "argument1",  "argument2",  "argument3",
                                      "argument4",  "argument5",  "argument6",  "argument7",
                                      "argument8",  "argument9",  "argument10", "argument11",
                                      "argument12", "argument13", "argument14", "argument15"};
  (Variable_BuiltIn_Register(names[N], GetArgumentN<N>, SetArgumentN<N>), ...);
}

// ---- Constants -------------------------------------------------------------

bool GetDebugMode(CInstance*, int32_t, RValue* out) {
  return SetReal(out, (Runner_Globals().generalInfo & 1) == 0 ? 1 : 0);
}
bool GetPointerInvalid(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  out->i64 = -1;
  out->flags = 0;
  out->kind = VALUE_PTR;
  return true;
}
bool GetPointerNull(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  out->i64 = 0;
  out->flags = 0;
  out->kind = VALUE_PTR;
  return true;
}
bool GetUndefined(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_ConstructUndefined(out);
  return true;
}
bool GetNaN(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  out->i64 = 0x7FF8000000000000LL;
  out->flags = 0;
  out->kind = VALUE_REAL;
  return true;
}
bool GetInfinity(CInstance*, int32_t, RValue* out) {
  return SetReal(out, HUGE_VAL);
}

}  // namespace

// The rest of the groups live in their own files; this registers them all
// in their one order.
void GlobalVariables_RegisterArguments() {
  Variable_BuiltIn_Register("argument_relative", GetArgumentRelative, nullptr);
  Variable_BuiltIn_Register("argument", GetArgument, SetArgument);
  RegisterNamedArguments(std::make_integer_sequence<int32_t, kNamedArguments>{});
  Variable_BuiltIn_Register("argument_count", GetArgumentCount, nullptr);
  Variable_BuiltIn_Register("debug_mode", GetDebugMode, nullptr);
  Variable_BuiltIn_Register("pointer_invalid", GetPointerInvalid, nullptr);
  Variable_BuiltIn_Register("pointer_null", GetPointerNull, nullptr);
  Variable_BuiltIn_Register("undefined", GetUndefined, nullptr);
  Variable_BuiltIn_Register("NaN", GetNaN, nullptr);
  Variable_BuiltIn_Register("infinity", GetInfinity, nullptr);
}

void Variable_BuiltIn_RegisterGlobals() {
  GlobalVariables_RegisterArguments();
  GlobalVariables_RegisterRoom();
  ViewVariables_Register();
  GlobalVariables_RegisterState();
  GlobalVariables_RegisterPlaceholders(kSystemNames);
  GlobalVariables_RegisterPlaceholders(kRollbackNames);
  GlobalVariables_RegisterPlaceholders(kWallpaperNames);
}
