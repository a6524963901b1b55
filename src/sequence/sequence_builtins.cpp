// The sequence_ builtins: sequences made, found, read and changed, the
// tracks of a sequence read, and new tracks, keyframes and keys made by
// type. Each sets its result first and checks its own argument count;
// sequences and tracks are taken as struct values (told by object kind) or
// as ids and references.
#include "sequence/sequence_builtins.h"

#include <string>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "ds/collections/ds_map.h"
#include "sequence/anim_curve.h"
#include "sequence/sequence.h"
#include "sequence/sequence_events.h"

namespace {

CSequenceManager& Manager() {
  return CSequenceManager::Get();
}

constexpr auto CountIs = SequenceBuiltin_CountIs;

// ---- Sequences ----

void F_SequenceCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, -1);
  CSequence* s = Manager().CreateSequence();
  if (!s || s->id < 0) {
    Error_Report("sequence_create() - could not create new sequence");
    return;
  }
  RValue_SetObject(&result, s);
}

void F_SequenceDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "sequence_destroy() - requires a sequence ID or object")) return;
  CSequence* s = Sequence_Resolve(args, 0);
  if (!s) {
    Error_Report("sequence_destroy() - specified sequence not valid");
    return;
  }
  if (s->fromDataFile) {
    Error_Report("sequence_destroy() - can't delete a sequence created in the IDE");
    return;
  }
  Manager().DestroySequence(s);
}

void F_SequenceExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "sequence_exists() - requires a sequence ID or struct")) return;
  bool exists;
  if (args[0].Kind() == VALUE_OBJECT)
    exists = RValue_IsObjectOfKind(&args[0], OBJECT_KIND_SEQUENCE) && Manager().IsSequence(args[0].obj);
  else
    exists = Manager().GetSequenceFromID(Arg_GetRefIndex(args, 0, REF_SEQUENCE, Manager().sequenceCapacity(),
                                                         nullptr, true)) != nullptr;
  RValue_AssignReal(&result, exists ? 1 : 0);
}

void F_SequenceGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "sequence_get() - requires a sequence ID")) return;
  CSequence* s = Sequence_Resolve(args, 0);
  if (!s) {
    Error_Report("sequence_get() - specified sequence not valid");
    return;
  }
  RValue_SetObject(&result, s);
}

// The sequence of argument 0 after the count check; null (result kept)
// when there is none.
CSequence* SequenceAfterCount(RValue& result, int argc, RValue* args, int wanted, const char* error) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, wanted, error)) return nullptr;
  return Sequence_Resolve(args, 0);
}

void F_SequenceGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CSequence* s =
          SequenceAfterCount(result, argc, args, 1, "sequence_get_name() - wrong number of arguments"))
    RValue_SetString(&result, s->name ? s->name->c_str() : "");
}

void F_SequenceGetFps(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CSequence* s =
          SequenceAfterCount(result, argc, args, 1, "sequence_get_fps() - wrong number of arguments"))
    RValue_AssignReal(&result, s->playbackSpeed);
}

void F_SequenceGetLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CSequence* s =
          SequenceAfterCount(result, argc, args, 1, "sequence_get_length() - wrong number of arguments"))
    RValue_AssignReal(&result, s->length);
}

void F_SequenceGetLoopmode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CSequence* s =
          SequenceAfterCount(result, argc, args, 1, "sequence_get_loopmode() - wrong number of arguments"))
    RValue_AssignReal(&result, s->loopmode);
}

// The track ids of a list, in list order.
void TrackIds(RValue& result, const CSequenceBaseTrack* first) {
  int32_t n = 0;
  for (const CSequenceBaseTrack* t = first; t; t = t->next) ++n;
  RValueArray* a = RValue_NewArray(&result, n);
  int32_t i = 0;
  for (const CSequenceBaseTrack* t = first; a && t && i < a->length; t = t->next)
    RValue_AssignReal(&a->items[i++], t->trackId);
}

void F_SequenceGetTracks(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CSequence* s =
          SequenceAfterCount(result, argc, args, 1, "sequence_get_tracks() - wrong number of arguments"))
    TrackIds(result, s->tracks);
}

