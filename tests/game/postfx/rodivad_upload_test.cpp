// The settings sent to the filter shader by rodivad_set, read back from the
// constant buffer's shadow: the seven flags in the shader's order, the
// parameters whether or not their effect is on, the counter and the seed,
// the texel size of the application surface; the filter off; reset; and
// what the runner makes of bad settings and a filter that is missing.
#include <functional>
#include <string>
#include <vector>

#include "rodivad_env.h"

namespace rodivadtest {
namespace {

using RodivadUpload = RodivadTest;

void ExpectDefaultsSent() {
  EXPECT_EQ(RodivadTest::Floats("vignette", 2), (std::vector<float>{0.5f, 0.25f}));  // intensity first
  EXPECT_FLOAT_EQ(RodivadTest::Float("noise_strength"), 0.1f);
  EXPECT_FLOAT_EQ(RodivadTest::Float("chab_intensity"), 0.3f);
  EXPECT_EQ(RodivadTest::Floats("bloom", 3), (std::vector<float>{8, 1, 0.8f}));
  EXPECT_FLOAT_EQ(RodivadTest::Float("scan_strength"), 0.25f);
  EXPECT_FLOAT_EQ(RodivadTest::Float("vhs_strength"), 0.5f);
  EXPECT_EQ(RodivadTest::Floats("curve", 2), (std::vector<float>{2, 2}));
}

TEST_F(RodivadUpload, TheFlagsGoInTheShadersOrderAndTheParametersAlways) {
  const struct {
    const char* name;
    std::function<void()> set;
    std::vector<float> enable;  // bloom, chromatic, noise, vignette, scanlines, VHS, CRT
  } cases[] = {
      {"all off", [] {}, {0, 0, 0, 0, 0, 0, 0}},
      {"vignette only", [] { Call("rodivad_vignette_enable", {RValue(true)}); }, {0, 0, 0, 1, 0, 0, 0}},
      {"bloom and CRT",
       [] {
         Call("rodivad_bloom_enable", {RValue(true)});
         Call("rodivad_crt_enable", {RValue(true)});
       },
       {1, 0, 0, 0, 0, 0, 1}},
      {"every one",
       [] {
         for (const char* f : {"rodivad_bloom_enable", "rodivad_chromaticab_enable", "rodivad_noise_enable",
                               "rodivad_vignette_enable", "rodivad_scanlines_enable", "rodivad_vhs_enable",
                               "rodivad_crt_enable"})
           Call(f, {RValue(true)});
       },
       {1, 1, 1, 1, 1, 1, 1}},
      {"a flag stored as 2", [] { Call("rodivad_noise_enable", {RValue(2.0)}); }, {0, 0, 2, 0, 0, 0, 0}},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(tql_GlobalScript_lib_rodivad, {});  // a fresh settings struct
    c.set();
    EXPECT_TRUE(Call("rodivad_set").IsUndefined());
    EXPECT_EQ(Shader_Current(), Filter());
    EXPECT_EQ(Floats("enable", 7, true), c.enable);
    EXPECT_EQ(Floats("texel", 2), (std::vector<float>{1.0f / 960, 1.0f / 720}));
    ExpectDefaultsSent();
  }
}

TEST_F(RodivadUpload, TheCounterGoesUpOncePerUploadAndTheSeedIsDrawnAnew) {
  Start();
  std::vector<float> seeds;
  for (float sent : {0.0f, 1.0f, 2.0f}) {
    Call("rodivad_set");
    EXPECT_EQ(Float("time"), sent);
    seeds.push_back(Float("seed"));
    EXPECT_GE(seeds.back(), 1.0f);
    EXPECT_LT(seeds.back(), 101.0f);
  }
  EXPECT_EQ(tql::Real(MemberOf(Settings(), "time")), 3);
  EXPECT_FALSE(seeds[0] == seeds[1] && seeds[1] == seeds[2]);
  // Changed settings reach the shader with the next upload only.
  Call("rodivad_vhs_strength", {RValue(0.75)});
  EXPECT_FLOAT_EQ(Float("vhs_strength"), 0.5f);
  Call("rodivad_set");
  EXPECT_FLOAT_EQ(Float("vhs_strength"), 0.75f);

  // A 32-bit float past 2^24 no longer holds every whole number.
  SetMember(Settings(), "time", RValue(16777217.0));
  Call("rodivad_set");
  EXPECT_EQ(Float("time"), 16777216.0f);
  EXPECT_EQ(tql::Real(MemberOf(Settings(), "time")), 16777218);
}

TEST_F(RodivadUpload, AFilterSwitchedOffSetsNothingAndResetGoesWithTheSwitch) {
  Start();
  Shader_SetPending(Shader_Get(0));
  Shader_ApplyPending();
  Call("rodivad_enable", {RValue(false)});
  Call("rodivad_set");
  EXPECT_EQ(Shader_Current(), Shader_Get(0));
  EXPECT_EQ(tql::Real(MemberOf(Settings(), "time")), 0);
  EXPECT_EQ(Floats("curve", 2), (std::vector<float>{0, 0}));  // nothing reached the filter

  // Undefined counts as off as well.
  Call("rodivad_enable");
  EXPECT_TRUE(Call("rodivad_is_enabled").IsUndefined());
  Call("rodivad_set");
  EXPECT_EQ(Shader_Current(), Shader_Get(0));

  Call("rodivad_enable", {RValue(true)});
  Call("rodivad_set");
  EXPECT_EQ(Shader_Current(), Filter());
  Call("rodivad_enable", {RValue(false)});
  EXPECT_TRUE(Call("rodivad_reset").IsUndefined());
  EXPECT_EQ(Shader_Current(), Filter());  // kept while off
  Call("rodivad_enable", {RValue(true)});
  Call("rodivad_reset");
  EXPECT_EQ(Shader_Current(), nullptr);
}

TEST_F(RodivadUpload, AMissingSettingStopsTheUploadAtItsMember) {
  // At a flag: the array call refuses it, before the texel size and the counter.
  Start();
  Call("rodivad_crt_enable");
  EXPECT_EQ(ErrorOf([] { Call("rodivad_set"); }), "REAL argument incorrect type undefined");
  EXPECT_EQ(Shader_Current(), Filter());
  EXPECT_EQ(Floats("enable", 7, true), (std::vector<float>(7, 0)));
  EXPECT_EQ(Floats("texel", 2), (std::vector<float>{0, 0}));
  EXPECT_EQ(tql::Real(MemberOf(Settings(), "time")), 0);

  // At the radius: everything before it is sent and the counter has moved on.
  Run(tql_GlobalScript_lib_rodivad, {});
  Call("rodivad_bloom_enable", {RValue(true)});
  Call("rodivad_bloom_radius");
  EXPECT_EQ(ErrorOf([] { Call("rodivad_set"); }), "REAL argument incorrect type undefined");
  EXPECT_EQ(Floats("enable", 7, true), (std::vector<float>{1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Floats("texel", 2), (std::vector<float>{1.0f / 960, 1.0f / 720}));
  EXPECT_EQ(Floats("vignette", 2), (std::vector<float>{0.5f, 0.25f}));
  EXPECT_FLOAT_EQ(Float("chab_intensity"), 0.3f);
  EXPECT_EQ(Floats("bloom", 3), (std::vector<float>{0, 0, 0}));
  EXPECT_FLOAT_EQ(Float("curve"), 0);
  EXPECT_EQ(tql::Real(MemberOf(Settings(), "time")), 1);
}

TEST_F(RodivadUpload, AFilterWithoutOneUniformTakesTheRest) {
  Start("seed");
  EXPECT_EQ(tql::Real(MemberOf(Settings(), "uniSeed")), -1);
  Call("rodivad_set");
  EXPECT_EQ(Float("time"), 0);
  ExpectDefaultsSent();
}

TEST_F(RodivadUpload, WithoutAFilterShaderTheStartIsRefused) {
  LoadShaders("", 3);
  RunGlobalScripts();
  EXPECT_EQ(ErrorOf([] { Run(tql_GlobalScript_lib_rodivad, {}); }), "Illegal shader handle");
}

}  // namespace
}  // namespace rodivadtest
