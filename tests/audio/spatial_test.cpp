// Positioned voices, falloff, buses and their effects, checked on the mixed
// samples rendered by hand.
#include <cmath>

#include "audio/effects.h"
#include "audio_env.h"
#include "core/code/builtin_table.h"
#include "core/error_env.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "shell/writer/assets/sound_chunks.h"

namespace {

constexpr int16_t kLevel = 16000;

Samples Mono(int32_t frames, int16_t value) {
  return Samples(static_cast<size_t>(frames), value);
}

TEST(Falloff, ModelsGiveTheirDistanceGains) {
  const Falloff game{64, 280, 1};
  struct Case {
    int32_t model;
    double distance, gain;
  } cases[] = {
      {3, 0, 1},
      {3, 64, 1},
      {3, 172, 0.5},
      {3, 280, 0},
      {3, 1000, 0},  // linear
      {4, 10, 1},
      {4, 226, 0.25},
      {0, 1000, 1},  // clamped linear, none
      {1, 128, 0.5},
      {2, 10, 1},
      {2, 1000, 64.0 / 280},  // inverse
      {5, 128, 0.5},
      {6, 1000, 64.0 / 280},
      {8, 500, 1},  // exponent, accepted others
  };
  for (const Case& c : cases)
    EXPECT_NEAR(Audio_FalloffGain(c.model, c.distance, game), c.gain, 1e-9)
        << "model " << c.model << " at " << c.distance;
  // Degenerate ranges stay within [0, 1].
  EXPECT_EQ(Audio_FalloffGain(3, 10, Falloff{64, 64, 1}), 1);
}

// A one-second constant sine or level through one effect; the last half's peak.
double PeakThrough(Effect& e, double hz, float level = 10000) {
  std::vector<float> lr(2 * kMixRate);
  for (int32_t f = 0; f < kMixRate; ++f)
    lr[2 * f] = lr[2 * f + 1] =
        hz == 0 ? level : level * static_cast<float>(std::sin(2 * M_PI * hz * f / kMixRate));
  e.Process(lr.data(), kMixRate);
  double peak = 0;
  for (int32_t f = kMixRate / 2; f < kMixRate; ++f) peak = std::max(peak, std::fabs(double{lr[2 * f]}));
  return peak;
}

TEST(Effects, LowPassKeepsLowsAndCutsHighs) {
  struct Case {
    double hz, minDb, maxDb;
  } cases[] = {{100, -1, 1}, {5000, -200, -20}};
  for (const Case& c : cases) {
    Effect e;
    EffectParams p;
    p.type = EFFECT_LOWPASS;
    p.cutoff = 700;
    e.Set(p);
    double db = 20 * std::log10(PeakThrough(e, c.hz) / 10000);
    EXPECT_GE(db, c.minDb) << c.hz;
    EXPECT_LE(db, c.maxDb) << c.hz;
  }
  Effect dc;
  EffectParams p;
  p.type = EFFECT_LOWPASS;
  p.cutoff = 700;
  dc.Set(p);
  EXPECT_NEAR(PeakThrough(dc, 0), 10000, 1);
}

TEST(Effects, ReverbWithMixZeroIsExactAndOutOfRangeMembersStayStable) {
  Effect reverb;
  EffectParams p;
  p.type = EFFECT_REVERB;
  p.size = 0.9f;
  p.mix = 0;
  reverb.Set(p);
  std::vector<float> in(2 * 4096), out;
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 7919) % 20001) - 10000.0f;
  out = in;
  reverb.Process(out.data(), 4096);
  EXPECT_EQ(out, in);

  // Members far outside their ranges are clamped: an impulse dies away.
  struct Case {
    int32_t type;
    float cutoff, q, size, damp, mix;
  } cases[] = {
      {EFFECT_REVERB, 0, 0, 5, -3, 9},
      {EFFECT_REVERB, 0, 0, NAN, NAN, 1},
      {EFFECT_LOWPASS, -700, -1, 0, 0, 0},
      {EFFECT_LOWPASS, 1e9f, 1e9f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Effect e;
    e.Set(EffectParams{c.type, c.cutoff, c.q, c.size, c.damp, c.mix});
    std::vector<float> lr(2 * 10 * kMixRate, 0.0f);
    lr[0] = lr[1] = 30000;
    e.Process(lr.data(), 10 * kMixRate);
    double tail = 0;
    for (size_t i = lr.size() - 2000; i < lr.size(); ++i) tail = std::max(tail, std::fabs(double{lr[i]}));
    EXPECT_TRUE(std::isfinite(tail)) << c.type;
    EXPECT_LT(tail, 1.0) << "type " << c.type << " size " << c.size << " cutoff " << c.cutoff;
  }
}

class Positioned : public AudioTest {
 protected:
  void SetUp() override {
    tone_ = file_.Add("snd_level", datafile::MakeWav(48000, 1, Mono(48000, kLevel)));
    Start(file_);
    Audio_SetFalloffModel(3);
    Audio_ListenerPosition(0, 0, 0);
    // Looking along +x with +z up, as the director's camera does: +y is right.
    Audio_ListenerOrientation(1, 0, 0, 0, 0, 1);
  }

