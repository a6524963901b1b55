// obj_door, the swinging doors, and obj_door_frame, which builds its door
// beside itself and hands it the settings the room gave the frame. A swing
// is a 20-step delay (the character reaching for the handle) and then a
// turn of image_angle, one step at a time, driven by the door's Step.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"
#include "game/world/world_scripts.h"
#include "world/events/event_dispatch.h"

TQL_GLOBAL(isOpen);
TQL_GLOBAL(isLocked);
TQL_GLOBAL(hasLock);
TQL_GLOBAL(door_id);
TQL_GLOBAL(t_closed);
TQL_GLOBAL(t_open_up);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(z);
TQL_GLOBAL(target);
TQL_GLOBAL(isMoving);
TQL_GLOBAL(timer);
TQL_GLOBAL(time);
TQL_GLOBAL(angle_closed);
TQL_GLOBAL(angle_open);
TQL_GLOBAL(mod_door);
TQL_GLOBAL(tex_door);
TQL_GLOBAL(mod_door_frame);
TQL_GLOBAL(tex_door_frame);
TQL_GLOBAL(i_keys);
TQL_GLOBAL(agr_lobby);
TQL_GLOBAL(door_panel);
TQL_GLOBAL(CheckDoor);
TQL_GLOBAL(OpenDoor);
TQL_GLOBAL(CloseDoor);

TQL_STRING(kClosedText, "Sembra che qui sia necessaria\nuna Chiave pazza.");
TQL_STRING(kOpenUpText, "Hai sbloccato la porta usando la\n");
TQL_STRING(kEmptyText, "");
TQL_STRING(kDoorLock, "door_lock");

namespace {

using namespace world;

constexpr double kSndUnlock = 7, kSndLocked = 19, kSndOpen = 63;
constexpr double kDelay = 20, kOpenStep = 5, kCloseStep = 10, kSwing = 90;
constexpr double kFrameGap = 10;
// Doors whose lock follows a global rather than a key.
constexpr double kLobbyDoor = 13, kStudioDoor = 14;

void Define(CInstance* self, const CompiledCodeRef& var, const RValue& value) {
  tql::SetSelfMember(self, var, value);
}
void Put(CInstance* self, const CompiledCodeRef& var, const RValue& value) {
  tql::Set(self, var, value);
}
double Num(CInstance* self, const CompiledCodeRef& var) {
  return tql::GetReal(self, var);
}
bool Flag(CInstance* self, const CompiledCodeRef& var) {
  return tql::GetBool(self, var);
}
bool AngleIs(double angle, double a) {
  return tql::Equal(angle, a);
}

// obj_player.x or .y = value, on every player there is.
void HoldPlayer(CInstance* self, const char* builtin, double value) {
  CInstance* player = self;
  CInstance* door = self;
  for (WithScope with(player, door, RValue(kObjPlayer)); with.Next();)
    tql::SetBuiltin(player, builtin, RValue(value));
}

// The six settings a door and its frame share: shut, unlocked, no
// padlock, key 1, and their two texts.
void DefineSettings(CInstance* self, const RValue& closed, const RValue& openUp) {
  Define(self, global_isOpen, RValue(false));
  Define(self, global_isLocked, RValue(false));
  Define(self, global_hasLock, RValue(false));
  Define(self, global_door_id, RValue(1));
  Define(self, global_t_closed, closed);
  Define(self, global_t_open_up, openUp);
}

// The settings a frame hands to its door.
const CompiledCodeRef* const kSettings[] = {&global_isOpen,  &global_isLocked, &global_hasLock,
                                            &global_door_id, &global_t_closed, &global_t_open_up};

}  // namespace

