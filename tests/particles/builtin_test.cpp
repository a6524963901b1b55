// The particle builtins through the builtin table: their order, handles of
// their kinds, the argument errors, emitter numbers, particle_get_info, and
// the built-in effects with their systems, types and time factor.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/value_makers.h"
#include "particle_env.h"
#include "shell/writer/assets/particle_chunks.h"
#include "world/particles/particle_builtins.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"

namespace {

class Builtins : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    ParticleAssets_Clear();
    if (Code_Function_FindBuiltin("part_type_create") < 0) Particle_RegisterBuiltins();
  }
  void TearDown() override {
    ParticleAssets_Clear();
    Runner_Globals().fps = 0;
    GameClock_SetFPS(&Runner_Globals().clock, 0);
    ParticleTest::TearDown();
  }
  // The index a creating builtin answered, after checking its kind.
  static int32_t Made(const RValue& v, uint32_t kind) {
    EXPECT_EQ(v.Kind(), static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(v.i64) >> 32), kind);
    return static_cast<int32_t>(v.i64 & 0xFFFFFFFF);
  }
  static RValue System(int32_t i) { return Ref(REF_PARTICLE_SYSTEM_INSTANCE, i); }
  static RValue Type(int32_t i) { return Ref(REF_PARTICLE_TYPE, i); }
  static RValue EmitterRef(int32_t i) { return Ref(REF_PARTICLE_EMITTER, i); }
  static RValue Asset(int32_t i) { return Ref(REF_PARTICLE_SYSTEM_RESOURCE, i); }

  // Emitters "A" and "B" and the asset "ps" listing them in that order; an
  // empty asset slot after it.
  static void LoadAsset() {
    datafile::ParticleEmitterDef a, b;
    a.name = "A";
    a.mode = 1;
    b.name = "B";
    b.mode = 1;
    datafile::DataWriter w;
    datafile::WritePSEM(w, {a, b});
    const std::vector<std::optional<datafile::ParticleSystemDef>> systems = {
        datafile::ParticleSystemDef{"ps", 3, 4, 0, false, {0, 1}}, std::nullopt};
    datafile::WritePSYS(w, systems);
    static std::vector<uint8_t> file;
    file = w.Finish();
    std::string error;
    const auto psem = datafile::FindChunk(file, "PSEM"), psys = datafile::FindChunk(file, "PSYS");
    ASSERT_TRUE(PSEM_Load(file, psem->data, psem->size, &error)) << error;
    ASSERT_TRUE(PSYS_Load(file, psys->data, psys->size, &error)) << error;
  }
  static RValue* Member(const RValue& s, const char* name) {
    return KKObjectBase_FindVarRefByName(RValue_GetObject(&s), name);
  }
  static std::string Names(const RValue& info) {
    std::string out;
    const RValue* emitters = Member(info, "emitters");
    for (int32_t k = 0; k < emitters->array->length; ++k)
      out += Member(emitters->array->items[k], "name")->Text();
    return out;
  }
};

TEST_F(Builtins, TheGroupRegistersItsSeventySixNamesInOrder) {
  EXPECT_EQ(Particle_BuiltinCount(), 76);
  const int32_t first = Code_Function_FindBuiltin("part_type_create");
  EXPECT_EQ(Code_Function_FindBuiltin("effect_clear"), first + 75);
  EXPECT_EQ(Code_Function_FindBuiltin("part_type_colour_mix"),
            Code_Function_FindBuiltin("part_type_color3") + 1);
  EXPECT_EQ(Code_Function_FindBuiltin("part_type_alpha1"),
            Code_Function_FindBuiltin("part_type_colour3") + 1);
  EXPECT_EQ(Code_Function_FindBuiltin("particle_get_info"), Code_Function_FindBuiltin("part_type_blend") + 1);
  EXPECT_EQ(Code_Function_FindBuiltin("part_system_colour"),
            Code_Function_FindBuiltin("part_system_color") + 1);
}

