#pragma once
// The collision query builtins and the geometric predicates, and the helpers
// that motion and the builtins share.
#include <cstdint>

#include "core/values/value.h"

class CInstance;

// instance_place's target dispatch: the hit as an instance ref or the
// tilemap handle that hit, or the real -1 when nothing hits.
RValue Collision_InstancePlaceTarget(CInstance* self, float x, float y, const RValue& target);
// place_snapped: whether x and y lie on the grids (a snap of 0 or less is
// not checked).
bool Collision_PlaceSnapped(double x, double y, double hsnap, double vsnap);
// The least box distance from self to the instances target selects;
// 1000000 when there are none.
double Collision_DistanceToObject(CInstance* self, CInstance* other, int32_t target);

void CollisionBuiltins_Register();
void GeometryBuiltins_Register();
