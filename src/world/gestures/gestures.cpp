// The gesture recogniser: the frame's steps, the event queue and the
// one-finger gestures (unknown, tap, double tap, drag).
#include "world/gestures/gestures.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/runner_globals.h"
#include "core/memory/mutex.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "gfx/display/window.h"
#include "input/io_state.h"
#include "world/events/event_data.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_walk.h"
#include "world/gestures/gesture_internal.h"
#include "world/instance_ids.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/view_mapping.h"
#include "world/variables/global_variables.h"

namespace {

struct GestureEvent {
  int32_t number;
  int32_t map;
  std::vector<int32_t> instances;
};

GestureSettings g_settings;
std::vector<std::unique_ptr<CGesture>> g_active;
std::vector<GestureEvent> g_queue;
int32_t g_nextId = 0;
int32_t g_objectsWithGestures = -1;  // counted once
// The display's dots per inch, as the frame's update was given them.
float g_dpiX = 96, g_dpiY = 96;

int32_t CountObjectsWithGestures() {
  int32_t count = 0;
  for (int32_t o = 0; o < Object_Count(); ++o) {
    CObjectTQ* object = Object_Get(o);
    if (!object) continue;
    for (int32_t n = 0; n < GEV_COUNT; ++n) {
      if (object->HasEvent(EV_GESTURE, n) || object->HasEvent(EV_GESTURE, kGestureGlobalOffset + n)) {
        ++count;
        break;
      }
    }
  }
  return count;
}

void DestroyQueue() {
  ScopedLock lock(DsMutex_Get());
  for (GestureEvent& e : g_queue) DsMap_Destroy(e.map);
  g_queue.clear();
}

void Dispatch(const GestureEvent& e) {
  int64_t pass = Event_BeginPass();
  Event_SetDataMap(e.map);
  for (int32_t id : e.instances) {
    CInstance* i = Instance_Find(id);
    if (!i || Event_Skip(i) || i->creationPassStamp > pass) continue;
    CObjectTQ* object = Object_Get(i->object_index);
    if (object && object->HasEvent(EV_GESTURE, e.number)) Perform_Event(i, i, EV_GESTURE, e.number);
  }
  int32_t global = kGestureGlobalOffset + e.number;
  ForEachListedInstance(EV_GESTURE, global, pass,
                        [global](CObjectTQ*, CInstance* i) { Perform_Event(i, i, EV_GESTURE, global); });
  Event_SetDataMap(-1);
}

bool ButtonDown(int32_t device) {
  return IO_DeviceButtonDown(1, device);
}

// ---- One-finger gestures ----

class CSingleFingerGesture : public CGesture {
 public:
  CSingleFingerGesture(int32_t kind_, int32_t device_, int32_t x, int32_t y, int32_t startX, int32_t startY)
      : device(device_), cx(x), cy(y), px(x), py(y), sx(startX), sy(startY) {
    kind = kind_;
  }
  bool OwnsTouch(int32_t d) const override { return d == device; }
  bool UsesTouchId(int32_t) const override { return false; }
  int32_t TouchCount() const override { return 1; }

 protected:
  void TrackPosition(int64_t now) {
    if (!ButtonDown(device)) return;
    px = cx;
    py = cy;
    cx = IO_GetDeviceMouseXRaw(device);
    cy = IO_GetDeviceMouseYRaw(device);
    dx = cx - px;
    dy = cy - py;
    if (now - lastUpdate > 0)
      speed = Gesture_DistanceInches(static_cast<float>(dx), static_cast<float>(dy)) /
              (static_cast<float>(now - lastUpdate) / 1e6f);
    if (view == -1) view = Gesture_ViewAt(cx, cy);
  }

  bool MovedLikeDrag(int64_t now) const {
    return now - stateStart > g_settings.dragTime ||
           Gesture_DistanceInches(static_cast<float>(dx), static_cast<float>(dy)) > g_settings.dragDistance;
  }

