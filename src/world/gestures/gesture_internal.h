#pragma once
// The recogniser's gesture classes and touch histories, shared by the
// one-finger and two-finger halves.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/gestures/gestures.h"

enum GestureKind : int32_t {
  GESTURE_UNKNOWN,
  GESTURE_TAP,
  GESTURE_DOUBLE_TAP,
  GESTURE_DRAG,
  GESTURE_PINCH,
  GESTURE_ROTATE
};

// Event numbers of type 13; each is also raised as 64 + n on every
// instance of the objects that define that.
enum GestureEventNumber : int32_t {
  GEV_TAP,
  GEV_DOUBLE_TAP,
  GEV_DRAG_START,
  GEV_DRAGGING,
  GEV_DRAG_END,
  GEV_FLICK,
  GEV_PINCH_START,
  GEV_PINCH_IN,
  GEV_PINCH_OUT,
  GEV_PINCH_END,
  GEV_ROTATE_START,
  GEV_ROTATING,
  GEV_ROTATE_END,
  GEV_COUNT
};
constexpr int32_t kGestureGlobalOffset = 64;

// State: -2 as made, 0 new, 1 and 2 running, -1 finished.
class CGesture {
 public:
  virtual ~CGesture() = default;
  virtual void Update(int64_t now) = 0;
  virtual bool OwnsTouch(int32_t device) const = 0;
  virtual bool UsesTouchId(int32_t touchId) const = 0;
  virtual int32_t TouchCount() const = 0;

  int32_t id = 0;
  int32_t kind = GESTURE_UNKNOWN;
  std::vector<int32_t> instances;
  int32_t state = -2;
  int64_t stateStart = 0;
  int64_t lastUpdate = 0;
};

// Takes a new gesture: the next id, state 0, both times now; appended to
// the active list (visited in the same frame when made during updates).
CGesture* Gesture_Append(std::unique_ptr<CGesture> gesture, int64_t now);
const std::vector<std::unique_ptr<CGesture>>& Gesture_Active();
// Queues an event with a copy of the instance list.
void Gesture_Queue(int32_t number, int32_t map, const std::vector<int32_t>& instances);
// A new map with the key/value pairs.
struct GestureValue {
  const char* key;
  double value;
};
int32_t Gesture_MakeMap(const GestureValue* values, int32_t count);
// A window point in room coordinates through a view (-1: the topmost
// visible view holding it), in GUI coordinates, and the view at a point.
void Gesture_ToRoom(int32_t view, int32_t x, int32_t y, float* rx, float* ry);
void Gesture_ToGui(int32_t x, int32_t y, float* gx, float* gy);
int32_t Gesture_ViewAt(int32_t x, int32_t y);
void Gesture_Dpi(float* x, float* y);

// ---- Touch histories ----
struct TouchSample {
  int64_t time;
  int32_t x, y;
  float inchX, inchY;
};

struct TouchHistory {
  static constexpr int32_t kSlots = 64;
  int32_t device = 0;
  int32_t touchId = 0;
  TouchSample start{};
  TouchSample samples[kSlots]{};
  int32_t next = 0;
  int32_t oldest = 0;  // next == oldest: empty
  bool ended = false;
  int64_t endTime = -1;

  // Slot of the latest sample, or -1.
  int32_t Latest() const { return next == oldest ? -1 : (next + kSlots - 1) % kSlots; }
  // Slot before a kept slot, or -1 at the oldest.
  int32_t Before(int32_t slot) const { return slot == oldest ? -1 : (slot + kSlots - 1) % kSlots; }
};

void TouchHistory_AddSample(TouchHistory* history, int64_t now, int32_t x, int32_t y);
void TouchHistory_UpdateAll(int64_t now);
void TouchHistory_FreeAll();
TouchHistory* TouchHistory_Find(int32_t touchId);
const std::vector<std::unique_ptr<TouchHistory>>& TouchHistory_List();
void Pinch_Detect(int64_t now);
void Rotate_Detect(int64_t now);
