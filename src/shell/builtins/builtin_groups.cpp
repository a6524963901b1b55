// The builtin function groups in registration order. A group whose
// subsystem is not built yet prints its label and registers nothing, so the
// order and the labels stay those of the whole runner.
#include "shell/builtins/builtin_groups.h"

#include "audio/audio.h"
#include "core/errors/console.h"
#include "core/vm/exec/vm_exec.h"
#include "debug/audio_window.h"
#include "debug/debug_view.h"
#include "draw/graphics/buffer_graphics.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/graphics/vertex_buffer.h"
#include "draw/sprites/sprite_builtins.h"
#include "draw/text/font.h"
#include "draw/text/text.h"
#include "draw/textures/texture_table.h"
#include "ds/collections/ds_builtins.h"
#include "ds/formats/csv.h"
#include "ds/formats/json.h"
#include "ds/language/math_module.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/vertex_format.h"
#include "input/gamepad.h"
#include "input/input_builtins.h"
#include "io/files/high_score.h"
#include "io/files/io_builtins.h"
#include "net/http_builtins.h"
#include "net/socket_table.h"
#include "rollback/rollback_game.h"
#include "sequence/sequence_builtins.h"
#include "shell/builtins/dialog_builtins.h"
#include "shell/builtins/kestrel_builtins.h"
#include "shell/builtins/misc_builtins.h"
#include "shell/builtins/release_mode.h"
#include "shell/builtins/resource_builtins.h"
#include "shell/loop/command_line.h"
#include "shell/loop/game_change.h"
#include "shell/saves/saved_game.h"
#include "shell/window/wallpaper_config.h"
#include "world/events/event_dispatch.h"
#include "world/gestures/gestures.h"
#include "world/instance_draw.h"
#include "world/motion/mp_grid_ds.h"
#include "world/motion/path_draw.h"
#include "world/particles/particle_builtins.h"
#include "world/physics/physics_builtins.h"
#include "world/rooms/surface_targets.h"
#include "world/rooms/tilemap.h"
#include "world/rooms/view_mapping.h"
#include "world/rooms/view_matrices.h"
#include "world/run/time_source.h"
#include "world/skeleton/skeleton_builtins.h"
#include "world/variables/global_variables.h"

namespace {

// Vertex buffers come after the byte buffers; their writers, submit and
// freeze have unchecked bodies for release mode.
void RegisterVertexBuffers() {
  VertexBuffer_RegisterBuiltins();
  int count = 0;
  const VertexReleasePair* pairs = VertexBuffer_ReleasePairs(&count);
  for (int i = 0; i < count; ++i)
    ReleaseMode_RegisterPair(pairs[i].name, pairs[i].checked, pairs[i].unchecked);
}

void RegisterShaders() {
  Shader_RegisterBuiltins();
  TextureStage_RegisterBuiltins();
  VertexFormat_RegisterBuiltins();
}

// The 3D group, then matrix_set (the world's) in its place.
void RegisterGraphics3DGroup() {
  Graphics3D_RegisterBuiltins();
  ViewMatrices_RegisterBuiltins();
}

// The graphics table first; text measuring and the font builtins then take
// their places in it and append the rest.
void RegisterGraphicGroup() {
  Graphics_RegisterBuiltins();
  ViewMapping_RegisterBuiltins();
  SurfaceTargets_RegisterBuiltins();
  InstanceDraw_RegisterBuiltins();
  PathDraw_RegisterBuiltins();
  Skeleton_RegisterBuiltins();
  Text_RegisterBuiltins();
  Font_RegisterBuiltins();
  Sprite_RegisterGraphicsBuiltins();
  DebugView_RegisterBuiltins();
}

// The file builtins with the HTTP and JSON ones and load_csv.
void RegisterFileGroup() {
  IO_RegisterBuiltins();
  BufferGraphics_RegisterBuiltins();
  Http_RegisterBuiltins();
  Json_RegisterBuiltins();
  Csv_RegisterBuiltins();
}

// The platform-services and Windows 8 tables, then the layer group.
void RegisterKestrelGroup() {
  KestrelBuiltins_Register();
  Win8Builtins_Register();
  InitLayerFunctions();
  Sequence_RegisterLayerBuiltins();
}

// The data-structure builtins; the world's ds_grid_to_mp_grid takes its
// place among them.
void RegisterDsGroup() {
  Function_Data_Structures_Init();
  MPGrid_RegisterDsBuiltin();
}

// The sound builtins; the debug overlay's audio windows take their places.
void RegisterSoundGroup() {
  Audio_RegisterBuiltins();
  AudioWindow_RegisterBuiltins();
}

// The socket table and its builtins; "-networkdebug" dumps what moves.
void RegisterNetworkGroup() {
  Network_DebugDump() = Runner_Options().networkDebug;
  Network_Init();
}

// The rollback builtins, then the wallpaper configuration.
void RegisterMultiplayerGroup() {
  Rollback_RegisterBuiltins();
  WallpaperConfig_RegisterBuiltins();
}

// The world's game group; the saved games and the game change are the
// shell's and take their places in it.
void RegisterGameGroup() {
  Events_RegisterBuiltins();
  SavedGame_RegisterBuiltins();
  GameChange_RegisterBuiltin();
}

struct BuiltinGroup {
  const char* label;
  void (*registerGroup)();
};

const BuiltinGroup kGroups[] = {
    {"HighScore..", HighScore_Load},
    {"Game..", RegisterGameGroup},
    {"Math..", Function_Math_Init},
    {"Graphic..", RegisterGraphicGroup},
    {"Action..", nullptr},
    {"File..", RegisterFileGroup},
    {"Resource..", ResourceBuiltins_Register},
    {"Interaction..", BuiltinGroups_RegisterInteraction},
    {"3D..", RegisterGraphics3DGroup},
    {"Particle..", Particle_RegisterBuiltins},
    {"Misc..", Misc_RegisterBuiltins},
    {"Time..", TimeSource_RegisterBuiltins},
    {"DS..", RegisterDsGroup},
    {"Sound..", RegisterSoundGroup},
    {"Physics..", Physics_RegisterBuiltins},
    {"Gamepad..", Gamepad_RegisterBuiltins},
    {"Buffers..", RegisterVertexBuffers},
    {"Networking..", RegisterNetworkGroup},
    {"Shaders..", RegisterShaders},
    {"Kestrel..", RegisterKestrelGroup},
    {"Multiplayer..", RegisterMultiplayerGroup},
};

}  // namespace

void BuiltinGroups_RegisterInteraction() {
  const bool newFormat = Runner_Globals().majorVersion > 1;
  Dialog_RegisterBuiltins();
  Input_RegisterBuiltins(newFormat);
  if (newFormat) Gesture_RegisterBuiltins();
}

void InitTQLFunctions() {
  for (const BuiltinGroup& group : kGroups) {
    StartupConsole->Output("%s", group.label);
    if (group.registerGroup) group.registerGroup();
  }
  StartupConsole->Output("Fini\n");
}