  // The 20-key map of an event at (x, y) coming from (fromX, fromY).
  int32_t SendEvent(int32_t x, int32_t y, int32_t fromX, int32_t fromY) const {
    float rx, ry, rpx, rpy, rsx, rsy, gx, gy, gpx, gpy, gsx, gsy;
    Gesture_ToRoom(view, x, y, &rx, &ry);
    Gesture_ToRoom(view, fromX, fromY, &rpx, &rpy);
    Gesture_ToRoom(view, sx, sy, &rsx, &rsy);
    Gesture_ToGui(x, y, &gx, &gy);
    Gesture_ToGui(fromX, fromY, &gpx, &gpy);
    Gesture_ToGui(sx, sy, &gsx, &gsy);
    const GestureValue values[] = {
        {"gesture", static_cast<double>(id)},
        {"touch", static_cast<double>(device)},
        {"posX", rx},
        {"posY", ry},
        {"rawposX", static_cast<double>(x)},
        {"rawposY", static_cast<double>(y)},
        {"guiposX", gx},
        {"guiposY", gy},
        {"diffX", rx - rpx},
        {"diffY", ry - rpy},
        {"rawdiffX", static_cast<double>(x - fromX)},
        {"rawdiffY", static_cast<double>(y - fromY)},
        {"guidiffX", gx - gpx},
        {"guidiffY", gy - gpy},
        {"rawstartposX", static_cast<double>(sx)},
        {"rawstartposY", static_cast<double>(sy)},
        {"guistartposX", gsx},
        {"guistartposY", gsy},
        {"viewstartposX", rsx},
        {"viewstartposY", rsy},
    };
    return Gesture_MakeMap(values, static_cast<int32_t>(std::size(values)));
  }

  // A tap event (0) at (x, y) for the instances there.
  void QueueTap(int32_t x, int32_t y, int32_t count) {
    int32_t map = SendEvent(x, y, px, py);
    DsMap_AddReal(map, "tapcount", count);
    std::vector<int32_t> at;
    Gesture_CollectInstances(GEV_TAP, x, y, at, false);
    Gesture_Queue(GEV_TAP, map, at);
  }

  void StartDrag(int64_t now, int32_t fromX, int32_t fromY);
  void StartDoubleTap(int64_t now);

 public:
  int32_t device;
  int32_t view = -1;
  int32_t cx, cy, px, py, sx, sy;
  int32_t dx = 0, dy = 0;
  float speed = 0;
};

class CGestureDrag : public CSingleFingerGesture {
 public:
  CGestureDrag(int32_t device_, int32_t x, int32_t y)
      : CSingleFingerGesture(GESTURE_DRAG, device_, x, y, x, y) {}
  void Update(int64_t now) override {
    TrackPosition(now);
    if (state == 0) {
      Gesture_CollectInstances(GEV_DRAG_START, sx, sy, instances, false);
      for (int32_t n : {GEV_DRAGGING, GEV_DRAG_END, GEV_FLICK})
        Gesture_CollectInstances(n, sx, sy, instances, true);
      Gesture_Queue(GEV_DRAG_START, SendEvent(sx, sy, sx, sy), instances);
      state = 1;
      return;
    }
    if (ButtonDown(device)) {
      if (cx != px || cy != py) Gesture_Queue(GEV_DRAGGING, SendEvent(cx, cy, px, py), instances);
      return;
    }
    float dt = static_cast<float>(now - lastUpdate) / 1e6f;
    float vx = dt != 0 ? static_cast<float>(cx - px) / dt : 0;
    float vy = dt != 0 ? static_cast<float>(cy - py) / dt : 0;
    bool flick = Gesture_DistanceInches(vx, vy) > g_settings.flickSpeed;
    int32_t map = SendEvent(cx, cy, px, py);
    DsMap_AddReal(map, "isflick", flick ? 1 : 0);
    Gesture_Queue(GEV_DRAG_END, map, instances);
    if (flick) {
      Gesture_CollectInstances(GEV_FLICK, cx, cy, instances, true);
      Gesture_Queue(GEV_FLICK, SendEvent(cx, cy, px, py), instances);
    }
    state = -1;
  }
};

class CGestureDoubleTap : public CSingleFingerGesture {
 public:
  CGestureDoubleTap(int32_t device_, int32_t x, int32_t y)
      : CSingleFingerGesture(GESTURE_DOUBLE_TAP, device_, x, y, x, y) {}
  void Update(int64_t now) override {
    TrackPosition(now);
    if (ButtonDown(device)) {
      if (!MovedLikeDrag(now)) return;
      if (!g_settings.tapCount) {
        StartDrag(now, sx, sy);
        QueueTap(sx, sy, 1);
      }
      state = -1;
      return;
    }
    std::vector<int32_t> at;
    Gesture_CollectInstances(GEV_DOUBLE_TAP, cx, cy, at, false);
    Gesture_Queue(GEV_DOUBLE_TAP, SendEvent(cx, cy, px, py), at);
    state = -1;
  }
};

class CGestureTap : public CSingleFingerGesture {
 public:
  CGestureTap(int32_t device_, int32_t x, int32_t y, int32_t startX, int32_t startY)
      : CSingleFingerGesture(GESTURE_TAP, device_, x, y, startX, startY) {}
  void Update(int64_t now) override {
    TrackPosition(now);
    if (g_settings.tapCount)
      Counting(now);
    else
      NotCounting(now);
  }

