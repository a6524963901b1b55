// obj_trigger_window, the spot in front of a window: any attack that
// reaches it shatters the window under it and leaves a jump point on each
// side, so that the window can be climbed through both ways along x.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"

TQL_GLOBAL(isHit);
TQL_GLOBAL(t_);
TQL_GLOBAL(CheckTrigger);
TQL_GLOBAL(HitTrigger);
TQL_GLOBAL(CrashWindow);

TQL_STRING(kWindowText, "trig_window");
TQL_STRING(kQuiet, "");

TQL_SCRIPT(tql_Object_obj_trigger_window_Create_0);
TQL_SCRIPT(tql_Script_CheckTrigger_tql_Object_obj_trigger_window_Create_0);
TQL_SCRIPT(tql_Script_HitTrigger_tql_Object_obj_trigger_window_Create_0);

namespace {

using namespace world;

// The jump points stand this far to either side of the window.
constexpr double kJumpGap = 4;
constexpr double kShortText = 30;

}  // namespace

TQL_SCRIPT(tql_Object_obj_trigger_window_Create_0) {
  ScriptFrame frame("tql_Object_obj_trigger_window_Create_0");
  tql::Set(self, global_isHit, RValue(false));
  tql::BindMethod(self, global_CheckTrigger, tql_Script_CheckTrigger_tql_Object_obj_trigger_window_Create_0);
  tql::BindMethod(self, global_HitTrigger, tql_Script_HitTrigger_tql_Object_obj_trigger_window_Create_0);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_trigger_window_Create_0);

// The hint, shown for a short while, and only over no other subtitle.
TQL_SCRIPT(tql_Script_CheckTrigger_tql_Object_obj_trigger_window_Create_0) {
  ScriptFrame frame("tql_Script_CheckTrigger_tql_Object_obj_trigger_window_Create_0");
  RValue_AssignUndefined(&result);
  if (tql::Equals(Director(global_t_), kQuiet))
    CallDirector(self, global_SetText, {T(self, kWindowText), RValue(kShortText)});
  return result;
}
TQL_REGISTER_CODE(tql_Script_CheckTrigger_tql_Object_obj_trigger_window_Create_0);

// One break, whatever the weapon; the trigger goes with it.
TQL_SCRIPT(tql_Script_HitTrigger_tql_Object_obj_trigger_window_Create_0) {
  ScriptFrame frame("tql_Script_HitTrigger_tql_Object_obj_trigger_window_Create_0");
  RValue_AssignUndefined(&result);
  if (tql::GetBool(self, global_isHit)) return result;
  tql::Set(self, global_isHit, RValue(true));
  if (CInstance* window = Under(self, kObjWindow)) tql::CallMethodOf(window, global_CrashWindow, {}, self);
  const RValue layer = tql::GetBuiltin(self, "layer");
  CreateTurned(self, self->x - kJumpGap, self->y, layer, kObjJump, 0);
  CreateTurned(self, self->x + kJumpGap, self->y, layer, kObjJump, 180);
  DestroySelf(self);
  return result;
}
TQL_REGISTER_CODE(tql_Script_HitTrigger_tql_Object_obj_trigger_window_Create_0);
