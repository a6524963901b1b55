// move_and_collide: a move in steps toward (dx, dy) that stops at what it
// hits, or slides around it, and answers with the array of what it hit.
#include <cmath>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/values/operators.h"
#include "world/collision/collision_builtins.h"
#include "world/collision/collision_queries.h"
#include "world/instance.h"
#include "world/motion/motion.h"

namespace {

constexpr float kHalfRoot2 = 0.70710677f;

// The movement limits around the start; a limit is off when its maximum
// move is negative.
struct Limits {
  bool onX = false, onY = false;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  float ClampX(float x) const { return onX ? (x < x1 ? x1 : std::fmin(x, x2)) : x; }
  float ClampY(float y) const { return onY ? (y < y1 ? y1 : std::fmin(y, y2)) : y; }
};

struct CollideState {
  CInstance* self;
  RValue target;
  RValue* hits;
  Limits limits;
};

bool Hits(CollideState& s, float x, float y, RValue* hit) {
  *hit = Collision_InstancePlaceTarget(s.self, x, y, s.target);
  return !(hit->Kind() == VALUE_REAL && hit->real == -1);
}

// Tests the point; a hit joins the result unless an equal one is there.
bool HitAt(CollideState& s, float x, float y) {
  RValue hit;
  if (!Hits(s, x, y, &hit)) return false;
  RValueArray* array = s.hits->array;
  for (int32_t k = 0; k < array->length; ++k) {
    if (RValue_Equal(&array->items[k], &hit)) return true;
  }
  RValue_ArraySet(s.hits, &hit, nullptr, array->length);
  return true;
}

// Moves to the candidate when nothing is there.
bool TryMove(CollideState& s, float x, float y) {
  x = s.limits.ClampX(x);
  y = s.limits.ClampY(y);
  if (HitAt(s, x, y)) return false;
  s.self->SetPosition(x, y);
  return true;
}

// The k-th slide candidates around a blocked step of length len; the
// number of steps it consumed (k), or 0 when none was free.
int32_t Slide(CollideState& s, float ux, float uy, float len, int32_t count, bool hasSlide, float sx,
              float sy) {
  for (int32_t k = 1; k <= count; ++k) {
    float fk = static_cast<float>(k), x = s.self->x, y = s.self->y, m = len * kHalfRoot2;
    if (hasSlide) {
      if (TryMove(s, x + m * (ux + fk * sx), y + m * (uy + fk * sy))) return k;
      continue;
    }
    if (TryMove(s, x + m * (ux + fk * uy), y + m * (uy - fk * ux))) return k;
    if (TryMove(s, x + m * (ux - fk * uy), y + m * (uy + fk * ux))) return k;
  }
  return 0;
}

float OptionalFloat(int argc, RValue* args, int32_t i, float fallback) {
  return argc > i && args[i].Kind() != VALUE_UNDEFINED ? Arg_GetFloat(args, i) : fallback;
}

// Plain numbers -1 and -2 stand for self and other; false for noone.
bool ResolveTarget(const RValue& given, CInstance* self, CInstance* other, RValue* out) {
  *out = given;
  if (given.Kind() != VALUE_REAL) return true;
  if (given.real == -4) return false;
  if (given.real == -1) *out = RValue(static_cast<double>(self->id));
  if (given.real == -2 && other) *out = RValue(static_cast<double>(other->id));
  return true;
}

void Walk(CollideState& s, float dx, float dy, int32_t iterations, float xoff, float yoff) {
  float length = std::sqrt(dx * dx + dy * dy);
  float ux = dx / length, uy = dy / length;
  bool hasSlide = xoff != 0 || yoff != 0;
  float slideLength = std::sqrt(xoff * xoff + yoff * yoff);
  float sx = hasSlide ? xoff / slideLength : 0, sy = hasSlide ? yoff / slideLength : 0;
  if (iterations <= 0) return;
  float step = length / static_cast<float>(iterations), remaining = length;
  for (int32_t i = 0; i < iterations && remaining > 0; ++i) {
    float len = std::fmin(step, remaining);
    if (TryMove(s, s.self->x + len * ux, s.self->y + len * uy)) {
      remaining -= len;
      continue;
    }
    int32_t used = Slide(s, ux, uy, len, iterations - i, hasSlide, sx, sy);
    if (used == 0) return;
    remaining -= static_cast<float>(used) * len;
  }
}

void F_MoveAndCollide(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (!Collision_IsInstance(self)) {
    Error_Report("Error:: move_and_collide::current self is not an instance");
    return;
  }
  RValue_NewArray(&result, 0);
  float dx = Arg_GetFloat(args, 0), dy = Arg_GetFloat(args, 1);
  int32_t iterations = argc > 3 && args[3].Kind() != VALUE_UNDEFINED ? Arg_GetInt32(args, 3) : 4;
  float xoff = OptionalFloat(argc, args, 4, 0), yoff = OptionalFloat(argc, args, 5, 0);
  float maxX = OptionalFloat(argc, args, 6, -1), maxY = OptionalFloat(argc, args, 7, -1);
  CollideState s{self, RValue(), &result, {}};
  if (!ResolveTarget(args[2], self, other, &s.target)) return;
  float x0 = self->x, y0 = self->y;
  s.limits = {maxX >= 0, maxY >= 0, x0 - maxX, x0 + maxX, y0 - maxY, y0 + maxY};
  double epsilon = Math_Epsilon();
  RValue startHit;
  if (Hits(s, x0, y0, &startHit) || (std::fabs(dx) < epsilon && std::fabs(dy) < epsilon)) return;
  Walk(s, dx, dy, iterations, xoff, yoff);
}

}  // namespace

void MotionCollide_Register() {
  Code_Function_Add("move_and_collide", F_MoveAndCollide, 5);
}
