#pragma once
// The eight lights and the ambient colour. The script side is what the
// lighting builtins set and read back and what user shaders receive as their
// built-in light uniforms; the back end (the state cache's copy) feeds the
// fixed-function shaders. The two differ on purpose: the script side keeps a
// directional light's direction negated and the ambient colour's own alpha,
// the back end the direction as given and an opaque ambient.
#include <cstdint>

constexpr int kLightCount = 8;

struct LightState {
  int32_t lightType[kLightCount] = {};        // 0 directional, 1 point
  float lightEnable[kLightCount] = {};        // 1 or 0
  float lightDirection[kLightCount][4] = {};  // negated unit direction and 1; zeros for a point light
  float lightPosRange[kLightCount][4] = {};   // x, y, z, range; zeros for a directional light
  float lightColour[kLightCount][4] = {};     // red, green, blue bytes over 255, alpha 1
  uint8_t lightingEnabled = 0;
  uint32_t ambientColour = 0xFFFFFFFFu;  // red in the low byte, alpha in the top byte
};

LightState& GR_Lights();

// The back end. The first two ignore an index outside 0..7; the enable
// relies on its caller's check. Each marks the lights for upload.
void GR_D3D_SetLightDirectional(int index, float ux, float uy, float uz, uint32_t colour);
void GR_D3D_SetLightPoint(int index, float x, float y, float z, float range, uint32_t colour);
void GR_D3D_SetLightEnable(int index, uint8_t enable);
void GR_D3D_SetAmbientColour(uint32_t colour);
