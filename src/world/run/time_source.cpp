// The time-source tree: nodes, their configuration, the time flow and the tick.
#include "world/run/time_source.h"

#include <algorithm>
#include <cmath>

#include "core/code/script_interface.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "world/events/event_stages.h"
#include "world/variables/global_variables.h"

namespace {

// Shared by every node; each root sets it to its own id + 1, so the first
// source a script makes gets id 3. Ids are never reused.
int32_t g_nextId = 0;

int32_t TakeId(int32_t rootId) {
  if (rootId >= 0) {
    g_nextId = rootId + 1;
    return rootId;
  }
  return g_nextId++;
}

constexpr double kMinSecondsPeriod = 1e-6;
constexpr double kMinFramesPeriod = 1;
constexpr double kPeriodCeiling = 9.223372036854775e18;
constexpr int64_t kPeriodMax = 0x7FFFFFFFFFFFFC00;

int64_t PeriodTicks(double period, int32_t units) {
  double value = units == TS_UNITS_SECONDS ? std::max(period, kMinSecondsPeriod) * 1000000.0
                                           : std::max(period, kMinFramesPeriod);
  // NaN compares false both ways; it takes the smallest period.
  if (value != value) value = units == TS_UNITS_SECONDS ? kMinSecondsPeriod * 1000000.0 : kMinFramesPeriod;
  if (value > kPeriodCeiling) return kPeriodMax;
  return static_cast<int64_t>(value);
}

void SetStates(CTimeSource* node, int32_t state) {
  for (CConfigurableTimeSource* child : node->children) {
    child->state = state;
    SetStates(child, state);
  }
}

}  // namespace

// ---- CTimeSource ----

CTimeSource::CTimeSource(int32_t nodeType, int32_t rootId) : type(nodeType), id(TakeId(rootId)) {}

CTimeSource::~CTimeSource() {
  std::vector<CConfigurableTimeSource*> owned;
  owned.swap(children);
  for (CConfigurableTimeSource* child : owned) delete child;
}

void CTimeSource::DestroyChild(CTimeSource* child) {
  if (child == this) {
    std::vector<CConfigurableTimeSource*> owned;
    owned.swap(children);
    for (CConfigurableTimeSource* c : owned) delete c;
    return;
  }
  RemoveChild(child);
  delete child;
}

CTimeSource* CTimeSource::GetParent() {
  return this;
}

void CTimeSource::Advance(int64_t delta) {
  lastDelta += delta;
}

CTimeSource* CTimeSource::FindExecuting() {
  for (CConfigurableTimeSource* child : children)
    if (CTimeSource* found = child->FindExecuting()) return found;
  return nullptr;
}

void CTimeSource::MarkDestroyed(bool recursive) {
  if (!recursive) return;
  for (CConfigurableTimeSource* child : children) child->MarkDestroyed(true);
}

void CTimeSource::RemoveChild(CTimeSource* child) {
  auto it = std::find(children.begin(), children.end(), child);
  if (it != children.end()) children.erase(it);
}

bool CTimeSource::HasChild(const CTimeSource* child) const {
  return std::find(children.begin(), children.end(), child) != children.end();
}

void CTimeSource::Propagate() {
  for (CConfigurableTimeSource* child : children) child->Advance(lastDelta);
  lastDelta = 0;
}

// A callback may add, remove or delete nodes anywhere: the walk is over a
// copy, and every entry is checked against the live list before use.
void CTimeSource::Tick() {
  std::vector<CConfigurableTimeSource*> walk = children;
  for (CConfigurableTimeSource* child : walk) {
    if (!HasChild(child)) continue;
    if (child->destroyMark) {
      RemoveChild(child);
      delete child;
      continue;
    }
    if (child->state == TS_STATE_ACTIVE && child->Due()) child->Fire();
    if (!HasChild(child)) continue;
    child->Tick();
    if (child->destroyMark && HasChild(child)) {
      RemoveChild(child);
      delete child;
    }
  }
}

int32_t CTimeSource::CountDescendants() const {
  int32_t count = 0;
  for (const CConfigurableTimeSource* child : children) count += 1 + child->CountDescendants();
  return count;
}

CTimeSource* CTimeSource::FindById(int32_t wanted, bool skipMarked) {
  bool marked = !IsRoot() && static_cast<CConfigurableTimeSource*>(this)->destroyMark;
  if (id == wanted && !(marked && skipMarked)) return this;
  for (CConfigurableTimeSource* child : children)
    if (CTimeSource* found = child->FindById(wanted, skipMarked)) return found;
  return nullptr;
}

void CTimeSource::SetDescendantStates(int32_t state) {
  SetStates(this, state);
}

void CStatefulTimeSource::Start() {
  state = TS_STATE_ACTIVE;
  SetDescendantStates(TS_STATE_ACTIVE);
}

