#pragma once
// Triangle meshes for the game's OBJ models, and the text its reader takes.
//
// Meshes are authored in the file's own axes: x to the right, y up, z toward
// the front (the reader turns file (x, y, z) into room (x, z, y), so file z
// is the room's y). Units are room units; the player stands 44 tall.
//
// Texture coordinates are given as picture coordinates: u from the left, t
// from the top row. The file stores v = 1 - t, which the reader flips back.
//
// The text holds only what the game's reader understands: "v x y z",
// "vt u v", "vn x y z" and "f a/b/c a/b/c a/b/c" lines with single spaces,
// numbers with four fixed decimals, and "#" comments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace props {

struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}

// A rectangle of the picture: left, top, right, bottom in 0..1.
struct UvRect {
  double u0 = 0, t0 = 0, u1 = 1, t1 = 1;
};

// The six sides of a box, for boxes that leave some out.
enum Side : uint8_t { kRight = 1, kLeft = 2, kTop = 4, kBottom = 8, kFront = 16, kBack = 32, kAllSides = 63 };

struct Bounds {
  V3 min{1e30, 1e30, 1e30}, max{-1e30, -1e30, -1e30};
};

class Mesh {
 public:
  // One triangle, its corners counter-clockwise seen from the side its
  // normal points to.
  void Triangle(V3 a, V3 b, V3 c, V3 normal, double ua, double ta, double ub, double tb, double uc,
                double tc);
  // A flat quad as seen from its front: top-left, top-right, bottom-right,
  // bottom-left, which take the same corners of the picture's rectangle.
  void Quad(V3 a, V3 b, V3 c, V3 d, UvRect uv);
  // An axis-aligned box, each side showing the whole rectangle.
  void Box(V3 min, V3 max, UvRect uv, uint8_t sides = kAllSides);
  // The same box seen from inside (a room, a sky).
  void InwardBox(V3 min, V3 max, UvRect uv);
  // A solid between two quads, each given counter-clockwise seen from
  // above: a slanted back, a tapered leg.
  void Prism(const V3 bottom[4], const V3 top[4], UvRect uv);
  // An upright cylinder from `base` up by `height`, with caps.
  void Cylinder(V3 base, double radius, double height, int sides, UvRect uv, bool caps = true);
  // A cylinder lying along x from `start` by `length`.
  void CylinderX(V3 start, double radius, double length, int sides, UvRect uv);
  // A cylinder lying along z from `start` by `length`.
  void CylinderZ(V3 start, double radius, double length, int sides, UvRect uv);
  // A sphere of `rings` bands and `segments` around; u runs around, t from
  // the top down.
  void Sphere(V3 centre, double radius, int rings, int segments, UvRect uv);
  // Everything added so far turned about the upright axis through `pivot`
  // by `degrees` (counter-clockwise seen from above in the file's axes).
  void TurnY(V3 pivot, double degrees, size_t fromTriangle = 0);

  size_t Triangles() const { return corners_.size() / 3; }
  Bounds Extent() const;
  // The OBJ text, with `title` as its first comment line. Equal meshes give
  // equal bytes: positions, texture coordinates and normals are written
  // once each in the order first used.
  std::string Text(const std::string& title) const;

 private:
  struct Corner {
    V3 p, n;
    double u, t;
  };
  // An upright cylinder at the origin, turned by `turn` (a rotation) and
  // moved to `start`.
  void LayDown(V3 start, double radius, double length, int sides, UvRect uv, V3 (*turn)(V3));
  std::vector<Corner> corners_;
};

// The reader's rules for a text this build wrote: false, with "line N:"
// and what breaks them. Every face has exactly three corners of three
// parts, each index naming an element already read.
bool Obj_Check(const std::string& text, std::string* error);

}  // namespace props
