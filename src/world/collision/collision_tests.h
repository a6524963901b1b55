#pragma once
// The tests of one instance against a point, rectangle, ellipse, line or
// another instance are members of CInstance (instance.h); this header gives
// the helpers they share with the queries and the tilemap tests.
#include "world/collision/bbox.h"
#include "world/collision/collision_hooks.h"
#include "world/collision/skeleton_collision.h"

class CInstance;

// The box pre-test margins added to an instance's right and bottom.
float Collision_PointMargin();  // point, line, ellipse
float Collision_AreaMargin();   // rectangle, instance against instance

// The instance's box as (left, top, right, bottom).
void Collision_InstanceBox(const CInstance* instance, float out[4]);
// The instance's mask as the mask tests take it: truncated frame, unrounded
// position unless round is set.
PlacedMask Collision_PlacedMask(const CInstance* instance, int32_t sprite, const float box[4], bool round);
SkeletonPose Collision_SkeletonPose(CInstance* instance, CSkeletonInstance* skeleton);

// The pixel-centre test on the overlap of two boxes: false when the overlap
// covers no pixel centre in x or in y.
bool Collision_OverlapCoversPixelCentre(const float a[4], const float b[4]);