  int32_t PlayOn(int32_t emitter, double gain = 1) {
    AudioPlayParams r;
    r.kind = AUDIO_PLAY_EMITTER;
    r.emitter = emitter;
    r.sound = tone_;
    r.gain = gain;
    r.loop = true;
    return Audio_PlaySound(r);
  }

  int32_t Emitter(double x, double y, double z) {
    int32_t e = Audio_EmitterCreate();
    Audio_EmitterSetFalloff(e, 64, 280, 1);
    Audio_EmitterSetPosition(e, x, y, z);
    return e;
  }

  SoundFile file_;
  int32_t tone_ = -1;
};

TEST_F(Positioned, FalloffAndPanShapeEachChannel) {
  const double g = 0.5;
  const double centre = g * kLevel * std::sqrt(0.5);
  struct Case {
    const char* what;
    double x, y, z, left, right;
  } cases[] = {
      {"in front within the reference", 10, 0, 0, centre, centre},
      {"in front at 172", 172, 0, 0, centre / 2, centre / 2},
      {"right at 172", 0, 172, 0, 0, g * kLevel / 2},
      {"left", 0, -20, 0, g * kLevel, 0},
      {"above, on neither side", 0, 0, 30, centre, centre},
      {"beyond the maximum", 0, 400, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t e = Emitter(c.x, c.y, c.z);
    ASSERT_GT(PlayOn(e, g), kFirstVoiceId) << c.what;
    Samples out = Mix(4);
    EXPECT_NEAR(out[6], c.left, 1) << c.what;
    EXPECT_NEAR(out[7], c.right, 1) << c.what;
    Audio_EmitterFree(e);
    Mix(1);
  }
  // Ahead and to the right: louder right, and the power is the voice's.
  int32_t e = Emitter(30, 30, 0);
  PlayOn(e, g);
  Samples out = Mix(2);
  EXPECT_GT(out[3], out[2]);
  double power = static_cast<double>(out[2]) * out[2] + static_cast<double>(out[3]) * out[3];
  EXPECT_NEAR(std::sqrt(power), g * kLevel, 2);
}

TEST_F(Positioned, NewPlacesApplyAtTheNextTick) {
  int32_t e = Emitter(10, 0, 0);
  PlayOn(e);
  const double centre = kLevel * std::sqrt(0.5);
  EXPECT_NEAR(Mix(1)[0], centre, 1);
  Audio_ListenerPosition(-162, 0, 0);  // 172 away
  EXPECT_NEAR(Mix(1)[0], centre, 1);
  Audio_Tick();
  EXPECT_NEAR(Mix(1)[0], centre / 2, 1);
  Audio_EmitterSetPosition(e, 118, 0, 0);  // 280 away
  Audio_Tick();
  EXPECT_EQ(Mix(1)[0], 0);
  Audio_EmitterSetPosition(e, -152, 0, 0);  // back within the reference
  Audio_EmitterSetGain(e, 0.5);
  Audio_Tick();
  EXPECT_NEAR(Mix(1)[0], centre / 2, 1);
}

TEST_F(Positioned, SoundAtAFixedPointKeepsItsOwnFalloff) {
  AudioPlayParams r;
  AudioPlayParams_Init(&r);
  EXPECT_EQ(r.offset, -1);
  EXPECT_EQ(r.emitter, -1);
  r.kind = AUDIO_PLAY_AT;
  r.sound = tone_;
  r.at.x = 172;
  r.at.falloff = Falloff{64, 280, 1};
  ASSERT_GT(Audio_PlaySound(r), kFirstVoiceId);
  EXPECT_NEAR(Mix(1)[1], kLevel * std::sqrt(0.5) / 2, 1);
}

// Puts an effect of the type with one member into the bus's `effects`.
KKObjectBase* AddEffect(KKObjectBase* bus, int32_t type, const char* member, double value) {
  KKObjectBase* effect = Audio_EffectCreate(type);
  KKObjectBase_FindVarRefByName(effect, member)->real = value;
  RValue* effects = KKObjectBase_FindVarRefByName(bus, "effects");
  RValue v;
  RValue_SetObject(&v, effect);
  RValue_ArraySet(effects, &v, nullptr, effects->array->length);
  return effect;
}

TEST_F(Positioned, AnEffectTouchesOnlyVoicesThroughItsBusFromTheNextTick) {
  KKObjectBase* bus = Audio_BusCreate();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->objectKind, OBJECT_KIND_AUDIO_BUS);
  EXPECT_EQ(AudioBus_GetMain()->objectKind, OBJECT_KIND_AUDIO_BUS);
  // All wet: the reverb's shortest comb has yet to answer in the first frames.
  KKObjectBase* reverb = AddEffect(bus, EFFECT_REVERB, "mix", 1);
  EXPECT_EQ(reverb->objectKind, OBJECT_KIND_AUDIO_EFFECT);
  int32_t wet = Emitter(10, 0, 0);
  Audio_EmitterSetBus(wet, bus);
  int32_t dry = Emitter(10, 0, 0);
  PlayOn(wet);
  const double centre = kLevel * std::sqrt(0.5);
  EXPECT_NEAR(Mix(1)[0], centre, 1);  // not yet
  Audio_Tick();
  Samples out = Mix(64);
  for (int16_t s : out) ASSERT_EQ(s, 0);
  PlayOn(dry);
  out = Mix(64);
  for (int16_t s : out) ASSERT_NEAR(s, centre, 1);
  // A member change reaches the mixer at the next tick too.
  KKObjectBase_FindVarRefByName(reverb, "mix")->real = 0;
  Audio_Tick();
  EXPECT_NEAR(Mix(1)[0], 2 * centre, 1);
}

