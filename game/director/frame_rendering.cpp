// The director's draw events. Pre-Draw resets the shader. Draw renders the
// 3D frame: the view cleared, fog and light sent to the two model shaders,
// the camera placed by camera_update_type, the listener and the camera's
// emitter moved to the eye, then the sky (behind everything, no depth
// writes), the player and the monsters through their animated models, the
// props, the camera spots and their holders. Draw GUI End applies the
// post-processing filter while it is enabled.
#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/director/director_access.h"
#include "game/director/director_assets.h"
#include "game/director/director_scripts.h"
#include "game/postfx/postfx_scripts.h"

TQL_BUILTIN(draw_clear);
TQL_BUILTIN(gpu_set_cullmode);
TQL_BUILTIN(gpu_set_zwriteenable);
TQL_BUILTIN(shader_set);
TQL_BUILTIN(shader_reset);
TQL_BUILTIN(shader_get_uniform);
TQL_BUILTIN(shader_set_uniform_f);
TQL_BUILTIN(shader_set_uniform_f_array);
TQL_BUILTIN(camera_get_active);
TQL_BUILTIN(camera_set_view_mat);
TQL_BUILTIN(camera_set_proj_mat);
TQL_BUILTIN(camera_apply);
TQL_BUILTIN(audio_emitter_position);
TQL_BUILTIN(audio_listener_position);
TQL_BUILTIN(audio_listener_orientation);
TQL_BUILTIN(instance_exists);
TQL_BUILTIN(matrix_set);
TQL_BUILTIN(matrix_build);
TQL_BUILTIN(matrix_build_identity);
TQL_BUILTIN(vertex_submit);
TQL_GLOBAL(isComputer);
TQL_GLOBAL(cut_begin);
TQL_GLOBAL(camera_cullmode);
TQL_GLOBAL(camera_type);
TQL_GLOBAL(fog_begin);
TQL_GLOBAL(fog_end);
TQL_GLOBAL(fog_col);
TQL_GLOBAL(light_amb);
TQL_GLOBAL(light_col);
TQL_GLOBAL(view_mat);
TQL_GLOBAL(view_proj);
TQL_GLOBAL(cam_emit);
TQL_GLOBAL(xfrom);
TQL_GLOBAL(yfrom);
TQL_GLOBAL(zfrom);
TQL_GLOBAL(xto);
TQL_GLOBAL(yto);
TQL_GLOBAL(zto);
TQL_GLOBAL(mainInst);
TQL_GLOBAL(hidejak);
TQL_GLOBAL(draw);
TQL_GLOBAL(x);
TQL_GLOBAL(y);
TQL_GLOBAL(z);
TQL_GLOBAL(rot_x);
TQL_GLOBAL(rot_y);
TQL_GLOBAL(image_angle);
TQL_GLOBAL(scale_x);
TQL_GLOBAL(scale_y);
TQL_GLOBAL(scale_z);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(visible);
TQL_GLOBAL(p_cull);
TQL_GLOBAL(cx);
TQL_GLOBAL(cy);
TQL_GLOBAL(cz);
TQL_GLOBAL(crotx);
TQL_GLOBAL(croty);
TQL_GLOBAL(crotz);
TQL_GLOBAL(tex_camera);
TQL_GLOBAL(mod_camera_holder);

TQL_STRING(kFogStart, "fogStart");
TQL_STRING(kFogEnd, "fogEnd");
TQL_STRING(kFogColor, "fogColor");
TQL_STRING(kLightDirection, "lightDirection");
TQL_STRING(kLightAmbient, "lightAmbient");
TQL_STRING(kLightColor, "lightColor");

using director::Get;

