#pragma once
// GLSL sources of the four built-in shader pairs that draw when no user
// shader is current: A (36-byte vertices), B (36-byte, lit), C (16-byte,
// untextured), D (24-byte, textured). Matrices arrive row-major as stored,
// which std140 reads transposed, so `M * v` here is the row-vector v x M.
namespace builtin_shaders {

extern const char* const kVertexA;
extern const char* const kVertexB;
extern const char* const kVertexC;
extern const char* const kVertexD;
extern const char* const kPixelTextured;  // pairs A, B and D
extern const char* const kPixelColour;    // pair C
// The same without alpha test and fog: drawn while both are off, since a
// rasteriser on the CPU fills much faster without the discard and branches.
extern const char* const kPixelTexturedPlain;
extern const char* const kPixelColourPlain;
// The plain textured one for vertices all of colour and alpha 1, where the
// texel is the whole result: no colour to interpolate and multiply per pixel.
extern const char* const kPixelTexturedWhite;

}  // namespace builtin_shaders
