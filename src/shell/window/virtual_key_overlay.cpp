#include "shell/window/virtual_key_overlay.h"

#include <vector>

#include "debug/overlay_draw.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "gfx/pipeline/batch.h"
#include "input/virtual_key_table.h"
#include "world/rooms/room_draw.h"

// The overlay's vertices go into the batch's textured layout, drawn with the
// debug overlay's screen-space states.
void VirtualKey_DrawOverlay() {
  VirtualKeyView view;
  const GUISizeSettings gui = Room_GetGUISize();
  view.guiWidth = gui.guiWidth;
  view.guiHeight = gui.guiHeight;
  view.backWidth = g_Display.window_width;
  view.backHeight = g_Display.window_height;
  float x2 = 0, y2 = 0;
  GR_GetApplicationSurfaceRect(&view.surfaceX, &view.surfaceY, &x2, &y2);
  const std::vector<OverlayVertex> vertices = VirtualKey_OverlayVertices(view);
  if (vertices.empty()) return;
  DebugOverlay_BeginScreenSpace();
  const int n = static_cast<int>(vertices.size());
  auto* out =
      reinterpret_cast<VertexTextured*>(GR_Batch_AllocVerts(kPrimTriangleList, nullptr, kVertexTextured, n));
  for (int i = 0; out && i < n; ++i) {
    const OverlayVertex& v = vertices[static_cast<size_t>(i)];
    out[i] = VertexTextured{v.u, v.v, v.colour, v.x, v.y, v.z};
  }
  GR_Batch_Flush();
  DebugOverlay_EndScreenSpace();
}
