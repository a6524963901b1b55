// The update pass. The stage table is the one place that fixes the order of
// the per-frame stages; after every stage the room frees the instances
// destroyed in it and the pending list changes are applied, and a pending
// room change ends the pass at once.
#include "world/events/event_stages.h"

#include "audio/audio.h"
#include "core/errors/debug_counters.h"
#include "net/network_poll.h"
#include "world/activation.h"
#include "world/collision/collision_index.h"
#include "world/effects/layer_effects.h"
#include "world/events/event_dispatch.h"
#include "world/events/input_events.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/motion/motion.h"
#include "world/particles/particle_layers.h"
#include "world/physics/room_physics.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"
#include "world/sequence_link.h"
#include "world/variables/global_variables.h"

namespace {

// The profiler's runner sections of the stages.
enum StageSection : int32_t {
  kSectionCollision = 0,
  kSectionStep = 4,
  kSectionMotion = 5,
  kSectionPendingChanges = 7,
  kSectionAlarms = 8,
  kSectionMouse = 9,
  kSectionOther = 10,
};
constexpr int32_t kRunnerSection = 6;

void Call(void (*stage)()) {
  if (stage) stage();
}

// Timelines run only when some instance of the room has one running.
bool AnyTimelineRunning() {
  for (CInstance* i = Room_FirstActive(Run_Room()); i; i = i->roomNext)
    if (i->Has(INSTANCE_TIMELINE_RUNNING)) return true;
  return false;
}

// The sequences' step members run just before the instances' step event.
void StepEvents(int32_t number) {
  if (auto step = Sequence_Link().step) step(number);
  Run_StepEvents(number);
}

void StageBeginStep() {
  ProfilerScope section(kRunnerSection, kSectionStep);
  StepEvents(EV_STEP_BEGIN);
}
void StageTimelines() {
  if (AnyTimelineRunning()) Run_TimelineStep();
}
void StageKeyboard() {
  Events_Keyboard();
}
void StageAlarms() {
  ProfilerScope section(kRunnerSection, kSectionAlarms);
  Run_AlarmEvents();
}
void StageMouse() {
  ProfilerScope section(kRunnerSection, kSectionMouse);
  Events_Mouse();
}
void StageStep() {
  LayerEffects::StepCurrentRoom();
  Call(Sequence_Link().update);
  ProfilerScope section(kRunnerSection, kSectionStep);
  StepEvents(EV_STEP_NORMAL);
}
bool RoomHasPhysics() {
  return Physics_CurrentWorld() != nullptr;
}
// A room's physics world replaces the motion and collision stages.
void StageMotion() {
  ProfilerScope section(kRunnerSection, kSectionMotion);
  if (RoomHasPhysics())
    RoomPhysics_Stage();
  else
    Run_MotionStage();
}
void StageCollision() {
  if (RoomHasPhysics()) return;
  ProfilerScope section(kRunnerSection, kSectionCollision);
  Collision_PerformEvents();
}
void StageEndStep() {
  ProfilerScope section(kRunnerSection, kSectionStep);
  StepEvents(EV_STEP_END);
}
void StageOther() {
  ProfilerScope section(kRunnerSection, kSectionOther);
  Run_OtherEvents();
}
void StageSockets() {
  Network_Update();
}
void StageMessages() {
  Call(Sequence_Link().messageEvents);
}
void StageParticles() {
  ParticleSystem_UpdateAll();
}

const UpdateStage kStages[] = {
    {"begin step", StageBeginStep},       {"sockets", StageSockets},     {"timelines", StageTimelines},
    {"time sources", Run_TimeSourceTick}, {"alarms", StageAlarms},       {"keyboard", StageKeyboard},
    {"joystick", Run_JoystickEvents},     {"mouse", StageMouse},         {"step", StageStep},
    {"messages", StageMessages},          {"motion", StageMotion},       {"other", StageOther},
    {"asynchronous", Run_AsyncEvents},    {"collision", StageCollision}, {"end step", StageEndStep},
    {"particles", StageParticles},
};

// Before the first stage every instance remembers where it was and its
// image animation advances; then the room's layers do their step.
void PrepareStep() {
  CRoom* room = Run_Room();
  for (CInstance* i = Room_FirstActive(room); i; i = i->roomNext) {
    i->xprevious = i->x;
    i->yprevious = i->y;
    if (i->pathTimeline) i->pathTimeline->path_positionprevious = i->pathTimeline->path_position;
    i->AdvanceImageIndex();
  }
  if (room) room->UpdateLayers();
}

}  // namespace

const UpdateStage* Run_UpdateStages(int32_t* count) {
  *count = static_cast<int32_t>(sizeof(kStages) / sizeof(kStages[0]));
  return kStages;
}

void Run_ProcessPendingChanges() {
  ProfilerScope section(kRunnerSection, kSectionPendingChanges);
  CRoom* room = Run_Room();
  if (Activation_PendingCount() > 0) {
    if (room) room->UpdateActiveLists();
    Activation_ClearPending();
  }
  Instance_ApplyPendingObjectChanges();
  Run_ApplyPendingDepthChanges();
  ParticleSystem_ApplyPendingDepths();
  // The audio work the stage's events queued.
  Audio_ProcessQueued();
}

bool Run_UpdatePass() {
  if (!Run_Room()) return false;
  try {
    PrepareStep();
  } catch (const KKTQLException& error) {
    Dispatch_HandleUnhandled(error);
  }
  int32_t count = 0;
  const UpdateStage* stages = Run_UpdateStages(&count);
  for (int32_t k = 0; k < count; ++k) {
    // An error that passes a stage's own handlers (the whole-room events,
    // asynchronous events, queued calls) ends in the last-chance handler.
    try {
      stages[k].run();
    } catch (const KKTQLException& error) {
      Dispatch_HandleUnhandled(error);
    }
    CRoom* room = Run_Room();
    if (room) room->RemoveDeadInstances(false);
    Run_ProcessPendingChanges();
    if (Runner_Globals().Run_PendingRoom != ROOM_PENDING_NONE) return false;
  }
  return true;
}
