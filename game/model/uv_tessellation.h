#pragma once
// Cutting triangles along the whole-number lines of texture space, so that
// every piece samples one copy of a repeating texture. The scripts
// (mbuff_tesselate_uvs, _mbuff_tesselate_add_point) and the texture-page
// packer share these: the rule that files a point into the unit cells it
// lies on, the barycentric weights, and the cut of one part's bytes.
#include <array>
#include <cstdint>
#include <vector>

namespace uvcut {

struct Cell {
  int32_t x, y;
};

// The cells of a grid of unit squares (cell (0, 0) at offsetU, offsetV)
// whose closed square holds the point: its own cell, and the cells to the
// left, below and below-left when it lies on their shared line (a fraction
// within the epsilon of 0) and such a cell exists. Returns the count (1 to
// 4; 0 for a point beyond any grid); cells come in filing order.
int32_t CellsOfPoint(double u, double v, double offsetU, double offsetV, Cell out[4]);

// The weights of the point against the triangle; [1, 0, 0] when the
// triangle has no area (within the epsilon).
std::array<double, 3> TriangleWeights(double x1, double y1, double x2, double y2, double x3, double y3,
                                      double px, double py);

// The vertices of one part (whole 44-byte vertices, `size` bytes) with
// every triangle that spans more than one cell cut into one piece per cell,
// every triangle moved by whole units into the cell from 0 to 1; appended
// to *out. The vertices of a last, incomplete triangle are dropped.
void CutPart(const uint8_t* bytes, int32_t size, std::vector<uint8_t>* out);

}  // namespace uvcut