namespace {

using game_assets::kObjCameraSpot;
using game_assets::kObjCrowbar;
using game_assets::kObjMonsters;
using game_assets::kObjPlayer;
using game_assets::kObjPropsRotated;
using game_assets::kObjPropsShown;
using game_assets::kObjPropsUpright;
using game_assets::kObjSkybox;
using game_assets::kObjTriggerLock;

constexpr double kSkyScale = 300, kCharacterScale = 0.1;
constexpr double kPlayerTurn = 90;  // the player's model faces +y
constexpr double kCullCounterClockwise = 2;

RValue Shader(int32_t index) {
  return director::Asset(REF_SHADER, index);
}

bool Exists(int32_t object) {
  return tql::Truthy(tql::CallBuiltin(builtin_instance_exists, {RValue(object)}));
}

// The fog and light of the director on the current shader, looked up by
// name on `shader`; the animated models' shader takes the light colour
// before the ambient one.
void SendFogAndLight(CInstance* self, int32_t index, bool lightColourFirst) {
  const RValue shader = Shader(index);
  auto uniform = [&](const RValue& name) {
    return tql::CallBuiltin(builtin_shader_get_uniform, {shader, name});
  };
  tql::CallBuiltin(builtin_shader_set_uniform_f, {uniform(kFogStart), Get(self, global_fog_begin)});
  tql::CallBuiltin(builtin_shader_set_uniform_f, {uniform(kFogEnd), Get(self, global_fog_end)});
  tql::CallBuiltin(builtin_shader_set_uniform_f_array, {uniform(kFogColor), Get(self, global_fog_col)});
  tql::CallBuiltin(builtin_shader_set_uniform_f,
                   {uniform(kLightDirection), RValue(-1), RValue(1), RValue(-1)});
  auto ambient = [&] {
    tql::CallBuiltin(builtin_shader_set_uniform_f_array,
                     {uniform(kLightAmbient), Get(self, global_light_amb)});
  };
  auto colour = [&] {
    tql::CallBuiltin(builtin_shader_set_uniform_f_array, {uniform(kLightColor), Get(self, global_light_col)});
  };
  if (lightColourFirst) {
    colour();
    ambient();
  } else {
    ambient();
    colour();
  }
}

void WorldMatrix(std::initializer_list<RValue> place) {
  tql::CallBuiltin(builtin_matrix_set,
                   {RValue(director_assets::kMatrixWorld), tql::CallBuiltin(builtin_matrix_build, place)});
}
void Identity() {
  tql::CallBuiltin(builtin_matrix_set, {RValue(director_assets::kMatrixWorld),
                                        tql::CallBuiltin(builtin_matrix_build_identity, {})});
}
void Submit(const RValue& model, const RValue& texture) {
  tql::CallBuiltin(builtin_vertex_submit, {model, RValue(director_assets::kTriangleList), texture});
}

// A static model at the instance's place, turned on all three axes and scaled.
void DrawRotated(CInstance* p) {
  WorldMatrix({Get(p, global_x), Get(p, global_y), Get(p, global_z), Get(p, global_rot_x),
               Get(p, global_rot_y), Get(p, global_image_angle), Get(p, global_scale_x),
               Get(p, global_scale_y), Get(p, global_scale_z)});
  Submit(Get(p, global_model), Get(p, global_tex));
  Identity();
}

// An animated model at the instance's place, turned about z by its angle
// plus `turn`, at the characters' scale; then the scene's culling again.
void DrawCharacter(CInstance* p, double turn, double sceneCull) {
  WorldMatrix({Get(p, global_x), Get(p, global_y), Get(p, global_z), RValue(0), RValue(0),
               RValue(director::GetReal(p, global_image_angle) + turn), RValue(kCharacterScale),
               RValue(kCharacterScale), RValue(kCharacterScale)});
  tql::CallMember(Get(p, global_mainInst), global_draw, {});
  Identity();
  tql::CallBuiltin(builtin_gpu_set_cullmode, {RValue(sceneCull)});
}

// Each instance of the object (children included), self switched to it.
template <typename Body>
void ForEach(CInstance* self, int32_t object, Body body) {
  CInstance* s = self;
  CInstance* o = self;
  for (WithScope with(s, o, RValue(object)); with.Next();) body(s);
}

bool Visible(CInstance* p) {
  return tql::Truthy(Get(p, global_visible));
}

// obj_player.mainInst.hidejak[0] = hidden.
void HidePlayerHead(CInstance* self, bool hidden) {
  const RValue inst = director::GetOn(self, RValue(kObjPlayer), global_mainInst);
  RValue flags = tql::MemberOf(inst, global_hidejak);
  const bool wasArray = tql::IsArray(flags);
  tql::SetElement(flags, 0, RValue(hidden));
  if (!wasArray) tql::SetMemberOf(inst, global_hidejak, flags);
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_camera_Draw_76) {
  ScriptFrame frame("tql_Object_obj_camera_Draw_76");
  tql::CallBuiltin(builtin_shader_reset, {});
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Draw_76);

TQL_SCRIPT(tql_Object_obj_camera_Draw_0) {
  ScriptFrame frame("tql_Object_obj_camera_Draw_0");
  RValue_AssignUndefined(&result);
  if (tql::Truthy(Get(self, global_isComputer)) || tql::Equals(Get(self, global_cut_begin), RValue(1)))
    return result;
  tql::CallBuiltin(builtin_draw_clear, {RValue(0)});
  tql::CallBuiltin(builtin_gpu_set_cullmode, {Get(self, global_camera_cullmode)});
  tql::CallBuiltin(builtin_shader_set, {Shader(game_assets::kShaderStatic)});
  SendFogAndLight(self, game_assets::kShaderStatic, false);

  const RValue cam = tql::CallBuiltin(builtin_camera_get_active, {});
  tql::CallScript(tql_Script_camera_update_type, {Get(self, global_camera_type)}, self, other);
  const bool eyeView = tql::Equals(Get(self, global_camera_type), RValue(0));
  HidePlayerHead(self, eyeView);
  tql::CallScript(tql_Script_rodivad_enable, {RValue(!eyeView)}, self, other);
  tql::CallBuiltin(builtin_camera_set_view_mat, {cam, Get(self, global_view_mat)});
  tql::CallBuiltin(builtin_camera_set_proj_mat, {cam, Get(self, global_view_proj)});
  tql::CallBuiltin(builtin_camera_apply, {cam});

  const RValue ex = Get(self, global_xfrom), ey = Get(self, global_yfrom), ez = Get(self, global_zfrom);
  tql::CallBuiltin(builtin_audio_emitter_position, {Get(self, global_cam_emit), ex, ey, ez});
  tql::CallBuiltin(builtin_audio_listener_position, {ex, ey, ez});
  tql::CallBuiltin(
      builtin_audio_listener_orientation,
      {Get(self, global_xto), Get(self, global_yto), Get(self, global_zto), RValue(0), RValue(0), RValue(1)});

  // The sky at the eye, written into no depth, so that everything covers it.
  tql::CallBuiltin(builtin_gpu_set_zwriteenable, {RValue(false)});
  if (Exists(kObjSkybox)) {
    ForEach(self, kObjSkybox, [&](CInstance* sky) {
      WorldMatrix({ex, ey, ez, RValue(0), RValue(0), Get(sky, global_image_angle), RValue(kSkyScale),
                   RValue(kSkyScale), RValue(kSkyScale)});
      Submit(Get(sky, global_model), Get(sky, global_tex));
      Identity();
    });
  }
  tql::CallBuiltin(builtin_gpu_set_zwriteenable, {RValue(true)});

  tql::CallBuiltin(builtin_shader_reset, {});
  tql::CallBuiltin(builtin_shader_set, {Shader(game_assets::kShaderCharacter)});
  SendFogAndLight(self, game_assets::kShaderCharacter, true);
  const double sceneCull = director::GetReal(self, global_camera_cullmode);
  if (Exists(kObjPlayer)) {
    ForEach(self, kObjPlayer, [&](CInstance* player) {
      if (!Visible(player)) return;
      tql::CallBuiltin(builtin_gpu_set_cullmode, {Get(player, global_p_cull)});
      DrawCharacter(player, kPlayerTurn, sceneCull);
    });
  }
  if (Exists(kObjMonsters)) {
    ForEach(self, kObjMonsters, [&](CInstance* monster) {
      tql::CallBuiltin(builtin_gpu_set_cullmode, {RValue(kCullCounterClockwise)});
      DrawCharacter(monster, 0, sceneCull);
    });
  }

  tql::CallBuiltin(builtin_shader_reset, {});
  tql::CallBuiltin(builtin_shader_set, {Shader(game_assets::kShaderStatic)});
  if (Exists(kObjPropsRotated)) ForEach(self, kObjPropsRotated, DrawRotated);
  if (Exists(kObjCrowbar)) ForEach(self, kObjCrowbar, DrawRotated);
  if (Exists(kObjPropsUpright)) {
    ForEach(self, kObjPropsUpright, [&](CInstance* p) {
      WorldMatrix({Get(p, global_x), Get(p, global_y), Get(p, global_z), RValue(0), RValue(0),
                   Get(p, global_image_angle), RValue(1), RValue(1), RValue(1)});
      Submit(Get(p, global_model), Get(p, global_tex));
      Identity();
    });
  }
  if (Exists(kObjPropsShown)) {
    ForEach(self, kObjPropsShown, [&](CInstance* p) {
      if (Visible(p)) DrawRotated(p);
    });
  }
  if (Exists(kObjCameraSpot)) {
    const RValue texture = tql::Global(global_tex_camera);
    ForEach(self, kObjCameraSpot, [&](CInstance* spot) {
      if (!Visible(spot)) return;
      const RValue sx = Get(spot, global_cx), sy = Get(spot, global_cy), sz = Get(spot, global_cz);
      WorldMatrix({sx, sy, sz, Get(spot, global_crotx), Get(spot, global_croty), Get(spot, global_crotz),
                   RValue(1), RValue(1), RValue(1)});
      Submit(Get(spot, global_model), texture);
      Identity();
      WorldMatrix(
          {sx, sy, sz, RValue(0), RValue(0), Get(spot, global_image_angle), RValue(1), RValue(1), RValue(1)});
      Submit(tql::Global(global_mod_camera_holder), texture);
      Identity();
    });
  }
  if (Exists(kObjTriggerLock)) ForEach(self, kObjTriggerLock, DrawRotated);
  tql::CallBuiltin(builtin_shader_reset, {});
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Draw_0);

TQL_SCRIPT(tql_Object_obj_camera_Draw_75) {
  ScriptFrame frame("tql_Object_obj_camera_Draw_75");
  RValue_AssignUndefined(&result);
  const RValue enabled = tql::CallScript(tql_Script_rodivad_is_enabled, {}, self, other);
  if (!tql::IsAbsent(enabled) && tql::Truthy(enabled))
    tql::CallScript(tql_Script_rodivad_set, {}, self, other);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Draw_75);
