#include "sequence/sequence.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

#include "core/gc/collector.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "sequence/sequence_room.h"
#include "sequence/sequence_views.h"
#include "sequence/track_eval.h"

namespace {

constexpr uint32_t kAll = RVALUE_FLAG_ALL_ATTRIBUTES;

std::unordered_map<int32_t, CSequenceBaseTrack*>& SequenceTrackMap() {
  static std::unordered_map<int32_t, CSequenceBaseTrack*> map;
  return map;
}

void Grey(KKObjectBase* o) {
  if (o) GC_MarkGrey(o, false);
}

struct KindRow {
  int32_t type;
  const char* model;
  bool keys;
};
const KindRow kKinds[] = {
    {TRACK_GRAPHIC, "GraphicTrack", true},
    {TRACK_AUDIO, "AudioTrack", true},
    {TRACK_REAL, "RealTrack", true},
    {TRACK_COLOUR, "ColourTrack", true},
    {TRACK_BOOL, "BoolTrack", true},
    {TRACK_STRING, "StringTrack", true},
    {TRACK_SEQUENCE, "SequenceTrack", true},
    {TRACK_CLIPMASK, "ClipMaskTrack", false},
    {TRACK_CLIPMASK_MASK, "ClipMask_Mask", false},
    {TRACK_CLIPMASK_SUBJECT, "ClipMask_Subject", false},
    {TRACK_GROUP, "GroupTrack", false},
    {TRACK_SPRITE_FRAMES, "SpriteFramesTrack", true},
    {TRACK_INSTANCE, "InstanceTrack", true},
    {TRACK_TEXT, "TextTrack", true},
    {TRACK_PARTICLE, "ParticleTrack", true},
};
const KindRow* FindKind(int32_t type) {
  for (const KindRow& k : kKinds)
    if (k.type == type) return &k;
  return nullptr;
}

// The lowest free slot (the table doubles when full, 0 becoming 1).
template <class T>
int32_t TakeSlot(std::vector<T*>& slots, int32_t& count, T* object) {
  if (count == static_cast<int32_t>(slots.size()))
    slots.resize(slots.empty() ? 1 : slots.size() * 2, nullptr);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) {
      slots[i] = object;
      ++count;
      ObjectContainer_Add(object);
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}
template <class T>
void ReleaseSlot(std::vector<T*>& slots, int32_t& count, T* object) {
  if (!object) return;
  for (T*& s : slots) {
    if (s == object) {
      s = nullptr;
      --count;
      ObjectContainer_Remove(object);
      return;
    }
  }
}

}  // namespace

const char* SequenceTrack_ModelName(int32_t type) {
  const KindRow* k = FindKind(type);
  return k ? k->model : nullptr;
}
bool SequenceTrack_HasKeys(int32_t type) {
  const KindRow* k = FindKind(type);
  return k && k->keys;
}

// ---- Keys ----

CTrackKeyBase::CTrackKeyBase(int32_t cls) : keyClass(cls) {
  objectKind = OBJECT_KIND_TRACK_KEY;
  InitProperties();
}

CMomentEventKey::CMomentEventKey() : CTrackKeyBase(KEY_MOMENT) {
  AddReal("event", -1, kAll);
}

bool CSequenceTrackKey::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!CTrackKeyBase::Mark(bitmap, bitCount)) return false;
  Grey(CSequenceManager::Get().GetSequenceFromID(sequence));
  return true;
}

bool CCurveKey::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!CTrackKeyBase::Mark(bitmap, bitCount)) return false;
  Grey(CAnimCurveManager::Get().GetCurveFromID(curve));
  Grey(embeddedCurve);
  return true;
}

void CCurveKey::SetEmbeddedCurve(CAnimCurve* c) {
  embeddedCurve = c;
  if (c) GC_WriteBarrier(this, c);
}

