// The particle layer: buffers, groups, region removal and the step.
#include "physics/physics_particles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "physics/physics_debug_draw.h"

namespace {

// Share of a pair's overlap taken out per step: small enough to settle,
// large enough that a column of liquid does not sink into itself.
constexpr float kPressureShare = 0.1f;
// How far a stopped particle stays off a surface, so that its next cast
// starts outside the fixture.
constexpr float kSurfaceGap = 0.5f * b2_linearSlop;
constexpr double kGroupGridLimit = 1 << 24;

template <typename T>
void Permute(std::vector<T>& values, const std::vector<int32_t>& order) {
  std::vector<T> out;
  out.reserve(order.size());
  for (int32_t i : order) out.push_back(values[static_cast<size_t>(i)]);
  values.swap(out);
}

// The nearest surface a particle's path meets.
class PathCast : public b2QueryCallback {
 public:
  PathCast(b2Vec2 from, b2Vec2 to) {
    input_.p1 = from;
    input_.p2 = to;
    input_.maxFraction = 1;
  }
  bool ReportFixture(b2Fixture* fixture) override {
    if (fixture->IsSensor()) return true;
    near_.push_back(fixture);
    const int32 children = fixture->GetShape()->GetChildCount();
    for (int32 c = 0; c < children; ++c) {
      b2RayCastOutput out;
      if (fixture->RayCast(&out, input_, c) && out.fraction < fraction_) {
        fraction_ = out.fraction;
        normal_ = out.normal;
        hit_ = true;
      }
    }
    return true;
  }
  // Whether a place lies inside one of the fixtures met.
  bool Inside(b2Vec2 p) const {
    for (const b2Fixture* f : near_)
      if (f->TestPoint(p)) return true;
    return false;
  }
  bool hit_ = false;
  float fraction_ = 1;
  b2Vec2 normal_{0, 0};
  std::vector<b2Fixture*> near_;

 private:
  b2RayCastInput input_;
};

// A shape whose grid would hold more points than any particle buffer
// could is not filled (and a step of the grid must move its coordinate).
bool GridFits(const b2AABB& box, float stride) {
  if (!box.IsValid()) return false;
  const b2Vec2 far = b2Max(b2Abs(box.lowerBound), b2Abs(box.upperBound));
  if (far.x + stride == far.x || far.y + stride == far.y) return false;
  const double columns = static_cast<double>(box.upperBound.x - box.lowerBound.x) / stride + 2;
  const double rows = static_cast<double>(box.upperBound.y - box.lowerBound.y) / stride + 2;
  return columns * rows <= kGroupGridLimit;
}

}  // namespace

bool PhysicsParticle_Polygon(const std::vector<b2Vec2>& points, b2PolygonShape* out) {
  // Box2D asserts on a hull of fewer than three points; find three apart
  // that span an area before handing the points over.
  const size_t n = std::min(points.size(), static_cast<size_t>(kParticleGroupPolygonPoints));
  const float weld = 0.5f * b2_linearSlop;
  bool area = false;
  for (size_t i = 0; i < n && !area; ++i)
    for (size_t j = i + 1; j < n && !area; ++j) {
      const b2Vec2 e = points[j] - points[i];
      if (e.LengthSquared() <= weld * weld) continue;
      for (size_t k = j + 1; k < n && !area; ++k) {
        const b2Vec2 f = points[k] - points[i];
        const float cross = b2Cross(e, f);
        area = std::fabs(cross) > weld * e.Length() && f.LengthSquared() > weld * weld;
      }
    }
  if (!area) return false;
  out->Set(points.data(), static_cast<int32>(n));
  out->m_radius = 0.01f;
  return true;
}

void CPhysicsParticleSystem::Append(uint32_t flags, b2Vec2 position, b2Vec2 velocity,
                                    PhysicsParticleColour colour, int32_t category) {
  flags_.push_back(flags);
  positions_.push_back(position);
  velocities_.push_back(velocity);
  colours_.push_back(colour);
  categories_.push_back(category);
}

int32_t CPhysicsParticleSystem::Create(uint32_t flags, b2Vec2 position, b2Vec2 velocity,
                                       PhysicsParticleColour colour, int32_t category) {
  if (Full()) return -1;
  Append(flags, position, velocity, colour, category);
  return Count() - 1;
}