TEST_F(Builtins, CreatingBuiltinsAnswerReferencesOfTheirKinds) {
  const int32_t ps = Made(CallBuiltin("part_system_create", {}), REF_PARTICLE_SYSTEM_INSTANCE);
  EXPECT_EQ(ps, 0);
  EXPECT_EQ(Num("part_system_exists", {System(ps)}), 1);
  EXPECT_EQ(Num("part_system_exists", {Real(ps)}), 1) << "a plain index serves";
  const int32_t t = Made(CallBuiltin("part_type_create", {}), REF_PARTICLE_TYPE);
  EXPECT_EQ(Num("part_system_exists", {Type(t)}), 0) << "leniently: no error for another kind";
  EXPECT_EQ(Num("part_type_exists", {Type(t)}), 1);
  const int32_t em = Made(CallBuiltin("part_emitter_create", {System(ps)}), REF_PARTICLE_EMITTER);
  EXPECT_EQ(Num("part_emitter_exists", {System(ps), EmitterRef(em)}), 1);
  EXPECT_EQ(Num("part_emitter_exists", {System(ps + 1), EmitterRef(em)}), 0);
  CLayer* fx = room_->CreateLayer(20, "Effects");
  const int32_t kept = Made(CallBuiltin("part_system_create_layer", {Str("effects"), Bool(true)}),
                            REF_PARTICLE_SYSTEM_INSTANCE);
  EXPECT_EQ(ParticleSystem_GetLayer(kept), fx->id);
  EXPECT_FALSE(ParticleSystem_Get(kept)->destroyAtRoomEnd);
  const int32_t gone =
      Made(CallBuiltin("part_system_create_layer", {Real(fx->id)}), REF_PARTICLE_SYSTEM_INSTANCE);
  EXPECT_TRUE(ParticleSystem_Get(gone)->destroyAtRoomEnd);
  EXPECT_EQ(Num("part_system_get_layer", {System(gone)}), fx->id);
  // Spawn types are read leniently: one naming nothing is kept.
  EXPECT_EQ(Raised([&] { CallBuiltin("part_type_death", {Type(t), Real(2), Type(99)}); }), "");
  EXPECT_EQ(ParticleType_Get(t)->deathType, 99);
  // Without layers no system is made: the reference holds -1.
  Runner_Globals().majorVersion = 1;
  const RValue none = CallBuiltin("part_system_create", {});
  EXPECT_EQ(Made(none, REF_PARTICLE_SYSTEM_INSTANCE), -1);
  EXPECT_EQ(static_cast<uint32_t>(none.i64 & 0xFFFFFFFF), 0xFFFFFFFFu);
}

