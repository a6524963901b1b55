// Room changes, game end and restart: each only sets the pending room value,
// which the frame loop acts on at the end of the frame; game end runs the
// game-end scripts at once, once per run.
#include "world/run/game_builtins.h"

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "core/errors/console.h"
#include "core/errors/debugger_messages.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "input/io_state.h"
#include "world/room_hooks.h"
#include "world/variables/global_variables.h"

namespace {

RunnerGlobals& G() {
  return Runner_Globals();
}

bool Ending() {
  return G().Run_PendingRoom == ROOM_PENDING_END_GAME || G().Run_PendingRoom == ROOM_PENDING_ABORT;
}

void RunEndScripts() {
  CInstance* global = AsInstance(Object_GlobalObject());
  for (int32_t k = 0; k < G().endScriptCount; ++k) {
    CCode code(G().endScripts[k], 0);
    RValue result;
    Code_ExecuteChecked(global, global, &code, &result, 0);
  }
  G().endScriptCount = -1;
}

}  // namespace

void Room_Goto(int32_t room, int32_t) {
  if (Ending()) {
    DebugConsole->Output("Unable to change room when exiting the game\n");
    return;
  }
  G().transitionKind = 0;
  G().Run_PendingRoom = room;
  if (Room_Exists(room)) return;
  Error_Report("Unexisting room number: %d", room);
  G().Run_PendingRoom = ROOM_PENDING_ABORT;
}

void Room_GotoNext(int32_t) {
  if (G().currentRoom == Room_Last()) {
    Error_Report("Moving to next room after the last room.");
    G().Run_PendingRoom = ROOM_PENDING_ABORT;
    return;
  }
  Room_Goto(Room_Next(G().currentRoom), 0);
}

void Room_GotoPrevious(int32_t) {
  if (G().currentRoom == Room_First()) {
    Error_Report("Moving to previous room before the first room.");
    G().Run_PendingRoom = ROOM_PENDING_ABORT;
    return;
  }
  Room_Goto(Room_Previous(G().currentRoom), 0);
}

void Room_Restart() {
  Room_Goto(G().currentRoom, 0);
}

// The flag stays set if a script error leaves a game-end script, so a
// game_end from the error path does not run them again.
void Game_End() {
  // The debugger's restart suspends the breakpoints until the restart is
  // carried out; meanwhile the pending restart must not become an end.
  if (Debug_BreakpointsSuspended()) return;
  G().gameEnding = true;
  RunEndScripts();
  G().gameEnding = false;
  G().Run_PendingRoom = ROOM_PENDING_END_GAME;
}

void Game_Restart() {
  G().Run_PendingRoom = ROOM_PENDING_RESTART;
  if (G().headerVersion > 1 && (G().generalInfo & 1u) == 0) Debug_QueueText(2, "Game restarted");
}

static void EndGameWithCode(int32_t argc, int32_t code) {
  if (argc > 0) G().exitCode = code;
  if (G().gameEnding) return;
  Game_End();
  OutputConsole->Output("###game_end###%d\n", G().exitCode);
}

void Fast_game_end(int32_t argc, RValue** args) {
  EndGameWithCode(argc, argc > 0 ? RValue_AsInt32(args[0]) : 0);
}

// 0: no key held; 1: any key held; 2..255 that key; anything larger false.
bool Fast_keyboard_check(uint32_t key) {
  if (key > 255) return false;
  if (key >= 2) return IO_KeyCheck(static_cast<int32_t>(key));
  bool any = false;
  for (int32_t k = 0; k < 256 && !any; ++k) any = IO_KeyCheck(k);
  return key == 0 ? !any : any;
}
