#pragma once
// The sequence object model: sequences, their tracks, keyframe stores,
// keyframes and keys, the tags of tracks, and the sequence and instance
// tables.
//
// A sequence is a tree of tracks; a track with keys owns one keyframe store
// of its key class; a store holds keyframes sorted by key, at most one at a
// key; a keyframe maps channel numbers to key objects. Every object here is
// collected and change-stamped (sequence_base.h). A store and a keyframe
// remember their key class: script views can put a keyframe or key of
// another class into a store or channel map, and the typed accessors below
// read such an entry as none.
//
// Tracks register under their trackId (taken from a counter that is never
// reset) and leave the map when collected; a link tag names another track by
// id, and the walk along links stops before it meets a track twice.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sequence/anim_curve.h"
#include "sequence/sequence_base.h"

constexpr int32_t OBJECT_KIND_SEQUENCE = 8;
constexpr int32_t OBJECT_KIND_SEQUENCE_INSTANCE = 9;
constexpr int32_t OBJECT_KIND_SEQUENCE_TRACK = 10;
constexpr int32_t OBJECT_KIND_KEYFRAME_STORE = 14;
constexpr int32_t OBJECT_KIND_KEYFRAME = 15;
constexpr int32_t OBJECT_KIND_TRACK_KEY = 16;

// Track kinds; the key classes are numbered by the kind that holds them, the
// two event key classes by 15 and 16.
enum SequenceTrackType : int32_t {
  TRACK_GRAPHIC = 1,
  TRACK_AUDIO = 2,
  TRACK_REAL = 3,
  TRACK_COLOUR = 4,
  TRACK_BOOL = 5,
  TRACK_STRING = 6,
  TRACK_SEQUENCE = 7,
  TRACK_CLIPMASK = 8,
  TRACK_CLIPMASK_MASK = 9,
  TRACK_CLIPMASK_SUBJECT = 10,
  TRACK_GROUP = 11,
  TRACK_SPRITE_FRAMES = 13,
  TRACK_INSTANCE = 14,
  KEY_MESSAGE_EVENT = 15,
  KEY_MOMENT = 16,
  TRACK_TEXT = 17,
  TRACK_PARTICLE = 18,
};

// The kind's model name ("GraphicTrack", ...), or null for a number that
// names no track kind.
const char* SequenceTrack_ModelName(int32_t type);
// Whether a track of the kind holds keys.
bool SequenceTrack_HasKeys(int32_t type);

// ---- Keys ----

class CTrackKeyBase : public CSequenceBaseClass {
 public:
  explicit CTrackKeyBase(int32_t keyClass);
  // The view of the key's class.
  void InitProperties();
  int32_t keyClass;
  int32_t channel = -1;
};

