#pragma once
// Drawing particle systems, and the fourteen built-in shape textures that
// particles without a sprite are drawn with (a game data file may replace
// any of them by an embedded image of the shape's name).
#include <cstdint>

struct D3DTexture;

constexpr int32_t kParticleShapeCount = 14;

// Every enabled emitter's particles in the system's draw order, tinted by
// the colour and alpha (multiplied into the system's own). A system in
// global space draws in room coordinates whatever world matrix is set.
void ParticleSystem_Draw(int32_t index, int32_t colour, float alpha);
// The particles in slots first, first + step, ... up to end (not included).
void ParticleEmitter_DrawParticles(int32_t system, int32_t emitter, int32_t first, int32_t end, int32_t step,
                                   int32_t colour, float alpha);

// Start-up, once a frame has been started: the textures of the engine's
// images 1 to 14.
void Particle_CreateShapeTextures();
// The textures and the replacement images go.
void Particle_FreeShapeTextures();
D3DTexture* Particle_ShapeTexture(int32_t shape);
// After the data file's embedded images are read: for each shape the first
// image whose name contains the shape's replacement name, or none.
void Particle_FindShapeImages();
