// The voice builtins through the builtin table, with audio on and off.
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "audio_env.h"
#include "core/code/builtin_table.h"
#include "core/error_env.h"
#include "core/events/async_queue.h"
#include "core/memory/mutex.h"
#include "core/objects/array.h"
#include "shell/writer/assets/sound_chunks.h"

namespace {

RValue Call(const char* name, std::vector<RValue> args) {
  int32_t index = Code_Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name;
  RValue result;
  g_BuiltinFunctions[index].function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
  return result;
}

std::string ErrorOf(const char* name, std::vector<RValue> args) {
  try {
    Call(name, std::move(args));
  } catch (const KKTQLException& e) {
    const RValue* message = ThrownMember(e, "message");
    return message ? message->Text() : "";
  }
  return "";
}

Samples Frames(int32_t n, int16_t value) {
  Samples s;
  for (int32_t i = 0; i < 2 * n; ++i) s.push_back(value);
  return s;
}

class SoundBuiltins : public AudioTest {
 protected:
  void SetUp() override {
    Audio_RegisterBuiltins();
    Video_RegisterBuiltins();
    sound_ = file_.Add("snd_a", datafile::MakeWav(48000, 2, Frames(8, 1000)));
  }
  void TearDown() override {
    AudioTest::TearDown();
    Code_Function_Free();
  }
  SoundFile file_;
  int32_t sound_ = -1;
};

TEST_F(SoundBuiltins, PlayTakesItsOptionalArgumentsAndCountsNegativesAsZero) {
  Start(file_);
  RValue voice = Call("audio_play_sound", {RValue(sound_), RValue(0), RValue(false)});
  EXPECT_GT(voice.real, kFirstVoiceId);
  EXPECT_TRUE(Call("audio_is_playing", {voice}).real);
  Samples out = Mix(1);
  EXPECT_EQ(out[0], 1000);
  Call("audio_stop_all", {});
  EXPECT_FALSE(Call("audio_is_playing", {RValue(sound_)}).real);

  // gain 0.5, offset 4 frames' worth, pitch 1
  RValue half = Call("audio_play_sound", {RValue(sound_), RValue(0), RValue(false), RValue(0.5),
                                          RValue(4.0 / 48000), RValue(1.0), RValue(1)});
  out = Mix(6);
  EXPECT_EQ(out[0], 500);
  EXPECT_EQ(out[6], 500);
  EXPECT_EQ(out[8], 0);  // four frames were skipped
  Call("audio_stop_sound", {half});

  // A negative gain is silent, a negative pitch holds the voice in place.
  RValue quiet = Call("audio_play_sound",
                      {RValue(sound_), RValue(0), RValue(true), RValue(-2.0), RValue(-1.0), RValue(-3.0)});
  out = Mix(4);
  for (int16_t s : out) ASSERT_EQ(s, 0);
  Call("audio_sound_gain", {quiet, RValue(1.0), RValue(0.0)});
  out = Mix(20);
  for (int16_t s : out) ASSERT_EQ(s, 1000);  // still at its first frame, never ending
  EXPECT_TRUE(Call("audio_is_playing", {quiet}).real);

  Call("audio_pause_sound", {quiet});
  EXPECT_TRUE(Call("audio_is_paused", {quiet}).real);
  Call("audio_resume_sound", {RValue(sound_)});
  EXPECT_FALSE(Call("audio_is_paused", {quiet}).real);
}

TEST_F(SoundBuiltins, PlayWithFewerThanThreeArgumentsIsAScriptError) {
  ErrorEnv errors;
  Start(file_);
  EXPECT_EQ(ErrorOf("audio_play_sound", {RValue(sound_), RValue(0)}),
            "audio_play_sound requires at least 3 arguments");
  EXPECT_FALSE(Audio_IsPlaying(sound_));
}

TEST_F(SoundBuiltins, WithAudioOffPlaysGiveMinusOneAndTestsFalse) {
  image_ = file_.Image();
  ASSERT_EQ(LoadChunks(image_), "");
  EXPECT_EQ(Call("audio_play_sound", {RValue(sound_), RValue(0), RValue(false)}).real, -1);
  EXPECT_FALSE(Call("audio_is_playing", {RValue(sound_)}).real);
  EXPECT_FALSE(Call("audio_is_paused", {RValue(sound_)}).real);
  Call("audio_stop_sound", {RValue(sound_)});
  Call("audio_pause_sound", {RValue(sound_)});
  Call("audio_sound_gain", {RValue(sound_), RValue(1.0), RValue(10.0)});
  Call("audio_stop_all", {});
  Audio_Tick();
  Audio_ProcessQueued();
}

// The whole system on SDL's dummy driver, which pulls the mixer in real
// time: the voice plays, then ends on its own after its length.
TEST_F(SoundBuiltins, OnTheDummyDeviceAVoicePlaysAndThenEnds) {
  SoundFile file;
  int32_t sound = file.Add("snd_tenth", datafile::MakeWav(48000, 2, Frames(4800, 1000)));  // 100 ms
  Start(file, AudioOutput::Device);
  RValue voice = Call("audio_play_sound", {RValue(sound), RValue(0), RValue(false)});
  ASSERT_GT(voice.real, kFirstVoiceId);
  EXPECT_TRUE(Call("audio_is_playing", {voice}).real);
  Audio_Tick();
  // Bounded wait: the voice must end long before this runs out.
  for (int k = 0; k < 500 && Call("audio_is_playing", {voice}).real; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Audio_Tick();
  }
  EXPECT_FALSE(Call("audio_is_playing", {voice}).real);
}

// Sets a member of an effect as a script's assignment would.
void SetMember(const RValue& object, const char* name, double value) {
  KKObjectBase_FindVarRefByName(object.obj, name)->real = value;
}

// Appends the effect to the bus's `effects` array.
void AddEffect(const RValue& bus, const RValue& effect) {
  RValue* effects = KKObjectBase_FindVarRefByName(bus.obj, "effects");
  ASSERT_NE(effects, nullptr);
  RValue_ArraySet(effects, &effect, nullptr, effects->array->length);
}

// The game's way: linear falloff, an emitter with a reverb bus, a low-pass on
// the main bus; then what the debug overlay reads back.
TEST_F(SoundBuiltins, TheGamesEmitterPatternPlaysThroughBothBuses) {
  ErrorEnv errors;
  SoundFile file;
  int32_t loop = file.Add("snd_hum", datafile::MakeWav(48000, 2, Frames(4800, 8000)));
  Start(file);
  Call("audio_falloff_set_model", {RValue(3)});
  Call("audio_listener_position", {RValue(0), RValue(0), RValue(0)});
  Call("audio_listener_orientation", {RValue(100), RValue(0), RValue(0), RValue(0), RValue(0), RValue(1)});
  RValue emitter = Call("audio_emitter_create", {});
  EXPECT_GE(emitter.real, 0);
  Call("audio_emitter_falloff", {emitter, RValue(64), RValue(280), RValue(1)});
  Call("audio_emitter_position", {emitter, RValue(172), RValue(0), RValue(0)});
  RValue bus = Call("audio_bus_create", {});
  ASSERT_TRUE(RValue_IsObjectOfKind(&bus, OBJECT_KIND_AUDIO_BUS));
  RValue reverb = Call("audio_effect_create", {RValue(EFFECT_REVERB)});
  ASSERT_TRUE(RValue_IsObjectOfKind(&reverb, OBJECT_KIND_AUDIO_EFFECT));
  SetMember(reverb, "size", 0.6);
  SetMember(reverb, "damp", 0.4);
  SetMember(reverb, "mix", 0.25);
  AddEffect(bus, reverb);
  Call("audio_emitter_bus", {emitter, bus});
  RValue main;
  ASSERT_NE(AudioBus_GetMain(), nullptr);
  RValue_SetObject(&main, AudioBus_GetMain());
  RValue lowpass = Call("audio_effect_create", {RValue(EFFECT_LOWPASS)});
  SetMember(lowpass, "cutoff", 700);
  SetMember(lowpass, "q", 1);
  AddEffect(main, lowpass);

  RValue voice = Call("audio_play_sound_on", {emitter, RValue(loop), RValue(true), RValue(10), RValue(2.0)});
  ASSERT_GT(voice.real, kFirstVoiceId);
  Audio_Tick();
  // Until the reverb's first echo the path is the same on both sides: half the
  // level by distance, times the centre pan, times the dry share, low-passed.
  Samples out = Mix(1024);
  const double settled = 2 * 8000 * 0.5 * std::sqrt(0.5) * 0.75;
  EXPECT_EQ(out[0], out[1]);
  EXPECT_LT(std::abs(out[0]), settled / 10);  // the low-pass rises from rest
  for (int32_t k = 2000; k < 2048; k += 2) {
    ASSERT_EQ(out[k], out[k + 1]) << k;
    ASSERT_NEAR(out[k], settled, 2) << k;
  }

  std::vector<AudioVoiceInfo> info = Audio_GetVoiceInfo();
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info[0].id, static_cast<int32_t>(voice.real));
  EXPECT_EQ(info[0].name, "snd_hum");
  EXPECT_EQ(info[0].state, VOICE_PLAYING);
  EXPECT_EQ(info[0].gain, 65535);
  EXPECT_NEAR(info[0].position, 1024.0 / 48000, 1e-9);

