// The views of keyframes and of the keys in their channels, one view per
// key class. Colours are read and written as [alpha, c0, c1, c2] in 0..1
// (c0 the lowest byte of the packed word). A setter marks the key or
// keyframe it changes, so that playback's caches see the edit.
#include <cmath>

#include "sequence/anim_curve.h"
#include "sequence/sequence.h"
#include "sequence/sequence_views.h"
#include "sequence/view_access.h"

using namespace seqview;

namespace {

// ---- Keyframes ----

using F = Keyframe;

// In ascending channel order, as the map keeps them.
RValue& GetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  std::vector<KKObjectBase*> keys;
  for (auto& [channel, key] : Self<F>(self)->channels) keys.push_back(key);
  ReturnObjects(result, keys, GetterIndex(argc, args));
  return result;
}

// Each key is filed under its own channel; a later key of the same channel
// replaces an earlier one.
RValue& SetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (SetterIndex(argc, args) != kNoArrayIndex) {
    Error_Report("Can't currently set an individual element of the channels property");
    return result;
  }
  const RValueArray* a = ArrayOf(args[0]);
  if (!a) return result;
  if (HasNoStorage(a)) {
    Error_Report("Invalid array passed to channels property");
    return result;
  }
  for (int32_t i = 0; i < a->length; ++i) {
    if (!RValue_IsObjectOfKind(&a->items[i], OBJECT_KIND_TRACK_KEY)) {
      Error_Report("Entry %d in array passed to channels property is not an keyframe channel", i);
      return result;
    }
  }
  F* f = Self<F>(self);
  f->channels.clear();
  for (int32_t i = 0; i < a->length; ++i) {
    auto* key = static_cast<CTrackKeyBase*>(a->items[i].obj);
    f->channels[key->channel] = key;
    GC_WriteBarrier(f, key);
  }
  f->MarkDirty();
  return result;
}

const KKObjectBase::PropertyEntry kKeyframeProperties[] = {
    // "frame" does not re-sort the store the keyframe is in.
    {"frame", GetNumber<F, float, &F::key>, SetFloat<F, &F::key>},
    {"length", GetNumber<F, float, &F::length>, SetFloat<F, &F::length>},
    {"stretch", GetBool<F, &F::stretch>, SetBool<F, &F::stretch>},
    {"disabled", GetBool<F, &F::disabled>, SetBool<F, &F::disabled>},
    {"channels", GetChannels, SetChannels},
};

// ---- Keys: fields every kind has, numbers and texts ----

template <class K, std::optional<std::string> K::*Field>
RValue& GetKeyText(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) ReturnText(result, Self<K>(self)->*Field);
  return result;
}

template <class K, std::optional<std::string> K::*Field>
RValue& SetKeyText(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  K* k = Self<K>(self);
  k->*Field = TextOf(args[0]);
  k->MarkDirty();
  return result;
}

// The channel the key says it is in; the keyframe's map is not re-filed.
#define KK_CHANNEL                                                         \
  {                                                                        \
    "channel", GetNumber<CTrackKeyBase, int32_t, &CTrackKeyBase::channel>, \
        SetInt<CTrackKeyBase, &CTrackKeyBase::channel>                     \
  }
#define KK_INT_FIELD(name, K, field) \
  { name, GetNumber<K, int32_t, &K::field>, SetInt<K, &K::field> }

// ---- Text keys: two alignments in one word ----

RValue& GetAlignmentV(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) ReturnInt32(result, Self<CTextTrackKey>(self)->alignment >> 8);
  return result;
}

RValue& SetAlignmentV(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  auto* k = Self<CTextTrackKey>(self);
  const uint32_t v = static_cast<uint32_t>(RValue_AsInt32(args[0])) & 0xFFu;
  k->alignment = static_cast<int32_t>((static_cast<uint32_t>(k->alignment) & 0xFFu) | (v << 8));
  k->MarkDirty();
  return result;
}

RValue& GetAlignmentH(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) ReturnInt32(result, Self<CTextTrackKey>(self)->alignment & 0xFF);
  return result;
}