 private:
  bool NearStart() const {
    return Gesture_DistanceInches(static_cast<float>(cx - sx), static_cast<float>(cy - sy)) <
           g_settings.doubleTapDistance;
  }
  void Released(int64_t now) {
    QueueTap(cx, cy, tapCount);
    stateStart = now;
    state = 1;
  }
  void Counting(int64_t now) {
    switch (state) {
      case 0:
        tapCount = 1;
        return Released(now);
      case 1:
        if (now - stateStart > g_settings.doubleTapTime) {
          state = -1;
        } else if (ButtonDown(device)) {
          if (!NearStart()) {
            state = -1;
            return;
          }
          state = 2;
          stateStart = now;
          if (tapCount == 1) StartDoubleTap(now);
        }
        return;
      case 2:
        if (ButtonDown(device)) {
          if (MovedLikeDrag(now)) {
            StartDrag(now, sx, sy);
            state = -1;
          }
          return;
        }
        ++tapCount;
        return Released(now);
    }
  }
  void NotCounting(int64_t now) {
    if (now - stateStart > g_settings.doubleTapTime) {
      QueueTap(cx, cy, 1);
      state = -1;
    } else if (!ButtonDown(device)) {
      return;
    } else if (NearStart()) {
      StartDoubleTap(now);
      state = -1;
    } else {
      QueueTap(cx, cy, 1);
      state = -1;
    }
  }

  int32_t tapCount = 0;
};

class CGestureUnknown : public CSingleFingerGesture {
 public:
  CGestureUnknown(int32_t device_, int32_t x, int32_t y)
      : CSingleFingerGesture(GESTURE_UNKNOWN, device_, x, y, x, y) {}
  void Update(int64_t now) override {
    TrackPosition(now);
    if (ButtonDown(device)) {
      if (!MovedLikeDrag(now)) return;
      StartDrag(now, sx, sy);
    } else {
      Gesture_Append(std::make_unique<CGestureTap>(device, cx, cy, sx, sy), now);
    }
    state = -1;
  }
};

void CSingleFingerGesture::StartDrag(int64_t now, int32_t fromX, int32_t fromY) {
  Gesture_Append(std::make_unique<CGestureDrag>(device, fromX, fromY), now);
}

void CSingleFingerGesture::StartDoubleTap(int64_t now) {
  Gesture_Append(std::make_unique<CGestureDoubleTap>(device, cx, cy), now);
}

bool OwnedByAGesture(int32_t device) {
  for (const auto& g : g_active)
    if (g->OwnsTouch(device)) return true;
  return false;
}

}  // namespace

GestureSettings& Gesture_Settings() {
  return g_settings;
}

int32_t Gesture_ActiveCount() {
  return static_cast<int32_t>(g_active.size());
}

void Gesture_Dpi(float* x, float* y) {
  *x = g_dpiX;
  *y = g_dpiY;
}

float Gesture_DistanceInches(float dx, float dy) {
  float dpiX, dpiY;
  Gesture_Dpi(&dpiX, &dpiY);
  return std::sqrt((dx / dpiX) * (dx / dpiX) + (dy / dpiY) * (dy / dpiY));
}

