#pragma once
// The pause event: losing the activation to another application asks for
// it, and the frame after that reports it for exactly one frame.

// The window procedure's request on deactivation.
void Pause_Request();
// Once per frame, right after the input update.
void Pause_Update();
// True during the one frame that follows a deactivation (os_is_paused).
bool Pause_IsPaused();
// Back to neither pending nor paused (game restart).
void Pause_Reset();
