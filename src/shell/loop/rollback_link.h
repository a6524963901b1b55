#pragma once
// Gives the rollback cycle the frame's stages it drives
// (Rollback_FrameStages).
void Rollback_LinkRunner();
