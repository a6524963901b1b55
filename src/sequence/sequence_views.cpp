// The views of sequences, keyframe stores, sequence instances and tracks.
//
// Setters that change what playback reads mark the object changed, so that
// the caches built from it (parameter-track rows) are rebuilt.
#include "sequence/sequence_views.h"

#include <set>

#include "core/errors/console.h"
#include "sequence/sequence.h"
#include "sequence/track_eval.h"
#include "sequence/view_access.h"
#include "world/events/event_data.h"
#include "world/events/event_dispatch.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

using namespace seqview;

namespace {

KKObjectBase* g_sequencePrototype = nullptr;
KKObjectBase* g_instancePrototype = nullptr;
KKObjectBase* g_trackPrototype = nullptr;
KKObjectBase* g_clipMaskPrototype = nullptr;
KKObjectBase* g_colourTrackPrototype = nullptr;
KKObjectBase* g_realTrackPrototype = nullptr;

CSequenceManager& Manager() {
  return CSequenceManager::Get();
}

// ---- Shared getters and setters ----

// A float kept above 0: anything else (NaN too) becomes 0.
template <class T, float T::*Field>
RValue& SetPositiveFloat(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  T* o = Self<T>(self);
  const float v = FloatOf(args[0]);
  o->*Field = v > 0 ? v : 0;
  o->MarkDirty();
  return result;
}

template <class T>
RValue& GetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) ReturnText(result, Self<T>(self)->name);
  return result;
}

// An integer field of a fixed range: outside it the console says so and the
// field stays.
template <class T, int32_t T::*Field, int32_t kMax>
void SetRanged(CInstance* self, int argc, RValue** args, const char* consoleLine) {
  if (IndexGiven(SetterIndex(argc, args))) return;
  const int32_t v = RValue_AsInt32(args[0]);
  if (v < 0 || v > kMax) {
    DebugConsole->Output(consoleLine, static_cast<double>(v));
    return;
  }
  T* o = Self<T>(self);
  o->*Field = v;
  o->MarkDirty();
}

// ---- Keyframe lists ----

void GetStoreKeyframes(const CKeyFrameStore* store, int32_t index, RValue& result) {
  if (!store) {
    RValue_AssignReal(&result, -1);
    return;
  }
  ReturnObjects(result, store->keyframes, index);
}

// The whole-array write of a keyframe list; missingStore is the text for a
// store that is not there.
void SetStoreKeyframes(CKeyFrameStore* store, const RValue* value, int32_t index, const char* missingStore) {
  if (index != kNoArrayIndex) {
    Error_Report("Can't currently set an individual element of the keyframes property");
    return;
  }
  if (!store) {
    Error_Report("%s", missingStore);
    return;
  }
  const RValueArray* a = ArrayOf(value);
  if (!a) return;
  std::vector<KKObjectBase*> list;
  for (int32_t i = 0; i < a->length; ++i) {
    if (!a->items || !RValue_IsObjectOfKind(&a->items[i], OBJECT_KIND_KEYFRAME)) {
      Error_Report("Invalid value found in keyframe array passed to keyframes property");
      return;
    }
    list.push_back(a->items[i].obj);
  }
  KeyframeStore_SetKeyframes(store, list);
}

RValue& GetOwnStoreKeyframes(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  GetStoreKeyframes(Self<CKeyFrameStore>(self), GetterIndex(argc, args), result);
  return result;
}

RValue& SetOwnStoreKeyframes(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  SetStoreKeyframes(Self<CKeyFrameStore>(self), args[0], SetterIndex(argc, args), "Track data is corrupted");
  return result;
}

// ---- Track lists ----

std::vector<KKObjectBase*> ListFrom(CSequenceBaseTrack* first) {
  std::vector<KKObjectBase*> list;
  for (CSequenceBaseTrack* t = first; t; t = t->next) list.push_back(t);
  return list;
}

