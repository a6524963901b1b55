#include "sequence/anim_curve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/errors/console.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"

void AnimCurve_SetupChannelView(CAnimCurveChannel* channel);
void AnimCurve_SetupCurveView(CAnimCurve* curve);
void AnimCurve_SetupPointView(CCurvePoint* point);

namespace {

// The Catmull-Rom builder's scratch pairs, grown and never shrunk.
std::vector<CurveSample>& CatmullRomScratch() {
  static std::vector<CurveSample> scratch;
  return scratch;
}

template <class T>
void MarkEach(const std::vector<T*>& list) {
  for (T* o : list)
    if (o) GC_MarkGrey(o, false);
}

// Centripetal knot spacing between two pairs: the square root of their
// distance, with coincident pairs a tenth apart.
double KnotSpacing(const CurveSample& a, const CurveSample& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  double q = static_cast<double>(dx * dx + dy * dy);
  if (q == 0.0) q = 0.0001;
  return std::pow(std::sqrt(q), 0.5);
}

// (wa * a + wb * b) in double, rounded to single precision.
CurveSample Blend(double wa, const CurveSample& a, double wb, const CurveSample& b) {
  return {static_cast<float>(wa * a.x + wb * b.x), static_cast<float>(wa * a.y + wb * b.y)};
}

}  // namespace

// ---- Points ----

CCurvePoint::CCurvePoint() {
  objectKind = OBJECT_KIND_CURVE_POINT;
  AnimCurve_SetupPointView(this);
}

// ---- Channels ----

CAnimCurveChannel::CAnimCurveChannel() {
  objectKind = OBJECT_KIND_ANIMCURVE_CHANNEL;
  AnimCurve_SetupChannelView(this);
}

bool CAnimCurveChannel::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!CSequenceBaseClass::Mark(bitmap, bitCount)) return false;
  MarkEach(points);
  return true;
}

void CAnimCurveChannel::SetPoints(std::vector<CCurvePoint*> list) {
  points = std::move(list);
  for (CCurvePoint* p : points)
    if (p) GC_WriteBarrier(this, p);
}

void CAnimCurveChannel::UpdateDirtyState() {
  for (CCurvePoint* p : points) {
    if (p && p->IsDirty(changeStamp)) {
      RebuildSamples();
      return;
    }
  }
}

bool CAnimCurveChannel::NeedsRebuild() {
  if (samples.empty()) return true;
  const int32_t counter = SequenceChangeCounter();
  if (checkedStamp >= counter) return false;
  bool dirty = false;
  for (CCurvePoint* p : points) {
    if (p && p->IsDirty(changeStamp)) {
      dirty = true;
      break;
    }
  }
  checkedStamp = SequenceChangeCounter();
  return dirty;
}

// Whether a smooth or Bezier cache of perSegment samples a segment stays
// within the limit; false after a console line.
bool CAnimCurveChannel::SampleCountAllowed(int64_t perSegment) const {
  const int64_t segments = static_cast<int64_t>(points.size()) - 1;
  if (segments <= 0 || perSegment <= 0 || segments * perSegment + 1 <= kAnimCurveMaxSamples) return true;
  DebugConsole->Output("Animation curve channel asks for %lld samples, more than %lld: none are built\n",
                       static_cast<long long>(segments * perSegment + 1),
                       static_cast<long long>(kAnimCurveMaxSamples));
  return false;
}

void CAnimCurveChannel::RebuildSamples() {
  samples.clear();
  if (type == ANIMCURVE_SMOOTH) {
    BuildCatmullRom();
  } else if (type == ANIMCURVE_BEZIER) {
    BuildBezier();
  } else {
    for (CCurvePoint* p : points)
      if (p) samples.push_back({p->posx, p->value});
  }
  for (CCurvePoint* p : points)
    if (p) changeStamp = std::max(changeStamp, p->changeStamp);
}

