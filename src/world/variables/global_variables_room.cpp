// Builtin global variables of the running room, score, lives and health,
// game identity and directories, and the room's instances.
#include <cmath>
#include <cstring>

#include "core/code/builtin_variables.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/values/conversions.h"
#include "io/files/save_area.h"
#include "platform/paths.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/room_hooks.h"
#include "world/run/game_builtins.h"
#include "world/variables/global_variable_values.h"
#include "world/variables/global_variables.h"

namespace {

using globvar::Rounded;
using globvar::SetReal;
using globvar::SetRef;

RoomSettings* Running() {
  return Room_Settings(Run_Room());
}

// ---- Room and transition ---------------------------------------------------

bool GetRoom(CInstance*, int32_t, RValue* out) {
  return SetRef(out, REF_ROOM, Runner_Globals().currentRoom);
}
bool SetRoom(CInstance*, int32_t, RValue* v) {
  Room_Goto(Rounded(v), Runner_Globals().transitionKind);
  return true;
}
bool GetRoomFirst(CInstance*, int32_t, RValue* out) {
  return SetRef(out, REF_ROOM, Room_First());
}
bool GetRoomLast(CInstance*, int32_t, RValue* out) {
  return SetRef(out, REF_ROOM, Room_Last());
}
bool GetTransitionKind(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Runner_Globals().transitionKind);
}
bool SetTransitionKind(CInstance*, int32_t, RValue*) {
  DebugConsole->Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
      "SV_TransitionKind() "
      ".\n");
  Runner_Globals().transitionKind = 0;
  return true;
}
bool GetZero(CInstance*, int32_t, RValue* out) {
  return SetReal(out, 0);
}
bool SetIgnored(CInstance*, int32_t, RValue*) {
  return true;
}
bool GetRoomWidth(CInstance*, int32_t, RValue* out) {
  RoomSettings* room = Running();
  return SetReal(out, room ? room->width : -1);
}
bool SetRoomWidth(CInstance*, int32_t, RValue* v) {
  if (RoomSettings* room = Running()) room->width = Rounded(v);
  return true;
}
bool GetRoomHeight(CInstance*, int32_t, RValue* out) {
  RoomSettings* room = Running();
  return SetReal(out, room ? room->height : -1);
}
bool SetRoomHeight(CInstance*, int32_t, RValue* v) {
  if (RoomSettings* room = Running()) room->height = Rounded(v);
  return true;
}
bool GetRoomCaption(CInstance*, int32_t, RValue* out) {
  RoomSettings* room = Running();
  RValue_Free(out);
  RValue_SetString(out, room && room->caption ? room->caption : "");
  return true;
}
bool SetRoomCaption(CInstance*, int32_t, RValue* v) {
  RoomSettings* room = Running();
  if (!room) return true;
  KK_FREE(room->caption);
  room->caption = nullptr;
  if (v->Kind() == VALUE_STRING && v->Text()[0] != '\0') room->caption = MemoryManager_StrDup(v->Text());
  return true;
}
bool GetRoomSpeed(CInstance*, int32_t, RValue* out) {
  return SetReal(out, GameClock_GetFPS(&Runner_Globals().clock));
}
bool SetRoomSpeed(CInstance*, int32_t, RValue* v) {
  double speed = RValue_AsReal(v);
  if (std::nearbyint(speed) <= 0) {
    Error_Report("Trying to set the room speed to a value <= 0.");
    return false;
  }
  if (Runner_Globals().headerVersion > 1) {
    GameClock_SetFPS(&Runner_Globals().clock, speed);
  } else if (RoomSettings* room = Running()) {
    room->speed = static_cast<int32_t>(std::trunc(speed));
  }
  return true;
}
bool GetRoomPersistent(CInstance*, int32_t, RValue* out) {
  RoomSettings* room = Running();
  return SetReal(out, room ? (room->persistent ? 1 : 0) : -1);
}
bool SetRoomPersistent(CInstance*, int32_t, RValue* v) {
  if (RoomSettings* room = Running()) room->persistent = RValue_AsReal(v) > 0.5;
  return true;
}

// ---- Score, lives and health -----------------------------------------------

bool GetScore(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Runner_Globals().score);
}
bool SetScore(CInstance*, int32_t, RValue* v) {
  Runner_Globals().score = Rounded(v);
  return true;
}
bool GetLives(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Runner_Globals().lives);
}
bool SetLives(CInstance*, int32_t, RValue* v) {
  int32_t previous = Runner_Globals().lives;
  Runner_Globals().lives = Rounded(v);
  if (previous > 0 && Runner_Globals().lives <= 0) Perform_Event_All(EV_OTHER, EV_OTHER_NO_MORE_LIVES);
  return true;
}
bool GetHealth(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Runner_Globals().health);
}
bool SetHealth(CInstance*, int32_t, RValue* v) {
  double previous = Runner_Globals().health;
  Runner_Globals().health = RValue_AsReal(v);
  if (previous > 0 && Runner_Globals().health <= 0) Perform_Event_All(EV_OTHER, EV_OTHER_NO_MORE_HEALTH);
  return true;
}

template <bool RunnerGlobals::*Field>
bool GetShow(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Runner_Globals().*Field ? 1 : 0);
}
template <bool RunnerGlobals::*Field>
bool SetShow(CInstance*, int32_t, RValue* v) {
  Runner_Globals().*Field = RValue_AsReal(v) > 0.5;
  if (Field == &RunnerGlobals::showScore) Runner_Globals().scoreDisplayChanged = true;
  return true;
}

