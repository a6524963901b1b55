#pragma once
// What Box2D would assert, checked before calling it: Debian's build keeps
// its assertions, and a failed one ends the process. A call the kit would
// refuse is skipped and said on the debug console; in debug mode it is also
// a script error.
#include <box2d/box2d.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

// Debug mode (the -debug option or the Debug key of options.ini): refusals
// become script errors.
void Physics_InitGlobals();
bool Physics_DebugAsserts();
// For the tests: back to the start-up state (joint ids from 1 again).
void Physics_ResetGlobals();

// Reports a refused kit call (the text, and in debug mode the text and one
// space as a script error).
void Physics_Refuse(const char* text);

// Whether the kit can make a polygon of these points: all within the
// bounds below and, after the kit's own welding of near points, at least
// three left whose hull has an area.
bool Physics_PolygonIsSolid(const b2Vec2* points, int32_t count);
// The points with each one too close to the one kept before it dropped
// (the kit asserts on shorter chain edges); returns how many remain, none
// when a point is past the bounds below.
int32_t Physics_WeldChain(const b2Vec2* points, int32_t count, bool closed, b2Vec2* out);

// Bounds of what the kit is given. Past them its single-precision sums
// overflow (squared distances, inertia, impulses) and the NaN that follows
// reaches its assertions inside a step.
constexpr float kPhysicsMaxMetres = 1e6f;  // positions, lengths, radii, offsets, anchors
constexpr float kPhysicsMaxAmount =
    1e9f;  // forces, torques, velocities, gravity, densities, damping, motors, springs
constexpr float kPhysicsMaxScale = 1e3f;           // pixels to metres
constexpr int32_t kPhysicsMaxUpdateSpeed = 10000;  // kit steps a second
constexpr int32_t kPhysicsMaxIterations = 1000;
// The range of a moving body's mass and of its inertia about the centre of
// mass: the inverse of the smallest times the largest force, and the
// largest times the fastest a joint can undo, stay numbers.
constexpr float kPhysicsMinMass = 1e-9f;
constexpr float kPhysicsMaxMass = 1e15f;
constexpr float kPhysicsMinInertia = 1e-15f;
constexpr float kPhysicsMaxInertia = 1e21f;

// Every value a number no larger than the limit either way (NaN is not).
bool Physics_Within(std::initializer_list<float> values, float limit);
// A refusal whose text is formatted: false, for `return` at the caller.
bool Physics_RefuseF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One part of a body's mass: a shape and its density.
struct PhysicsShapeMass {
  const b2Shape* shape;
  float density;
};
// The body's fixtures as parts, with one left out or one given a new
// density.
std::vector<PhysicsShapeMass> Physics_BodyParts(const b2Body* body, const b2Fixture* skip = nullptr,
                                                const b2Fixture* changed = nullptr, float density = 0);
// Whether the kit's mass reset of a dynamic body of these parts stays
// sound: polygons with an area, every figure a number, a mass whose inverse
// is one, and an inertia about the centre of mass that stays positive (the
// kit asserts it) by more than the rounding of the shift to the centre.
bool Physics_MassIsSound(const std::vector<PhysicsShapeMass>& parts, bool fixedRotation);
// The same for mass data a script sets on a body.
bool Physics_MassDataIsSound(const b2MassData& m, bool fixedRotation);
// Whether a kit shape is one the kit can take as it stands: its numbers
// within the bounds, edges and chain links longer than the kit's slop, a
// polygon with an area.
bool Physics_ShapeIsSound(const b2Shape& shape);
