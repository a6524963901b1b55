// The physics particle builtins: particles, region removal, settings, data
// export into buffers, and groups through the pending definition and the
// world's group table. Lengths are pixels, scaled by the world's scale.
#include <cmath>
#include <string>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/values/conversions.h"
#include "ds/collections/ds_list.h"
#include "io/buffers/buffer_table.h"
#include "physics/physics_particles.h"
#include "physics/physics_world.h"
#include "world/physics/physics_builtin_parts.h"
#include "world/physics/room_physics.h"

// The world of the current room; null after the error that names the
// builtin (or the name given).
CPhysicsWorld* PhysicsParticle_World(const char* name) {
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (!world) {
    std::string text(name);
    text.append("() ");
    text.append(kPhysicsNoWorld);
    Error_ReportText(text.c_str());
  }
  return world;
}

namespace {

CPhysicsWorld* World() {
  return PhysicsParticle_World(Builtin_CurrentName());
}

// Valued rows answer -1 without a world.
CPhysicsWorld* WorldOr(RValue& result, const char* name) {
  CPhysicsWorld* world = PhysicsParticle_World(name);
  if (!world) PhysicsBuiltin_Real(result, -1);
  return world;
}

uint8_t AlphaByte(float alpha) {
  const float v = alpha * 255.0f;
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

PhysicsParticleColour ColourOf(uint32_t colour, float alpha) {
  PhysicsParticleColour c;
  c.r = colour & 0xFF;
  c.g = (colour >> 8) & 0xFF;
  c.b = (colour >> 16) & 0xFF;
  c.a = AlphaByte(alpha);
  return c;
}

b2Vec2 Scaled(const RValue* args, int32_t i, float scale) {
  return b2Vec2(Arg_GetFloat(args, i) * scale, Arg_GetFloat(args, i + 1) * scale);
}

void WriteTyped(IBuffer* buffer, int32_t type, double value) {
  RValue v;
  RValue_AssignReal(&v, value);
  buffer->WriteValue(type, &v);
}

// Writes particles first..last-1 as the flag bits choose and puts the
// buffer's position back.
void ExportRange(const CPhysicsWorld& world, const CPhysicsParticleSystem& ps, int32_t bufferIndex,
                 uint32_t bits, int32_t first, int32_t last) {
  IBuffer* buffer = Buffer_Get(bufferIndex);
  if (!buffer) {
    Error_Report("Illegal Buffer Index %d", bufferIndex);
    return;
  }
  const int32_t start = buffer->position;
  const float inv = world.Scale() != 0 ? 1 / world.Scale() : 0;
  for (int32_t i = first; i < last; ++i) {
    if (bits & 1) WriteTyped(buffer, BUFFER_U32, ps.Flags()[i]);
    if (bits & 2) {
      WriteTyped(buffer, BUFFER_F32, ps.Positions()[i].x * inv);
      WriteTyped(buffer, BUFFER_F32, ps.Positions()[i].y * inv);
    }
    if (bits & 4) {
      WriteTyped(buffer, BUFFER_F32, ps.Velocities()[i].x * inv);
      WriteTyped(buffer, BUFFER_F32, ps.Velocities()[i].y * inv);
    }
    if (bits & 8) {
      const PhysicsParticleColour& c = ps.Colours()[i];
      WriteTyped(
          buffer, BUFFER_U32,
          static_cast<double>((uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b));
    }
    if (bits & 16) WriteTyped(buffer, BUFFER_S32, ps.Categories()[i]);
  }
  buffer->Seek(0, start);
}

// A group of the table, null for a free or outside slot.
CPhysicsParticleGroup* GroupArg(CPhysicsWorld* world, const RValue* args, int32_t i) {
  return world ? world->ParticleGroup(Arg_GetInt32(args, i)) : nullptr;
}

// A group query: -1 without a world, 0 for no group, else the value.
template <typename F>
void GroupQuery(RValue& result, const RValue* args, const char* name, F&& f) {
  CPhysicsWorld* world = WorldOr(result, name);
  if (!world) return;
  CPhysicsParticleGroup* g = GroupArg(world, args, 0);
  PhysicsBuiltin_Real(result, g ? f(*world, *g) : 0.0);
}

}  // namespace

PHYSICS_BUILTIN(F_PhysicsParticleCreate) {
  CPhysicsWorld* world = WorldOr(result, "physics_particle_create");
  if (!world) return;
  const float s = world->Scale();
  const int32_t index = world->Particles().Create(
      Arg_GetUInt32(args, 0), Scaled(args, 1, s), Scaled(args, 3, s),
      ColourOf(Arg_GetUInt32(args, 5), Arg_GetFloat(args, 6)), Arg_GetInt32(args, 7));
  PhysicsBuiltin_Real(result, index);
}

PHYSICS_BUILTIN(F_PhysicsParticleDelete) {
  CPhysicsWorld* world = World();
  if (!world) return;
  CPhysicsParticleSystem& ps = world->Particles();
  const int32_t i = Arg_GetInt32(args, 0);
  if (ps.Valid(i)) ps.Flags()[i] |= kParticleZombie;
}

PHYSICS_BUILTIN(F_PhysicsParticleDeleteRegionCircle) {
  CPhysicsWorld* world = World();
  if (!world) return;
  const float s = world->Scale();
  b2CircleShape circle;
  circle.m_radius = std::fabs(Arg_GetFloat(args, 2) * s);
  b2Transform at;
  at.Set(Scaled(args, 0, s), 0);
  world->Particles().DestroyInShape(circle, at);
}

PHYSICS_BUILTIN(F_PhysicsParticleDeleteRegionBox) {
  CPhysicsWorld* world = World();
  if (!world) return;
  const float s = world->Scale();
  const float hw = std::fabs(Arg_GetFloat(args, 2) * s), hh = std::fabs(Arg_GetFloat(args, 3) * s);
  if (!(hw > 0) || !(hh > 0)) return;  // no area holds no particle
  b2PolygonShape box;
  box.SetAsBox(hw, hh);
  b2Transform at;
  at.Set(Scaled(args, 0, s), 0);
  world->Particles().DestroyInShape(box, at);
}

// A list of fewer than three points apart deletes nothing.
PHYSICS_BUILTIN(F_PhysicsParticleDeleteRegionPoly) {
  CPhysicsWorld* world = World();
  if (!world) return;
  CDS_List* list = DsList_Get(Arg_GetInt32(args, 0));
  if (!list) {
    Error_Report("Data structure with index does not exist.");
    return;
  }
  const int32_t n = list->Size();
  if (n <= 0) return;
  const float s = world->Scale();
  std::vector<b2Vec2> points;
  for (int32_t k = 0; k + 1 < n && points.size() < kParticleGroupPolygonPoints; k += 2) {
    const RValue* x = list->GetItem(k);
    const RValue* y = list->GetItem(k + 1);
    points.emplace_back(static_cast<float>(RValue_AsReal(x)) * s, static_cast<float>(RValue_AsReal(y)) * s);
  }
  b2PolygonShape polygon;
  if (!PhysicsParticle_Polygon(points, &polygon)) return;
  world->Particles().DestroyInShape(polygon, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}

PHYSICS_BUILTIN(F_PhysicsParticleSetFlags) {
  CPhysicsWorld* world = World();
  if (!world) return;
  CPhysicsParticleSystem& ps = world->Particles();
  const int32_t i = Arg_GetInt32(args, 0);
  if (ps.Valid(i)) ps.Flags()[i] = Arg_GetUInt32(args, 1);
}

PHYSICS_BUILTIN(F_PhysicsParticleSetCategoryFlags) {
  CPhysicsWorld* world = World();
  if (!world) return;
  CPhysicsParticleSystem& ps = world->Particles();
  const int32_t category = Arg_GetInt32(args, 0);
  const uint32_t flags = Arg_GetUInt32(args, 1);
  for (int32_t i = 0; i < ps.Count(); ++i)
    if (category == 0 || ps.Categories()[i] == category) ps.Flags()[i] = flags;
}

PHYSICS_BUILTIN(F_PhysicsParticleCount) {
  if (CPhysicsWorld* world = WorldOr(result, "physics_particle_count"))
    PhysicsBuiltin_Real(result, world->Particles().Count());
}

PHYSICS_BUILTIN(F_PhysicsParticleGetMaxCount) {
  if (CPhysicsWorld* world = WorldOr(result, "physics_particle_max_count"))
    PhysicsBuiltin_Real(result, world->Particles().MaxCount());
}

PHYSICS_BUILTIN(F_PhysicsParticleGetRadius) {
  if (CPhysicsWorld* world = WorldOr(result, "physics_particle_radius"))
    PhysicsBuiltin_Real(result, world->Scale() != 0 ? world->Particles().Radius() / world->Scale() : 0.0);
}

PHYSICS_BUILTIN(F_PhysicsParticleGetDensity) {
  if (CPhysicsWorld* world = WorldOr(result, "physics_particle_density"))
    PhysicsBuiltin_Real(result, world->Particles().Density());
}

PHYSICS_BUILTIN(F_PhysicsParticleGetDamping) {
  if (CPhysicsWorld* world = WorldOr(result, "physics_particle_damping"))
    PhysicsBuiltin_Real(result, world->Particles().Damping());
}

PHYSICS_BUILTIN(F_PhysicsParticleGetGravityScale) {
  if (CPhysicsWorld* world = WorldOr(result, "physics_particle_gravity_scale"))
    PhysicsBuiltin_Real(result, world->Particles().GravityScale());
}

PHYSICS_BUILTIN(F_PhysicsParticleSetMaxCount) {
  if (CPhysicsWorld* world = World()) world->Particles().SetMaxCount(Arg_GetInt32(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsParticleSetRadius) {
  if (CPhysicsWorld* world = World()) world->Particles().SetRadius(Arg_GetFloat(args, 0) * world->Scale());
}

PHYSICS_BUILTIN(F_PhysicsParticleSetDensity) {
  if (CPhysicsWorld* world = World()) world->Particles().SetDensity(Arg_GetFloat(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsParticleSetDamping) {
  if (CPhysicsWorld* world = World()) world->Particles().SetDamping(Arg_GetFloat(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsParticleSetGravityScale) {
  if (CPhysicsWorld* world = World()) world->Particles().SetGravityScale(Arg_GetFloat(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsParticleGetData) {
  CPhysicsWorld* world = PhysicsParticle_World("physics_particle_data");
  if (!world) return;
  ExportRange(*world, world->Particles(), Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1), 0,
              world->Particles().Count());
}

PHYSICS_BUILTIN(F_PhysicsParticleGetDataParticle) {
  CPhysicsWorld* world = PhysicsParticle_World("physics_particle_data");
  if (!world) return;
  const int32_t i = Arg_GetInt32(args, 0);
  if (!world->Particles().Valid(i)) return;
  ExportRange(*world, world->Particles(), Arg_GetInt32(args, 1), Arg_GetUInt32(args, 2), i, i + 1);
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetData) {
  CPhysicsWorld* world = PhysicsParticle_World("physics_particle_data");
  if (!world) return;
  const CPhysicsParticleGroup* g = GroupArg(world, args, 0);
  if (!g) return;
  ExportRange(*world, world->Particles(), Arg_GetInt32(args, 1), Arg_GetUInt32(args, 2), g->First(),
              g->Last());
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupBegin) {
  CPhysicsWorld* world = World();
  if (!world) return;
  const float s = world->Scale();
  PhysicsParticleGroupDef& d = world->PendingGroup();
  d.flags = Arg_GetUInt32(args, 0);
  d.groupFlags = Arg_GetUInt32(args, 1);
  d.position = Scaled(args, 2, s);
  d.angle = -Arg_GetFloat(args, 4) * kPhysicsPi / 180.0f;
  d.linearVelocity = Scaled(args, 5, s);
  d.angularVelocity = Arg_GetFloat(args, 7) * kPhysicsPi / 180.0f;
  d.colour = ColourOf(Arg_GetUInt32(args, 8), Arg_GetFloat(args, 9));
  d.strength = Arg_GetFloat(args, 10);
  d.destroyAutomatically = true;
  d.category = Arg_GetInt32(args, 11);
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupCircle) {
  CPhysicsWorld* world = World();
  if (!world) return;
  PhysicsParticleGroupDef& d = world->PendingGroup();
  d.points.clear();
  d.shape = PhysicsParticleGroupDef::kCircle;
  d.radius = std::fabs(Arg_GetFloat(args, 0) * world->Scale());
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupBox) {
  CPhysicsWorld* world = World();
  if (!world) return;
  PhysicsParticleGroupDef& d = world->PendingGroup();
  float hw = Arg_GetFloat(args, 0), hh = Arg_GetFloat(args, 1);
  if (hw == 0) hw = 1;
  if (hh == 0) hh = 1;
  d.points.clear();
  d.shape = PhysicsParticleGroupDef::kBox;
  d.halfExtents = b2Vec2(std::fabs(hw * world->Scale()), std::fabs(hh * world->Scale()));
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupPolygon) {
  CPhysicsWorld* world = World();
  if (!world) return;
  PhysicsParticleGroupDef& d = world->PendingGroup();
  d.points.clear();
  d.shape = PhysicsParticleGroupDef::kPolygon;
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupAddPoint) {
  CPhysicsWorld* world = World();
  if (!world) return;
  PhysicsParticleGroupDef& d = world->PendingGroup();
  if (d.shape != PhysicsParticleGroupDef::kPolygon || d.points.size() >= kParticleGroupPolygonPoints) return;
  d.points.push_back(Scaled(args, 0, world->Scale()));
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupEnd) {
  CPhysicsWorld* world = WorldOr(result, "physics_particle_group_end");
  if (!world) return;
  CPhysicsParticleGroup* g = world->Particles().CreateGroup(world->PendingGroup());
  PhysicsBuiltin_Real(result, world->AddParticleGroup(g));
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupJoin) {
  if (CPhysicsWorld* world = World()) world->JoinParticleGroups(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupDelete) {
  if (CPhysicsWorld* world = World()) world->FreeParticleGroupSlot(Arg_GetInt32(args, 0));
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupCount) {
  GroupQuery(result, args, "physics_particle_group_count",
             [](CPhysicsWorld&, CPhysicsParticleGroup& g) { return static_cast<double>(g.Count()); });
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetMass) {
  GroupQuery(result, args, "physics_particle_group_get_mass", [](CPhysicsWorld& w, CPhysicsParticleGroup& g) {
    return static_cast<double>(w.Particles().GroupMass(g));
  });
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetInertia) {
  GroupQuery(result, args, "physics_particle_group_get_inertia",
             [](CPhysicsWorld& w, CPhysicsParticleGroup& g) {
               return static_cast<double>(w.Particles().GroupInertia(g));
             });
}

namespace {

double Unscaled(const CPhysicsWorld& w, float metres) {
  return w.Scale() != 0 ? static_cast<double>(metres / w.Scale()) : 0.0;
}

}  // namespace

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetCentreX) {
  GroupQuery(
      result, args, "physics_particle_group_get_centre_x",
      [](CPhysicsWorld& w, CPhysicsParticleGroup& g) { return Unscaled(w, w.Particles().GroupCentre(g).x); });
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetCentreY) {
  GroupQuery(
      result, args, "physics_particle_group_get_centre_y",
      [](CPhysicsWorld& w, CPhysicsParticleGroup& g) { return Unscaled(w, w.Particles().GroupCentre(g).y); });
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetVelX) {
  GroupQuery(result, args, "physics_particle_group_get_vel_x",
             [](CPhysicsWorld& w, CPhysicsParticleGroup& g) {
               return Unscaled(w, w.Particles().GroupLinearVelocity(g).x);
             });
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetVelY) {
  GroupQuery(result, args, "physics_particle_group_get_vel_y",
             [](CPhysicsWorld& w, CPhysicsParticleGroup& g) {
               return Unscaled(w, w.Particles().GroupLinearVelocity(g).y);
             });
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetAngVel) {
  GroupQuery(result, args, "physics_particle_group_get_ang_vel",
             [](CPhysicsWorld& w, CPhysicsParticleGroup& g) {
               return static_cast<double>(w.Particles().GroupAngularVelocity(g) * 180.0f / kPhysicsPi);
             });
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetX) {
  GroupQuery(result, args, "physics_particle_group_get_x",
             [](CPhysicsWorld& w, CPhysicsParticleGroup& g) { return Unscaled(w, g.Transform().p.x); });
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetY) {
  GroupQuery(result, args, "physics_particle_group_get_y",
             [](CPhysicsWorld& w, CPhysicsParticleGroup& g) { return Unscaled(w, g.Transform().p.y); });
}

PHYSICS_BUILTIN(F_PhysicsParticleGroupGetAngle) {
  GroupQuery(result, args, "physics_particle_group_get_angle", [](CPhysicsWorld&, CPhysicsParticleGroup& g) {
    return static_cast<double>(g.Transform().q.GetAngle() * 180.0f / kPhysicsPi);
  });
}

PHYSICS_BUILTIN(F_PhysicsParticleSetGroupFlags) {
  CPhysicsWorld* world = World();
  if (CPhysicsParticleGroup* g = GroupArg(world, args, 0)) g->SetFlags(Arg_GetUInt32(args, 1));
}

PHYSICS_BUILTIN(F_PhysicsParticleGetGroupFlags) {
  GroupQuery(result, args, "physics_particle_get_group_flags",
             [](CPhysicsWorld&, CPhysicsParticleGroup& g) { return static_cast<double>(g.Flags()); });
}