// Whether `target` lies in the tree below `from` (from itself included).
bool Reaches(const CSequenceBaseTrack* from, const CSequenceBaseTrack* target,
             std::set<const CSequenceBaseTrack*>* met) {
  if (from == target) return true;
  if (!met->insert(from).second) return false;
  for (const CSequenceBaseTrack* c = from->firstChild; c; c = c->next)
    if (Reaches(c, target, met)) return true;
  return false;
}

// The tracks of an array for a "tracks" write, or false after the report.
// A track given twice, or one with the receiving track at or below it,
// would link the tree into a loop that every walk over it follows forever.
// A value that is no array is ignored without a report.
bool TracksOf(const RValue* value, const CSequenceBaseTrack* receiver,
              std::vector<CSequenceBaseTrack*>* out) {
  const RValueArray* a = ArrayOf(value);
  if (!a) return false;
  if (HasNoStorage(a)) {
    Error_Report("Invalid array passed to tracks property");
    return false;
  }
  std::set<const CSequenceBaseTrack*> given;
  for (int32_t i = 0; i < a->length; ++i) {
    if (!RValue_IsObjectOfKind(&a->items[i], OBJECT_KIND_SEQUENCE_TRACK)) {
      Error_Report("Entry %d in array passed to tracks property is not a track", i);
      return false;
    }
    auto* t = static_cast<CSequenceBaseTrack*>(a->items[i].obj);
    if (!given.insert(t).second) {
      Error_Report("Entry %d in array passed to tracks property repeats an earlier entry", i);
      return false;
    }
    std::set<const CSequenceBaseTrack*> met;
    if (receiver && Reaches(t, receiver, &met)) {
      Error_Report("Entry %d in array passed to tracks property holds the track it is given to", i);
      return false;
    }
    out->push_back(t);
  }
  return true;
}

// Links the tracks in order into a list; parent (when given) becomes each
// one's parent. Returns the first.
CSequenceBaseTrack* Relink(const std::vector<CSequenceBaseTrack*>& list, CSequenceBaseTrack* parent,
                           CSequenceBaseTrack** last, KKObjectBase* owner) {
  CSequenceBaseTrack* prev = nullptr;
  for (CSequenceBaseTrack* t : list) {
    t->prev = prev;
    t->next = nullptr;
    if (prev) prev->next = t;
    if (parent) t->parent = parent;
    prev = t;
    GC_WriteBarrier(owner, t);
  }
  *last = prev;
  return list.empty() ? nullptr : list.front();
}

// A "tracks" write: the array's tracks replace the owner's list, whole.
// parent is the receiving track, or null for a sequence's top list.
void ReplaceTracks(int argc, RValue** args, CSequenceBaseClass* owner, CSequenceBaseTrack* parent,
                   CSequenceBaseTrack** first, CSequenceBaseTrack** last) {
  if (SetterIndex(argc, args) != kNoArrayIndex) {
    Error_Report("Can't currently set an individual element of the tracks property");
    return;
  }
  std::vector<CSequenceBaseTrack*> list;
  if (!TracksOf(args[0], parent, &list)) return;
  *first = Relink(list, parent, last, owner);
  owner->MarkDirty();
}

// ---- Sequence ----

RValue& SetSequenceName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  Self<CSequence>(self)->name = TextOf(args[0]);
  return result;
}

RValue& SetLoopmode(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  SetRanged<CSequence, &CSequence::loopmode, 2>(
      self, argc, args, "Trying to set loopmode property of sequence to out-of-bounds value %f\n");
  return result;
}

RValue& SetPlaybackSpeedType(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  SetRanged<CSequence, &CSequence::playbackSpeedType, 1>(
      self, argc, args, "Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n");
  return result;
}

// Below 0 (or NaN, which no head could be compared with) gives 0.
RValue& SetSequenceLength(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  auto* s = Self<CSequence>(self);
  const float v = FloatOf(args[0]);
  s->length = v >= 0 ? v : 0;
  s->MarkDirty();
  return result;
}

template <CKeyFrameStore* CSequence::*Store>
RValue& GetSequenceStore(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(GetterIndex(argc, args))) return result;
  GetStoreKeyframes(Self<CSequence>(self)->*Store, kNoArrayIndex, result);
  return result;
}

