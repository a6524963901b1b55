#pragma once
// The command layer of the collision queries: which instance a shape meets,
// which instance the caller would meet elsewhere, and the distance helpers.
// Each back end walks its candidates through the collision tree or one by
// one. With a hit list every hit is appended and the result is null;
// without one the first hit is returned.
#include <cstdint>
#include <vector>

#include "core/values/value.h"

class CDS_List;
class CInstance;

// An instance hit, or a tilemap hit (instance null, handle set).
struct CollisionHit {
  CInstance* instance = nullptr;
  RValue handle;
};
using CollisionHitList = std::vector<CollisionHit>;

constexpr int32_t kTargetAll = -3;
constexpr int32_t kNoOne = -4;

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notme,
                                  CollisionHitList* list);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notme, CollisionHitList* list);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notme, CollisionHitList* list);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notme, CollisionHitList* list);
CInstance* Command_InstancePosition(float x, float y, int32_t target, CollisionHitList* list);
bool Command_PositionMeeting(float x, float y, int32_t target);
// self is moved to (x, y) for the test and put back, box included.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, CollisionHitList* list);
bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
bool Command_PlaceFree(CInstance* self, float x, float y);

// Whether self (typed as an instance by the builtin signature) is one.
bool Collision_IsInstance(const CInstance* self);

// Appends the hits to a ds_list, sorted by squared distance from (x, y)
// when ordered.
void Collision_CopyHits(const CollisionHitList& hits, CDS_List* list, float x, float y, bool ordered);

// Distances (double precision for the point, single for boxes).
double Collision_DistanceToPoint(CInstance* self, double x, double y);
float Collision_BoxDistance(const CInstance* a, const CInstance* b);
