// The director's Create event on a running room: its variables as it
// leaves them, the filter's starting settings, the effects on the camera's
// bus and on the main bus, the 36-byte vertex format, the greeting by the
// hour and the intro flags read from "save.ini".
#include "director_env.h"
#include "gfx/pipeline/vertex_format.h"

namespace directortest {
namespace {

class DirectorCreate : public DirectorTest {
 protected:
  // The hour date_current_datetime gives, as a datetime of 1 March 2024.
  void AtHour(int hour, int minute) {
    hour_ = hour;
    minute_ = minute;
    standIns_.Install({{"date_current_datetime", [](RValue& result, CInstance*, CInstance*, int, RValue*) {
                          const RValue date =
                              Builtin("date_create_datetime", {RValue(2024), RValue(3), RValue(1),
                                                               RValue(hour_), RValue(minute_), RValue(0)});
                          RValue_Assign(&result, &date);
                        }}});
  }
  static inline int hour_ = 12, minute_ = 0;
  GameFolder folder_{"director_create"};
};

TEST_F(DirectorCreate, LeavesEveryVariableAsTheGameStartsWithIt) {
  SetLanguage({{"intro_2", "Welcome. "}, {"intro_day", "Good day"}, {"os_agreement_current", "Signed"}});
  AtHour(12, 0);
  CInstance* d = Director(120, 80);
  struct Case {
    const char* name;
    RValue want;
  };
  const Case cases[] = {
      {"fov", RValue(50)},
      {"aspect", RValue(1)},
      {"camera_type", RValue(2)},
      {"camera_type_last", RValue(2)},
      {"camera_dist", RValue(160)},
      {"camera_cullmode", RValue(1)},
      {"camera_size_ortho", RValue(1)},
      {"target_c", Id(d)},
      {"target_p", RValue(-1)},
      {"xfrom", RValue(120)},
      {"yfrom", RValue(80)},
      {"zfrom", RValue(0)},
      {"xto", RValue(640)},
      {"yto", RValue(480)},
      {"zto", RValue(0)},
      {"cut_begin", RValue(1)},
      {"fade_alpha", RValue(1)},
      {"str_num", RValue(0)},
      {"skipIntro", RValue(0)},
      {"str_end", RValue("VESSARINE")},
      {"str_greeting", RValue("Good day")},
      {"showEnd", RValue(false)},
      {"showText", RValue(false)},
      {"t_", RValue("")},
      {"i_", RValue("")},
      {"t_col", RValue(0xFFFFFF)},
      {"i_col", RValue(0x008000)},
      {"t_timer_max", RValue(180)},
      {"t_timer_agreement_max", RValue(260)},
      {"text_spd", RValue(0.25)},
      {"col_hush", RValue(255)},
      {"isComputer", RValue(false)},
      {"isCode", RValue(false)},
      {"code_str", RValue("")},
      {"code_str_correct", RValue("752961384")},
      {"contract_type", RValue("1")},
      {"agreement", RValue(-4)},
      {"isOptional", RValue(true)},
      {"text_agreement", RValue("Signed")},
      {"text_newagreement", RValue("os_agreement_new_mandatory")},
      {"fog_begin", RValue(32)},
      {"fog_end", RValue(200)},
      {"col_lightcol", RValue(0xB1B1B1)},
      {"col_ambcol", RValue(0x8F8F8F)},
  };
  for (const Case& c : cases) {
    const RValue got = Var(d, c.name);
    EXPECT_TRUE(tql::Equals(got, c.want)) << c.name;
  }
  for (const char* name : {"view_mat", "view_proj"}) EXPECT_EQ(Var(d, name).Kind(), VALUE_UNDEFINED) << name;
  // The keypad's answer holds each of its digits 1 to 9 once.
  std::string answer = Var(d, "code_str_correct").Text();
  std::sort(answer.begin(), answer.end());
  EXPECT_EQ(answer, "123456789");

  const RValue face = Var(d, "str_face");
  ASSERT_TRUE(tql::IsArray(face));
  ASSERT_EQ(face.array->length, 13);
  EXPECT_STREQ(face.array->items[0].Text(), "");
  EXPECT_STREQ(face.array->items[1].Text(), "intro_1");
  EXPECT_STREQ(face.array->items[2].Text(), "Welcome. Good day")
      << "the greeting joins line 2 with nothing between";
  EXPECT_STREQ(face.array->items[12].Text(), "intro_12");

  // Each line array holds " " but its last entry, which keeps 0.
  for (const auto& [name, length] :
       {std::pair{"text_agreement_voices", 24}, std::pair{"text_newagreement_voices", 8}}) {
    const RValue lines = Var(d, name);
    ASSERT_TRUE(tql::IsArray(lines)) << name;
    ASSERT_EQ(lines.array->length, length);
    for (int k = 0; k + 1 < length; ++k) EXPECT_STREQ(lines.array->items[k].Text(), " ") << name << " " << k;
    EXPECT_EQ(lines.array->items[length - 1].Kind(), VALUE_REAL);
    EXPECT_EQ(lines.array->items[length - 1].real, 0);
  }
  EXPECT_EQ(Num(d, "i"), 7) << "counted with the instance's own i";

  const RValue voices = Var(d, "snd_voice");
  ASSERT_TRUE(tql::IsArray(voices));
  ASSERT_EQ(voices.array->length, 4);
  const int32_t sounds[] = {34, 14, 49, 21};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(voices.array->items[k].Kind(), VALUE_REF);
    EXPECT_EQ(RValue_AsInt32(&voices.array->items[k]), sounds[k]);
  }
  const RValue newost = Var(d, "newost"), font = Var(d, "fo_end");
  EXPECT_EQ(RValue_AsInt32(&newost), 77);
  EXPECT_EQ(RValue_AsInt32(&font), 4);
  const RValue panels = Var(d, "_pan");
  ASSERT_TRUE(tql::IsArray(panels));
  ASSERT_EQ(panels.array->length, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(panels.array->items[k].Kind(), VALUE_BOOL);

  // The shader colours: [r, g, b, value] / 255.
  EXPECT_EQ(Reals(Var(d, "fog_col")), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(Reals(Var(d, "light_amb")), (std::vector<double>(4, 143.0 / 255)));
  EXPECT_EQ(Reals(Var(d, "light_col")), (std::vector<double>(4, 177.0 / 255)));

  // The methods of this runner, bound to the director.
  for (const char* m : {"MatAndProj_persp", "MatAndProj_ortho", "DrawGUI"}) {
    const RValue method = Var(d, m);
    CScriptRef* ref = Value_GetMethod(&method);
    ASSERT_NE(ref, nullptr) << m;
    EXPECT_EQ(ref->boundSelf.obj, AsObject(d)) << m;
  }
}

TEST_F(DirectorCreate, SetsTheFiltersStartingLook) {
  Director();
  struct Case {
    const char* getter;
    RValue want;
  };
  const Case cases[] = {
      {"rodivad_is_enabled", RValue(true)},
      {"rodivad_bloom_is_enabled", RValue(false)},
      {"rodivad_bloom_get_radius", RValue(32)},
      {"rodivad_bloom_get_intensity", RValue(0.6)},
      {"rodivad_bloom_get_threshold", RValue(0.72)},
      {"rodivad_chromaticab_is_enabled", RValue(true)},
      {"rodivad_chromaticab_get_strength", RValue(0.16)},
      {"rodivad_scanlines_is_enabled", RValue(false)},
      {"rodivad_scanlines_get_strength", RValue(0.1)},
      {"rodivad_vhs_is_enabled", RValue(true)},
      {"rodivad_vhs_get_strength", RValue(0.1)},
      {"rodivad_vignette_is_enabled", RValue(true)},
      {"rodivad_vignette_get_strength", RValue(0.8)},
      {"rodivad_vignette_get_intensity", RValue(0.87)},
      {"rodivad_crt_is_enabled", RValue(false)},
      {"rodivad_crt_get_curve", RValue(2)},
      {"rodivad_noise_is_enabled", RValue(true)},
      {"rodivad_noise_get_strength", RValue(0.17)},
  };
  for (const Case& c : cases) EXPECT_TRUE(tql::Equals(CallGlobalMethod(c.getter, {}), c.want)) << c.getter;
}

TEST_F(DirectorCreate, PutsAReverbOnTheCamerasBusAndALowPassOnTheMainBus) {
  CInstance* d = Director();
  const RValue emitter = Var(d, "cam_emit");
  ASSERT_GE(tql::Real(emitter), 0);
  SoundPlace place;
  ASSERT_TRUE(Audio_EmitterPlace(static_cast<int32_t>(tql::Real(emitter)), &place));
  const RValue bus = Var(d, "_new_bus");
  ASSERT_EQ(bus.Kind(), VALUE_OBJECT);
  EXPECT_EQ(place.bus, Audio_BusIndex(bus.obj)) << "the emitter feeds the new bus";
  EXPECT_GT(place.bus, 0);

  std::vector<std::pair<int32_t, std::vector<EffectParams>>> chains;
  Audio_ChangedChains(&chains);
  auto chainOf = [&](int32_t index) -> const std::vector<EffectParams>* {
    for (const auto& [b, c] : chains)
      if (b == index) return &c;
    return nullptr;
  };
  const std::vector<EffectParams>* reverb = chainOf(place.bus);
  ASSERT_NE(reverb, nullptr);
  ASSERT_EQ(reverb->size(), 1u);
  EXPECT_EQ((*reverb)[0].type, 5);
  EXPECT_FLOAT_EQ((*reverb)[0].size, 0.5f);
  EXPECT_FLOAT_EQ((*reverb)[0].damp, 0.5f);
  EXPECT_FLOAT_EQ((*reverb)[0].mix, 1.0f);
  const std::vector<EffectParams>* lowPass = chainOf(0);
  ASSERT_NE(lowPass, nullptr);
  ASSERT_EQ(lowPass->size(), 1u);
  EXPECT_EQ((*lowPass)[0].type, 4);
  EXPECT_FLOAT_EQ((*lowPass)[0].cutoff, 700.0f);
  EXPECT_FLOAT_EQ((*lowPass)[0].q, 1.0f);
}

TEST_F(DirectorCreate, MakesTheModelsVertexFormatOf36Bytes) {
  CInstance* d = Director();
  const RValue format = Var(d, "vertex_format");
  const VertexFormat* f = VertexFormat_Find(RValue_AsInt32(&format));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->bytesPerVertex, 36u);
}

TEST_F(DirectorCreate, GreetsByNightFromSixInTheEveningToBeforeSixInTheMorning) {
  SetLanguage({{"intro_day", "day"}, {"intro_night", "night"}});
  const struct {
    int hour, minute;
    const char* want;
  } cases[] = {{5, 59, "night"}, {6, 0, "day"},   {17, 59, "day"},
               {18, 0, "night"}, {0, 0, "night"}, {23, 59, "night"}};
  for (const auto& c : cases) {
    AtHour(c.hour, c.minute);
    CInstance* d = Director();
    EXPECT_STREQ(Var(d, "str_greeting").Text(), c.want) << c.hour << ":" << c.minute;
  }
}

TEST_F(DirectorCreate, ReadsTheIntroFlagsFromTheSavedProgress) {
  const struct {
    const char* ini;
    double strNum, skipIntro;
  } cases[] = {
      {nullptr, 0, 0},
      {"[introface]\nskip=1\n[introcam]\nskip=1\n", 12, 1},
      {"[introface]\nskip=0.5\n", 0, 0},
      {"[introcam]\nskip=1\n", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no file");
    std::filesystem::remove(folder_.path() / "save.ini");
    if (c.ini) folder_.Write("save.ini", std::vector<uint8_t>(c.ini, c.ini + std::strlen(c.ini)));
    CInstance* d = Director();
    EXPECT_EQ(Num(d, "str_num"), c.strNum);
    EXPECT_EQ(Num(d, "skipIntro"), c.skipIntro);
  }
}

}  // namespace
}  // namespace directortest
