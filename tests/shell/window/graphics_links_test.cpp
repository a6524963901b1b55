// The links the runner's start-up makes between the drawing layers and the
// modules above them: the surface stack asks the room renderer, the display
// asks the frame loop, and the instance model asks the transform state.
#include "shell/window/graphics_links.h"

#include <gtest/gtest.h>

#include "draw/surface.h"
#include "gfx/display.h"
#include "gfx/transform.h"
#include "gfx/window.h"
#include "world/instance_hooks.h"
#include "shell/loop/frame_services.h"

namespace {

TEST(GraphicsLinks, TheDrawingLayersReachTheRoomRendererTheFrameLoopAndTheDepth) {
  const SurfaceHooks savedSurfaces = GR_Surface_GetHooks();
  const DisplayHooks savedDisplay = GR_D3D_GetHooks();
  const WindowBackEndHooks savedWindow = GR_Window_GetHooks();
  Graphics_InstallLinks();
  const SurfaceHooks& surfaces = GR_Surface_GetHooks();
  ASSERT_NE(surfaces.drawing_view_camera, nullptr);
  ASSERT_NE(surfaces.drawing_through_application_surface, nullptr);
  ASSERT_NE(surfaces.restore_application_view, nullptr);
  // Outside a frame the renderer draws no view, through no surface.
  EXPECT_EQ(surfaces.drawing_view_camera(), -1);
  EXPECT_FALSE(surfaces.drawing_through_application_surface());

  const DisplayHooks& display = GR_D3D_GetHooks();
  ASSERT_NE(display.process_messages, nullptr);
  ASSERT_NE(display.drain_pending_deletes, nullptr);
  // Nothing waits to be deleted: the wait keeps (about) its whole budget.
  EXPECT_GT(display.drain_pending_deletes(1000000), 900000);

  auto drawDepth = Instance_Hooks().runner.drawDepth;
  ASSERT_NE(drawDepth, nullptr);
  const float saved = GR_GetDepth();
  GR_SetDepth(12);
  EXPECT_EQ(drawDepth(), 12);
  GR_SetDepth(saved);
  Instance_Hooks().runner.drawDepth = nullptr;
  GR_Surface_SetHooks(savedSurfaces);
  GR_D3D_SetHooks(savedDisplay);
  GR_Window_SetHooks(savedWindow);
}

}  // namespace
