// The "Sound.." group: the voice builtins. Sounds are given by index or by
// sound reference; voices by the ids that audio_play_sound returns.
#include "audio/audio_builtins.h"

#include "audio/audio.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"

namespace {

// A sound reference or a number (voice id or sound index).
int32_t Target(RValue* args, int32_t i) {
  return Arg_RefIndex(args, i, REF_SOUND, false);
}

void F_AudioPlaySound(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 3) {
    Error_Report("audio_play_sound requires at least 3 arguments");
    return;
  }
  AudioPlayParams r;
  r.sound = Target(args, 0);
  r.priority = Arg_GetReal(args, 1);
  r.loop = Arg_GetBool(args, 2);
  Audio_ReadPlayOptions(&r, argc, args, 3);
  RValue_AssignReal(&result, Audio_PlaySound(r));
}

void F_AudioStopSound(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Audio_StopSound(Target(args, 0));
}

void F_AudioStopAll(RValue&, CInstance*, CInstance*, int, RValue*) {
  Audio_StopAll();
}

void F_AudioIsPlaying(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignBool(&result, Audio_IsPlaying(Target(args, 0)));
}

void F_AudioIsPaused(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignBool(&result, Audio_IsPaused(Target(args, 0)));
}

void F_AudioPauseSound(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Audio_PauseSound(Target(args, 0));
}

void F_AudioResumeSound(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Audio_ResumeSound(Target(args, 0));
}

void F_AudioSoundGain(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Audio_SoundGain(Target(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2));
}

}  // namespace

void Audio_RegisterBuiltins() {
  Code_Function_Add("audio_play_sound", F_AudioPlaySound, -1);
  Code_Function_Add("audio_stop_sound", F_AudioStopSound, 1);
  Code_Function_Add("audio_stop_all", F_AudioStopAll, 0);
  Code_Function_Add("audio_is_playing", F_AudioIsPlaying, 1);
  Code_Function_Add("audio_is_paused", F_AudioIsPaused, 1);
  Code_Function_Add("audio_pause_sound", F_AudioPauseSound, 1);
  Code_Function_Add("audio_resume_sound", F_AudioResumeSound, 1);
  Code_Function_Add("audio_sound_gain", F_AudioSoundGain, 3);
  Audio_RegisterSpatialBuiltins();
}
