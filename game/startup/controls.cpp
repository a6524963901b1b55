// The script file Controls: one step's raw input turned into the player's
// named control flags, keyboard with mouse and the pad in slot gp at the
// same time, and isGamepad, the device the player used last.
#include <cstdint>

#include "game/common/script_struct.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(gamepad_axis_value);
TQL_BUILTIN(gamepad_button_check);
TQL_BUILTIN(gamepad_button_check_pressed);
TQL_BUILTIN(keyboard_check);
TQL_BUILTIN(keyboard_check_pressed);
TQL_BUILTIN(mouse_check_button);
TQL_BUILTIN(mouse_check_button_pressed);
TQL_BUILTIN(mouse_wheel_down);
TQL_BUILTIN(mouse_wheel_up);
TQL_GLOBAL(gp);
TQL_GLOBAL(gamepad_check_any);
TQL_GLOBAL(SetControls);
TQL_GLOBAL(isGamepad);
TQL_GLOBAL(k_up);
TQL_GLOBAL(k_lt);
TQL_GLOBAL(k_dn);
TQL_GLOBAL(k_rt);
TQL_GLOBAL(k_rot_l);
TQL_GLOBAL(k_rot_r);
TQL_GLOBAL(k_rot_l_2);
TQL_GLOBAL(k_rot_r_2);
TQL_GLOBAL(k_rot_u);
TQL_GLOBAL(k_rot_d);
TQL_GLOBAL(k_run);
TQL_GLOBAL(k_interact);
TQL_GLOBAL(k_interact_hold);
TQL_GLOBAL(h_point);
TQL_GLOBAL(v_point);
TQL_GLOBAL(k_aim);
TQL_GLOBAL(k_fire);
TQL_GLOBAL(k_fire_hold);
TQL_GLOBAL(k_switch_up);
TQL_GLOBAL(k_switch_down);
TQL_GLOBAL(k_switch_weapon_1);
TQL_GLOBAL(k_switch_weapon_2);
TQL_GLOBAL(k_switch_weapon_3);

namespace {

// Key codes and mouse buttons of the runner.
constexpr int32_t kAnyKey = 1, kShift = 16, kSpace = 32, kKey1 = 49, kKey2 = 50, kKey3 = 51, kKeyA = 65,
                  kKeyD = 68, kKeyS = 83, kKeyW = 87;
constexpr int32_t kAnyButton = -1, kMouseLeft = 1, kMouseRight = 2;
// Pad controls.
constexpr int32_t kFace1 = 32769, kFace2 = 32770, kFace3 = 32771, kFace4 = 32772, kShoulderL = 32773,
                  kShoulderR = 32774, kTriggerL = 32775, kTriggerR = 32776, kSelect = 32777, kStart = 32778,
                  kPadUp = 32781, kPadDown = 32782, kPadLeft = 32783, kPadRight = 32784, kLeftX = 32785,
                  kLeftY = 32786, kRightX = 32787, kRightY = 32788;

enum class Check {
  kNone,
  kKey,
  kKeyPressed,
  kMouse,
  kMousePressed,
  kWheelUp,
  kWheelDown,
  kPad,
  kPadPressed,
  kAxisBelow,
  kAxisAbove
};

struct Test {
  Check check;
  int32_t code;
};

RValue Pad(const CompiledCodeRef& builtin, int32_t code) {
  return tql::CallBuiltin(builtin, {tql::Global(global_gp), RValue(code)});
}

double Axis(int32_t axis) {
  return tql::Real(Pad(builtin_gamepad_axis_value, axis));
}

// One check as its builtin answers it.
RValue Ask(const Test& t) {
  switch (t.check) {
    case Check::kKey:
      return tql::CallBuiltin(builtin_keyboard_check, {RValue(t.code)});
    case Check::kKeyPressed:
      return tql::CallBuiltin(builtin_keyboard_check_pressed, {RValue(t.code)});
    case Check::kMouse:
      return tql::CallBuiltin(builtin_mouse_check_button, {RValue(t.code)});
    case Check::kMousePressed:
      return tql::CallBuiltin(builtin_mouse_check_button_pressed, {RValue(t.code)});
    case Check::kWheelUp:
      return tql::CallBuiltin(builtin_mouse_wheel_up, {});
    case Check::kWheelDown:
      return tql::CallBuiltin(builtin_mouse_wheel_down, {});
    case Check::kPad:
      return Pad(builtin_gamepad_button_check, t.code);
    case Check::kPadPressed:
      return Pad(builtin_gamepad_button_check_pressed, t.code);
    case Check::kAxisBelow:
      return RValue(tql::Less(Axis(t.code), 0));
    case Check::kAxisAbove:
      return RValue(tql::Greater(Axis(t.code), 0));
    case Check::kNone:
      break;
  }
  return RValue(false);
}

// A flag: the or of its checks, left to right, stopping at the first true.
struct Flag {
  const CompiledCodeRef* var;
  Test tests[3];
};

// Top to bottom in the order they are written; h_point and v_point stand
// between k_interact_hold and k_aim.
const Flag kFlagsBeforePoint[] = {
    {&global_k_up, {{Check::kKey, kKeyW}, {Check::kPad, kPadUp}, {Check::kAxisBelow, kLeftY}}},
    {&global_k_lt, {{Check::kKey, kKeyA}, {Check::kPad, kShoulderL}}},
    {&global_k_dn, {{Check::kKey, kKeyS}, {Check::kPad, kPadDown}, {Check::kAxisAbove, kLeftY}}},
    {&global_k_rt, {{Check::kKey, kKeyD}, {Check::kPad, kShoulderR}}},
    {&global_k_rot_l, {{Check::kPad, kPadLeft}, {Check::kAxisBelow, kLeftX}}},
    {&global_k_rot_r, {{Check::kPad, kPadRight}, {Check::kAxisAbove, kLeftX}}},
    {&global_k_rot_l_2, {{Check::kAxisBelow, kRightX}}},
    {&global_k_rot_r_2, {{Check::kAxisAbove, kRightX}}},
    {&global_k_rot_u, {{Check::kAxisBelow, kRightY}}},
    {&global_k_rot_d, {{Check::kAxisAbove, kRightY}}},
    {&global_k_run, {{Check::kKey, kShift}, {Check::kPad, kFace3}}},
    {&global_k_interact, {{Check::kKeyPressed, kSpace}, {Check::kPadPressed, kFace1}}},
    {&global_k_interact_hold, {{Check::kKey, kSpace}, {Check::kPad, kFace1}}},
};
const Flag kFlagsAfterPoint[] = {
    {&global_k_aim, {{Check::kMouse, kMouseRight}, {Check::kPad, kTriggerR}}},
    {&global_k_fire, {{Check::kMousePressed, kMouseLeft}, {Check::kPadPressed, kFace1}}},
    {&global_k_fire_hold, {{Check::kMouse, kMouseLeft}, {Check::kPad, kFace1}}},
    {&global_k_switch_up, {{Check::kWheelUp, 0}, {Check::kPadPressed, kFace2}}},
    {&global_k_switch_down, {{Check::kWheelDown, 0}, {Check::kPadPressed, kFace4}}},
};

bool AnyOf(const Test (&tests)[3]) {
  for (const Test& t : tests) {
    if (t.check == Check::kNone) break;
    if (tql::Truthy(Ask(t))) return true;
  }
  return false;
}

template <size_t N>
void WriteFlags(CInstance* self, const Flag (&flags)[N]) {
  for (const Flag& f : flags) tql::SetSelfMember(self, *f.var, RValue(AnyOf(f.tests)));
}

// Whatever happens on the pad, in the order it is asked for.
const int32_t kAnyButtons[] = {kPadUp, kPadLeft,   kPadDown,  kPadRight,  kFace1,    kFace2, kFace3,
                               kFace4, kShoulderL, kTriggerL, kShoulderR, kTriggerR, kStart, kSelect};
const int32_t kAnyAxes[] = {kLeftY, kRightY, kLeftX, kRightX};

}  // namespace

