#include "support/collision_stand_in.h"

#include "core/error.h"
#include "instance/instance.h"

CollisionStandInLog& CollisionStandIns() {
  static CollisionStandInLog log;
  return log;
}

namespace {

bool Record(const char* name, const PlacedMask& m, float a, float b, float c, float d) {
  CollisionStandInLog& log = CollisionStandIns();
  log.maskCalls.emplace_back(name);
  log.lastMask = m;
  log.lastShape = {a, b, c, d};
  return log.maskAnswer;
}

}  // namespace

bool CollisionStandIn_GetSprite(int32_t sprite, CollisionSprite* out) {
  auto it = CollisionStandIns().sprites.find(sprite);
  if (it == CollisionStandIns().sprites.end()) return false;
  *out = it->second;
  return true;
}

void CollisionStandIn_ScaledBox(int32_t sprite, float xscale, float yscale, float out[4]) {
  const std::array<float, 4>& b = CollisionStandIns().nineSliceBoxes[sprite];
  out[0] = b[0] * xscale;
  out[1] = b[1] * yscale;
  out[2] = b[2] * xscale;
  out[3] = b[3] * yscale;
}

bool CollisionStandIn_Point(const PlacedMask& m, int32_t px, int32_t py) {
  return Record("point", m, static_cast<float>(px), static_cast<float>(py), 0, 0);
}

bool CollisionStandIn_Rectangle(const PlacedMask& m, const float r[4]) {
  return Record("rectangle", m, r[0], r[1], r[2], r[3]);
}

bool CollisionStandIn_Ellipse(const PlacedMask& m, const float r[4]) {
  return Record("ellipse", m, r[0], r[1], r[2], r[3]);
}

bool CollisionStandIn_Line(const PlacedMask& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return Record("line", m, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                static_cast<float>(y2));
}

bool CollisionStandIn_Instances(const PlacedMask& a, const PlacedMask& b, bool) {
  return Record("instances", a, b.x, b.y, 0, 0);
}

bool CollisionStandIn_TileRectangle(int32_t sprite, const TileCorners, const TileCorners source,
                                    const float rect[4], int32_t) {
  PlacedMask m{sprite, 0, nullptr, source[0], source[1], 1, 1, 0};
  return Record("tile rectangle", m, rect[0], rect[1], rect[2], rect[3]);
}

bool CollisionStandIn_MaskPixel(int32_t sprite, int32_t x, int32_t y) {
  auto& pixel = CollisionStandIns().maskPixel;
  return !pixel || pixel(sprite, x, y);
}

void* CollisionStandIn_GetList(int32_t index) {
  auto& lists = CollisionStandIns().lists;
  auto it = lists.find(index);
  if (it != lists.end()) return &it->second;
  Error_Report("Data structure with index does not exist.");
  return nullptr;
}

void CollisionStandIn_AddToList(void* list, const RValue* value) {
  static_cast<std::vector<RValue>*>(list)->push_back(*value);
}

CInstance* CollisionStandIn_LinkRoom(std::vector<CInstance*>& instances) {
  for (size_t k = 0; k < instances.size(); ++k) {
    instances[k]->roomPrev = k > 0 ? instances[k - 1] : nullptr;
    instances[k]->roomNext = k + 1 < instances.size() ? instances[k + 1] : nullptr;
  }
  return instances.empty() ? nullptr : instances.front();
}