template <CKeyFrameStore* CSequence::*Store>
RValue& SetSequenceStore(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  SetStoreKeyframes(Self<CSequence>(self)->*Store, args[0], SetterIndex(argc, args),
                    "Sequence data is corrupted");
  return result;
}

RValue& GetSequenceTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  ReturnObjects(result, ListFrom(Self<CSequence>(self)->tracks), GetterIndex(argc, args));
  return result;
}

RValue& SetSequenceTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  auto* s = Self<CSequence>(self);
  ReplaceTracks(argc, args, s, nullptr, &s->tracks, &s->lastTrack);
  return result;
}

using S = CSequence;
const KKObjectBase::PropertyEntry kSequenceProperties[] = {
    {"name", GetName<S>, SetSequenceName},
    {"loopmode", GetNumber<S, int32_t, &S::loopmode>, SetLoopmode},
    {"playbackSpeed", GetNumber<S, float, &S::playbackSpeed>, SetFloat<S, &S::playbackSpeed>},
    {"playbackSpeedType", GetNumber<S, int32_t, &S::playbackSpeedType>, SetPlaybackSpeedType},
    {"length", GetNumber<S, float, &S::length>, SetSequenceLength},
    {"xorigin", GetNumber<S, float, &S::xorigin>, SetFloat<S, &S::xorigin>},
    {"yorigin", GetNumber<S, float, &S::yorigin>, SetFloat<S, &S::yorigin>},
    {"volume", GetNumber<S, float, &S::volume>, SetPositiveFloat<S, &S::volume>},
    {"messageEventKeyframes", GetSequenceStore<&S::messageEventKeyframes>,
     SetSequenceStore<&S::messageEventKeyframes>},
    {"momentKeyframes", GetSequenceStore<&S::momentKeyframes>, SetSequenceStore<&S::momentKeyframes>},
    {"tracks", GetSequenceTracks, SetSequenceTracks},
};

// ---- Sequence instance ----

RValue& GetInstanceSequence(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(GetterIndex(argc, args))) return result;
  const auto* i = Self<CSequenceInstance>(self);
  if (CSequence* s = Manager().GetSequenceFromID(i->sequenceIndex))
    RValue_SetObject(&result, s);
  else
    RValue_AssignReal(&result, i->sequenceIndex);
  return result;
}

RValue& SetInstanceSequence(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  auto* i = Self<CSequenceInstance>(self);
  const RValue* v = args[0];
  CSequence* s;
  if (v->Kind() == VALUE_OBJECT) {
    if (!v->obj) {
      DebugConsole->Output("sequence property - invalid sequence specified\n");
      return result;
    }
    if (v->obj->objectKind != OBJECT_KIND_SEQUENCE) {
      DebugConsole->Output("sequence property - specified object is not a sequence\n");
      return result;
    }
    s = static_cast<CSequence*>(v->obj);
  } else {
    s = Manager().GetSequenceFromID(RValue_AsInt32(v));
    if (!s) {
      DebugConsole->Output("sequence property - specified sequence does not exist\n");
      return result;
    }
  }
  i->sequenceIndex = s->id;
  GC_WriteBarrier(i, s);
  i->MarkDirty();
  DebugConsole->Output("setting sequence ID %d!!!\n", s->id);
  return result;
}

RValue& SetHeadPosition(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  auto* i = Self<CSequenceInstance>(self);
  float p = FloatOf(args[0]);
  if (!(p > 0)) p = 0;
  if (const CSequence* s = Manager().GetSequenceFromID(i->sequenceIndex); s && p > s->length) p = s->length;
  i->headPosition = i->lastHeadPosition = p;
  return result;
}

RValue& SetHeadDirection(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  auto* i = Self<CSequenceInstance>(self);
  const float d = FloatOf(args[0]);
  if (d > 0) i->headDirection = 1;
  if (d < 0) i->headDirection = -1;
  return result;
}