void F_SequenceGetObjects(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CSequence* s =
      SequenceAfterCount(result, argc, args, 1, "sequence_get_objects() - wrong number of arguments");
  if (!s) return;
  const std::vector<int32_t> objects = Sequence_GetObjects(s);
  RValueArray* a = RValue_NewArray(&result, static_cast<int32_t>(objects.size()));
  for (int32_t i = 0; a && i < a->length; ++i)
    RValue_ConstructRefTyped(&a->items[i], REF_OBJECT, objects[static_cast<size_t>(i)]);
}

void F_SequenceName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CSequence* s = SequenceAfterCount(result, argc, args, 2, "sequence_name() - wrong number of arguments"))
    s->name = std::string(Arg_GetString(args, 1));
}

void F_SequenceFps(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CSequence* s = SequenceAfterCount(result, argc, args, 2, "sequence_fps() - wrong number of arguments");
  if (!s) return;
  const float fps = Arg_GetFloat(args, 1);
  s->playbackSpeed = fps > 0 ? fps : 0;
  s->MarkDirty();
}

// Whole frames.
void F_SequenceLength(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CSequence* s = SequenceAfterCount(result, argc, args, 2, "sequence_length() - wrong number of arguments");
  if (!s) return;
  const int32_t length = Arg_GetInt32(args, 1);
  s->length = static_cast<float>(length > 0 ? length : 0);
  s->MarkDirty();
}

void F_SequenceLoopmode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CSequence* s = SequenceAfterCount(result, argc, args, 2, "sequence_loopmode() - wrong number of arguments");
  if (!s) return;
  s->loopmode = Arg_GetInt32(args, 1);
  s->MarkDirty();
}

// ---- Tracks ----

// The track of argument 0 after the count check, result preset to `atEntry`.
CSequenceBaseTrack* TrackAfterCount(RValue& result, int argc, RValue* args, double atEntry, int wanted,
                                    const char* error) {
  RValue_AssignReal(&result, atEntry);
  if (!CountIs(argc, wanted, error)) return nullptr;
  return SequenceTrack_Resolve(args, 0);
}

void F_TrackGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CSequenceBaseTrack* t =
          TrackAfterCount(result, argc, args, -1, 1, "sequence_track_get_name() - wrong number of arguments"))
    RValue_SetString(&result, t->name ? t->name->c_str() : "");
}

void F_TrackGetType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CSequenceBaseTrack* t =
          TrackAfterCount(result, argc, args, -1, 1, "sequence_track_get_type() - wrong number of arguments"))
    RValue_AssignReal(&result, t->type);
}

void F_TrackGetNumKeyframes(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CSequenceBaseTrack* t = TrackAfterCount(
          result, argc, args, 0, 1, "sequence_track_get_numkeyframes() - wrong number of arguments"))
    RValue_AssignReal(&result, SequenceTrack_GetKeyframeCount(t));
}

void F_TrackGetTracks(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (CSequenceBaseTrack* t = TrackAfterCount(result, argc, args, 0, 1,
                                              "sequence_track_get_tracks() - wrong number of arguments"))
    TrackIds(result, t->firstChild);
}

void F_TrackGetAnimcurves(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CSequenceBaseTrack* t = TrackAfterCount(result, argc, args, -1, 1,
                                          "sequence_track_get_animcurves() - wrong number of arguments");
  if (!t) return;
  RValueArray* a = RValue_NewArray(&result, static_cast<int32_t>(t->ownedCurves.size()));
  for (int32_t i = 0; a && i < a->length; ++i) {
    const CAnimCurve* c = t->ownedCurves[static_cast<size_t>(i)];
    RValue_ConstructRefTyped(&a->items[i], REF_ANIMCURVE, c ? c->id : -1);
  }
}

// The curve id a real key's "curve_index" names: its own embedded curve is
// looked for among the track's curves, a table curve in the table.
double RealKeyCurveIndex(const CSequenceBaseTrack* track, const CRealTrackKey* k) {
  if (k->curve == -1) return -1;
  if (k->hasEmbeddedCurve) {
    for (const CAnimCurve* c : track->ownedCurves)
      if (c && c->id == k->curve) return c->id;
    return -1;
  }
  const CAnimCurve* c = CAnimCurveManager::Get().GetCurveFromID(k->curve);
  return c ? c->id : -1;
}