// Through the view the gesture started in; without one (or where that view
// does not map the point), through the topmost view holding it.
void Gesture_ToRoom(int32_t view, int32_t x, int32_t y, float* rx, float* ry) {
  int ix = x, iy = y;
  if (view < 0 || !GR_Window_ToViewCoords(view, x, y, &ix, &iy)) GR_Window_ToRoomCoords(x, y, &ix, &iy);
  *rx = static_cast<float>(ix);
  *ry = static_cast<float>(iy);
}

void Gesture_ToGui(int32_t x, int32_t y, float* gx, float* gy) {
  IO_WindowToGUI(GUI_WindowToGUIMatrix(), static_cast<float>(x), static_cast<float>(y), gx, gy);
}

int32_t Gesture_ViewAt(int32_t x, int32_t y) {
  return GR_Window_ViewAtPoint(x, y);
}

CGesture* Gesture_Append(std::unique_ptr<CGesture> gesture, int64_t now) {
  gesture->id = g_nextId++;
  gesture->state = 0;
  gesture->stateStart = gesture->lastUpdate = now;
  g_active.push_back(std::move(gesture));
  return g_active.back().get();
}

const std::vector<std::unique_ptr<CGesture>>& Gesture_Active() {
  return g_active;
}

void Gesture_Queue(int32_t number, int32_t map, const std::vector<int32_t>& instances) {
  g_queue.push_back({number, map, instances});
}

int32_t Gesture_MakeMap(const GestureValue* values, int32_t count) {
  int32_t map = DsMap_Create();
  for (int32_t i = 0; i < count; ++i) DsMap_AddReal(map, values[i].key, values[i].value);
  return map;
}

void Gesture_CollectInstances(int32_t number, int32_t wx, int32_t wy, std::vector<int32_t>& list,
                              bool dedupe) {
  float rx, ry;
  Gesture_ToRoom(-1, wx, wy, &rx, &ry);
  if (!dedupe) list.clear();
  int64_t pass = Event_BeginPass();
  ForEachListedInstance(EV_GESTURE, number, pass, [&](CObjectTQ*, CInstance* i) {
    if (!i->CollisionPoint(rx, ry, true)) return;
    if (dedupe && std::find(list.begin(), list.end(), i->id) != list.end()) return;
    list.push_back(i->id);
  });
}

void Gesture_Update(int64_t now, float dpiX, float dpiY) {
  if (Runner_Globals().majorVersion <= 1) return;
  if (g_objectsWithGestures < 0) g_objectsWithGestures = CountObjectsWithGestures();
  if (g_objectsWithGestures == 0) return;
  g_dpiX = dpiX;
  g_dpiY = dpiY;
  DestroyQueue();
  TouchHistory_UpdateAll(now);
  std::vector<CGesture*> finished;
  for (size_t k = 0; k < g_active.size(); ++k) {
    CGesture* g = g_active[k].get();
    g->Update(now);
    g->lastUpdate = now;
    if (g->state == -1) finished.push_back(g);
  }
  for (const GestureEvent& e : g_queue) Dispatch(e);
  if (!finished.empty())
    g_active.erase(std::remove_if(g_active.begin(), g_active.end(),
                                  [](const std::unique_ptr<CGesture>& g) { return g->state == -1; }),
                   g_active.end());
  for (int32_t d = 0; d < IO_DEVICE_COUNT; ++d) {
    if (!ButtonDown(d) || OwnedByAGesture(d)) continue;
    Gesture_Append(std::make_unique<CGestureUnknown>(d, IO_GetDeviceMouseXRaw(d), IO_GetDeviceMouseYRaw(d)),
                   now);
  }
  Pinch_Detect(now);
  Rotate_Detect(now);
}

void Gesture_FreeAll() {
  DestroyQueue();
  g_active.clear();
  TouchHistory_FreeAll();
  g_objectsWithGestures = -1;
}

// ---- Builtins ----

