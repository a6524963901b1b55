// The readers of the sequence chunk (SEQN) and of an embedded sequence
// record. Every count, offset and text is checked against the file before
// it is used; damage stops the read with a reason, and the sequences made so
// far leave the table (the collector takes what was built).
#include "sequence/sequence_load.h"

#include <cstring>

#include "core/code/builtin_table.h"
#include "core/gc/gc_roots.h"
#include "core/objects/method_value.h"
#include "io/buffers/image_reader.h"
#include "sequence/sequence_room.h"

namespace {

struct Reader {
  ImageReader r;
  size_t at = 0;
  std::string why;

  bool Fail(const std::string& reason) {
    if (why.empty()) why = reason;
    return false;
  }
  bool Need(size_t bytes, const char* what) {
    return r.Has(at, bytes) || Fail(std::string(what) + " runs past the end of the file");
  }
  // n items of at least `bytes` each still fit in the file.
  bool Fits(int32_t n, size_t bytes, const char* what) {
    if (n < 0) return Fail(std::string("negative ") + what);
    if (at <= r.image.size() && (r.image.size() - at) / bytes >= static_cast<size_t>(n)) return true;
    return Fail(std::string(what) + " runs past the end of the file");
  }
  uint32_t U32() {
    const uint32_t v = r.U32(at);
    at += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    const float v = r.F32(at);
    at += 4;
    return v;
  }
  // The text at the next word's offset; false for an offset outside the
  // file or a text without its end.
  bool Text(std::optional<std::string>* out, const char* what) {
    const uint32_t offset = U32();
    if (offset == 0) return true;
    const char* t = r.Text(offset);
    if (!t) return Fail(std::string(what) + " lies outside the file");
    *out = t;
    return true;
  }
};

// A child nested deeper than this is damage: no editor makes such trees, and
// the reader recurses once per level.
constexpr int kMaxTrackDepth = 64;

bool ReadEventKeyframes(Reader& in, CSequence* s, CKeyFrameStore* store, bool moment) {
  if (!in.Need(4, "keyframe count")) return false;
  const int32_t count = in.I32();
  if (!in.Fits(count, 20, "keyframe list")) return false;
  for (int32_t k = 0; k < count; ++k) {
    if (!in.Need(20, "keyframe")) return false;
    float key = in.F32();
    in.F32();  // the length: event keyframes are instants
    const bool stretch = in.U32() != 0, disabled = in.U32() != 0;
    const int32_t channels = in.I32();
    if (!in.Fits(channels, 8, "channel list")) return false;
    if (key < s->length && key > s->length - 0.0002f) key = s->length;
    KeyChannelMap map;
    for (int32_t c = 0; c < channels; ++c) {
      if (!in.Need(8, "channel record")) return false;
      const int32_t channel = in.I32();
      const int32_t n = in.I32();
      if (moment) {
        auto* moment_key = new CMomentEventKey();
        moment_key->channel = channel;
        map[channel] = moment_key;
        // Only the first name counts; further ones are skipped over.
        if (!in.Fits(n, 4, "moment names")) return false;
        if (n > 0 && !in.Text(&moment_key->scriptName, "moment script name")) return false;
        if (n > 1) in.at += static_cast<size_t>(n - 1) * 4;
      } else {
        if (!in.Fits(n, 4, "message list")) return false;
        auto* message = new CMessageEventKey();
        message->channel = channel;
        map[channel] = message;
        for (int32_t t = 0; t < n; ++t) {
          std::optional<std::string> text;
          if (!in.Text(&text, "message text")) return false;
          message->events.push_back(std::move(text));
        }
      }
    }
    store->AddKeyframe(key, 0, stretch, disabled, map);
  }
  return true;
}

CAnimCurve* ReadEmbeddedCurve(Reader& in, bool inTable) {
  if (!in.Need(8, "curve")) return nullptr;
  in.U32();
  const int32_t channels = in.I32();
  if (!in.Fits(channels, 16, "curve channel list")) return nullptr;
  std::vector<ChannelRecord> records;
  for (int32_t c = 0; c < channels; ++c) {
    ChannelRecord record;
    std::string error;
    if (!AnimCurve_ReadChannelRecord(in.r.image, in.at, &record, &in.at, &error)) {
      in.Fail("curve channel " + error);
      return nullptr;
    }
    records.push_back(std::move(record));
  }
  CAnimCurve* curve = inTable ? CAnimCurveManager::Get().CreateCurve() : new CAnimCurve();
  curve->MarkDirty();
  std::vector<CAnimCurveChannel*> list;
  for (const ChannelRecord& r : records) list.push_back(AnimCurveChannel_Make(r));
  curve->SetChannels(std::move(list));
  return curve;
}

// Words after the channel of each kind's record.
size_t RecordWords(int32_t type) {
  switch (type) {
    case TRACK_AUDIO:
    case TRACK_REAL:
    case TRACK_COLOUR:
      return 3;
    case TRACK_TEXT:
      return 4;
    default:
      return 1;
  }
}

bool ReadKey(Reader& in, int32_t type, CTrackKeyBase** out) {
  const size_t words = RecordWords(type);
  if (!in.Need(4 + 4 * words, "channel record")) return false;
  CTrackKeyBase* key = TrackKey_Create(type);
  *out = key;
  key->channel = in.I32();
  switch (type) {
    case TRACK_GRAPHIC:
      static_cast<CGraphicTrackKey*>(key)->spriteIndex = in.I32();
      break;
    case TRACK_INSTANCE:
      static_cast<CInstanceTrackKey*>(key)->objectIndex = in.I32();
      break;
    case TRACK_PARTICLE:
      static_cast<CParticleTrackKey*>(key)->particleSystemIndex = in.I32();
      break;
    case TRACK_SEQUENCE:
      static_cast<CSequenceTrackKey*>(key)->sequence = in.I32();
      break;
    case TRACK_SPRITE_FRAMES:
      static_cast<CSpriteFramesTrackKey*>(key)->imageIndex = in.I32();
      break;
    case TRACK_BOOL:
      static_cast<CBoolTrackKey*>(key)->value = (in.U32() & 0xff) != 0;
      break;
    case TRACK_STRING:
      return in.Text(&static_cast<CStringTrackKey*>(key)->value, "string key text");
    case TRACK_AUDIO: {
      auto* k = static_cast<CAudioTrackKey*>(key);
      k->soundIndex = in.I32();
      k->emitterIndex = in.I32();
      k->playbackMode = in.I32();
      break;
    }
    case TRACK_TEXT: {
      auto* k = static_cast<CTextTrackKey*>(key);
      if (!in.Text(&k->text, "text key text")) return false;
      k->wrap = in.U32() == 1;
      k->alignment = in.I32();
      k->fontIndex = in.I32();
      break;
    }
    case TRACK_REAL:
    case TRACK_COLOUR: {
      auto* k = static_cast<CCurveKey*>(key);
      if (type == TRACK_REAL)
        static_cast<CRealTrackKey*>(key)->value = in.F32();
      else
        static_cast<CColorTrackKey*>(key)->colour = in.I32();
      k->hasEmbeddedCurve = static_cast<int32_t>(in.U32());
      k->curve = in.I32();
      if (k->hasEmbeddedCurve != 0) {
        CAnimCurve* curve = ReadEmbeddedCurve(in, false);
        if (!curve) return false;
        k->SetEmbeddedCurve(curve);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

bool ReadTrackKeyframes(Reader& in, CSequenceBaseTrack* track) {
  in.at = (in.at + 3) & ~size_t{3};
  CKeyFrameStore* store = SequenceTrack_EffectiveStore(track);
  if (track->type == TRACK_REAL || track->type == TRACK_COLOUR) {
    if (!in.Need(4, "interpolation")) return false;
    static_cast<CSequenceParameterTrack*>(track)->interpolation = in.I32();
  }
  if (!in.Need(4, "keyframe count")) return false;
  const int32_t count = in.I32();
  if (count < 1) return true;
  if (!in.Fits(count, 20, "keyframe list")) return false;
  for (int32_t k = 0; k < count; ++k) {
    if (!in.Need(20, "keyframe")) return false;
    const float key = in.F32(), length = in.F32();
    const bool stretch = in.U32() != 0, disabled = in.U32() != 0;
    const int32_t channels = in.I32();
    if (channels > 0 && !in.Fits(channels, 4 + 4 * RecordWords(track->type), "channel list")) return false;
    KeyChannelMap map;
    for (int32_t c = 0; c < channels; ++c) {
      CTrackKeyBase* key = nullptr;
      const bool ok = ReadKey(in, track->type, &key);
      if (key) map[key->channel] = key;
      if (!ok) return false;
    }
    KeyChannelMap keys = map;
    if (!store || !store->AddKeyframe(key, length, stretch, disabled, map)) continue;
    if (track->type == TRACK_REAL) {
      for (auto& [channel, entry] : keys) {
        auto* rk = static_cast<CRealTrackKey*>(entry);
        if (CAnimCurve* curve = CAnimCurveManager::Get().GetCurveFromID(rk->curve))
          GC_WriteBarrier(store, curve);
      }
    }
  }
  return true;
}

const char* const kLoadOrder[] = {
    "RealTrack",         "GraphicTrack",  "InstanceTrack",    "ParticleTrack", "ColourTrack",
    "SpriteFramesTrack", "SequenceTrack", "AudioTrack",       "TextTrack",     "GroupTrack",
    "ClipMaskTrack",     "ClipMask_Mask", "ClipMask_Subject", "StringTrack",   "BoolTrack",
};

int32_t KindFromModel(const std::string& model) {
  if (model.size() < 2) return 0;
  const std::string kind = model.substr(2);
  for (const char* name : kLoadOrder)
    for (int32_t type = 1; type <= 18; ++type)
      if (kind == name && SequenceTrack_ModelName(type) && kind == SequenceTrack_ModelName(type)) return type;
  return 0;
}

CSequenceBaseTrack* SequenceTrack_Load(Reader& in, int depth) {
  if (depth > kMaxTrackDepth) {
    in.Fail("tracks nested deeper than " + std::to_string(kMaxTrackDepth));
    return nullptr;
  }
  if (!in.Need(32, "track record")) return nullptr;
  std::optional<std::string> model;
  if (!in.Text(&model, "track model name")) return nullptr;
  // The record's size depends on its kind: an unknown one cannot be skipped.
  const int32_t type = model ? KindFromModel(*model) : 0;
  if (type == 0) {
    in.Fail(model ? "track of unknown kind \"" + *model + "\"" : std::string("track without a model name"));
    return nullptr;
  }
  CSequenceBaseTrack* track = SequenceTrack_Create(type);
  if (!in.Text(&track->name, "track name")) return nullptr;
  track->subType = in.I32();
  track->traits = in.I32();
  track->applyOnce = in.I32() != 0;
  const int32_t tags = in.I32(), curves = in.I32(), children = in.I32();
  if (!in.Fits(tags, 4, "tag list")) return nullptr;
  for (int32_t t = 0; t < tags; ++t) {
    if (!in.Need(4, "tag")) return nullptr;
    const int32_t kind = in.I32();
    if (kind == TAG_LINK) {
      if (!in.Need(4, "link tag")) return nullptr;
      track->SetTag(std::make_unique<TagLink>(in.I32()));
    } else if (kind == TAG_INVISIBLE) {
      track->SetTag(std::make_unique<TagInvisible>());
    } else if (kind == TAG_DISABLE) {
      track->SetTag(std::make_unique<TagDisable>());
    }
  }
  if (!in.Fits(curves, 4, "resource list")) return nullptr;
  for (int32_t c = 0; c < curves; ++c) {
    if (!in.Need(4, "resource")) return nullptr;
    std::optional<std::string> typeName;
    if (!in.Text(&typeName, "resource type name")) return nullptr;
    if (!typeName || *typeName != "TQAnimCurve") continue;
    CAnimCurve* curve = ReadEmbeddedCurve(in, true);
    if (!curve) return nullptr;
    track->AddOwnedCurve(curve);
  }
  if (!in.Fits(children, 32, "child track list")) return nullptr;
  for (int32_t c = 0; c < children; ++c) {
    CSequenceBaseTrack* child = SequenceTrack_Load(in, depth + 1);
    if (!child) return nullptr;
    track->PushChildFront(child);
  }
  if (SequenceTrack_HasKeys(type) && !ReadTrackKeyframes(in, track)) return nullptr;
  return track;
}

bool ReadSequence(Reader& in, CSequence* s) {
  if (!in.Need(36, "sequence record")) return false;
  if (!in.Text(&s->name, "sequence name")) return false;
  s->loopmode = in.I32();
  s->playbackSpeed = in.F32();
  s->playbackSpeedType = in.I32();
  s->length = in.F32();
  s->xorigin = static_cast<float>(in.I32());
  s->yorigin = static_cast<float>(in.I32());
  s->volume = in.F32();
  if (!ReadEventKeyframes(in, s, s->messageEventKeyframes, false)) return false;
  if (!in.Need(4, "track count")) return false;
  const int32_t tracks = in.I32();
  if (!in.Fits(tracks, 32, "track list")) return false;
  for (int32_t t = 0; t < tracks; ++t) {
    CSequenceBaseTrack* track = SequenceTrack_Load(in, 0);
    if (!track) return false;
    s->PushTrackFront(track);
  }
  if (!in.Need(4, "event-script count")) return false;
  const int32_t scripts = in.I32();
  if (!in.Fits(scripts, 8, "event-script list")) return false;
  for (int32_t e = 0; e < scripts; ++e) {
    const int32_t index = in.I32();
    std::optional<std::string> name;
    if (!in.Text(&name, "event-script name")) return false;
    if (!name || name->empty()) continue;
    ++s->eventScriptCount;
    // Only the seven event members can be bound; other indices just count.
    int32_t function = -1;
    if (index >= 0 && index <= 6 && Code_Function_Find(name->c_str(), &function))
      s->eventScripts[index] = function;
  }
  return ReadEventKeyframes(in, s, s->momentKeyframes, true);
}

}  // namespace

bool Sequence_LoadChunk(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error) {
  Reader in{ImageReader{image}, offset, {}};
  if (size < 8 || !in.r.Has(offset, size)) {
    *error = "is too short for its count";
    return false;
  }
  in.U32();
  const int32_t count = in.I32();
  if (count < 0 || static_cast<size_t>(count) > (size - 8) / 4) {
    *error = "has a count that runs past the chunk";
    return false;
  }
  CSequenceManager& m = CSequenceManager::Get();
  std::vector<CSequence*> made;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = in.r.U32(offset + 8 + 4 * static_cast<size_t>(i));
    CSequence* s = m.CreateSequence();
    made.push_back(s);
    bool ok = true;
    if (record != 0) {
      in.at = record;
      ok = ReadSequence(in, s);
    }
    if (!ok) {
      *error = "sequence " + std::to_string(i) + ": " + in.why;
      for (CSequence* d : made) m.DestroySequence(d);
      return false;
    }
    // The id stays the slot: the same as i for the file's one chunk, and
    // still the slot should a second chunk find the table filled.
    s->fromDataFile = true;
  }
  Sequence_RoomListsReady();
  return true;
}

CSequence* Sequence_LoadEmbedded(std::span<const uint8_t> image, size_t offset, std::string* error) {
  Reader in{ImageReader{image}, offset + 4, {}};
  if (!in.r.Has(offset, 4)) {
    *error = "has its sequence outside the file";
    return nullptr;
  }
  auto* s = new CSequence();
  if (!ReadSequence(in, s)) {
    *error = "sequence: " + in.why;
    return nullptr;  // the collector takes what was built
  }
  return s;
}

bool Sequence_Prepare() {
  CSequenceManager& m = CSequenceManager::Get();
  const RValue noSelf;  // methods bound to no instance
  for (int32_t i = 0; i < m.sequenceCount && i < m.sequenceCapacity(); ++i) {
    CSequence* s = m.GetSequenceFromID(i);
    if (!s) continue;
    for (auto& [index, function] : s->eventScripts) {
      RValue method;
      Method_CreateForFunction(&method, &noSelf, function);
      if (method.kind == VALUE_OBJECT)
        KKObjectBase_AddValue(s, kSequenceEventMembers[index], &method, RVALUE_FLAG_ALL_ATTRIBUTES);
    }
    for (int32_t k = 0; k < s->momentKeyframes->GetKeyframeCount(); ++k) {
      Keyframe* f = s->momentKeyframes->At(k);
      auto* key = f ? TrackKey_As<CMomentEventKey>(f->GetFirstChannelKey(), KEY_MOMENT) : nullptr;
      if (!key || !key->scriptName) continue;
      int32_t function = -1;
      if (Code_Function_Find(key->scriptName->c_str(), &function)) {
        RValue method;
        Method_CreateForFunction(&method, &noSelf, function);
        if (method.kind == VALUE_OBJECT) {
          KKObjectBase_AddValue(key, "event", &method, RVALUE_FLAG_ALL_ATTRIBUTES);
          GC_WriteBarrier(key, method.obj);
        }
      }
      key->scriptName.reset();
    }
  }
  return true;
}
