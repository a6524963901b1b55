// The post-processing settings: the file's global script, which looks the
// filter shader's uniforms up once and builds __rodivAd with them, the
// struct's constructor and its seven effects', and the two methods bound to
// it: render (the filter shader made current, every setting sent by its
// cached handle) and reset.
#include "core/code/builtin_variables.h"
#include "game/common/game_assets.h"
#include "game/common/script_constants.h"
#include "game/common/script_struct.h"
#include "game/postfx/postfx_scripts.h"
#include "game/postfx/rodivad_members.h"

TQL_BUILTIN(random);
TQL_BUILTIN(shader_get_uniform);
TQL_BUILTIN(shader_reset);
TQL_BUILTIN(shader_set);
TQL_BUILTIN(shader_set_uniform_f);
TQL_BUILTIN(shader_set_uniform_f_array);
TQL_BUILTIN(surface_get_texture);
TQL_BUILTIN(texture_get_texel_height);
TQL_BUILTIN(texture_get_texel_width);

TQL_GLOBAL(time);
TQL_GLOBAL(uniEnable);
TQL_GLOBAL(uniTime);
TQL_GLOBAL(uniSeed);
TQL_GLOBAL(uniTexel);
TQL_GLOBAL(uniVig);
TQL_GLOBAL(uniNstr);
TQL_GLOBAL(uniChab);
TQL_GLOBAL(uniBloom);
TQL_GLOBAL(uniScanStr);
TQL_GLOBAL(uniVhs);
TQL_GLOBAL(uniCurve);

// The filter shader's uniforms, in the order they are looked up.
TQL_STRING(kUniEnable, "enable");
TQL_STRING(kUniTime, "time");
TQL_STRING(kUniSeed, "seed");
TQL_STRING(kUniTexel, "texel");
TQL_STRING(kUniVignette, "vignette");
TQL_STRING(kUniNoise, "noise_strength");
TQL_STRING(kUniChromatic, "chab_intensity");
TQL_STRING(kUniBloom, "bloom");
TQL_STRING(kUniScan, "scan_strength");
TQL_STRING(kUniVhs, "vhs_strength");
TQL_STRING(kUniCurve, "curve");