std::vector<KKObjectBase*> NodesFrom(TrackEvalNode* first) {
  std::vector<KKObjectBase*> list;
  for (TrackEvalNode* n = first; n; n = n->nextSibling) list.push_back(n);
  return list;
}

RValue& GetInstanceActiveTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  ReturnObjects(result, NodesFrom(Self<CSequenceInstance>(self)->activeTracks), GetterIndex(argc, args));
  return result;
}

bool ShowsInstance(CLayerElement* e, int32_t instanceId) {
  return e && e->kind == kElementSequence && static_cast<CLayerSequenceElement*>(e)->instanceId == instanceId;
}

// The element of the current room showing the instance: the one found last
// time when it still does, else the first in layer and element order.
int32_t FindElementID(CSequenceInstance* i) {
  CRoom* room = Room_GetCurrent();
  if (!room) return i->elementID = -1;
  if (i->elementID != -1 && ShowsInstance(room->FindLayerElement(i->elementID), i->id)) return i->elementID;
  for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
    for (CLayerElement* e = layer->elements.first; e; e = e->next)
      if (ShowsInstance(e, i->id)) return i->elementID = e->id;
  }
  return i->elementID = -1;
}

RValue& GetElementID(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args)))
    RValue_AssignReal(&result, FindElementID(Self<CSequenceInstance>(self)));
  return result;
}

int32_t AsyncLoadMap() {
  return Event_AsyncLoad();
}

template <int32_t (*Map)()>
RValue& GetFrameMap(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(GetterIndex(argc, args))) return result;
  RValue_AssignReal(&result, Map());
  return result;
}

using I = CSequenceInstance;
const KKObjectBase::PropertyEntry kInstanceProperties[] = {
    {"sequence", GetInstanceSequence, SetInstanceSequence},
    {"headPosition", GetNumber<I, float, &I::headPosition>, SetHeadPosition},
    {"headDirection", GetNumber<I, float, &I::headDirection>, SetHeadDirection},
    {"speedScale", GetNumber<I, float, &I::speedScale>, SetFloat<I, &I::speedScale>},
    {"volume", GetNumber<I, float, &I::volume>, SetPositiveFloat<I, &I::volume>},
    {"paused", GetBool<I, &I::paused>, nullptr},
    {"finished", GetBool<I, &I::finished>, nullptr},
    {"activeTracks", GetInstanceActiveTracks, nullptr},
    {"elementID", GetElementID, nullptr},
    {"async_load", GetFrameMap<AsyncLoadMap>, nullptr},
    {"event_data", GetFrameMap<Event_DataMap>, nullptr},
};

// ---- Tracks ----

using T = CSequenceBaseTrack;

RValue& SetTrackName(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  T* t = Self<T>(self);
  t->name = TextOf(args[0]);
  t->SubTypeFromName();
  t->MarkDirty();
  return result;
}

RValue& GetTraits(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) ReturnInt32(result, Self<T>(self)->traits);
  return result;
}

RValue& SetTraits(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  T* t = Self<T>(self);
  t->traits = RValue_AsInt32(args[0]);
  t->MarkDirty();
  return result;
}

RValue& GetChildTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  ReturnObjects(result, ListFrom(Self<T>(self)->firstChild), GetterIndex(argc, args));
  return result;
}

RValue& SetChildTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  T* t = Self<T>(self);
  ReplaceTracks(argc, args, t, t, &t->firstChild, &t->lastChild);
  return result;
}

template <int32_t kTag>
RValue& GetTagState(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args)))
    RValue_AssignReal(&result, Self<T>(self)->tags.count(kTag) ? 0 : 1);
  return result;
}

// True takes the tag away, false puts one there; the same state as now
// changes nothing.
template <int32_t kTag>
RValue& SetTagState(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  T* t = Self<T>(self);
  const bool on = RValue_AsBool(args[0]);
  if (on == !t->tags.count(kTag)) return result;
  if (on)
    t->tags.erase(kTag);
  else if (kTag == TAG_INVISIBLE)
    t->SetTag(std::make_unique<TagInvisible>());
  else
    t->SetTag(std::make_unique<TagDisable>());
  t->MarkDirty();
  return result;
}