CPhysicsParticleGroup* CPhysicsParticleSystem::CreateGroup(const PhysicsParticleGroupDef& def) {
  auto group = std::make_unique<CPhysicsParticleGroup>();
  group->flags_ = def.groupFlags;
  group->transform_.Set(def.position, def.angle);
  group->destroyAutomatically_ = def.destroyAutomatically;
  group->first_ = group->last_ = Count();
  b2CircleShape circle;
  b2PolygonShape polygon;
  const b2Shape* shape = nullptr;
  if (def.shape == PhysicsParticleGroupDef::kCircle) {
    circle.m_radius = def.radius;
    shape = &circle;
  } else if (def.shape == PhysicsParticleGroupDef::kBox) {
    polygon.SetAsBox(def.halfExtents.x, def.halfExtents.y);
    shape = &polygon;
  } else if (def.shape == PhysicsParticleGroupDef::kPolygon &&
             PhysicsParticle_Polygon(def.points, &polygon)) {
    shape = &polygon;
  }
  const float stride = 2 * radius_;
  b2AABB box;
  if (shape) shape->ComputeAABB(&box, group->transform_, 0);
  if (shape && stride > 0 && std::isfinite(stride) && GridFits(box, stride)) {
    const float y0 = std::floor(box.lowerBound.y / stride) * stride;
    const float x0 = std::floor(box.lowerBound.x / stride) * stride;
    for (float y = y0; y < box.upperBound.y && !Full(); y += stride)
      for (float x = x0; x < box.upperBound.x && !Full(); x += stride) {
        const b2Vec2 p(x, y);
        if (!shape->TestPoint(group->transform_, p)) continue;
        const b2Vec2 v = def.linearVelocity + b2Cross(def.angularVelocity, p - def.position);
        Append(def.flags, p, v, def.colour, def.category);
      }
  }
  group->last_ = Count();
  groups_.push_back(std::move(group));
  return groups_.back().get();
}

void CPhysicsParticleSystem::Reorder(const std::vector<int32_t>& order) {
  Permute(flags_, order);
  Permute(positions_, order);
  Permute(velocities_, order);
  Permute(colours_, order);
  Permute(categories_, order);
}

void CPhysicsParticleSystem::JoinGroups(CPhysicsParticleGroup* a, CPhysicsParticleGroup* b) {
  if (!a || !b || a == b) return;
  // New order: everything up to A's end without B's run, B's run, the rest.
  std::vector<int32_t> order;
  order.reserve(flags_.size());
  const int32_t bCount = b->Count();
  for (int32_t i = 0; i < a->last_; ++i)
    if (i < b->first_ || i >= b->last_) order.push_back(i);
  for (int32_t i = b->first_; i < b->last_; ++i) order.push_back(i);
  for (int32_t i = a->last_; i < Count(); ++i)
    if (i < b->first_ || i >= b->last_) order.push_back(i);
  Reorder(order);
  // Runs between the two move by B's length.
  const bool bBeforeA = b->first_ < a->first_;
  for (auto& g : groups_) {
    if (g.get() == a || g.get() == b) continue;
    if (bBeforeA && g->first_ >= b->last_ && g->last_ <= a->last_) {
      g->first_ -= bCount;
      g->last_ -= bCount;
    } else if (!bBeforeA && g->first_ >= a->last_ && g->last_ <= b->first_) {
      g->first_ += bCount;
      g->last_ += bCount;
    }
  }
  const int32_t aCount = a->Count();
  if (bBeforeA) a->first_ -= bCount;
  a->last_ = a->first_ + aCount + bCount;
  for (auto it = groups_.begin(); it != groups_.end(); ++it)
    if (it->get() == b) {
      groups_.erase(it);
      break;
    }
}

void CPhysicsParticleSystem::DestroyGroup(CPhysicsParticleGroup* group) {
  if (!group) return;
  for (int32_t i = group->first_; i < group->last_; ++i) flags_[static_cast<size_t>(i)] |= kParticleZombie;
  for (auto it = groups_.begin(); it != groups_.end(); ++it)
    if (it->get() == group) {
      groups_.erase(it);
      break;
    }
}

void CPhysicsParticleSystem::DestroyInShape(const b2Shape& shape, const b2Transform& transform) {
  for (int32_t i = 0; i < Count(); ++i)
    if (shape.TestPoint(transform, positions_[static_cast<size_t>(i)]))
      flags_[static_cast<size_t>(i)] |= kParticleZombie;
}