RValue& SetAlignmentH(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  auto* k = Self<CTextTrackKey>(self);
  const uint32_t v = static_cast<uint32_t>(RValue_AsInt32(args[0])) & 0xFFu;
  k->alignment = static_cast<int32_t>((static_cast<uint32_t>(k->alignment) & ~0xFFu) | v);
  k->MarkDirty();
  return result;
}

// ---- Sequence keys ----

RValue& GetKeySequence(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args)))
    ReturnObject(result, CSequenceManager::Get().GetSequenceFromID(Self<CSequenceTrackKey>(self)->sequence));
  return result;
}

RValue& SetKeySequence(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  const RValue* v = args[0];
  int32_t id = -1;
  if (RValue_IsObjectOfKind(v, OBJECT_KIND_SEQUENCE))
    id = static_cast<CSequence*>(v->obj)->id;
  else if (v->Kind() != VALUE_OBJECT && CSequenceManager::Get().GetSequenceFromID(RValue_AsInt32(v)))
    id = RValue_AsInt32(v);
  if (id < 0) {
    Error_Report("Invalid sequence passed to sequence property of keyframe channel");
    return result;
  }
  auto* k = Self<CSequenceTrackKey>(self);
  k->sequence = id;
  if (CSequence* s = CSequenceManager::Get().GetSequenceFromID(id)) GC_WriteBarrier(k, s);
  k->MarkDirty();
  return result;
}

// ---- Message keys ----

RValue& GetEvents(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  const auto& events = Self<CMessageEventKey>(self)->events;
  const int32_t n = static_cast<int32_t>(events.size());
  const int32_t index = GetterIndex(argc, args);
  if (index != kNoArrayIndex) {
    if (index < 0 || index >= n) {
      Error_Report("Trying to access entry %d in an array with %d elements", index, n);
      return result;
    }
    ReturnText(result, events[static_cast<size_t>(index)]);
    return result;
  }
  RValue_Release(&result);
  RValueArray* a = RValue_NewArray(&result, n);
  for (int32_t i = 0; a && i < n && i < a->length; ++i)
    ReturnText(a->items[i], events[static_cast<size_t>(i)]);
  return result;
}

RValue& SetEvents(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (SetterIndex(argc, args) != kNoArrayIndex) {
    Error_Report("Can't currently set an individual element of the events property");
    return result;
  }
  const RValueArray* a = ArrayOf(args[0]);
  if (!a) return result;
  if (HasNoStorage(a)) {
    Error_Report("Invalid array passed to events property");
    return result;
  }
  std::vector<std::optional<std::string>> texts;
  for (int32_t i = 0; i < a->length; ++i) {
    const RValue& e = a->items[i];
    if (e.Kind() != VALUE_STRING || !e.str) {
      Error_Report("Entry %d in array passed to events property is not a string", i);
      return result;
    }
    texts.emplace_back(e.Text());
  }
  auto* k = Self<CMessageEventKey>(self);
  k->events = std::move(texts);
  k->MarkDirty();
  return result;
}

// ---- Real and colour keys and their curves ----

// Setting a value lets go of the key's curve: the value is what plays.
void DropCurve(CCurveKey* k) {
  k->curve = -1;
  k->hasEmbeddedCurve = 0;
  k->embeddedCurve = nullptr;
}

RValue& SetRealValue(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  auto* k = Self<CRealTrackKey>(self);
  k->value = FloatOf(args[0]);
  DropCurve(k);
  k->MarkDirty();
  return result;
}

double ColourByte(int32_t colour, int shift) {
  return static_cast<double>(
      static_cast<float>(static_cast<double>((static_cast<uint32_t>(colour) >> shift) & 0xFFu) / 255.0));
}

RValue& GetColour(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  const int32_t c = Self<CColorTrackKey>(self)->colour;
  const double values[4] = {ColourByte(c, 24), ColourByte(c, 0), ColourByte(c, 8), ColourByte(c, 16)};
  ReturnNumbers(result, values, 4, GetterIndex(argc, args));
  return result;
}

