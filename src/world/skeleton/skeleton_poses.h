#pragma once
// Skeletons posed in the world: the rates their frame numbers count at, the
// pose of an instance's own skeleton with the two events it sends the
// instance, and the user events a pose passed, which reach the drawing
// instance's animation event.
#include <cstdint>

class CInstance;
class CSprite;
struct CSkeletonInstance;

// The game clock's frames a second: what a pose without a sprite of its own
// counts at.
double Skeleton_GameFps();
// A sprite's playback rate (Skeleton_SpriteFrameRate at the game's rate).
double Skeleton_RateOf(const CSprite* sprite);
// The rate a track's frame counts at: in game-speed mode the game clock's,
// else the room's speed (30 without a room).
double Skeleton_TrackFrameRate();

// The user events the skeleton's poses passed, each as the animation event
// of the instance being drawn with event_data holding it; dropped when no
// instance is being drawn.
void Skeleton_DeliverEvents(CSkeletonInstance& skeleton);
// Poses the instance's own skeleton at its sprite's rate: the tracks first
// (their user events reach the drawing instance), then the placement, the
// instance's animation update event and the world transform. True when the
// pose changed.
bool Skeleton_PoseInstance(CSkeletonInstance& skeleton, float frame, float x, float y, float xscale,
                           float yscale, float angle, CInstance* instance);
