// The world's side of skeleton poses: rates from the game clock and the
// room, and the events that reach scripts.
#include "world/skeleton/skeleton_poses.h"

#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "skeleton/skeleton_instance.h"
#include "world/events/event_data.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/room_hooks.h"
#include "world/sprite_info.h"
#include "world/variables/global_variables.h"

namespace {
// Other event numbers run on the instance.
constexpr int32_t kAnimationUpdateEvent = 58;
constexpr int32_t kAnimationEvent = 59;

void Deliver(CInstance* instance, const SkeletonUserEvent& event) {
  const int32_t map =
      DsMap_CreateWithValues(5, "name", 0.0, event.name.c_str(), "track", double(event.track), nullptr,
                             "integer", double(event.intValue), nullptr, "float", double(event.floatValue),
                             nullptr, "string", 0.0, event.stringValue.c_str());
  const CDS_Map* ours = DsMap_Get(map);
  Event_SetDataMap(map);
  Perform_Event(instance, instance, EV_OTHER, kAnimationEvent);
  const int32_t after = Event_DataMap();
  if (after >= 0) {
    // Only the runner's own map goes: a script that destroyed it may have
    // made another in its slot since.
    DsMutex_Lock(nullptr);
    if (DsMap_Get(after) == ours) DsMap_DestroyIfExists(after);
    DsMutex_Unlock();
  }
  Event_SetDataMap(-1);
}

}  // namespace

double Skeleton_GameFps() {
  return GameClock_GetFPS(&Runner_Globals().clock);
}

double Skeleton_RateOf(const CSprite* sprite) {
  return Skeleton_SpriteFrameRate(sprite, Skeleton_GameFps());
}

double Skeleton_TrackFrameRate() {
  const GameClock& clock = Runner_Globals().clock;
  if (clock.fixedFps > 0) return GameClock_GetFPS(&clock);
  CRoom* room = Run_Room();
  RoomSettings* settings = room ? Room_Settings(room) : nullptr;
  return settings ? settings->speed : 30;
}

void Skeleton_DeliverEvents(CSkeletonInstance& skeleton) {
  if (skeleton.events.empty()) return;
  const std::vector<SkeletonUserEvent> events = skeleton.TakeEvents();
  for (const SkeletonUserEvent& event : events) {
    // An event script may draw: the drawing instance is looked up for each.
    if (CInstance* drawing = CurrentDrawInstance) Deliver(drawing, event);
  }
}

bool Skeleton_PoseInstance(CSkeletonInstance& skeleton, float frame, float x, float y, float xscale,
                           float yscale, float angle, CInstance* instance) {
  if (!skeleton.skeleton) return false;
  const bool changed = skeleton.AdvancePose(frame, x, y, xscale, yscale, angle,
                                            Skeleton_RateOf(Sprite_Get(instance->sprite_index)));
  Skeleton_DeliverEvents(skeleton);
  if (changed) skeleton.PlacePose(x, y, xscale, yscale, angle);
  Perform_Event(instance, instance, EV_OTHER, kAnimationUpdateEvent);
  skeleton.UpdateWorldAndBounds();
  return changed;
}
