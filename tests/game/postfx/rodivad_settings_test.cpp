// The post-processing settings after game start and the rodivad_ functions
// that read and change them: defaults, handles, the constructors' places,
// the binding order, setters that store what they are given and combined
// setters that pass one argument each.
#include <string>
#include <vector>

#include "rodivad_env.h"

namespace rodivadtest {
namespace {

const char* const kUniformMembers[] = {"uniEnable",  "uniTime", "uniSeed", "uniTexel",
                                       "uniVig",     "uniNstr", "uniChab", "uniBloom",
                                       "uniScanStr", "uniVhs",  "uniCurve"};
const char* const kUniformNames[] = {"enable",        "time",           "seed",           "texel",
                                     "vignette",      "noise_strength", "chab_intensity", "bloom",
                                     "scan_strength", "vhs_strength",   "curve"};

bool IsMethodBoundTo(const RValue& method, KKObjectBase* self) {
  const CScriptRef* m = Value_GetMethod(&method);
  return m && m->boundSelf.obj == self;
}

using RodivadSettings = RodivadTest;

TEST_F(RodivadSettings, GameStartLeavesTheFilterOnEveryEffectOffAndTheDefaults) {
  Start();
  EXPECT_TRUE(tql::Truthy(Call("rodivad_is_enabled")));
  for (const char* query :
       {"rodivad_bloom_is_enabled", "rodivad_chromaticab_is_enabled", "rodivad_noise_is_enabled",
        "rodivad_vignette_is_enabled", "rodivad_vhs_is_enabled", "rodivad_scanlines_is_enabled",
        "rodivad_crt_is_enabled"}) {
    const RValue v = Call(query);
    EXPECT_EQ(v.Kind(), VALUE_BOOL) << query;
    EXPECT_FALSE(tql::Truthy(v)) << query;
  }
  const struct {
    const char* getter;
    double value;
  } defaults[] = {
      {"rodivad_bloom_get_radius", 8},          {"rodivad_bloom_get_intensity", 1},
      {"rodivad_bloom_get_threshold", 0.8},     {"rodivad_chromaticab_get_strength", 0.3},
      {"rodivad_noise_get_strength", 0.1},      {"rodivad_vignette_get_strength", 0.25},
      {"rodivad_vignette_get_intensity", 0.5},  {"rodivad_vhs_get_strength", 0.5},
      {"rodivad_scanlines_get_strength", 0.25}, {"rodivad_crt_get_curve", 2},
  };
  for (const auto& d : defaults) EXPECT_DOUBLE_EQ(tql::Real(Call(d.getter)), d.value) << d.getter;
  EXPECT_EQ(tql::Real(MemberOf(Settings(), "time")), 0);

  // Each handle is the filter's own for its name.
  for (size_t i = 0; i < std::size(kUniformMembers); ++i) {
    const double handle = tql::Real(MemberOf(Settings(), kUniformMembers[i]));
    EXPECT_GE(handle, 0) << kUniformNames[i];
    EXPECT_EQ(handle, Shader_FindUniform(Shader_Get(3), kUniformNames[i])) << kUniformNames[i];
  }
}

TEST_F(RodivadSettings, TheConstructorsLiveInStaticsAndTheMethodsAreBoundToTheStruct) {
  Start();
  const RValue settings = Settings();
  KKObjectBase* object = RValue_GetObject(&settings);
  ASSERT_NE(object, nullptr);
  // The settings constructor in the global script's static, the effects'
  // in the settings constructor's, which every settings struct inherits.
  const int32_t global = Script_FindIndex("tql_GlobalScript_lib_rodivad");
  const int32_t constructor = Script_FindIndex("tql_Script____struct___0");
  ASSERT_GE(global, 0);
  ASSERT_GE(constructor, 0);
  KKObjectBase* globalStatics = Script_GetStaticObject(FUNCTION_ID_SCRIPT_BASE + global);
  KKObjectBase* statics = Script_GetStaticObject(FUNCTION_ID_SCRIPT_BASE + constructor);
  const RValue* made = KKObjectBase_FindVarRefByName(globalStatics, "___struct___0");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(Value_GetMethod(made)->flags & OBJECT_FLAG_CONSTRUCTIBLE);
  EXPECT_EQ(Value_GetMethod(made)->staticObject, statics);
  EXPECT_EQ(object->prototype, statics);
  const char* effects[] = {"vignette", "noise", "chromatic_abberation", "bloom", "vhs", "scanlines", "crt"};
  for (int k = 1; k <= 7; ++k) {
    const std::string name = "___struct___" + std::to_string(k);
    const RValue* effect = KKObjectBase_FindVarRefByName(statics, name.c_str());
    ASSERT_NE(effect, nullptr) << name;
    ASSERT_NE(Value_GetMethod(effect), nullptr) << name;
    EXPECT_TRUE(Value_GetMethod(effect)->flags & OBJECT_FLAG_CONSTRUCTIBLE) << name;
    const RValue sub = MemberOf(settings, effects[k - 1]);
    EXPECT_TRUE(RValue_GetObject(&sub) != nullptr) << effects[k - 1];
    EXPECT_EQ(MemberOf(sub, "enabled").Kind(), VALUE_BOOL) << effects[k - 1];
  }
  EXPECT_EQ(MemberOf(settings, "enabled").Kind(), VALUE_BOOL);
  EXPECT_TRUE(IsMethodBoundTo(MemberOf(settings, "render"), object));
  EXPECT_TRUE(IsMethodBoundTo(MemberOf(settings, "reset"), object));
}

TEST_F(RodivadSettings, TheUniformsAreLookedUpOnTheFilterInOrder) {
  LoadShaders();
  static std::vector<std::string> asked;
  static std::vector<RValue> shaders;
  asked.clear();
  shaders.clear();
  BuiltinStandIns standIns;
  standIns.Install({{"shader_get_uniform", [](RValue& result, CInstance*, CInstance*, int, RValue* args) {
                       shaders.push_back(args[0]);
                       asked.push_back(args[1].Text());
                       RValue_AssignReal(&result, 100 + static_cast<double>(asked.size()) - 1);
                     }}});
  RunGlobalScripts();
  Run(tql_GlobalScript_lib_rodivad, {});
  standIns.Restore();
  EXPECT_EQ(asked, std::vector<std::string>(std::begin(kUniformNames), std::end(kUniformNames)));
  for (const RValue& s : shaders) {
    EXPECT_EQ(s.Kind(), VALUE_REF);
    EXPECT_EQ(RValue_AsInt32(&s), 3);
  }
  for (size_t i = 0; i < std::size(kUniformMembers); ++i)
    EXPECT_EQ(tql::Real(MemberOf(Settings(), kUniformMembers[i])), 100 + static_cast<double>(i))
        << kUniformMembers[i];
}

TEST_F(RodivadSettings, TheFunctionsAreBoundInTheirOrderWithTheirNames) {
  const char* const expected[] = {"rodivad_enable",
                                  "rodivad_is_enabled",
                                  "rodivad_set",
                                  "rodivad_reset",
                                  "rodivad_bloom_enable",
                                  "rodivad_bloom_radius",
                                  "rodivad_bloom_intensity",
                                  "rodivad_bloom_threshold",
                                  "rodivad_bloom_is_enabled",
                                  "rodivad_bloom_get_radius",
                                  "rodivad_bloom_get_intensity",
                                  "rodivad_bloom_get_threshold",
                                  "rodivad_bloom_set",
                                  "rodivad_chromaticab_enable",
                                  "rodivad_chromaticab_strength",
                                  "rodivad_chromaticab_is_enabled",
                                  "rodivad_chromaticab_get_strength",
                                  "rodivad_chromaticab_set",
                                  "rodivad_noise_enable",
                                  "rodivad_noise_strength",
                                  "rodivad_noise_is_enabled",
                                  "rodivad_noise_get_strength",
                                  "rodivad_noise_set",
                                  "rodivad_vignette_enable",
                                  "rodivad_vignette_strength",
                                  "rodivad_vignette_intensity",
                                  "rodivad_vignette_is_enabled",
                                  "rodivad_vignette_get_strength",
                                  "rodivad_vignette_get_intensity",
                                  "rodivad_vignette_set",
                                  "rodivad_vhs_enable",
                                  "rodivad_vhs_strength",
                                  "rodivad_vhs_is_enabled",
                                  "rodivad_vhs_get_strength",
                                  "rodivad_vhs_set",
                                  "rodivad_scanlines_enable",
                                  "rodivad_scanlines_strength",
                                  "rodivad_scanlines_is_enabled",
                                  "rodivad_scanlines_get_strength",
                                  "rodivad_scanlines_set",
                                  "rodivad_crt_enable",
                                  "rodivad_crt_curve",
                                  "rodivad_crt_is_enabled",
                                  "rodivad_crt_get_curve",
                                  "rodivad_crt_set"};
  int count = 0;
  const RodivadFunction* functions = Rodivad_Functions(&count);
  ASSERT_EQ(count, 45);
  for (int i = 0; i < count; ++i) EXPECT_STREQ(functions[i].var->name, expected[i]) << i;
  Start();
  for (const char* name : expected) {
    const RValue* method = GlobalValue(name);
    ASSERT_NE(method, nullptr) << name;
    EXPECT_TRUE(IsMethodBoundTo(*method, Object_GlobalObject())) << name;
  }
  // The compiled names the code table knows them by.
  std::vector<std::string> registered;
  for (const CompiledScriptEntry& e : Code_Registrations()) registered.push_back(e.name);
  for (const char* name : {"tql_Script_rodivad_bloom_set", "tql_Script____struct___0",
                           "tql_Script____struct___7____struct___0_tql_GlobalScript_lib_rodivad",
                           "tql_Script_anon____struct___0_tql_GlobalScript_lib_rodivad_154426____struct___0_"
                           "tql_GlobalScript_lib_rodivad",
                           "tql_Script_anon____struct___0_tql_GlobalScript_lib_rodivad_269127____struct___0_"
                           "tql_GlobalScript_lib_rodivad"})
    EXPECT_NE(std::find(registered.begin(), registered.end(), name), registered.end()) << name;
}

TEST_F(RodivadSettings, SettersStoreWhatTheyAreGivenAndGettersReturnIt) {
  Start();
  const struct {
    const char* setter;
    const char* getter;
  } pairs[] = {
      {"rodivad_enable", "rodivad_is_enabled"},
      {"rodivad_bloom_enable", "rodivad_bloom_is_enabled"},
      {"rodivad_bloom_radius", "rodivad_bloom_get_radius"},
      {"rodivad_bloom_intensity", "rodivad_bloom_get_intensity"},
      {"rodivad_bloom_threshold", "rodivad_bloom_get_threshold"},
      {"rodivad_chromaticab_enable", "rodivad_chromaticab_is_enabled"},
      {"rodivad_chromaticab_strength", "rodivad_chromaticab_get_strength"},
      {"rodivad_noise_enable", "rodivad_noise_is_enabled"},
      {"rodivad_noise_strength", "rodivad_noise_get_strength"},
      {"rodivad_vignette_enable", "rodivad_vignette_is_enabled"},
      {"rodivad_vignette_strength", "rodivad_vignette_get_strength"},
      {"rodivad_vignette_intensity", "rodivad_vignette_get_intensity"},
      {"rodivad_vhs_enable", "rodivad_vhs_is_enabled"},
      {"rodivad_vhs_strength", "rodivad_vhs_get_strength"},
      {"rodivad_scanlines_enable", "rodivad_scanlines_is_enabled"},
      {"rodivad_scanlines_strength", "rodivad_scanlines_get_strength"},
      {"rodivad_crt_enable", "rodivad_crt_is_enabled"},
      {"rodivad_crt_curve", "rodivad_crt_get_curve"},
  };
  for (size_t k = 0; k < std::size(pairs); ++k) {
    SCOPED_TRACE(pairs[k].setter);
    // No conversion, no clamping: a number past any range, a text, then nothing.
    EXPECT_TRUE(Call(pairs[k].setter, {RValue(100.0 + static_cast<double>(k))}).IsUndefined());
    EXPECT_EQ(Call(pairs[k].getter).Kind(), VALUE_REAL);
    EXPECT_EQ(tql::Real(Call(pairs[k].getter)), 100.0 + static_cast<double>(k));
    Call(pairs[k].setter, {RValue("soft")});
    EXPECT_STREQ(Call(pairs[k].getter).Text(), "soft");
    Call(pairs[k].setter);
    EXPECT_TRUE(Call(pairs[k].getter).IsUndefined());
  }
  // Each wrote its own member only.
  Call("rodivad_crt_curve", {RValue(3.0)});
  EXPECT_TRUE(Call("rodivad_bloom_get_radius").IsUndefined());
  EXPECT_EQ(tql::Real(Call("rodivad_crt_get_curve")), 3);
}

TEST_F(RodivadSettings, CombinedSettersPassOneArgumentEachInRowOrder) {
  Start();
  const struct {
    const char* setter;
    std::vector<RValue> args;
    std::vector<std::pair<const char*, RValue>> after;  // undefined where the argument was missing
  } cases[] = {
      {"rodivad_noise_set",
       {RValue(true), RValue(0.3)},
       {{"rodivad_noise_is_enabled", RValue(true)}, {"rodivad_noise_get_strength", RValue(0.3)}}},
      {"rodivad_bloom_set",
       {RValue(true), RValue(4.0)},
       {{"rodivad_bloom_is_enabled", RValue(true)},
        {"rodivad_bloom_get_radius", RValue(4.0)},
        {"rodivad_bloom_get_intensity", RValue_Undefined},
        {"rodivad_bloom_get_threshold", RValue_Undefined}}},
      {"rodivad_vignette_set",
       {RValue(1.0), RValue(0.7), RValue(0.2)},
       {{"rodivad_vignette_is_enabled", RValue(1.0)},
        {"rodivad_vignette_get_strength", RValue(0.7)},
        {"rodivad_vignette_get_intensity", RValue(0.2)}}},
      {"rodivad_chromaticab_set",
       {RValue(false), RValue(0.9)},
       {{"rodivad_chromaticab_is_enabled", RValue(false)},
        {"rodivad_chromaticab_get_strength", RValue(0.9)}}},
      {"rodivad_vhs_set",
       {RValue(true)},
       {{"rodivad_vhs_is_enabled", RValue(true)}, {"rodivad_vhs_get_strength", RValue_Undefined}}},
      {"rodivad_scanlines_set",
       {RValue(2.0), RValue(0.6)},
       {{"rodivad_scanlines_is_enabled", RValue(2.0)}, {"rodivad_scanlines_get_strength", RValue(0.6)}}},
      {"rodivad_crt_set",
       {},
       {{"rodivad_crt_is_enabled", RValue_Undefined}, {"rodivad_crt_get_curve", RValue_Undefined}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setter);
    std::vector<RValue> args = c.args;
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    Method_Call(AsInstance(Object_GlobalObject()), AsInstance(Object_GlobalObject()), result,
                static_cast<int>(pointers.size()), *GlobalValue(c.setter), pointers.data());
    EXPECT_TRUE(result.IsUndefined());
    for (const auto& [getter, want] : c.after) {
      const RValue got = Call(getter);
      EXPECT_EQ(got.Kind(), want.Kind()) << getter;
      if (!want.IsUndefined()) {
        EXPECT_EQ(tql::Real(got), tql::Real(want)) << getter;
      }
    }
  }
}

}  // namespace
}  // namespace rodivadtest