namespace {

using Args = RValue*;

void SetSettingReal(RValue& result, double v) {
  RValue_AssignReal(&result, v);
}

int64_t Microseconds(const RValue* args) {
  return static_cast<int64_t>(Arg_GetReal(args, 0) * 1000000.0);
}

#define KK_GESTURE_FLOAT(setter, getter, field)                    \
  void setter(RValue&, CInstance*, CInstance*, int, Args args) {   \
    g_settings.field = Arg_GetFloat(args, 0);                      \
  }                                                                \
  void getter(RValue& result, CInstance*, CInstance*, int, Args) { \
    SetSettingReal(result, g_settings.field);                      \
  }
#define KK_GESTURE_TIME(setter, getter, field)                           \
  void setter(RValue&, CInstance*, CInstance*, int, Args args) {         \
    g_settings.field = Microseconds(args);                               \
  }                                                                      \
  void getter(RValue& result, CInstance*, CInstance*, int, Args) {       \
    SetSettingReal(result, static_cast<double>(g_settings.field) / 1e6); \
  }

KK_GESTURE_TIME(F_DragTime, F_GetDragTime, dragTime)
KK_GESTURE_FLOAT(F_DragDistance, F_GetDragDistance, dragDistance)
KK_GESTURE_FLOAT(F_FlickSpeed, F_GetFlickSpeed, flickSpeed)
KK_GESTURE_TIME(F_DoubleTapTime, F_GetDoubleTapTime, doubleTapTime)
KK_GESTURE_FLOAT(F_DoubleTapDistance, F_GetDoubleTapDistance, doubleTapDistance)
KK_GESTURE_FLOAT(F_PinchDistance, F_GetPinchDistance, pinchDistance)
KK_GESTURE_FLOAT(F_PinchAngleTowards, F_GetPinchAngleTowards, pinchAngleTowards)
KK_GESTURE_FLOAT(F_PinchAngleAway, F_GetPinchAngleAway, pinchAngleAway)
KK_GESTURE_TIME(F_RotateTime, F_GetRotateTime, rotateTime)
KK_GESTURE_FLOAT(F_RotateAngle, F_GetRotateAngle, rotateAngle)

#undef KK_GESTURE_FLOAT
#undef KK_GESTURE_TIME

void F_TapCount(RValue&, CInstance*, CInstance*, int, Args args) {
  g_settings.tapCount = Arg_GetBool(args, 0);
}

void F_GetTapCount(RValue& result, CInstance*, CInstance*, int, Args) {
  SetSettingReal(result, g_settings.tapCount ? 1 : 0);
}

struct GestureBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};

const GestureBuiltin kGestureBuiltins[] = {
    {"gesture_drag_time", F_DragTime, 1},
    {"gesture_drag_distance", F_DragDistance, 1},
    {"gesture_flick_speed", F_FlickSpeed, 1},
    {"gesture_double_tap_time", F_DoubleTapTime, 1},
    {"gesture_double_tap_distance", F_DoubleTapDistance, 1},
    {"gesture_pinch_distance", F_PinchDistance, 1},
    {"gesture_pinch_angle_towards", F_PinchAngleTowards, 1},
    {"gesture_pinch_angle_away", F_PinchAngleAway, 1},
    {"gesture_rotate_time", F_RotateTime, 1},
    {"gesture_rotate_angle", F_RotateAngle, 1},
    {"gesture_tap_count", F_TapCount, 1},
    {"gesture_get_drag_time", F_GetDragTime, 0},
    {"gesture_get_drag_distance", F_GetDragDistance, 0},
    {"gesture_get_flick_speed", F_GetFlickSpeed, 0},
    {"gesture_get_double_tap_time", F_GetDoubleTapTime, 0},
    {"gesture_get_double_tap_distance", F_GetDoubleTapDistance, 0},
    {"gesture_get_pinch_distance", F_GetPinchDistance, 0},
    {"gesture_get_pinch_angle_towards", F_GetPinchAngleTowards, 0},
    {"gesture_get_pinch_angle_away", F_GetPinchAngleAway, 0},
    {"gesture_get_rotate_time", F_GetRotateTime, 0},
    {"gesture_get_rotate_angle", F_GetRotateAngle, 0},
    {"gesture_get_tap_count", F_GetTapCount, 0},
};

}  // namespace

void Gesture_RegisterBuiltins() {
  for (const GestureBuiltin& b : kGestureBuiltins) Code_Function_Add(b.name, b.function, b.argumentCount);
}
