// The director's Create event: the post-processing defaults, the intro
// flags saved in "save.ini", the opening lines and greeting, the camera,
// subtitle, computer and agreement state, the fog and light colours for the
// model shaders, the camera's audio emitter on a reverberant bus with a
// low-pass on the main bus, the vertex format of the game's OBJ models, and
// the methods bound to the director. It runs once per run: the director is
// persistent.
#include "game/common/panel_solution.h"
#include "game/common/script_constants.h"
#include "game/director/director_access.h"
#include "game/director/director_assets.h"
#include "game/director/director_scripts.h"
#include "game/postfx/postfx_scripts.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(ini_open);
TQL_BUILTIN(ini_read_real);
TQL_BUILTIN(ini_close);
TQL_BUILTIN(date_current_datetime);
TQL_BUILTIN(date_get_hour);
TQL_BUILTIN(string);
TQL_BUILTIN(array_create);
TQL_BUILTIN(array_length);
TQL_BUILTIN(colour_get_red);
TQL_BUILTIN(colour_get_green);
TQL_BUILTIN(colour_get_blue);
TQL_BUILTIN(color_get_value);
TQL_BUILTIN(audio_listener_position);
TQL_BUILTIN(audio_emitter_create);
TQL_BUILTIN(audio_bus_create);
TQL_BUILTIN(audio_emitter_bus);
TQL_BUILTIN(audio_effect_create);
TQL_BUILTIN(vertex_format_begin);
TQL_BUILTIN(vertex_format_add_position_3d);
TQL_BUILTIN(vertex_format_add_normal);
TQL_BUILTIN(vertex_format_add_color);
TQL_BUILTIN(vertex_format_add_texcoord);
TQL_BUILTIN(vertex_format_end);

// Globals of the start-up.
TQL_GLOBAL(VW);
TQL_GLOBAL(VH);
TQL_GLOBAL(fog_begin);
TQL_GLOBAL(fog_end);
// Builtin instance variables.
TQL_GLOBAL(id);
TQL_GLOBAL(x);
TQL_GLOBAL(y);
// Intro and end screen.
TQL_GLOBAL(code_solved);
TQL_GLOBAL(showEnd);
TQL_GLOBAL(str_end);
TQL_GLOBAL(fo_end);
TQL_GLOBAL(cut_begin);
TQL_GLOBAL(face_index);
TQL_GLOBAL(text_pos);
TQL_GLOBAL(face_showkeeper);
TQL_GLOBAL(str_greeting);
TQL_GLOBAL(str_num);
TQL_GLOBAL(str_face);
TQL_GLOBAL(skipIntro);
TQL_GLOBAL(fade_alpha);
TQL_GLOBAL(switchcameraintro);
// Music and hush messages.
TQL_GLOBAL(changingost);
TQL_GLOBAL(newost);
TQL_GLOBAL(panel_hush_num);
TQL_GLOBAL(panel_hush);
TQL_GLOBAL(showHush);
TQL_GLOBAL(col_hush);
TQL_GLOBAL(t_hush);
// Camera and view.
TQL_GLOBAL(z);
TQL_GLOBAL(fov);
TQL_GLOBAL(aspect);
TQL_GLOBAL(camera_type);
TQL_GLOBAL(camera_type_last);
TQL_GLOBAL(camera_dist);
TQL_GLOBAL(camera_cullmode);
TQL_GLOBAL(target_c);
TQL_GLOBAL(xfrom);
TQL_GLOBAL(yfrom);
TQL_GLOBAL(zfrom);
TQL_GLOBAL(camera_size_ortho);
TQL_GLOBAL(target_p);
TQL_GLOBAL(xto);
TQL_GLOBAL(yto);
TQL_GLOBAL(zto);
TQL_GLOBAL(view_mat);
TQL_GLOBAL(view_proj);
TQL_GLOBAL(_pan);
// Subtitles and voices.
TQL_GLOBAL(text_spd);
TQL_GLOBAL(timer);
TQL_GLOBAL(cutoff);
TQL_GLOBAL(modifier);
TQL_GLOBAL(showText);
TQL_GLOBAL(t_);
TQL_GLOBAL(i_);
TQL_GLOBAL(t_col);
TQL_GLOBAL(t_alpha);
TQL_GLOBAL(i_col);
TQL_GLOBAL(i_alpha);
TQL_GLOBAL(t_timer);
TQL_GLOBAL(t_timer_max);
TQL_GLOBAL(t_timer_agreement_max);
TQL_GLOBAL(isSilent);
TQL_GLOBAL(snd_voice);
// Computer, keypad and agreements.
TQL_GLOBAL(isComputer);
TQL_GLOBAL(isCode);
TQL_GLOBAL(code_str);
TQL_GLOBAL(code_str_correct);
TQL_GLOBAL(canCode);
TQL_GLOBAL(contract_type);
TQL_GLOBAL(os_window);
TQL_GLOBAL(agreement);
TQL_GLOBAL(doAgreement);
TQL_GLOBAL(isOptional);
TQL_GLOBAL(text_agreement);
TQL_GLOBAL(text_newagreement);
TQL_GLOBAL(text_newagreement_opt);
TQL_GLOBAL(text_newagreement_empty);
TQL_GLOBAL(text_agreement_voices);
TQL_GLOBAL(text_newagreement_voices);
TQL_GLOBAL(i);
// Fog, light, audio, rendering.
TQL_GLOBAL(col);
TQL_GLOBAL(fog_col);
TQL_GLOBAL(col_lightcol);
TQL_GLOBAL(col_ambcol);
TQL_GLOBAL(light_amb);
TQL_GLOBAL(light_col);
TQL_GLOBAL(cam_emit);
TQL_GLOBAL(_new_bus);
TQL_GLOBAL(effects);
TQL_GLOBAL(size);
TQL_GLOBAL(damp);
TQL_GLOBAL(mix);
TQL_GLOBAL(q);
TQL_GLOBAL(vertex_format);
// The methods, in the order they are declared.
TQL_GLOBAL(MatAndProj_persp);
TQL_GLOBAL(MatAndProj_ortho);
TQL_GLOBAL(callback);
TQL_GLOBAL(SetText);
TQL_GLOBAL(StartCountdownText);
TQL_GLOBAL(CountdownText);
TQL_GLOBAL(SetHush);
TQL_GLOBAL(ChangeOst);
TQL_GLOBAL(StopOst);
TQL_GLOBAL(AnnounceContract);
TQL_GLOBAL(StopText);
TQL_GLOBAL(DrawGUI);
TQL_GLOBAL(DrawComputer);
TQL_GLOBAL(CloseComputer);
TQL_GLOBAL(SendCode);
TQL_GLOBAL(CloseCode);
TQL_GLOBAL(DrawBegin);
TQL_GLOBAL(DrawIntro);
TQL_GLOBAL(SwitchCameraIntro);
TQL_GLOBAL(CheckPanelHush);
TQL_GLOBAL(SaveGame);
TQL_GLOBAL(LoadGame);