// ---- CConfigurableTimeSource ----

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parentNode, int32_t nodeType)
    : CStatefulTimeSource(nodeType, -1), parent(parentNode) {
  state = TS_STATE_INITIAL;
}

CConfigurableTimeSource::~CConfigurableTimeSource() {
  ReleaseCallback();
  ReleaseArguments();
}

void CConfigurableTimeSource::DestroyChild(CTimeSource* child) {
  RemoveChild(child);
  delete child;
}

void CConfigurableTimeSource::Advance(int64_t delta) {
  lastDelta = delta;
  if (state == TS_STATE_ACTIVE)
    elapsed += units == TS_UNITS_SECONDS ? delta : (units == TS_UNITS_FRAMES ? 1 : 0);
  for (CConfigurableTimeSource* child : children) child->Advance(delta);
}

CTimeSource* CConfigurableTimeSource::FindExecuting() {
  if (executing) return this;
  return CTimeSource::FindExecuting();
}

void CConfigurableTimeSource::MarkDestroyed(bool recursive) {
  destroyMark = true;
  CTimeSource::MarkDestroyed(recursive);
}

void CConfigurableTimeSource::Start() {
  if (repetitionsRemaining == 0) {
    repetitionsRemaining = repetitions;
    elapsed = 0;
  }
  CStatefulTimeSource::Start();
}

// Expiry "nearest" fires early when the remaining time r is within this
// tick's delta d and nearer than the next tick would be (r < d - r).
bool CConfigurableTimeSource::Due() const {
  if (elapsed >= period) return true;
  if (expiryType != TS_EXPIRY_NEAREST || units != TS_UNITS_SECONDS) return false;
  int64_t remaining = period - elapsed;
  return remaining <= lastDelta && remaining < lastDelta - remaining;
}

bool CConfigurableTimeSource::CountRepetition() {
  ++repetitionsCompleted;
  if (repetitionsRemaining > 0) --repetitionsRemaining;
  if (repetitionsRemaining == 0) {
    elapsed = period;
    return true;
  }
  // Overshoot carries into the next period; an early fire starts it below 0.
  elapsed = elapsed < period ? elapsed - period : elapsed % period;
  return false;
}

void CConfigurableTimeSource::RunCallback() {
  struct ExecutingGuard {
    bool& flag;
    ~ExecutingGuard() { flag = false; }
  } guard{executing};
  executing = true;
  CInstance* global = AsInstance(Object_GlobalObject());
  RValue result;
  // As for an event, a script error leaving the callback goes to the
  // last-chance handler and the tick goes on with the other sources.
  try {
    Method_Call(global, global, result, argumentCount, callback, argumentPointers.data());
  } catch (const KKTQLException& error) {
    Dispatch_HandleUnhandled(error);
  }
}

void CConfigurableTimeSource::Fire() {
  if (CountRepetition()) state = TS_STATE_STOPPED;
  RunCallback();
}

void CSelfDestructingTimeSource::Fire() {
  if (CountRepetition()) destroyMark = true;
  RunCallback();
}

void CConfigurableTimeSource::ReleaseCallback() {
  if (callbackKeeper) ObjectContainer_Remove(callbackKeeper);
  callbackKeeper = nullptr;
  callback = RValue();
}

void CConfigurableTimeSource::ReleaseArguments() {
  argumentPointers.clear();
  argumentCount = 0;
  if (argumentCopy.Kind() == VALUE_ARRAY && argumentCopy.array)
    ObjectContainer_Remove(argumentCopy.array->thing);
  argumentCopy = RValue();
}