namespace {

// The constructors' static variables.
CompiledCodeRef var_struct[8] = {{"___struct___0"}, {"___struct___1"}, {"___struct___2"}, {"___struct___3"},
                                 {"___struct___4"}, {"___struct___5"}, {"___struct___6"}, {"___struct___7"}};
const CompiledRefRegistrar var_struct_registrars[8] = {
    {&var_struct[0], CompiledRefRegistrar::kVariable}, {&var_struct[1], CompiledRefRegistrar::kVariable},
    {&var_struct[2], CompiledRefRegistrar::kVariable}, {&var_struct[3], CompiledRefRegistrar::kVariable},
    {&var_struct[4], CompiledRefRegistrar::kVariable}, {&var_struct[5], CompiledRefRegistrar::kVariable},
    {&var_struct[6], CompiledRefRegistrar::kVariable}, {&var_struct[7], CompiledRefRegistrar::kVariable}};

// The scripts whose static objects hold the constructors (and are the
// prototypes of what they build).
CompiledCodeRef script_global{"tql_GlobalScript_lib_rodivad"};
CompiledCodeRef script_struct[8] = {
    {"tql_Script____struct___0"},
    {"tql_Script____struct___1____struct___0_tql_GlobalScript_lib_rodivad"},
    {"tql_Script____struct___2____struct___0_tql_GlobalScript_lib_rodivad"},
    {"tql_Script____struct___3____struct___0_tql_GlobalScript_lib_rodivad"},
    {"tql_Script____struct___4____struct___0_tql_GlobalScript_lib_rodivad"},
    {"tql_Script____struct___5____struct___0_tql_GlobalScript_lib_rodivad"},
    {"tql_Script____struct___6____struct___0_tql_GlobalScript_lib_rodivad"},
    {"tql_Script____struct___7____struct___0_tql_GlobalScript_lib_rodivad"},
};
constexpr const char* kRenderName =
    "tql_Script_anon____struct___0_tql_GlobalScript_lib_rodivad_154426____struct___0_tql_GlobalScript_lib_"
    "rodivad";
constexpr const char* kResetName =
    "tql_Script_anon____struct___0_tql_GlobalScript_lib_rodivad_269127____struct___0_tql_GlobalScript_lib_"
    "rodivad";

const CompiledCodeRegistrar registrars[] = {
    {script_global.name, tql_GlobalScript_lib_rodivad, &script_global},
    {script_struct[0].name, Rodivad_Settings, &script_struct[0]},
    {script_struct[1].name, Rodivad_Vignette, &script_struct[1]},
    {script_struct[2].name, Rodivad_Noise, &script_struct[2]},
    {script_struct[3].name, Rodivad_Chromatic, &script_struct[3]},
    {script_struct[4].name, Rodivad_Bloom, &script_struct[4]},
    {script_struct[5].name, Rodivad_Vhs, &script_struct[5]},
    {script_struct[6].name, Rodivad_Scanlines, &script_struct[6]},
    {script_struct[7].name, Rodivad_Crt, &script_struct[7]},
    {kRenderName, Rodivad_Render},
    {kResetName, Rodivad_Reset},
};

// The uniforms' names and the members that keep their handles, in order.
const struct {
  const tql::StringConstant& name;
  const CompiledCodeRef& member;
} kUniforms[] = {
    {kUniEnable, global_uniEnable},  {kUniTime, global_uniTime},    {kUniSeed, global_uniSeed},
    {kUniTexel, global_uniTexel},    {kUniVignette, global_uniVig}, {kUniNoise, global_uniNstr},
    {kUniChromatic, global_uniChab}, {kUniBloom, global_uniBloom},  {kUniScan, global_uniScanStr},
    {kUniVhs, global_uniVhs},        {kUniCurve, global_uniCurve},
};
constexpr int kUniformCount = sizeof(kUniforms) / sizeof(kUniforms[0]);

// The effects in the order the constructor makes them, with their constructors.
const struct {
  const CompiledCodeRef& member;
  int type;  // ___struct___<type>
  TQL_CompiledFunction constructor;
} kEffects[] = {
    {global_vignette, 1, Rodivad_Vignette},
    {global_noise, 2, Rodivad_Noise},
    {global_chromatic_abberation, 3, Rodivad_Chromatic},
    {global_bloom, 4, Rodivad_Bloom},
    {global_vhs, 5, Rodivad_Vhs},
    {global_scanlines, 6, Rodivad_Scanlines},
    {global_crt, 7, Rodivad_Crt},
};

// The filter shader as the scripts name it: a shader reference. `look`:
// its form without bloom, scanlines and CRT, which draws the same pixels
// for less work while those three are off. Both forms declare the same
// uniforms in the same order, so the handles looked up on the whole filter
// serve either.
RValue FilterShader(bool look = false) {
  RValue shader;
  RValue_ConstructRefTyped(&shader, REF_SHADER,
                           look ? game_assets::kShaderFilterLook : game_assets::kShaderFilter);
  return shader;
}

// An effect's flag that the filter will read as off (at most one half); any
// other value, a string or a nan among them, leaves the whole filter to say.
bool SurelyOff(const RValue& flag) {
  const int kind = flag.Kind();
  const bool number = kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64;
  return number && tql::Real(flag) <= 0.5;
}

// application_surface, read as compiled code reads a builtin variable (its
// id found at each read, as the registry may be made anew).
RValue ApplicationSurface(CInstance* self) {
  RValue out;
  RValue_ConstructUndefined(&out);
  const int32_t id = Variable_BuiltIn_Find("application_surface");
  if (id < 0) {
    tql::ReportUnknownName("builtin variable", "application_surface", "its texel size not read");
    return out;
  }
  Variable_BuiltIn_Get(self, id, kNoArrayIndex, &out);
  return out;
}

// The constructor value in a static variable of script, then new of it.
RValue StoreAndNew(const CompiledCodeRef& script, const CompiledCodeRef& var,
                   TQL_CompiledFunction constructor, const CompiledCodeRef& constructorScript,
                   std::initializer_list<RValue> args) {
  KKObjectBase* statics = Script_GetStaticObject(script.id);
  RValue& slot = tql::Static(script, var);
  tql::StoreConstructor(slot, statics, constructor, constructorScript);
  const RValue constructorValue = slot;
  return tql::NewOf(constructorValue, args, var.name);
}

void Member(CInstance* self, const CompiledCodeRef& member, const RValue& value) {
  tql::SetSelfMember(self, member, value);
}

RValue& Undefined(RValue& result) {
  RValue_AssignUndefined(&result);
  return result;
}

// self.effect.member
RValue EffectValue(CInstance* self, const CompiledCodeRef& effect, const CompiledCodeRef& member) {
  return tql::MemberOf(tql::SelfMember(self, effect), member);
}

RValue Handle(CInstance* self, const CompiledCodeRef& member) {
  return tql::SelfMember(self, member);
}

}  // namespace

