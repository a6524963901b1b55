#include "gfx/pipeline/lights.h"

#include "gfx/pipeline/state_cache.h"

LightState& GR_Lights() {
  static LightState state;
  return state;
}

namespace {

bool InRange(int index) {
  return index >= 0 && index < kLightCount;
}

void SetBackEnd(int index, int type, float x, float y, float z, float range, uint32_t colour) {
  CacheLight light = D3DStateCache_GetLight(index);
  light.type = type;
  light.x = x, light.y = y, light.z = z;
  light.range = range;
  light.colour = colour | 0xFF000000u;
  D3DStateCache_SetLight(index, light);
}

}  // namespace

void GR_D3D_SetLightDirectional(int index, float ux, float uy, float uz, uint32_t colour) {
  if (InRange(index)) SetBackEnd(index, 0, ux, uy, uz, 0.0f, colour);
}

void GR_D3D_SetLightPoint(int index, float x, float y, float z, float range, uint32_t colour) {
  if (InRange(index)) SetBackEnd(index, 1, x, y, z, range, colour);
}

void GR_D3D_SetLightEnable(int index, uint8_t enable) {
  CacheLight light = D3DStateCache_GetLight(index);
  light.enabled = enable != 0;
  D3DStateCache_SetLight(index, light);
}

void GR_D3D_SetAmbientColour(uint32_t colour) {
  D3DStateCache_SetAmbient(colour | 0xFF000000u);
}