TEST_F(Builtins, ArgumentErrorsNameTheBuiltinAndTheArgument) {
  LoadAsset();
  const int32_t ps = Made(CallBuiltin("part_system_create", {}), REF_PARTICLE_SYSTEM_INSTANCE);
  const int32_t em = Made(CallBuiltin("part_emitter_create", {System(ps)}), REF_PARTICLE_EMITTER);
  const int32_t t = Made(CallBuiltin("part_type_create", {}), REF_PARTICLE_TYPE);
  struct Case {
    const char* call;
    std::function<void()> run;
    const char* error;
  } cases[] = {
      {"a unit that is neither",
       [&] {
         CallBuiltin("part_emitter_delay", {System(ps), EmitterRef(em), Real(1), Real(2), Real(2)});
       },
       "part_emitter_delay invalid argument 5 expecting a time source unit"},
      {"a negative unit",
       [&] {
         CallBuiltin("part_emitter_interval", {System(ps), EmitterRef(em), Real(1), Real(2), Real(-1)});
       },
       "part_emitter_interval invalid argument 5 expecting a time source unit"},
      {"a layer name that does not exist",
       [&] {
         CallBuiltin("part_system_create_layer", {Str("Effects"), Bool(true)});
       },
       "part_system_create_layer invalid argument 1 layer name (Effects) does not exist"},
      {"a layer id that does not exist",
       [&] {
         CallBuiltin("part_system_layer", {System(ps), Real(999)});
       },
       "part_system_layer invalid argument 2 layer ID (999) does not exist"},
      {"an effect layer that does not exist",
       [&] {
         CallBuiltin("effect_create_layer", {Str("nope"), Real(0), Real(0), Real(0), Real(0), Real(0)});
       },
       "effect_create_layer invalid argument 1 layer name (nope) does not exist"},
      {"an empty asset slot", [&] { CallBuiltin("part_system_create", {Asset(1)}); },
       "part_system_create particle system resource 1 does not exist"},
      {"an asset past the table", [&] { CallBuiltin("part_system_create", {Asset(2)}); },
       "part_system_create argument 1 invalid reference to (particle system resource)"},
      {"a handle of another kind", [&] { CallBuiltin("part_system_destroy", {Type(t)}); },
       "part_system_destroy argument 1 incorrect type (particle type) expecting a particle system instance"},
      {"a type slot that is free",
       [&] {
         CallBuiltin("part_type_shape", {Type(t + 1), Real(2)});
       },
       "part_type_shape argument 1 invalid reference to (particle type)"},
      {"an emitter past the system's",
       [&] {
         CallBuiltin("part_emitter_burst", {System(ps), EmitterRef(em + 1), Type(t), Real(1)});
       },
       "part_emitter_burst argument 2 invalid reference to (particle emitter)"},
      {"an asset burst past the table",
       [&] {
         CallBuiltin("part_particles_burst", {System(ps), Real(0), Real(0), Asset(5)});
       },
       "part_particles_burst argument 4 invalid reference to (particle system resource)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Raised(c.run), c.error) << c.call;
  // An empty asset slot in a burst is only said on the console.
  EXPECT_EQ(Raised([&] {
              EXPECT_EQ(Console([&] {
                          CallBuiltin("part_particles_burst", {System(ps), Real(0), Real(0), Asset(1)});
                        }),
                        "part_particles_burst :: particle system asset does not exist!");
            }),
            "");
}

TEST_F(Builtins, EmitterNumbersKeepTheirWholePart) {
  const int32_t ps = Made(CallBuiltin("part_system_create", {}), REF_PARTICLE_SYSTEM_INSTANCE);
  const int32_t em = Made(CallBuiltin("part_emitter_create", {System(ps)}), REF_PARTICLE_EMITTER);
  const int32_t t = Made(CallBuiltin("part_type_create", {}), REF_PARTICLE_TYPE);
  CallBuiltin("part_emitter_stream", {System(ps), EmitterRef(em), Type(t), Real(2.7)});
  CallBuiltin("part_system_update", {System(ps)});
  EXPECT_EQ(Num("part_particles_count", {System(ps)}), 2);
  CallBuiltin("part_emitter_burst", {System(ps), EmitterRef(em), Type(t), Real(3.9)});
  EXPECT_EQ(Num("part_particles_count", {System(ps)}), 5);
  CallBuiltin("part_type_alpha2", {Type(t), Real(1), Real(0)});
  EXPECT_FLOAT_EQ(ParticleType_Get(t)->alpha2, 0.5f);
}

TEST_F(Builtins, InfoListsASystemsEmittersBySlotAndAnAssetsInItsOrder) {
  LoadAsset();
  const int32_t ps = Made(CallBuiltin("part_system_create", {Asset(0)}), REF_PARTICLE_SYSTEM_INSTANCE);
  ParticleSystem_SetPosition(ps, 7, 8);
  const RValue system = CallBuiltin("particle_get_info", {System(ps)});
  ASSERT_NE(RValue_GetObject(&system), nullptr);
  EXPECT_STREQ(Member(system, "name")->Text(), "ps");
  EXPECT_EQ(Member(system, "xorigin")->real, 7);
  EXPECT_EQ(Names(system), "BA");
  const RValue asset = CallBuiltin("particle_get_info", {Asset(0)});
  EXPECT_EQ(Names(asset), "AB");
  EXPECT_EQ(Member(asset, "xorigin")->real, 3);
  EXPECT_EQ(Member(asset, "yorigin")->real, 4);
  EXPECT_EQ(Member(asset, "oldtonew")->Kind(), static_cast<uint32_t>(VALUE_BOOL));
  const RValue* first = &Member(asset, "emitters")->array->items[0];
  EXPECT_EQ(Member(*first, "mode")->real, 1);
  const RValue* type = Member(*first, "parttype");
  EXPECT_EQ(Member(*type, "ind")->real, EmitterAsset_Get(0)->particleType);
  EXPECT_EQ(Member(*type, "color1")->real, 4294967295.0) << "colour words as unsigned numbers";
  EXPECT_FLOAT_EQ(static_cast<float>(Member(*type, "alpha1")->real), 1);

  // A run-time emitter has no name; one whose type went reads it as
  // undefined; free and dying slots are listed too.
  const int32_t em = Made(CallBuiltin("part_emitter_create", {System(ps)}), REF_PARTICLE_EMITTER);
  ParticleEmitter_Get(ps, em)->particleType = 40;
  ParticleEmitter_Destroy(ps, 0);
  const RValue again = CallBuiltin("particle_get_info", {System(ps)});
  EXPECT_EQ(Names(again), "BA");
  const RValue* added = &Member(again, "emitters")->array->items[em];
  EXPECT_TRUE(Member(*added, "parttype")->IsUndefined());
  EXPECT_EQ(Member(again, "emitters")->array->length, 3);
  // A system made without an asset has an empty name.
  const int32_t plain = Made(CallBuiltin("part_system_create", {}), REF_PARTICLE_SYSTEM_INSTANCE);
  EXPECT_STREQ(Member(CallBuiltin("particle_get_info", {System(plain)}), "name")->Text(), "");
}

TEST_F(Builtins, TheFirstEffectMakesBothSystemsAndAllTheTypes) {
  EXPECT_EQ(ParticleType_GetCounts(nullptr, nullptr), 0);
  CallBuiltin("effect_create_above", {Real(kEffectExplosion), Real(50), Real(60), Real(0), Real(0x0000FF)});
  EXPECT_EQ(ParticleType_GetCounts(nullptr, nullptr), kEffectTypeCount);
  const int32_t below = Effect_BelowSystem(), above = Effect_AboveSystem();
  ASSERT_TRUE(ParticleSystem_Exists(below));
  ASSERT_TRUE(ParticleSystem_Exists(above));
  EXPECT_EQ(ParticleSystem_CountParticles(above), 21) << "20 of the colour and one black";
  EXPECT_EQ(ParticleSystem_CountParticles(below), 0);
  ParticleSystem_ApplyPendingDepths();
  EXPECT_EQ(room_->FindLayerByID(ParticleSystem_GetLayer(below))->depth, 50);
  EXPECT_EQ(room_->FindLayerByID(ParticleSystem_GetLayer(above))->depth, -15000);
  // Later effects reuse them.
  CallBuiltin("effect_create_below", {Real(kEffectRing), Real(0), Real(0), Real(1), Real(0xFFFFFF)});
  EXPECT_EQ(ParticleType_GetCounts(nullptr, nullptr), kEffectTypeCount);
  EXPECT_EQ(ParticleSystem_CountParticles(below), 1);
  EXPECT_EQ(Effect_BelowSystem(), below);

  // Cleared by effect_clear and by a room start; the systems stay.
  CallBuiltin("effect_clear", {});
  EXPECT_EQ(ParticleSystem_CountParticles(above), 0);
  EXPECT_EQ(ParticleSystem_CountParticles(below), 0);
  CallBuiltin("effect_create_above", {Real(kEffectStar), Real(0), Real(0), Real(2), Real(0)});
  EXPECT_EQ(ParticleSystem_CountParticles(above), 1);
  ParticleSystem_RoomEnd();
  Particle_RoomStart();
  EXPECT_EQ(ParticleSystem_CountParticles(above), 0);
  EXPECT_TRUE(ParticleSystem_Exists(above));
  EXPECT_TRUE(ParticleSystem_Exists(below));
}

TEST_F(Builtins, EachEffectMakesItsCountOfParticlesInEachSize) {
  room_->settings.width = room_->settings.height = 300;
  struct Case {
    int32_t kind;
    int32_t counts[3];  // small, medium, large
  } cases[] = {
      {kEffectExplosion, {21, 21, 21}},
      {kEffectRing, {1, 1, 1}},
      {kEffectEllipse, {1, 1, 1}},
      {kEffectFirework, {75, 150, 250}},
      {kEffectSmoke, {6, 11, 16}},
      {kEffectSmokeUp, {6, 11, 16}},
      {kEffectStar, {1, 1, 1}},
      {kEffectSpark, {1, 1, 1}},
      {kEffectFlare, {1, 1, 1}},
      {kEffectCloud, {1, 1, 1}},
      {kEffectRain, {2, 5, 9}},
      {kEffectSnow, {1, 3, 7}},
      {12, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (int32_t size = 0; size < 3; ++size) {
      CallBuiltin("effect_clear", {});
      CallBuiltin("effect_create_below", {Real(c.kind), Real(100), Real(100), Real(size), Real(0xFFFFFF)});
      EXPECT_EQ(ParticleSystem_CountParticles(Effect_BelowSystem()), c.counts[size]) << c.kind << " " << size;
    }
  }
  // Smoke stays within its spread around the point.
  CallBuiltin("effect_clear", {});
  CallBuiltin("effect_create_below", {Real(kEffectSmoke), Real(100), Real(100), Real(2), Real(0)});
  const CParticleEmitter& e = *ParticleEmitter_Get(Effect_BelowSystem(), 0);
  for (int32_t i = 0; i < e.particleCount; ++i) {
    EXPECT_GE(e.particles[i]->x, 70);
    EXPECT_LT(e.particles[i]->x, 130);
  }
  // Every firework size sets the one shared type.
  EXPECT_FLOAT_EQ(ParticleType_Get(Effect_Type(13))->speedMax, 8);
  EXPECT_EQ(ParticleType_Get(Effect_Type(12))->speedMax, 0);
}

TEST_F(Builtins, TheTimeFactorHalvesSixtyFramesASecond) {
  GameClock_SetFPS(&Runner_Globals().clock, 60);
  Runner_Globals().fps = 60;
  EXPECT_FLOAT_EQ(Effect_TimeFactor(), 0.5f);
  CallBuiltin("effect_create_above", {Real(kEffectExplosion), Real(0), Real(0), Real(0), Real(0)});
  const CParticleType& small = *ParticleType_Get(Effect_Type(0));
  EXPECT_EQ(small.lifeMin, 20);
  EXPECT_EQ(small.lifeMax, 30);
  EXPECT_FLOAT_EQ(small.speedMin, 1);
  EXPECT_FLOAT_EQ(small.speedIncrement, -0.05f);
  // Size 5 is medium.
  CallBuiltin("effect_create_above", {Real(kEffectExplosion), Real(0), Real(0), Real(5), Real(0)});
  EXPECT_EQ(ParticleType_Get(Effect_Type(2))->lifeMin, 24);
  // Running well behind the target: 30 over the measured rate.
  Runner_Globals().fps = 40;
  EXPECT_FLOAT_EQ(Effect_TimeFactor(), 0.75f);
  struct Case {
    double target;
    int32_t fps;
    float factor;
  } cases[] = {{30, 30, 1}, {25, 60, 1}, {60, 25, 1}, {120, 110, 0.25f}};
  for (const Case& c : cases) {
    GameClock_SetFPS(&Runner_Globals().clock, c.target);
    Runner_Globals().fps = c.fps;
    EXPECT_FLOAT_EQ(Effect_TimeFactor(), c.factor) << c.target << " " << c.fps;
  }
}

TEST_F(Builtins, EffectsAtADepthOrOnALayerShareTheLayersSystem) {
  CallBuiltin("effect_create_depth", {Real(200), Real(kEffectSpark), Real(0), Real(0), Real(1), Real(0)});
  CLayer* layer = room_->FindLayerAtDepth(200, true);
  ASSERT_NE(layer, nullptr);
  const int32_t ps = layer->effectParticleSystem;
  ASSERT_TRUE(ParticleSystem_Exists(ps));
  EXPECT_EQ(ParticleSystem_GetLayer(ps), layer->id);
  EXPECT_TRUE(ParticleSystem_Get(ps)->destroyAtRoomEnd);
  CallBuiltin("effect_create_depth", {Real(200), Real(kEffectFlare), Real(0), Real(0), Real(1), Real(0)});
  EXPECT_EQ(layer->effectParticleSystem, ps);
  EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
  CLayer* named = room_->CreateLayer(10, "fx");
  CallBuiltin("effect_create_layer", {Str("fx"), Real(kEffectCloud), Real(0), Real(0), Real(2), Real(0)});
  EXPECT_EQ(ParticleSystem_CountParticles(named->effectParticleSystem), 1);
  // A destroyed layer system is made again, not taken from a system that
  // now holds the slot elsewhere.
  ParticleSystem_Destroy(ps);
  const int32_t other = ParticleSystem_CreateOnLayer(named->id, false);
  EXPECT_EQ(other, ps);
  CallBuiltin("effect_create_depth", {Real(200), Real(kEffectSpark), Real(0), Real(0), Real(1), Real(0)});
  EXPECT_NE(layer->effectParticleSystem, other);
  EXPECT_EQ(ParticleSystem_CountParticles(other), 0);
}

TEST_F(Builtins, RainAndSnowFallOverTheCurrentRoom) {
  room_->settings.width = 500;
  room_->settings.height = 400;
  CallBuiltin("effect_create_above", {Real(kEffectRain), Real(9999), Real(9999), Real(2), Real(0)});
  const int32_t above = Effect_AboveSystem();
  const CParticleEmitter& e = *ParticleEmitter_Get(above, 0);
  ASSERT_EQ(e.particleCount, 9);
  for (int32_t i = 0; i < e.particleCount; ++i) {
    EXPECT_LT(e.particles[i]->x, 600.01f);
    EXPECT_GE(e.particles[i]->y, -30);
    EXPECT_LT(e.particles[i]->y, -10);
    EXPECT_EQ(e.particles[i]->lifetime, 80);
  }
  CallBuiltin("effect_create_above", {Real(kEffectSnow), Real(0), Real(0), Real(0), Real(0)});
  EXPECT_EQ(e.particleCount, 10);
  EXPECT_EQ(e.particles[9]->lifetime, 200);
  EXPECT_GE(e.particles[9]->x, -60);
}

}  // namespace
