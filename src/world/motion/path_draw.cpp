// A path's curve drawn as one line strip of the draw colour at the draw
// depth (draw_path).
#include "world/motion/path_draw.h"

#include <vector>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/values/value.h"
#include "draw/graphics/graphics_builtins.h"
#include "gfx/display/display.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/transform.h"
#include "world/motion/path.h"
#include "world/motion/path_table.h"

void Path_Draw(const CPath& path, float x, float y, bool absolute) {
  const std::vector<CPathPoint> points = path.DrawVertices(x, y, absolute);
  if (points.empty()) return;
  auto* v = reinterpret_cast<VertexColour*>(GR_Batch_AllocVerts(
      kPrimLineStrip, GR_D3D_WhiteTexture(), kVertexColour, static_cast<int>(points.size())));
  if (v == nullptr) return;
  const float z = GR_GetDepth();
  for (size_t i = 0; i < points.size(); ++i) v[i] = {points[i].x, points[i].y, z, DrawColour};
}

namespace {

// The path's curve as one line strip in the draw colour; absolute draws it
// where it lies, otherwise with its start moved to x, y.
void F_DrawPath(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const CPath* path = Path_Get(Arg_GetInt32(args, 0));
  if (path == nullptr) {
    Error_Report("Trying to drawn non-existing path.");
    return;
  }
  if (Arg_GetBool(args, 3))
    Path_Draw(*path, 0.0f, 0.0f, true);
  else
    Path_Draw(*path, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), false);
}

}  // namespace

// It takes its place in the graphics table.
void PathDraw_RegisterBuiltins() {
  Graphics_TakeBuiltin("draw_path", F_DrawPath, 4);
}
