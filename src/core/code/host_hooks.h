#pragma once
// What the script runtime asks of the program that hosts it (the shell,
// which fills the table at start-up; see runner_init.cpp). Everything else
// the runtime calls is below it or inside it. A slot left null reads as
// "nothing there": no messages pumped, no end requested, no extensions.
#include <cstdint>

#include "core/values/value.h"

struct HostHooks {
  // Handles the window's pending messages: long script loops call it every
  // few thousand branches, the error dialog before it opens.
  void (*processMessages)() = nullptr;
  // True once the game has been asked to end (global scripts stop).
  bool (*endRequested)() = nullptr;
  // The error dialog's abort: the game ends by the error.
  void (*endGameByError)() = nullptr;
  // Clears the keyboard and mouse state after an error was shown.
  void (*clearInput)() = nullptr;
  // The native extensions' functions: the id of a name (-1 for none), and a
  // call by function id (FUNCTION_ID_EXTENSION_BASE and up) with the builtin
  // argument order (false for no such id).
  int32_t (*extensionFind)(const char* name) = nullptr;
  bool (*extensionCall)(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                        RValue* result) = nullptr;
};

// A plain global: the interpreter reads the pump from its loop.
extern constinit HostHooks g_hostHooks;
inline HostHooks& Host_Hooks() {
  return g_hostHooks;
}