struct CGraphicTrackKey : CTrackKeyBase {
  CGraphicTrackKey() : CTrackKeyBase(TRACK_GRAPHIC) {}
  int32_t spriteIndex = -1;
};
struct CInstanceTrackKey : CTrackKeyBase {
  CInstanceTrackKey() : CTrackKeyBase(TRACK_INSTANCE) {}
  int32_t objectIndex = -1;
};
struct CParticleTrackKey : CTrackKeyBase {
  CParticleTrackKey() : CTrackKeyBase(TRACK_PARTICLE) {}
  int32_t particleSystemIndex = -1;
};
struct CSequenceTrackKey : CTrackKeyBase {
  CSequenceTrackKey() : CTrackKeyBase(TRACK_SEQUENCE) {}
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  int32_t sequence = -1;
};
struct CSpriteFramesTrackKey : CTrackKeyBase {
  CSpriteFramesTrackKey() : CTrackKeyBase(TRACK_SPRITE_FRAMES) {}
  int32_t imageIndex = 0;
};
struct CBoolTrackKey : CTrackKeyBase {
  CBoolTrackKey() : CTrackKeyBase(TRACK_BOOL) {}
  bool value = false;
};
struct CStringTrackKey : CTrackKeyBase {
  CStringTrackKey() : CTrackKeyBase(TRACK_STRING) {}
  std::optional<std::string> value;
};
struct CAudioTrackKey : CTrackKeyBase {
  CAudioTrackKey() : CTrackKeyBase(TRACK_AUDIO) {}
  int32_t soundIndex = -1, emitterIndex = -1, playbackMode = 0;
};
struct CMessageEventKey : CTrackKeyBase {
  CMessageEventKey() : CTrackKeyBase(KEY_MESSAGE_EVENT) {}
  std::vector<std::optional<std::string>> events;
};
// Also carries the member "event" (-1 until the preparation binds a method).
struct CMomentEventKey : CTrackKeyBase {
  CMomentEventKey();
  std::optional<std::string> scriptName;
};
// A colour or real key: its curve is a slot of the curve table (-1 none),
// its embedded curve a curve outside the table.
struct CCurveKey : CTrackKeyBase {
  explicit CCurveKey(int32_t keyClass) : CTrackKeyBase(keyClass) {}
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  void SetEmbeddedCurve(CAnimCurve* c);
  int32_t hasEmbeddedCurve = 0;
  int32_t curve = -1;
  CAnimCurve* embeddedCurve = nullptr;
};
struct CColorTrackKey : CCurveKey {
  CColorTrackKey() : CCurveKey(TRACK_COLOUR) {}
  int32_t colour = -1;
};
struct CRealTrackKey : CCurveKey {
  CRealTrackKey() : CCurveKey(TRACK_REAL) {}
  float value = 0;
};
struct CTextTrackKey : CTrackKeyBase {
  CTextTrackKey() : CTrackKeyBase(TRACK_TEXT) {}
  std::optional<std::string> text;
  bool wrap = false;
  int32_t alignment = 0;  // horizontal in the low byte, vertical above it
  int32_t fontIndex = -1;
};

// A new key of the class (a track kind with keys, or 15, 16); null for
// another number.
CTrackKeyBase* TrackKey_Create(int32_t keyClass);

// ---- Keyframes and stores ----

using KeyChannelMap = std::map<int32_t, KKObjectBase*>;

class Keyframe : public CSequenceBaseClass {
 public:
  explicit Keyframe(int32_t keyClass);
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  // Keys, and for real keyframes the table curves their keys name too.
  void UpdateDirtyState() override;

  // The key of channel, or of the first channel in use; none when the entry
  // is not a key of this keyframe's class.
  CTrackKeyBase* GetKey(int32_t channel) const;
  CTrackKeyBase* GetFirstChannelKey() const;

  int32_t keyClass;
  float key = 0, length = 0;
  bool stretch = false, disabled = false;
  KeyChannelMap channels;
};

// The key as K, or null when it is none or of another class.
template <class K>
K* TrackKey_As(KKObjectBase* key, int32_t keyClass) {
  if (!key || key->objectKind != OBJECT_KIND_TRACK_KEY) return nullptr;
  auto* k = static_cast<CTrackKeyBase*>(key);
  return k->keyClass == keyClass ? static_cast<K*>(k) : nullptr;
}

// What evaluation and the track events ask of a keyframe store.
class IKeyframeStore : public CSequenceBaseClass {
 public:
  virtual int32_t GetKeyframeCount() const = 0;
  virtual bool GetKeyframeIndexRanges(int32_t loopMode, float rate, float sequenceLength, float from,
                                      float to, float direction, int32_t starts[2], int32_t ends[2],
                                      bool includeEnd, bool wrapped) const = 0;
};

class CKeyFrameStore final : public IKeyframeStore {
 public:
  explicit CKeyFrameStore(int32_t keyClass);
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  void UpdateDirtyState() override;

