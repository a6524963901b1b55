// The script file Camera: camera_update_type places the director's eye and
// target for the camera type it is given (from the player, or from the
// active camera spot), shows or hides the player and picks its cull mode,
// and builds the view through the director's perspective or orthographic
// method. Self is the director.
#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/director/director_access.h"
#include "game/director/director_assets.h"
#include "game/director/director_scripts.h"
#include "game/postfx/postfx_scripts.h"

TQL_BUILTIN(audio_is_playing);
TQL_BUILTIN(audio_is_paused);
TQL_BUILTIN(audio_pause_sound);
TQL_BUILTIN(audio_resume_sound);
TQL_BUILTIN(dcos);
TQL_BUILTIN(dsin);
TQL_GLOBAL(xfrom);
TQL_GLOBAL(yfrom);
TQL_GLOBAL(zfrom);
TQL_GLOBAL(xto);
TQL_GLOBAL(yto);
TQL_GLOBAL(zto);
TQL_GLOBAL(target_p);
TQL_GLOBAL(target_c);
TQL_GLOBAL(camera_dist);
TQL_GLOBAL(str_end);
TQL_GLOBAL(x);
TQL_GLOBAL(y);
TQL_GLOBAL(z);
TQL_GLOBAL(zheight);
TQL_GLOBAL(look_dir);
TQL_GLOBAL(look_pitch);
TQL_GLOBAL(visible);
TQL_GLOBAL(p_cull);
TQL_GLOBAL(MatAndProj_persp);
TQL_GLOBAL(MatAndProj_ortho);

TQL_STRING(kEndTitle, "VESSARINE");

using director::Get;
using director::GetOn;
using director::GetRealOn;
using director::Set;
using director::SetOnObject;

namespace {

constexpr int32_t kPlayer = game_assets::kObjPlayer;
constexpr double kEyeTurn = 10;      // the shown player's eye looks past its own head
constexpr double kEyeDrop = 14;      // below the eye height
constexpr double kFollowLift = 20;   // the following view looks at the player's chest
constexpr double kAimEffects = 0.3;  // noise, VHS and chromatic aberration while aiming
constexpr double kCullNone = 0, kCullCounterClockwise = 2;

double Dcos(double a) {
  return tql::CallBuiltinReal(builtin_dcos, {RValue(a)});
}
double Dsin(double a) {
  return tql::CallBuiltinReal(builtin_dsin, {RValue(a)});
}

struct Eye {
  double x, y, z;
};

// obj_player's look_dir and look_pitch (its first instance).
double LookDir(CInstance* self) {
  return GetRealOn(self, RValue(kPlayer), global_look_dir);
}
double LookPitch(CInstance* self) {
  return GetRealOn(self, RValue(kPlayer), global_look_pitch);
}

void SetFrom(CInstance* self, double x, double y, double z) {
  Set(self, global_xfrom, x);
  Set(self, global_yfrom, y);
  Set(self, global_zfrom, z);
}
void SetTo(CInstance* self, double x, double y, double z) {
  Set(self, global_xto, x);
  Set(self, global_yto, y);
  Set(self, global_zto, z);
}

// The eye of the two eye views: one unit from the player's origin towards
// `turn`, 14 below its eye height; the target one unit further along the
// view direction, dropped by the pitch.
void EyeView(CInstance* self, double turn) {
  const RValue player = Get(self, global_target_p);
  const double dir = LookDir(self);
  const double x = GetRealOn(self, player, global_x) + Dcos(dir + turn);
  const double y = GetRealOn(self, player, global_y) - Dsin(dir + turn);
  const double z = GetRealOn(self, player, global_z) + GetRealOn(self, player, global_zheight) - kEyeDrop;
  SetFrom(self, x, y, z);
  const double pitch = LookPitch(self);
  SetTo(self, x + Dcos(dir), y - Dsin(dir), z - Dsin(pitch));
}

// The following views: the target at the player (lifted), the eye
// camera_dist behind it along the view direction and raised by the pitch.
void FollowView(CInstance* self, double lift) {
  const RValue player = Get(self, global_target_p);
  const double tx = GetRealOn(self, player, global_x), ty = GetRealOn(self, player, global_y);
  const double tz = GetRealOn(self, player, global_z) + lift;
  SetTo(self, tx, ty, tz);
  const double dist = director::GetReal(self, global_camera_dist);
  const double dir = LookDir(self);
  const double pitch = LookPitch(self);
  SetFrom(self, tx - dist * Dcos(dir), ty + dist * Dsin(dir), tz + dist * Dsin(pitch));
}

void PlayerShown(bool shown) {
  SetOnObject(kPlayer, global_visible, RValue(shown));
}
void PlayerCull(double mode) {
  SetOnObject(kPlayer, global_p_cull, RValue(mode));
}

RValue LoopSound() {
  return director::Asset(REF_SOUND, director_assets::kSoundLoop);
}

}  // namespace

TQL_SCRIPT(tql_Script_camera_update_type) {
  ScriptFrame frame("tql_Script_camera_update_type");
  RValue_AssignUndefined(&result);
  const RValue& type = tql::Arg(argc, args, 0);
  auto is = [&](double n) { return tql::Equals(type, RValue(n)); };
  if (is(0)) {
    PlayerShown(true);
    EyeView(self, kEyeTurn);
    PlayerCull(kCullCounterClockwise);
    director::CallSelfMethod(self, global_MatAndProj_persp);
  } else if (is(1)) {
    FollowView(self, kFollowLift);
    PlayerCull(kCullNone);
    director::CallSelfMethod(self, global_MatAndProj_persp);
  } else if (is(2)) {
    if (tql::Truthy(tql::CallBuiltin(builtin_audio_is_playing, {LoopSound()})))
      tql::CallBuiltin(builtin_audio_pause_sound, {LoopSound()});
    PlayerShown(true);
    const RValue spot = Get(self, global_target_c);
    SetTo(self, GetRealOn(self, spot, global_xto), GetRealOn(self, spot, global_yto),
          GetRealOn(self, spot, global_zto));
    SetFrom(self, GetRealOn(self, spot, global_x), GetRealOn(self, spot, global_y),
            GetRealOn(self, spot, global_z));
    PlayerCull(kCullNone);
    director::CallSelfMethod(self, global_MatAndProj_persp);
  } else if (is(3)) {
    FollowView(self, 0);
    director::CallSelfMethod(self, global_MatAndProj_ortho);
  } else if (is(4)) {
    if (tql::Truthy(tql::CallBuiltin(builtin_audio_is_paused, {LoopSound()})))
      tql::CallBuiltin(builtin_audio_resume_sound, {LoopSound()});
    if (tql::Equals(Get(self, global_str_end), kEndTitle)) {
      tql::CallScript(tql_Script_rodivad_noise_set, {RValue(true), RValue(kAimEffects)}, self, other);
      tql::CallScript(tql_Script_rodivad_vhs_set, {RValue(true), RValue(kAimEffects)}, self, other);
      tql::CallScript(tql_Script_rodivad_chromaticab_set, {RValue(true), RValue(kAimEffects)}, self, other);
    }
    PlayerShown(false);
    EyeView(self, 0);
    PlayerCull(kCullCounterClockwise);
    director::CallSelfMethod(self, global_MatAndProj_persp);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_camera_update_type);

TQL_GLOBAL(camera_update_type);

// The file's global script: camera_update_type as a global method value.
TQL_SCRIPT(tql_GlobalScript_Camera) {
  ScriptFrame frame("tql_GlobalScript_Camera");
  tql::BindGlobalMethod(global_camera_update_type, tql_Script_camera_update_type, Object_GlobalObject());
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_Camera);