template <RValue RunnerGlobals::*Field>
bool GetCaption(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_CopyConstruct(out, &(Runner_Globals().*Field));
  return true;
}
// A caption is a string; any other value leaves it as it was.
template <RValue RunnerGlobals::*Field>
bool SetCaption(CInstance*, int32_t, RValue* v) {
  if (v->Kind() == VALUE_STRING) RValue_Assign(&(Runner_Globals().*Field), v);
  return true;
}

// ---- Game identity and directories -----------------------------------------

bool GetGameId(CInstance*, int32_t, RValue* out) {
  return SetReal(out, Runner_Globals().gameId);
}
bool GetDisplayName(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_SetString(out, Runner_Globals().displayName);
  return true;
}
bool GetProjectName(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_SetString(out, Runner_Globals().projectName);
  return true;
}
bool GetSaveId(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_SetDirectoryString(out, LoadSave_Roots().saveArea.c_str());
  return true;
}
bool GetWorkingDirectory(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_SetDirectoryString(out, WorkingDirectory_Get());
  return true;
}
bool GetTempDirectory(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_SetDirectoryString(out, platform::Platform_GetTempDirectory().c_str());
  return true;
}
bool GetProgramDirectory(CInstance*, int32_t, RValue* out) {
  std::string path = platform::GetExecutablePath();
  size_t cut = path.find_last_of('/');
  RValue_Free(out);
  RValue_SetDirectoryString(out, cut == std::string::npos ? "" : path.substr(0, cut).c_str());
  return true;
}

// ---- Instances of the running room -----------------------------------------

bool GetInstanceCount(CInstance*, int32_t, RValue* out) {
  CRoom* room = Run_Room();
  int32_t count = -1;
  if (room) {
    count = 0;
    for (CInstance* i = Room_FirstActive(room); i; i = i->roomNext) ++count;
  }
  return SetReal(out, count);
}

}  // namespace

// The id of the n-th instance of the active list (every instance counts);
// -4 outside the list, without a room and for the no-index marker.
int32_t Instance_IdAt(int32_t n) {
  CRoom* room = Run_Room();
  if (!room || n < 0) return -4;
  CInstance* i = Room_FirstActive(room);
  for (; i && n > 0; --n) i = i->roomNext;
  return i ? i->id : -4;
}

namespace {

bool GetInstanceId(CInstance*, int32_t index, RValue* out) {
  return SetReal(out, Instance_IdAt(index));
}

}  // namespace

void GlobalVariables_RegisterRoom() {
  Variable_BuiltIn_Register("room", GetRoom, SetRoom);
  Variable_BuiltIn_Register("room_first", GetRoomFirst, nullptr);
  Variable_BuiltIn_Register("room_last", GetRoomLast, nullptr);
  Variable_BuiltIn_Register("transition_kind", GetTransitionKind, SetTransitionKind);
  Variable_BuiltIn_Register("transition_steps", GetZero, SetIgnored);
  Variable_BuiltIn_Register("score", GetScore, SetScore);
  Variable_BuiltIn_Register("lives", GetLives, SetLives);
  Variable_BuiltIn_Register("health", GetHealth, SetHealth);
  Variable_BuiltIn_Register("game_id", GetGameId, nullptr);
  Variable_BuiltIn_Register("game_display_name", GetDisplayName, nullptr);
  Variable_BuiltIn_Register("game_project_name", GetProjectName, nullptr);
  Variable_BuiltIn_Register("game_save_id", GetSaveId, nullptr);
  Variable_BuiltIn_Register("working_directory", GetWorkingDirectory, nullptr);
  Variable_BuiltIn_Register("temp_directory", GetTempDirectory, nullptr);
  Variable_BuiltIn_Register("program_directory", GetProgramDirectory, nullptr);
  Variable_BuiltIn_Register("instance_count", GetInstanceCount, nullptr);
  Variable_BuiltIn_Register("instance_id", GetInstanceId, nullptr);
  Variable_BuiltIn_Register("room_width", GetRoomWidth, SetRoomWidth);
  Variable_BuiltIn_Register("room_height", GetRoomHeight, SetRoomHeight);
  Variable_BuiltIn_Register("room_caption", GetRoomCaption, SetRoomCaption);
  Variable_BuiltIn_Register("room_speed", GetRoomSpeed, SetRoomSpeed);
  Variable_BuiltIn_Register("room_persistent", GetRoomPersistent, SetRoomPersistent);
}

// Registered after the input names, in the group's order.
void GlobalVariables_RegisterShowAndCaptions() {
  Variable_BuiltIn_Register("show_score", GetShow<&RunnerGlobals::showScore>,
                            SetShow<&RunnerGlobals::showScore>);
  Variable_BuiltIn_Register("show_lives", GetShow<&RunnerGlobals::showLives>,
                            SetShow<&RunnerGlobals::showLives>);
  Variable_BuiltIn_Register("show_health", GetShow<&RunnerGlobals::showHealth>,
                            SetShow<&RunnerGlobals::showHealth>);
  Variable_BuiltIn_Register("caption_score", GetCaption<&RunnerGlobals::captionScore>,
                            SetCaption<&RunnerGlobals::captionScore>);
  Variable_BuiltIn_Register("caption_lives", GetCaption<&RunnerGlobals::captionLives>,
                            SetCaption<&RunnerGlobals::captionLives>);
  Variable_BuiltIn_Register("caption_health", GetCaption<&RunnerGlobals::captionHealth>,
                            SetCaption<&RunnerGlobals::captionHealth>);
}