// The entries of the key's class after the four every map has.
void AddKeyEntries(int32_t map, const CSequenceBaseTrack* track, CTrackKeyBase* key) {
  switch (track->type) {
    case TRACK_GRAPHIC:
      if (auto* k = TrackKey_As<CGraphicTrackKey>(key, TRACK_GRAPHIC))
        DsMap_AddReal(map, "sprite_index", k->spriteIndex);
      return;
    case TRACK_AUDIO:
      if (auto* k = TrackKey_As<CAudioTrackKey>(key, TRACK_AUDIO)) {
        DsMap_AddReal(map, "sound_index", k->soundIndex);
        DsMap_AddReal(map, "emitter_index", k->emitterIndex);
        DsMap_AddReal(map, "mode", k->playbackMode);
      }
      return;
    case TRACK_REAL:
      if (auto* k = TrackKey_As<CRealTrackKey>(key, TRACK_REAL)) {
        DsMap_AddReal(map, "value", k->value);
        DsMap_AddReal(map, "curve_index", RealKeyCurveIndex(track, k));
      }
      return;
    case TRACK_COLOUR:
      if (auto* k = TrackKey_As<CColorTrackKey>(key, TRACK_COLOUR))
        DsMap_AddReal(map, "value", static_cast<double>(static_cast<uint32_t>(k->colour)));
      return;
    case TRACK_BOOL:
      if (auto* k = TrackKey_As<CBoolTrackKey>(key, TRACK_BOOL))
        DsMap_AddReal(map, "value", k->value ? 1 : 0);
      return;
    case TRACK_STRING:
      if (auto* k = TrackKey_As<CStringTrackKey>(key, TRACK_STRING))
        DsMap_AddString(map, "value", k->value ? k->value->c_str() : "");
      return;
    case TRACK_SEQUENCE:
      if (auto* k = TrackKey_As<CSequenceTrackKey>(key, TRACK_SEQUENCE))
        DsMap_AddReal(map, "sequence_index", k->sequence);
      return;
    case TRACK_INSTANCE:
      if (auto* k = TrackKey_As<CInstanceTrackKey>(key, TRACK_INSTANCE))
        DsMap_AddReal(map, "object_index", k->objectIndex);
      return;
    case TRACK_TEXT:
      if (auto* k = TrackKey_As<CTextTrackKey>(key, TRACK_TEXT)) {
        DsMap_AddString(map, "text", k->text ? k->text->c_str() : "");
        DsMap_AddReal(map, "wrap", k->wrap ? 1 : 0);
        DsMap_AddReal(map, "alignmentV", (k->alignment >> 8) & 0xFF);
        DsMap_AddReal(map, "alignmentH", k->alignment & 0xFF);
        DsMap_AddReal(map, "font_index", k->fontIndex);
      }
      return;
    case TRACK_PARTICLE:
      if (auto* k = TrackKey_As<CParticleTrackKey>(key, TRACK_PARTICLE))
        DsMap_AddReal(map, "particle_index", k->particleSystemIndex);
      return;
    default:
      return;
  }
}

bool HasKeyframeMap(int32_t type) {
  return !(type >= TRACK_CLIPMASK && type <= TRACK_SPRITE_FRAMES) && type != KEY_MESSAGE_EVENT &&
         type != KEY_MOMENT;
}

// A keyframe without a key of the track's class gives the four entries
// every map has and nothing else.
void F_TrackGetKeyframe(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  CSequenceBaseTrack* t =
      TrackAfterCount(result, argc, args, -1, 2, "sequence_track_get_keyframe() - wrong number of arguments");
  if (!t) return;
  const int32_t index = Arg_GetInt32(args, 1);
  if (index < 0 || !HasKeyframeMap(t->type) || index >= SequenceTrack_GetKeyframeCount(t)) return;
  const CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(t);
  const Keyframe* f = store ? store->At(index) : nullptr;
  if (!f) return;
  const int32_t map = DsMap_CreateWithValues(
      4, "key", static_cast<double>(f->key), nullptr, "length", static_cast<double>(f->length), nullptr,
      "stretch", f->stretch ? 1.0 : 0.0, nullptr, "disabled", f->disabled ? 1.0 : 0.0, nullptr);
  AddKeyEntries(map, t, f->GetFirstChannelKey());
  RValue_AssignReal(&result, map);
}

