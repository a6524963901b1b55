#pragma once
// The runtime as a game whose data has loaded and whose global scripts have
// run, for programs without a test framework (fuzz targets, benchmarks):
// the builtins the game's scripts call, a global object, errors raised as
// in a running game with no dialogs, and the consoles quiet.
#include "core/code/builtin_table.h"
#include "core/code/script.h"
#include "core/errors/console.h"
#include "core/errors/error_context.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "draw/graphics/buffer_graphics.h"
#include "ds/collections/ds_builtins.h"
#include "ds/language/math_module.h"
#include "game/game_code_env.h"
#include "io/files/io_builtins.h"
#include "shell/builtins/misc_builtins.h"

// False when the code table was refused or a global script failed.
inline bool GameRuntime_Start() {
  GC_Init();
  ObjectContainer_Create();
  RValue holder;
  Object_GlobalObject() = Struct_New(&holder);
  Error_Context().gameDataLoaded = true;
  Error_Context().headless = true;
  InternalBuiltins_Register();
  Script_RegisterBuiltins();
  Function_Math_Init();
  IO_RegisterBuiltins();
  BufferGraphics_RegisterBuiltins();
  IO_RegisterDigestBuiltins();
  Function_Data_Structures_Init();
  DebugBuiltins_Register();
  static DummyConsole quiet;
  DebugConsole = OutputConsole = &quiet;
  static GameCodeImage code;
  return GameCode_Load(code, {}) && Script_Prepare();
}
