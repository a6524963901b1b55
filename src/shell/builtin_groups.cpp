// The builtin function groups in registration order. A group whose
// subsystem is not built yet prints its label and registers nothing, so the
// order and the labels stay those of the whole runner.
#include "shell/builtin_groups.h"

#include "core/console.h"
#include "core/exceptions.h"
#include "core/script.h"
#include "core/vm_exec.h"
#include "ds/ds_builtins.h"
#include "ds/json.h"
#include "ds/math_module.h"
#include "input/gamepad.h"
#include "input/input_hooks.h"
#include "instance/event_dispatch.h"
#include "instance/object_builtins.h"
#include "io/io_builtins.h"

namespace {

// Instances, collisions and game control, with the runtime's own groups
// (internal builtins, scripts, the interpreter's call stack).
void RegisterGameGroup() {
  Events_RegisterBuiltins();
  Object_RegisterBuiltins();
  InternalBuiltins_Register();
  Script_RegisterBuiltins();
  VM_RegisterBuiltins();
}

// The file builtins with the JSON ones.
void RegisterFileGroup() {
  IO_RegisterBuiltins();
  Json_RegisterBuiltins();
}

struct BuiltinGroup {
  const char* label;
  void (*registerGroup)();
};

const BuiltinGroup kGroups[] = {
    {"HighScore..", nullptr},
    {"Game..", RegisterGameGroup},
    {"Math..", Function_Math_Init},
    {"Graphic..", nullptr},
    {"Action..", nullptr},
    {"File..", RegisterFileGroup},
    {"Resource..", nullptr},
    {"Interaction..", Input_RegisterBuiltins},
    {"3D..", nullptr},
    {"Particle..", nullptr},
    {"Misc..", nullptr},
    {"Time..", nullptr},
    {"DS..", Ds_RegisterBuiltins},
    {"Sound..", nullptr},
    {"Physics..", nullptr},
    {"Gamepad..", Gamepad_RegisterBuiltins},
    {"Buffers..", nullptr},
    {"Networking..", nullptr},
    {"Shaders..", nullptr},
    {"Kestrel..", Input_RegisterDeviceBuiltins},
    {"Multiplayer..", nullptr},
};

}  // namespace

void InitTQLFunctions() {
  for (const BuiltinGroup& group : kGroups) {
    StartupConsole->Output("%s", group.label);
    if (group.registerGroup) group.registerGroup();
  }
  StartupConsole->Output("Fini\n");
}
