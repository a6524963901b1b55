#pragma once
// The world's objects in a real running room beside the real player: the
// player fixture's room and objects, a director stand-in with a recording
// SetText, the mixer (driven by hand, so that what plays stays playing)
// over a short sound in every slot of the game's sound table, and the
// post-processing settings struct the game's library builds on the
// content's filter shader. The positioned sounds are also noted on their
// way to the mixer, for their placement, which the mixer does not report.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_env.h"
#include "content_shaders_env.h"
#include "core/objects/object_protocol.h"
#include "game/postfx/postfx_scripts.h"
#include "player/player_env.h"
#include "screen_env.h"

struct WorldSounds {
  std::vector<double> placed;  // audio_play_sound_at, in order
  std::vector<std::vector<double>> placedArgs;
  std::vector<std::string> texts;  // the director's SetText
};
inline WorldSounds& Heard() {
  static WorldSounds heard;
  return heard;
}

namespace world_env {
// The mixer's audio_play_sound_at, the call noted first.
inline TQL_BuiltinFunction& MixerPlayAt() {
  static TQL_BuiltinFunction f = nullptr;
  return f;
}
inline void NotedPlayAt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  std::vector<double> a;
  for (int i = 0; i < argc; ++i) a.push_back(tql::Real(args[i]));
  Heard().placed.push_back(a.empty() ? -1 : a[0]);
  Heard().placedArgs.push_back(a);
  MixerPlayAt()(result, self, other, argc, args);
}

// The game's sound slots, each a tenth of a second of a quiet tone.
inline std::vector<uint8_t> SoundSlots() {
  SoundFile file;
  const std::vector<int16_t> tone(4800, 1000);
  for (int k = 0; k < game_assets::kSoundCount; ++k)
    file.Add("snd_" + std::to_string(k), datafile::MakeWav(48000, 1, tone));
  return file.Image();
}

// The post-processing library as the game starts it: the content's filter
// shader at its slot on a small hidden screen, the library's global script
// run, so that __rodivAd is the struct it builds.
class PostFx {
 public:
  void Open() {
    screen_.Open();
    LoadContentShaders({"shd_character", "shd_character", "shd_static", "shd_filter", "shd_filter",
                        "shd_filter", "shd_filter", "shd_filter", "shd_filter NO_BLOOM_SCANLINES_CRT"},
                       &shaderImage_);
    GameTest::Run(tql_GlobalScript_lib_rodivad, {});
  }
  void Close() {
    Shader_SetPending(nullptr);
    Shader_ApplyPending();
    screen_.Close();
  }

 private:
  Screen screen_;  // no surfaces: those would reset the masks' sprites
  std::vector<uint8_t> shaderImage_;
};

inline TQL_SCRIPT(Fixture_SetText) {
  Heard().texts.push_back(argc > 0 && args[0]->Kind() == VALUE_STRING ? args[0]->Text() : "<not text>");
  RValue_AssignUndefined(&result);
  return result;
}
}  // namespace world_env

class WorldTest : public PlayerTest {
 protected:
  WorldTest() { realAudio_ = true; }
  void SetUp() override {
    Heard() = WorldSounds{};
    PlayerTest::SetUp();
    if (HasFatalFailure()) return;
    StartMixer();
    postFx_.Open();
    // The model slots start-up fills: 20 of each, none loaded here.
    for (const char* slots : {"mod_item", "tex_item"})
      SetGlobalValue(slots, Builtin("array_create", {RValue(20), RValue(-4)}));
    SetLanguage({{"door_lock", "A padlock holds it shut."}, {"key_storage", "The storage key."}});
    room_->room->CreateLayer(0, "Instances");
    SetOn(director_, "target_c", RValue(static_cast<double>(director_->id)));
    SetOn(director_, "fov", RValue(50.0));
    SetOn(director_, "z", RValue(0.0));
    RValue m;
    Method_Create(&m, world_env::Fixture_SetText, director_);
    SetOn(director_, "SetText", m);
  }
  void TearDown() override {
    sounds_.Restore();
    postFx_.Close();
    Audio_Shutdown();
    PlayerTest::TearDown();
  }