CTrackKeyBase* TrackKey_Create(int32_t keyClass) {
  switch (keyClass) {
    case TRACK_GRAPHIC:
      return new CGraphicTrackKey();
    case TRACK_AUDIO:
      return new CAudioTrackKey();
    case TRACK_REAL:
      return new CRealTrackKey();
    case TRACK_COLOUR:
      return new CColorTrackKey();
    case TRACK_BOOL:
      return new CBoolTrackKey();
    case TRACK_STRING:
      return new CStringTrackKey();
    case TRACK_SEQUENCE:
      return new CSequenceTrackKey();
    case TRACK_SPRITE_FRAMES:
      return new CSpriteFramesTrackKey();
    case TRACK_INSTANCE:
      return new CInstanceTrackKey();
    case KEY_MESSAGE_EVENT:
      return new CMessageEventKey();
    case KEY_MOMENT:
      return new CMomentEventKey();
    case TRACK_TEXT:
      return new CTextTrackKey();
    case TRACK_PARTICLE:
      return new CParticleTrackKey();
    default:
      return nullptr;
  }
}

// ---- Keyframes ----

Keyframe::Keyframe(int32_t cls) : keyClass(cls) {
  objectKind = OBJECT_KIND_KEYFRAME;
  Keyframe_InitProperties(this);
}

bool Keyframe::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!CSequenceBaseClass::Mark(bitmap, bitCount)) return false;
  for (auto& [channel, key] : channels) Grey(key);
  return true;
}

// A real key's table curve counts as well as the key: scripts edit both.
void Keyframe::UpdateDirtyState() {
  const int32_t old = changeStamp;
  for (auto& [channel, entry] : channels) {
    if (!entry || entry->objectKind != OBJECT_KIND_TRACK_KEY) continue;
    TakeNewerStamp(static_cast<CTrackKeyBase*>(entry), old);
    if (keyClass != TRACK_REAL) continue;
    if (auto* k = TrackKey_As<CRealTrackKey>(entry, TRACK_REAL))
      TakeNewerStamp(CAnimCurveManager::Get().GetCurveFromID(k->curve), old);
  }
}

CTrackKeyBase* Keyframe::GetKey(int32_t channel) const {
  auto it = channels.find(channel);
  return it == channels.end() ? nullptr : TrackKey_As<CTrackKeyBase>(it->second, keyClass);
}

CTrackKeyBase* Keyframe::GetFirstChannelKey() const {
  for (auto& [channel, entry] : channels)
    if (entry) return TrackKey_As<CTrackKeyBase>(entry, keyClass);
  return nullptr;
}

// ---- Stores ----

CKeyFrameStore::CKeyFrameStore(int32_t cls) : keyClass(cls) {
  objectKind = OBJECT_KIND_KEYFRAME_STORE;
  KeyframeStore_InitProperties(this);
}

bool CKeyFrameStore::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!CSequenceBaseClass::Mark(bitmap, bitCount)) return false;
  for (KKObjectBase* k : keyframes) Grey(k);
  return true;
}

void CKeyFrameStore::UpdateDirtyState() {
  const int32_t old = changeStamp;
  for (KKObjectBase* k : keyframes)
    if (k && k->objectKind == OBJECT_KIND_KEYFRAME) TakeNewerStamp(static_cast<Keyframe*>(k), old);
}

Keyframe* CKeyFrameStore::At(int32_t i) const {
  if (i < 0 || i >= GetKeyframeCount()) return nullptr;
  KKObjectBase* k = keyframes[static_cast<size_t>(i)];
  if (!k || k->objectKind != OBJECT_KIND_KEYFRAME) return nullptr;
  auto* f = static_cast<Keyframe*>(k);
  return f->keyClass == keyClass ? f : nullptr;
}

bool CKeyFrameStore::AddKeyframe(float key, float length, bool stretch, bool disabled,
                                 KeyChannelMap& channels) {
  size_t at = keyframes.size();
  for (size_t i = 0; i < keyframes.size(); ++i) {
    const Keyframe* f = At(static_cast<int32_t>(i));
    if (!f) continue;
    if (f->key == key) return false;
    if (at == keyframes.size() && f->key > key) at = i;
  }
  if (static_cast<int32_t>(keyframes.size()) + 1 > capacity) {
    capacity = capacity == 0 ? 1 : capacity * 2;
    keyframes.reserve(static_cast<size_t>(capacity));
  }
  auto* f = new Keyframe(keyClass);
  f->key = key;
  f->length = length;
  f->stretch = stretch;
  f->disabled = disabled;
  f->channels = std::move(channels);
  channels.clear();
  for (auto& [channel, k] : f->channels)
    if (k) GC_WriteBarrier(f, k);
  keyframes.insert(keyframes.begin() + static_cast<std::ptrdiff_t>(at), f);
  GC_WriteBarrier(this, f);
  f->MarkDirty();
  MarkDirty();
  return true;
}

