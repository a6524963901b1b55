// The per-frame motion update and the move back ends.
#include "world/motion/motion.h"

#include <cmath>
#include <cstdlib>

#include "ds/language/random.h"
#include "world/collision/collision_hooks.h"
#include "world/collision/collision_queries.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/instance.h"
#include "world/room_hooks.h"

bool Motion_PlaceFree(CInstance* self, float x, float y) {
  return Command_PlaceFree(self, x, y);
}

bool Motion_PlaceEmpty(CInstance* self, float x, float y) {
  return Command_PlaceEmpty(self, x, y, kTargetAll);
}

bool Motion_PlaceMeeting(CInstance* self, float x, float y, int32_t target) {
  return Command_PlaceMeeting(self, target, x, y);
}

bool Motion_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2) {
  return self->CollisionRectangle(x1, y1, x2, y2, true);
}

bool Motion_IntegerBounds() {
  return g_IntegerCollisionBounds;
}

bool Motion_HasSpriteOrMask(CInstance* self) {
  SpriteInfo info;
  return Sprite_GetInfo(self->sprite_index, &info) || Sprite_GetInfo(self->mask_index, &info);
}

float Motion_DegreesToRadians(float degrees) {
  return degrees * 3.1415927f / 180.0f;
}

float Motion_Nearest(float v) {
  return std::nearbyint(v);
}

// Friction slows toward 0 without passing it; a negative friction speeds up.
void CInstance::ApplyFrictionAndGravity() {
  if (friction != 0) {
    float s = speed;
    float n = s > 0 ? s - friction : s + friction;
    if ((s > 0 && n < 0) || (s < 0 && n > 0)) {
      speed = 0;
      ComputeHVSpeed();
    } else if (s != 0 && n != s) {
      speed = n;
      ComputeHVSpeed();
    }
  }
  if (gravity != 0) {
    float r = Motion_DegreesToRadians(gravity_direction);
    hspeed += std::cos(r) * gravity;
    vspeed -= std::sin(r) * gravity;
    ComputeDirectionSpeed();
  }
}

void CInstance::AddMotion(float dir, float spd) {
  float r = Motion_DegreesToRadians(dir);
  hspeed += std::cos(r) * spd;
  vspeed -= std::sin(r) * spd;
  ComputeDirectionSpeed();
}

// Friction acts before gravity, and both before the position changes.
void Motion_UpdateInstance(CInstance* i, int64_t pass) {
  i->ApplyFrictionAndGravity();
  if (i->AdvancePath() && i->creationPassStamp <= pass) Perform_Event(i, i, EV_OTHER, EV_OTHER_END_OF_PATH);
  i->SetPosition(i->x + i->hspeed, i->y + i->vspeed);
}

// The successor is read first: an End Of Path event may destroy the
// instance, which only flags it until the stage ends.
void Run_MotionStage() {
  int64_t pass = Event_BeginPass();
  for (CInstance* i = Room_FirstActive(Run_Room()); i;) {
    CInstance* next = i->roomNext;
    if (!Event_Skip(i)) Motion_UpdateInstance(i, pass);
    i = next;
  }
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
  self->SetHSpeed(x - self->x);
  self->SetVSpeed(y - self->y);
  self->SetSpeed(speed);
}

void Command_MoveSnap(CInstance* self, float hsnap, float vsnap) {
  float x = self->x, y = self->y;
  if (hsnap > 0) x = Motion_Nearest(x / hsnap) * hsnap;
  if (vsnap > 0) y = Motion_Nearest(y / vsnap) * vsnap;
  self->SetPosition(x, y);
}

namespace {

// true: nothing in the way at (x, y).
bool Clear(CInstance* self, float x, float y, bool all) {
  return all ? Motion_PlaceEmpty(self, x, y) : Motion_PlaceFree(self, x, y);
}

int32_t StepCount(float maxDistance) {
  return maxDistance <= 0 ? 1000 : static_cast<int32_t>(Motion_Nearest(maxDistance));
}

}  // namespace

void Command_MoveContact(CInstance* self, float direction, float maxDistance, bool all) {
  float r = Motion_DegreesToRadians(direction);
  float ux = std::cos(r), uy = -std::sin(r);
  if (!Clear(self, self->x, self->y, all)) return;
  for (int32_t k = StepCount(maxDistance); k > 0; --k) {
    float nx = self->x + ux, ny = self->y + uy;
    if (!Clear(self, nx, ny, all)) return;
    self->SetPosition(nx, ny);
  }
}

