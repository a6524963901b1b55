#include "physics/physics_world.h"

#include <cmath>
#include <vector>

#include "instance/instance.h"

namespace {

constexpr float kPi = 3.14159265f;

float ToRadians(float degrees) {
  return degrees * kPi / 180.0f;
}

}  // namespace

void CPhysicsObject::SetRotation(float degrees) {
  body->SetTransform(body->GetPosition(), ToRadians(degrees));
  body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
  if (body->GetType() != b2_staticBody) body->SetAngularVelocity(ToRadians(degreesPerSecond));
  body->SetAwake(true);
}

void CPhysicsObject::SetPosition(float x, float y) {
  body->SetTransform(b2Vec2(x, y), body->GetAngle());
  body->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float x, float y) {
  body->SetLinearVelocity(b2Vec2(x, y));
}

CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed)
    : scale_(scale), updateSpeed_(updateSpeed), world_(b2Vec2(0, 10)) {}

CPhysicsWorld::~CPhysicsWorld() = default;

void CPhysicsWorld::SetCurrentContact(const PhysicsContact* contact) {
  hasContact_ = contact != nullptr;
  if (contact) contact_ = *contact;
}

int32_t CPhysicsWorld::GetCollisionPointCount(const CInstance* instance) const {
  if (!hasContact_ || (instance != contact_.a && instance != contact_.b)) return 0;
  return contact_.pointCount;
}

bool CPhysicsWorld::Involves(const CInstance* instance, int32_t n) const {
  return n >= 0 && n < GetCollisionPointCount(instance);
}

bool CPhysicsWorld::GetCollisionPoint(const CInstance* instance, int32_t n, float* x, float* y) const {
  if (!Involves(instance, n)) return false;
  *x = contact_.points[n].x / scale_;
  *y = contact_.points[n].y / scale_;
  return true;
}

bool CPhysicsWorld::GetCollisionNormal(const CInstance* instance, int32_t n, float* x, float* y) const {
  if (!Involves(instance, n)) return false;
  *x = contact_.normal.x;
  *y = contact_.normal.y;
  return true;
}

PhysicsHooks& Physics_Hooks() {
  static PhysicsHooks hooks;
  return hooks;
}

CPhysicsWorld* Physics_WorldOf(CRoom* room) {
  auto worldOf = Physics_Hooks().worldOf;
  return room && worldOf ? worldOf(room) : nullptr;
}

namespace {

// Box2D takes convex polygons of 3 to b2_maxPolygonVertices points; any
// other outline gets no fixture rather than a degenerate one.
bool MakeShape(const PhysicsFixtureDef* def, float scale, float offX, float offY, b2CircleShape* circle,
               b2PolygonShape* polygon, b2Shape** shape) {
  if (def->shape == 0) {
    circle->m_radius = def->radius;
    circle->m_p.Set(offX * scale, offY * scale);
    *shape = circle;
    return def->radius > 0;
  }
  if (def->shape != 1 || def->pointCount < 3 || def->pointCount > b2_maxPolygonVertices) return false;
  std::vector<b2Vec2> points;
  for (int32_t k = 0; k < def->pointCount; ++k)
    points.emplace_back(def->points[2 * k], def->points[2 * k + 1]);
  polygon->Set(points.data(), def->pointCount);
  *shape = polygon;
  return true;
}

// Density 0 makes a static body, the kinematic flag a kinematic one.
CPhysicsObject* CreateBody(CRoom* room, const PhysicsFixtureDef* def, CInstance* instance, float offX,
                           float offY) {
  CPhysicsWorld* world = Physics_WorldOf(room);
  if (!world) return nullptr;
  b2BodyDef bd;
  bd.type = def->kinematic ? b2_kinematicBody : (def->density == 0 ? b2_staticBody : b2_dynamicBody);
  bd.position.Set(instance->x * world->Scale(), instance->y * world->Scale());
  bd.angle = ToRadians(instance->image_angle);
  bd.linearDamping = def->linearDamping;
  bd.angularDamping = def->angularDamping;
  bd.awake = def->awake;
  b2Body* body = world->World().CreateBody(&bd);
  b2CircleShape circle;
  b2PolygonShape polygon;
  b2Shape* shape = nullptr;
  if (MakeShape(def, world->Scale(), offX, offY, &circle, &polygon, &shape)) {
    b2FixtureDef fd;
    fd.shape = shape;
    fd.density = def->density;
    fd.friction = def->friction;
    fd.restitution = def->restitution;
    fd.isSensor = def->sensor;
    fd.filter.groupIndex = def->group;
    body->CreateFixture(&fd);
  }
  auto* record = new CPhysicsObject();
  record->world = world;
  record->body = body;
  record->instance = instance;
  record->prevX = bd.position.x;
  record->prevY = bd.position.y;
  return record;
}

// A body is destroyed only through the world that made it; when that is
// no longer the room's world, the world took its bodies with it.
void DestroyBody(CRoom* room, CPhysicsObject* record) {
  if (!record) return;
  CPhysicsWorld* world = Physics_WorldOf(room);
  if (world && world == record->world) world->World().DestroyBody(record->body);
  delete record;
}

bool WorldScale(CRoom* room, float* scale) {
  CPhysicsWorld* world = Physics_WorldOf(room);
  if (!world) return false;
  *scale = world->Scale();
  return true;
}

}  // namespace

void Physics_Install() {
  InstancePhysicsHooks& h = Instance_Hooks().physics;
  h.worldScale = WorldScale;
  h.createBody = CreateBody;
  h.destroyBody = DestroyBody;
  PhysicsVariables_Install();
}
