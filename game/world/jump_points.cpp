// obj_jump, a jump point on one side of an opening: once the player's climb
// has waited its time, the point pushes the player through the opening in
// its direction, straight through whatever stands there, until the
// player's action stops every jump point.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"

TQL_GLOBAL(xdir);
TQL_GLOBAL(ydir);
TQL_GLOBAL(jumpspd);
TQL_GLOBAL(doJump);
TQL_GLOBAL(CheckJump);
TQL_GLOBAL(StopJump);

TQL_SCRIPT(tql_Object_obj_jump_Create_0);
TQL_SCRIPT(tql_Object_obj_jump_Alarm_0);
TQL_SCRIPT(tql_Object_obj_jump_Step_0);
TQL_SCRIPT(tql_Script_CheckJump_tql_Object_obj_jump_Create_0);
TQL_SCRIPT(tql_Script_StopJump_tql_Object_obj_jump_Create_0);

namespace {

using namespace world;

constexpr double kWait = 30, kSpeed = 1.5;

// The push of an angle in room coordinates (y grows downwards); none for
// an angle off the four.
struct Push {
  double angle, x, y;
};
constexpr Push kPushes[] = {{0, 1, 0}, {90, 0, -1}, {180, -1, 0}, {270, 0, 1}};

// obj_player.<axis> += by, on every player there is.
void Nudge(CInstance* self, const char* axis, double by) {
  CInstance* player = self;
  CInstance* jump = self;
  for (WithScope with(player, jump, RValue(kObjPlayer)); with.Next();)
    tql::SetBuiltin(player, axis, RValue(tql::Real(tql::GetBuiltin(player, axis)) + by));
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_jump_Create_0) {
  ScriptFrame frame("tql_Object_obj_jump_Create_0");
  double x = 0, y = 0;
  for (const Push& p : kPushes)
    if (tql::Equal(self->image_angle, p.angle)) {
      x = p.x;
      y = p.y;
    }
  tql::Set(self, global_xdir, RValue(x));
  tql::Set(self, global_ydir, RValue(y));
  tql::Set(self, global_jumpspd, RValue(kSpeed));
  tql::Set(self, global_doJump, RValue(false));
  tql::BindMethod(self, global_CheckJump, tql_Script_CheckJump_tql_Object_obj_jump_Create_0);
  tql::BindMethod(self, global_StopJump, tql_Script_StopJump_tql_Object_obj_jump_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_jump_Create_0);

// (t = 30): the push starts t steps from now.
TQL_SCRIPT(tql_Script_CheckJump_tql_Object_obj_jump_Create_0) {
  ScriptFrame frame("tql_Script_CheckJump_tql_Object_obj_jump_Create_0");
  RValue_AssignUndefined(&result);
  const RValue& t = tql::Arg(argc, args, 0);
  self->SetAlarm(0, static_cast<int32_t>(tql::IsAbsent(t) ? kWait : tql::Real(t)));
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckJump_tql_Object_obj_jump_Create_0);

TQL_SCRIPT(tql_Script_StopJump_tql_Object_obj_jump_Create_0) {
  ScriptFrame frame("tql_Script_StopJump_tql_Object_obj_jump_Create_0");
  RValue_AssignUndefined(&result);
  tql::Set(self, global_doJump, RValue(false));
  return result;
}
TQL_REGISTER_CODE(tql_Script_StopJump_tql_Object_obj_jump_Create_0);

TQL_SCRIPT(tql_Object_obj_jump_Alarm_0) {
  ScriptFrame frame("tql_Object_obj_jump_Alarm_0");
  tql::Set(self, global_doJump, RValue(true));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_jump_Alarm_0);

TQL_SCRIPT(tql_Object_obj_jump_Step_0) {
  ScriptFrame frame("tql_Object_obj_jump_Step_0");
  if (!tql::GetBool(self, global_doJump)) return result;
  const double speed = tql::GetReal(self, global_jumpspd);
  Nudge(self, "x", speed * tql::GetReal(self, global_xdir));
  Nudge(self, "y", speed * tql::GetReal(self, global_ydir));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_jump_Step_0);
