#pragma once
// What the drawing tests of posed models draw with: a skinning shader that
// moves each vertex by the dual quaternion of its bone (up to three bones;
// the index in the second colour attribute) and shows the first colour
// attribute, and squares of one colour bound to one bone.
#include <cstring>

#include "model_env.h"

inline const char* const kSkinVertex = R"(#version 450
layout(std140, binding = 0) uniform Builtins { mat4 tq_Matrices[5]; };
layout(std140, binding = 1) uniform Skin { int u_animate; vec4 u_boneDQ[6]; };
in vec3 in_POSITION;
in vec4 in_COLOR0;
in vec4 in_COLOR1;
out vec4 v_colour;
void main() {
  vec3 p = in_POSITION;
  if (u_animate == 1) {
    int b = int(in_COLOR1.x * 255.0 + 0.5);
    vec4 r = u_boneDQ[2 * b];
    vec4 d = u_boneDQ[2 * b + 1];
    p += 2.0 * cross(r.xyz, cross(r.xyz, p) + r.w * p) + 2.0 * (r.w * d.xyz - d.w * r.xyz + cross(r.xyz, d.xyz));
  }
  gl_Position = tq_Matrices[4] * vec4(p, 1.0);
  v_colour = in_COLOR0;
}
)";
inline const char* const kColourPixel = R"(#version 450
in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = v_colour; }
)";

// A square of two triangles, its colour in the tangent bytes, bound to one bone.
inline pmf_file::Part Square(float x0, float y0, float side, uint32_t colour, uint8_t bone) {
  pmf_file::Part p;
  auto corner = [&](float x, float y) {
    pmf_file::Vertex v = At(x, y, bone);
    std::memcpy(v.tangent, &colour, 4);
    return v;
  };
  p.add_triangle(corner(x0, y0), corner(x0 + side, y0), corner(x0, y0 + side));
  p.add_triangle(corner(x0 + side, y0), corner(x0 + side, y0 + side), corner(x0, y0 + side));
  p.texture = "-1";
  return p;
}
