// The physics body an instance gets from its object's physics properties.
#include <cmath>
#include <vector>

#include "core/errors/console.h"
#include "core/errors/error.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

const InstancePhysicsHooks& Physics() {
  return Instance_Hooks().physics;
}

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

}  // namespace

void CInstance::CreatePhysicsFixture(CRoom* room) {
  CObjectTQ* o = objectRecord;
  float scale = 0;
  SpriteInfo sprite;
  if (!o || !o->physicsEnabled || !Sprite_GetInfo(sprite_index, &sprite) || !room || !Physics().worldScale ||
      !Physics().worldScale(room, &scale)) {
    return;
  }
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
  if (Physics().createBody) physicsObject = Physics().createBody(room, &def, this, offX, offY);
}

void CInstance::DestroyPhysicsBody() {
  if (!physicsObject) return;
  if (Physics().destroyBody) Physics().destroyBody(Instance_CurrentRoom(), physicsObject);
  physicsObject = nullptr;
}

void CInstance::RebuildPhysics(CRoom* room) {
  if (physicsObject) {
    if (Physics().destroyBody) Physics().destroyBody(room, physicsObject);
    physicsObject = nullptr;
  }
  if (objectRecord && objectRecord->physicsEnabled) CreatePhysicsFixture(room);
}