bool CConfigurableTimeSource::Configure(const TimeSourceConfig& c) {
  if (c.units != TS_UNITS_SECONDS && c.units != TS_UNITS_FRAMES) {
    Error_Report("Illegal time source unit type: %d", c.units);
    DebugConsole->Output("Error: Time source units were invalid and so the period could not be validated.\n");
    Error_Report("Illegal time source unit type: %d", c.units);
  } else if (c.units == TS_UNITS_SECONDS && c.period < kMinSecondsPeriod) {
    DebugConsole->Output(
        "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
  } else if (c.units == TS_UNITS_FRAMES && c.period < kMinFramesPeriod) {
    DebugConsole->Output(
        "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
  } else if (c.units == TS_UNITS_FRAMES && c.period != std::trunc(c.period)) {
    DebugConsole->Output(
        "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
  }
  if (!Value_IsCallable(c.callback)) {
    Error_Report("Time source callback must be a method or function");
    return false;
  }
  if (c.callbackArgs) {
    const RValue* a = c.callbackArgs;
    if (a->Kind() != VALUE_ARRAY || (a->array && a->array->length > 0 && !a->array->items)) {
      Error_Report("Time source callback arguments must be an array");
      return false;
    }
  }
  if (c.repetitions == 0 || c.repetitions < -1) {
    Error_Report("Illegal time source repetition value: %lld", static_cast<long long>(c.repetitions));
    return false;
  }
  if (c.expiryType != TS_EXPIRY_NEAREST && c.expiryType != TS_EXPIRY_AFTER) {
    Error_Report("Illegal time source expiry type: %d", c.expiryType);
    return false;
  }
  period = PeriodTicks(c.period, c.units);
  units = c.units;
  repetitions = c.repetitions;
  expiryType = c.expiryType;

  ReleaseCallback();
  if (c.callback->Kind() == VALUE_OBJECT) {
    callbackKeeper = new TSCallback_GCProxy(c.callback->obj);
    ObjectContainer_Add(callbackKeeper);
  }
  callback = *c.callback;

  ReleaseArguments();
  if (c.callbackArgs && c.callbackArgs->array) {
    RValueArray* copy = Array_Clone(c.callbackArgs->array, nullptr, 0, 0x7FFFFFFF);
    argumentCopy.array = copy;
    argumentCopy.flags = 0;
    argumentCopy.kind = VALUE_ARRAY;
    ObjectContainer_Add(copy->thing);
    argumentCount = copy->length;
    for (int32_t i = 0; i < copy->length; ++i) argumentPointers.push_back(&copy->items[i]);
  }

  state = TS_STATE_INITIAL;
  SetDescendantStates(TS_STATE_INITIAL);
  elapsed = 0;
  repetitionsRemaining = repetitions;
  repetitionsCompleted = 0;
  return true;
}

// ---- TSCallback_GCProxy ----

// Not a pooled kind: the collector leaves its deletion to Free.
TSCallback_GCProxy::TSCallback_GCProxy(KKObjectBase* held) : KKObjectBase(0, VALUE_UNSET), method(held) {
  objectKind = OBJECT_KIND_CONTAINER;
  GC_RegisterObject(this);
  GC_WriteBarrier(this, held);
}

bool TSCallback_GCProxy::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!KKObjectBase::Mark(bitmap, bitCount)) return false;
  if (method) GC_MarkGrey(method, false);
  return true;
}

bool TSCallback_GCProxy::MarkChildren(uint32_t* bitmap, int32_t bitCount) {
  KKObjectBase::MarkChildren(bitmap, bitCount);
  if (method) method->MarkThisOnly(bitmap, bitCount);
  return true;
}

void TSCallback_GCProxy::Free() {
  KKObjectBase::Free();
  method = nullptr;
  delete this;
}

void TSCallback_GCProxy::FreeDeferred(GCDeferredList* list) {
  KKObjectBase::FreeDeferred(list);
  method = nullptr;
  delete this;
}

// ---- The roots and the time flow ----

namespace {

// Built before the entry function, in id order, and never destroyed: the
// sources they hold hand their values back only while the runtime exists.
struct Roots {
  CTimeSource* global = new CTimeSource(TS_TYPE_ROOT, kTimeSourceGlobalRoot);
  CStatefulTimeSource* game = new CStatefulTimeSource(TS_TYPE_STATEFUL_ROOT, kTimeSourceGameRoot);
  CTimeSource* call = new CTimeSource(TS_TYPE_ROOT, kTimeSourceCallRoot);
};

[[gnu::init_priority(200)]] Roots g_roots;

Roots& TheRoots() {
  return g_roots;
}

}  // namespace

CTimeSource* TimeSource_GlobalRoot() {
  return TheRoots().global;
}

CStatefulTimeSource* TimeSource_GameRoot() {
  return TheRoots().game;
}

CTimeSource* TimeSource_CallRoot() {
  return TheRoots().call;
}

CTimeSource* TimeSource_Find(int32_t id) {
  if (CTimeSource* found = TimeSource_GlobalRoot()->FindById(id, true)) return found;
  return TimeSource_GameRoot()->FindById(id, true);
}

int32_t TimeSource_Count() {
  return TimeSource_GlobalRoot()->CountDescendants() + TimeSource_GameRoot()->CountDescendants() +
         TimeSource_CallRoot()->CountDescendants();
}

void TimeSource_FrameStart(int64_t delta) {
  TimeSource_GlobalRoot()->Advance(delta);
  TimeSource_CallRoot()->Advance(delta);
}

void TimeSource_Tick(int64_t deltaTime) {
  TimeSource_GlobalRoot()->Propagate();
  TimeSource_CallRoot()->Propagate();
  TimeSource_GameRoot()->Advance(deltaTime);
  TimeSource_GameRoot()->Propagate();
  TimeSource_GlobalRoot()->Tick();
  TimeSource_CallRoot()->Tick();
  TimeSource_GameRoot()->Tick();
}

void TimeSource_Clear() {
  for (CTimeSource* root :
       {TimeSource_GlobalRoot(), static_cast<CTimeSource*>(TimeSource_GameRoot()), TimeSource_CallRoot()}) {
    root->DestroyChild(root);
    root->lastDelta = 0;
  }
}
