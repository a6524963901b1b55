// The script file Collisions: MoveCollide steps the calling instance by its
// spd in the direction the W, A, S and D keys give against the angle of
// view 0's camera, and when a wall stands there tries directions turned
// further to either side, up to 88 degrees, taking the first free one.
#include "game/common/game_assets.h"
#include "game/director/director_access.h"
#include "game/director/director_scripts.h"

TQL_BUILTIN(keyboard_check);
TQL_BUILTIN(camera_get_view_angle);
TQL_BUILTIN(point_direction);
TQL_BUILTIN(lengthdir_x);
TQL_BUILTIN(lengthdir_y);
TQL_BUILTIN(place_meeting);
TQL_GLOBAL(x);
TQL_GLOBAL(y);
TQL_GLOBAL(spd);

namespace {

constexpr double kKeyW = 87, kKeyA = 65, kKeyS = 83, kKeyD = 68;
constexpr double kWidestTurn = 90;

bool Held(double key) {
  return tql::Truthy(tql::CallBuiltin(builtin_keyboard_check, {RValue(key)}));
}

// The point spd along dir, taken when no wall stands there.
bool TryStep(CInstance* self, double dir) {
  const RValue speed = director::Get(self, global_spd);
  const double cx =
      director::GetReal(self, global_x) + tql::CallBuiltinReal(builtin_lengthdir_x, {speed, RValue(dir)});
  const double cy =
      director::GetReal(self, global_y) + tql::CallBuiltinReal(builtin_lengthdir_y, {speed, RValue(dir)});
  const RValue walls(static_cast<double>(game_assets::kObjWalls));
  if (tql::Truthy(tql::CallBuiltin(builtin_place_meeting, {RValue(cx), RValue(cy), walls}, self, self)))
    return false;
  director::Set(self, global_x, cx);
  director::Set(self, global_y, cy);
  return true;
}

}  // namespace

TQL_SCRIPT(tql_Script_MoveCollide) {
  ScriptFrame frame("tql_Script_MoveCollide");
  RValue_AssignUndefined(&result);
  const bool up = Held(kKeyW), left = Held(kKeyA), down = Held(kKeyS), right = Held(kKeyD);
  if (!up && !down && !right && !left) return result;
  const RValue camera = director::BuiltinGlobal(self, "view_camera", 0);
  const double angle = tql::CallBuiltinReal(builtin_camera_get_view_angle, {camera});
  double vertical = 0, horizontal = 0;
  if (up) {
    vertical = -1;
  } else if (down) {
    vertical = 1;
  }
  if (right) {
    horizontal = 1;
  } else if (left) {
    horizontal = -1;
  }
  const double dir = tql::CallBuiltinReal(builtin_point_direction,
                                          {RValue(0), RValue(0), RValue(horizontal), RValue(vertical)}) -
                     angle;
  // Offsets 0, 3, 7, 12 ... 88: each one step wider than the last.
  double step = 2;
  for (double i = 0; !tql::Greater(i, kWidestTurn);) {
    if (TryStep(self, dir + i)) return result;
    if (TryStep(self, dir - i)) return result;
    step += 1;
    i += step;
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_MoveCollide);

TQL_GLOBAL(MoveCollide);

// The file's global script: MoveCollide as a global method value.
TQL_SCRIPT(tql_GlobalScript_Collisions) {
  ScriptFrame frame("tql_GlobalScript_Collisions");
  tql::BindGlobalMethod(global_MoveCollide, tql_Script_MoveCollide, Object_GlobalObject());
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_Collisions);