  // Wrong arguments change nothing.
  EXPECT_EQ(ErrorOf("audio_play_sound_on", {emitter, RValue(loop), RValue(true)}),
            "audio_play_sound_on requires at least 4 arguments");
  EXPECT_EQ(ErrorOf("audio_play_sound_on", {RValue(7), RValue(loop), RValue(true), RValue(0)}),
            "Audio emitter with index 7 does not exist!\n");
  EXPECT_EQ(ErrorOf("audio_falloff_set_model", {RValue(9)}), "");
  EXPECT_EQ(Audio_FalloffModel(), 3);
  EXPECT_EQ(ErrorOf("audio_emitter_bus", {emitter, RValue(3)}),
            "audio_emitter_bus: argument 2 is not an audio bus");
  Call("audio_emitter_free", {emitter});
  EXPECT_FALSE(Call("audio_is_playing", {voice}).real);
}

// With sound off the game builds the same buses and chains: the main bus
// and new ones are buses with their `effects` arrays, the emitter pattern
// raises nothing, and nothing plays. A shutdown forgets the buses.
TEST_F(SoundBuiltins, WithSoundOffTheBusesAreRealAndSilent) {
  ErrorEnv errors;
  Start(file_, AudioOutput::Off);
  EXPECT_FALSE(Audio_IsOn());
  KKObjectBase* mainBus = AudioBus_GetMain();
  ASSERT_NE(mainBus, nullptr);
  EXPECT_EQ(Audio_BusIndex(mainBus), 0);
  RValue bus = Call("audio_bus_create", {});
  ASSERT_TRUE(RValue_IsObjectOfKind(&bus, OBJECT_KIND_AUDIO_BUS));
  EXPECT_EQ(Audio_BusIndex(bus.obj), 1);
  EXPECT_NE(Call("audio_bus_create", {}).obj, bus.obj);
  RValue main;
  RValue_SetObject(&main, mainBus);
  for (const RValue* b : {&bus, &main}) {
    const RValue* effects = KKObjectBase_FindVarRefByName(b->obj, "effects");
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(effects->Kind(), VALUE_ARRAY);
    EXPECT_EQ(effects->array->length, 0);
  }
  RValue emitter = Call("audio_emitter_create", {});
  EXPECT_EQ(ErrorOf("audio_emitter_bus", {emitter, bus}), "");
  RValue reverb = Call("audio_effect_create", {RValue(EFFECT_REVERB)});
  SetMember(reverb, "mix", 1);
  AddEffect(bus, reverb);
  AddEffect(main, Call("audio_effect_create", {RValue(EFFECT_LOWPASS)}));
  EXPECT_EQ(KKObjectBase_FindVarRefByName(main.obj, "effects")->array->length, 1);
  EXPECT_EQ(Call("audio_play_sound_on", {emitter, RValue(sound_), RValue(true), RValue(0)}).real, -1);
  Audio_Tick();
  Audio_ProcessQueued();
  EXPECT_TRUE(Audio_GetVoiceInfo().empty());
  Audio_Shutdown();
  EXPECT_EQ(AudioBus_GetMain(), nullptr);
  EXPECT_EQ(Audio_BusIndex(bus.obj), -1);
}