// Each element times 255, truncated; only its low byte is kept, so values
// outside 0..1 wrap.
uint32_t ColourElementByte(const RValue& e) {
  const double scaled = RValue_AsReal(&e) * 255.0;
  if (!std::isfinite(scaled)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(std::fmod(std::trunc(scaled), 4294967296.0))) & 0xFFu;
}

RValue& SetColour(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  auto* k = Self<CColorTrackKey>(self);
  const RValue* v = args[0];
  if (v->Kind() == VALUE_ARRAY) {
    const RValueArray* a = v->array;
    if (!a || !a->items || a->length != 4) {
      Error_Report("Invalid array passed to color property");
      return result;
    }
    const uint32_t packed = ColourElementByte(a->items[1]) | ColourElementByte(a->items[2]) << 8 |
                            ColourElementByte(a->items[3]) << 16 | ColourElementByte(a->items[0]) << 24;
    k->colour = static_cast<int32_t>(packed);
  } else {
    k->colour = static_cast<int32_t>(PackedColourOf(v));
  }
  DropCurve(k);
  k->MarkDirty();
  return result;
}

RValue& GetCurve(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(GetterIndex(argc, args))) return result;
  const auto* k = Self<CCurveKey>(self);
  CAnimCurve* curve = k->hasEmbeddedCurve && k->embeddedCurve
                          ? k->embeddedCurve
                          : CAnimCurveManager::Get().GetCurveFromID(k->curve);
  ReturnObject(result, curve);
  return result;
}

// A curve outside the curve table is embedded; one of the table, or a
// table id, is referred to by id.
RValue& SetCurve(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  auto* k = Self<CCurveKey>(self);
  const RValue* v = args[0];
  CAnimCurve* curve;
  if (RValue_IsObjectOfKind(v, OBJECT_KIND_ANIMCURVE)) {
    curve = static_cast<CAnimCurve*>(v->obj);
  } else {
    curve = v->Kind() == VALUE_OBJECT ? nullptr : CAnimCurveManager::Get().GetCurveFromID(RValue_AsInt32(v));
    if (!curve) {
      Error_Report("Invalid curve passed to curve property of keyframe channel");
      return result;
    }
  }
  DropCurve(k);
  if (curve->id == -1) {
    k->hasEmbeddedCurve = 1;
    k->embeddedCurve = curve;
  } else {
    k->curve = curve->id;
  }
  GC_WriteBarrier(k, curve);
  k->MarkDirty();
  return result;
}

// ---- The views ----

struct KeyView {
  int32_t keyClass;
  const char* className;
  const char* prototypeName;
  const KKObjectBase::PropertyEntry* entries;
  int32_t count;
  KKObjectBase* prototype;
};

const KKObjectBase::PropertyEntry kPlainKey[] = {KK_CHANNEL};
const KKObjectBase::PropertyEntry kGraphicKey[] = {
    KK_CHANNEL, KK_INT_FIELD("spriteIndex", CGraphicTrackKey, spriteIndex)};
const KKObjectBase::PropertyEntry kInstanceKey[] = {
    KK_CHANNEL, KK_INT_FIELD("objectIndex", CInstanceTrackKey, objectIndex)};
const KKObjectBase::PropertyEntry kParticleKey[] = {
    KK_CHANNEL, KK_INT_FIELD("particleSystemIndex", CParticleTrackKey, particleSystemIndex)};
const KKObjectBase::PropertyEntry kSpriteFramesKey[] = {
    KK_CHANNEL, KK_INT_FIELD("imageIndex", CSpriteFramesTrackKey, imageIndex)};
const KKObjectBase::PropertyEntry kAudioKey[] = {KK_CHANNEL,
                                                 KK_INT_FIELD("soundIndex", CAudioTrackKey, soundIndex),
                                                 KK_INT_FIELD("emitterIndex", CAudioTrackKey, emitterIndex),
                                                 KK_INT_FIELD("playbackMode", CAudioTrackKey, playbackMode)};
const KKObjectBase::PropertyEntry kBoolKey[] = {
    KK_CHANNEL,
    {"value", GetBool<CBoolTrackKey, &CBoolTrackKey::value>, SetBool<CBoolTrackKey, &CBoolTrackKey::value>}};
