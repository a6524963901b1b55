// Touch histories and the two-finger gestures, pinch and rotate.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "ds/collections/ds_map.h"
#include "input/io_state.h"
#include "world/gestures/gesture_internal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kStill = 0.001f;  // inches a finger may move and still count as still

std::vector<std::unique_ptr<TouchHistory>> g_histories;
int32_t g_nextTouchId = 0;

double Radians(float degrees) {
  return degrees * kPi / 180.0;
}

// Brings an angle step into (-pi, pi].
double Wrap(double step) {
  if (step > kPi) return step - 2 * kPi;
  if (step <= -kPi) return step + 2 * kPi;
  return step;
}

// The angle of v, 0 along +y, in [0, 2pi); false for a zero vector.
bool AngleOf(double vx, double vy, double* angle) {
  double length = std::sqrt(vx * vx + vy * vy);
  if (!(length > 0)) return false;
  double a = std::acos(std::clamp(vy / length, -1.0, 1.0));
  *angle = vx < 0 ? 2 * kPi - a : a;
  return true;
}

const TouchSample* LatestOf(const TouchHistory* h) {
  int32_t slot = h ? h->Latest() : -1;
  return slot < 0 ? nullptr : &h->samples[slot];
}

// Whether the latest sample differs from the one before it.
bool MovedLastFrame(const TouchHistory* h) {
  int32_t slot = h->Latest();
  int32_t before = slot < 0 ? -1 : h->Before(slot);
  if (before < 0) return false;
  return h->samples[slot].x != h->samples[before].x || h->samples[slot].y != h->samples[before].y;
}

// Both touches of a pair gesture, their latest positions and whether the
// pair has ended.
struct PairState {
  TouchHistory* h1 = nullptr;
  TouchHistory* h2 = nullptr;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float ix1 = 0, iy1 = 0, ix2 = 0, iy2 = 0;
  bool ended = false;
};

class PairGesture : public CGesture {
 public:
  PairGesture(int32_t kind_, int32_t touch1, int32_t touch2) : touchId1(touch1), touchId2(touch2) {
    kind = kind_;
  }
  bool OwnsTouch(int32_t device) const override {
    for (int32_t touchId : {touchId1, touchId2}) {
      TouchHistory* h = TouchHistory_Find(touchId);
      if (h && h->device == device) return true;
    }
    return false;
  }
  bool UsesTouchId(int32_t touchId) const override { return touchId == touchId1 || touchId == touchId2; }
  int32_t TouchCount() const override { return 2; }

 protected:
  PairState Read() const {
    PairState p;
    p.h1 = TouchHistory_Find(touchId1);
    p.h2 = TouchHistory_Find(touchId2);
    if (const TouchSample* s = LatestOf(p.h1)) {
      p.x1 = s->x, p.y1 = s->y, p.ix1 = s->inchX, p.iy1 = s->inchY;
    }
    if (const TouchSample* s = LatestOf(p.h2)) {
      p.x2 = s->x, p.y2 = s->y, p.ix2 = s->inchX, p.iy2 = s->inchY;
    }
    p.ended = !p.h1 || !p.h2 || p.h1->ended || p.h2->ended;
    return p;
  }

  // Sets the centre, the instance list (events in order, the first
  // emptying the list) and the view.
  void Start(const PairState& p, std::initializer_list<int32_t> events) {
    centreX = (p.x1 + p.x2) / 2.0f;
    centreY = (p.y1 + p.y2) / 2.0f;
    int32_t cx = static_cast<int32_t>(centreX), cy = static_cast<int32_t>(centreY);
    bool first = true;
    for (int32_t n : events) {
      Gesture_CollectInstances(n, cx, cy, instances, !first);
      first = false;
    }
    view = Gesture_ViewAt(cx, cy);
  }