  // Sound `sound` playing in the mixer, or paused there.
  static bool Playing(double sound) {
    return tql::Truthy(CallBuiltinByName("audio_is_playing", {RValue(sound)}));
  }
  static bool Paused(double sound) {
    return tql::Truthy(CallBuiltinByName("audio_is_paused", {RValue(sound)}));
  }
  // The sounds the mixer's voices play, in the order they started.
  static std::vector<double> Voices() {
    std::vector<AudioVoiceInfo> voices = Audio_GetVoiceInfo();
    std::sort(voices.begin(), voices.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::vector<double> out;
    for (const AudioVoiceInfo& v : voices)
      if (v.sound >= 0 && v.state == VOICE_PLAYING) out.push_back(v.sound);
    return out;
  }
  // The ambience, looping as the director starts it.
  static void PlayAmbience() {
    CallBuiltinByName("audio_play_sound", {RValue(78.0), RValue(0.0), RValue(true)});
  }

  // An instance on the layer "Instances", made with the variables a room
  // piece gives it before its Create event.
  CInstance* PlaceWith(int32_t object, double x, double y, std::vector<std::pair<const char*, RValue>> vars) {
    RValue s;
    JS_NewObject(&s);
    for (auto& [name, value] : vars) {
      const int32_t builtin = Variable_BuiltIn_Find(name);
      RValue_Assign(KKObjectBase_GetOwnVarRef(s.obj, builtin >= 0 ? builtin : VarId(name)), &value);
    }
    const RValue id =
        Builtin("instance_create_layer", {RValue(x), RValue(y), RValue("Instances"), RValue(object), s});
    return Instance_Find(static_cast<int32_t>(tql::Real(id)));
  }
  void SetLanguage(const std::vector<std::pair<std::string, std::string>>& texts) {
    const RValue map = Builtin("ds_map_create", {});
    for (const auto& [k, v] : texts) Builtin("ds_map_add", {map, RValue(k.c_str()), RValue(v.c_str())});
    SetGlobalValue("language", map);
  }
  static double NumOn(CInstance* i, const char* name) { return tql::Real(GetOn(i, name)); }
  static std::string StrOn(CInstance* i, const char* name) {
    const RValue v = GetOn(i, name);
    return v.Kind() == VALUE_STRING ? v.Text() : "<not text>";
  }
  static bool Visible(CInstance* i) { return tql::Truthy(tql::GetBuiltin(i, "visible")); }
  static double IdOf(CInstance* i) { return static_cast<double>(i->id); }
  double TargetC() const { return tql::Real(GetOn(director_, "target_c")); }
  static void BeginStep(CInstance* i) { Perform_Event(i, i, EV_STEP, EV_STEP_BEGIN); }
  static void StepOf(CInstance* i) { Perform_Event(i, i, EV_STEP, EV_STEP_NORMAL); }
  static double Count(int32_t object) {
    return tql::Real(CallBuiltinByName("instance_number", {RValue(object)}));
  }
  static double Level(TQL_CompiledFunction getter) { return tql::Real(tql::CallScript(getter, {})); }

 private:
  void StartMixer() {
    soundImage_ = world_env::SoundSlots();
    ASSERT_EQ(LoadChunks(soundImage_), "");
    Audio_Init(AudioOutput::Manual);
    Audio_Prepare();
    const int32_t at = Code_Function_FindBuiltin("audio_play_sound_at");
    const char* name = nullptr;
    int32_t count = 0;
    if (!world_env::MixerPlayAt()) Code_Function_GetInfo(at, &name, &world_env::MixerPlayAt(), &count);
    sounds_.Install({{"audio_play_sound_at", world_env::NotedPlayAt}});
  }
  BuiltinStandIns sounds_;
  world_env::PostFx postFx_;
  std::vector<uint8_t> soundImage_;
};