// ---- Tracks ----

int32_t& SequenceTrackIdCounter() {
  static int32_t counter = 0;
  return counter;
}

CSequenceBaseTrack* SequenceTrackMap_Find(int32_t trackId) {
  auto it = SequenceTrackMap().find(trackId);
  return it == SequenceTrackMap().end() ? nullptr : it->second;
}

CSequenceBaseTrack::CSequenceBaseTrack(int32_t t) : trackId(SequenceTrackIdCounter()++), type(t) {
  objectKind = OBJECT_KIND_SEQUENCE_TRACK;
  SequenceTrackMap()[trackId] = this;
}

CSequenceBaseTrack::~CSequenceBaseTrack() {
  LeaveTables();
}

// A collected track takes its id out of the map and its own curves out of
// the curve table; once only, whichever of the release paths runs first.
void CSequenceBaseTrack::LeaveTables() {
  if (leftTables_) return;
  leftTables_ = true;
  auto it = SequenceTrackMap().find(trackId);
  if (it != SequenceTrackMap().end() && it->second == this) SequenceTrackMap().erase(it);
  for (CAnimCurve* c : ownedCurves) CAnimCurveManager::Get().DestroyCurve(c);
}

void CSequenceBaseTrack::Free() {
  LeaveTables();
  CSequenceBaseClass::Free();
}

void CSequenceBaseTrack::ClearWeakRefs() {
  LeaveTables();
  CSequenceBaseClass::ClearWeakRefs();
}

bool CSequenceBaseTrack::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!CSequenceBaseClass::Mark(bitmap, bitCount)) return false;
  for (CAnimCurve* c : ownedCurves) Grey(c);
  Grey(parent);
  for (CSequenceBaseTrack* c = firstChild; c; c = c->next) Grey(c);
  Grey(next);
  // A linked track plays the store at the end of its links, but it keeps
  // its own: that one must live as long as the track that points at it.
  Grey(keyframeStore);
  CSequenceBaseTrack* linked = SequenceTrack_FollowLink(this);
  if (linked) Grey(SequenceTrack_GetKeyframeStore(this));
  Grey(linked);
  return true;
}

void CSequenceBaseTrack::SetTag(std::unique_ptr<TrackTag> tag) {
  const int32_t kind = tag->kind;
  tags[kind] = std::move(tag);
}

void CSequenceBaseTrack::AddOwnedCurve(CAnimCurve* curve) {
  ownedCurves.push_back(curve);
  GC_WriteBarrier(this, curve);
}

void CSequenceBaseTrack::PushChildFront(CSequenceBaseTrack* child) {
  child->parent = this;
  child->prev = nullptr;
  child->next = firstChild;
  if (firstChild) firstChild->prev = child;
  firstChild = child;
  if (!lastChild) lastChild = child;
  GC_WriteBarrier(this, child);
}

void CSequenceBaseTrack::SubTypeFromName() {
  static const struct {
    const char* name;
    int32_t subType;
  } kNames[] = {
      {"position", 14},
      {"scale", 15},
      {"gain", 5},
      {"pitch", 6},
      {"falloff", 7},
      {"rotation", 8},
      {"blend_add", 9},
      {"blend_multiply", 10},
      {"mask", 12},
      {"subject", 13},
      {"origin", 16},
      {"image_speed", 17},
      {"image_index", 18},
      {"image_angle", 8},
      {"image_blend", 10},
      {"frameSize", 20},
      {"characterSpacing", 21},
      {"lineSpacing", 22},
      {"paragraphSpacing", 23},
      {"frame_size", 20},
      {"character_spacing", 21},
      {"line_spacing", 22},
      {"paragraph_spacing", 23},
  };
  subType = 0;
  if (!name) return;
  for (const auto& n : kNames) {
    if (strcasecmp(name->c_str(), n.name) == 0) {
      subType = n.subType;
      return;
    }
  }
}