  // Inserts a keyframe in key order; false (nothing changed, the map stays
  // the caller's) when one already starts at key (-0.0 equals 0.0).
  bool AddKeyframe(float key, float length, bool stretch, bool disabled, KeyChannelMap& channels);
  int32_t GetKeyframeCount() const override { return static_cast<int32_t>(keyframes.size()); }
  // Keyframe i; none outside the store or for a keyframe of another class.
  Keyframe* At(int32_t i) const;

  // Searches over the sorted keyframes (no allocation).
  int32_t GetKeyframeIndexAt(float head, float sequenceLength) const;
  float GetKeyframeSpan(int32_t index, float end) const;
  bool GetKeyframeIndexRange(float a, float b, int32_t* start, int32_t* end, float direction, bool includeEnd,
                             float sequenceLength) const;
  bool GetKeyframeIndexRanges(int32_t loopMode, float rate, float sequenceLength, float from, float to,
                              float direction, int32_t starts[2], int32_t ends[2], bool includeEnd,
                              bool wrapped) const override;

  int32_t keyClass;
  std::vector<KKObjectBase*> keyframes;
  int32_t capacity = 0;  // grows 1, 2, 4, ... as keyframes are added
};

// ---- Tags ----

struct TrackTag {
  explicit TrackTag(int32_t k) : kind(k) {}
  virtual ~TrackTag() = default;
  int32_t kind;
};
constexpr int32_t TAG_LINK = 0, TAG_INVISIBLE = 1, TAG_DISABLE = 2;
class CSequenceBaseTrack;
class TrackEvalNode;
struct TagLink : TrackTag {
  explicit TagLink(int32_t id) : TrackTag(TAG_LINK), linkedTrackId(id) {}
  ~TagLink() override { cachedTarget = nullptr; }
  int32_t linkedTrackId;
  CSequenceBaseTrack* cachedTarget = nullptr;
};
struct TagInvisible : TrackTag {
  TagInvisible() : TrackTag(TAG_INVISIBLE) {}
};
struct TagDisable : TrackTag {
  TagDisable() : TrackTag(TAG_DISABLE) {}
};

// ---- Tracks ----

class CSequenceBaseTrack : public CSequenceBaseClass {
 public:
  explicit CSequenceBaseTrack(int32_t type);
  ~CSequenceBaseTrack() override;
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  void Free() override;
  void ClearWeakRefs() override;

  // "SequenceTrack", or the clip-mask, real and colour views.
  void InitProperties();
  CKeyFrameStore* GetKeyframeStore() const { return keyframeStore; }
  // Where the kind's store is kept; none for kinds without keys.
  CKeyFrameStore** GetKeyframeStoreRef() { return SequenceTrack_HasKeys(type) ? &keyframeStore : nullptr; }
  void SubTypeFromName();
  bool IsEnabled() const { return !tags.count(TAG_DISABLE); }
  bool IsVisible() const { return !tags.count(TAG_INVISIBLE); }
  // A later tag of the same kind replaces the earlier.
  void SetTag(std::unique_ptr<TrackTag> tag);
  void AddOwnedCurve(CAnimCurve* curve);
  // Applies the track's parameter children to the node.
  void EvaluateParameters(float head, float sequenceLength, TrackEvalNode* node, uint32_t allowedLocks);
  // At the front of the child list, parent set.
  void PushChildFront(CSequenceBaseTrack* child);

  int32_t trackId;
  int32_t type;
  std::optional<std::string> name;
  int32_t subType = 0;
  int32_t traits = 0;
  bool applyOnce = false;
  std::vector<CAnimCurve*> ownedCurves;
  CSequenceBaseTrack* parent = nullptr;
  CSequenceBaseTrack *firstChild = nullptr, *lastChild = nullptr;
  std::map<int32_t, std::unique_ptr<TrackTag>> tags;
  CSequenceBaseTrack *next = nullptr, *prev = nullptr;
  CKeyFrameStore* keyframeStore = nullptr;  // kinds without keys: none

