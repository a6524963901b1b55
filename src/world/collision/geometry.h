// Pure geometry behind the point_in_* and rectangle_in_* builtins. All
// arithmetic is single precision, as the builtins read their arguments as
// floats. Results of the rectangle tests: 0 apart, 1 the source lies wholly
// inside the destination shape, 2 they overlap.
#pragma once

struct GeometryPoint {
  float x, y;
};

enum GeometryContainment { kGeometryApart = 0, kGeometryInside = 1, kGeometryOverlap = 2 };

// Edges included; the corners are not reordered, so x1 > x2 contains nothing.
bool Geometry_PointInRectangle(float px, float py, float x1, float y1, float x2, float y2);
// Rim included.
bool Geometry_PointInCircle(float px, float py, float cx, float cy, float r);
// Barycentric test: the two edges meeting at (x1, y1) count as inside, the
// edge from (x2, y2) to (x3, y3) does not.
bool Geometry_PointInTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
// Interval of the points projected on an axis (not normalised).
void Geometry_ProjectPoints(int count, const GeometryPoint* points, GeometryPoint axis, float* outMin,
                            float* outMax);

// Both rectangles are ordered first, so corner order does not matter.
int Geometry_RectangleInRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2,
                                  float dy2);
// The rectangle is taken as given: (sx1, sy1) is its low corner.
int Geometry_RectangleInCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r);
// Corner tests first; with no corner inside, separating axes decide, touching
// counting as apart.
int Geometry_RectangleInTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2,
                                 float y2, float x3, float y3);