RValue& GetLinked(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args)))
    RValue_AssignReal(&result, SequenceTrack_FollowLink(Self<T>(self)) ? 1 : 0);
  return result;
}

RValue& GetLinkedTrack(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) ReturnObject(result, SequenceTrack_FollowLink(Self<T>(self)));
  return result;
}

RValue& GetTrackKeyframes(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  GetStoreKeyframes(SequenceTrack_EffectiveStore(Self<T>(self)), GetterIndex(argc, args), result);
  return result;
}

RValue& SetTrackKeyframes(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  SetStoreKeyframes(SequenceTrack_EffectiveStore(Self<T>(self)), args[0], SetterIndex(argc, args),
                    "Track data is corrupted");
  return result;
}

CSequenceBaseTrack* FirstChildOfType(const CSequenceBaseTrack* track, int32_t type) {
  for (CSequenceBaseTrack* c = track->firstChild; c; c = c->next)
    if (c->type == type) return c;
  return nullptr;
}

template <int32_t kType>
RValue& GetChildOfType(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (!IndexGiven(GetterIndex(argc, args))) ReturnObject(result, FirstChildOfType(Self<T>(self), kType));
  return result;
}

void Unlink(CSequenceBaseTrack* owner, CSequenceBaseTrack* child) {
  (child->prev ? child->prev->next : owner->firstChild) = child->next;
  (child->next ? child->next->prev : owner->lastChild) = child->prev;
  child->next = child->prev = nullptr;
}

bool InChildList(const CSequenceBaseTrack* owner, const CSequenceBaseTrack* child) {
  for (const CSequenceBaseTrack* c = owner->firstChild; c; c = c->next)
    if (c == child) return true;
  return false;
}

// The clip mask's first child of the track's type becomes the track, in its
// place; without one the track goes first. A track already further down
// the list leaves its old place first, so the list never meets it twice.
void SequenceTrack_SetChildOfType(CSequenceBaseTrack* clipMask, CSequenceBaseTrack* track, int32_t type) {
  CSequenceBaseTrack* old = FirstChildOfType(clipMask, type);
  if (old == track) return;
  if (InChildList(clipMask, track)) Unlink(clipMask, track);
  if (!old) {
    clipMask->PushChildFront(track);
    return;
  }
  track->prev = old->prev;
  track->next = old->next;
  (old->prev ? old->prev->next : clipMask->firstChild) = track;
  (old->next ? old->next->prev : clipMask->lastChild) = track;
  old->next = old->prev = nullptr;
  GC_WriteBarrier(clipMask, track);
}

template <int32_t kType>
RValue& SetChildOfTypeProperty(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (IndexGiven(SetterIndex(argc, args))) return result;
  T* clipMask = Self<T>(self);
  const RValue* v = args[0];
  auto* track = RValue_IsObjectOfKind(v, OBJECT_KIND_SEQUENCE_TRACK) ? static_cast<T*>(v->obj) : nullptr;
  // A track with the clip mask below it would loop the tree.
  std::set<const CSequenceBaseTrack*> met;
  if (!track || track->type != kType || Reaches(track, clipMask, &met)) {
    Error_Report(kType == TRACK_CLIPMASK_MASK ? "Attempting to set mask track to an invalid value"
                                              : "Attempting to set subject track to an invalid value");
    return result;
  }
  SequenceTrack_SetChildOfType(clipMask, track, kType);
  clipMask->MarkDirty();
  return result;
}

RValue& SetInterpolation(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  SetRanged<CSequenceParameterTrack, &CSequenceParameterTrack::interpolation, 1>(
      self, argc, args, "Trying to set interpolation property of track to out-of-bounds value %f\n");
  return result;
}