 private:
  void LeaveTables();
  bool leftTables_ = false;
};

// One point of a parameter track's cache row.
struct SequenceCacheEntry {
  float position, value;
};

// Real and colour tracks. A value is never read from the keyframes: each
// channel has a cache row of (position, value) points built from them
// (constant keys give hold points, curve keys their curve's samples
// stretched over the keyframe), looked up by binary search and held or
// interpolated. Rows are rebuilt when the store's change stamp moved.
class CSequenceParameterTrack : public CSequenceBaseTrack {
 public:
  using CSequenceBaseTrack::CSequenceBaseTrack;

  // Real track: a float into out; colour track: the packed colour (alpha
  // in bits 24-31, blue 16-23, green 8-15, red 0-7; channel ignored). False
  // (out unchanged) for a disabled track or one without keyframes.
  bool GetValue(int32_t channel, float head, float sequenceLength, void* out);
  bool SampleChannel(int32_t channel, float head, float sequenceLength, float* out);
  void BuildCacheRow(int32_t channel, float sequenceLength);
  // A new {0, 0} point at the end of the row (which must exist); valid until
  // the row grows again.
  SequenceCacheEntry* AddCacheEntry(int32_t row);
  // The integral of the cached channel from `from` to `to` (the row as it
  // is, not rebuilt); never negative.
  bool IntegrateChannel(int32_t channel, float from, float to, float* out) const;
  bool IsStoreDirty(int32_t since);
  int32_t GetStoreStamp() const;
  bool IsColour() const { return type == TRACK_COLOUR; }

  int32_t interpolation = 0;  // 0 hold, else linear
  int32_t cacheRowCount = 0;
  std::vector<int32_t> cacheRowLengths;  // -1: never built
  std::vector<std::vector<SequenceCacheEntry>> cacheRows;
};

// One class per track kind. The kinds differ in their data (type, store,
// view), not in their operations, so the classes add nothing but the kind.
template <int32_t Kind, class Base = CSequenceBaseTrack>
class CSequenceTrackOfKind : public Base {
 public:
  CSequenceTrackOfKind() : Base(Kind) {}
};
using CSequenceGraphicTrack = CSequenceTrackOfKind<TRACK_GRAPHIC>;
using CSequenceAudioTrack = CSequenceTrackOfKind<TRACK_AUDIO>;
using CSequenceRealTrack = CSequenceTrackOfKind<TRACK_REAL, CSequenceParameterTrack>;
using CSequenceColorTrack = CSequenceTrackOfKind<TRACK_COLOUR, CSequenceParameterTrack>;
using CSequenceBoolTrack = CSequenceTrackOfKind<TRACK_BOOL>;
using CSequenceStringTrack = CSequenceTrackOfKind<TRACK_STRING>;
using CSequenceSequenceTrack = CSequenceTrackOfKind<TRACK_SEQUENCE>;
using CSequenceClipMaskTrack = CSequenceTrackOfKind<TRACK_CLIPMASK>;
using CSequenceClipMask_MaskTrack = CSequenceTrackOfKind<TRACK_CLIPMASK_MASK>;
using CSequenceClipMask_SubjectTrack = CSequenceTrackOfKind<TRACK_CLIPMASK_SUBJECT>;
using CSequenceGroupTrack = CSequenceTrackOfKind<TRACK_GROUP>;
using CSequenceSpriteFramesTrack = CSequenceTrackOfKind<TRACK_SPRITE_FRAMES>;
using CSequenceInstanceTrack = CSequenceTrackOfKind<TRACK_INSTANCE>;
using CSequenceTextTrack = CSequenceTrackOfKind<TRACK_TEXT>;
using CSequenceParticleTrack = CSequenceTrackOfKind<TRACK_PARTICLE>;