TQL_SCRIPT(tql_GlobalScript_lib_rodivad) {
  ScriptFrame frame("tql_GlobalScript_lib_rodivad");
  KKObjectBase* statics = Script_GetStaticObject(script_global.id);
  RValue& slot = tql::Static(script_global, var_struct[0]);
  tql::StoreConstructor(slot, statics, Rodivad_Settings, script_struct[0]);
  RValue handles[kUniformCount];
  for (int i = 0; i < kUniformCount; ++i)
    tql::AssignValue(handles[i],
                     tql::CallBuiltin(builtin_shader_get_uniform, {FilterShader(), kUniforms[i].name}));
  const RValue constructor = tql::Static(script_global, var_struct[0]);
  tql::SetGlobal(var_settings,
                 tql::NewOf(constructor,
                            {handles[0], handles[1], handles[2], handles[3], handles[4], handles[5],
                             handles[6], handles[7], handles[8], handles[9], handles[10]},
                            var_struct[0].name));
  int count = 0;
  const RodivadFunction* functions = Rodivad_Functions(&count);
  for (int i = 0; i < count; ++i)
    tql::BindGlobalMethod(*functions[i].var, functions[i].function, Object_GlobalObject());
  return Undefined(result);
}

TQL_SCRIPT(Rodivad_Settings) {
  ScriptFrame frame(script_struct[0].name);
  Member(self, global_enabled, RValue(true));
  Member(self, global_time, RValue(0.0));
  for (const auto& e : kEffects)
    Member(self, e.member,
           StoreAndNew(script_struct[0], var_struct[e.type], e.constructor, script_struct[e.type], {}));
  for (int i = 0; i < kUniformCount; ++i) Member(self, kUniforms[i].member, tql::Arg(argc, args, i));
  KKObjectBase* me = AsObject(self);
  RValue render;
  Method_Create(&render, Rodivad_Render, me);
  Member(self, global_render, render);
  RValue reset;
  Method_Create(&reset, Rodivad_Reset, me);
  Member(self, global_reset, reset);
  return Undefined(result);
}

// The effects, each off with its default parameters, in member order.
RValue& Effect(CInstance* self, RValue& result,
               std::initializer_list<std::pair<const CompiledCodeRef*, double>> parameters) {
  Member(self, global_enabled, RValue(false));
  for (const auto& [member, value] : parameters) Member(self, *member, RValue(value));
  return Undefined(result);
}
TQL_SCRIPT(Rodivad_Vignette) {
  ScriptFrame frame(script_struct[1].name);
  return Effect(self, result, {{&global_strength, 0.25}, {&global_intensity, 0.5}});
}
TQL_SCRIPT(Rodivad_Noise) {
  ScriptFrame frame(script_struct[2].name);
  return Effect(self, result, {{&global_strength, 0.1}});
}
TQL_SCRIPT(Rodivad_Chromatic) {
  ScriptFrame frame(script_struct[3].name);
  return Effect(self, result, {{&global_strength, 0.3}});
}
TQL_SCRIPT(Rodivad_Bloom) {
  ScriptFrame frame(script_struct[4].name);
  return Effect(self, result, {{&global_radius, 8}, {&global_intensity, 1}, {&global_threshold, 0.8}});
}
TQL_SCRIPT(Rodivad_Vhs) {
  ScriptFrame frame(script_struct[5].name);
  return Effect(self, result, {{&global_strength, 0.5}});
}
TQL_SCRIPT(Rodivad_Scanlines) {
  ScriptFrame frame(script_struct[6].name);
  return Effect(self, result, {{&global_strength, 0.25}});
}
TQL_SCRIPT(Rodivad_Crt) {
  ScriptFrame frame(script_struct[7].name);
  return Effect(self, result, {{&global_curve, 2}});
}

