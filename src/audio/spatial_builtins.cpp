// The emitter, listener, falloff, bus and effect builtins, and the places
// of the audio debug windows' builtins.
#include "audio/audio.h"
#include "audio/audio_builtins.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "core/values/value.h"

namespace {

using Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

void F_EmitterCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, Audio_EmitterCreate());
}

void F_EmitterFree(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Audio_EmitterFree(Arg_GetInt32(args, 0));
}

void F_EmitterPosition(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Audio_EmitterSetPosition(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2),
                           Arg_GetReal(args, 3));
}

void F_EmitterFalloff(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Audio_EmitterSetFalloff(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2),
                          Arg_GetReal(args, 3));
}

void F_EmitterBus(RValue&, CInstance*, CInstance*, int, RValue* args) {
  KKObjectBase* bus = RValue_IsObjectOfKind(&args[1], OBJECT_KIND_AUDIO_BUS) ? args[1].obj : nullptr;
  Audio_EmitterSetBus(Arg_GetInt32(args, 0), bus);
}

void F_PlaySoundOn(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 4) {
    Error_Report("audio_play_sound_on requires at least 4 arguments");
    return;
  }
  AudioPlayParams r;
  r.kind = AUDIO_PLAY_EMITTER;
  r.emitter = Arg_GetInt32(args, 0);
  r.sound = Arg_RefIndex(args, 1, REF_SOUND, false);
  r.loop = Arg_GetBool(args, 2);
  r.priority = Arg_GetReal(args, 3);
  Audio_ReadPlayOptions(&r, argc, args, 4);
  if (Audio_IsOn() && !Audio_EmitterExists(r.emitter)) {
    Error_Report("Audio emitter with index %d does not exist!\n", r.emitter);
    return;
  }
  RValue_AssignReal(&result, Audio_PlaySound(r));
}

void F_PlaySoundAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  AudioPlayParams r;
  r.kind = AUDIO_PLAY_AT;
  r.sound = Arg_RefIndex(args, 0, REF_SOUND, false);
  r.at.x = Arg_GetReal(args, 1);
  r.at.y = Arg_GetReal(args, 2);
  r.at.z = Arg_GetReal(args, 3);
  r.at.falloff = Falloff{Arg_GetReal(args, 4), Arg_GetReal(args, 5), Arg_GetReal(args, 6)};
  r.loop = Arg_GetBool(args, 7);
  r.priority = Arg_GetReal(args, 8);
  RValue_AssignReal(&result, Audio_PlaySound(r));
}

void F_ListenerPosition(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Audio_ListenerPosition(Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2));
}

void F_ListenerOrientation(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Audio_ListenerOrientation(Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2),
                            Arg_GetReal(args, 3), Arg_GetReal(args, 4), Arg_GetReal(args, 5));
}

void F_FalloffSetModel(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (!Audio_IsOn()) return;
  if (!Audio_SetFalloffModel(Arg_GetInt32(args, 0)))
    DebugConsole->Output("Attempting to set audio falloff to unknown model\n");
}

void AssignObjectOrUndefined(RValue* result, KKObjectBase* object) {
  if (object)
    RValue_SetObject(result, object);
  else
    RValue_AssignUndefined(result);
}

void F_BusCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
  AssignObjectOrUndefined(&result, Audio_BusCreate());
}

void F_EffectCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  AssignObjectOrUndefined(&result, Audio_EffectCreate(Arg_GetInt32(args, 0)));
}

// The places of audio_debug and audio_sync_group_debug, which open the
// debug overlay's windows: the overlay takes them when it registers its
// builtins (Code_Function_Replace); until then they do nothing.
void F_OverlaysPlace(RValue&, CInstance*, CInstance*, int, RValue*) {}

}  // namespace

// The listener mask selects listeners; there is one.
void Audio_ReadPlayOptions(AudioPlayParams* r, int argc, RValue* args, int first) {
  if (argc > first) r->gain = Arg_GetReal(args, first);
  if (argc > first + 1) r->offset = Arg_GetReal(args, first + 1);
  if (argc > first + 2) r->pitch = Arg_GetReal(args, first + 2);
  if (argc > first + 3) r->listenerMask = Arg_GetUInt32(args, first + 3);
}

void Audio_RegisterSpatialBuiltins() {
  struct Entry {
    const char* name;
    Builtin f;
    int32_t argc;
  } const entries[] = {
      {"audio_emitter_create", F_EmitterCreate, 0},
      {"audio_emitter_free", F_EmitterFree, 1},
      {"audio_emitter_position", F_EmitterPosition, 4},
      {"audio_emitter_falloff", F_EmitterFalloff, 4},
      {"audio_emitter_bus", F_EmitterBus, 2},
      {"audio_play_sound_on", F_PlaySoundOn, -1},
      {"audio_play_sound_at", F_PlaySoundAt, 9},
      {"audio_listener_position", F_ListenerPosition, 3},
      {"audio_listener_orientation", F_ListenerOrientation, 6},
      {"audio_falloff_set_model", F_FalloffSetModel, 1},
      {"audio_bus_create", F_BusCreate, 0},
      {"audio_effect_create", F_EffectCreate, 1},
      {"audio_debug", F_OverlaysPlace, 1},
      {"audio_sync_group_debug", F_OverlaysPlace, 1},
  };
  for (const Entry& e : entries) Code_Function_Add(e.name, e.f, e.argc);
}
