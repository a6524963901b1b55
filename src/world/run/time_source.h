#pragma once
// Time sources: callbacks run after a period in seconds or frames, once, n
// times or for ever, kept in a tree whose three roots are advanced every
// frame. Pausing, starting or destroying a node acts on its subtree.
//
// Invariant: a node whose callback is running (or an ancestor of one) is
// never deleted under it; destruction then only sets the destroy mark, and
// the tick that ran the callback deletes the node afterwards.
#include <cstdint>
#include <vector>

#include "core/objects/object_base.h"
#include "core/values/value.h"

class CConfigurableTimeSource;

enum TimeSourceType : int32_t {
  TS_TYPE_ROOT = 0,
  TS_TYPE_STATEFUL_ROOT = 1,
  TS_TYPE_CONFIGURABLE = 2,
  TS_TYPE_SELF_DESTRUCTING = 3,
};
enum TimeSourceState : int32_t {
  TS_STATE_INITIAL = 0,
  TS_STATE_ACTIVE = 1,
  TS_STATE_PAUSED = 2,
  TS_STATE_STOPPED = 3,
};
enum TimeSourceUnits : int32_t { TS_UNITS_SECONDS = 0, TS_UNITS_FRAMES = 1 };
enum TimeSourceExpiry : int32_t { TS_EXPIRY_NEAREST = 0, TS_EXPIRY_AFTER = 1 };

constexpr int32_t kTimeSourceGlobalRoot = 0;
constexpr int32_t kTimeSourceGameRoot = 1;
constexpr int32_t kTimeSourceCallRoot = 2;

// A root without state; a root is its own parent.
class CTimeSource {
 public:
  CTimeSource(int32_t type, int32_t id);
  virtual ~CTimeSource();
  CTimeSource(const CTimeSource&) = delete;
  CTimeSource& operator=(const CTimeSource&) = delete;

  // With the node itself: deletes all its children; else removes and
  // deletes that one child.
  virtual void DestroyChild(CTimeSource* child);
  virtual CTimeSource* GetParent();
  // A root only accumulates the time until the next propagation.
  virtual void Advance(int64_t delta);
  // The first node of the subtree (this one first) whose callback runs.
  virtual CTimeSource* FindExecuting();
  virtual void MarkDestroyed(bool recursive);

  bool IsRoot() const { return type < TS_TYPE_CONFIGURABLE; }
  void RemoveChild(CTimeSource* child);
  // Hands the accumulated time to each child and clears it.
  void Propagate();
  // Fires what is due among the children, depth first, parents before
  // their children; deletes what is marked.
  void Tick();
  void AddChild(CConfigurableTimeSource* child) { children.push_back(child); }
  bool HasChild(const CTimeSource* child) const;
  // Nodes below this one.
  int32_t CountDescendants() const;
  // The node of that id in this subtree (this one included); marked nodes
  // count unless skipMarked.
  CTimeSource* FindById(int32_t id, bool skipMarked);
  // Sets every descendant's state.
  void SetDescendantStates(int32_t state);

  int64_t lastDelta = 0;
  std::vector<CConfigurableTimeSource*> children;
  int32_t type;
  int32_t id;
};

class CStatefulTimeSource : public CTimeSource {
 public:
  CStatefulTimeSource(int32_t type, int32_t id) : CTimeSource(type, id) {}
  virtual void Start();

  int32_t state = TS_STATE_ACTIVE;
};

// What Configure is given; callbackArgs null when no array was passed.
struct TimeSourceConfig {
  double period = 0;
  int32_t units = TS_UNITS_SECONDS;
  const RValue* callback = nullptr;
  const RValue* callbackArgs = nullptr;
  int64_t repetitions = 1;
  int32_t expiryType = TS_EXPIRY_AFTER;
};

class TSCallback_GCProxy;

class CConfigurableTimeSource : public CStatefulTimeSource {
 public:
  CConfigurableTimeSource(CTimeSource* parent, int32_t type);
  ~CConfigurableTimeSource() override;

  void DestroyChild(CTimeSource* child) override;
  CTimeSource* GetParent() override { return parent; }
  void Advance(int64_t delta) override;
  CTimeSource* FindExecuting() override;
  void MarkDestroyed(bool recursive) override;
  void Start() override;
  virtual void Fire();

  // False when a script error about the arguments was raised and
  // suppressed; the source is then left as it was configured before.
  bool Configure(const TimeSourceConfig& config);
  // Whether this tick should fire it (due, or nearer now than next tick).
  bool Due() const;

  int64_t elapsed = 0;
  int64_t period = 0;
  bool destroyMark = false;
  CTimeSource* parent;
  TSCallback_GCProxy* callbackKeeper = nullptr;
  RValue callback;
  RValue argumentCopy;
  std::vector<RValue*> argumentPointers;
  int32_t argumentCount = 0;
  int32_t units = TS_UNITS_SECONDS;
  int64_t repetitions = 1;
  int64_t repetitionsRemaining = 1;
  int64_t repetitionsCompleted = 0;
  int32_t expiryType = TS_EXPIRY_AFTER;
  bool executing = false;

 protected:
  // Counts a repetition and moves elapsed on; true when it was the last.
  bool CountRepetition();
  void RunCallback();

 private:
  void ReleaseCallback();
  void ReleaseArguments();
};

// call_later's sources: the last repetition deletes the source at the end
// of the tick instead of stopping it.
class CSelfDestructingTimeSource : public CConfigurableTimeSource {
 public:
  explicit CSelfDestructingTimeSource(CTimeSource* parent)
      : CConfigurableTimeSource(parent, TS_TYPE_SELF_DESTRUCTING) {}
  void Fire() override;
};

// Keeps a method-value callback alive while a source holds it.
class TSCallback_GCProxy : public KKObjectBase {
 public:
  explicit TSCallback_GCProxy(KKObjectBase* method);
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  bool MarkChildren(uint32_t* bitmap, int32_t bitCount) override;
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;

  KKObjectBase* method;
};

CTimeSource* TimeSource_GlobalRoot();
CStatefulTimeSource* TimeSource_GameRoot();
CTimeSource* TimeSource_CallRoot();

// The source of that id below the global root, then the game root (the
// call root's sources are not reachable); marked sources count as missing.
CTimeSource* TimeSource_Find(int32_t id);
// Sources below the three roots.
int32_t TimeSource_Count();

// The frame start: real time since the previous frame to the global and
// call roots.
void TimeSource_FrameStart(int64_t delta);
// The time-source stage: propagate global, call, then the game root with
// delta_time; tick global, call, game.
void TimeSource_Tick(int64_t deltaTime);
// Deletes every source below the roots (shutdown).
void TimeSource_Clear();

// The time-source builtins ("Time..").
void TimeSource_RegisterBuiltins();