CSequenceBaseTrack* SequenceTrack_Create(int32_t type) {
  CSequenceBaseTrack* t = nullptr;
  switch (type) {
    case TRACK_GRAPHIC:
      t = new CSequenceGraphicTrack;
      break;
    case TRACK_AUDIO:
      t = new CSequenceAudioTrack;
      break;
    case TRACK_REAL:
      t = new CSequenceRealTrack;
      break;
    case TRACK_COLOUR:
      t = new CSequenceColorTrack;
      break;
    case TRACK_BOOL:
      t = new CSequenceBoolTrack;
      break;
    case TRACK_STRING:
      t = new CSequenceStringTrack;
      break;
    case TRACK_SEQUENCE:
      t = new CSequenceSequenceTrack;
      break;
    case TRACK_CLIPMASK:
      t = new CSequenceClipMaskTrack;
      break;
    case TRACK_CLIPMASK_MASK:
      t = new CSequenceClipMask_MaskTrack;
      break;
    case TRACK_CLIPMASK_SUBJECT:
      t = new CSequenceClipMask_SubjectTrack;
      break;
    case TRACK_GROUP:
      t = new CSequenceGroupTrack;
      break;
    case TRACK_SPRITE_FRAMES:
      t = new CSequenceSpriteFramesTrack;
      break;
    case TRACK_INSTANCE:
      t = new CSequenceInstanceTrack;
      break;
    case TRACK_TEXT:
      t = new CSequenceTextTrack;
      break;
    case TRACK_PARTICLE:
      t = new CSequenceParticleTrack;
      break;
    default:
      return nullptr;
  }
  if (CKeyFrameStore** store = t->GetKeyframeStoreRef()) {
    *store = new CKeyFrameStore(type);
    GC_WriteBarrier(t, *store);
  }
  t->InitProperties();
  return t;
}

CSequenceBaseTrack* SequenceTrack_FollowLink(CSequenceBaseTrack* track) {
  if (!track) return nullptr;
  auto it = track->tags.find(TAG_LINK);
  if (it == track->tags.end()) return nullptr;
  auto* link = static_cast<TagLink*>(it->second.get());
  if (!link->cachedTarget) link->cachedTarget = SequenceTrackMap_Find(link->linkedTrackId);
  return link->cachedTarget;
}

CKeyFrameStore* SequenceTrack_GetKeyframeStore(CSequenceBaseTrack* track) {
  if (!track) return nullptr;
  // A cycle of links would never end: the walk stops before a track it has
  // already met, and the last new track's store serves.
  std::set<const CSequenceBaseTrack*> met{track};
  for (CSequenceBaseTrack* next = SequenceTrack_FollowLink(track); next && met.insert(next).second;
       next = SequenceTrack_FollowLink(next))
    track = next;
  return track->GetKeyframeStore();
}

CKeyFrameStore* SequenceTrack_EffectiveStore(CSequenceBaseTrack* track) {
  if (!track) return nullptr;
  return SequenceTrack_FollowLink(track) ? SequenceTrack_GetKeyframeStore(track) : track->GetKeyframeStore();
}

// ---- Sequences ----

const char* const kSequenceEventMembers[8] = {
    "event_create",     "event_destroy",  "event_clean_up",     "event_step",
    "event_step_begin", "event_step_end", "event_async_system", "event_broadcast_message",
};

CSequence::CSequence()
    : messageEventKeyframes(new CKeyFrameStore(KEY_MESSAGE_EVENT)),
      momentKeyframes(new CKeyFrameStore(KEY_MOMENT)) {
  objectKind = OBJECT_KIND_SEQUENCE;
  Sequence_InitProperties(this);
  for (const char* member : kSequenceEventMembers) AddReal(member, -1, kAll);
  GC_WriteBarrier(this, messageEventKeyframes);
  GC_WriteBarrier(this, momentKeyframes);
}

