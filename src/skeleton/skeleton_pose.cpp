// Turning the runner's frame numbers into animation time, and the bounding
// polygons that collision reads. The instance's angle is not given to the
// skeleton: it turns the polygons here (and the vertices when drawing).
#include <cmath>

#include "core/values/operators.h"
#include "skeleton/skeleton_instance.h"

namespace {
constexpr double kPi = 3.1415927410125732;
}  // namespace

void TrackEntry_RewindMixingFrom(skelkit::TrackEntry* entry, float seconds) {
  skelkit::TrackEntry* from = entry->mixingFrom;
  if (!from) return;
  TrackEntry_RewindMixingFrom(from, seconds);
  from->trackTime = std::max(0.0f, from->trackTime + seconds * from->timeScale);
  entry->mixTime += std::fabs(seconds);
}

bool CSkeletonInstance::AdvancePose(float frame, float x, float y, float xs, float ys, float angle,
                                    double spriteRate) {
  if (!skeleton) return false;
  skelkit::Skeleton& s = *skeleton;
  const bool frameDiffers = std::fabs(lastFrame - frame) > Math_Epsilon();
  // Exact comparisons, so that a NaN always counts as a change.
  const bool same = x == s.x && y == s.y && xs == s.scaleX && ys == s.scaleY && angle == lastAngle;
  if (animationChanged || frameDiffers || !same) {
    const double perFrame = 1.0 / spriteRate;
    const skelkit::TrackEntry* first = state->Track(0);
    const float count = first && first->animation ? float(first->animation->duration / perFrame) : 0;
    float now = FmodPositive(frame, count), old = FmodPositive(lastFrame, count);
    if (animationChanged && count == 0) {
      state->Update(1);
    } else if (frameDiffers && old != now) {
      int32_t direction = 0;
      if (std::fabs(now - old) < count / 2) direction = old < now ? 1 : -1;
      if (lastDirection <= 0) {
        if (lastDirection == -1 && old < now) old += count;  // a backward run wraps past the start
      } else if (old > now) {
        now += count;  // a forward run wraps past the end
      }
      float step = float((now - old) * perFrame);
      if (!(step >= 0)) {
        for (int32_t t = 0; t < state->TrackCount(); ++t) {
          skelkit::TrackEntry* e = state->Track(t);
          if (!e) continue;
          e->trackTime += step;
          TrackEntry_RewindMixingFrom(e, step);
          if (e->trackTime < 0) {
            const float d = e->animation ? e->animation->duration : 0;
            e->trackTime = e->loop && d > 0 ? d - std::fmod(-e->trackTime, d) : 0;
          }
        }
        step = 0;
      }
      state->Update(step);
      lastDirection = direction;
      lastFrame = frame;
    }
    state->Apply(s);
    return true;
  }
  return false;
}

void CSkeletonInstance::PlacePose(float x, float y, float xs, float ys, float angle) {
  if (!skeleton) return;
  skelkit::Skeleton& s = *skeleton;
  s.x = x, s.y = y, s.scaleX = xs, s.scaleY = ys;
  lastAngle = angle;
  animationChanged = false;
}

bool CSkeletonInstance::UpdatePose(float frame, float x, float y, float xs, float ys, float angle,
                                   double spriteRate) {
  if (!AdvancePose(frame, x, y, xs, ys, angle, spriteRate)) return false;
  PlacePose(x, y, xs, ys, angle);
  UpdateWorldAndBounds();
  return true;
}

void CSkeletonInstance::UpdateWorldAndBounds() {
  if (!skeleton || !bounds) return;
  skeleton->UpdateWorldTransform();
  bounds->Update(*skeleton, true);
  const double a = -double(lastAngle) * kPi / 180;
  const double c = std::cos(a), sn = std::sin(a);
  const double sx = skeleton->x, sy = skeleton->y;
  bool first = true;
  for (skelkit::BoundsSet::Polygon& polygon : bounds->polygons) {
    std::vector<float>& v = polygon.vertices;
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
      const double dx = v[i] - sx, dy = v[i + 1] - sy;
      v[i] = float(c * dx - sn * dy + sx);
      v[i + 1] = float(sn * dx + c * dy + sy);
      if (first) {
        bounds->minX = bounds->maxX = v[i];
        bounds->minY = bounds->maxY = v[i + 1];
        first = false;
      }
      bounds->minX = std::min(bounds->minX, v[i]), bounds->maxX = std::max(bounds->maxX, v[i]);
      bounds->minY = std::min(bounds->minY, v[i + 1]), bounds->maxY = std::max(bounds->maxY, v[i + 1]);
    }
  }
}

bool CSkeletonInstance::GetBoundsMinMax(float* minX, float* minY, float* maxX, float* maxY) {
  if (!bounds) return false;
  UpdateWorldAndBounds();
  if (bounds->polygons.empty()) return false;
  *minX = bounds->minX, *minY = bounds->minY, *maxX = bounds->maxX, *maxY = bounds->maxY;
  return true;
}

int32_t CSkeletonInstance::GetBoundingBoxCount() {
  UpdateWorldAndBounds();
  return bounds ? bounds->PolygonCount() : 0;
}

bool CSkeletonInstance::GetBoundingBox(int32_t index, std::string* name, int32_t* points,
                                       std::vector<float>* vertices) {
  if (!bounds || index < 0) return false;
  UpdateWorldAndBounds();
  if (index >= bounds->PolygonCount()) return false;
  const std::vector<float>& v = bounds->polygons[size_t(index)].vertices;
  if (name) *name = bounds->boundingBoxes[size_t(index)]->name;
  if (points) *points = int32_t(v.size() / 2);
  if (vertices) *vertices = v;
  return true;
}