void CPhysicsParticleSystem::RemoveZombies() {
  const int32_t n = Count();
  std::vector<int32_t> keptBefore(static_cast<size_t>(n) + 1, 0);
  std::vector<int32_t> order;
  order.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const bool keep = (flags_[static_cast<size_t>(i)] & kParticleZombie) == 0;
    keptBefore[static_cast<size_t>(i) + 1] = keptBefore[static_cast<size_t>(i)] + (keep ? 1 : 0);
    if (keep) order.push_back(i);
  }
  if (static_cast<int32_t>(order.size()) == n) return;
  Reorder(order);
  // A group keeps its record however many it lost.
  for (auto& g : groups_) {
    g->first_ = keptBefore[static_cast<size_t>(g->first_)];
    g->last_ = keptBefore[static_cast<size_t>(g->last_)];
  }
}

// Pairs closer than a diameter push apart in proportion to their overlap
// and lose the speed with which they approach, times the damping.
void CPhysicsParticleSystem::Pressure(float dt) {
  const int32_t n = Count();
  const float d = 2 * radius_;
  if (n < 2 || !(d > 0) || !std::isfinite(d) || dt <= 0) return;
  // Cells of diameter size, as a sorted list of (cell, particle).
  b2Vec2 lo(FLT_MAX, FLT_MAX);
  for (const b2Vec2& p : positions_)
    if (p.IsValid()) lo = b2Min(lo, p);
  const float inv = 1 / d;
  constexpr int64_t kRow = int64_t{1} << 31;
  // Far-flung particles share the edge cells; the distance test still
  // tells them apart.
  auto cell = [&](float v, float low) {
    const double c = std::floor(static_cast<double>(v - low) * inv);
    return static_cast<int64_t>(std::clamp(c, 0.0, static_cast<double>(kRow - 2)));
  };
  auto cellX = [&](float x) { return cell(x, lo.x); };
  auto cellY = [&](float y) { return cell(y, lo.y); };
  std::vector<std::pair<int64_t, int32_t>> cells;
  cells.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const b2Vec2& p = positions_[static_cast<size_t>(i)];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    cells.emplace_back(cellY(p.y) * kRow + cellX(p.x), i);
  }
  std::sort(cells.begin(), cells.end());
  const float damping = b2Clamp(damping_, 0.0f, 1.0f);
  const float push = kPressureShare * d / dt;
  auto pair = [&](int32_t i, int32_t j) {
    b2Vec2& pi = positions_[static_cast<size_t>(i)];
    b2Vec2& pj = positions_[static_cast<size_t>(j)];
    b2Vec2 delta = pj - pi;
    const float dist2 = delta.LengthSquared();
    if (dist2 >= d * d) return;
    const float dist = std::sqrt(dist2);
    const b2Vec2 normal = dist > b2_epsilon ? (1 / dist) * delta : b2Vec2(0, 1);
    const bool fi = flags_[static_cast<size_t>(i)] & kParticleFixed;
    const bool fj = flags_[static_cast<size_t>(j)] & kParticleFixed;
    if (fi && fj) return;
    const float wi = fi ? 0.0f : (fj ? 1.0f : 0.5f), wj = fj ? 0.0f : (fi ? 1.0f : 0.5f);
    b2Vec2& vi = velocities_[static_cast<size_t>(i)];
    b2Vec2& vj = velocities_[static_cast<size_t>(j)];
    float change = push * (1 - dist / d);
    const float approach = b2Dot(vj - vi, normal);
    if (approach < 0) change -= damping * approach;
    vi -= (wi * change) * normal;
    vj += (wj * change) * normal;
  };
  // Each particle against the later ones of its own cell and every one of
  // the cells to its right, below-left, below and below-right.
  auto rangeOf = [&](int64_t key, size_t* begin, size_t* end) {
    auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(key, INT32_MIN));
    *begin = static_cast<size_t>(it - cells.begin());
    size_t e = *begin;
    while (e < cells.size() && cells[e].first == key) ++e;
    *end = e;
  };
  for (size_t a = 0; a < cells.size();) {
    size_t b = a;
    while (b < cells.size() && cells[b].first == cells[a].first) ++b;
    const int64_t key = cells[a].first;
    const int64_t neighbours[] = {key + 1, key + kRow - 1, key + kRow, key + kRow + 1};
    for (size_t s = a; s < b; ++s) {
      for (size_t t = s + 1; t < b; ++t) pair(cells[s].second, cells[t].second);
    }
    for (int64_t k : neighbours) {
      size_t nb, ne;
      rangeOf(k, &nb, &ne);
      for (size_t s = a; s < b; ++s)
        for (size_t t = nb; t < ne; ++t) pair(cells[s].second, cells[t].second);
    }
    a = b;
  }
}

