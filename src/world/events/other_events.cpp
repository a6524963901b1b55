// The "other" stage: outside room, intersect boundary, and the outside and
// boundary events of the eight views. Each pass walks only the objects that
// have the event.
#include <cmath>

#include "world/events/event_dispatch.h"
#include "world/events/event_walk.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room.h"
#include "world/variables/global_variables.h"
#include "world/variables/room_display.h"

namespace {

struct Point {
  float x, y;
};

// A view's area: its bounding rectangle L, T, R, B, its corners in the order
// whose edge values are all negative strictly inside, and A (0: unrotated).
struct ViewArea {
  float left = 0, top = 0, right = 0, bottom = 0;
  Point corner[4] = {};
  float rotation = 0;
};

bool HasSpriteOrMask(CInstance* i) {
  SpriteInfo info;
  return Sprite_GetInfo(i->sprite_index, &info) || Sprite_GetInfo(i->mask_index, &info);
}

// With a sprite or mask the box counts, brought up to date first.
bool UsesBox(CInstance* i) {
  if (!HasSpriteOrMask(i)) return false;
  if (i->Has(INSTANCE_BBOX_DIRTY)) i->ComputeBoundingBox(true);
  return true;
}

template <typename Run>
void ForEachListed(int32_t number, int64_t pass, Run&& run) {
  ForEachListedInstance(EV_OTHER, number, pass, [&](CObjectTQ*, CInstance* i) { run(i); });
}

// Fires once on leaving the room; bit 13 remembers being outside.
void OutsideRoomPass(const RoomSettings& room) {
  float w = static_cast<float>(room.width), h = static_cast<float>(room.height);
  ForEachListed(EV_OTHER_OUTSIDE, Event_BeginPass(), [&](CInstance* i) {
    bool outside = UsesBox(i)
                       ? (i->bbox_right < 0 || i->bbox_left > w || i->bbox_bottom < 0 || i->bbox_top > h)
                       : (i->x < 0 || i->x > w || i->y < 0 || i->y > h);
    if (outside && !i->Has(INSTANCE_WAS_OUTSIDE)) Perform_Event(i, i, EV_OTHER, EV_OTHER_OUTSIDE);
    i->SetFlag(INSTANCE_WAS_OUTSIDE, outside);
  });
}

void BoundaryPass(const RoomSettings& room) {
  float w = static_cast<float>(room.width), h = static_cast<float>(room.height);
  ForEachListed(EV_OTHER_BOUNDARY, Event_BeginPass(), [&](CInstance* i) {
    bool crossing = UsesBox(i)
                        ? (i->bbox_left < 0 || i->bbox_right > w || i->bbox_top < 0 || i->bbox_bottom > h)
                        : (i->x < 0 || i->x > w || i->y < 0 || i->y > h);
    if (crossing) Perform_Event(i, i, EV_OTHER, EV_OTHER_BOUNDARY);
  });
}

void BoundsFromCorners(ViewArea* area) {
  float minX = area->corner[0].x, maxX = minX, minY = area->corner[0].y, maxY = minY;
  for (const Point& c : area->corner) {
    minX = std::fmin(minX, c.x);
    maxX = std::fmax(maxX, c.x);
    minY = std::fmin(minY, c.y);
    maxY = std::fmax(maxY, c.y);
  }
  area->left = std::trunc(minX);
  area->top = std::trunc(minY);
  area->right = std::trunc(maxX);
  area->bottom = std::trunc(maxY);
}

constexpr Point kCornerSigns[4] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};

ViewArea CameraArea(const RoomView& view) {
  ViewArea area;
  float m[16];
  if (!Camera_InverseViewProjection(view.cameraId, m)) return area;
  for (int k = 0; k < 4; ++k) {
    float ux = kCornerSigns[k].x, uy = kCornerSigns[k].y;
    area.corner[k] = {ux * m[0] + uy * m[4] + m[12], ux * m[1] + uy * m[5] + m[13]};
  }
  BoundsFromCorners(&area);
  area.rotation = -1;
  return area;
}

