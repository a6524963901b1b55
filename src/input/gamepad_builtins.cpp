// The gamepad builtins, the mapping builtins, and the start-up that loads
// the mapping texts and the controller layer.
#include <cstdlib>
#include <cstring>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "input/gamepad.h"
#include "input/gamepad_backend.h"
#include "input/gamepad_mapping.h"
#include "io/buffers/load_save.h"
#include "io/files/save_area.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

void SetReal(RValue& result, double d) {
  RValue_AssignReal(&result, d);
}

Gamepad* PadArg(RValue* args) {
  return Gamepad_Get(Arg_GetInt32(args, 0));
}

// A read of the pad (or 0 without one), after the missing-layer line.
template <typename Read>
void ReadPad(RValue& result, RValue* args, Read read) {
  Gamepad_ReportNoXInput();
  int32_t slot = Arg_GetInt32(args, 0);
  Gamepad* g = Gamepad_Get(slot);
  SetReal(result, g ? read(*g, slot) : 0.0);
}

void F_IsSupported(RValue& r, CInstance*, CInstance*, int, RValue*) {
  SetReal(r, XInput_IsLoaded() ? 1 : 0);
}

void F_GetDeviceCount(RValue& r, CInstance*, CInstance*, int, RValue*) {
  SetReal(r, Gamepad_Count());
}

void F_IsConnected(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad* g = PadArg(args);
  SetReal(r, g && g->connected ? 1 : 0);
}

void F_GetDescription(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad* g = PadArg(args);
  RValue_SetString(&r, g ? g->description : "");
}

void F_GetButtonThreshold(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad* g = PadArg(args);
  SetReal(r, g ? g->buttonThreshold : 0.0);
}

// Both setters take 0.0 to 1.0 and keep the old value otherwise.
void SetUnitValue(RValue& r, RValue* args, float Gamepad::*field, const char* error) {
  SetReal(r, 0);
  Gamepad* g = PadArg(args);
  if (!g) return;
  float v = Arg_GetFloat(args, 1);
  if (!(v >= 0.0f && v <= 1.0f)) {
    Error_Report("%s", error);
    return;
  }
  g->*field = v;
}

void F_SetButtonThreshold(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  SetUnitValue(r, args, &Gamepad::buttonThreshold, "Button threshold is outside the accepted range");
}

void F_GetAxisDeadzone(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad* g = PadArg(args);
  SetReal(r, g ? g->axisDeadZone : 0.0);
}

void F_SetAxisDeadzone(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  SetUnitValue(r, args, &Gamepad::axisDeadZone, "Axis dead zone is outside the accepted range");
}

void F_ButtonCount(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad* g = PadArg(args);
  SetReal(r, g ? g->GetButtonCount() : 0);
}

void F_ButtonCheck(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  int32_t value = Arg_GetInt32(args, 1);
  ReadPad(r, args, [&](Gamepad& g, int32_t slot) {
    return g.ButtonCheck(Gamepad_MapButtonConstant(slot, value)) ? 1.0 : 0.0;
  });
}

void F_ButtonCheckPressed(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  int32_t value = Arg_GetInt32(args, 1);
  ReadPad(r, args, [&](Gamepad& g, int32_t slot) {
    return g.ButtonPressed(Gamepad_MapButtonConstant(slot, value)) ? 1.0 : 0.0;
  });
}

void F_ButtonCheckReleased(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  int32_t value = Arg_GetInt32(args, 1);
  ReadPad(r, args, [&](Gamepad& g, int32_t slot) {
    return g.ButtonReleased(Gamepad_MapButtonConstant(slot, value)) ? 1.0 : 0.0;
  });
}

void F_ButtonValue(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  int32_t value = Arg_GetInt32(args, 1);
  ReadPad(r, args, [&](Gamepad& g, int32_t slot) {
    return static_cast<double>(g.ButtonValue(Gamepad_MapButtonConstant(slot, value)));
  });
}

void F_AxisCount(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad* g = PadArg(args);
  SetReal(r, g ? g->GetAxisCount() : 0);
}

void F_AxisValue(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  int32_t value = Arg_GetInt32(args, 1);
  ReadPad(r, args, [&](Gamepad& g, int32_t slot) {
    return static_cast<double>(g.AxisValue(Gamepad_MapAxisConstant(slot, value)));
  });
}

void F_HatValue(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  int32_t hat = Arg_GetInt32(args, 1);
  ReadPad(r, args, [&](Gamepad& g, int32_t) { return static_cast<double>(g.GetHatValue(hat)); });
}

void F_HatCount(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad* g = PadArg(args);
  SetReal(r, g ? g->GetHatCount() : 0);
}

void F_RemoveMapping(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (Gamepad* g = PadArg(args)) g->RemoveMapping();
}

void F_TestMapping(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (Gamepad* g = PadArg(args)) g->TestMapping(Arg_GetString(args, 1));
}

void F_GetMapping(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad* g = PadArg(args);
  if (!g) return RValue_SetString(&r, "device index out of range");
  char* text = g->GetMappingText();
  RValue_SetString(&r, text ? text : "no mapping");
  delete[] text;
}

void F_GetGuid(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad* g = PadArg(args);
  if (!g) return RValue_SetString(&r, "device index out of range");
  RValue_SetString(&r, g->GetGuid() ? g->GetGuid() : "none");
}