void CPhysicsParticleSystem::Move(float dt) {
  for (int32_t i = 0; i < Count(); ++i) {
    if (flags_[static_cast<size_t>(i)] & kParticleFixed) continue;
    b2Vec2& p = positions_[static_cast<size_t>(i)];
    b2Vec2& v = velocities_[static_cast<size_t>(i)];
    const b2Vec2 to = p + dt * v;
    if (!to.IsValid() || (to - p).LengthSquared() == 0) {
      if (to.IsValid()) p = to;
      continue;
    }
    PathCast cast(p, to);
    b2AABB box;
    box.lowerBound = b2Min(p, to);
    box.upperBound = b2Max(p, to);
    world_->QueryAABB(&cast, box);
    b2Vec2 next = to;
    if (cast.hit_) {
      next = p + cast.fraction_ * (to - p) + kSurfaceGap * cast.normal_;
      const float into = b2Dot(v, cast.normal_);
      if (into < 0) v -= into * cast.normal_;
    }
    // Where surfaces meet, a cast can slip past an edge: a particle never
    // moves into a fixture, it stays and stops.
    if (cast.Inside(next)) {
      v.SetZero();
      continue;
    }
    p = next;
  }
}

void CPhysicsParticleSystem::Step(float dt) {
  RemoveZombies();
  if (!(dt > 0)) return;
  const b2Vec2 g = dt * gravityScale_ * world_->GetGravity();
  for (int32_t i = 0; i < Count(); ++i)
    if (!(flags_[static_cast<size_t>(i)] & kParticleFixed)) velocities_[static_cast<size_t>(i)] += g;
  Pressure(dt);
  Move(dt);
}

float CPhysicsParticleSystem::GroupMass(const CPhysicsParticleGroup& g) const {
  const float d = 2 * radius_;
  return density_ * d * d * static_cast<float>(g.Count());
}

b2Vec2 CPhysicsParticleSystem::GroupCentre(const CPhysicsParticleGroup& g) const {
  b2Vec2 sum(0, 0);
  if (g.Count() <= 0) return sum;
  for (int32_t i = g.first_; i < g.last_; ++i) sum += positions_[static_cast<size_t>(i)];
  return (1.0f / static_cast<float>(g.Count())) * sum;
}

b2Vec2 CPhysicsParticleSystem::GroupLinearVelocity(const CPhysicsParticleGroup& g) const {
  b2Vec2 sum(0, 0);
  if (g.Count() <= 0) return sum;
  for (int32_t i = g.first_; i < g.last_; ++i) sum += velocities_[static_cast<size_t>(i)];
  return (1.0f / static_cast<float>(g.Count())) * sum;
}

float CPhysicsParticleSystem::GroupInertia(const CPhysicsParticleGroup& g) const {
  if (g.Count() <= 0) return 0;
  const float d = 2 * radius_;
  const float m = density_ * d * d;
  const b2Vec2 c = GroupCentre(g);
  float sum = 0;
  for (int32_t i = g.first_; i < g.last_; ++i)
    sum += m * (positions_[static_cast<size_t>(i)] - c).LengthSquared();
  return sum;
}

float CPhysicsParticleSystem::GroupAngularVelocity(const CPhysicsParticleGroup& g) const {
  const float inertia = GroupInertia(g);
  if (inertia <= 0) return 0;
  const float d = 2 * radius_;
  const float m = density_ * d * d;
  const b2Vec2 c = GroupCentre(g), v = GroupLinearVelocity(g);
  float sum = 0;
  for (int32_t i = g.first_; i < g.last_; ++i)
    sum += m * b2Cross(positions_[static_cast<size_t>(i)] - c, velocities_[static_cast<size_t>(i)] - v);
  return sum / inertia;
}

void CPhysicsParticleSystem::DebugDraw(CPhysicsDebugRender* drawer) const {
  if (!drawer || flags_.empty()) return;
  std::vector<uint32_t> colours;
  colours.reserve(colours_.size());
  for (const PhysicsParticleColour& c : colours_)
    colours.push_back(uint32_t{c.r} | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16) | (uint32_t{c.a} << 24));
  drawer->DrawParticles(positions_.data(), radius_, colours.data(), Count());
}