ViewArea LegacyArea(const RoomView& view) {
  ViewArea area;
  if (view.angle <= 0.0001f) {
    area.left = std::nearbyint(view.xview);
    area.top = std::nearbyint(view.yview);
    area.right = std::nearbyint(view.xview + view.wview);
    area.bottom = std::nearbyint(view.yview + view.hview);
    area.corner[0] = {area.left, area.top};
    area.corner[1] = {area.right, area.top};
    area.corner[2] = {area.right, area.bottom};
    area.corner[3] = {area.left, area.bottom};
    return area;
  }
  float r = -view.angle * 0.017453292f, c = std::cos(r), s = std::sin(r);
  float hw = view.wview * 0.5f, hh = view.hview * 0.5f, cx = view.xview + hw, cy = view.yview + hh;
  for (int k = 0; k < 4; ++k) {
    float u = kCornerSigns[k].x * hw, v = kCornerSigns[k].y * hh;
    area.corner[k] = {cx + u * c + v * s, cy - u * s + v * c};
  }
  BoundsFromCorners(&area);
  area.rotation = view.angle;
  return area;
}

float EdgeValue(const ViewArea& a, int k, Point p) {
  Point c = a.corner[k], n = a.corner[(k + 1) % 4];
  return (p.y - c.y) * (n.x - c.x) - (p.x - c.x) * (n.y - c.y);
}

void BoxCorners(CInstance* i, Point out[4]) {
  out[0] = {i->bbox_left, i->bbox_top};
  out[1] = {i->bbox_right, i->bbox_top};
  out[2] = {i->bbox_right, i->bbox_bottom};
  out[3] = {i->bbox_left, i->bbox_bottom};
}

// Some edge has all four box corners on its outer side.
bool BoxBeyondAnEdge(const ViewArea& a, CInstance* i) {
  Point box[4];
  BoxCorners(i, box);
  for (int k = 0; k < 4; ++k) {
    bool all = true;
    for (const Point& p : box) all = all && EdgeValue(a, k, p) >= 0;
    if (all) return true;
  }
  return false;
}

bool BoxMissesRect(const ViewArea& a, CInstance* i) {
  return i->bbox_right < a.left || i->bbox_left > a.right || i->bbox_bottom < a.top || i->bbox_top > a.bottom;
}

bool OutsideView(const ViewArea& a, CInstance* i) {
  if (UsesBox(i)) return BoxMissesRect(a, i) || (a.rotation != 0 && BoxBeyondAnEdge(a, i));
  if (i->x < a.left || i->x > a.right || i->y < a.top || i->y > a.bottom) return true;
  if (a.rotation == 0) return false;
  for (int k = 0; k < 4; ++k)
    if (EdgeValue(a, k, {i->x, i->y}) >= 0) return true;
  return false;
}

bool OnViewBoundary(const ViewArea& a, CInstance* i) {
  if (!UsesBox(i) || BoxMissesRect(a, i)) return false;
  if (a.rotation == 0)
    return i->bbox_left <= a.left || i->bbox_right >= a.right || i->bbox_top <= a.top ||
           i->bbox_bottom >= a.bottom;
  if (BoxBeyondAnEdge(a, i)) return false;
  Point box[4];
  BoxCorners(i, box);
  for (int k = 0; k < 4; ++k)
    for (const Point& p : box)
      if (EdgeValue(a, k, p) > 0) return true;
  return false;
}

void ViewPasses(const RoomDisplay& room) {
  if (!room.viewsEnabled) return;
  ViewArea areas[8];
  for (int j = 0; j < 8; ++j) {
    if (!room.views[j].visible) continue;
    areas[j] = Runner_Globals().majorVersion >= 2 ? CameraArea(room.views[j]) : LegacyArea(room.views[j]);
  }
  int64_t pass = Event_BeginPass();
  for (int j = 0; j < 8; ++j) {
    if (!room.views[j].visible) continue;
    ForEachListed(EV_OTHER_OUTSIDE_VIEW0 + j, pass, [&](CInstance* i) {
      if (OutsideView(areas[j], i)) Perform_Event(i, i, EV_OTHER, EV_OTHER_OUTSIDE_VIEW0 + j);
    });
  }
  pass = Event_BeginPass();
  for (int j = 0; j < 8; ++j) {
    if (!room.views[j].visible) continue;
    ForEachListed(EV_OTHER_BOUNDARY_VIEW0 + j, pass, [&](CInstance* i) {
      if (OnViewBoundary(areas[j], i)) Perform_Event(i, i, EV_OTHER, EV_OTHER_BOUNDARY_VIEW0 + j);
    });
  }
}

}  // namespace

void Run_OtherEvents() {
  RoomSettings* room = Room_Settings(Run_Room());
  if (!room) return;
  OutsideRoomPass(*room);
  BoundaryPass(*room);
  ViewPasses(Run_Room()->display);
}