TQL_STRING(kSaveFile, "save.ini");
TQL_STRING(kIntroFace, "introface");
TQL_STRING(kSkip, "skip");
TQL_STRING(kIntroCam, "introcam");
TQL_STRING(kEndTitle, "VESSARINE");
TQL_STRING(kIntroDay, "intro_day");
TQL_STRING(kIntroNight, "intro_night");
TQL_STRING(kEmpty, "");
TQL_STRING(kSpace, " ");
TQL_STRING(kFirstContract, "1");
TQL_STRING(kKeypadAnswer, game_assets::kKeypadAnswer);
TQL_STRING(kAgreementCurrent, "os_agreement_current");
TQL_STRING(kAgreementMandatory, "os_agreement_new_mandatory");
TQL_STRING(kAgreementOptional, "os_agreement_new_optional");
TQL_STRING(kAgreementNone, "os_agreement_new_none");

namespace {

// The opening lines' text keys, entries 1 to 12 of str_face.
const tql::StringConstant kIntroLines[] = {
    tql::StringConstant("intro_1"),  tql::StringConstant("intro_2"),  tql::StringConstant("intro_3"),
    tql::StringConstant("intro_4"),  tql::StringConstant("intro_5"),  tql::StringConstant("intro_6"),
    tql::StringConstant("intro_7"),  tql::StringConstant("intro_8"),  tql::StringConstant("intro_9"),
    tql::StringConstant("intro_10"), tql::StringConstant("intro_11"), tql::StringConstant("intro_12")};

using director::Set;
using director::SetBool;

constexpr double kEveningHour = 18, kMorningHour = 5;
constexpr double kLastOpeningLine = 12;
constexpr double kWhite = 0xFFFFFF, kGreen = 0x008000, kRed = 255;
constexpr double kLightColour = 0xB1B1B1, kAmbientColour = 0x8F8F8F, kFogColour = 0;
constexpr int32_t kSignedLines = 24, kOfferedLines = 8, kPanels = 4;

RValue T(CInstance* self, CInstance* other, const RValue& key) {
  return tql::CallScript(tql_Script_T, {key}, self, other);
}

// Step 1: the filter's starting look.
void FilterDefaults(CInstance* self, CInstance* other) {
  auto call = [&](TQL_CompiledFunction f, std::initializer_list<RValue> a) {
    tql::CallScript(f, a, self, other);
  };
  const RValue on(true), off(false);
  call(tql_Script_rodivad_enable, {on});
  call(tql_Script_rodivad_bloom_set, {off, RValue(32), RValue(0.6), RValue(0.72)});
  call(tql_Script_rodivad_chromaticab_set, {on, RValue(0.16)});
  call(tql_Script_rodivad_scanlines_set, {off, RValue(0.1)});
  call(tql_Script_rodivad_vhs_set, {on, RValue(0.1)});
  call(tql_Script_rodivad_vignette_set, {on, RValue(0.8), RValue(0.87)});
  call(tql_Script_rodivad_crt_set, {off, RValue(2)});
  call(tql_Script_rodivad_noise_set, {on, RValue(0.17)});
}

// [red, green, blue, value] of a colour, each over 255.
RValue ShaderColour(double colour) {
  const RValue c(colour);
  auto part = [&](const CompiledCodeRef& b) { return RValue(tql::CallBuiltinReal(b, {c}) / 255); };
  return tql::NewArray({part(builtin_colour_get_red), part(builtin_colour_get_green),
                        part(builtin_colour_get_blue), part(builtin_color_get_value)});
}

// An array of n zeros whose entries but the last hold " ", counted with
// the instance's own i.
void SpaceFilled(CInstance* self, const CompiledCodeRef& var, int32_t n) {
  Set(self, var, tql::CallBuiltin(builtin_array_create, {RValue(n)}));
  Set(self, global_i, 0);
  for (;;) {
    RValue lines = director::Get(self, var);
    const double last = tql::CallBuiltinReal(builtin_array_length, {lines}) - 1;
    const double at = director::GetReal(self, global_i);
    if (!tql::Less(at, last)) break;
    tql::SetElement(lines, static_cast<int32_t>(at), kSpace);
    Set(self, global_i, at + 1);
  }
}

// target.effects[0] = effect.
void FirstEffect(const RValue& bus, const RValue& effect) {
  RValue chain = tql::MemberOf(bus, global_effects);
  const bool wasArray = tql::IsArray(chain);
  tql::SetElement(chain, 0, effect);
  if (!wasArray) tql::SetMemberOf(bus, global_effects, chain);
}

void Audio(CInstance* self) {
  using director::Get;
  tql::CallBuiltin(builtin_audio_listener_position,
                   {Get(self, global_xfrom), Get(self, global_yfrom), Get(self, global_zfrom)});
  Set(self, global_cam_emit, tql::CallBuiltin(builtin_audio_emitter_create, {}));
  Set(self, global__new_bus, tql::CallBuiltin(builtin_audio_bus_create, {}));
  tql::CallBuiltin(builtin_audio_emitter_bus, {Get(self, global_cam_emit), Get(self, global__new_bus)});
  const RValue reverb =
      tql::CallBuiltin(builtin_audio_effect_create, {RValue(director_assets::kEffectReverb)});
  tql::SetMemberOf(reverb, global_size, RValue(0.5));
  tql::SetMemberOf(reverb, global_damp, RValue(0.5));
  tql::SetMemberOf(reverb, global_mix, RValue(1));
  FirstEffect(Get(self, global__new_bus), reverb);
  const RValue lowPass =
      tql::CallBuiltin(builtin_audio_effect_create, {RValue(director_assets::kEffectLowPass)});
  tql::SetMemberOf(lowPass, global_cutoff, RValue(700));
  tql::SetMemberOf(lowPass, global_q, RValue(1));
  FirstEffect(director::BuiltinGlobal(self, "audio_bus_main"), lowPass);
}

// The 22 methods in declaration order.
struct DirectorMethod {
  const CompiledCodeRef* var;
  TQL_CompiledFunction function;
};
const DirectorMethod kMethods[] = {
    {&global_MatAndProj_persp, tql_Script_MatAndProj_persp_tql_Object_obj_camera_Create_0},
    {&global_MatAndProj_ortho, tql_Script_MatAndProj_ortho_tql_Object_obj_camera_Create_0},
    {&global_callback, tql_Script_anon_tql_Object_obj_camera_Create_0_609478_tql_Object_obj_camera_Create_0},
    {&global_SetText, tql_Script_SetText_tql_Object_obj_camera_Create_0},
    {&global_StartCountdownText, tql_Script_StartCountdownText_tql_Object_obj_camera_Create_0},
    {&global_CountdownText, tql_Script_CountdownText_tql_Object_obj_camera_Create_0},
    {&global_SetHush, tql_Script_SetHush_tql_Object_obj_camera_Create_0},
    {&global_ChangeOst, tql_Script_ChangeOst_tql_Object_obj_camera_Create_0},
    {&global_StopOst, tql_Script_StopOst_tql_Object_obj_camera_Create_0},
    {&global_AnnounceContract, tql_Script_AnnounceContract_tql_Object_obj_camera_Create_0},
    {&global_StopText, tql_Script_StopText_tql_Object_obj_camera_Create_0},
    {&global_DrawGUI, tql_Script_DrawGUI_tql_Object_obj_camera_Create_0},
    {&global_DrawComputer, tql_Script_DrawComputer_tql_Object_obj_camera_Create_0},
    {&global_CloseComputer, tql_Script_CloseComputer_tql_Object_obj_camera_Create_0},
    {&global_SendCode, tql_Script_SendCode_tql_Object_obj_camera_Create_0},
    {&global_CloseCode, tql_Script_CloseCode_tql_Object_obj_camera_Create_0},
    {&global_DrawBegin, tql_Script_DrawBegin_tql_Object_obj_camera_Create_0},
    {&global_DrawIntro, tql_Script_DrawIntro_tql_Object_obj_camera_Create_0},
    {&global_SwitchCameraIntro, tql_Script_SwitchCameraIntro_tql_Object_obj_camera_Create_0},
    {&global_CheckPanelHush, tql_Script_CheckPanelHush_tql_Object_obj_camera_Create_0},
    {&global_SaveGame, tql_Script_SaveGame_tql_Object_obj_camera_Create_0},
    {&global_LoadGame, tql_Script_LoadGame_tql_Object_obj_camera_Create_0},
};

}  // namespace