  // The 23-key map; centre names the midpoint or pivot keys.
  void Queue(int32_t number, const PairState& p, const char* const centre[6], const char* valueKeys[2],
             double a, double b) const {
    float rx1, ry1, rx2, ry2, gx1, gy1, gx2, gy2, rcx, rcy, gcx, gcy;
    int32_t cx = static_cast<int32_t>(centreX), cy = static_cast<int32_t>(centreY);
    Gesture_ToRoom(view, p.x1, p.y1, &rx1, &ry1);
    Gesture_ToRoom(view, p.x2, p.y2, &rx2, &ry2);
    Gesture_ToRoom(view, cx, cy, &rcx, &rcy);
    Gesture_ToGui(p.x1, p.y1, &gx1, &gy1);
    Gesture_ToGui(p.x2, p.y2, &gx2, &gy2);
    Gesture_ToGui(cx, cy, &gcx, &gcy);
    const GestureValue values[] = {
        {"gesture", static_cast<double>(id)},
        {"touch1", p.h1 ? static_cast<double>(p.h1->device) : -1.0},
        {"touch2", p.h2 ? static_cast<double>(p.h2->device) : -1.0},
        {"posX1", rx1},
        {"posY1", ry1},
        {"posX2", rx2},
        {"posY2", ry2},
        {"rawposX1", static_cast<double>(p.x1)},
        {"rawposY1", static_cast<double>(p.y1)},
        {"rawposX2", static_cast<double>(p.x2)},
        {"rawposY2", static_cast<double>(p.y2)},
        {"guiposX1", gx1},
        {"guiposY1", gy1},
        {"guiposX2", gx2},
        {"guiposY2", gy2},
        {centre[0], rcx},
        {centre[1], rcy},
        {centre[2], centreX},
        {centre[3], centreY},
        {centre[4], gcx},
        {centre[5], gcy},
        {valueKeys[0], a},
        {valueKeys[1], b},
    };
    Gesture_Queue(number, Gesture_MakeMap(values, static_cast<int32_t>(std::size(values))), instances);
  }

 public:
  int32_t touchId1, touchId2;
  float centreX = 0, centreY = 0;
  int32_t view = -1;
};

const char* const kMidpointKeys[6] = {"midpointX",    "midpointY",    "rawmidpointX",
                                      "rawmidpointY", "guimidpointX", "guimidpointY"};
const char* const kPivotKeys[6] = {"pivotX", "pivotY", "rawpivotX", "rawpivotY", "guipivotX", "guipivotY"};
const char* kScaleKeys[2] = {"relativescale", "absolutescale"};
const char* kAngleKeys[2] = {"relativeangle", "absoluteangle"};

class CGesturePinch : public PairGesture {
 public:
  using PairGesture::PairGesture;
  void Update(int64_t) override {
    PairState p = Read();
    if (state == 0) {
      Start(p, {GEV_PINCH_IN, GEV_PINCH_OUT, GEV_PINCH_START, GEV_PINCH_END});
      startDistance = previousDistance = Distance(p);
      Queue(GEV_PINCH_START, p, kMidpointKeys, kScaleKeys, 1, 1);
      state = 1;
      return;
    }
    if (p.ended) {
      Queue(GEV_PINCH_END, p, kMidpointKeys, kScaleKeys, 1, 1);
      state = -1;
      return;
    }
    if (!MovedLastFrame(p.h1) && !MovedLastFrame(p.h2)) return;
    float d = Distance(p);
    if (!(previousDistance > 0)) return;
    float relative = d / previousDistance;
    float absolute = startDistance > 0 ? d / startDistance : 1;
    previousDistance = d;
    if (relative > 1) Queue(GEV_PINCH_OUT, p, kMidpointKeys, kScaleKeys, relative, absolute);
    if (relative < 1) Queue(GEV_PINCH_IN, p, kMidpointKeys, kScaleKeys, relative, absolute);
  }

 private:
  static float Distance(const PairState& p) {
    return Gesture_DistanceInches(static_cast<float>(p.x2 - p.x1), static_cast<float>(p.y2 - p.y1));
  }
  float startDistance = 0, previousDistance = 0;
};

