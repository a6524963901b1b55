#pragma once
// The update pass: the fixed order of the per-frame stages.
#include <cstdint>

#include "core/errors/error.h"

class CInstance;
class Mutex;

// An uncaught script error at an event boundary: the last-chance handler
// (UnhandledException_Handle).
void Dispatch_HandleUnhandled(const KKTQLException& error);

// Runs the moment of the timeline (world/timelines/) on self with the
// timeline moment's event context; nothing while a room change is pending.
void PerformTimelineMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment);

// Applies the pending (de)activation, object and depth changes.
void Run_ProcessPendingChanges();
// The update pass of one frame; stops as soon as a room change is pending.
// True when every stage ran.
bool Run_UpdatePass();

// One stage of the update pass.
struct UpdateStage {
  const char* name;
  void (*run)();
};
// The stages in their order; count in *count.
const UpdateStage* Run_UpdateStages(int32_t* count);
