// The game and room builtins over the back ends of game_builtins.cpp.
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "world/room_hooks.h"
#include "world/run/game_builtins.h"
#include "world/variables/global_variables.h"

namespace {

void SetReal(RValue& result, double d) {
  RValue_Free(&result);
  RValue_ConstructFromReal(&result, d);
}

int32_t RoomArg(const RValue* args, int32_t i) {
  return args[i].Kind() == VALUE_REF ? args[i].i32 : Arg_GetInt32(args, i);
}

void F_RoomGoto(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Room_Goto(Arg_GetRefIndex(args, 0, REF_ROOM, Room_IndexCount(), nullptr, false),
            Runner_Globals().transitionKind);
}
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*) {
  Room_GotoNext(0);
}
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*) {
  Room_GotoPrevious(0);
}
void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*) {
  Room_Restart();
}
void F_RoomNext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t room = RoomArg(args, 0);
  SetReal(result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}
void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t room = RoomArg(args, 0);
  SetReal(result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue* pointers[1] = {args};
  Fast_game_end(argc > 0 ? 1 : 0, pointers);
}
void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*) {
  Game_Restart();
}
// The saved games and the game change are the shell's, which replaces these
// bodies; without it (the world's own tests) each says so rather than doing
// nothing in silence.
void F_SavedGamesMissing(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("Saved games are not available\n");
}
void F_GameChangeMissing(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("Game change is not available\n");
}
void F_SchedulerGet(RValue& result, CInstance*, CInstance*, int, RValue*) {
  SetReal(result, Timer_GetSchedulerResolution());
}
void F_SchedulerSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Timer_SetSchedulerResolution(Arg_GetInt32(args, 0));
}
void F_Sleep(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Timing_SleepMilliseconds(Arg_GetReal(args, 0));
}
void F_MinusOne(RValue& result, CInstance*, CInstance*, int, RValue*) {
  SetReal(result, -1);
}

}  // namespace

void GameBuiltins_Register() {
  Code_Function_Add("room_goto", F_RoomGoto, 1);
  Code_Function_Add("room_goto_next", F_RoomGotoNext, 0);
  Code_Function_Add("room_goto_previous", F_RoomGotoPrevious, 0);
  Code_Function_Add("room_restart", F_RoomRestart, 0);
  Code_Function_Add("room_next", F_RoomNext, 1);
  Code_Function_Add("room_previous", F_RoomPrevious, 1);
  Code_Function_Add("game_end", F_GameEnd, -1);
  Code_Function_Add("game_restart", F_GameRestart, 0);
  Code_Function_Add("game_save", F_SavedGamesMissing, 1);
  Code_Function_Add("game_load", F_SavedGamesMissing, 1);
  Code_Function_Add("game_save_buffer", F_SavedGamesMissing, 1);
  Code_Function_Add("game_load_buffer", F_SavedGamesMissing, 1);
  Code_Function_Add("game_change", F_GameChangeMissing, 2);
  Code_Function_Add("scheduler_resolution_get", F_SchedulerGet, 0);
  Code_Function_Add("scheduler_resolution_set", F_SchedulerSet, 1);
  Code_Function_Add("sleep", F_Sleep, 1);
  Code_Function_Add("transition_define", F_MinusOne, 2);
  Code_Function_Add("transition_exists", F_MinusOne, 1);
}