class CGestureRotate : public PairGesture {
 public:
  using PairGesture::PairGesture;
  void Update(int64_t) override {
    PairState p = Read();
    if (state == 0) {
      Start(p, {GEV_ROTATING, GEV_ROTATE_START, GEV_ROTATE_END});
      double a;
      if (AngleOf(p.ix2 - p.ix1, p.iy2 - p.iy1, &a)) startAngle = previousAngle = static_cast<float>(a);
      Queue(GEV_ROTATE_START, p, kPivotKeys, kAngleKeys, 0, 0);
      state = 1;
      return;
    }
    if (p.ended) {
      Queue(GEV_ROTATE_END, p, kPivotKeys, kAngleKeys, 0, total * kDegreesPerRadian);
      state = -1;
      return;
    }
    double a;
    if (!AngleOf(p.ix2 - p.ix1, p.iy2 - p.iy1, &a) || static_cast<float>(a) == previousAngle) return;
    float step = static_cast<float>(Wrap(a - previousAngle));
    total += step;
    previousAngle = static_cast<float>(a);
    Queue(GEV_ROTATING, p, kPivotKeys, kAngleKeys, step * kDegreesPerRadian, total * kDegreesPerRadian);
  }

 private:
  float startAngle = 0, previousAngle = 0, total = 0;
};

// Whether a new gesture of the kind may take the pair: none of that kind
// has both touches, and no two-finger gesture holds just one of them.
bool PairIsFree(int32_t kind, int32_t q, int32_t s) {
  for (const auto& g : Gesture_Active()) {
    bool usesQ = g->UsesTouchId(q), usesS = g->UsesTouchId(s);
    if (g->kind == kind && usesQ && usesS) return false;
    if (g->TouchCount() >= 2 && usesQ != usesS) return false;
  }
  return true;
}

// Calls visit(q, s) for each pair of histories still down, q before s.
template <typename Visit>
void ForEachLivePair(Visit visit) {
  for (size_t a = 0; a < g_histories.size(); ++a) {
    if (g_histories[a]->ended) continue;
    for (size_t b = a + 1; b < g_histories.size(); ++b)
      if (!g_histories[b]->ended) visit(*g_histories[a], *g_histories[b]);
  }
}

void MovementInches(const TouchHistory& h, float* x, float* y) {
  const TouchSample* s = LatestOf(&h);
  *x = s ? s->inchX - h.start.inchX : 0;
  *y = s ? s->inchY - h.start.inchY : 0;
}

}  // namespace

void TouchHistory_AddSample(TouchHistory* h, int64_t now, int32_t x, int32_t y) {
  float dpiX, dpiY;
  Gesture_Dpi(&dpiX, &dpiY);
  h->samples[h->next] = {now, x, y, static_cast<float>(x) / dpiX, static_cast<float>(y) / dpiY};
  h->next = (h->next + 1) % TouchHistory::kSlots;
  if (h->next == h->oldest) h->oldest = (h->oldest + 1) % TouchHistory::kSlots;
}

void TouchHistory_UpdateAll(int64_t now) {
  for (auto& h : g_histories) {
    if (h->ended) continue;
    if (IO_DeviceButtonDown(1, h->device)) {
      TouchHistory_AddSample(h.get(), now, IO_GetDeviceMouseXRaw(h->device),
                             IO_GetDeviceMouseYRaw(h->device));
    } else {
      h->ended = true;
      h->endTime = now;
    }
  }
  // A released contact's history was kept one frame so gestures saw it end.
  g_histories.erase(std::remove_if(g_histories.begin(), g_histories.end(),
                                   [now](const auto& h) { return h->ended && h->endTime != now; }),
                    g_histories.end());
  for (int32_t d = 0; d < IO_DEVICE_COUNT; ++d) {
    if (!IO_DeviceButtonDown(1, d)) continue;
    bool known =
        std::any_of(g_histories.begin(), g_histories.end(), [d](const auto& h) { return h->device == d; });
    if (known) continue;
    auto h = std::make_unique<TouchHistory>();
    h->device = d;
    h->touchId = g_nextTouchId++;
    TouchHistory_AddSample(h.get(), now, IO_GetDeviceMouseXRaw(d), IO_GetDeviceMouseYRaw(d));
    h->start = h->samples[h->Latest()];
    g_histories.push_back(std::move(h));
  }
}

void TouchHistory_FreeAll() {
  g_histories.clear();
}