// The texel size is read before the switch, on every call; while the
// filter is off nothing else happens. Each upload goes by the handle the
// struct keeps; a handle of -1 is the runner's to ignore.
TQL_SCRIPT(Rodivad_Render) {
  ScriptFrame frame(kRenderName);
  const RValue texture = tql::CallBuiltin(builtin_surface_get_texture, {ApplicationSurface(self)});
  const RValue texelWidth = tql::CallBuiltin(builtin_texture_get_texel_width, {texture});
  const RValue texelHeight = tql::CallBuiltin(builtin_texture_get_texel_height, {texture});
  if (!tql::Truthy(tql::SelfMember(self, global_enabled))) return Undefined(result);
  // The shader's order, not the struct's: bloom first, CRT last.
  const RValue bloom = EffectValue(self, global_bloom, global_enabled);
  const RValue scanlines = EffectValue(self, global_scanlines, global_enabled);
  const RValue crt = EffectValue(self, global_crt, global_enabled);
  tql::CallBuiltin(builtin_shader_set,
                   {FilterShader(SurelyOff(bloom) && SurelyOff(scanlines) && SurelyOff(crt))});
  const RValue flags = tql::NewArray({bloom, EffectValue(self, global_chromatic_abberation, global_enabled),
                                      EffectValue(self, global_noise, global_enabled),
                                      EffectValue(self, global_vignette, global_enabled), scanlines,
                                      EffectValue(self, global_vhs, global_enabled), crt});
  tql::CallBuiltin(builtin_shader_set_uniform_f_array, {Handle(self, global_uniEnable), flags});
  tql::CallBuiltin(builtin_shader_set_uniform_f, {Handle(self, global_uniTexel), texelWidth, texelHeight});
  const RValue time = tql::SelfMember(self, global_time);
  tql::CallBuiltin(builtin_shader_set_uniform_f, {Handle(self, global_uniTime), time});
  Member(self, global_time, tql::Add(time, RValue(1.0)));
  tql::CallBuiltin(builtin_shader_set_uniform_f,
                   {Handle(self, global_uniSeed),
                    tql::Add(tql::CallBuiltin(builtin_random, {RValue(100.0)}), RValue(1.0))});
  tql::CallBuiltin(builtin_shader_set_uniform_f,
                   {Handle(self, global_uniVig), EffectValue(self, global_vignette, global_intensity),
                    EffectValue(self, global_vignette, global_strength)});
  tql::CallBuiltin(builtin_shader_set_uniform_f,
                   {Handle(self, global_uniNstr), EffectValue(self, global_noise, global_strength)});
  tql::CallBuiltin(
      builtin_shader_set_uniform_f,
      {Handle(self, global_uniChab), EffectValue(self, global_chromatic_abberation, global_strength)});
  tql::CallBuiltin(
      builtin_shader_set_uniform_f,
      {Handle(self, global_uniBloom), EffectValue(self, global_bloom, global_radius),
       EffectValue(self, global_bloom, global_intensity), EffectValue(self, global_bloom, global_threshold)});
  tql::CallBuiltin(builtin_shader_set_uniform_f,
                   {Handle(self, global_uniScanStr), EffectValue(self, global_scanlines, global_strength)});
  tql::CallBuiltin(builtin_shader_set_uniform_f,
                   {Handle(self, global_uniVhs), EffectValue(self, global_vhs, global_strength)});
  const RValue curve = EffectValue(self, global_crt, global_curve);
  tql::CallBuiltin(builtin_shader_set_uniform_f, {Handle(self, global_uniCurve), curve, curve});
  return Undefined(result);
}

TQL_SCRIPT(Rodivad_Reset) {
  ScriptFrame frame(kResetName);
  if (tql::Truthy(tql::SelfMember(self, global_enabled))) tql::CallBuiltin(builtin_shader_reset, {});
  return Undefined(result);
}