// True when any pad control of slot gp is active; otherwise no value at
// all (undefined, which a condition reads as false).
TQL_SCRIPT(tql_Script_gamepad_check_any) {
  ScriptFrame frame("tql_Script_gamepad_check_any");
  RValue_AssignUndefined(&result);
  for (int32_t b : kAnyButtons) {
    if (tql::Truthy(Pad(builtin_gamepad_button_check, b))) {
      tql::AssignValue(result, RValue(true));
      return result;
    }
  }
  for (int32_t a : kAnyAxes) {
    if (!tql::Equal(Axis(a), 0)) {
      tql::AssignValue(result, RValue(true));
      return result;
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_gamepad_check_any);

// The flags of one step on self (the player). Activity on both devices in
// one step leaves isGamepad true.
TQL_SCRIPT(tql_Script_SetControls) {
  ScriptFrame frame("tql_Script_SetControls");
  if (tql::Truthy(tql::CallBuiltin(builtin_keyboard_check, {RValue(kAnyKey)})) ||
      tql::Truthy(tql::CallBuiltin(builtin_mouse_check_button, {RValue(kAnyButton)})))
    tql::SetSelfMember(self, global_isGamepad, RValue(false));
  if (tql::Truthy(tql::CallScript(tql_Script_gamepad_check_any, {}, self, other)))
    tql::SetSelfMember(self, global_isGamepad, RValue(true));
  WriteFlags(self, kFlagsBeforePoint);
  tql::SetSelfMember(self, global_h_point, RValue(0));
  tql::SetSelfMember(self, global_v_point, RValue(0));
  WriteFlags(self, kFlagsAfterPoint);
  // The weapon keys keep the pressed check's own value.
  tql::SetSelfMember(self, global_k_switch_weapon_1,
                     tql::CallBuiltin(builtin_keyboard_check_pressed, {RValue(kKey1)}));
  tql::SetSelfMember(self, global_k_switch_weapon_2,
                     tql::CallBuiltin(builtin_keyboard_check_pressed, {RValue(kKey2)}));
  tql::SetSelfMember(self, global_k_switch_weapon_3,
                     tql::CallBuiltin(builtin_keyboard_check_pressed, {RValue(kKey3)}));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_SetControls);

TQL_SCRIPT(tql_GlobalScript_Controls) {
  ScriptFrame frame("tql_GlobalScript_Controls");
  KKObjectBase* global = Object_GlobalObject();
  tql::BindGlobalMethod(global_gamepad_check_any, tql_Script_gamepad_check_any, global);
  tql::BindGlobalMethod(global_SetControls, tql_Script_SetControls, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_Controls);
