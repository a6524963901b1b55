// The mixer's output, rendered by hand with no device, checked sample for
// sample against the sound's own samples.
#include <cmath>

#include "audio_env.h"
#include "shell/writer/assets/sound_chunks.h"

namespace {

constexpr int32_t kFrames = 16;

// Frame i is (100 (i + 1), -100 (i + 1)): every value even, so halves are exact.
Samples Ramp() {
  Samples s;
  for (int32_t i = 0; i < kFrames; ++i) {
    s.push_back(static_cast<int16_t>(100 * (i + 1)));
    s.push_back(static_cast<int16_t>(-100 * (i + 1)));
  }
  return s;
}

Samples Constant(int32_t frames, int16_t value) {
  Samples s;
  for (int32_t i = 0; i < frames; ++i) {
    s.push_back(value);
    s.push_back(static_cast<int16_t>(-value));
  }
  return s;
}

class Mixing : public AudioTest {
 protected:
  void SetUp() override {
    ramp_ = file_.Add("snd_ramp", datafile::MakeWav(48000, 2, Ramp()));
    loud_ = file_.Add("snd_loud", datafile::MakeWav(48000, 2, Constant(kFrames, 10000)));
    long_ = file_.Add("snd_long", datafile::MakeWav(48000, 2, Constant(48000, 10000)));
    half_ = file_.Add("snd_half_rate", datafile::MakeWav(24000, 2, Ramp()));
    absent_ = file_.AddStreamed("snd_absent", "no_such_file.ogg");
    Start(file_);
  }
  SoundFile file_;
  int32_t ramp_ = -1, loud_ = -1, long_ = -1, half_ = -1, absent_ = -1;
};

TEST_F(Mixing, OneVoiceFollowsItsGainAndPitchExactly) {
  const Samples ramp = Ramp();
  struct Case {
    const char* what;
    double gain, pitch;
    bool loop;
    int32_t frames;
    // The expected sample k of the output (interleaved).
    int32_t (*expect)(const Samples& s, int32_t k);
  } cases[] = {
      {"gain 1 reproduces, then silence", 1, 1, false, 24,
       [](const Samples& s, int32_t k) { return k < 2 * kFrames ? int32_t{s[k]} : 0; }},
      {"gain 0.5 halves", 0.5, 1, false, 24,
       [](const Samples& s, int32_t k) { return k < 2 * kFrames ? s[k] / 2 : 0; }},
      {"pitch 2 takes every other frame", 1, 2, false, 12,
       [](const Samples& s, int32_t k) { return k < kFrames ? int32_t{s[2 * (k / 2) * 2 + k % 2]} : 0; }},
      {"a loop joins without a gap", 1, 1, true, 3 * kFrames,
       [](const Samples& s, int32_t k) { return int32_t{s[k % (2 * kFrames)]}; }},
  };
  for (const Case& c : cases) {
    int32_t id = Play(ramp_, c.gain, c.loop, c.pitch);
    ASSERT_GT(id, kFirstVoiceId) << c.what;
    Samples out = Mix(c.frames);
    for (int32_t k = 0; k < 2 * c.frames; ++k)
      ASSERT_EQ(out[k], c.expect(ramp, k)) << c.what << " sample " << k;
    Audio_StopSound(id);
    Mix(1);
  }
}

TEST_F(Mixing, VoicesAddAndLoudSumsAreLimitedUnderFullScale) {
  Play(ramp_);
  Play(ramp_);
  Samples out = Mix(kFrames);
  const Samples ramp = Ramp();
  for (int32_t k = 0; k < 2 * kFrames; ++k) ASSERT_EQ(out[k], 2 * ramp[k]) << k;

  // Five and fifteen times 10000, and 3.5 times full scale: each turned
  // down to the ceiling, neither clipped nor wrapped.
  const int32_t ceiling = static_cast<int32_t>(Limiter::kCeiling);
  for (double gain : {5.0, 15.0}) {
    Play(loud_, gain);
    out = Mix(kFrames);
    for (int32_t f = 0; f < kFrames; ++f) {
      ASSERT_EQ(out[2 * f], ceiling) << gain;
      ASSERT_EQ(out[2 * f + 1], -ceiling) << gain;
    }
  }
}

TEST_F(Mixing, TheLimiterHoldsItsGainThenLetsItBackUp) {
  Play(loud_, 15);  // 150000: a gain of about 0.206
  Mix(kFrames);
  Play(long_, 1, true);
  const double held = 10000 * Limiter::kCeiling / 150000;
  const int32_t hold = static_cast<int32_t>(Limiter::kHoldSeconds * kMixRate);
  const int32_t release = static_cast<int32_t>(Limiter::kReleaseSeconds * kMixRate);
  Samples out = Mix(hold + 5 * release);
  struct Case {
    const char* when;
    int32_t frame;
    double expect, within;
  } cases[] = {
      {"at once", 0, held, 2},
      {"to the hold's end", hold - 1, held, 2},
      {"one release time later", hold + release - 1, 10000 - (10000 - held) / M_E, 20},
      {"five later, nearly whole", hold + 5 * release - 1, 10000, 60},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(out[2 * c.frame], c.expect, c.within) << c.when;
    EXPECT_NEAR(out[2 * c.frame + 1], -c.expect, c.within) << c.when;
  }
}

TEST_F(Mixing, AGainMoveIsLinearOverItsTimeAndImmediateAtZero) {
  int32_t id = Play(long_, 1, true);
  Audio_SoundGain(id, 0, 100);  // 4800 frames
  Samples out = Mix(6000);
  for (int32_t f = 0; f < 6000; ++f) {
    double expected = f < 4800 ? 10000.0 * (1 - f / 4800.0) : 0;
    ASSERT_NEAR(out[2 * f], expected, 1) << f;
    ASSERT_NEAR(out[2 * f + 1], -expected, 1) << f;
  }
  Audio_SoundGain(id, 0.5, 0);
  out = Mix(2);
  EXPECT_EQ(out[0], 5000);
  EXPECT_EQ(out[1], -5000);
}

TEST_F(Mixing, ALowerRateIsResampledByLinearInterpolation) {
  // 24 kHz: each source frame, then the midpoint to the next; the last
  // frame has no next and is held.
  Play(half_);
  Samples out = Mix(2 * kFrames + 2);
  const Samples ramp = Ramp();
  for (int32_t k = 0; k < kFrames; ++k) {
    for (int32_t c = 0; c < 2; ++c) {
      int32_t here = ramp[2 * k + c];
      int32_t next = k + 1 < kFrames ? ramp[2 * (k + 1) + c] : here;
      ASSERT_EQ(out[4 * k + c], here) << k;
      ASSERT_EQ(out[4 * k + 2 + c], (here + next) / 2) << k;
    }
  }
  EXPECT_EQ(out[4 * kFrames], 0);  // ended
}

TEST_F(Mixing, APausedVoiceIsSilentAndResumesWhereItStopped) {
  int32_t id = Play(ramp_);
  Mix(4);
  Audio_PauseSound(ramp_);  // by its sound: every voice of it
  EXPECT_TRUE(Audio_IsPaused(id));
  EXPECT_TRUE(Audio_IsPlaying(id));
  Samples out = Mix(8);
  for (int16_t s : out) ASSERT_EQ(s, 0);
  Audio_ResumeSound(id);
  EXPECT_FALSE(Audio_IsPaused(ramp_));
  out = Mix(1);
  EXPECT_EQ(out[0], 500);  // frame 4
}

TEST_F(Mixing, StoppingASoundStopsEveryVoiceOfItAndOnlyThose) {
  int32_t a = Play(ramp_, 1, true), b = Play(ramp_, 1, true), other = Play(long_, 1, true);
  Audio_StopSound(ramp_);
  // Scripts see the stop at once, before the mixer has taken it.
  EXPECT_FALSE(Audio_IsPlaying(a));
  EXPECT_FALSE(Audio_IsPlaying(b));
  EXPECT_FALSE(Audio_IsPlaying(ramp_));
  EXPECT_TRUE(Audio_IsPlaying(other));
  Samples out = Mix(4);
  EXPECT_EQ(out[0], 10000);  // only the other sound is heard
  Audio_StopAll();
  EXPECT_FALSE(Audio_IsPlaying(long_));
  out = Mix(4);
  for (int16_t s : out) ASSERT_EQ(s, 0);
}

TEST_F(Mixing, AVoiceThatEndsIsTakenInAtTheNextTick) {
  int32_t id = Play(ramp_);
  EXPECT_TRUE(Audio_IsPlaying(id));
  Mix(kFrames - 1);
  Audio_Tick();
  EXPECT_TRUE(Audio_IsPlaying(id));
  Mix(2);
  EXPECT_TRUE(Audio_IsPlaying(id));  // until the tick
  Audio_Tick();
  EXPECT_FALSE(Audio_IsPlaying(id));
  EXPECT_FALSE(Audio_IsPlaying(ramp_));
}

TEST_F(Mixing, ANewVoiceTakesTheLowestPriorityPlaceNotAboveItsOwn) {
  std::vector<int32_t> ids;
  for (int32_t k = 0; k < 128; ++k) ids.push_back(Play(long_, 0, true, 1, k < 64 ? 5 : 3));
  for (int32_t id : ids) ASSERT_GT(id, kFirstVoiceId);
  EXPECT_EQ(Play(ramp_, 1, false, 1, 2), -1);  // below every voice
  // A voice whose file is missing ends at once and takes no place.
  int32_t missing = Play(absent_, 1, false, 1, 9);
  EXPECT_GT(missing, kFirstVoiceId);
  EXPECT_FALSE(Audio_IsPlaying(missing));
  EXPECT_TRUE(Audio_IsPlaying(ids[64]));
  int32_t equal = Play(ramp_, 1, false, 1, 3);  // takes the first voice of priority 3
  ASSERT_GT(equal, kFirstVoiceId);
  EXPECT_FALSE(Audio_IsPlaying(ids[64]));
  EXPECT_TRUE(Audio_IsPlaying(ids[65]));
  EXPECT_TRUE(Audio_IsPlaying(ids[0]));
  Samples out = Mix(1);
  EXPECT_EQ(out[0], 100);  // the replaced voice (gain 0) is gone, the new one heard
}

TEST_F(Mixing, IdsComeFromTheVoiceCounterAndTheBoundaryNamesVoices) {
  int32_t a = Play(ramp_), b = Play(ramp_);
  EXPECT_GT(a, kFirstVoiceId);
  EXPECT_EQ(b, a + 1);
  EXPECT_FALSE(Audio_IsPlaying(kFirstVoiceId));  // a voice id nothing has
  EXPECT_TRUE(Audio_IsPlaying(ramp_));
}

}  // namespace