bool CSequence::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!CSequenceBaseClass::Mark(bitmap, bitCount)) return false;
  Grey(messageEventKeyframes);
  Grey(momentKeyframes);
  for (CSequenceBaseTrack* t = tracks; t; t = t->next) Grey(t);
  return true;
}

void CSequence::PushTrackFront(CSequenceBaseTrack* track) {
  track->prev = nullptr;
  track->next = tracks;
  if (tracks) tracks->prev = track;
  tracks = track;
  if (!lastTrack) lastTrack = track;
  GC_WriteBarrier(this, track);
}

CSequenceInstance::CSequenceInstance() {
  objectKind = OBJECT_KIND_SEQUENCE_INSTANCE;
  SequenceInstance_InitProperties(this);
}

bool CSequenceInstance::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!CSequenceBaseClass::Mark(bitmap, bitCount)) return false;
  Grey(CSequenceManager::Get().GetSequenceFromID(sequenceIndex));
  Grey(activeTracks);
  return true;
}

// ---- The path stack ----

std::vector<KKObjectBase*>& SequenceObjectStack() {
  static std::vector<KKObjectBase*> stack;
  return stack;
}
void SequenceObjectStack_Push(KKObjectBase* o) {
  SequenceObjectStack().push_back(o);
}
void SequenceObjectStack_Pop() {
  if (!SequenceObjectStack().empty()) SequenceObjectStack().pop_back();
}
SequenceTrackPath SequenceObjectStack_CopyPath() {
  return SequenceObjectStack();
}

// ---- The tables ----

CSequenceManager& CSequenceManager::Get() {
  static CSequenceManager manager;
  return manager;
}

CSequence* CSequenceManager::CreateSequence() {
  auto* s = new CSequence();
  s->id = TakeSlot(sequences_, sequenceCount, s);
  return s;
}

CSequenceInstance* CSequenceManager::CreateInstance() {
  auto* i = new CSequenceInstance();
  i->id = TakeSlot(instances_, instanceCount, i);
  return i;
}

void CSequenceManager::DestroySequence(CSequence* s) {
  ReleaseSlot(sequences_, sequenceCount, s);
}

void CSequenceManager::DestroyInstance(CSequenceInstance* i) {
  if (!i) return;
  SequenceInstance_ReleaseDriven(i);
  ReleaseSlot(instances_, instanceCount, i);
}

CSequence* CSequenceManager::GetSequenceFromID(int32_t id) const {
  return id >= 0 && id < sequenceCapacity() ? sequences_[static_cast<size_t>(id)] : nullptr;
}

CSequenceInstance* CSequenceManager::GetInstanceFromID(int32_t id) const {
  return id >= 0 && id < instanceCapacity() ? instances_[static_cast<size_t>(id)] : nullptr;
}

CSequence* CSequenceManager::FindSequenceByName(const char* name) const {
  if (!name) return nullptr;
  for (CSequence* s : sequences_)
    if (s && s->name && *s->name == name) return s;
  return nullptr;
}

bool CSequenceManager::IsSequence(const KKObjectBase* o) const {
  return o && std::find(sequences_.begin(), sequences_.end(), o) != sequences_.end();
}

void CSequenceManager::FreeAll() {
  for (CSequence* s : sequences_)
    if (s) ObjectContainer_Remove(s);
  for (CSequenceInstance* i : instances_)
    if (i) ObjectContainer_Remove(i);
  sequences_.clear();
  sequences_.shrink_to_fit();
  instances_.clear();
  instances_.shrink_to_fit();
  sequenceCount = instanceCount = 0;
}

void Sequence_FreeAll() {
  CSequenceManager::Get().FreeAll();
  AnimCurve_FreeAll();
  Sequence_ResetRoomLists();
}

bool Sequence_Exists(int32_t index) {
  return CSequenceManager::Get().GetSequenceFromID(index) != nullptr;
}

const char* Sequence_GetName(int32_t index) {
  const CSequence* s = CSequenceManager::Get().GetSequenceFromID(index);
  return s && s->name ? s->name->c_str() : nullptr;
}

int32_t Sequence_FindIndexByName(const char* name) {
  const CSequence* s = CSequenceManager::Get().FindSequenceByName(name);
  return s ? s->id : -1;
}
