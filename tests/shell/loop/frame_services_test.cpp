// What the frame's services reach: outside a frame the room renderer draws
// no view, the pacing budget goes to the deferred deletions, and the audio
// builtins reach the debug overlay.
#include "shell/loop/frame_services.h"

#include <gtest/gtest.h>

#include "audio/audio.h"
#include "debug/debug_overlay.h"
#include "world/rooms/room_draw.h"
#include "shell/loop/frame_loop.h"

namespace {

TEST(FrameServices, OutsideAFrameNoViewIsDrawnAndTheBudgetGoesToTheDeletions) {
  // Outside a frame the renderer draws no view, through no surface.
  EXPECT_EQ(Room_DrawingViewCamera(), -1);
  EXPECT_FALSE(Room_DrawingThroughAppSurface());
  // The frame's pacing budget goes to the deferred deletions first: with
  // nothing waiting to be deleted the wait keeps (about) its whole budget.
  EXPECT_GT(Run_DeleteDeferred(1000000), 900000);
}

TEST(FrameServices, AudioDebuggingReplacesTheOverlaysWindowMask) {
  FrameServices_Install();
  const uint32_t saved = DebugOverlayFlags;
  DebugOverlayFlags = 0x40000002u;
  Audio_SetDebugWindows(0x40000010u);
  EXPECT_EQ(DebugOverlayFlags, 0x40000010u);
  Audio_SetDebugWindows(0);
  EXPECT_EQ(DebugOverlayFlags, 0u);
  DebugOverlayFlags = saved;
  Audio_Hooks().setDebugWindowMask = nullptr;
}

}  // namespace
