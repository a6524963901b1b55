// The lighting builtins: eight lights and an ambient colour, kept on the
// script side (read back here and by user shaders) and handed to the back
// end for the fixed-function shaders.
#include <cmath>
#include <cstdint>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/objects/array_results.h"
#include "draw/graphics/graphics3d.h"
#include "gfx/pipeline/lights.h"
#include "gfx/pipeline/render_state.h"

namespace {

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

constexpr float kByteScale = 1.0f / 255.0f;

bool LightIndex(RValue* args, int* index) {
  *index = Arg_GetInt32(args, 0);
  if (*index >= 0 && *index < kLightCount) return true;
  Error_Report("Light index out of range - must be between 0 and 7 (inclusive)");
  return false;
}

// The colour made opaque, its four bytes (lowest first) over 255.
uint32_t SetColour(int index, int32_t colour) {
  const uint32_t c = static_cast<uint32_t>(colour) | 0xFF000000u;
  for (int k = 0; k < 4; ++k)
    GR_Lights().lightColour[index][k] = static_cast<float>(c >> (8 * k) & 0xFF) * kByteScale;
  return c;
}

void SetVector(float (&v)[4], float x, float y, float z, float w) {
  v[0] = x, v[1] = y, v[2] = z, v[3] = w;
}

BUILTIN(F_DrawLightDefineAmbient) {
  const int32_t colour = Arg_GetInt32(args, 0);
  GR_Lights().ambientColour = static_cast<uint32_t>(colour);
  GR_D3D_SetAmbientColour(static_cast<uint32_t>(colour));
}

BUILTIN(F_DrawLightDefineDirection) {
  int index = 0;
  if (!LightIndex(args, &index)) return;
  const float dx = Arg_GetFloat(args, 1), dy = Arg_GetFloat(args, 2), dz = Arg_GetFloat(args, 3);
  // A zero vector has no direction: it stays zero rather than becoming NaNs
  // that would reach every lit vertex.
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float scale = length > 0.0f ? 1.0f / length : 0.0f;
  const float ux = dx * scale, uy = dy * scale, uz = dz * scale;
  const uint32_t c = SetColour(index, Arg_GetInt32(args, 4));
  LightState& lights = GR_Lights();
  SetVector(lights.lightDirection[index], -ux, -uy, -uz, 1.0f);
  SetVector(lights.lightPosRange[index], 0, 0, 0, 0);
  lights.lightType[index] = 0;
  GR_D3D_SetLightDirectional(index, ux, uy, uz, c);
}

BUILTIN(F_DrawLightDefinePoint) {
  int index = 0;
  if (!LightIndex(args, &index)) return;
  const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), z = Arg_GetFloat(args, 3),
              range = Arg_GetFloat(args, 4);
  const uint32_t c = SetColour(index, Arg_GetInt32(args, 5));
  LightState& lights = GR_Lights();
  lights.lightType[index] = 1;
  SetVector(lights.lightDirection[index], 0, 0, 0, 0);
  SetVector(lights.lightPosRange[index], x, y, z, range);
  GR_D3D_SetLightPoint(index, x, y, z, range, c);
}

BUILTIN(F_DrawLightEnable) {
  int index = 0;
  if (!LightIndex(args, &index)) return;
  const bool enable = Arg_GetBool(args, 1);
  GR_Lights().lightEnable[index] = enable ? 1.0f : 0.0f;
  GR_D3D_SetLightEnable(index, enable ? 1 : 0);
}

BUILTIN(F_DrawSetLighting) {
  const bool enable = Arg_GetBool(args, 0);
  GR_Lights().lightingEnabled = enable ? 1 : 0;
  GR_D3D_SetLighting(enable);
}

BUILTIN(F_DrawGetLighting) {
  RValue_AssignReal(&result, GR_Lights().lightingEnabled != 0 ? 1 : 0);
}

BUILTIN(F_DrawLightGetAmbient) {
  RValue_AssignReal(&result, GR_Lights().ambientColour);
}

// [enable, type, the direction or position-and-range, colour with alpha].
BUILTIN(F_DrawLightGet) {
  if (argc != 1) {
    Error_Report("draw_light_get() - wrong number of arguments - should take light index");
    return;
  }
  const int index = Arg_GetInt32(args, 0);
  if (index < 0 || index >= kLightCount) {
    Error_Report("draw_light_get() - light index out of range");
    return;
  }
  const LightState& lights = GR_Lights();
  const float* v = lights.lightType[index] == 1 ? lights.lightPosRange[index] : lights.lightDirection[index];
  double colour = 0;
  for (int k = 3; k >= 0; --k)
    colour = colour * 256 + static_cast<int>(lights.lightColour[index][k] * 255.0f);
  const double values[7] = {lights.lightEnable[index],
                            static_cast<double>(lights.lightType[index]),
                            v[0],
                            v[1],
                            v[2],
                            v[3],
                            colour};
  CreateRealArrayOf(&result, values, 7);
}

#undef BUILTIN

}  // namespace

void Lights_RegisterBuiltins() {
  Code_Function_Add("draw_light_define_ambient", F_DrawLightDefineAmbient, 1);
  Code_Function_Add("draw_light_define_direction", F_DrawLightDefineDirection, 5);
  Code_Function_Add("draw_light_define_point", F_DrawLightDefinePoint, 6);
  Code_Function_Add("draw_light_enable", F_DrawLightEnable, 2);
  Code_Function_Add("draw_set_lighting", F_DrawSetLighting, 1);
  Code_Function_Add("draw_light_get_ambient", F_DrawLightGetAmbient, 0);
  Code_Function_Add("draw_light_get", F_DrawLightGet, 1);
  Code_Function_Add("draw_get_lighting", F_DrawGetLighting, 0);
}