const KKObjectBase::PropertyEntry kStringKey[] = {
    KK_CHANNEL,
    {"value", GetKeyText<CStringTrackKey, &CStringTrackKey::value>,
     SetKeyText<CStringTrackKey, &CStringTrackKey::value>}};
const KKObjectBase::PropertyEntry kTextKey[] = {
    KK_CHANNEL,
    {"text", GetKeyText<CTextTrackKey, &CTextTrackKey::text>,
     SetKeyText<CTextTrackKey, &CTextTrackKey::text>},
    {"wrap", GetBool<CTextTrackKey, &CTextTrackKey::wrap>, SetBool<CTextTrackKey, &CTextTrackKey::wrap>},
    {"alignmentV", GetAlignmentV, SetAlignmentV},
    {"alignmentH", GetAlignmentH, SetAlignmentH},
    KK_INT_FIELD("fontIndex", CTextTrackKey, fontIndex)};
const KKObjectBase::PropertyEntry kSequenceKey[] = {KK_CHANNEL, {"sequence", GetKeySequence, SetKeySequence}};
const KKObjectBase::PropertyEntry kMessageKey[] = {KK_CHANNEL, {"events", GetEvents, SetEvents}};
const KKObjectBase::PropertyEntry kRealKey[] = {
    KK_CHANNEL,
    {"value", GetNumber<CRealTrackKey, float, &CRealTrackKey::value>, SetRealValue},
    {"curve", GetCurve, SetCurve}};
const KKObjectBase::PropertyEntry kColourKey[] = {KK_CHANNEL,
                                                  {"color", GetColour, SetColour},
                                                  {"colour", GetColour, SetColour},
                                                  {"curve", GetCurve, SetCurve}};
#undef KK_CHANNEL
#undef KK_INT_FIELD

#define KK_VIEW(cls, name, table) \
  { cls, name, name "Prototype", table, CountOf(table), nullptr }

// The plain view (first) serves the moment key and any class not listed.
KeyView g_keyViews[] = {
    KK_VIEW(0, "SequenceKeyframeData", kPlainKey),
    KK_VIEW(TRACK_GRAPHIC, "SequenceGraphicKeyframeData", kGraphicKey),
    KK_VIEW(TRACK_INSTANCE, "SequenceInstanceKeyframeData", kInstanceKey),
    KK_VIEW(TRACK_PARTICLE, "SequenceParticleKeyframeData", kParticleKey),
    KK_VIEW(TRACK_SPRITE_FRAMES, "SequenceSpriteFramesKeyframeData", kSpriteFramesKey),
    KK_VIEW(TRACK_AUDIO, "SequenceAudioKeyframeData", kAudioKey),
    KK_VIEW(TRACK_BOOL, "SequenceBoolKeyframeData", kBoolKey),
    KK_VIEW(TRACK_STRING, "SequenceStringKeyframeData", kStringKey),
    KK_VIEW(TRACK_TEXT, "SequenceTextKeyframeData", kTextKey),
    KK_VIEW(TRACK_SEQUENCE, "SequenceSequenceKeyframeData", kSequenceKey),
    KK_VIEW(KEY_MESSAGE_EVENT, "SequenceMessageEventKeyframeData", kMessageKey),
    KK_VIEW(TRACK_REAL, "SequenceRealKeyframeData", kRealKey),
    KK_VIEW(TRACK_COLOUR, "SequenceColourKeyframeData", kColourKey),
};
#undef KK_VIEW

KKObjectBase* g_keyframePrototype = nullptr;

}  // namespace

void Keyframe_InitProperties(Keyframe* keyframe) {
  keyframe->SetupPrototype(&g_keyframePrototype, "SequenceKeyframe", "SequenceKeyframePrototype",
                           kKeyframeProperties, CountOf(kKeyframeProperties));
}

void CTrackKeyBase::InitProperties() {
  KeyView* view = &g_keyViews[0];
  for (KeyView& v : g_keyViews)
    if (v.keyClass == keyClass) view = &v;
  SetupPrototype(&view->prototype, view->className, view->prototypeName, view->entries, view->count);
}