void F_SetVibration(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad_ReportNoXInput();
  SetReal(r, 0);
  if (Gamepad* g = PadArg(args)) g->SetVibration(Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_AddMappingFromString(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  GamepadMapping* m = GamepadMapping_Parse(text);
  if (!m) {
    OutputConsole->Output("Unable to parse mapping string - %s\n", text);
    return;
  }
  GamepadMapping_Push(m);
}

void F_AddMappingFromFile(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  SetReal(r, GamepadMapping_AddFromFile(Arg_GetString(args, 0)));
}

void F_GetHardwareMappings(RValue& r, CInstance*, CInstance*, int, RValue*) {
  std::string text;
  for (GamepadMapping* m = GamepadMapping_Head(); m; m = m->next) text += m->ToString() + "\n";
  RValue_SetString(&r, text.c_str());
}

void F_SetColour(RValue& r, CInstance*, CInstance*, int, RValue* args) {
  Gamepad_ReportNoXInput();
  Arg_GetInt32(args, 0);
  Arg_GetInt32(args, 1);
  SetReal(r, 0);
}

// The name only when argument 1 is there and is a string.
const char* OptionName(int argc, RValue* args) {
  return argc > 1 && (args[1].kind & 0xFFFFFF) == VALUE_STRING ? args[1].Text() : nullptr;
}

void F_SetOption(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Gamepad_ReportNoXInput();
  int32_t slot = Arg_GetInt32(args, 0);
  const char* name = OptionName(argc, args);
  Gamepad* g = Gamepad_Get(slot);
  bool ok = g && argc > 2 && g->SetOption(name, args[2]);
  if (!ok) OutputConsole->Output("Failed to set option '%s' for gamepad %d.\n", name ? name : "", slot);
  RValue_AssignBool(&r, ok);
}

void F_GetOption(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Gamepad_ReportNoXInput();
  int32_t slot = Arg_GetInt32(args, 0);
  const char* name = OptionName(argc, args);
  Gamepad* g = Gamepad_Get(slot);
  GamepadOption* option = g ? g->FindOption(name) : nullptr;
  if (!option) {
    OutputConsole->Output("Could not get option '%s' for gamepad %d.\n", name ? name : "", slot);
    return;
  }
  RValue_CopyAssign(&r, &option->value);
}

struct GamepadBuiltin {
  const char* name;
  Builtin function;
  int32_t argumentCount;
};

const GamepadBuiltin kBuiltins[] = {
    {"gamepad_is_supported", F_IsSupported, 0},
    {"gamepad_get_device_count", F_GetDeviceCount, 0},
    {"gamepad_is_connected", F_IsConnected, 1},
    {"gamepad_get_description", F_GetDescription, 1},
    {"gamepad_get_button_threshold", F_GetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_SetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_SetAxisDeadzone, 2},
    {"gamepad_button_count", F_ButtonCount, 1},
    {"gamepad_button_check", F_ButtonCheck, 2},
    {"gamepad_button_check_pressed", F_ButtonCheckPressed, 2},
    {"gamepad_button_check_released", F_ButtonCheckReleased, 2},
    {"gamepad_button_value", F_ButtonValue, 2},
    {"gamepad_axis_count", F_AxisCount, 1},
    {"gamepad_axis_value", F_AxisValue, 2},
    {"gamepad_hat_value", F_HatValue, 2},
    {"gamepad_hat_count", F_HatCount, 1},
    {"gamepad_remove_mapping", F_RemoveMapping, 1},
    {"gamepad_test_mapping", F_TestMapping, 2},
    {"gamepad_get_mapping", F_GetMapping, 1},
    {"gamepad_get_guid", F_GetGuid, 1},
    {"gamepad_set_vibration", F_SetVibration, 3},
    {"gamepad_add_hardware_mapping_from_string", F_AddMappingFromString, 1},
    {"gamepad_add_hardware_mapping_from_file", F_AddMappingFromFile, 1},
    {"gamepad_get_hardware_mappings", F_GetHardwareMappings, 0},
    {"gamepad_set_color", F_SetColour, 2},
    {"gamepad_set_colour", F_SetColour, 2},
    {"gamepad_set_option", F_SetOption, 3},
    {"gamepad_get_option", F_GetOption, 2},
};

}  // namespace

void Gamepad_RegisterBuiltins() {
  for (const GamepadBuiltin& b : kBuiltins) Code_Function_Add(b.name, b.function, b.argumentCount);
  GamepadMapping_AddFromText(kGamepadBuiltinMappings,
                             static_cast<int32_t>(std::strlen(kGamepadBuiltinMappings)));
  XInput_Load();
}

void Gamepad_LoadUserMappings() {
  // The runner's own look for the file says nothing where it is absent:
  // before a game's name is known there is no save area to look in.
  const char* kUserMappings = "gamecontrollerdb.txt";
  if ((!LoadSave_Roots().saveArea.empty() && LoadSave_SaveFileExists(kUserMappings)) ||
      LoadSave_BundleFileExists(kUserMappings))
    GamepadMapping_AddFromFile(kUserMappings);
  if (const char* variable = std::getenv("SDL_GAMECONTROLLERCONFIG")) {
    if (GamepadMapping* m = GamepadMapping_Parse(variable)) GamepadMapping_Push(m);
  }
}
