// The physics body an instance gets from its object's physics properties.
#include <cmath>
#include <vector>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "physics/physics_fixture.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/physics/room_physics.h"

namespace {

// The shape and material an object's physics properties give one instance.
struct PhysicsFixtureDef {
  int32_t shape = -1;  // -1 none, 0 circle, 1 polygon
  float radius = 0;
  float* points = nullptr;  // polygon vertices (x, y), count of them
  int32_t pointCount = 0;
  float linearDamping = 0, angularDamping = 0;
  bool sensor = false;
  int16_t group = 0;
  float density = 0, restitution = 0, friction = 0;
  bool awake = false, kinematic = false;
};

// False (after the report) when the circle cannot be made.
bool CircleShape(const CObjectTQ* o, const CInstance* i, float scale, PhysicsFixtureDef* def, float* offX,
                 float* offY) {
  if (o->vertexCount < 2) {
    Error_Report("Corrupt shape data for %s\n", o->name ? o->name : "");
    return false;
  }
  if (std::fabs(i->image_xscale - i->image_yscale) >= 0.0001f) {
    Error_Report("Image scale for physics object using circle collision should not vary across axes: %s\n",
                 o->name ? o->name : "");
    return false;
  }
  const float* v = o->physicsPoints;
  def->shape = 0;
  def->radius = scale * v[2] * i->image_xscale;
  *offX = -v[0] * i->image_xscale;
  *offY = -v[1] * i->image_xscale;
  return true;
}

// A mirrored instance (one negative scale) takes the vertices in reverse
// order so the polygon keeps its winding.
void PolygonShape(const CObjectTQ* o, const CInstance* i, float scale, std::vector<float>* points) {
  bool reverse = i->image_xscale * i->image_yscale < 0;
  for (int32_t k = 0; k < o->vertexCount; ++k) {
    int32_t at = reverse ? o->vertexCount - 1 - k : k;
    points->push_back(scale * o->physicsPoints[2 * at] * i->image_xscale);
    points->push_back(scale * o->physicsPoints[2 * at + 1] * i->image_yscale);
  }
}

void CopyProperties(const CObjectTQ* o, PhysicsFixtureDef* def) {
  def->linearDamping = o->physicsLinearDamping;
  def->angularDamping = o->physicsAngularDamping;
  def->sensor = o->physicsSensor;
  def->group = static_cast<int16_t>(o->physicsGroup);
  def->density = o->physicsDensity;
  def->restitution = o->physicsRestitution;
  def->friction = o->physicsFriction;
  def->awake = o->physicsAwake;
  if (o->physicsKinematic) def->kinematic = true;
}

// The definition made for one binding is deleted by its id on every way
// out, errors included.
struct TemporaryFixture {
  CPhysicsFixture* fixture = CPhysicsFixture::Create();
  ~TemporaryFixture() { CPhysicsFixture::Delete(fixture->id); }
};

void CopyShape(const PhysicsFixtureDef& def, CPhysicsFixture* f) {
  if (def.shape == 0) {
    f->SetCircle(def.radius);
  } else if (def.shape == 1) {
    f->SetPolygon();
    for (int32_t k = 0; k < def.pointCount; ++k) f->AddPoint(def.points[2 * k], def.points[2 * k + 1]);
  }
}

// An object's own shape: the body sits where the offset puts it (a
// circle's centre), and the instance keeps the offset.
void BindObjectShape(CPhysicsWorld* world, const PhysicsFixtureDef& def, CInstance* instance, float offsetX,
                     float offsetY) {
  TemporaryFixture temp;
  CPhysicsFixture* f = temp.fixture;
  CopyShape(def, f);
  f->linearDamping = def.linearDamping;
  f->angularDamping = def.angularDamping;
  f->kit.isSensor = def.sensor;
  f->kit.filter.groupIndex = def.group;
  f->kit.density = def.density;
  f->kit.restitution = def.restitution;
  f->kit.friction = def.friction;
  f->awake = def.awake;
  if (def.kinematic) f->kinematic = true;
  RoomPhysics_Bind(world, f, instance, offsetX, offsetY, true);
}

}  // namespace

void CInstance::CreatePhysicsFixture(CRoom* room) {
  CObjectTQ* o = objectRecord;
  SpriteInfo sprite;
  CPhysicsWorld* world = Physics_WorldOf(room);
  if (!o || !o->physicsEnabled || !Sprite_GetInfo(sprite_index, &sprite) || !world) return;
  const float scale = world->Scale();
  if (o->vertexCount <= 0) {
    DebugConsole->Output("Physics data with no vertices found, ignoring\n");
    return;
  }
  PhysicsFixtureDef def;
  std::vector<float> points;
  float offX = 0, offY = 0;
  if (o->physicsShape == 0) {
    if (!CircleShape(o, this, scale, &def, &offX, &offY)) return;
  } else if (o->physicsShape == 1 || o->physicsShape == 2) {
    PolygonShape(o, this, scale, &points);
    def.shape = 1;
    def.points = points.data();
    def.pointCount = o->vertexCount;
  }
  CopyProperties(o, &def);
  BindObjectShape(world, def, this, offX, offY);
}

// The record goes with its body, through the world that made it.
void CInstance::DestroyPhysicsBody() {
  Physics_ReleaseObject(this);
}

void CInstance::RebuildPhysics(CRoom* room) {
  Physics_ReleaseObject(this);
  if (objectRecord && objectRecord->physicsEnabled) CreatePhysicsFixture(room);
}