TouchHistory* TouchHistory_Find(int32_t touchId) {
  for (auto& h : g_histories)
    if (h->touchId == touchId) return h.get();
  return nullptr;
}

const std::vector<std::unique_ptr<TouchHistory>>& TouchHistory_List() {
  return g_histories;
}

int32_t Gesture_HistoryCount() {
  return static_cast<int32_t>(g_histories.size());
}

void Pinch_Detect(int64_t now) {
  const GestureSettings& s = Gesture_Settings();
  const float cosTowards = static_cast<float>(std::cos(Radians(s.pinchAngleTowards)));
  const float minusCosAway = static_cast<float>(-std::cos(Radians(s.pinchAngleAway)));
  const float minusCosOpposed = static_cast<float>(-std::cos(Radians(s.pinchOppositionAngle)));
  const float minDistance2 = s.pinchDistance * s.pinchDistance;
  auto along = [&](float a) { return a > cosTowards || a < minusCosAway; };
  ForEachLivePair([&](const TouchHistory& q, const TouchHistory& t) {
    if (!PairIsFree(GESTURE_PINCH, q.touchId, t.touchId)) return;
    float mqx, mqy, msx, msy;
    MovementInches(q, &mqx, &mqy);
    MovementInches(t, &msx, &msy);
    float lq2 = mqx * mqx + mqy * mqy, ls2 = msx * msx + msy * msy;
    if (!(lq2 > minDistance2 || ls2 > minDistance2)) return;
    const TouchSample* lq = LatestOf(&q);
    const TouchSample* ls = LatestOf(&t);
    float ux = ls->inchX - lq->inchX, uy = ls->inchY - lq->inchY;
    float ul = std::sqrt(ux * ux + uy * uy);
    if (ul > 0) ux /= ul, uy /= ul;
    float lq1 = std::sqrt(lq2), ls1 = std::sqrt(ls2);
    float nqx = lq1 > 0 ? mqx / lq1 : 0, nqy = lq1 > 0 ? mqy / lq1 : 0;
    float nsx = ls1 > 0 ? msx / ls1 : 0, nsy = ls1 > 0 ? msy / ls1 : 0;
    float aq = nqx * ux + nqy * uy;
    float as = -(nsx * ux + nsy * uy);
    bool pinch;
    if (lq1 < kStill)
      pinch = along(as);
    else if (ls1 < kStill)
      pinch = along(aq);
    else
      pinch = nqx * nsx + nqy * nsy < minusCosOpposed && (along(aq) || along(as));
    if (pinch) Gesture_Append(std::make_unique<CGesturePinch>(GESTURE_PINCH, q.touchId, t.touchId), now);
  });
}

void Rotate_Detect(int64_t now) {
  const GestureSettings& s = Gesture_Settings();
  const double minAngle = Radians(s.rotateAngle);
  const int64_t windowStart = now - s.rotateTime;
  ForEachLivePair([&](const TouchHistory& q, const TouchHistory& t) {
    if (!PairIsFree(GESTURE_ROTATE, q.touchId, t.touchId)) return;
    int32_t iq = q.Latest(), it = t.Latest();
    int64_t earliest = std::numeric_limits<int64_t>::max();
    bool started = false;
    double previous = 0, total = 0;
    while (iq >= 0 && it >= 0) {
      const TouchSample& sq = q.samples[iq];
      const TouchSample& st = t.samples[it];
      earliest = std::min(sq.time, st.time);
      if (sq.time < windowStart && st.time < windowStart) break;
      double a;
      if (AngleOf(st.inchX - sq.inchX, st.inchY - sq.inchY, &a)) {
        if (!started) {
          started = true;
          previous = a;
        } else {
          double step = Wrap(a - previous);
          if (total * (total + step) < 0) break;
          total += step;
          previous = a;
        }
      }
      bool stepQ = sq.time >= st.time, stepT = st.time >= sq.time;
      if (stepQ) iq = q.Before(iq);
      if (stepT) it = t.Before(it);
    }
    if (earliest <= windowStart && std::fabs(total) > minAngle)
      Gesture_Append(std::make_unique<CGestureRotate>(GESTURE_ROTATE, q.touchId, t.touchId), now);
  });
}