// Values are normalised before the knots are spaced (a range of 1 or less is
// shifted but not stretched) and scaled back as samples are appended; x is
// kept from stepping back or past the segment's end.
void CAnimCurveChannel::BuildCatmullRom() {
  const size_t n = points.size();
  if (n < 2 || std::find(points.begin(), points.end(), nullptr) != points.end()) {
    DebugConsole->Output("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
    return;
  }
  if (!SampleCountAllowed(iterations)) return;
  float lowest = FLT_MAX, highest = -FLT_MAX;
  for (const CCurvePoint* p : points) {
    lowest = std::min(lowest, p->value);
    highest = std::max(highest, p->value);
  }
  const float range = highest - lowest;
  const float d = range > 1.0f ? range : 1.0f;
  const float scale = 1.0f / d;
  std::vector<CurveSample>& pairs = CatmullRomScratch();
  if (pairs.size() < n + 2) pairs.resize(n + 2);
  for (size_t k = 1; k <= n; ++k) pairs[k] = {points[k - 1]->posx, (points[k - 1]->value - lowest) * scale};
  pairs[0] = pairs[1];
  pairs[n + 1] = pairs[n];
  for (size_t s = 0; s + 1 < n; ++s) {
    const CurveSample &p0 = pairs[s], &p1 = pairs[s + 1], &p2 = pairs[s + 2], &p3 = pairs[s + 3];
    const double t1 = KnotSpacing(p0, p1);
    const double t2 = t1 + KnotSpacing(p1, p2);
    const double t3 = t2 + KnotSpacing(p2, p3);
    float previous = p1.x;
    for (int32_t j = 0; j < iterations; ++j) {
      const double t = t1 + j * (t2 - t1) / iterations;
      const CurveSample a1 = Blend((t1 - t) / t1, p0, t / t1, p1);
      const CurveSample a2 = Blend((t2 - t) / (t2 - t1), p1, (t - t1) / (t2 - t1), p2);
      const CurveSample a3 = Blend((t3 - t) / (t3 - t2), p2, (t - t2) / (t3 - t2), p3);
      const CurveSample b1 = Blend((t2 - t) / t2, a1, t / t2, a2);
      const CurveSample b2 = Blend((t3 - t) / (t3 - t1), a2, (t - t1) / (t3 - t1), a3);
      const CurveSample c = Blend((t2 - t) / (t2 - t1), b1, (t - t1) / (t2 - t1), b2);
      float x = c.x;
      if (!(x > previous)) x = previous;
      if (!(p2.x > x)) x = p2.x;
      previous = x;
      samples.push_back({x, c.y * d + lowest});
    }
  }
  samples.push_back({points[n - 1]->posx, points[n - 1]->value});
}

void CAnimCurveChannel::BuildBezier() {
  const size_t n = points.size();
  if (n < 2 || std::find(points.begin(), points.end(), nullptr) != points.end()) {
    DebugConsole->Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
    return;
  }
  const int64_t steps = iterations > 0 ? int64_t{2} * iterations : 0;
  if (!SampleCountAllowed(steps)) return;
  const float h = steps > 0 ? 1.0f / static_cast<float>(steps) : 0.0f;
  for (size_t i = 0; i + 1 < n; ++i) {
    const CCurvePoint &p = *points[i], &q = *points[i + 1];
    const CurveSample c0{p.posx, p.value}, c1{p.posx + p.outHandleX, p.value + p.outHandleY};
    const CurveSample c2{q.posx + q.inHandleX, q.value + q.inHandleY}, c3{q.posx, q.value};
    for (int64_t j = 0; j < steps; ++j) {
      const float t = static_cast<float>(j) * h, u = 1.0f - t;
      const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      samples.push_back(
          {w0 * c0.x + w1 * c1.x + w2 * c2.x + w3 * c3.x, w0 * c0.y + w1 * c1.y + w2 * c2.y + w3 * c3.y});
    }
  }
  samples.push_back({points[n - 1]->posx, points[n - 1]->value});
}

// After a rebuild the channel takes the newest stamp handed out so far, not
// the counter itself: the next MarkDirty of a point takes the counter, and
// must come out newer than the cache or the change would go unseen.
float CAnimCurveChannel::Evaluate(float x) {
  if (NeedsRebuild()) {
    RebuildSamples();
    changeStamp = SequenceChangeCounter() - 1;
  }
  const size_t count = samples.size();
  if (count == 0) return 0.0f;
  if (count == 1) return samples[0].y;
  const float at = std::min(1.0f, std::max(0.0f, x));
  size_t lo = 0, hi = count - 1, mid = hi / 2;
  while (mid != lo) {
    if (samples[mid].x <= at)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  const CurveSample &a = samples[mid], &b = samples[mid + 1];
  if (a.x == b.x) return a.y;
  return (at - a.x) / (b.x - a.x) * (b.y - a.y) + a.y;
}

// ---- Curves ----

CAnimCurve::CAnimCurve() {
  objectKind = OBJECT_KIND_ANIMCURVE;
  AnimCurve_SetupCurveView(this);
}

bool CAnimCurve::Mark(uint32_t* bitmap, int32_t bitCount) {
  if (!CSequenceBaseClass::Mark(bitmap, bitCount)) return false;
  MarkEach(channels);
  return true;
}

void CAnimCurve::Free() {
  CAnimCurveManager::Get().Forget(this);
  CSequenceBaseClass::Free();
}

void CAnimCurve::ClearWeakRefs() {
  CAnimCurveManager::Get().Forget(this);
  KKObjectBase::ClearWeakRefs();
}

void CAnimCurve::UpdateDirtyState() {
  const int32_t old = changeStamp;
  for (CAnimCurveChannel* c : channels) TakeNewerStamp(c, old);
}

void CAnimCurve::SetChannels(std::vector<CAnimCurveChannel*> list) {
  channels = std::move(list);
  for (CAnimCurveChannel* c : channels)
    if (c) GC_WriteBarrier(this, c);
}

// ---- The table ----

CAnimCurveManager& CAnimCurveManager::Get() {
  static CAnimCurveManager manager;
  return manager;
}

void CAnimCurveManager::Grow(int32_t atLeast) {
  size_t capacity = slots_.size();
  while (capacity < static_cast<size_t>(atLeast)) capacity = capacity ? capacity * 2 : 1;
  slots_.resize(capacity, nullptr);
}

int32_t CAnimCurveManager::FreeSlotFrom(int32_t from) {
  for (size_t k = static_cast<size_t>(from); k < slots_.size(); ++k)
    if (!slots_[k]) return static_cast<int32_t>(k);
  const int32_t slot = std::max(from, Capacity());
  Grow(slot + 1);
  return slot;
}

CAnimCurve* CAnimCurveManager::CreateCurve() {
  auto* curve = new CAnimCurve();
  if (count == Capacity()) Grow(Capacity() + 1);
  PlaceAt(curve, FreeSlotFrom(0));
  return curve;
}

CAnimCurve* CAnimCurveManager::CreateUnheldCurve() {
  auto* curve = new CAnimCurve();
  if (count == Capacity()) Grow(Capacity() + 1);
  Occupy(curve, FreeSlotFrom(0));
  return curve;
}

void CAnimCurveManager::Occupy(CAnimCurve* curve, int32_t slot) {
  if (slot >= Capacity()) Grow(slot + 1);
  slots_[static_cast<size_t>(slot)] = curve;
  curve->id = slot;
  ++count;
}

void CAnimCurveManager::PlaceAt(CAnimCurve* curve, int32_t slot) {
  Occupy(curve, slot);
  curve->heldByTable = true;
  ObjectContainer_Add(curve);
}

void CAnimCurveManager::Release(CAnimCurve* curve) {
  if (!curve->heldByTable) return;
  curve->heldByTable = false;
  ObjectContainer_Remove(curve);
}

void CAnimCurveManager::MoveTo(CAnimCurve* curve, int32_t slot) {
  auto at = std::find(slots_.begin(), slots_.end(), curve);
  if (!curve || at == slots_.end()) return;
  *at = nullptr;
  if (slot >= Capacity()) Grow(slot + 1);
  slots_[static_cast<size_t>(slot)] = curve;
  curve->id = slot;
}

void CAnimCurveManager::Forget(const CAnimCurve* curve) {
  auto at = std::find(slots_.begin(), slots_.end(), curve);
  if (!curve || at == slots_.end()) return;
  *at = nullptr;
  --count;
}

void CAnimCurveManager::DestroyCurve(CAnimCurve* curve) {
  if (!ContainsCurve(curve)) return;
  Forget(curve);
  Release(curve);
}

CAnimCurve* CAnimCurveManager::GetCurveFromID(int32_t id) const {
  if (id < 0 || id >= Capacity()) return nullptr;
  CAnimCurve* curve = slots_[static_cast<size_t>(id)];
  // An unheld curve that the sweep in progress will free is gone already.
  if (curve && !curve->heldByTable && GC_IsCondemned(curve)) return nullptr;
  return curve;
}

bool CAnimCurveManager::ContainsCurve(const CAnimCurve* curve) const {
  return curve && std::find(slots_.begin(), slots_.end(), curve) != slots_.end();
}

void CAnimCurveManager::FreeAll() {
  std::vector<CAnimCurve*> held;
  held.swap(slots_);
  count = 0;
  for (CAnimCurve* curve : held)
    if (curve) Release(curve);
}

void AnimCurve_FreeAll() {
  CAnimCurveManager::Get().FreeAll();
}

bool AnimCurve_Exists(int32_t id) {
  return CAnimCurveManager::Get().GetCurveFromID(id) != nullptr;
}

const char* AnimCurve_GetName(int32_t id) {
  const CAnimCurve* curve = CAnimCurveManager::Get().GetCurveFromID(id);
  return curve ? curve->Name() : nullptr;
}

int32_t AnimCurve_FindByName(const char* name) {
  if (!name) return -1;
  const CAnimCurveManager& m = CAnimCurveManager::Get();
  for (int32_t id = 0; id < m.Capacity(); ++id) {
    const CAnimCurve* curve = m.GetCurveFromID(id);
    if (curve && curve->Name() && std::strcmp(curve->Name(), name) == 0) return id;
  }
  return -1;
}