// ---- Constructors by type ----

void F_TrackNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "sequencetrack_new() - requires a type parameter")) return;
  CSequenceBaseTrack* t = SequenceTrack_Create(Arg_GetInt32(args, 0));
  if (!t) {
    Error_Report("Unsupported track type");
    return;
  }
  RValue_SetObject(&result, t);
}

bool HasKeyClass(int32_t type) {
  return (type >= TRACK_GRAPHIC && type <= TRACK_SEQUENCE) ||
         (type >= TRACK_SPRITE_FRAMES && type <= TRACK_PARTICLE);
}

void F_KeyframeNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "sequencekeyframe_new() - requires a type parameter")) return;
  const int32_t type = Arg_GetInt32(args, 0);
  if (!HasKeyClass(type)) {
    Error_Report("Unsupported keyframe type");
    return;
  }
  RValue_SetObject(&result, new Keyframe(type));
}

void F_KeyframeDataNew(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (!CountIs(argc, 1, "sequencekeyframedata_new() - requires a type parameter")) return;
  const int32_t type = Arg_GetInt32(args, 0);
  CTrackKeyBase* key = HasKeyClass(type) ? TrackKey_Create(type) : nullptr;
  if (!key) {
    Error_Report("Unsupported keyframe type");
    return;
  }
  RValue_SetObject(&result, key);
}

}  // namespace

bool SequenceBuiltin_CountIs(int argc, int wanted, const char* error) {
  if (argc == wanted) return true;
  Error_Report("%s", error);
  return false;
}

CSequenceBaseTrack* SequenceTrack_Resolve(const RValue* args, int32_t i) {
  if (args[i].Kind() == VALUE_OBJECT)
    return RValue_IsObjectOfKind(&args[i], OBJECT_KIND_SEQUENCE_TRACK)
               ? static_cast<CSequenceBaseTrack*>(args[i].obj)
               : nullptr;
  return SequenceTrackMap_Find(Arg_GetInt32(args, i));
}

void Sequence_RegisterBuiltins() {
  Code_Function_Add("sequence_create", F_SequenceCreate, 0);
  Code_Function_Add("sequence_destroy", F_SequenceDestroy, 1);
  Code_Function_Add("sequence_exists", F_SequenceExists, 1);
  Code_Function_Add("sequence_get", F_SequenceGet, 1);
  Code_Function_Add("sequence_get_name", F_SequenceGetName, 1);
  Code_Function_Add("sequence_get_fps", F_SequenceGetFps, 1);
  Code_Function_Add("sequence_get_length", F_SequenceGetLength, 1);
  Code_Function_Add("sequence_get_loopmode", F_SequenceGetLoopmode, 1);
  Code_Function_Add("sequence_get_tracks", F_SequenceGetTracks, 1);
  Code_Function_Add("sequence_get_objects", F_SequenceGetObjects, 1);
  Code_Function_Add("sequence_name", F_SequenceName, 2);
  Code_Function_Add("sequence_fps", F_SequenceFps, 2);
  Code_Function_Add("sequence_length", F_SequenceLength, 2);
  Code_Function_Add("sequence_loopmode", F_SequenceLoopmode, 2);
  Sequence_RegisterOverrideBuiltin();
  Code_Function_Add("sequence_track_get_name", F_TrackGetName, 1);
  Code_Function_Add("sequence_track_get_type", F_TrackGetType, 1);
  Code_Function_Add("sequence_track_get_numkeyframes", F_TrackGetNumKeyframes, 1);
  Code_Function_Add("sequence_track_get_tracks", F_TrackGetTracks, 1);
  Code_Function_Add("sequence_track_get_animcurves", F_TrackGetAnimcurves, 1);
  Code_Function_Add("sequence_track_get_keyframe", F_TrackGetKeyframe, 2);
  Code_Function_Add("sequence_track_new", F_TrackNew, 1);
  Code_Function_Add("sequence_keyframe_new", F_KeyframeNew, 1);
  Code_Function_Add("sequence_keyframedata_new", F_KeyframeDataNew, 1);
}
