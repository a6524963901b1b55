#include "world/collision/rtree.h"

#include <algorithm>

bool Collision_LineHitsBox(float x, float y, float dx, float dy, const RTreeRect<float>& box) {
  const float x2 = x + dx;
  const float y1 = y;
  float y2 = y + dy;
  if (x >= box.maxx + 1 || x2 < box.minx) return false;
  const float bottom = box.maxy + 1;
  if (std::min(y1, y2) >= bottom) return false;
  // yl: the line's height where it enters the box's columns.
  const float yl = x < box.minx ? y1 + (box.minx - x) * (y2 - y1) / (x2 - x) : y1;
  if (box.miny > std::max(y1, y2)) return false;
  // Clip the far end to the box's right edge. A vertical line (nothing to
  // clip over) would divide zero by zero here.
  const float run = x2 - std::max(x, box.minx);
  if (box.maxx < x2 && run != 0) y2 += (box.maxx - x2) * (y2 - yl) / run;
  if (box.miny > yl && box.miny > y2) return false;
  if (bottom <= yl && bottom <= y2) return false;
  return true;
}
