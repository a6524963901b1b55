#include "shell/loop/rollback_link.h"

#include "world/variables/global_variables.h"
#include "rollback/rollback_game.h"
#include "shell/loop/frame_loop.h"

namespace {

void RollbackStep(StepContext* context) {
  Rollback_Step(context);
}

void InstallStep(bool on) {
  Run_SetStepCallback(on ? RollbackStep : nullptr);
}

}  // namespace

void Rollback_LinkRunner() {
  RollbackRunnerHooks& h = Rollback_RunnerHooks();
  h.installStep = InstallStep;
  h.setRollbackStarted = Run_SetRollbackStarted;
  h.setFrameNumber = Run_SetFrameNumber;
  h.beginStep = Run_PreStep;
  h.ioStage = Run_IOStage;
  h.update = Run_UpdateThunk;
  h.drawStage = Run_DrawStage;
  h.collectStage = Run_GCStage;
  h.processRoomChange = Run_ProcessRoomChangeThunk;
  h.switchRoom = SwitchRoom;
}