// The debug overlay takes the places of audio_debug and
// audio_sync_group_debug (tests/debug); until then they do nothing.
TEST_F(SoundBuiltins, DebugWindowPlacesAndVideoAnswerAsDocumented) {
  Start(file_);
  const int32_t savedGroup = Audio_DebugSyncGroup();
  EXPECT_LT(Code_Function_FindBuiltin("audio_debug"), Code_Function_FindBuiltin("audio_sync_group_debug"));
  Call("audio_debug", {RValue(true)});
  Call("audio_sync_group_debug", {RValue(2)});
  EXPECT_EQ(Audio_DebugSyncGroup(), savedGroup);

  Call("video_open", {RValue("intro.mp4")});  // one console line, nothing opened
  EXPECT_EQ(Call("video_get_status", {}).real, 0);
  EXPECT_EQ(Call("video_get_duration", {}).real, -1);
  EXPECT_FALSE(Call("video_is_looping", {}).real);
  Video_Update();
}

}  // namespace

namespace {

// The posted results, oldest first, taken off the event queue.
struct PostedEvent {
  int32_t event = -1;
  std::vector<std::pair<std::string, std::string>> entries;
};

std::vector<PostedEvent> TakePosted() {
  std::vector<PostedEvent> posted;
  ScopedLock lock(Async_HttpMutex());
  while (HTTP_REQ_CONTEXT* r = Async_FirstRequest()) {
    Async_UnlinkRequest(r);
    PostedEvent p{r->eventNumber, {}};
    for (const AsyncField& f : r->fields) p.entries.emplace_back(f.key, f.text);
    posted.push_back(p);
    delete r;
  }
  return posted;
}

class StatusEvent : public AudioTest {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // a device that always opens, unless one is named
    TakePosted();
  }
};

TEST_F(StatusEvent, SaysWhetherAnOutputDeviceOpened) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  Start(SoundFile{}, AudioOutput::Device);  // the dummy device opens
  Audio_PostStatusEvent();
  std::vector<PostedEvent> posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].event, 75);
  EXPECT_EQ(posted[0].entries, (Entries{{"event_type", "audio_system_status"}, {"status", "available"}}));

  Audio_Shutdown();
  Start(SoundFile{}, AudioOutput::Manual);
  Audio_PostStatusEvent();
  posted = TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].entries, (Entries{{"event_type", "audio_system_status"}, {"status", "unavailable"}}));

  Audio_Shutdown();  // audio off: nothing is posted
  Audio_PostStatusEvent();
  EXPECT_TRUE(TakePosted().empty());
}

}  // namespace
