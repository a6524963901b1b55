// The links the runner's start-up makes between the drawing layers and the
// modules above them: the surface stack asks the room renderer, the display
// asks the frame loop, the instance model asks the transform state, and the
// audio builtins reach the debug overlay.
#include "shell/window/graphics_links.h"

#include <gtest/gtest.h>

#include "audio/audio.h"
#include "debug/debug_overlay.h"
#include "draw/surface.h"
#include "gfx/display.h"
#include "gfx/transform.h"
#include "gfx/window.h"
#include "world/instance_hooks.h"
#include "world/rooms/room_draw.h"
#include "shell/loop/frame_loop.h"
#include "shell/loop/frame_services.h"

namespace {

TEST(GraphicsLinks, TheDrawingLayersReachTheRoomRendererTheFrameLoopAndTheDepth) {
  Graphics_InstallLinks();
  // Outside a frame the renderer draws no view, through no surface.
  EXPECT_EQ(Room_DrawingViewCamera(), -1);
  EXPECT_FALSE(Room_DrawingThroughAppSurface());
  // The frame's pacing budget goes to the deferred deletions first: with
  // nothing waiting to be deleted the wait keeps (about) its whole budget.
  EXPECT_GT(Run_DeleteDeferred(1000000), 900000);

  auto drawDepth = Instance_Hooks().runner.drawDepth;
  ASSERT_NE(drawDepth, nullptr);
  const float saved = GR_GetDepth();
  GR_SetDepth(12);
  EXPECT_EQ(drawDepth(), 12);
  GR_SetDepth(saved);
  Instance_Hooks().runner.drawDepth = nullptr;
}

TEST(GraphicsLinks, AudioDebuggingReplacesTheOverlaysWindowMask) {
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