#define KK_TRACK_BASE_PROPERTIES                                                                       \
  {"type", GetNumber<T, int32_t, &T::type>, nullptr}, {"name", GetName<T>, SetTrackName},              \
      {"subType", GetNumber<T, int32_t, &T::subType>, nullptr}, {"traits", GetTraits, SetTraits},      \
      {"tracks", GetChildTracks, SetChildTracks},                                                      \
      {"visible", GetTagState<TAG_INVISIBLE>, SetTagState<TAG_INVISIBLE>},                             \
      {"enabled", GetTagState<TAG_DISABLE>, SetTagState<TAG_DISABLE>}, {"linked", GetLinked, nullptr}, \
      {"linkedTrack", GetLinkedTrack, nullptr}, {                                                      \
    "keyframes", GetTrackKeyframes, SetTrackKeyframes                                                  \
  }

using P = CSequenceParameterTrack;
const KKObjectBase::PropertyEntry kTrackProperties[] = {KK_TRACK_BASE_PROPERTIES};
const KKObjectBase::PropertyEntry kClipMaskProperties[] = {
    KK_TRACK_BASE_PROPERTIES,
    {"mask", GetChildOfType<TRACK_CLIPMASK_MASK>, SetChildOfTypeProperty<TRACK_CLIPMASK_MASK>},
    {"subject", GetChildOfType<TRACK_CLIPMASK_SUBJECT>, SetChildOfTypeProperty<TRACK_CLIPMASK_SUBJECT>},
};
const KKObjectBase::PropertyEntry kParameterTrackProperties[] = {
    KK_TRACK_BASE_PROPERTIES,
    {"interpolation", GetNumber<P, int32_t, &P::interpolation>, SetInterpolation},
};
#undef KK_TRACK_BASE_PROPERTIES

}  // namespace

void KeyframeStore_SetKeyframes(CKeyFrameStore* store, const std::vector<KKObjectBase*>& keyframes) {
  const int32_t n = static_cast<int32_t>(keyframes.size());
  if (store->capacity < n) {
    int32_t c = 1;
    while (c < n) c *= 2;
    store->capacity = c;
    store->keyframes.reserve(static_cast<size_t>(c));
  }
  store->keyframes = keyframes;
  for (KKObjectBase* k : keyframes) GC_WriteBarrier(store, k);
  store->MarkDirty();
}

void Sequence_InitProperties(CSequence* sequence) {
  sequence->SetupPrototype(&g_sequencePrototype, "Sequence", "SequencePrototype", kSequenceProperties,
                           CountOf(kSequenceProperties));
}

void SequenceInstance_InitProperties(CSequenceInstance* instance) {
  instance->SetupPrototype(&g_instancePrototype, "SequenceInstance", "SequenceInstancePrototype",
                           kInstanceProperties, CountOf(kInstanceProperties));
}

void KeyframeStore_InitProperties(CKeyFrameStore* store) {
  store->SetupPrototype(nullptr, "SequenceKeyframeStore", nullptr, nullptr, 0);
  if (KKObjectBase* accessor = Property_Create(store, GetOwnStoreKeyframes, SetOwnStoreKeyframes))
    store->AddObject("keyframes", accessor, RVALUE_FLAG_ALL_ATTRIBUTES);
}

void CSequenceBaseTrack::InitProperties() {
  switch (type) {
    case TRACK_CLIPMASK:
      SetupPrototype(&g_clipMaskPrototype, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype",
                     kClipMaskProperties, CountOf(kClipMaskProperties));
      return;
    case TRACK_COLOUR:
      SetupPrototype(&g_colourTrackPrototype, "SequenceColourTrack", "SequenceColourPrototype",
                     kParameterTrackProperties, CountOf(kParameterTrackProperties));
      return;
    case TRACK_REAL:
      SetupPrototype(&g_realTrackPrototype, "SequenceRealTrack", "SequenceRealTrackPrototype",
                     kParameterTrackProperties, CountOf(kParameterTrackProperties));
      return;
    default:
      SetupPrototype(&g_trackPrototype, "SequenceTrack", "SequenceTrackPrototype", kTrackProperties,
                     CountOf(kTrackProperties));
  }
}