TEST_F(Positioned, EmittersReportMissingIndicesAndCountThemselves) {
  int32_t a = Audio_EmitterCreate(), b = Audio_EmitterCreate();
  EXPECT_EQ(b, a + 1);
  Audio_EmitterFree(a);
  EmitterCensus c = Audio_EmitterCensus();
  EXPECT_EQ(c.live, 1);
  EXPECT_EQ(c.highest, b);
  EXPECT_EQ(c.length, 2);
  EXPECT_EQ(Audio_EmitterCreate(), a);  // the free entry is used again
  Audio_EmitterFree(99);                // said, not raised
  Audio_EmitterSetFalloff(99, 1, 2, 3);
  EXPECT_FALSE(Audio_EmitterExists(99));
  ErrorEnv errors;
  const std::string text = "Audio emitter with index 99 does not exist!\n";
  auto raised = [&](auto f) {
    try {
      f();
    } catch (const KKTQLException& e) {
      const RValue* message = ThrownMember(e, "message");
      return std::string(message ? message->Text() : "");
    }
    return std::string();
  };
  EXPECT_EQ(raised([] { Audio_EmitterSetPosition(99, 1, 2, 3); }), text);
  EXPECT_EQ(raised([] { Audio_EmitterSetGain(99, 1); }), text);
  EXPECT_EQ(raised([] { Audio_EmitterSetPitch(99, 1); }), text);
  // A voice of a freed emitter stops.
  int32_t e = Emitter(0, 0, 0);
  int32_t voice = PlayOn(e);
  Audio_EmitterFree(e);
  EXPECT_FALSE(Audio_IsPlaying(voice));
}

TEST_F(Positioned, VoiceInfoAndCaptureDescribeWhatPlays) {
  int32_t e = Emitter(0, 0, 0);
  int32_t voice = PlayOn(e, 0.5);
  Audio_SetMixCapture(true);
  Mix(480);
  Audio_SetMixCapture(false);
  Mix(10);
  std::vector<AudioVoiceInfo> info = Audio_GetVoiceInfo();
  ASSERT_EQ(info.size(), static_cast<size_t>(kMixSlots));
  const AudioVoiceInfo& v = info[0];
  EXPECT_EQ(v.id, voice);
  EXPECT_EQ(v.sound, tone_);
  EXPECT_EQ(v.name, "snd_level");
  EXPECT_EQ(v.gain, 32767);
  EXPECT_NEAR(v.position, 0.0102, 1e-4);
  EXPECT_NEAR(v.fraction, 0.0102, 1e-4);
  EXPECT_EQ(v.state, VOICE_PLAYING);
  Audio_PauseSound(voice);
  EXPECT_EQ(Audio_GetVoiceInfo()[0].state, VOICE_PAUSED);
  EXPECT_EQ(info[1].name, "none");
  EXPECT_EQ(info[1].sound, -1);
  std::vector<AudioMixCapture> captured = Audio_MixCaptureList();
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0].samples, 480);
  EXPECT_EQ(captured[0].channels, 2);
  EXPECT_EQ(captured[0].bytesPerSample, 2);
  EXPECT_TRUE(Audio_MixCaptureList().empty());
}

TEST(AudioOff, EntryPointsAnswerAsOff) {
  EXPECT_EQ(Audio_EmitterCreate(), -1);
  EXPECT_FALSE(Audio_EmitterExists(0));
  Audio_EmitterSetPosition(0, 1, 2, 3);  // nothing, no error
  Audio_EmitterFree(0);
  AudioPlayParams r;
  r.sound = 0;
  EXPECT_EQ(Audio_PlaySound(r), -1);
  EXPECT_FALSE(Audio_IsPaused(kFirstVoiceId + 1));
  Audio_SetTrackPosition(kFirstVoiceId + 1, 1);
  EXPECT_TRUE(Audio_GetVoiceInfo().empty());
  EXPECT_EQ(AudioBus_GetMain(), nullptr);
}

}  // namespace