// A new track of the kind with its empty store; null for a number that names
// no track kind.
CSequenceBaseTrack* SequenceTrack_Create(int32_t type);
// The track the link tag names (cached once found), or none.
CSequenceBaseTrack* SequenceTrack_FollowLink(CSequenceBaseTrack* track);
// The store of the last new track met following links; a link back to a
// track already met ends the walk.
CKeyFrameStore* SequenceTrack_GetKeyframeStore(CSequenceBaseTrack* track);
// The store a track's keys are read from and written to: the linked store
// when a link leads somewhere, else the track's own.
CKeyFrameStore* SequenceTrack_EffectiveStore(CSequenceBaseTrack* track);

int32_t& SequenceTrackIdCounter();
// trackId -> live track.
CSequenceBaseTrack* SequenceTrackMap_Find(int32_t trackId);

// ---- Sequences and instances ----

extern const char* const kSequenceEventMembers[8];

class CSequence : public CSequenceBaseClass {
 public:
  CSequence();
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  // At the front of the top-level list.
  void PushTrackFront(CSequenceBaseTrack* track);

  int32_t id = 0;
  std::optional<std::string> name;
  int32_t loopmode = 0;
  float playbackSpeed = 30.0f;
  int32_t playbackSpeedType = 0;
  float length = 0;
  float xorigin = 0, yorigin = 0;
  float volume = 1.0f;
  bool fromDataFile = false;
  CKeyFrameStore* messageEventKeyframes;
  CKeyFrameStore* momentKeyframes;
  CSequenceBaseTrack *tracks = nullptr, *lastTrack = nullptr;
  int32_t eventScriptCount = 0;
  std::map<int32_t, int32_t> eventScripts;  // event index -> function id
};

// The path from a root to an object, as the walkers push it.
using SequenceTrackPath = std::vector<KKObjectBase*>;

// A sound an audio key plays, the head direction it was started with, and
// the emitter it plays through (-1: none).
struct SequenceAudioEntry {
  int32_t sound = -1, direction = 1, emitter = -1;
};
struct CInstanceTrackKey;
// The game instance an instance key drives: an object put in the key's
// place (-1 none), the instance (-1 none), and whether the sequence made it.
struct SequenceInstanceEntry {
  CInstanceTrackKey* key = nullptr;
  int32_t objectOverride = -1, instanceId = -1;
  bool owned = false;
};

// The sounds and the game instances of a sequence instance, by the path to
// their key.
using SequenceAudioMap = std::map<SequenceTrackPath, SequenceAudioEntry>;
using SequenceInstanceMap = std::map<SequenceTrackPath, SequenceInstanceEntry>;

class TrackEvalNode;

class CSequenceInstance : public CSequenceBaseClass {
 public:
  CSequenceInstance();
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;

  // Nothing when the state already matches. Pausing pauses the sounds and
  // lets go of the instances the tracks drive; playing resumes the sounds.
  void Pause();
  void Play();
  // Walks the track list (the sequence already on the path stack). Filter
  // -1 creates the instances of instance keys (at depth 0 for layer -1,
  // else on that layer); filter -3, or an object index, records override
  // (an instance id above 9999, else an object) for every key, or the keys
  // of that object.
  void CreateTrackInstances(CSequenceBaseTrack* tracks, int32_t filter, int32_t override, int32_t layerId);
  // One emitter per audio key path.
  void CreateAudioEmitters(CSequenceBaseTrack* tracks);
  // Links the mapped instances to this instance, or lets them go.
  void AttachTrackInstances(bool attach);
  // Unlinks every mapped instance and destroys those the sequence made.
  void ReleaseTrackInstances();
  // Stops the sounds and frees the emitters still mapped.
  void FreeAudio();
  // Collected: what is still mapped goes with it.
  void Free() override;

