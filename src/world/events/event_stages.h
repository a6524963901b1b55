#pragma once
// The update pass: the fixed order of the per-frame stages, and the hooks
// through which stages of other subsystems (input, motion, collision,
// timelines, time sources, networking, profiler) take their place in it.
#include <cstdint>

#include "core/errors/error.h"

class CInstance;
class Mutex;

struct DispatchHooks {
  // Stages owned by other subsystems; null ones are passed over.
  void (*motion)() = nullptr;
  void (*collisionEvents)() = nullptr;
  void (*timeSourceTick)() = nullptr;
  // The sprite and sequence message events queued this frame.
  void (*messageEvents)() = nullptr;
  // The live-wallpaper link, polled after the particles (it does nothing
  // unless the runner runs as a wallpaper).
  void (*wallpaperLink)() = nullptr;
  // Delivers an asynchronous event to the room's sequences first.
  void (*sequencesAsync)(int32_t number) = nullptr;
  // The sequences' step members (0 step, 1 begin step, 2 end step), each
  // just before the instances' step event of that number; and the
  // sequence update, after the layer effects' step.
  void (*sequencesStep)(int32_t number) = nullptr;
  void (*sequencesUpdate)() = nullptr;
  // Whether the instance's collision mask holds the point (collision).
  bool (*collisionPoint)(CInstance* instance, float x, float y, bool precise) = nullptr;
  // An uncaught script error at an event boundary; the default is the
  // last-chance handler (UnhandledException_Handle).
  void (*unhandled)(const KKTQLException& error) = nullptr;
};
DispatchHooks& Dispatch_Hooks();
// Hands an uncaught script error to the installed handler or the default.
void Dispatch_HandleUnhandled(const KKTQLException& error);

// What the timeline stage needs of the timelines; unset: no timeline exists.
struct TimelineHooks {
  // Moment count, 0 for a timeline that does not exist.
  int32_t (*momentCount)(int32_t timeline) = nullptr;
  float (*momentTime)(int32_t timeline, int32_t moment) = nullptr;
  // Index of the first moment at or after time (the count when none), and
  // of the last at or before it (-1 when none).
  int32_t (*findAtOrAfter)(int32_t timeline, float time) = nullptr;
  int32_t (*findAtOrBefore)(int32_t timeline, float time) = nullptr;
  // Runs the moment's event or script; false when it has none.
  bool (*runMoment)(int32_t timeline, int32_t moment, CInstance* self, CInstance* other) = nullptr;
};
TimelineHooks& Timeline_Hooks();
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);

// Applies the pending (de)activation, object and depth changes.
void Run_ProcessPendingChanges();
// The update pass of one frame; stops as soon as a room change is pending.
void Run_UpdatePass();

// One stage of the update pass.
struct UpdateStage {
  const char* name;
  void (*run)();
};
// The stages in their order; count in *count.
const UpdateStage* Run_UpdateStages(int32_t* count);