TQL_SCRIPT(tql_Object_obj_door_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_door_PreCreate_0");
  Event_Inherited(self, other);
  DefineSettings(self, kClosedText, kOpenUpText);
  Define(self, global_model, tql::Global(global_mod_door));
  Define(self, global_tex, tql::Global(global_tex_door));
  Define(self, global_z, RValue(0));
  Define(self, global_target, RValue(kNoone));
  Define(self, global_isMoving, RValue(false));
  Define(self, global_timer, RValue(0));
  Define(self, global_time, RValue(kDelay));
  Define(self, global_angle_closed, RValue(self->image_angle));
  Define(self, global_angle_open, RValue(self->image_angle + kSwing));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_door_PreCreate_0);

TQL_SCRIPT(tql_Object_obj_door_Create_0) {
  ScriptFrame frame("tql_Object_obj_door_Create_0");
  Put(self, global_model, tql::Global(global_mod_door));
  Put(self, global_z, RValue(0));
  Put(self, global_target, RValue(kNoone));
  Put(self, global_isMoving, RValue(false));
  Put(self, global_timer, RValue(0));
  Put(self, global_time, RValue(kDelay));
  Put(self, global_tex, tql::Global(global_tex_door));
  Put(self, global_angle_closed, RValue(self->image_angle));
  Put(self, global_angle_open, RValue(self->image_angle + kSwing));
  tql::BindMethod(self, global_CheckDoor, tql_Script_CheckDoor_tql_Object_obj_door_Create_0);
  tql::BindMethod(self, global_OpenDoor, tql_Script_OpenDoor_tql_Object_obj_door_Create_0);
  tql::BindMethod(self, global_CloseDoor, tql_Script_CloseDoor_tql_Object_obj_door_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_door_Create_0);

// (player): one interaction. An open door closes; a locked one is unlocked
// by a key count above 0 (and opens at the next interaction); a padlocked
// one only says so; any other opens.
TQL_SCRIPT(tql_Script_CheckDoor_tql_Object_obj_door_Create_0) {
  ScriptFrame frame("tql_Script_CheckDoor_tql_Object_obj_door_Create_0");
  RValue_AssignUndefined(&result);
  const RValue& player = tql::Arg(argc, args, 0);
  if (Flag(self, global_isOpen)) {
    tql::CallMethodOf(self, global_CloseDoor, {}, self);
  } else if (Flag(self, global_isLocked)) {
    const RValue keys = tql::GetOn(player, global_i_keys);
    const double key = tql::ElementReal(keys, static_cast<int32_t>(Num(self, global_door_id)));
    if (tql::Greater(key, 0)) {
      PlayAt(self, kSndUnlock, Num(self, global_z));
      Put(self, global_isLocked, RValue(false));
      SetText(self, T(self, tql::Get(self, global_t_open_up)));
    } else {
      PlayAt(self, kSndLocked, Num(self, global_z));
      SetText(self, T(self, tql::Get(self, global_t_closed)));
    }
  } else if (Flag(self, global_hasLock)) {
    SetText(self, T(self, kDoorLock));
  } else {
    PlayAt(self, kSndOpen, Num(self, global_z));
    tql::CallMethodOf(self, global_OpenDoor, {}, self);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckDoor_tql_Object_obj_door_Create_0);

// One step of opening. During the delay the player is held on the frame's
// line across the passage, so the character walks through the middle.
TQL_SCRIPT(tql_Script_OpenDoor_tql_Object_obj_door_Create_0) {
  ScriptFrame frame("tql_Script_OpenDoor_tql_Object_obj_door_Create_0");
  RValue_AssignUndefined(&result);
  const double angle = self->image_angle;
  if (tql::Less(Num(self, global_timer), Num(self, global_time))) {
    // A door without its frame has no line to hold the player on.
    CInstance* doorFrame = InstanceOf(tql::Get(self, global_target));
    if (doorFrame && (AngleIs(angle, 0) || AngleIs(angle, 180)))
      HoldPlayer(self, "y", doorFrame->y);
    else if (doorFrame && (AngleIs(angle, 90) || AngleIs(angle, 270)))
      HoldPlayer(self, "x", doorFrame->x);
    Put(self, global_timer, RValue(Num(self, global_timer) + 1));
    Put(self, global_isMoving, RValue(true));
  } else if (tql::Less(angle, Num(self, global_angle_open))) {
    Put(self, global_isMoving, RValue(true));
    tql::SetBuiltin(self, "image_angle", RValue(angle + kOpenStep));
  } else {
    tql::SetBuiltin(self, "image_angle", tql::Get(self, global_angle_open));
    Put(self, global_isMoving, RValue(false));
    Put(self, global_timer, RValue(0));
    Put(self, global_isOpen, RValue(true));
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_OpenDoor_tql_Object_obj_door_Create_0);

TQL_SCRIPT(tql_Script_CloseDoor_tql_Object_obj_door_Create_0) {
  ScriptFrame frame("tql_Script_CloseDoor_tql_Object_obj_door_Create_0");
  RValue_AssignUndefined(&result);
  const double angle = self->image_angle;
  if (tql::Less(Num(self, global_timer), Num(self, global_time))) {
    Put(self, global_timer, RValue(Num(self, global_timer) + 1));
    Put(self, global_isMoving, RValue(true));
  } else if (tql::Greater(angle, Num(self, global_angle_closed))) {
    tql::SetBuiltin(self, "image_angle", RValue(angle - kCloseStep));
  } else {
    Put(self, global_isOpen, RValue(false));
    Put(self, global_isMoving, RValue(false));
    Put(self, global_timer, RValue(0));
    tql::SetBuiltin(self, "image_angle", tql::Get(self, global_angle_closed));
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_CloseDoor_tql_Object_obj_door_Create_0);

// A swing in progress goes on; the lobby and studio doors take their lock
// from the story every step.
TQL_SCRIPT(tql_Object_obj_door_Step_0) {
  ScriptFrame frame("tql_Object_obj_door_Step_0");
  if (Flag(self, global_isMoving))
    tql::CallMethodOf(self, Flag(self, global_isOpen) ? global_CloseDoor : global_OpenDoor, {}, self);
  const double id = Num(self, global_door_id);
  if (tql::Equal(id, kLobbyDoor))
    Put(self, global_isLocked, RValue(!tql::Truthy(tql::Global(global_agr_lobby))));
  if (tql::Equal(id, kStudioDoor))
    Put(self, global_isLocked, RValue(!tql::Truthy(tql::Global(global_door_panel))));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_door_Step_0);

TQL_SCRIPT(tql_Object_obj_door_frame_PreCreate_0) {
  ScriptFrame frame("tql_Object_obj_door_frame_PreCreate_0");
  Event_Inherited(self, other);
  DefineSettings(self, kEmptyText, kEmptyText);
  Define(self, global_model, tql::Global(global_mod_door_frame));
  Define(self, global_tex, tql::Global(global_tex_door_frame));
  Define(self, global_z, RValue(0));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_door_frame_PreCreate_0);

// The frame's door stands 10 units to the side its angle names; a frame at
// any other angle keeps its door on its own position.
TQL_SCRIPT(tql_Object_obj_door_frame_Create_0) {
  ScriptFrame frame("tql_Object_obj_door_frame_Create_0");
  Put(self, global_model, tql::Global(global_mod_door_frame));
  Put(self, global_tex, tql::Global(global_tex_door_frame));
  Put(self, global_z, RValue(0));
  const double angle = self->image_angle;
  double dx = self->x, dy = self->y;
  if (AngleIs(angle, 0))
    dy += kFrameGap;
  else if (AngleIs(angle, 90))
    dx += kFrameGap;
  else if (AngleIs(angle, 180))
    dy -= kFrameGap;
  else if (AngleIs(angle, 270))
    dx -= kFrameGap;
  CInstance* door = CreateTurned(self, dx, dy, tql::GetBuiltin(self, "layer"), kObjDoor, angle);
  if (!door) return result;
  Put(door, global_target, IdOf(self));
  for (const CompiledCodeRef* setting : kSettings) Put(door, *setting, tql::Get(self, *setting));
  Put(door, global_angle_closed, RValue(angle));
  Put(door, global_angle_open, RValue(angle + kSwing));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_door_frame_Create_0);