  int32_t id = -1;
  TrackEvalNode* activeTracks = nullptr;  // the first root node
  int32_t sequenceIndex = -1;
  float headPosition = 0, lastHeadPosition = 0, headDirection = 1.0f;
  float speedScale = 1.0f, volume = 1.0f;
  bool paused = false, finished = false, started = false, wrapped = false;
  int32_t elementID = -1;
  SequenceAudioMap audioMap;
  SequenceInstanceMap instanceMap;
  std::map<int32_t, int32_t> particleSystems;
  std::map<int32_t, KKObjectBase*> particleKeys;
};

// The walkers' path stack; a guard pops what it pushed, also when an error
// unwinds through it.
std::vector<KKObjectBase*>& SequenceObjectStack();
void SequenceObjectStack_Push(KKObjectBase* o);
void SequenceObjectStack_Pop();
// The path as it stands, copied (a key of an instance's maps).
SequenceTrackPath SequenceObjectStack_CopyPath();
class SequenceObjectStackGuard {
 public:
  explicit SequenceObjectStackGuard(KKObjectBase* o) { SequenceObjectStack_Push(o); }
  ~SequenceObjectStackGuard() { SequenceObjectStack_Pop(); }
  SequenceObjectStackGuard(const SequenceObjectStackGuard&) = delete;
  SequenceObjectStackGuard& operator=(const SequenceObjectStackGuard&) = delete;
};

struct CRoom;
struct CLayerSequenceElement;

// The one owner of every sequence and sequence instance: ids are slots,
// reused lowest first; a table entry is held by the keep-alive container.
// It also plays the room's sequence elements: once a frame UpdateAll
// advances each active element's instance and evaluates its tracks.
class CSequenceManager {
 public:
  static CSequenceManager& Get();

  CSequence* CreateSequence();
  CSequenceInstance* CreateInstance();
  void DestroySequence(CSequence* s);
  // Stops what the instance drives (sounds, emitters, particle systems),
  // then frees its slot.
  void DestroyInstance(CSequenceInstance* i);
  // Every element of the room's active list, in order.
  void UpdateAll(CRoom* room);
  // Places the listed sequences (indices naming no sequence skipped) on a new
  // layer "Sequence" at depth 0; the elements are not prepared here.
  void AddRoomSequences(CRoom* room, const std::vector<int32_t>& indices);
  // Advances (unless drawOnly) and evaluates the element's instance.
  void UpdateElement(CLayerSequenceElement* element, bool drawOnly);
  // The sequence's event member for the pair (create 0, destroy 1, clean up
  // 12, step 3 with 0 / 1 / 2), run with the instance as self.
  void PerformInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t number);
  // The same for every playing instance of the room; also (7, 75)
  // asynchronous system and (7, 76) broadcast message.
  void PerformEvent(CRoom* room, int32_t type, int32_t number);
  CSequence* GetSequenceFromID(int32_t id) const;
  CSequenceInstance* GetInstanceFromID(int32_t id) const;
  CSequence* FindSequenceByName(const char* name) const;
  bool IsSequence(const KKObjectBase* o) const;
  void FreeAll();

  int32_t sequenceCount = 0, instanceCount = 0;
  int32_t sequenceCapacity() const { return static_cast<int32_t>(sequences_.size()); }
  int32_t instanceCapacity() const { return static_cast<int32_t>(instances_.size()); }

 private:
  std::vector<CSequence*> sequences_;
  std::vector<CSequenceInstance*> instances_;
};

// Applies the loop mode to a head: play once clamps (finished at the end it
// moves to), loop wraps, ping-pong reflects and turns. finished is set
// false first; wrapped is only ever set.
void Sequence_HandleLoop(const CSequence* sequence, float* head, float* direction, bool* finished,
                         bool* wrapped);
// The objects the sequence's instance tracks create, nested sequences
// included, each once, in the order met.
std::vector<int32_t> Sequence_GetObjects(const CSequence* sequence);

// Game end: both tables and the curve table let go of everything.
void Sequence_FreeAll();
bool Sequence_Exists(int32_t index);
const char* Sequence_GetName(int32_t index);
int32_t Sequence_FindIndexByName(const char* name);