TQL_SCRIPT(tql_Object_obj_camera_Create_0) {
  ScriptFrame frame("tql_Object_obj_camera_Create_0");
  RValue_AssignUndefined(&result);
  FilterDefaults(self, other);

  tql::CallBuiltin(builtin_ini_open, {kSaveFile});
  const RValue faceSkip = tql::CallBuiltin(builtin_ini_read_real, {kIntroFace, kSkip, RValue(0)});
  Set(self, global_skipIntro, tql::CallBuiltin(builtin_ini_read_real, {kIntroCam, kSkip, RValue(0)}));
  tql::CallBuiltin(builtin_ini_close, {});

  SetBool(self, global_code_solved, false);
  SetBool(self, global_showEnd, false);
  Set(self, global_str_end, kEndTitle);
  Set(self, global_fo_end, director::Asset(REF_FONT, director_assets::kFontEnd));
  Set(self, global_cut_begin, 1);
  Set(self, global_face_index, 0);
  Set(self, global_text_pos, 0);
  SetBool(self, global_face_showkeeper, false);

  Set(self, global_str_greeting, T(self, other, kIntroDay));
  const double hour =
      tql::CallBuiltinReal(builtin_date_get_hour, {tql::CallBuiltin(builtin_date_current_datetime, {})});
  if (!tql::Less(hour, kEveningHour) || !tql::Greater(hour, kMorningHour))
    Set(self, global_str_greeting, T(self, other, kIntroNight));

  Set(self, global_str_num, tql::Truthy(faceSkip) ? kLastOpeningLine : 0);

  RValue face = tql::NewZeros(13);
  tql::SetElement(face, 0, kEmpty);
  for (int32_t n = 1; n <= 12; ++n) {
    RValue line = T(self, other, kIntroLines[n - 1]);
    if (n == 2)
      line = tql::Add(line, tql::CallBuiltin(builtin_string, {director::Get(self, global_str_greeting)}));
    tql::SetElement(face, n, line);
  }
  Set(self, global_str_face, face);

  Set(self, global_fade_alpha, 1);
  Set(self, global_switchcameraintro, 0);
  SetBool(self, global_changingost, false);
  Set(self, global_newost, director::Asset(REF_SOUND, director_assets::kSoundMusic));
  Set(self, global_panel_hush_num, 0);
  SetBool(self, global_panel_hush, false);
  SetBool(self, global_showHush, false);
  Set(self, global_col_hush, kRed);
  Set(self, global_t_hush, kEmpty);

  Set(self, global_z, 0);
  Set(self, global_fov, 50);
  Set(self, global_aspect, tql::Real(tql::Global(global_VW)) / tql::Real(tql::Global(global_VH)));
  Set(self, global_camera_type, 2);
  Set(self, global_camera_type_last, director::Get(self, global_camera_type));
  Set(self, global_camera_dist, 160);
  Set(self, global_camera_cullmode, 1);
  Set(self, global_target_c, director::Get(self, global_id));
  const RValue spot = director::Get(self, global_target_c);
  Set(self, global_xfrom, director::GetOn(self, spot, global_x));
  Set(self, global_yfrom, director::GetOn(self, spot, global_y));
  Set(self, global_zfrom, director::GetOn(self, spot, global_z));
  Set(self, global_camera_size_ortho, 1);
  Set(self, global_target_p, -1);
  Set(self, global_xto, director::BuiltinGlobal(self, "room_width"));
  Set(self, global_yto, director::BuiltinGlobal(self, "room_height"));
  Set(self, global_zto, 0);

  RValue panels = tql::NewZeros(kPanels);
  for (int32_t k = 0; k < kPanels; ++k) tql::SetElement(panels, k, RValue(false));
  Set(self, global__pan, panels);

  Set(self, global_text_pos, 0);
  Set(self, global_text_spd, 0.25);
  Set(self, global_timer, 0);
  Set(self, global_cutoff, 0);
  Set(self, global_modifier, 0);
  SetBool(self, global_showText, false);
  Set(self, global_t_, kEmpty);
  Set(self, global_i_, kEmpty);
  Set(self, global_t_col, kWhite);
  Set(self, global_t_alpha, 1);
  Set(self, global_i_col, kGreen);
  Set(self, global_i_alpha, 1);
  Set(self, global_t_timer, 0);
  Set(self, global_t_timer_max, 180);
  Set(self, global_t_timer_agreement_max, 260);

  SetBool(self, global_isSilent, false);
  SetBool(self, global_isComputer, false);
  SetBool(self, global_isCode, false);
  Set(self, global_code_str, kEmpty);
  Set(self, global_code_str_correct, kKeypadAnswer);
  SetBool(self, global_canCode, false);
  Set(self, global_contract_type, kFirstContract);
  Set(self, global_os_window, 0);
  Set(self, global_agreement, director_assets::kNoone);
  SetBool(self, global_doAgreement, false);
  SetBool(self, global_isOptional, true);
  Set(self, global_text_agreement, T(self, other, kAgreementCurrent));
  Set(self, global_text_newagreement, T(self, other, kAgreementMandatory));
  Set(self, global_text_newagreement_opt, T(self, other, kAgreementOptional));
  Set(self, global_text_newagreement_empty, T(self, other, kAgreementNone));
  SpaceFilled(self, global_text_agreement_voices, kSignedLines);
  SpaceFilled(self, global_text_newagreement_voices, kOfferedLines);

  RValue voices = tql::NewZeros(4);
  int32_t k = 0;
  for (int32_t sound : director_assets::kVoiceSounds)
    tql::SetElement(voices, k++, director::Asset(REF_SOUND, sound));
  Set(self, global_snd_voice, voices);

  Set(self, global_fog_begin, tql::Global(global_fog_begin));
  Set(self, global_fog_end, tql::Global(global_fog_end));
  Set(self, global_col, kFogColour);
  Set(self, global_fog_col, ShaderColour(director::GetReal(self, global_col)));
  Set(self, global_col_lightcol, kLightColour);
  Set(self, global_col_ambcol, kAmbientColour);
  Set(self, global_light_amb, ShaderColour(director::GetReal(self, global_col_ambcol)));
  Set(self, global_light_col, ShaderColour(director::GetReal(self, global_col_lightcol)));

  Audio(self);

  tql::CallBuiltin(builtin_vertex_format_begin, {});
  tql::CallBuiltin(builtin_vertex_format_add_position_3d, {});
  tql::CallBuiltin(builtin_vertex_format_add_normal, {});
  tql::CallBuiltin(builtin_vertex_format_add_color, {});
  tql::CallBuiltin(builtin_vertex_format_add_texcoord, {});
  Set(self, global_vertex_format, tql::CallBuiltin(builtin_vertex_format_end, {}));

  Set(self, global_view_mat, RValue_Undefined);
  Set(self, global_view_proj, RValue_Undefined);

  for (const DirectorMethod& m : kMethods) director::BindMethod(self, *m.var, m.function);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_camera_Create_0);
