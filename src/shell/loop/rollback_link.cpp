#include "shell/loop/rollback_link.h"

#include "rollback/rollback_game.h"
#include "shell/loop/frame_loop.h"

void Rollback_LinkRunner() {
  RollbackFrameStages& stages = Rollback_FrameStages();
  stages.beginStep = Run_PreStep;
  stages.ioStage = Run_IOStage;
  stages.update = Run_Update;
  stages.drawStage = Run_DrawStage;
  stages.collectStage = Run_GCStage;
  stages.processRoomChange = Run_ProcessRoomChange;
  stages.switchRoom = SwitchRoom;
}
