#include "physics/physics_debug_draw.h"

#include <cmath>

#include "draw/graphics/primitives.h"
#include "gfx/pipeline/draw_state.h"
#include "physics/physics_joints.h"
#include "physics/physics_world.h"

namespace {

// Sets a colour for one drawing and puts the caller's back (the draw
// alpha stays as it is).
class ColourScope {
 public:
  explicit ColourScope(uint32_t colour) : saved_(GR_Draw_GetColour()) { GR_Draw_SetColour(colour); }
  ~ColourScope() { GR_Draw_SetColour(saved_); }
  ColourScope(const ColourScope&) = delete;
  ColourScope& operator=(const ColourScope&) = delete;

 private:
  uint32_t saved_;
};

constexpr float kAxisLength = 0.4f;
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;

uint32_t ComponentByte(float component) {
  const float v = component * 256.0f;
  // Kit colours lie in 0..1; anything else must not overflow the cast.
  const int64_t whole = std::isfinite(v) && std::fabs(v) < 1e9f ? static_cast<int64_t>(v) : 0;
  return static_cast<uint32_t>(whole) & 0xFF;
}

struct Pixel {
  float x, y;
};

Pixel At(const b2Vec2& metres, float f) {
  return {metres.x * f, metres.y * f};
}

void Line(const b2Vec2& a, const b2Vec2& b, float f) {
  const Pixel p = At(a, f), q = At(b, f);
  GR_Draw_Line(p.x, p.y, q.x, q.y);
}

void Outline(const b2Vec2* vertices, int32 count, float f) {
  for (int32 i = 0; i < count; ++i) Line(vertices[i], vertices[(i + 1) % count], f);
}

void Ellipse(const b2Vec2& centre, float radius, float f, bool outline) {
  const Pixel c = At(centre, f);
  const float r = radius * f;
  GR_Draw_Ellipse(c.x - r, c.y - r, c.x + r, c.y + r, outline);
}

void DrawFixture(const b2Fixture& fixture, const b2Transform& xf, float f) {
  const b2Shape* shape = fixture.GetShape();
  if (shape->GetType() == b2Shape::e_circle) {
    const auto* circle = static_cast<const b2CircleShape*>(shape);
    Ellipse(b2Mul(xf, circle->m_p), circle->m_radius, f, true);
  } else if (shape->GetType() == b2Shape::e_polygon) {
    const auto* polygon = static_cast<const b2PolygonShape*>(shape);
    b2Vec2 world[b2_maxPolygonVertices];
    for (int32 i = 0; i < polygon->m_count; ++i) world[i] = b2Mul(xf, polygon->m_vertices[i]);
    Outline(world, polygon->m_count, f);
  }
}

// Ropes are distance joints to the kit but not to scripts: the record
// says which.
int32_t TypeOf(const b2Joint* joint) {
  const CPhysicsJoint* record = Joint_FindByKitJoint(joint);
  return record ? record->type : joint->GetType();
}

void DrawJoint(const b2Joint& joint, const b2Body& body, float f) {
  switch (TypeOf(&joint)) {
    case kJointRevolute: {
      const Pixel a = At(joint.GetAnchorA(), f);
      GR_Draw_Line(a.x - 2, a.y - 2, a.x + 2, a.y + 2);
      GR_Draw_Line(a.x - 2, a.y + 2, a.x + 2, a.y - 2);
      break;
    }
    case kJointPrismatic:
      Line(joint.GetAnchorA(), body.GetPosition(), f);
      break;
    case kJointDistance:
      Line(joint.GetAnchorA(), joint.GetAnchorB(), f);
      break;
    case kJointPulley: {
      const auto& pulley = static_cast<const b2PulleyJoint&>(joint);
      if (const_cast<b2Joint&>(joint).GetBodyA() == &body)
        Line(pulley.GetAnchorA(), pulley.GetGroundAnchorA(), f);
      else
        Line(pulley.GetAnchorB(), pulley.GetGroundAnchorB(), f);
      Line(pulley.GetGroundAnchorA(), pulley.GetGroundAnchorB(), f);
      break;
    }
    default:
      break;
  }
}

}  // namespace

uint32_t PhysicsDebug_Colour(const b2Color& colour) {
  return ComponentByte(colour.r) | ComponentByte(colour.g) << 8 | ComponentByte(colour.b) << 16;
}

uint32_t PhysicsDebug_KitFlags(uint32_t scriptFlags) {
  uint32_t kit = 0;
  if (scriptFlags & 1) kit |= b2Draw::e_shapeBit;
  if (scriptFlags & 2) kit |= b2Draw::e_jointBit;
  if (scriptFlags & 4) kit |= b2Draw::e_centerOfMassBit;
  if (scriptFlags & 8) kit |= b2Draw::e_aabbBit;
  if (scriptFlags & 64) kit |= b2Draw::e_pairBit;
  return kit;
}

float CPhysicsDebugRender::Pixels(float metres) const {
  const float scale = world_->Scale();
  return scale != 0 ? metres / scale : 0;
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
  ColourScope scope(PhysicsDebug_Colour(colour));
  if (count > 0) Outline(vertices, count, Pixels(1));
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
  ColourScope scope(PhysicsDebug_Colour(colour));
  const float f = Pixels(1);
  const Pixel o = At(vertices[0], f);
  for (int32 i = 1; i + 1 < count; ++i) {
    const Pixel p = At(vertices[i], f), q = At(vertices[i + 1], f);
    GR_Draw_Triangle(o.x, o.y, p.x, p.y, q.x, q.y, false);
  }
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) {
  ColourScope scope(PhysicsDebug_Colour(colour));
  Ellipse(centre, radius, Pixels(1), true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&,
                                          const b2Color& colour) {
  ColourScope scope(PhysicsDebug_Colour(colour));
  Ellipse(centre, radius, Pixels(1), false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
  ColourScope scope(PhysicsDebug_Colour(colour));
  Line(p1, p2, Pixels(1));
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
  const float f = Pixels(1);
  {
    ColourScope scope(kRed);
    Line(xf.p, xf.p + kAxisLength * xf.q.GetXAxis(), f);
  }
  ColourScope scope(kBlue);
  Line(xf.p, xf.p + kAxisLength * xf.q.GetYAxis(), f);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float size, const b2Color& colour) {
  ColourScope scope(PhysicsDebug_Colour(colour));
  const Pixel c = At(p, Pixels(1));
  const float h = size / 2;
  GR_Draw_Rectangle(c.x - h, c.y - h, c.x + h, c.y + h, false);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const uint32_t* colours,
                                        int32 count) {
  const float f = Pixels(1);
  for (int32 i = 0; i < count; ++i) {
    ColourScope scope(colours[i] & 0xFFFFFF);
    Ellipse(centres[i], radius, f, true);
  }
}

void PhysicsDebug_DrawObject(const CPhysicsObject& object, float scale) {
  if (!object.body || scale == 0) return;
  const float f = 1 / scale;
  const b2Body& body = *object.body;
  for (const b2Fixture* fx = body.GetFixtureList(); fx; fx = fx->GetNext())
    DrawFixture(*fx, body.GetTransform(), f);
  for (const b2JointEdge* e = body.GetJointList(); e; e = e->next) DrawJoint(*e->joint, body, f);
}