void Command_MoveOutside(CInstance* self, float direction, float maxDistance, bool all) {
  float r = Motion_DegreesToRadians(direction);
  float ux = std::cos(r), uy = -std::sin(r);
  if (Clear(self, self->x, self->y, all)) return;
  for (int32_t k = StepCount(maxDistance); k > 0; --k) {
    self->SetPosition(self->x + ux, self->y + uy);
    if (Clear(self, self->x, self->y, all)) return;
  }
}

namespace {

void BounceSimple(CInstance* self, float x0, float y0, bool all) {
  bool h = Clear(self, x0 + self->hspeed, y0, all);
  bool v = Clear(self, x0, y0 + self->vspeed, all);
  bool g = Clear(self, x0 + self->hspeed, y0 + self->vspeed, all);
  if (!h) {
    self->SetHSpeed(-self->hspeed);
    if (!v) self->SetVSpeed(-self->vspeed);
  } else if (!v) {
    self->SetVSpeed(-self->vspeed);
  } else if (!g) {
    self->SetHSpeed(-self->hspeed);
    self->SetVSpeed(-self->vspeed);
  }
}

// The first free probe at a0 + sign * 10k (k = 1..35), or a0 + sign * 350;
// every failed probe counts as an obstacle met.
float FirstFreeAngle(CInstance* self, float x0, float y0, float a0, float sign, bool all, bool* found,
                     bool* obstacle) {
  for (int32_t k = 1; k <= 35; ++k) {
    float a = a0 + sign * 10.0f * static_cast<float>(k);
    float r = Motion_DegreesToRadians(a);
    if (Clear(self, x0 + std::cos(r) * self->speed, y0 - std::sin(r) * self->speed, all)) {
      *found = true;
      return a;
    }
    *obstacle = true;
  }
  *found = false;
  return a0 + sign * 350.0f;
}

}  // namespace

void Command_MoveBounce(CInstance* self, bool advanced, bool all) {
  bool obstacle = false;
  if (!Clear(self, self->x, self->y, all)) {
    self->SetPosition(self->xprevious, self->yprevious);
    obstacle = true;
  }
  float x0 = self->x, y0 = self->y;
  if (!advanced) {
    BounceSimple(self, x0, y0, all);
    return;
  }
  float a0 = Motion_Nearest(self->direction / 10.0f) * 10.0f;
  bool found = false;
  float a1 = FirstFreeAngle(self, x0, y0, a0, -1.0f, all, &found, &obstacle);
  float a2 = FirstFreeAngle(self, x0, y0, a0, 1.0f, all, &found, &obstacle);
  if (found && !obstacle) return;
  self->SetDirection(a1 + a2 + 180.0f - a0);
}

namespace {

// Wraps one coordinate; touching the margin exactly does not wrap.
float Wrap(float v, float size, float margin) {
  if (v < -margin) v = v + size + 2 * margin;
  if (v > size + margin) v = v - size - 2 * margin;
  return v;
}

// A value in min..max (max excluded), from the runtime's one generator; an
// empty range gives min itself rather than asking for a number modulo 0.
float RandomIn(int32_t min, int32_t max, int32_t snap) {
  int32_t span = max - min;
  float v = static_cast<float>(min + (span != 0 ? static_cast<int32_t>(Random_IRandom(span)) : 0));
  if (snap > 0) v = std::floor(v / static_cast<float>(snap)) * static_cast<float>(snap);
  return v;
}

}  // namespace

void Command_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin) {
  RoomSettings* room = Room_Settings(Run_Room());
  if (!room) return;
  float x = horizontal ? Wrap(self->x, static_cast<float>(room->width), margin) : self->x;
  float y = vertical ? Wrap(self->y, static_cast<float>(room->height), margin) : self->y;
  self->SetPosition(x, y);
}

void Command_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap) {
  RoomSettings* room = Room_Settings(Run_Room());
  if (!room) return;
  int32_t xmin = 0, xmax = room->width, ymin = 0, ymax = room->height;
  if (Motion_HasSpriteOrMask(self)) {
    self->ComputeBoundingBox(true);
    float w = static_cast<float>(room->width), h = static_cast<float>(room->height);
    xmin = static_cast<int32_t>(Motion_Nearest(self->x - self->bbox_left));
    xmax = static_cast<int32_t>(Motion_Nearest(w + self->x - self->bbox_right));
    ymin = static_cast<int32_t>(Motion_Nearest(self->y - self->bbox_top));
    ymax = static_cast<int32_t>(Motion_Nearest(h + self->y - self->bbox_bottom));
  }
  for (int32_t tries = 0; tries < 100; ++tries) {
    float nx = RandomIn(xmin, xmax, hsnap);
    float ny = RandomIn(ymin, ymax, vsnap);
    if (Motion_PlaceFree(self, nx, ny)) {
      self->SetPosition(nx, ny);
      return;
    }
  }
}
